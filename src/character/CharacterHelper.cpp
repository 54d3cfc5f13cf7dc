/*
 * Pairs the fields of the character's settings and inventory records with text names, then
 * implements operations on a character: picking a usable weapon, choosing spawn points, testing
 * for crouch, ground and ceiling, and playing step sounds. The operations work on the slots, nodes
 * and movers passed to them; the only state kept between calls is one set of hashed state names.
 * The weapon search asks a single test about each entry, so what counts as usable is decided in
 * one place. The physics checks ignore triggers. Indices out of range give -1 or no sound.
 */
#include "character/CharacterHelper.h"

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/physics/Collider.h"
#include "character/PhysicsQueries.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

using engine::Vector3;

// In these tables the text name is written apart from the member pointer, so renaming a member in
// the header leaves its text name unchanged until the string is edited too.
BR_DESCRIBE_RECORD(Speeds) {
  d.field("NormForwardSpeed", &Self::NormForwardSpeed);
  d.field("NormBackwardSpeed", &Self::NormBackwardSpeed);
  d.field("NormLateralSpeed", &Self::NormLateralSpeed);
  d.field("RunForwardSpeed", &Self::RunForwardSpeed);
  d.field("RunBackwardSpeed", &Self::RunBackwardSpeed);
  d.field("RunLateralSpeed", &Self::RunLateralSpeed);
  d.field("CrouchForwardSpeed", &Self::CrouchForwardSpeed);
  d.field("CrouchBackwardSpeed", &Self::CrouchBackwardSpeed);
  d.field("CrouchLateralSpeed", &Self::CrouchLateralSpeed);
  d.field("JumpSpeed", &Self::JumpSpeed);
  d.field("JumpHeight", &Self::JumpHeight);
}

BR_DESCRIBE_RECORD(BobbingValues) {
  d.field("useCommonParameters", &Self::useCommonParameters);
  d.field("bobbingRotationAxis", &Self::bobbingRotationAxis);
  d.field("bobbingAmplitude", &Self::bobbingAmplitude);
  d.field("bobbingDuration", &Self::bobbingDuration);
}

BR_DESCRIBE_RECORD(CameraParameters) {
  d.field("tpAimDepth", &Self::tpAimDepth);
  d.field("fpAimDepth", &Self::fpAimDepth);
  d.field("tpXMouseSensitivity", &Self::tpXMouseSensitivity);
  d.field("tpYMouseSensitivity", &Self::tpYMouseSensitivity);
  d.field("tpAimXMouseSensitivity", &Self::tpAimXMouseSensitivity);
  d.field("tpAimYMouseSensitivity", &Self::tpAimYMouseSensitivity);
  d.field("tpXLimitMin", &Self::tpXLimitMin);
  d.field("tpXLimitMax", &Self::tpXLimitMax);
  // The third-person camera uses tpSmoothX for both ground axes, x and z, and tpSmoothY for height
  // alone. Top-down uses tdSmoothX for all three axes.
  d.field("tpSmoothX", &Self::tpSmoothX);
  d.field("tpSmoothY", &Self::tpSmoothY);
  d.field("tdSmoothX", &Self::tdSmoothX);
  d.field("fpAimXMouseSensitivity", &Self::fpAimXMouseSensitivity);
  d.field("fpAimYMouseSensitivity", &Self::fpAimYMouseSensitivity);
  d.field("fpXMouseSensitivity", &Self::fpXMouseSensitivity);
  d.field("fpYMouseSensitivity", &Self::fpYMouseSensitivity);
  // The look code multiplies each step by this value, then moves the smoothed step by 1 over it,
  // so it must not be zero. At 3 the smoothed step closes a third of its gap each frame; at 1
  // there is no smoothing. fpYSmooth works the same way for pitch.
  d.field("fpXSmooth", &Self::fpXSmooth);
  d.field("fpYSmooth", &Self::fpYSmooth);
  d.field("fpXLimitMin", &Self::fpXLimitMin);
  d.field("fpXLimitMax", &Self::fpXLimitMax);
  d.field("tdXLimitMin", &Self::tdXLimitMin);
  d.field("tdXLimitMax", &Self::tdXLimitMax);
  // Also sets how fast the aim point follows the cursor in locked top-down: at 10 and a 0.02 s
  // frame it moves up to 20 units, but only 1 when the target's height differs by more than 1.
  d.field("tdXMouseSensitivity", &Self::tdXMouseSensitivity);
  d.field("switchCameraSpeed", &Self::switchCameraSpeed);
  d.field("activeFP", &Self::activeFP);
  d.field("activeTP", &Self::activeTP);
  d.field("activeTD", &Self::activeTD);
  d.field("lockCamera", &Self::lockCamera);
  d.field("lookAtCursor", &Self::lookAtCursor);
  d.field("alwaysTDAim", &Self::alwaysTDAim);
  d.field("alwaysTPAimMode", &Self::alwaysTPAimMode);
  d.field("CursorImage", &Self::CursorImage);
  d.field("bobbingValues", &Self::bobbingValues);
}

