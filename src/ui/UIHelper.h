#pragma once
// The records of the framework's HUD and inventory screen, and the small static UI operations
// the character and its camera rig share. The UI manager holds one CharacterUI; every element is
// optional and every operation skips what is missing.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {
class Button;
class Image;
class RawImage;
class Sprite;
class Text;
class UiRect;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;
class InventoryManager;
class ProjectSettings;
class UIManager;

namespace WeaponsHelper {
enum class CrosshairType : int;
}

namespace UIHelper {

enum class MiniMapType : int { Circle = 0, Rectangle = 1 };
// Where hit direction markers sit: on the screen's border, or on a circle round the centre.
enum class HitIndicatorsBorder : int { Screen = 0, Circle = 1 };

// The inventory screen: one button, ammunition text and image per slot, the kit pickers, and the
// normal look of the slot buttons (0 to 7) and of the health and ammo buttons (8, 9).
struct Inventory {
  BR_RECORD(Inventory)
  static constexpr int kSlots = 8;
  static constexpr int kLooks = 10;

  engine::Ref<engine::Node> MainObject;
  std::array<engine::Ref<engine::Button>, kSlots> WeaponsButtons{};
  std::array<engine::Ref<engine::Text>, kSlots> WeaponAmmoText{};
  // Pictures are textures (the weapons' are drawn from their models), so they show in raw images.
  std::array<engine::Ref<engine::RawImage>, kSlots> WeaponImagePlaceholder{};
  engine::Ref<engine::Button> UpWeaponButton, DownWeaponButton, UpHealthButton, DownHealthButton, UpAmmoButton,
      DownAmmoButton, AmmoButton, HealthButton;
  engine::Ref<engine::Text> WeaponsCount, AmmoKitsCount, CurrentAmmoValue, HealthKitsCount, CurrentHealthValue;
  engine::Ref<engine::RawImage> HealthImage, AmmoImage;
  std::array<engine::Color, kLooks> normButtonsColors{};
  std::array<std::shared_ptr<engine::Sprite>, kLooks> normButtonsSprites{};

  // Activates every part of the screen (the screen itself stays as it is).
  void ActivateAll();
};

// The character's HUD.
struct CharacterUI {
  BR_RECORD(CharacterUI)
  engine::Ref<engine::Node> MainObject;
  engine::Ref<engine::Text> WeaponAmmo;
  engine::Ref<engine::Text> Health;
  engine::Ref<engine::Text> infoTooltip;
  // Templates of the hit direction markers; copies of them show each hit.
  std::vector<engine::Ref<engine::Image>> hitMarkers;
  // The held weapon's picture, the offered item's picture and the attack mode's icon: textures.
  engine::Ref<engine::RawImage> WeaponAmmoImagePlaceholder;
  engine::Ref<engine::RawImage> PickupImage;
  // Full screen; grows opaque as health runs low.
  engine::Ref<engine::RawImage> bloodSplatter;
  engine::Ref<engine::Image> mapPlaceholder, mapMask;
  // The scope image shown while aiming through a scope or an aim texture.
  engine::Ref<engine::Image> aimPlaceholder;
  engine::Ref<engine::UiRect> crosshairMainObject;
  // Filled horizontally from the left.
  engine::Ref<engine::Image> HealthBar;
  engine::Ref<engine::Image> flashPlaceholder;
  engine::Ref<engine::Image> topCrosshairPart, bottomCrosshairPart, leftCrosshairPart, rightCrosshairPart,
      middleCrosshairPart;
  engine::Ref<engine::RawImage> attackImage;
  MiniMapType currentMiniMapType = MiniMapType::Circle, lastMiniMapType = MiniMapType::Circle;
  UIHelper::Inventory Inventory;
  int circleRadius = 300;
  HitIndicatorsBorder hitIndicatorsBorder = HitIndicatorsBorder::Screen;

  // Shows each present element with all its parents; the minimap only when it is used.
  void ActivateAll(bool isMapUsed);
  // Hides the HUD's elements, the inventory screen and the blood overlay.
  void DisableAll();
  // Hides the four outer crosshair pieces (the middle one is left as it is).
  void DisableAllCrosshairParts();
  // The pieces an attack's sight shows: the middle one when it has a sprite, and none, the side
  // two or all four outer ones.
  void ManageCrosshairParts(WeaponsHelper::CrosshairType type);
  // Redraws part of the inventory screen: "weapon" (the slots), "health" or "ammo" (the kits).
  void ShowImage(std::string_view type, const InventoryManager& inventoryManager);
  // The ammunition kit picker with nothing to pick.
  void NotActiveAmmoKits();
};

// Eases the rig's crosshair piece positions (entries 1 to 4) toward the held attack's, spread by
// the multiplier (a multiplier within 0.1 of 1 counts as 1).
void CalculateCrosshairPartsPositions(const Controller& controller, float crosshairMultiplier,
                                      std::array<engine::Vector2, 5>& positions);
// Moves a screen point onto the border of the screen (bounds are half extents round the centre),
// along the line from the centre; a point behind the camera is mirrored first. angle is the
// point's direction in radians.
void GetScreenTarget(engine::Vector3& screenPosition, float& angle, const engine::Vector3& screenCentre,
                     const engine::Vector3& screenBounds);
// Wires the phone's buttons to the character and its inventory, then shows the ones that apply.
void SetMobileButtons(Controller& controller);
// Shows exactly the phone's buttons (and the movement stick) that may be pressed now.
void ManageUIButtons(Controller& controller, InventoryManager& manager, UIManager* uiManager, bool isMultiplayer);
// The UI scale factor for a screen of that size.
float GetScale(int width, int height, engine::Vector2 referenceResolution, float match);
// A new image node on the UI layer under parent: one of the dark bars beside the scope image.
void CreateScopeFill(std::string_view name, engine::Node* parent, engine::UiRect*& rect, engine::Image*& image);
// The frame-rate label's text for a measured rate: capped 3 below the target frame rate; empty
// (the label hidden) without a target.
std::string FrameRateText(float currentFrameRate, int targetFrameRate);

// A phone, or mobileDebug on a computer.
bool IsMobile(const engine::World& world, const ProjectSettings* projectSettings);
// Only the opacity of the image's colour.
void SetFillColor(engine::Image* image, float alpha);

}  // namespace UIHelper
}  // namespace Brantwell::QFX::Scripts
