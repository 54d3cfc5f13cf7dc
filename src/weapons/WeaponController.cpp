// The held weapon's enable steps, first frame, frame and buttons.
#include "weapons/WeaponController.h"

#include <algorithm>

#include "character/Controller.h"
#include "character/IKHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Texture.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "inventory/InventoryManager.h"
#include "weapons/CameraRig.h"
#include "weapons/WeaponInput.h"
#include "weapons/WeaponPhysics.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Vector3;
using PS = ProjectSettings;
using WeaponsHelper::TypeOfAttack;

// A weapon without an owner counts as seen in third person.
CameraType WeaponController::view() const { return Controller ? Controller->TypeOfCamera : CameraType::ThirdPerson; }

bool WeaponController::ownerPaused() const {
  return Controller && (Controller->isPause || CameraRig(Controller.get()).paused());
}

engine::AnimController* WeaponController::ownerAnim() const { return Controller ? Controller->anim.get() : nullptr; }

engine::AudioSource* WeaponController::audio() const { return node().get<engine::AudioSource>(); }

engine::Node* WeaponController::ownerCamera() const { return Controller ? Controller->thisCamera.get() : nullptr; }

// Returns the clip's length, or 0 for a missing clip, so callers need no test of their own. The
// purpose text in what is also the key of the warning: two missing clips with different texts give
// two warnings, the same text only one.
float WeaponController::ClipLengthOrWarn(const engine::ClipRef& clip, const char* what) {
  if (clip) return clip->length();
  // Once per weapon and purpose: a missing clip must not flood the log every frame.
  if (std::find(warnedClips_.begin(), warnedClips_.end(), what) == warnedClips_.end()) {
    warnedClips_.emplace_back(what);
    engine::Log::warning("(Weapon) <color=yellow>Missing component</color> [" + std::string(what) + "] on " +
                         node().name + ": it counts as 0 s.");
  }
  return 0.0f;
}

namespace {

// The pose of t in the local space of one of its ancestors (where that ancestor's children
// are placed), walking up only that far; false when t does not hang under it.
bool poseUnder(const engine::Transform& t, const engine::Node& ancestor, Vector3& position, engine::Quaternion& rotation) {
  // Carries the pose up one parent at a time, applying scale, then rotation, then offset. A local
  // position of (1, 0, 0) under a parent with scale 2 and position (0, 3, 0) becomes (2, 3, 0).
  Vector3 p = t.localPosition();
  engine::Quaternion r = t.localRotation();
  for (const engine::Node* n = t.node().parent(); n; n = n->parent()) {
    // Tested before this node's own transform is applied, because the result is wanted in the
    // ancestor's space. The outputs are written only here, so a false return leaves them as they
    // were.
    if (n == &ancestor) {
      position = p;
      rotation = r;
      return true;
    }
    const engine::Transform& up = n->transform();
    const Vector3& s = up.localScale();
    if (s.x != 1.0f || s.y != 1.0f || s.z != 1.0f) p = Vector3::scale(s, p);
    if (!up.localRotation().isIdentity()) {
      p = up.localRotation() * p;
      r = up.localRotation() * r;
    }
    p += up.localPosition();
  }
  return false;
}

}  // namespace

// ---- enable ----

