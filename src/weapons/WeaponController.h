#pragma once
// A weapon the character can hold: its attacks, ammunition, hand poses and the per-frame work of
// the held weapon (input, rate of fire, scatter, the aim point, the attack itself). One header;
// the behaviour is spread over WeaponController.cpp (enable, first frame, the frame, buttons),
// WeaponControllerAttack.cpp (attack dispatch and the attack kinds), WeaponControllerReload.cpp
// (ammunition, reloads, magazines) and WeaponControllerAim.cpp (raising and lowering).
#include <memory>
#include <string>
#include <vector>

#include "character/CharacterHelper.h"
#include "character/IKHelper.h"
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"
#include "weapons/WeaponsHelper.h"

namespace engine {
class AudioClip;
class AudioSource;
class Texture;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;
class InventoryManager;
class ProjectSettings;

class WeaponController : public engine::Component {
  BR_COMPONENT(WeaponController)
 public:
  using TypeOfAttack = WeaponsHelper::TypeOfAttack;

  // ---- fields that carry play behaviour ----
  engine::Ref<Scripts::Controller> Controller;
  engine::Ref<InventoryManager> WeaponManager;
  // The template's controller, for copies made by the inventory.
  engine::Ref<WeaponController> OriginalScript;
  // The scope lens that shows the scope image.
  engine::Ref<engine::Node> ScopeScreen;
  WeaponsHelper::IKObjects IkObjects;
  CharacterHelper::BodyObjects BodyObjects;
  std::vector<WeaponsHelper::Attack> Attacks = std::vector<WeaponsHelper::Attack>(1);
  std::vector<WeaponsHelper::IKSlot> IkSlots = std::vector<WeaponsHelper::IKSlot>(1);
  int currentAttack = 0;
  float scopeDepth = 0, aimTextureDepth = 0;
  float BarrelRotationSpeed = 0;  // minigun spin, 0 to 30
  // Slows the owner: speeds are divided by weaponWeight * 0.03 + 1.
  int weaponWeight = 5;
  std::shared_ptr<engine::AudioClip> DropWeaponAudio, PickUpWeaponAudio;
  WeaponsHelper::WeaponAnimation weaponAnimations;
  CharacterHelper::BobbingValues bobbingValues;
  std::shared_ptr<engine::Texture> weaponImage, blipImage, aimCrosshairTexture;
  engine::Color fillColor = engine::Color::black();
  std::vector<WeaponsHelper::WeaponInfo> WeaponInfos = std::vector<WeaponsHelper::WeaponInfo>(1);
  std::vector<WeaponsHelper::WeaponInfo> CurrentWeaponInfo = std::vector<WeaponsHelper::WeaponInfo>(1);
  engine::Vector3 attackDirection, lastAttackDirection;
  std::shared_ptr<ProjectSettings> projectSettings;
  // The last aim hit (its collider may be gone by the next frame: read it in the frame it is made).
  engine::RaycastHit hit;
  int settingsSlotIndex = 0, lastSettingsSlotIndex = 0;
  bool autoReload = false;
  bool aimForAttack = true;
  bool switchToFpCamera = false;
  // A first-person switch for aiming put off by a view change, taken up again when the hands
  // reach their aim pose.
  bool wasSetSwitchToFP = false;
  bool useScope = false, useAimTexture = false;
  bool isReloadEnabled = false, canceledReload = false, reloadProcessHasBeenStarted = false,
       startAutoReloadProcess = false;
  bool attackAudioPlay = false;
  bool isAimEnabled = false;
  bool uiButtonAttack = false;
  bool activeAimMode = true;
  bool canAttack = false;
  bool canDrawGrenadesPath = true;
  bool setHandsPositionsAim = true, setHandsPositionsObjectDetection = true, setHandsPositionsCrouch = true;
  bool enableObjectDetectionMode = true;
  bool isShotgun = false;
  bool aimWhileJumping = false;
  bool CanUseIK = false, CanUseElbowIK = false, CanUseWallIK = false, CanUseCrouchIK = false, CanUseAimIK = false;
  bool DetectObject = false;
  bool isMultiplayerWeapon = false;
  engine::Ref<engine::Node> tempCamera;
  // Live hit sparks, so shots on one spot do not pile effects up.
  std::vector<engine::Ref<engine::Node>> bulletHitsDecals;
  bool aimWasSetBeforeAttack = false;
  bool aimTimeout = true, applyChanges = true, setCrouchHandsFirstly = true;
  bool ActiveCrouchHands = false;
  bool aimIsActivatedByHoldingButton = false;
  bool wasEmptyMagSoundPlayed = false;
  float rateOfAttackTimer = 0;
  float disableAimAfterAttackTimer = 0;
  engine::Vector2 currentBulletsScatter;
  float aimingSpeed = 1;
  int animationIndex = 0, crouchAnimationIndex = 0;
  int lastAttackAnimationIndex = -1, lastCrouchAttackAnimationIndex = -1;
  int numberOfUsedHands = 2;
  float rateOfAttackLimit = 0;
  engine::RoutineId reloadRoutine = 0;
  // Hand-pose and editor bookkeeping that play reads.
  bool firstTake = false;
  bool canUseValuesInAdjustment = false;
  bool canUseSmoothWeaponRotation = false;
  bool resetBobbing = false;
  engine::Ref<engine::Node> inspectorCanvas;
  IKHelper::HandsPositions RightHandPositions, LeftHandPositions;

