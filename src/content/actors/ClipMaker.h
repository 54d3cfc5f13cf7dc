#pragma once
// Procedural clips: a function gives the pose at each phase of the clip and the maker samples it
// into keys. Our actors' animations are all made this way.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimClip.h"
#include "engine/math/Math.h"

namespace content {

// Turns in degrees about the local axes, the way our rigs bend: pitch about x (positive tips a
// bone that hangs down backwards, one that points up forwards), yaw about y, roll about z.
engine::Quaternion pitch(float degrees);
engine::Quaternion yaw(float degrees);
engine::Quaternion roll(float degrees);
// A turn that swings a bone hanging down towards the direction (x, z) by degrees.
engine::Quaternion swingTowards(float x, float z, float degrees);

// One sampled pose: local rotations, local positions and curve values by bone or node name.
class PoseSample {
 public:
  // Adds a turn on top of what the bone has in this sample (after it, in the parent's frame).
  PoseSample& turn(std::string_view bone, const engine::Quaternion& q);
  PoseSample& place(std::string_view bone, const engine::Vector3& localPosition);
  PoseSample& curve(std::string_view name, float value);

  const std::vector<std::pair<std::string, engine::Quaternion>>& rotations() const { return rotations_; }
  const std::vector<std::pair<std::string, engine::Vector3>>& positions() const { return positions_; }
  const std::vector<std::pair<std::string, float>>& curves() const { return curves_; }

 private:
  std::vector<std::pair<std::string, engine::Quaternion>> rotations_;
  std::vector<std::pair<std::string, engine::Vector3>> positions_;
  std::vector<std::pair<std::string, float>> curves_;
};

using PoseFn = std::function<void(PoseSample&, float phase)>;

// Samples pose at keys + 1 evenly spaced phases from 0 to 1 over length seconds.
std::shared_ptr<engine::AnimClip> makeClip(std::string name, float length, bool loop, int keys, const PoseFn& pose);

// Smooth 0..1..0 bump over [from, to] of the phase, for one-shot moves.
float bump(float phase, float from, float to);
// Smooth 0..1 rise over [from, to].
float rise(float phase, float from, float to);

}  // namespace content
