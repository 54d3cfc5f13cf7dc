#pragma once
// The framework's UI hub of a game scene: the character's HUD, the inventory screen, and the
// on-screen buttons and sticks for phones. The character finds it in the scene or makes it from
// the "UI Manager" template. The parts of the HUD are written by their owners (health by the
// character, the crosshair by the camera rig); this component holds them together.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "character/InputHelper.h"
#include "engine/core/Component.h"
#include "ui/UIHelper.h"

namespace engine {
class Button;
class Image;
class UiRect;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class ProjectSettings;

class UIManager : public engine::Component {
  BR_COMPONENT(UIManager)
 public:
  static constexpr int kButtonCount = 17;
  // On-screen buttons by index.
  enum ButtonIndex : int {
    kAim = 0,
    kReload = 1,
    kChangeCamera = 2,
    kChangeAttackType = 3,
    kDropWeapon = 4,
    kAttack = 5,
    kSprint = 6,
    kCrouch = 7,
    kJump = 8,
    kPause = 9,
    kInventory = 10,
    kPickUp = 11,
    kSwitchCharacter = 12,
    kWeaponDown = 13,
    kWeaponUp = 14,
    kVehicle = 15,
    kChangeMovementType = 16,
  };

  // ---- fields, in declaration order ----
  UIHelper::CharacterUI CharacterUI;
  std::array<engine::Ref<engine::Button>, kButtonCount> uiButtons{};
  // Reach of the touch sticks, pixels of a 1920-pixel-wide screen.
  int moveStickRange = 200;
  bool moveStickAlwaysVisible = false, fixedPosition = false;
  bool useMinimap = false;
  engine::Ref<engine::Node> UIButtonsMainObject;
  engine::Ref<engine::Node> moveStick, moveStickOutline, cameraStick, cameraStickOutline;
  engine::Ref<engine::Image> gamepadCursor;
  // An optional full-screen grid, hidden at start.
  engine::Ref<engine::Image> grid;
  // The last input came from a gamepad.
  bool useGamepad = false;
  // The menu open now ("null" for none) and its buttons, for gamepad navigation.
  std::string currentMenuType = "null", lastMenuType = "null";
  std::vector<engine::Ref<engine::Button>> allButtonsInCurrentMenu;
  engine::Ref<engine::Button> currentButton;
  engine::Vector3 targetPosition;
  std::shared_ptr<ProjectSettings> projectSettings;
  // Frames counted per second of real time.
  float currentFrameRate = 0;
  // The dark bars either side of a square scope image, and the rect they share with it.
  engine::Ref<engine::UiRect> leftScopeTextureFill, rightScopeTextureFill, fillParentRect;
  engine::Ref<engine::Image> leftFillImageComponent, rightFillImageComponent;

  // The on-screen button of an index, nullptr when the slot is empty or out of range.
  engine::Button* UiButton(int index) const;
  // The two touch sticks with this manager's options: movement, and the locked top-down aim.
  InputHelper::MobileStick MoveStick() const;
  InputHelper::MobileStick CameraStick() const;

  // Keeps the scope image square between its two dark bars (nothing without the image).
  void LayoutScope();
  // Counts one frame of unscaled time dt; once more than a second has gathered, the rate.
  void CountFrame(float dt);

  // The event system, the scope's bars, the scene's one name, the input settings; the phone's
  // buttons, the grid and the hit marker templates start hidden.
  void onCreate() override;
  // Gamepad detection, the scope layout, the frame-rate counter and the gamepad cursor.
  void onFrame() override;

 private:
  int frameCount_ = 0;
  float deltaTime_ = 0;
};

}  // namespace Brantwell::QFX::Scripts
