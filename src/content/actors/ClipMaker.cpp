/*
 * Turns pose functions into keyframed clips: makeClip calls the function once for each sample with
 * a fresh PoseSample, then copies what it gathered into the clip as keys. Within one sample, turns
 * on a bone accumulate while positions and curve values overwrite, so the order of calls matters.
 * rise and bump give the pose functions their smooth timing.
 */
#include "content/actors/ClipMaker.h"

#include <cmath>

namespace content {

using engine::Quaternion;
using engine::Vector3;

Quaternion pitch(float d) { return Quaternion::angleAxis(d, Vector3::right()); }
Quaternion yaw(float d) { return Quaternion::angleAxis(d, Vector3::up()); }
Quaternion roll(float d) { return Quaternion::angleAxis(d, Vector3::forward()); }

Quaternion swingTowards(float x, float z, float degrees) {
  // Turning (0, -1, 0) about (-z, 0, x) moves it towards (x, 0, z).
  Vector3 axis{-z, 0, x};
  // A direction of almost no length gives no axis to normalize, so the bone is left unturned.
  if (axis.sqrMagnitude() < 1e-8f) return Quaternion::identity();
  return Quaternion::angleAxis(degrees, axis.normalized());
}

PoseSample& PoseSample::turn(std::string_view bone, const Quaternion& q) {
  for (auto& [name, r] : rotations_)
    if (name == bone) {
      r = (q * r).normalized();
      return *this;
    }
  rotations_.emplace_back(std::string(bone), q.normalized());
  return *this;
}

PoseSample& PoseSample::place(std::string_view bone, const Vector3& p) {
  for (auto& [name, v] : positions_)
    if (name == bone) {
      v = p;
      return *this;
    }
  positions_.emplace_back(std::string(bone), p);
  return *this;
}

PoseSample& PoseSample::curve(std::string_view n, float value) {
  for (auto& [name, v] : curves_)
    if (name == n) {
      v = value;
      return *this;
    }
  curves_.emplace_back(std::string(n), value);
  return *this;
}

std::shared_ptr<engine::AnimClip> makeClip(std::string name, float length, bool loop, int keys, const PoseFn& pose) {
  auto clip = std::make_shared<engine::AnimClip>(std::move(name), length, loop);
  // At least one interval, so the phase never divides by zero; keys = 20 gives 21 samples, the
  // last exactly at length.
  keys = std::max(keys, 1);
  for (int k = 0; k <= keys; ++k) {
    float phase = static_cast<float>(k) / static_cast<float>(keys);
    PoseSample s;
    pose(s, phase);
    float t = phase * length;
    for (const auto& [bone, q] : s.rotations()) clip->addRotationKey(bone, t, q);
    for (const auto& [bone, p] : s.positions()) clip->addPositionKey(bone, t, p);
    for (const auto& [c, v] : s.curves()) clip->addCurveKey(c, t, v);
  }
  return clip;
}

float rise(float phase, float from, float to) {
  // An empty or reversed range becomes a step at `to` instead of a division by zero.
  if (to <= from) return phase >= to ? 1.0f : 0.0f;
  return engine::mathf::smoothStep(0.0f, 1.0f, (phase - from) / (to - from));
}

float bump(float phase, float from, float to) {
  if (phase <= from || phase >= to) return 0.0f;
  float t = (phase - from) / (to - from);
  // A raised cosine, 0 at both ends and 1 halfway: over 0.2 to 0.6 it peaks at 0.4.
  return 0.5f - 0.5f * std::cos(2.0f * engine::kPi * t);
}

}  // namespace content
