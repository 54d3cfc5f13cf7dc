// The character's postures: the jump with its ceiling rule, rise and fall, sprint, crouch with
// head room and the first-person body height, the movement-type cycle, and footsteps.
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "character/PhysicsQueries.h"
#include "inventory/InventoryManager.h"
#include "weapons/Surface.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::RaycastHit;
using engine::Vector3;

namespace {
// The character's physics queries, in the world it lives in.
struct Physics {
  engine::World& w;
  bool raycast(const engine::Vector3& o, const engine::Vector3& d, engine::RaycastHit& h, float max, int mask,
               engine::QueryTriggers t = engine::QueryTriggers::UseGlobal) {
    return PhysicsQueries::Raycast(w, o, d, h, max, mask, t);
  }
};
Physics physicsOf(const engine::Component& c) { return {c.world()}; }
}  // namespace

// ---- A: jump ----

void Controller::Jump() {
  if (!anim || !characterMover) return;
  const bool armedWithoutWeaponReady = TypeOfCamera == CameraType::ThirdPerson && inventoryManager &&
                                       inventoryManager->hasAnyWeapon && !anim->getBool("HasWeaponTaken");
  if (isCrouch || isJump || !activeJump || isPause || !anim->getBool("OnFloor") || armedWithoutWeaponReady) return;

  SmoothIKSwitch = 0;
  isJump = true;
  anim->setBool("Jump", true);
  anim->setBool("OnFloor", false);

  const float height = transform().position().y;
  RaycastHit hit;
  if (CharacterHelper::CheckIfCeiling(*this, *characterMover, hit, Helper::LayerMask()) &&
      hit.distance <= headHeight + 2) {
    newJumpHeight = hit.distance - 1;
    if (newJumpHeight < 2) {
      engine::Log::info("Your character has not jump because the ceiling is too low.");
      return;  // flyingUp stays false: the next landing test ends the jump
    }
    JumpPosition = height + newJumpHeight;
  } else {
    JumpPosition = height + CurrentSpeeds().JumpHeight;
  }
  flyingUp = true;
}

// ---- B: rise and fall ----

void Controller::JumpRiseAndFall(float dt) {
  if (isJump && flyingUp) {
    currentGravity = 0;
    const Vector3 position = transform().position();
    const float t = CurrentSpeeds().JumpSpeed * 0.1f * dt;
    const float rise = engine::mathf::lerp(position.y, JumpPosition, t) - position.y;
    // Through the mover, so a rise under a ledge stops at the ledge instead of passing it.
    const engine::CollisionFlags flags = characterMover->Move(Vector3{0, rise, 0});
    if (engine::any(flags, engine::CollisionFlags::Above) ||
        std::fabs(transform().position().y - JumpPosition) < 0.1f)
      flyingUp = false;
  }
  if (!anim->getBool("OnFloor") && !flyingUp) {
    currentGravity = engine::mathf::lerp(currentGravity, defaultGravity, dt);
    if (std::fabs(currentGravity - defaultGravity) < 0.5f) currentGravity = defaultGravity;
  }
}

// ---- D: sprint ----

void Controller::Sprint(bool active, std::string_view type) {
  if (isPause || isJump) return;
  if (type == "press") {
    if (!active) {
      DeactivateSprint();
      return;
    }
  } else if (isSprint) {
    DeactivateSprint();
    return;
  }
  if (isCrouch) DeactivateCrouch();  // under a low ceiling it stays crouched, and sprints anyway
  ActivateSprint();
}

void Controller::ActivateSprint() {
  isSprint = true;
  if (anim) anim->setBool("Sprint", true);
}

void Controller::DeactivateSprint() {
  isSprint = false;
  if (anim) anim->setBool("Sprint", false);
}

// ---- E: crouch ----

void Controller::Crouch(bool active, std::string_view type) {
  if (isPause || isJump || TypeOfCamera == CameraType::TopDown) return;
  if (TypeOfCamera == CameraType::ThirdPerson && inventoryManager && inventoryManager->hasAnyWeapon && anim &&
      !anim->getBool("HasWeaponTaken"))
    return;
  if (type == "press") {
    if (!active) {
      if (isCrouch) DeactivateCrouch();
      return;
    }
  } else if (isCrouch) {
    DeactivateCrouch();
    return;
  }
  ActivateCrouch();
}

