#pragma once
// Headings and turns about the world's up, read from rotations without going through their full
// Euler angles: the character turns and reads its body's and view's headings every frame.
#include <cmath>

#include "engine/math/Math.h"

namespace Brantwell::QFX::Scripts::Headings {

// Where rotation r faces about the world's up, as the (x, z) of a direction whose atan2 is the
// yaw of its Euler angles: its forward's, or (the same branch as the Euler angles take when the
// forward stands straight up or down) its right's turned back a quarter.
inline engine::Vector2 headingOf(const engine::Quaternion& r) {
  const engine::Vector3 f = r * engine::Vector3::forward();
  if (std::fabs(f.y) < 0.99999f) return {f.x, f.z};
  const engine::Vector3 right = r * engine::Vector3::right();
  return {-right.z, right.x};
}

// The shortest turn in degrees from one heading to another, as the delta angle of their yaws:
// one atan2 of the two instead of one for each.
inline float turnBetween(const engine::Vector2& from, const engine::Vector2& to) {
  return std::atan2(from.y * to.x - from.x * to.y, from.x * to.x + from.y * to.y) * engine::kRad2Deg;
}

// The x of r's Euler angles alone, in [0, 360) as they give it.
inline float pitchOf(const engine::Quaternion& r) {
  const engine::Quaternion q = r.normalized();
  const float sx = engine::mathf::clamp(-2.0f * (q.y * q.z - q.w * q.x), -1.0f, 1.0f);
  const float d = engine::mathf::repeat(std::asin(sx) * engine::kRad2Deg, 360.0f);
  return d >= 360.0f - 1e-4f ? 0.0f : d;  // tiny negative values round to 360
}

// Rotation r turned by degrees about the world's up, its pitch and roll kept: the same as adding
// the degrees to the yaw of its Euler angles.
inline engine::Quaternion yawed(const engine::Quaternion& r, float degrees) {
  const float h = degrees * engine::kDeg2Rad * 0.5f;
  return engine::Quaternion{0, std::sin(h), 0, std::cos(h)} * r;
}

}  // namespace Brantwell::QFX::Scripts::Headings