void WeaponController::onEnable() {
  // 1. the hand-settings slot of the owner's tag and view
  setCrouchHandsFirstly = false;
  // In the adjustment scene the slot chosen there is left alone.
  if (Controller && !Controller->AdjustmentScene)
    WeaponsHelper::SetHandsSettingsSlot(settingsSlotIndex, Controller->characterTag, static_cast<int>(view()), *this);

  // 2. the working copy of the hand poses, and the weapon's place
  if (inspectorCanvas) inspectorCanvas->setActive(false);
  aimTimeout = applyChanges = true;
  firstTake = false;
  // Equal indexes tell onFrame that the weapon is already placed. If the range check below resets
  // the slot to 0, the two differ and the next onFrame places the weapon again and runs CheckIK.
  lastSettingsSlotIndex = settingsSlotIndex;
  // Rebuilt on each enable from WeaponInfos, so changes made to the working copy while the weapon
  // was held do not outlast it.
  CurrentWeaponInfo.clear();
  for (const auto& info : WeaponInfos) {
    WeaponsHelper::WeaponInfo copy;
    copy.Clone(info);
    CurrentWeaponInfo.push_back(copy);
  }
  // Keeps the index valid for the placement below. An empty list also gives 0, and then nothing is
  // placed.
  if (settingsSlotIndex < 0 || settingsSlotIndex >= static_cast<int>(CurrentWeaponInfo.size())) settingsSlotIndex = 0;
  if (!CurrentWeaponInfo.empty())
    WeaponsHelper::PlaceWeapon(CurrentWeaponInfo[static_cast<size_t>(settingsSlotIndex)], node());

  // 3. a held weapon is carried, not simulated
  if (auto* body = node().get<engine::RigidBody>()) {
    body->isKinematic = true;
    body->useGravity = false;
  }
  // As a trigger the collider does not push what the weapon is carried through. A sphere is looked
  // for only when there is no box.
  if (auto* box = node().get<engine::BoxCollider>()) box->isTrigger = true;
  else if (auto* sphere = node().get<engine::SphereCollider>()) sphere->isTrigger = true;

  // 4.
  if (!Controller) return;
  // The steps from here on need an owner; a weapon without one has by now only been placed and
  // made kinematic.
  BarrelRotationSpeed = 0;
  BodyObjects = Controller->BodyObjects;
  // The steps below call current() and index Attacks, so there must be at least one attack and
  // currentAttack must lie inside the list.
  if (Attacks.empty()) Attacks.resize(1);
  if (currentAttack < 0 || currentAttack >= static_cast<int>(Attacks.size())) currentAttack = 0;

  // 5. magazines and the first fire mode of every attack
  for (size_t i = 0; i < Attacks.size(); ++i) {
    auto& a = Attacks[i];
    if (a.magazine && a.TempMagazine.empty() && a.magazine->activeSelf()) {
      // HideAndCreateNewMagazine takes no argument and works on the current attack, so
      // currentAttack is pointed at each attack in turn and put back afterwards. Leaving out the
      // restore would switch the weapon to another attack.
      const int keep = currentAttack;
      currentAttack = static_cast<int>(i);
      HideAndCreateNewMagazine();
      currentAttack = keep;
    }
    // Both entries are indexed below: 0 is the single-shot mode and 1 the automatic one, as
    // CheckButtons reads them.
    if (a.BulletsSettings.size() < 2) a.BulletsSettings.resize(2);
    // A minigun has no single-shot mode, so the automatic entry is chosen and switched on whatever
    // the settings say.
    if (a.AttackType == TypeOfAttack::Minigun) {
      a.currentBulletType = 1;
      a.BulletsSettings[1].Active = true;
    }
    if (a.AttackType == TypeOfAttack::Bullets) {
      // The tab names the preferred mode, and the other is taken when that one is not active. With
      // tab 1 and only entry 0 active, the type becomes 0.
      if (a.bulletTypeInspectorTab == 0) {
        a.currentBulletType = a.BulletsSettings[0].Active ? 0 : 1;
        a.attackImage = a.BulletsSettings[0].attackImage;
      } else {
        a.currentBulletType = a.BulletsSettings[1].Active ? 1 : 0;
        a.attackImage = a.BulletsSettings[1].attackImage;
      }
    }
  }
  // 6.
  if (current().AttackType == TypeOfAttack::Bullets || current().AttackType == TypeOfAttack::Minigun) ChangeBulletType();

  // 7. the top-down aiming helper: one per weapon, however often it is taken
  if (!tempCamera) {
    tempCamera = world().createNode("tempCamera", &node());
    tempCamera->setHiddenInHierarchy(true);
    tempCamera->setActive(false);
  }
  currentBulletsScatter = {current().bulletsScatterX, current().bulletsScatterY};

  // 8. damage triggers act only while an attack swings or burns
  for (auto& a : Attacks)
    if (a.AttackCollider) a.AttackCollider->setEnabled(false);

  // 9.
  CanUseIK = DetectObject = false;
  // Starts the timer full, so a weapon just taken can attack without waiting. With a rate of 0.5
  // the timer starts at 0.5, and the first frame's time lifts it past the strict "greater than"
  // test in CheckButtons.
  rateOfAttackTimer = current().RateOfAttack;
  if (auto* source = audio()) source->setEnabled(true);

  // 10.
  SetIK();
}