void Controller::ActivateCrouch() {
  if (isRemoteCharacter || isAlwaysTpAimEnabled) return;
  if (isSprint) Sprint(false, "press");
  if (anim) anim->setBool("Crouch", true);
  if (TypeOfCamera == CameraType::FirstPerson) {
    // Only the change from standing lowers the body; a second crouch call while crouched would
    // sink the capsule into the floor.
    if (!isCrouch) {
      defaultCharacterCenter += CrouchHeight;
      startRoutine(BodyHeight());
    }
  }
  // In third person an armed character takes its weapon's crouch hand pose (with the weapons).
  isCrouch = true;
}

bool Controller::DeactivateCrouch() {
  if (isRemoteCharacter) return false;
  RaycastHit ceiling, ground;
  if (physicsOf(*this).raycast(transform().position() + Vector3::up(), Vector3::up(), ceiling, 100.0f,
                               Helper::LayerMask()) &&
      BodyObjects.Hips &&
      physicsOf(*this).raycast(BodyObjects.Hips->transform().position(), Vector3::down(), ground, 100.0f,
                               Helper::LayerMask()) &&
      ceiling.point.y - 1 - ground.point.y < 1.5f * headHeight)
    return false;
  if (TypeOfCamera == CameraType::FirstPerson && isCrouch) {
    // The weapon leaves its crouch hand pose with the weapons.
    defaultCharacterCenter -= CrouchHeight;
    startRoutine(BodyHeight());
  }
  if (anim) anim->setBool("Crouch", false);
  isCrouch = false;
  return true;
}

engine::Routine Controller::BodyHeight() {
  while (characterMover) {
    engine::Vector3 c = characterMover->center;
    c.y = engine::mathf::lerp(c.y, defaultCharacterCenter, world().time().frameDelta * 5);
    if (std::fabs(c.y - defaultCharacterCenter) < 0.1f) {
      c.y = defaultCharacterCenter;
      characterMover->center = c;
      co_return;
    }
    characterMover->center = c;
    co_await engine::NextFrame{};
  }
}

engine::Routine Controller::CrouchTimeout() {
  co_await engine::WaitSeconds{1.0f};
  crouchTimeOut = true;
}

// ---- F: movement type ----

void Controller::ChangeMovementType() {
  if (TypeOfCamera == CameraType::TopDown || (TypeOfCamera == CameraType::ThirdPerson && emulateTDModeLikeTP)) {
    WeaponController* weapon = inventoryManager ? inventoryManager->WeaponController.get() : nullptr;
    if (isPause || isJump || (anim && anim->getBool("Pause")) || (weapon && weapon->isReloadEnabled)) return;
    CharacterHelper::ChangeTDMode(*this);
    if (CameraController) CameraController->ReloadParameters();
    return;
  }
  if (TypeOfCamera != CameraType::ThirdPerson) return;
  if (movementType == CharacterHelper::MovementType::Standard) {
    movementType = CharacterHelper::MovementType::AllDirections;
  } else if (!CameraParameters.alwaysTPAimMode) {
    CameraParameters.alwaysTPAimMode = true;
  } else {
    CameraParameters.alwaysTPAimMode = false;
    movementType = CharacterHelper::MovementType::Standard;
  }
  // Reloading the rig applies the always-aim mode to the view.
  if (CameraController) CameraController->ReloadParameters();
  CharacterHelper::MovementInAllDirectionsStatus(*this);
  // (The weapon re-places its IK markers with the body IK, where the rig has them.)
  if (WeaponController* weapon = inventoryManager ? inventoryManager->WeaponController.get() : nullptr) {
    weapon->ActiveCrouchHands = false;
    weapon->isAimEnabled = false;
  }
}

// ---- G: footsteps ----

void Controller::PlayStepSound(float volume) {
  if (!anim || !anim->getBool("Move")) return;
  RaycastHit hit;
  if (!physicsOf(*this).raycast(transform().position() + Vector3::up() * 2.0f, Vector3::down(), hit, 100.0f,
                                Helper::LayerMask()))
    return;
  engine::Node* ground = hit.collider ? &hit.collider->node() : nullptr;
  const Surface* surface = ground ? ground->get<Surface>() : nullptr;
  if (surface && FeetAudioSource && !surface->CharacterFootstepsSounds.empty())
    CharacterHelper::PlayStepSound(surface, FeetAudioSource, characterTag, volume, "character");
}

}  // namespace Brantwell::QFX::Scripts
