#pragma once
// Joins the rigid body on this node to another body (or to the world): ragdolls, doors,
// hanging things.
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class RigidBody;
namespace physics_detail {
struct JointState;
struct Impl;
}  // namespace physics_detail

enum class JointType {
  Fixed = 0,  // the two bodies move as one
  Hinge = 1,  // turns about one axis, optionally between two angles
  Cone = 2,   // a ball joint whose swing and twist are limited, as a shoulder or a hip
};

class Joint : public Component {
  BR_COMPONENT(Joint)
 public:
  Joint() = default;
  Joint(const Joint& o);
  ~Joint() override;

  JointType type = JointType::Hinge;
  // The other body; none joins this body to a fixed point in the world.
  Ref<RigidBody> connectedBody;
  // Pivot and axis in this node's space. The other side's pivot is wherever this one lies
  // when the joint is made.
  Vector3 anchor;
  Vector3 axis{1, 0, 0};
  // Hinge limits in degrees, used when useLimits is set.
  bool useLimits = false;
  float lowLimit = -45.0f;
  float highLimit = 45.0f;
  // Cone limits in degrees: how far the axis may swing away, how far it may twist about itself.
  float swingLimit = 45.0f;
  float twistLimit = 20.0f;
  // Whether the two joined bodies still collide with each other.
  bool enableCollision = false;

  // True while the joint holds its bodies together in the physics world.
  bool isConnected() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct physics_detail::Impl;
  physics_detail::JointState* state_ = nullptr;
};

}  // namespace engine