void WeaponController::onDisable() {
  // A weapon put away keeps no half-done attack: its triggers and looping sound stop.
  for (auto& a : Attacks)
    if (a.AttackCollider) a.AttackCollider->setEnabled(false);
  meleeTimer_ = false;
  // The source is stopped only while attackAudioPlay marks a running attack sound, so another
  // sound on the same source is not cut off. The flag must be read before it is cleared.
  if (attackAudioPlay)
    if (auto* source = audio()) source->stop();
  attackAudioPlay = false;
}

void WeaponController::onFirstFrame() {
  if (useAimTexture) switchToFpCamera = true;
  if (!hasAttack()) return;
  auto& a = current();
  // Hand grenades have no separate magazine: the whole stock counts as loaded. With 3 in the
  // inventory, maxAmmo and then curAmmo become 3, which is why this line comes before the filling.
  if (a.AttackType == TypeOfAttack::Grenade) a.maxAmmo = a.inventoryAmmo;
  a.curAmmo = a.maxAmmo;
}

// ---- the frame ----

void WeaponController::MoveDetectionCollider() {
  if (!Controller || Controller->AdjustmentScene || !Controller->ColliderToObjectsDetection) return;
  // While something is detected the probe stays where it is. If it followed the hands then, their
  // movement could carry it out of contact and make the detection flicker.
  if (DetectObject || !setHandsPositionsObjectDetection) return;
  const auto& a = current();
  engine::Node* to = nullptr;
  // Melee weapons and grenades have their front at the right hand, the others at the spawn point
  // of the attack. Without that node the probe is not moved.
  if (a.AttackType == TypeOfAttack::Melee || a.AttackType == TypeOfAttack::Grenade) to = IkObjects.RightObject;
  else to = a.AttackSpawnPoint;
  if (!to) return;
  engine::Transform& probe = Controller->ColliderToObjectsDetection->transform();
  engine::Vector3 at;
  engine::Quaternion facing;
  // The probe hangs from the upper body, and so (in the hand) does the weapon: the pose in the
  // probe's parent's space is one walk up to that parent, with no walks from it to the root.
  if (const engine::Node* parent = probe.node().parent(); parent && poseUnder(to->transform(), *parent, at, facing)) {
    probe.setLocalPosition(at);
    probe.setLocalRotation(facing);
    return;
  }
  // Where the hand or muzzle is, in one walk up its parents.
  to->transform().worldPose(at, facing);
  probe.setPositionAndRotation(at, facing);
}

