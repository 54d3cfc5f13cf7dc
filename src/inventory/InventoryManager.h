#pragma once
// The character's inventory: eight slots of weapon entries, the held weapon (at most one weapon
// object of all slots is active, and it is currentWeapon), switching on the next and previous
// buttons, on the inventory screen and on the gamepad wheel, dropping the held weapon, the HUD's
// ammunition text, and the character's clips and crosshair for the held weapon. One header;
// InventoryManager.cpp holds adding, initialising, taking and the frame, InventorySwitch.cpp
// the next and previous weapon, the inventory screen and dropping.
#include <memory>
#include <string>
#include <vector>

#include "character/CharacterHelper.h"
#include "engine/anim/AnimClip.h"
#include "engine/core/Component.h"

namespace engine {
class AnimClip;
class AudioClip;
class AudioSource;
class BoxCollider;
class DecalProjector;
class LineRenderer;
class Material;
class RenderTexture;
class Texture;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;
class UIManager;
class WeaponController;

class InventoryManager : public engine::Component {
  BR_COMPONENT(InventoryManager)
 public:
  static constexpr int kSlotCount = 8;

  // ---- fields, in declaration order ----
  std::vector<CharacterHelper::InventorySlot> slots = std::vector<CharacterHelper::InventorySlot>(kSlotCount);
  std::vector<CharacterHelper::Kit> HealthKits, ReserveAmmo;
  engine::Ref<engine::Node> currentWeapon;
  int currentSlot = 0;
  int previousSlot = 0, previousWeaponInSlot = 0;
  int currentAmmoKit = 0, currentHealthKit = 0;
  int allWeaponsCount = 0;
  float RateOfAttack = 0.7f, FistDamage = 20;
  float debugIKValue = 1, currentIKWeight = 0, currentHeadIKWeight = 0;
  float flashTimeout = 0;
  int inventoryTabUp = 0, inventoryTabMiddle = 0, currentInventorySlot = 0;
  std::string DropIdMultiplayer;
  std::string currentPickUpId;
  bool hasWeaponTaken = false;
  bool hasAnyWeapon = false;
  bool enablePickUpTooltip = false, pickUpUiButton = false;
  bool hideAllWeapons = false;
  bool HasFistAttack = false;
  bool inventoryIsOpened = false;
  std::shared_ptr<engine::Texture> FistIcon;
  engine::Ref<engine::LineRenderer> lineRenderer;
  engine::Ref<engine::DecalProjector> bloodProjector;
  engine::ClipRef HandsIdle, HandsWalk, HandsRun;
  std::vector<engine::ClipRef> fistAttackHandsAnimations, fistAttackFullBodyAnimations;
  std::shared_ptr<engine::AudioClip> fistAttackAudio;
  engine::Ref<engine::BoxCollider> LeftHandCollider, RightHandCollider;
  std::shared_ptr<engine::Material> trailMaterial;
  std::shared_ptr<engine::RenderTexture> ScopeScreenTexture;
  engine::Vector3 DropDirection;
  engine::Ref<Scripts::Controller> Controller;
  engine::Ref<Scripts::WeaponController> WeaponController;
  int weaponId = 0;
  int animationIndex = 0, lastAttackAnimationIndex = -1;
  float rateOfAttack = 0;
  bool activateMeleeTimer = false;
  bool canChangeWeaponInSlot = false;
  bool tempIsAim = false, closeInventory = false;
  bool hasWeaponChanged = false;
  bool pressedUIInventoryButton = false;
  bool canDropWeapon = true;
  bool gamepadInfo = false, gamepadInput = false;
  bool setWeaponLayer = true;
  bool firstLayerSet = false;
  bool uiButtonAttack = false;
  bool fistInstance = false;
  bool inMultiplayerLobby = false;
  bool activeAimByGamepadButton = false;
  engine::Ref<engine::Node> currentDropWeapon;

  // ---- adding and initialising ----
  // Adds a copy of the weapon template to slot index (0 to 7); any other index is a fault.
  void AddWeapon(engine::Node& weapon, int index);
  // The editor-listed weapons, appended once per character.
  void InstantiateWeaponsAtStart();
  void InitializeParameters(bool resetWeapons);