  // ---- operations ----
  void CheckButtons();
  // How the attack button fires this frame: once per press, or on and on while held.
  enum class Trigger { Single, Auto };
  void Attack(bool isAttack, Trigger trigger);
  void SwitchAttack(Trigger trigger);
  void BulletAttack();
  void RocketAttack();
  void MeleeAttack();
  void FireAttack();
  void ThrowGrenade(bool fullBody);
  void MeleeAttackOff();
  void FireAttackOff();
  void ChangeAttack();
  void ChangeBulletType();
  // Toggles the aimed state; instantly when the inventory lowers the weapon to switch it.
  void Aim(bool instantly, bool notSendToMultiplayer, bool gamepadInput);
  void Aim() { Aim(false, false, false); }
  void SetIK();
  void Reload();
  void CancelReload();
  // Walking with the weapon resumes 0.5 s from now (a view change resets it).
  void StartWalkWithWeapon();
  void PlayNoAmmoSound();
  void PlayReloadAudio();
  void HideAndCreateNewMagazine();
  void LaunchGrenade();
  // Magazine events, forwarded by the inventory from the character's animations.
  void ChangeMagazineVisibility(const std::string& value);
  void DropMagazine();
  void AddBullet();

  // The current attack; currentAttack is kept in range by every operation that changes it.
  WeaponsHelper::Attack& current() { return Attacks[static_cast<size_t>(currentAttack)]; }
  const WeaponsHelper::Attack& current() const { return Attacks[static_cast<size_t>(currentAttack)]; }
  bool hasAttack() const { return currentAttack >= 0 && currentAttack < static_cast<int>(Attacks.size()); }
  // The owner's view, ThirdPerson without an owner.
  CharacterHelper::CameraType view() const;
  bool ownerPaused() const;
  bool meleeTimerRunning() const { return meleeTimer_; }
  // A missing clip counts as length 0, with one warning per weapon and purpose.
  float ClipLengthOrWarn(const engine::ClipRef& clip, const char* what);

  void onEnable() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onDisable() override;

 private:
  engine::Routine AimBeforeAttack(Trigger trigger);
  engine::Routine FlyGrenade(float wait);
  engine::Routine ReloadProcess();
  engine::Routine DisableAnimation();
  engine::Routine WalkWithWeapon();
  engine::Routine ReloadTimeout();
  void StartReload();
  void AutoReload();
  void MoveDetectionCollider();
  engine::AnimController* ownerAnim() const;
  engine::AudioSource* audio() const;
  // The camera node of the owner: the ray origin of shots.
  engine::Node* ownerCamera() const;

  bool meleeTimer_ = false;
  engine::RoutineId flyRoutine_ = 0, disableAnimationRoutine_ = 0, walkRoutine_ = 0, reloadTimeoutRoutine_ = 0,
                    aimBeforeAttackRoutine_ = 0;
  std::vector<std::string> warnedClips_;
  friend bool WeaponsHelper::UpdateAttackDirection(WeaponController&, engine::RaycastHit&, bool&);
};

}  // namespace Brantwell::QFX::Scripts
