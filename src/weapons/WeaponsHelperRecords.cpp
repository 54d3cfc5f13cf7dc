// The weapon records' descriptions: their console form, their copying and the remapping of the
// nodes they point at when a weapon is copied (its muzzle, magazine and markers are its own).
#include "engine/anim/AnimClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "weapons/BodyPartCollider.h"
#include "weapons/WeaponsHelper.h"

namespace Brantwell::QFX::Scripts {

// Attacker belongs to the outer namespace, so it is described before WeaponsHelper opens.
BR_DESCRIBE_RECORD(Attacker) {
  // The compiler checks the member pointer but not the string beside it, so renaming a member
  // means changing both by hand. This holds for every record below.
  d.field("attackerGO", &Self::attackerGO);
  d.field("collidersThatTakingDamage", &Self::collidersThatTakingDamage);
  d.field("collider", &Self::collider);
}

namespace WeaponsHelper {

// Describes one element of the list in Attack, where entry 0 is single shots and entry 1 automatic
// fire.
BR_DESCRIBE_RECORD(BulletsSettings) {
  d.field("Active", &Self::Active);
  // Separate from the field of the same name in Attack: CheckBulletRaycast takes its damage from
  // the attack, not from here.
  d.field("weapon_damage", &Self::weapon_damage);
  d.field("RateOfShoot", &Self::RateOfShoot);
  d.field("bulletsScatterX", &Self::bulletsScatterX);
  d.field("bulletsScatterY", &Self::bulletsScatterY);
  d.field("attackImage", &Self::attackImage);
}

// Lists the data members of Attack in the order the header declares them. A new member needs a
// line here to take part in the console form, the copying and the remapping.
BR_DESCRIBE_RECORD(Attack) {
  d.field("AttackType", &Self::AttackType);
  d.field("barrelRotationAxes", &Self::barrelRotationAxes);
  // A list of records, each with the description above. Inside Attack this member's name hides the
  // type's, which is why the header writes the element type with its namespace.
  d.field("BulletsSettings", &Self::BulletsSettings);
  d.field("shootingMethod", &Self::shootingMethod);
  d.field("bulletPrefab", &Self::bulletPrefab);
  d.field("attackImage", &Self::attackImage);
  d.field("mobileAttackButton", &Self::mobileAttackButton);
  // The clip lists differ in default length: two entries each, but one for crouching. Code that
  // picks a clip should go by the list's size, as GetRandomIndex does.
  d.field("fpAttacks", &Self::fpAttacks);
  d.field("tpAttacks", &Self::tpAttacks);
  d.field("tpCrouchAttacks", &Self::tpCrouchAttacks);
  d.field("tdAttacks", &Self::tdAttacks);
  d.field("reloadAnimation", &Self::reloadAnimation);
  d.field("RateOfAttack", &Self::RateOfAttack);
  d.field("bulletsScatterX", &Self::bulletsScatterX);
  d.field("bulletsScatterY", &Self::bulletsScatterY);
  d.field("flightSpeed", &Self::flightSpeed);
  d.field("GrenadeExplosionTime", &Self::GrenadeExplosionTime);
  d.field("attackDistance", &Self::attackDistance);
  d.field("CrosshairSize", &Self::CrosshairSize);
  d.field("attackNoiseRadiusMultiplier", &Self::attackNoiseRadiusMultiplier);
  d.field("curAmmo", &Self::curAmmo);
  d.field("maxAmmo", &Self::maxAmmo);
  d.field("inventoryAmmo", &Self::inventoryAmmo);
  // Scales the surface's penetration width, so 1 leaves it unchanged, 2 doubles it, and 0 or less
  // turns penetration off for this attack.
  d.field("penetrationMultiplier", &Self::penetrationMultiplier);
  // The sign matters as well as the size: below zero, CheckBulletRaycast skips the push, the
  // surface marks and the follow-up shots.
  d.field("weapon_damage", &Self::weapon_damage);
  d.field("inspectorTab", &Self::inspectorTab);
  d.field("currentBulletType", &Self::currentBulletType);
  d.field("crosshairPartsPositions", &Self::crosshairPartsPositions);
  // From here to the attack effects the fields point at scene objects. A copied weapon needs them
  // turned to its own nodes, or its muzzle flash and spawn point would stay with the weapon it was
  // copied from.
  d.field("TempMagazine", &Self::TempMagazine);
  d.field("magazine", &Self::magazine);
  d.field("Barrel", &Self::Barrel);
  d.field("MuzzleFlash", &Self::MuzzleFlash);
  d.field("Shell", &Self::Shell);
  // May be empty: follow-up shots of a raycast attack then draw no tracer.
  d.field("bulletTrail", &Self::bulletTrail);
  d.field("AttackSpawnPoint", &Self::AttackSpawnPoint);
  d.field("ShellPoint", &Self::ShellPoint);
  d.field("Explosion", &Self::Explosion);
  // This field and attackEffects refer to components, not to nodes like the fields before them.
  d.field("AttackCollider", &Self::AttackCollider);
  d.field("attackEffects", &Self::attackEffects);
  d.field("AttackAudio", &Self::AttackAudio);
  d.field("ReloadAudio", &Self::ReloadAudio);
  d.field("NoAmmoShotAudio", &Self::NoAmmoShotAudio);
  d.field("UpPart", &Self::UpPart);
  d.field("DownPart", &Self::DownPart);
  d.field("LeftPart", &Self::LeftPart);
  d.field("RightPart", &Self::RightPart);
  d.field("MiddlePart", &Self::MiddlePart);
  d.field("sightType", &Self::sightType);
  d.field("StickToObject", &Self::StickToObject);
  d.field("autoAttack", &Self::autoAttack);
  d.field("ExplodeWhenTouchGround", &Self::ExplodeWhenTouchGround);
  d.field("showTrajectory", &Self::showTrajectory);
  d.field("spawnShellsImmediately", &Self::spawnShellsImmediately);
  d.field("applyForce", &Self::applyForce);
  d.field("applyGravity", &Self::applyGravity);
  d.field("useTakeAnimation", &Self::useTakeAnimation);
  d.field("flashExplosion", &Self::flashExplosion);
  d.field("ammoName", &Self::ammoName);
  // The mode the attack starts in; currentBulletType above is the mode in use, so the two may
  // differ during play.
  d.field("bulletTypeInspectorTab", &Self::bulletTypeInspectorTab);
}

// Holds only plain values and no node references, so nothing in it needs remapping.
BR_DESCRIBE_RECORD(WeaponInfo) {
  // Zero is a special value here: PlaceWeapon then leaves the weapon's scale as it is.
  d.field("WeaponSize", &Self::WeaponSize);
  d.field("WeaponPosition", &Self::WeaponPosition);
  d.field("WeaponRotation", &Self::WeaponRotation);
  d.field("RightHandPosition", &Self::RightHandPosition);
  d.field("LeftHandPosition", &Self::LeftHandPosition);
  d.field("RightHandRotation", &Self::RightHandRotation);
  d.field("LeftHandRotation", &Self::LeftHandRotation);
  d.field("RightCrouchHandPosition", &Self::RightCrouchHandPosition);
  d.field("LeftCrouchHandPosition", &Self::LeftCrouchHandPosition);
  d.field("RightCrouchHandRotation", &Self::RightCrouchHandRotation);
  d.field("LeftCrouchHandRotation", &Self::LeftCrouchHandRotation);
  d.field("RightAimPosition", &Self::RightAimPosition);
  d.field("LeftAimPosition", &Self::LeftAimPosition);
  d.field("RightAimRotation", &Self::RightAimRotation);
  d.field("LeftAimRotation", &Self::LeftAimRotation);
  d.field("RightHandWallPosition", &Self::RightHandWallPosition);
  d.field("LeftHandWallPosition", &Self::LeftHandWallPosition);
  d.field("RightHandWallRotation", &Self::RightHandWallRotation);
  d.field("LeftHandWallRotation", &Self::LeftHandWallRotation);
  d.field("RightElbowPosition", &Self::RightElbowPosition);
  d.field("LeftElbowPosition", &Self::LeftElbowPosition);
  d.field("FingersRightX", &Self::FingersRightX);
  d.field("FingersLeftX", &Self::FingersLeftX);
  d.field("FingersRightY", &Self::FingersRightY);
  d.field("FingersLeftY", &Self::FingersLeftY);
  d.field("FingersRightZ", &Self::FingersRightZ);
  d.field("FingersLeftZ", &Self::FingersLeftZ);
  d.field("ThumbRightX", &Self::ThumbRightX);
  d.field("ThumbLeftX", &Self::ThumbLeftX);
  d.field("ThumbRightY", &Self::ThumbRightY);
  d.field("ThumbLeftY", &Self::ThumbLeftY);
  d.field("ThumbRightZ", &Self::ThumbRightZ);
  d.field("ThumbLeftZ", &Self::ThumbLeftZ);
  d.field("disableIkInNormalState", &Self::disableIkInNormalState);
  d.field("disableIkInCrouchState", &Self::disableIkInCrouchState);
  // Defaults to true, unlike the two flags above, so a fresh entry has elbow IK switched off and
  // hand IK on.
  d.field("disableElbowIK", &Self::disableElbowIK);
  // From here on the fields are editor bookkeeping, which Clone leaves alone although they are
  // described. A new pose field therefore belongs both in this list and in Clone.
  d.field("SaveTime", &Self::SaveTime);
  d.field("SaveDate", &Self::SaveDate);
  d.field("HasTime", &Self::HasTime);
  d.field("timeInHand_FPS", &Self::timeInHand_FPS);
  d.field("timeBeforeCreating_FPS", &Self::timeBeforeCreating_FPS);
  d.field("timeInHand_TPS", &Self::timeInHand_TPS);
  d.field("timeBeforeCreating_TPS", &Self::timeBeforeCreating_TPS);
}

// The slots are plain numbers defaulting to 0, so a fresh entry sends each view to slot 0 for tag
// 0.
BR_DESCRIBE_RECORD(IKSlot) {
  d.field("fpsSettingsSlot", &Self::fpsSettingsSlot);
  d.field("tpsSettingsSlot", &Self::tpsSettingsSlot);
  d.field("tdsSettingsSlot", &Self::tdsSettingsSlot);
  d.field("currentTag", &Self::currentTag);
}

// Every field is a node reference, so this record depends wholly on the remapping: a pointer left
// behind would tie a copied weapon's hand targets to the original's markers.
BR_DESCRIBE_RECORD(IKObjects) {
  d.field("RightObject", &Self::RightObject);
  d.field("LeftObject", &Self::LeftObject);
  d.field("RightAimObject", &Self::RightAimObject);
  d.field("LeftAimObject", &Self::LeftAimObject);
  d.field("RightCrouchObject", &Self::RightCrouchObject);
  d.field("LeftCrouchObject", &Self::LeftCrouchObject);
  d.field("RightWallObject", &Self::RightWallObject);
  d.field("LeftWallObject", &Self::LeftWallObject);
  d.field("RightElbowObject", &Self::RightElbowObject);
  d.field("LeftElbowObject", &Self::LeftElbowObject);
}

// Holds clips only. A clip may be missing, and ClipLength then counts it as 0 seconds.
BR_DESCRIBE_RECORD(WeaponAnimation) {
  d.field("idle", &Self::idle);
  d.field("take", &Self::take);
  d.field("fpWalk", &Self::fpWalk);
  d.field("fpRun", &Self::fpRun);
}

}  // namespace WeaponsHelper
}  // namespace Brantwell::QFX::Scripts