  // ---- choosing and taking ----
  void FindWeapon(bool plus, bool sendToNetwork = false);
  void GetNewWeapon(bool sendToNetwork = false);
  void ChooseWeapon(bool sendToNetwork = false);
  void SelectWeaponInInventory(int slot);
  void ActivateWeapon(int slot, bool isGrenade, bool sendToNetwork = false);
  void ActivateHandsOnlyMode(bool sendToNetwork = false);
  void NullWeapons();
  void WeaponUp();
  void WeaponDown();
  void DropWeapon(bool getNewWeapon);

  // ---- the inventory screen ----
  void ActivateInventory();
  void DeactivateInventory();
  void CheckInventoryButtons();
  void DeselectAllSlots(int curSlot);
  void UpInventoryValue(const std::string& type);
  void DownInventoryValue(const std::string& type);
  void InventoryGamepadInputs();
  // The slot whose wheel direction (x, y) lies within 0.4 on both axes, -1 for none.
  static int WheelSlot(float x, float y);

  // ---- the character's clips and crosshair for the held weapon ----
  void SetWeaponAnimations(bool changeAttack, CharacterHelper::CameraType cameraType);
  void SetAnimation(int animationIndex, const std::string& animationProperty, CharacterHelper::CameraType cameraType);
  void ResetAnimatorParameters();
  void SetCrosshair();

  // ---- touch entry points ----
  void UIAttack();
  void UIEndAttack();
  void UIAim();
  void UIReload();
  void UIChangeAttackType();
  void UIPickUp();
  void UIInventory();
  void UIActivateInventory();
  void UIDeactivateInventory();

  // ---- events from the weapon's clips, for the held weapon ----
  void ChangeMagazineVisibility(const std::string& value);
  void DropMagazine();
  void AddBullet();
  // "left" and "right" put the held weapon in that hand; "rightAndPlace" also moves it back
  // to its hold pose.
  void ChangeParent(const std::string& side);
  void SpawnShell();
  void PlayAttackSound();
  // The throw clip lets the held grenade go now.
  void LaunchGrenade();
  // After a throw of that clip's length: the next grenade into the hand, or the next weapon.
  void TakeGrenade(bool fullBody);
  void TakeNewGreande();

  // The flash grenade's white-out fading, every frame.
  void FlashEffect();
  // The HUD line for the held item: " " for none or bare hands, the name of a melee weapon,
  // the loaded count of grenades, loaded/reserve otherwise.
  std::string AmmoText() const;
  // The held entry is bare hands (or the slot holds nothing).
  bool handsOnly() const;

  void onFrame() override;
  // The hand weight of the held weapon and the upper-body layers, once per frame.
  void onIK(int layerIndex) override;

 private:
  engine::Routine TakeWeapon(bool isGrenade);
  engine::Routine Shooting();
  engine::Routine ChangeAnimatorLayers(float value);
  engine::Routine SwitchWeaponTimeout();
  engine::Routine TakeWeaponFlag();
  engine::Routine DropLock(engine::Ref<engine::Node> dropped);
  engine::Routine PlaceInHand();
  engine::Routine TakeGrenadeLater(float wait);
  void InstantiateWeapon(engine::Node& weapon, int index);
  void SwitchOrWait();
  // The throw path of a held grenade or launcher, shown while aiming (or from above).
  void GrenadePath();
  // ---- on the UI manager (nothing without one) ----
  UIManager* ui() const;
  void RefreshButtons();
  void ShowScreenImage(const char* type);
  void SlotLook(int slot, const char* type);
  // The health and ammunition buttons' normal look.
  void KitLooks();
  void ShowScreen(bool shown);
  // The weapon arrows and the count of the current slot's entries.
  void ScreenArrows();
  // The HUD's ammunition line and pictures.
  void UpdateHud();
  // A weapon that aims through a full-screen picture puts it, and the colour of the bars beside
  // it, on the HUD's scope.
  void ShowAimTexture(const Scripts::WeaponController& weapon);
  // Inventory-screen input while the screen is open (computer) or closed.
  void InventoryScreenInput();
  engine::AnimController* anim() const;
  engine::AudioSource* audioSource() const;

  bool editorWeaponsAdded_ = false;
  long long lastIKFrame_ = -1;
  engine::RoutineId placeRoutine_ = 0, dropRoutine_ = 0, grenadeRoutine_ = 0;
  bool warnedNoScreen_ = false;
  engine::RoutineId takeRoutine_ = 0, shootingRoutine_ = 0, layerRoutine_ = 0, switchRoutine_ = 0;
};

}  // namespace Brantwell::QFX::Scripts
