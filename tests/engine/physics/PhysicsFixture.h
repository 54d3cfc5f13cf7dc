/*
 * Lays out simple collider scenes in a test world, advances it one fixed step per frame, and
 * records the physics callbacks a node gets. A test places its nodes first, then calls steps() so
 * that physics runs, then queries the world or reads a log. An EventLog added to a node turns
 * callbacks into text lines such as "enter:Hero@12", which count() later matches by their
 * beginning.
 */
#pragma once
// A headless world with helpers to lay out colliders and run whole fixed steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "support/TestWorld.h"

namespace physics_test {

class PhysicsTest : public testing_support::WorldTest {
 protected:
  engine::PhysicsWorld& physics() { return world.service<engine::PhysicsWorld>(); }

  // Frames of exactly one fixed step each.
  void steps(int n) { frames(n, engine::Time::kFixedStep); }

  engine::Node* box(const std::string& name, engine::Vector3 pos, engine::Vector3 size, int layer = 0,
                    engine::Node* parent = nullptr) {
    engine::Node* n = world.createNode(name, parent);
    n->layer = layer;
    n->transform().setPosition(pos);
    n->add<engine::BoxCollider>()->size = size;
    return n;
  }
  engine::Node* sphere(const std::string& name, engine::Vector3 pos, float radius, int layer = 0) {
    engine::Node* n = world.createNode(name);
    n->layer = layer;
    n->transform().setPosition(pos);
    n->add<engine::SphereCollider>()->radius = radius;
    return n;
  }
  // A flat floor whose top is at y = 0.
  engine::Node* ground(float halfSize = 50.0f) { return box("Ground", {0, -0.5f, 0}, {2 * halfSize, 1, 2 * halfSize}); }
  engine::RigidBody* body(engine::Node* n, float mass = 1.0f) {
    auto* b = n->add<engine::RigidBody>();
    b->mass = mass;
    return b;
  }
};

// Writes down every physics notification its node receives, with the fixed step it came in.
class EventLog : public engine::Component {
  BR_COMPONENT(EventLog)
 public:
  std::vector<std::string> lines;
  std::vector<engine::Contact> contacts;
  // Adding 0.5 before the cast rounds to the nearest step, so a quotient of 2.9999 counts as step
  // 3 and not 2.
  long long stepNo() const { return static_cast<long long>(engine::time().fixedTime / engine::Time::kFixedStep + 0.5); }
  void put(const char* what, const engine::Collider& c) {
    lines.push_back(std::string(what) + ":" + c.name() + "@" + std::to_string(stepNo()));
  }
  void onTriggerEnter(engine::Collider& c) override { put("enter", c); }
  void onTriggerStay(engine::Collider& c) override { put("stay", c); }
  void onTriggerExit(engine::Collider& c) override { put("exit", c); }
  void onContactEnter(const engine::Contact& c) override {
    // The leading "c" marks contacts: "center" is a contact's enter, so counting "enter" finds
    // triggers alone.
    put("center", *c.collider);
    contacts.push_back(c);
  }
  void onContactStay(const engine::Contact& c) override { put("cstay", *c.collider); }
  void onContactExit(const engine::Contact& c) override { put("cexit", *c.collider); }
  int count(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 matches at the start only. "enter:B1" therefore counts "enter:B10"
    // too.
    for (auto& l : lines)
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

}  // namespace physics_test
