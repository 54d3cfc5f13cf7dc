// The demo scene's animation part: a humanoid walking a circle on its root motion, and the boss
// playing its attack over and over with a small listener that logs each of its events.
#include "content/DemoScene.h"
#include "content/actors/Boss.h"
#include "content/actors/Humanoid.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"

namespace content {

// Keeps the humanoid walking and turns it a little every frame, so its stride draws a circle.
class DemoWalker : public engine::Component {
  BR_COMPONENT(DemoWalker)
 public:
  float turnDegreesPerSecond = 35.0f;
  int steps = 0;
  // The walk clips' footstep events.
  void PlayStepSound(float volume) { ++steps; }
  void onFrame() override {
    if (auto* a = node().get<engine::AnimController>()) a->setBool("Move", true);
    transform().rotate(engine::Vector3::up(), turnDegreesPerSecond * engine::time().delta());
  }
};
BR_DESCRIBE(DemoWalker) {
  d.field("turnDegreesPerSecond", &DemoWalker::turnDegreesPerSecond);
  d.field("steps", &DemoWalker::steps);
  d.method("PlayStepSound", &DemoWalker::PlayStepSound);
}

// Receives the boss's attack events, logs them and starts the next attack a moment later.
class DemoBossEvents : public engine::Component {
  BR_COMPONENT(DemoBossEvents)
 public:
  float pauseBetweenAttacks = 1.5f;
  int strikes = 0;
  void onFirstFrame() override { Rearm(); }
  void AttackPlayer() {
    ++strikes;
    engine::Log::info("boss event AttackPlayer");
  }
  void AniAttackBack() { engine::Log::info("boss event AniAttackBack"); }
  void AnimaAttackOver() {
    engine::Log::info("boss event AnimaAttackOver");
    if (auto* a = node().get<engine::AnimController>()) a->setBool("Attack", false);
    invoke("Rearm", pauseBetweenAttacks);
  }
  void Rearm() {
    if (auto* a = node().get<engine::AnimController>()) a->setBool("Attack", true);
  }
};
BR_DESCRIBE(DemoBossEvents) {
  d.field("pauseBetweenAttacks", &DemoBossEvents::pauseBetweenAttacks);
  d.field("strikes", &DemoBossEvents::strikes);
  d.method("AttackPlayer", &DemoBossEvents::AttackPlayer);
  d.method("AniAttackBack", &DemoBossEvents::AniAttackBack);
  d.method("AnimaAttackOver", &DemoBossEvents::AnimaAttackOver);
  d.method("Rearm", &DemoBossEvents::Rearm);
}

namespace {
[[maybe_unused]] const bool demoAnimation = addDemoPart([](engine::World& w) {
  using namespace engine;
  Node* walker = buildHumanoid(w, w.createNode("Walker"));
  // Left of the physics demo's crates, circling about (-6, 0, 8).
  walker->transform().setPosition({-8.6f, 0, 8});
  walker->add<DemoWalker>();

  BossParts boss = buildBoss(w, w.createNode("Boss"));
  boss.root->transform().setPosition({10, 0, 21});
  boss.root->transform().setEulerAngles({0, -110, 0});
  boss.root->add<DemoBossEvents>();

  // Somewhere to look from, unless another part of the demo brought its own view.
  if (!w.findObjectOfType<Camera>()) {
    Node* cam = w.createNode("Demo Camera");
    cam->setTag("MainCamera");
    cam->add<Camera>();
    cam->transform().setPosition({0, 5, -12});
    cam->transform().lookAt(Vector3{1, 2.5f, 10});
  }
  if (!w.findObjectOfType<Light>()) {
    Node* sun = w.createNode("Demo Sun");
    auto* l = sun->add<Light>();
    l->type = LightType::Directional;
    sun->transform().setEulerAngles({50, -30, 0});
  }
});
}  // namespace

}  // namespace content