void WeaponController::onFrame() {
  if (!hasAttack()) return;
  // The timers advance before the buttons are read, so an attack in this frame is judged with this
  // frame's time included. Placement, probe, barrel and timers also run for a weapon that takes no
  // input.
  const float dt = world().time().frameDelta;

  // 1. a changed settings slot re-places the weapon
  if (settingsSlotIndex != lastSettingsSlotIndex) {
    // An index outside the list places nothing but is still remembered below, so the same bad
    // value is not handled again in the next frame.
    if (settingsSlotIndex >= 0 && settingsSlotIndex < static_cast<int>(CurrentWeaponInfo.size())) {
      const auto& e = CurrentWeaponInfo[static_cast<size_t>(settingsSlotIndex)];
      IKHelper::CheckIK(CanUseElbowIK, CanUseIK, CanUseAimIK, CanUseWallIK, CanUseCrouchIK, e);
      WeaponsHelper::PlaceWeapon(e, node());
    }
    lastSettingsSlotIndex = settingsSlotIndex;
  }

  // 3. the obstacle probe rides at the muzzle (or the hand)
  MoveDetectionCollider();

  // 4.
  WeaponsHelper::MinigunBarrelRotation(*this);

  // 5. timers; an aim that an attack raised drops 5 s after the last attack
  rateOfAttackTimer += dt;
  disableAimAfterAttackTimer += dt;
  // The timer keeps growing during a reload, so an aim held back by one drops in the first frame
  // after it ends. Clearing aimWasSetBeforeAttack makes the drop happen once and leaves an aim the
  // player raises later alone.
  if (view() == CameraType::ThirdPerson && disableAimAfterAttackTimer > 5 && isAimEnabled && aimWasSetBeforeAttack &&
      !isReloadEnabled) {
    Aim(true, false, false);
    aimWasSetBeforeAttack = false;
  }

  // 7. input, only for the live character's held weapon
  if (!WeaponManager || !Controller || Controller->AdjustmentScene || !Controller->ActiveCharacter) return;
  AutoReload();
  CheckButtons();
}

// ---- buttons ----

