// The demo scene's navigation corner, right of the physics demo: a platform with a ramp up, a
// wall, a jump down off the platform, a crate that slides to and fro and carves the mesh while
// it rests, and three agents walking between their two points around it all and each other.
// A small camera in the top right corner of the window looks down on it.
#include <cstdio>

#include "content/DemoScene.h"
#include "engine/physics/Primitives.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace content {

namespace {
std::string at(const engine::Vector3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}
}  // namespace

// Walks its agent from one point to the other and back, for ever, saying each time it gets there.
class DemoNavPatrol : public engine::Component {
  BR_COMPONENT(DemoNavPatrol)
 public:
  engine::Vector3 pointA, pointB;
  float pause = 0.5f;
  int arrivals = 0;
  bool towardB = true;

  void onFirstFrame() override { head(); }
  void onFrame() override {
    auto* agent = node().get<engine::NavAgent>();
    if (!agent || !agent->isOnNavMesh()) return;
    if (waiting_ > 0) {
      waiting_ -= engine::time().delta();
      if (waiting_ <= 0) head();
      return;
    }
    engine::Vector3 goal = towardB ? pointB : pointA;
    engine::Vector3 p = agent->nextPosition();
    if (!agent->pathPending() && std::hypot(p.x - goal.x, p.z - goal.z) < 0.3f && std::fabs(p.y - goal.y) < 0.5f) {
      ++arrivals;
      engine::Log::info(name() + " reached " + at(goal));
      towardB = !towardB;
      waiting_ = pause;
    } else if (!agent->hasPath() && !agent->pathPending()) {
      head();  // lost its way (a rebuild, a cut): ask again
    }
  }

 private:
  void head() {
    if (auto* agent = node().get<engine::NavAgent>()) agent->setDestination(towardB ? pointB : pointA);
  }
  float waiting_ = 0;
};

BR_DESCRIBE(DemoNavPatrol) {
  d.field("pointA", &DemoNavPatrol::pointA);
  d.field("pointB", &DemoNavPatrol::pointB);
  d.field("pause", &DemoNavPatrol::pause);
  d.field("arrivals", &DemoNavPatrol::arrivals);
  d.field("towardB", &DemoNavPatrol::towardB);
}

// Slides its node between two points, resting at each end.
class DemoNavSlider : public engine::Component {
  BR_COMPONENT(DemoNavSlider)
 public:
  engine::Vector3 from, to;
  float speed = 1.0f;
  float rest = 2.5f;

  void onFrame() override {
    float dt = engine::time().delta();
    if (resting_ > 0) {
      resting_ -= dt;
      return;
    }
    engine::Vector3 target = forward_ ? to : from;
    engine::Vector3 p = engine::Vector3::moveTowards(transform().position(), target, speed * dt);
    transform().setPosition(p);
    if (p == target) {
      forward_ = !forward_;
      resting_ = rest;
    }
  }

 private:
  bool forward_ = true;
  float resting_ = 0;
};

BR_DESCRIBE(DemoNavSlider) {
  d.field("from", &DemoNavSlider::from);
  d.field("to", &DemoNavSlider::to);
  d.field("speed", &DemoNavSlider::speed);
  d.field("rest", &DemoNavSlider::rest);
}

// Puts the corner's own camera up once every part of the demo is built, so that the others
// still see a scene without a camera and bring their main one.
class DemoNavCorner : public engine::Component {
  BR_COMPONENT(DemoNavCorner)
 public:
  void onFirstFrame() override {
    using namespace engine;
    Node* cam = world().createNode("Nav Corner Camera");
    auto* c = cam->add<Camera>();
    c->depth = 1;
    c->viewportRect = {0.64f, 0.6f, 0.35f, 0.38f};
    c->fieldOfView = 50;
    cam->transform().setPosition({10.8f, 15, -6.5f});
    cam->transform().lookAt(Vector3{10.8f, 0, 0.8f});
  }
};

BR_DESCRIBE(DemoNavCorner) {}

