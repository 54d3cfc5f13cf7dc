#pragma once
// The procedural clips of our humanoids. Made once and shared; every clip names humanoid bones,
// so it plays on any rig that maps them.
#include <array>

#include "engine/anim/AnimClip.h"

namespace content {

// Move directions in the order the character classifies them (z forward, x right).
enum class MoveDir { Forward, ForwardRight, Right, BackwardRight, Backward, BackwardLeft, Left, ForwardLeft };
constexpr int kMoveDirCount = 8;
// The unit (x, z) of a direction.
engine::Vector2 moveDirVector(MoveDir d);
const char* moveDirName(MoveDir d);

struct HumanoidClips {
  // Full body.
  engine::ClipRef idle, death;
  std::array<engine::ClipRef, kMoveDirCount> walk, run, crouchWalk;
  engine::ClipRef walkStart, walkStart90L, walkStart90R, runStart, runStart90L, runStart90R;
  engine::ClipRef idleToCrouch, crouchIdle, crouchToIdle, crouchAimIdle, crouchAimTurn90L, crouchAimTurn90R;
  engine::ClipRef crouchStartForward, crouchStart90L, crouchStart90R, crouchStart180L, crouchStart180R;
  engine::ClipRef crouchStopL, crouchStopR;
  engine::ClipRef jumpIdle, jumpMoving, startFalling, fallingLoop, landHard, landWalk;

  // The slots of the character's graph, named as the weapons and the inventory address them.
  engine::ClipRef weaponIdle;      // "_WeaponIdle"
  engine::ClipRef weaponWalk;      // "_WeaponWalk"
  engine::ClipRef weaponRun;       // "_WeaponRun"
  engine::ClipRef weaponAttack;    // "_WeaponAttack"
  engine::ClipRef weaponReload;    // "_WeaponReload"
  engine::ClipRef takeWeapon;      // "_TakeWeapon"
  engine::ClipRef fullbodyMelee;          // "_FullbodyMeleeAttack"
  engine::ClipRef fullbodyCrouchMelee;    // "_FullbodyCrouchMeleeAttack"
  engine::ClipRef grenadeFullBody;        // "_GrenadeFullBody"
  engine::ClipRef grenadeCrouchFullBody;  // "_GrenadeCrouchFullBody"
  // Upper-body poses the graph plays directly.
  engine::ClipRef aim, weaponLowered;

  // Ready-made clips to put into those slots: rifle, bare hands and grenade.
  engine::ClipRef rifleIdle, rifleWalk, rifleRun, rifleAttack, rifleReload, rifleTake;
  engine::ClipRef handsIdle, handsWalk, handsRun;
  engine::ClipRef punchLeft, punchRight;         // full body, with hit-box events
  engine::ClipRef handsPunchLeft, handsPunchRight;  // upper body
  engine::ClipRef grenadeThrow, grenadeThrowCrouch, grenadeThrowHands;  // with the launch event
};

const HumanoidClips& humanoidClips();

// Height of the hips over the feet in the built-in humanoid's rest pose.
constexpr float kHipsHeight = 0.98f;

}  // namespace content