BR_DESCRIBE_RECORD(CameraOffset) {
  d.field("tpCameraOffsetX", &Self::tpCameraOffsetX);
  d.field("tpCameraOffsetY", &Self::tpCameraOffsetY);
  d.field("normCameraOffsetX", &Self::normCameraOffsetX);
  d.field("normCameraOffsetY", &Self::normCameraOffsetY);
  d.field("normDistance", &Self::normDistance);
  d.field("aimCameraOffsetX", &Self::aimCameraOffsetX);
  d.field("aimCameraOffsetY", &Self::aimCameraOffsetY);
  d.field("aimDistance", &Self::aimDistance);
  d.field("tdCameraOffsetX", &Self::tdCameraOffsetX);
  d.field("tdCameraOffsetY", &Self::tdCameraOffsetY);
  d.field("tdLockCameraOffsetX", &Self::tdLockCameraOffsetX);
  // Applied along the pivot's local z, while TDLockCameraDistance goes along local y: the locked
  // pivot is unrotated and 10 above the floor, so y is height and z lies on the ground.
  d.field("tdLockCameraOffsetY", &Self::tdLockCameraOffsetY);
  d.field("tdLockCameraAngle", &Self::tdLockCameraAngle);
  d.field("cameraObjPos", &Self::cameraObjPos);
  d.field("cameraObjRot", &Self::cameraObjRot);
  d.field("TDLockCameraDistance", &Self::TDLockCameraDistance);
  d.field("TD_Distance", &Self::TD_Distance);
  d.field("Distance", &Self::Distance);
  // Free top-down pitches the orbit 10 degrees less than this: 80 gives 70.
  d.field("TopDownAngle", &Self::TopDownAngle);
}

BR_DESCRIBE_RECORD(CharacterOffset) {
  d.field("directionObjRotation", &Self::directionObjRotation);
  d.field("handsDirectionObjRotation", &Self::handsDirectionObjRotation);
  d.field("xRotationOffset", &Self::xRotationOffset);
  d.field("yRotationOffset", &Self::yRotationOffset);
  d.field("zRotationOffset", &Self::zRotationOffset);
  d.field("CharacterHeight", &Self::CharacterHeight);
}

BR_DESCRIBE_RECORD(BodyObjects) {
  d.field("RightHand", &Self::RightHand);
  d.field("LeftHand", &Self::LeftHand);
  d.field("TopBody", &Self::TopBody);
  // Head and Hips may be left empty: the camera then takes points 1.7 and 1 above the character's
  // origin.
  d.field("Head", &Self::Head);
  d.field("Hips", &Self::Hips);
  d.field("Chest", &Self::Chest);
}

BR_DESCRIBE_RECORD(Kit) {
  d.field("AddedValue", &Self::AddedValue);
  d.field("Image", &Self::Image);
  d.field("PickUpId", &Self::PickUpId);
  d.field("ammoType", &Self::ammoType);
}