void WeaponController::CheckButtons() {
  if (!hasAttack()) return;
  // The weapon's own settings come first, then the owner's. With neither, the buttons do nothing.
  const std::shared_ptr<ProjectSettings>& settings = projectSettings ? projectSettings : Controller ? Controller->projectSettings : projectSettings;
  if (!settings) return;
  const PS& s = *settings;
  const Scripts::Controller* inv = Controller.get();
  const bool devices = !s.mobileDebug;  // with phone debugging only the touch buttons act
  // Every gamepad query is false with no pad connected: asked once, not once per button.
  const bool pad = WeaponInput::padConnected();
  auto padPressed = [&](int slot) { return pad && WeaponInput::padPressed(s, slot, inv); };
  auto padHeld = [&](int slot) { return pad && WeaponInput::padHeld(s, slot, inv); };
  auto padReleased = [&](int slot) { return pad && WeaponInput::padReleased(s, slot); };

  // 1. aim
  if (s.ActionEnabled(PS::kActionAim) && devices) {
    // Aim() is called both to raise and to drop the aim, so each case has to check isAimEnabled or
    // react to a single press. aimIsActivatedByHoldingButton remembers that the aim came from a
    // held button and must end with it.
    switch (s.aimButtonInteraction) {
      case PS::AimButtonInteraction::Click:
        if (padPressed(PS::kPadAim) || WeaponInput::keyPressed(s, PS::kKeyAim)) {
          // Cleared before Aim(), or the check after this block would drop the new aim in the same
          // frame.
          aimIsActivatedByHoldingButton = false;
          Aim();
        }
        // Ends an aim that was begun by holding, for example when the setting changed from Hold to
        // Click while aiming.
        if (isAimEnabled && aimIsActivatedByHoldingButton) Aim();
        break;
      case PS::AimButtonInteraction::Hold:
        if (padHeld(PS::kPadAim) || WeaponInput::keyHeld(s, PS::kKeyAim)) {
          // A held button is reported every frame; without this test the aim would switch on and
          // off for as long as it is held.
          if (!isAimEnabled) {
            aimIsActivatedByHoldingButton = true;
            Aim();
          }
        } else if (isAimEnabled && aimIsActivatedByHoldingButton) {
          Aim();
        }
        break;
      case PS::AimButtonInteraction::HoldOnGamepads:
        if (WeaponInput::keyPressed(s, PS::kKeyAim)) {
          // Marks the aim as clicked. Otherwise the last branch would drop it in the next frame,
          // since the gamepad button is not held.
          aimIsActivatedByHoldingButton = false;
          Aim();
        } else if (padHeld(PS::kPadAim)) {
          if (!isAimEnabled) {
            aimIsActivatedByHoldingButton = true;
            Aim();
          }
        } else if (isAimEnabled && aimIsActivatedByHoldingButton) {
          Aim();
        }
        break;
    }
  }

  // 2. attack type
  if (s.ActionEnabled(PS::kActionChangeAttackType) && devices &&
      (WeaponInput::keyPressed(s, PS::kKeyChangeAttackType) || padPressed(PS::kPadChangeAttackType)))
    ChangeAttack();
  // Asked again because ChangeAttack may have run just above.
  if (!hasAttack()) return;

  // 3. a released attack button allows the empty click again
  if (s.ActionEnabled(PS::kActionAttack) && devices &&
      (WeaponInput::keyReleased(s, PS::kKeyAttack) || padReleased(PS::kPadAttack)))
    wasEmptyMagSoundPlayed = false;

  // Taken only after ChangeAttack, so the reference and the type belong to the attack now in use.
  const auto& a = current();
  const TypeOfAttack type = a.AttackType;
  const bool autoMode = (type == TypeOfAttack::Bullets && a.currentBulletType == 1) || type == TypeOfAttack::Flame ||
                        type == TypeOfAttack::Minigun;

  // 4. automatic attack while the view rests on an opponent within range
  if (a.autoAttack) {
    // Seen from above, the camera does not look where the character aims, so the ray starts at the
    // owner's DirectionObject instead.
    const bool topDownMode = view() == CameraType::TopDown || (Controller && Controller->emulateTDModeLikeTP);
    engine::Node* from = topDownMode && Controller ? Controller->DirectionObject.get() : ownerCamera();
    bool target = false;
    if (from) {
      engine::RaycastHit h;
      if (WeaponPhysics::Raycast(world(), from->transform().position(), from->transform().forward(), h, 10000, Helper::LayerMask())) {
        engine::Node* hitNode = h.node();
        // The collider that was hit may sit on a limb, while the AI component is looked for on the
        // root of the hierarchy.
        engine::Node* root = hitNode ? &hitNode->transform().root()->node() : nullptr;
        // Opponents are found by their type's name, so the weapon need not know the AI.
        const bool opponent = root && root->getByTypeName("AIController") && h.distance <= a.attackDistance;
        // The distance counts from the start of the ray. With the camera 3 units behind the
        // character and an attackDistance of 20, an opponent 18 units ahead of the character is 21
        // away and is not attacked.
        if (opponent) {
          // In third person only an aimed weapon fires by itself, and in top-down view any does.
          // In first person it holds fire while the Run state plays on animation layer 1 without
          // aim; an owner with no animator is not held back.
          if (view() == CameraType::ThirdPerson) target = isAimEnabled && (!Controller || !Controller->emulateTDModeLikeTP || isAimEnabled);
          else if (view() == CameraType::TopDown) target = true;
          else {
            auto* an = ownerAnim();
            target = !(an && an->currentState(1).isName("Run") && !isAimEnabled);
          }
        }
      }
    }
    if (!target) {
      // Both triggers are released, so whichever kind was attacking in the last frame is let go.
      Attack(false, Trigger::Single);
      Attack(false, Trigger::Auto);
    } else if ((type == TypeOfAttack::Bullets && a.currentBulletType == 0) || type == TypeOfAttack::Rockets ||
               type == TypeOfAttack::Melee || type == TypeOfAttack::GrenadeLauncher) {
      // The target is reported every frame, unlike a button press, so the timer paces the single
      // attacks. Hand grenades match neither branch and are not thrown automatically.
      if (rateOfAttackTimer > a.RateOfAttack) Attack(true, Trigger::Single);
    } else if (autoMode) {
      Attack(true, Trigger::Auto);
    }
  } else {
    // 5. manual attack
    if (!s.ActionEnabled(PS::kActionAttack)) {
      // A disabled attack action still passes false, so an attack already running gets its
      // release.
      Attack(false, autoMode ? Trigger::Auto : Trigger::Single);
    } else if (!devices) {
      Attack(uiButtonAttack, autoMode ? Trigger::Auto : Trigger::Single);
    } else if (autoMode) {
      // Automatic modes read the held state and report it each frame, including the false that
      // ends the burst.
      if (WeaponInput::keyHeld(s, PS::kKeyAttack)) Attack(true, Trigger::Auto);
      else if (padHeld(PS::kPadAttack)) Attack(true, Trigger::Auto);
      else Attack(uiButtonAttack, Trigger::Auto);
    } else {
      // Single modes react to the press alone, so holding the key gives one attack. The touch
      // button's flag is passed on as it stands.
      if (WeaponInput::keyPressed(s, PS::kKeyAttack)) Attack(true, Trigger::Single);
      else Attack(padPressed(PS::kPadAttack) || uiButtonAttack, Trigger::Single);
    }
  }

  // 6. reload
  if (s.ActionEnabled(PS::kActionReload) && devices &&
      (WeaponInput::keyPressed(s, PS::kKeyReload) || padPressed(PS::kPadReload)))
    Reload();
}

