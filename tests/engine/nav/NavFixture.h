#pragma once
// A headless world with helpers to lay out level geometry, a navigation surface and agents.
#include <gtest/gtest.h>

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Collider.h"
#include "support/TestWorld.h"

namespace navtest {

class NavTest : public testing_support::WorldTest {
 protected:
  engine::NavService& nav() { return world.service<engine::NavService>(); }

  // A static box collider with its centre at pos.
  engine::Node* box(const std::string& name, const engine::Vector3& pos, const engine::Vector3& size) {
    engine::Node* n = world.createNode(name);
    n->transform().setPosition(pos);
    n->add<engine::BoxCollider>()->size = size;
    return n;
  }
  // A floor whose top is at y = 0.
  engine::Node* floor(float sizeX = 20, float sizeZ = 20, const engine::Vector3& center = {}) {
    return box("Floor", center + engine::Vector3{0, -0.5f, 0}, {sizeX, 1, sizeZ});
  }
  engine::NavSurface* surface() { return world.createNode("Navigation")->add<engine::NavSurface>(); }

  engine::NavAgent* agent(const std::string& name, const engine::Vector3& pos, float radius = 0.4f) {
    engine::Node* n = world.createNode(name);
    n->transform().setPosition(pos);
    auto* a = n->add<engine::NavAgent>();
    a->radius = radius;
    a->height = 1.8f;
    return a;
  }

  // Steps frames until done() holds or the seconds run out; true when it held.
  template <class F>
  bool runUntil(F&& done, float seconds = 20.0f) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      world.frame(1.0f / 60.0f);
    }
    return done();
  }

  static float flatDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  }
};

}  // namespace navtest
