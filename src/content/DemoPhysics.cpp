// The demo scene's physics part: a pile of boxes falling onto a floor, and a capsule on the
// character mover that a console script can walk into a wall ("call DemoMover Walk 2").
#include "content/DemoScene.h"
#include "engine/physics/Primitives.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace content {

// Walks its capsule forward for a while, with gravity, and says where it stopped.
class DemoMoverControl : public engine::Component {
  BR_COMPONENT(DemoMoverControl)
 public:
  float speed = 2.0f;
  float walkLeft = 0.0f;
  float fallSpeed = 0.0f;
  bool touchedWall = false;

  // By name from the console: walk forward for this many seconds.
  void Walk(float seconds) {
    walkLeft = std::max(0.0f, seconds);
    touchedWall = false;
    engine::Log::info("DemoMover walks for " + engine::formatFloat(walkLeft) + " s");
  }

  void onFrame() override {
    auto* mover = node().get<engine::CharacterMover>();
    if (!mover) return;
    float dt = engine::time().delta();
    if (dt <= 0) return;
    fallSpeed = mover->isGrounded() ? 0.0f : fallSpeed - 9.81f * dt;
    engine::Vector3 motion{0, fallSpeed * dt, 0};
    bool walking = walkLeft > 0;
    if (walking) motion += transform().forward() * (speed * std::min(dt, walkLeft));
    engine::CollisionFlags f = mover->Move(motion);
    if (walking && engine::any(f, engine::CollisionFlags::Sides) && !touchedWall) {
      touchedWall = true;
      engine::Log::info("DemoMover touched the wall at z=" + engine::formatFloat(transform().position().z));
    }
    if (walking) {
      walkLeft -= dt;
      if (walkLeft <= 0) {
        walkLeft = 0;
        engine::Log::info("DemoMover stopped at " + engine::toString(transform().position()) +
                          (touchedWall ? ", against the wall" : ""));
      }
    }
  }
};

BR_DESCRIBE(DemoMoverControl) {
  d.field("speed", &DemoMoverControl::speed);
  d.field("walkLeft", &DemoMoverControl::walkLeft);
  d.field("touchedWall", &DemoMoverControl::touchedWall);
  d.method("Walk", &DemoMoverControl::Walk);
}

namespace {
[[maybe_unused]] const bool demoPhysics = addDemoPart([](engine::World& w) {
  using namespace engine;
  Node* floor = createSolidPrimitive(w, PrimitiveType::Plane, "Physics Floor");
  floor->transform().setLocalScale({3, 1, 3});

  // Fifteen crates dropped from staggered heights, a little turned, so they tumble and pile up.
  for (int i = 0; i < 15; ++i) {
    Node* crate = createSolidPrimitive(w, PrimitiveType::Cube, "Falling Box " + std::to_string(i));
    crate->transform().setPosition({-3.0f + (i % 3) * 0.7f, 3.0f + i * 0.9f, 1.0f + (i % 2) * 0.4f});
    crate->transform().setEulerAngles({i * 17.0f, i * 31.0f, i * 11.0f});
    crate->add<RigidBody>()->mass = 2.0f;
  }

  // The walker faces +z towards a wall 4 m ahead.
  Node* wall = createSolidPrimitive(w, PrimitiveType::Cube, "Demo Wall");
  wall->transform().setPosition({4, 1.5f, 6});
  wall->transform().setLocalScale({3, 3, 0.5f});

  Node* mover = createSolidPrimitive(w, PrimitiveType::Capsule, "DemoMover");
  // The mover is its own collider; the primitive's capsule collider would only be in its way.
  if (auto* c = mover->get<CapsuleCollider>()) {
    c->setEnabled(false);
    w.destroy(c);
  }
  mover->transform().setPosition({4, 1.1f, 1.5f});
  mover->add<CharacterMover>();
  mover->add<DemoMoverControl>();
});
}  // namespace

}  // namespace content
