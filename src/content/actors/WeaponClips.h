#pragma once
// The humanoid's clips for each weapon: its shot, its reload (which raises the magazine events
// the weapon listens to) and its take (which puts the weapon in the right hand), made from the
// humanoid's rifle clips at each weapon's own pace; and the grenade's throws.
#include <memory>
#include <string>

#include "engine/anim/AnimClip.h"

namespace content {

struct WeaponClips {
  engine::ClipRef attack, reload, take, idle, walk, run;
  // Grenades only: the whole-body throw, its crouched form and the arms' throw.
  engine::ClipRef throwFullBody, throwCrouch, throwHands;
};

struct WeaponPace {
  float attack = 0.25f;  // the shot's recoil
  float reload = 2.0f;   // the whole reload: the rounds go in 0.3 s before its end
  float take = 0.8f;
};

// Made once per weapon name and shared.
const WeaponClips& weaponClips(const std::string& weapon, const WeaponPace& pace);
const WeaponClips& grenadeClips();

// A copy of the clip with its keys and events spread over a new length.
std::shared_ptr<engine::AnimClip> retimed(const engine::AnimClip& clip, std::string name, float length);

}  // namespace content