namespace {

engine::Node* block(engine::World& w, const std::string& name, const engine::Vector3& pos, const engine::Vector3& scale,
                    const engine::Color& color, engine::Node* parent) {
  using namespace engine;
  Node* n = createSolidPrimitive(w, PrimitiveType::Cube, name, parent);
  n->transform().setPosition(pos);
  n->transform().setLocalScale(scale);
  if (!n->get<BoxCollider>()) n->add<BoxCollider>();
  n->get<MeshRenderer>()->material().setColor(color);
  return n;
}

engine::NavAgent* walker(engine::World& w, const std::string& name, const engine::Vector3& a, const engine::Vector3& b,
                         const engine::Color& color, engine::Node* parent) {
  using namespace engine;
  Node* n = createSolidPrimitive(w, PrimitiveType::Capsule, name, parent);
  // The agent moves it; a collider of its own would only stand in the way of physics.
  if (auto* c = n->get<CapsuleCollider>()) {
    c->setEnabled(false);
    w.destroy(c);
  }
  n->transform().setLocalScale({0.8f, 0.9f, 0.8f});
  n->transform().setPosition(a + Vector3{0, 0.9f, 0});
  n->get<MeshRenderer>()->material().setColor(color);
  auto* agent = n->add<NavAgent>();
  agent->radius = 0.4f;
  agent->height = 1.8f;
  agent->baseOffset = 0.9f;
  agent->speed = 3.0f;
  auto* patrol = n->add<DemoNavPatrol>();
  patrol->pointA = a;
  patrol->pointB = b;
  return agent;
}

[[maybe_unused]] const bool demoNavigation = addDemoPart([](engine::World& w) {
  using namespace engine;
  Node* corner = w.createNode("Navigation Corner");
  // The surface takes every static collider of the scene: the physics demo's floor and wall too.
  auto* surface = corner->add<NavSurface>();
  surface->collectObjects = NavCollect::All;
  surface->useGeometry = NavGeometry::Colliders;
  corner->add<DemoNavCorner>();

  const Color stone{0.62f, 0.6f, 0.55f, 1}, wood{0.55f, 0.38f, 0.2f, 1};
  block(w, "Nav Platform", {11, 0.5f, 0}, {4, 1, 4}, stone, corner);
  // The ramp's top runs from the floor at z = -6 up to the platform's edge at z = -2.
  Vector3 slope = Vector3{0, 1, 4}.normalized();
  Node* ramp = block(w, "Nav Ramp", {}, {2.4f, 0.2f, 4.2f}, stone, corner);
  ramp->transform().setRotation(Quaternion::lookRotation(slope));
  ramp->transform().setPosition(Vector3{11, 0.5f, -4} - ramp->transform().up() * 0.1f);
  block(w, "Nav Wall", {8, 1, 5.5f}, {0.4f, 2, 4}, stone, corner);

  // Down off the platform's north edge; there is no jumping back up.
  Node* jump = w.createNode("Nav Jump", corner);
  auto* link = jump->add<NavLink>();
  link->start = {11, 1, 1.4f};
  link->end = {11, 0, 3.0f};
  link->bidirectional = false;

  Node* crate = createSolidPrimitive(w, PrimitiveType::Cube, "Nav Crate", corner);
  if (auto* c = crate->get<BoxCollider>()) {
    c->setEnabled(false);
    w.destroy(c);
  }
  crate->transform().setPosition({12.4f, 0.5f, 4.5f});
  crate->get<MeshRenderer>()->material().setColor(wood);
  auto* obstacle = crate->add<NavObstacle>();
  obstacle->carving = true;
  auto* slider = crate->add<DemoNavSlider>();
  slider->from = {12.4f, 0.5f, 4.5f};
  slider->to = {13.9f, 0.5f, 4.5f};

  walker(w, "Nav Walker 1", {8.5f, 0, -5}, {11.5f, 1, 0.5f}, {0.9f, 0.3f, 0.25f, 1}, corner);
  walker(w, "Nav Walker 2", {10.5f, 1, -0.5f}, {12.5f, 0, 6.5f}, {0.25f, 0.55f, 0.95f, 1}, corner);
  walker(w, "Nav Walker 3", {7, 0, 1}, {14.2f, 0, -3.5f}, {0.3f, 0.85f, 0.35f, 1}, corner);
});

}  // namespace

}  // namespace content
