// Cost of the animation phase: 100 humanoids walking a 2-D blend on the base layer with the
// weapon layer over it, feet and hands on IK goals and the head looking at a point.
#include <benchmark/benchmark.h>

#include <cmath>

#include "content/actors/Humanoid.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace {

using namespace engine;

// Steers the strafe blend around a circle, as a player's stick would.
class BenchDriver : public Component {
  BR_COMPONENT(BenchDriver)
 public:
  float phase = 0.0f;
  void onFrame() override {
    auto* a = node().get<AnimController>();
    float t = static_cast<float>(world().time().time) * 0.7f + phase;
    a->setFloat("Horizontal", std::sin(t), 0.2f, time().delta());
    a->setFloat("Vertical", std::cos(t), 0.2f, time().delta());
  }
};
BR_DESCRIBE(BenchDriver) {}

// Feet on the goals the animation gives them (lifted a little), hands on two points ahead,
// the head on a point to the side: every IK job the character does.
class BenchIK : public Component {
  BR_COMPONENT(BenchIK)
 public:
  void onIK(int layer) override {
    auto* a = node().get<AnimController>();
    if (layer == 0) {
      for (Limb f : {Limb::LeftFoot, Limb::RightFoot}) {
        a->setIKPosition(f, a->ikPosition(f) + Vector3{0, 0.03f, 0});
        a->setIKPositionWeight(f, 1.0f);
        a->setIKRotationWeight(f, a->getFloat(f == Limb::LeftFoot ? "LeftFoot" : "RightFoot"));
      }
      return;
    }
    // Hands and head only in the pass of the layer that shows, as the character does.
    if (layer != content::kTpUpperLayer) return;
    Vector3 chest = a->boneTransform(Bone::UpperChest)->position();
    Vector3 fwd = transform().forward(), right = transform().right();
    a->setIKPosition(Limb::RightHand, chest + fwd * 0.35f + right * 0.1f);
    a->setIKPosition(Limb::LeftHand, chest + fwd * 0.55f - right * 0.05f + Vector3{0, 0.05f, 0});
    for (Limb h : {Limb::LeftHand, Limb::RightHand}) {
      a->setIKPositionWeight(h, 1.0f);
      a->setIKRotationWeight(h, 1.0f);
    }
    a->setIKHintPosition(IKHint::LeftElbow, chest - right * 0.5f);
    a->setIKHintWeight(IKHint::LeftElbow, 1.0f);
    a->setLookAtPosition(chest + fwd * 5.0f + right * 2.0f);
    a->setLookAtWeight(1.0f, 0.3f, 1.0f, 0.0f, 0.5f);
    a->setBoneLocalRotation(Bone::RightIndex1, Quaternion::euler(0, 0, 20));
  }
};
BR_DESCRIBE(BenchIK) {}

void populate(World& world, benchmark::State& state) {
  Log::setPrint(false);
  world.store().openInMemory();
  for (int i = 0; i < 100; ++i) {
    Node* h = content::buildHumanoid(world, world.createNode("Human " + std::to_string(i)));
    h->transform().setPosition({static_cast<float>(i % 10) * 2.0f, 0, static_cast<float>(i / 10) * 2.0f});
    auto* a = h->get<AnimController>();
    a->applyRootMotion = false;
    a->setBool("Movement in All Directions", true);
    a->setBool("Move", true);
    a->setBool("TPS", true);
    a->setLayerWeight(content::kTpUpperLayer, 1.0f);
    h->add<BenchDriver>()->phase = static_cast<float>(i) * 0.37f;
    h->add<BenchIK>();
  }
  for (int f = 0; f < 30; ++f) world.frame(1.0f / 60.0f);
  auto* first = world.find("Human 0")->get<AnimController>();
  if (!first->currentState(0).isName("Walk")) state.SkipWithError("the humanoids do not strafe on the blend");
}

// The whole frame of a world that holds the humanoids and nothing else.
void BM_HundredHumanoids(benchmark::State& state) {
  World world;
  populate(world, state);
  for (auto _ : state) world.frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredHumanoids)->Unit(benchmark::kMillisecond);

// The animation phase alone: state machines, pose, root motion, events and the IK pass.
void BM_HundredHumanoidsAnimationPhase(benchmark::State& state) {
  World world;
  populate(world, state);
  Animation& anim = world.service<Animation>();
  for (auto _ : state) anim.run();
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredHumanoidsAnimationPhase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