BR_DESCRIBE_RECORD(Weapon) {
  d.field("weapon", &Self::weapon);
  d.field("fistAttack", &Self::fistAttack);
  d.field("WeaponAmmoKits", &Self::WeaponAmmoKits);
}

BR_DESCRIBE_RECORD(WeaponSlotInInventory) {
  d.field("weapon", &Self::weapon);
  d.field("fistAttack", &Self::fistAttack);
}

// The weapon checks below read weaponSlotInGame only; entries in weaponSlotInInspector have no
// effect on them.
BR_DESCRIBE_RECORD(InventorySlot) {
  d.field("currentWeaponInSlot", &Self::currentWeaponInSlot);
  d.field("weaponSlotInInspector", &Self::weaponSlotInInspector);
  d.field("weaponSlotInGame", &Self::weaponSlotInGame);
}

int CheckWeapon(const std::vector<InventorySlot>& slots, int currentSlot, int i) {
  // Callers step indices past either end of a slot; those answers are "nothing usable".
  if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size())) return -1;
  const auto& held = slots[static_cast<size_t>(currentSlot)].weaponSlotInGame;
  if (i < 0 || i >= static_cast<int>(held.size())) return -1;
  const Weapon& entry = held[static_cast<size_t>(i)];
  // A thrown weapon without grenades left is skipped; any other weapon can always be held.
  if (entry.weapon) {
    const auto* w = entry.weapon->get<WeaponController>();
    // hasAttack() guards the reads of current(). A weapon object without a WeaponController or an
    // attack passes as usable.
    if (w && w->hasAttack() && w->current().AttackType == WeaponsHelper::TypeOfAttack::Grenade && !(w->current().curAmmo > 0))
      return -1;
    return i;
  }
  // Bare hands count only when the entry has no weapon object, so a grenade entry that has run out
  // stays unusable even with fistAttack set.
  return entry.fistAttack ? i : -1;
}

// The search includes currentWeaponIndex itself and does not wrap, so a caller stepping to the
// next weapon passes an index already moved by one. With three entries and a spent grenade at 1,
// starting from 1 gives 2 upward and 0 downward.
int FindWeapon(const std::vector<InventorySlot>& slots, int currentSlot, int currentWeaponIndex, bool plus) {
  if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size())) return -1;
  // The cast to int comes before the subtraction, so an empty slot gives -1 and neither loop runs.
  const int last = static_cast<int>(slots[static_cast<size_t>(currentSlot)].weaponSlotInGame.size()) - 1;
  if (plus) {
    for (int i = currentWeaponIndex < 0 ? 0 : currentWeaponIndex; i <= last; ++i)
      if (CheckWeapon(slots, currentSlot, i) != -1) return i;
  } else {
    for (int i = currentWeaponIndex > last ? last : currentWeaponIndex; i >= 0; --i)
      if (CheckWeapon(slots, currentSlot, i) != -1) return i;
  }
  return -1;
}

void SetMeleeCollider(engine::Collider* collider, Controller*, float, const std::string&) {
  if (collider) collider->setEnabled(false);
}

Vector3 GetRandomPointInRectangleZone(const engine::Node& spawnZone) {
  const Vector3 position = spawnZone.transform().position();
  const Vector3 scale = spawnZone.transform().localScale();
  engine::World& world = spawnZone.world();
  // The local scale is read as full width and depth along the world axes: x = 10 with scale 4
  // draws from 8 to 12. The zone's rotation plays no part.
  Vector3 point{world.random().range(position.x - scale.x / 2, position.x + scale.x / 2), position.y,
                world.random().range(position.z - scale.z / 2, position.z + scale.z / 2)};
  // Triggers are not ground: a spawn point on a trigger volume would float in the air.
  engine::RaycastHit hit;
  // Starting one unit up lets ground slightly above the zone's height be found too. With no ground
  // below, the point keeps the zone's height.
  if (PhysicsQueries::Raycast(world, point + Vector3::up(), Vector3::down(), hit, 1.0e30f,
                              engine::layermask::kDefaultQuery, engine::QueryTriggers::Ignore))
    point.y = hit.point.y;
  return point;
}

}  // namespace Brantwell::QFX::Scripts::CharacterHelper

