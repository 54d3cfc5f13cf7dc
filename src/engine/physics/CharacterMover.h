#pragma once
// The capsule character mover: an upright capsule moved by code with collide-and-slide. It
// slides along walls and walkable slopes, steps up small steps, refuses slopes steeper than its
// limit and never passes through thin walls, however fast it goes. It pushes nothing; to
// others it is a kinematic capsule that queries hit and triggers notice.
#include "engine/physics/Collider.h"

namespace engine {

class CharacterMover : public Collider {
  BR_COMPONENT(CharacterMover)
 public:
  CharacterMover() = default;
  CharacterMover(const CharacterMover& o);

  // End to end, caps included; scaled by the node's y scale. The radius is scaled by the
  // larger of the x and z scales.
  float height = 2.0f;
  float radius = 0.5f;
  // Gap kept between the capsule and what it touches.
  float skinWidth = 0.08f;
  // Steepest walkable slope in degrees.
  float slopeLimit = 45.0f;
  // Highest step climbed without jumping.
  float stepOffset = 0.3f;
  // Moves shorter than this wait and add up with the next ones, so a character moved in many
  // short frames covers the same ground as in a few long ones.
  float minMoveDistance = 0.001f;

  // Moves by motion (world space, metres) and reports what was touched.
  CollisionFlags Move(const Vector3& motion);
  bool isGrounded() const { return any(flags_, CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return flags_; }
  // What the last move achieved, per second of the time it covered.
  Vector3 velocity() const { return velocity_; }

  ColliderKind kind() const override { return ColliderKind::Mover; }
  ShapeKey shapeKey() const override { return {{}, radius, height, 1, nullptr, false}; }

 private:
  void onDisable() override;

  CollisionFlags flags_ = CollisionFlags::None;
  Vector3 velocity_;
  Vector3 pending_;  // short moves not made yet
};

}  // namespace engine