// Registers members under text names. Renaming a member in C++ does not change its text, and the
// compiler will not notice a difference between the two.
BR_DESCRIBE(WeaponController) {
  using W = WeaponController;
  d.field("Controller", &W::Controller);
  d.field("WeaponManager", &W::WeaponManager);
  d.field("OriginalScript", &W::OriginalScript);
  d.field("ScopeScreen", &W::ScopeScreen);
  d.field("IkObjects", &W::IkObjects);
  d.field("BodyObjects", &W::BodyObjects);
  d.field("Attacks", &W::Attacks);
  d.field("IkSlots", &W::IkSlots);
  d.field("currentAttack", &W::currentAttack);
  d.field("scopeDepth", &W::scopeDepth);
  d.field("aimTextureDepth", &W::aimTextureDepth);
  d.field("BarrelRotationSpeed", &W::BarrelRotationSpeed);
  d.field("weaponWeight", &W::weaponWeight);
  d.field("DropWeaponAudio", &W::DropWeaponAudio);
  d.field("PickUpWeaponAudio", &W::PickUpWeaponAudio);
  d.field("weaponAnimations", &W::weaponAnimations);
  d.field("bobbingValues", &W::bobbingValues);
  d.field("weaponImage", &W::weaponImage);
  d.field("blipImage", &W::blipImage);
  d.field("aimCrosshairTexture", &W::aimCrosshairTexture);
  d.field("fillColor", &W::fillColor);
  d.field("WeaponInfos", &W::WeaponInfos);
  d.field("CurrentWeaponInfo", &W::CurrentWeaponInfo);
  d.field("attackDirection", &W::attackDirection);
  d.field("lastAttackDirection", &W::lastAttackDirection);
  d.field("projectSettings", &W::projectSettings);
  d.field("settingsSlotIndex", &W::settingsSlotIndex);
  d.field("lastSettingsSlotIndex", &W::lastSettingsSlotIndex);
  d.field("autoReload", &W::autoReload);
  d.field("aimForAttack", &W::aimForAttack);
  d.field("switchToFpCamera", &W::switchToFpCamera);
  d.field("wasSetSwitchToFP", &W::wasSetSwitchToFP);
  d.field("useScope", &W::useScope);
  d.field("useAimTexture", &W::useAimTexture);
  d.field("isReloadEnabled", &W::isReloadEnabled);
  d.field("canceledReload", &W::canceledReload);
  d.field("reloadProcessHasBeenStarted", &W::reloadProcessHasBeenStarted);
  d.field("startAutoReloadProcess", &W::startAutoReloadProcess);
  d.field("attackAudioPlay", &W::attackAudioPlay);
  d.field("isAimEnabled", &W::isAimEnabled);
  d.field("uiButtonAttack", &W::uiButtonAttack);
  d.field("activeAimMode", &W::activeAimMode);
  d.field("canAttack", &W::canAttack);
  d.field("canDrawGrenadesPath", &W::canDrawGrenadesPath);
  d.field("setHandsPositionsAim", &W::setHandsPositionsAim);
  d.field("setHandsPositionsObjectDetection", &W::setHandsPositionsObjectDetection);
  d.field("setHandsPositionsCrouch", &W::setHandsPositionsCrouch);
  d.field("enableObjectDetectionMode", &W::enableObjectDetectionMode);
  d.field("isShotgun", &W::isShotgun);
  d.field("aimWhileJumping", &W::aimWhileJumping);
  d.field("CanUseIK", &W::CanUseIK);
  d.field("CanUseElbowIK", &W::CanUseElbowIK);
  d.field("CanUseWallIK", &W::CanUseWallIK);
  d.field("CanUseCrouchIK", &W::CanUseCrouchIK);
  d.field("CanUseAimIK", &W::CanUseAimIK);
  d.field("DetectObject", &W::DetectObject);
  d.field("isMultiplayerWeapon", &W::isMultiplayerWeapon);
  d.field("tempCamera", &W::tempCamera);
  d.field("bulletHitsDecals", &W::bulletHitsDecals);
  d.field("aimWasSetBeforeAttack", &W::aimWasSetBeforeAttack);
  d.field("aimTimeout", &W::aimTimeout);
  d.field("applyChanges", &W::applyChanges);
  d.field("setCrouchHandsFirstly", &W::setCrouchHandsFirstly);
  d.field("ActiveCrouchHands", &W::ActiveCrouchHands);
  d.field("aimIsActivatedByHoldingButton", &W::aimIsActivatedByHoldingButton);
  d.field("wasEmptyMagSoundPlayed", &W::wasEmptyMagSoundPlayed);
  d.field("rateOfAttackTimer", &W::rateOfAttackTimer);
  d.field("disableAimAfterAttackTimer", &W::disableAimAfterAttackTimer);
  d.field("currentBulletsScatter", &W::currentBulletsScatter);
  d.field("aimingSpeed", &W::aimingSpeed);
  d.field("animationIndex", &W::animationIndex);
  d.field("crouchAnimationIndex", &W::crouchAnimationIndex);
  d.field("lastAttackAnimationIndex", &W::lastAttackAnimationIndex);
  d.field("lastCrouchAttackAnimationIndex", &W::lastCrouchAttackAnimationIndex);
  d.field("numberOfUsedHands", &W::numberOfUsedHands);
  d.field("rateOfAttackLimit", &W::rateOfAttackLimit);
  d.field("firstTake", &W::firstTake);
  d.field("resetBobbing", &W::resetBobbing);
  d.field("inspectorCanvas", &W::inspectorCanvas);
  d.field("RightHandPositions", &W::RightHandPositions);
  d.field("LeftHandPositions", &W::LeftHandPositions);
  // Aim is also called with three arguments, so the signature is spelled out to register the form
  // without any.
  d.method<void()>("Aim", &W::Aim);
  d.method("BulletAttack", &W::BulletAttack);
  d.method("RocketAttack", &W::RocketAttack);
  d.method("MeleeAttack", &W::MeleeAttack);
  d.method("FireAttack", &W::FireAttack);
  d.method("Reload", &W::Reload);
  d.method("CancelReload", &W::CancelReload);
  d.method("ChangeAttack", &W::ChangeAttack);
  d.method("ChangeBulletType", &W::ChangeBulletType);
  d.method("PlayNoAmmoSound", &W::PlayNoAmmoSound);
  d.method("PlayReloadAudio", &W::PlayReloadAudio);
  d.method("HideAndCreateNewMagazine", &W::HideAndCreateNewMagazine);
  d.method("ChangeMagazineVisibility", &W::ChangeMagazineVisibility);
  d.method("DropMagazine", &W::DropMagazine);
  d.method("AddBullet", &W::AddBullet);
  d.method("MeleeAttackOff", &W::MeleeAttackOff);
  d.method("FireAttackOff", &W::FireAttackOff);
  d.method("SetIK", &W::SetIK);
  d.method("LaunchGrenade", &W::LaunchGrenade);
}

}  // namespace Brantwell::QFX::Scripts