#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterMover.h"
#include "weapons/Surface.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

StateNames::StateNames(std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) hashes_.push_back(engine::AnimGraph::hash(n));
}

// Compares hashes only, against both the short name and the full path, so a listed name may take
// either form.
bool StateNames::has(const engine::StateInfo& state) const {
  if (!state.valid) return false;
  for (std::uint32_t h : hashes_)
    if (h == state.nameHash || h == state.fullPathHash) return true;
  return false;
}

bool CrouchMovement(const engine::AnimController& anim) {
  // Built on the first call and reused, so the names are not hashed every frame.
  static const StateNames kCrouchMoves{"Crouch_Walk_Forward", "Crouch_Start_180_L", "Crouch_Start_90_L",
                                       "Crouch_Start_90_R",   "Crouch_Start_180_R", "Crouch_Start_Forward",
                                       "Crouch_Stop_L",       "Crouch_Stop_R"};
  return kCrouchMoves.has(anim.currentState(0));
}

namespace {
Vector3 capsuleCentre(const Controller& character, const engine::CharacterMover& mover) {
  // The mover's centre is in the character's local space, so it must be transformed before a world
  // query.
  return character.transform().transformPoint(mover.center);
}
}  // namespace

// The sweep is as long as the centre is high, so the sphere's middle ends at the character's
// origin and its underside one radius lower. With an unscaled character, centre height 0.51 and
// radius 0.3, ground up to 0.3 below the origin still counts.
bool CheckIfGrounded(const Controller& character, const engine::CharacterMover& mover, int layerMask) {
  engine::RaycastHit hit;
  return PhysicsQueries::SphereCast(character.world(), capsuleCentre(character, mover), mover.radius, Vector3::down(),
                                    hit, mover.center.y, layerMask, engine::QueryTriggers::Ignore);
}

void MovementInAllDirectionsStatus(Controller& controller) {
  if (!controller.anim) return;
  // This copies the current values once; call it again after either one changes.
  controller.anim->setBool("Movement in All Directions",
                           controller.movementType == MovementType::AllDirections || controller.isAlwaysTpAimEnabled);
}

bool CheckIfCeiling(const Controller& character, const engine::CharacterMover& mover, engine::RaycastHit& hit,
                    int layerMask) {
  // The sphere is 0.1 wider than the capsule. True means only that something lies overhead within
  // range; whether there is room to stand must be judged from the hit.
  return PhysicsQueries::SphereCast(character.world(), capsuleCentre(character, mover), mover.radius + 0.1f,
                                    Vector3::up(), hit, 100.0f, layerMask, engine::QueryTriggers::Ignore);
}

void PlayStepSound(const Surface* surface, engine::AudioSource* source, int tagIndex, float volume,
                   const std::string& type) {
  if (!surface || !surface->Material || !source) return;
  const auto& sets = type == "character" ? surface->CharacterFootstepsSounds : surface->EnemyFootstepsSounds;
  if (tagIndex < 0 || tagIndex >= static_cast<int>(sets.size())) return;
  const auto& clips = sets[static_cast<size_t>(tagIndex)].FootstepsAudios;
  if (clips.empty()) return;
  // The index stays valid only because the integer range leaves out its upper bound, clips.size().
  const auto& clip = clips[static_cast<size_t>(source->world().random().range(0, static_cast<int>(clips.size())))];
  if (!clip) return;
  // Reached only once a clip is certain, so a failed lookup leaves the previous step playing;
  // otherwise that step is cut off before the clip is swapped.
  source->stop();
  source->clip = clip;
  source->volume = volume < 1.0f ? volume : 1.0f;
  source->play();
}

}  // namespace Brantwell::QFX::Scripts::CharacterHelper
