// State machines: transitions with conditions and exit times, triggers, any-state transitions,
// play and cross-fades.
#include <gtest/gtest.h>

#include <cmath>

#include "AnimTestKit.h"

using namespace engine;
using namespace animtest;

namespace {

// Fixture that adds a stepping helper to the world test. The tests build small graphs in code,
// drive the controller with parameters, play or cross-fades, and read the outcome from its current
// and next states.
class StateMachine : public testing_support::WorldTest {
 protected:
  // Steps frames of dt until the layer's current state is `state` or `limit` seconds passed;
  // returns the game time at which it was first seen (or -1).
  double timeUntil(AnimController& a, const char* state, float limit, float dt, std::function<void()> each = {}) {
    // The limit is compared with the world's clock, not with the time since the call, so a caller
    // that starts later has to add its start time.
    while (world.time().time < limit) {
      // The callback runs before the frame, so a parameter set in it is already in place when that
      // frame updates the controller.
      if (each) each();
      world.frame(dt);
      if (a.currentState(0).isName(state)) return world.time().time;
    }
    // Negative, so that a caller can tell a timeout from a real time.
    return -1.0;
  }
};

struct ExitCase {
  const char* name;
  bool loop;
  // Counted in clip lengths. The clips in this table last one second, so the number is also the
  // time in seconds.
  float exitTime;
  float goAt;         // when the bool "Go" is set; < 0: the transition has no condition
  double switchAt;    // expected time of the switch (the first frame at or after it)
};

TEST_F(StateMachine, ExitTimesAndConditionsDecideWhenATransitionFires) {
  const ExitCase cases[] = {
      {"exit time alone on a loop", true, 0.5f, -1.0f, 0.5},
      {"condition set early waits for the exit time", true, 0.75f, 0.1f, 0.75},
      {"condition set after the exit time of a loop waits a whole loop", true, 0.75f, 0.8f, 1.75},
      {"exit time above one fires once that far in", true, 2.5f, -1.0f, 2.5},
      {"a clip that does not loop waits for its end", false, 1.0f, -1.0f, 1.0},
      {"past the exit time of a clip that ended, the condition alone decides", false, 0.5f, 0.9f, 0.9},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an emptied world. Times are still measured from the recorded start, so
    // the clock need not be back at zero.
    world.clear();
    auto g = std::make_shared<AnimGraph>("g");
    g->addBool("Go");
    g->addLayer("Base");
    g->addState(0, "A", turnClip("a", 1.0f, c.loop, "Bone", 90));
    g->addState(0, "B", holdClip("b", 1.0f, true, "Bone", 0));
    auto t = g->addTransition(0, "A", "B").exitTime(c.exitTime).duration(0);
    if (c.goAt >= 0) t.when("Go");
    Actor a = makeActor(world, g);
    double start = world.time().time;
    // Four seconds leaves room for the latest expected switch, at 2.5 s.
    double seen = timeUntil(*a.anim, "B", static_cast<float>(start) + 4.0f, 0.05f, [&] {
      // The small margin absorbs rounding in the summed frame times, which could otherwise delay
      // setting the bool by a whole frame.
      if (c.goAt >= 0 && world.time().time - start >= c.goAt - 1e-6) a.anim->setBool("Go", true);
    });
    ASSERT_GE(seen, 0.0);
    EXPECT_GE(seen - start, c.switchAt - 1e-4);
    // The switch may come up to one 0.05 s frame late. With Go set at 0.9 s, for example, the
    // frame that reacts to it ends at 0.95 s.
    EXPECT_LT(seen - start, c.switchAt + 0.05 + 1e-4);
  }
}

TEST_F(StateMachine, ConditionsCompareEachKindOfParameter) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addFloat("Speed");
  g->addInt("Mode");
  g->addBool("Armed");
  g->addLayer("Base");
  g->addState(0, "Idle", nullptr);
  g->addState(0, "Run", nullptr);
  // The three conditions must hold together. Speed and Armed are satisfied first and Mode is left
  // wrong, to show that two out of three are not enough.
  g->addTransition(0, "Idle", "Run").when("Speed", Cond::Greater, 0.5f).when("Mode", Cond::Equals, 2).when("Armed").duration(0);
  g->addTransition(0, "Run", "Idle").when("Speed", Cond::Less, 0.1f).duration(0);
  Actor a = makeActor(world, g);
  a.anim->setFloat("Speed", 1.0f);
  a.anim->setInt("Mode", 1);
  a.anim->setBool("Armed", true);
  frames(3);
  EXPECT_TRUE(a.anim->currentState(0).isName("Idle")) << "one condition fails, so no transition";
  a.anim->setInt("Mode", 2);
  frames(2);
  EXPECT_TRUE(a.anim->currentState(0).isName("Run"));
  // A speed of 0.3 lies between the two thresholds: too low to enter Run, yet not below the 0.1
  // that leaves it. The state therefore stays as it is.
  a.anim->setFloat("Speed", 0.3f);
  frames(2);
  EXPECT_TRUE(a.anim->currentState(0).isName("Run"));
  a.anim->setFloat("Speed", 0.0f);
  frames(2);
  EXPECT_TRUE(a.anim->currentState(0).isName("Idle"));
}

TEST_F(StateMachine, ATriggerIsConsumedByTheTransitionItFires) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addTrigger("Fire");
  g->addLayer("Base");
  g->addState(0, "Idle", holdClip("idle", 1.0f, true, "Bone", 0));
  g->addState(0, "Shoot", turnClip("shoot", 0.2f, false, "Bone", 30));
  g->addTransition(0, "Idle", "Shoot").when("Fire").duration(0);
  g->addTransition(0, "Shoot", "Idle").exitTime(1.0f).duration(0);
  Actor a = makeActor(world, g);
  a.anim->setTrigger("Fire");
  // Setting a trigger only stores it. It reads as true until a frame lets a transition use it up.
  EXPECT_TRUE(a.anim->getBool("Fire"));
  frames(1);
  EXPECT_TRUE(a.anim->currentState(0).isName("Shoot"));
  EXPECT_FALSE(a.anim->getBool("Fire")) << "consumed";
  // Half a second is enough for the 0.2 s shot to end and return to Idle. If the trigger were
  // still set, Idle would fire again.
  frames(30);
  EXPECT_TRUE(a.anim->currentState(0).isName("Idle")) << "one shot, not a loop of shots";

  // A trigger no transition wants stays set until one does, unless reset.
  a.anim->play("Shoot", 0, 0.0f);
  a.anim->setTrigger("Fire");
  // Shoot leaves only by its exit time, so nothing looks at Fire during these two frames.
  frames(2);
  EXPECT_TRUE(a.anim->getBool("Fire"));
  // The reset has to come before Shoot ends, since Idle would otherwise take the waiting trigger
  // as soon as it is entered.
  a.anim->resetTrigger("Fire");
  frames(30);
  EXPECT_TRUE(a.anim->currentState(0).isName("Idle"));
  frames(5);
  EXPECT_TRUE(a.anim->currentState(0).isName("Idle"));
}

TEST_F(StateMachine, AnyStateTransitionsReachFromEveryStateAndRestartOnlyWhenAllowed) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addBool("Dead");
  g->addTrigger("Hit");
  g->addLayer("Base");
  g->addState(0, "Run", holdClip("run", 1.0f, true, "Bone", 0));
  g->addState(0, "Jump", holdClip("jump", 1.0f, true, "Bone", 0));
  g->addState(0, "Death", holdClip("death", 1.0f, false, "Bone", 90));
  g->addState(0, "Flinch", holdClip("flinch", 1.0f, false, "Bone", 10));
  // Dead is a bool and stays set after the switch. Without toSelf the transition must not fire
  // again from Death, or the state would start over on every frame.
  g->addAnyTransition(0, "Death").when("Dead").duration(0);
  g->addAnyTransition(0, "Flinch").when("Hit").duration(0).toSelf();
  Actor a = makeActor(world, g);
  a.anim->play("Jump");
  frames(2);
  a.anim->setBool("Dead", true);
  frames(1);
  EXPECT_TRUE(a.anim->currentState(0).isName("Death"));
  frames(30);
  // Thirty frames are half of the one-second clip, so the time is near 0.5. With constant restarts
  // it would stay near zero.
  EXPECT_GT(a.anim->currentState(0).normalizedTime, 0.4f) << "no restart while Dead stays set";

  // Dead is cleared first, so that its any-state transition no longer competes with the one to
  // Flinch.
  a.anim->setBool("Dead", false);
  a.anim->setTrigger("Hit");
  frames(30);
  a.anim->setTrigger("Hit");
  frames(1);
  EXPECT_TRUE(a.anim->currentState(0).isName("Flinch"));
  // The first hit had run for about half the clip. One frame after the second, only about 0.017 of
  // it has passed.
  EXPECT_LT(a.anim->currentState(0).normalizedTime, 0.05f) << "allowed to restart itself";
}

TEST_F(StateMachine, PlayJumpsAtOnceAndKeepsARunningState) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addLayer("Upper", 1.0f);
  g->addState(0, "Idle", holdClip("idle", 1.0f, true, "Bone", 0));
  g->addState(0, "Walk", turnClip("walk", 2.0f, true, "Bone", 90), "Locomotion");
  g->addState(1, "Aim", holdClip("aim", 1.0f, true, "Tip", 0));
  Actor a = makeActor(world, g);
  a.anim->play("Walk", 0, 0.25f);
  // The state is read without stepping a frame: play takes effect within the call itself.
  StateInfo s = a.anim->currentState(0);
  EXPECT_TRUE(s.isName("Walk"));
  // A state answers to its bare name and to the name prefixed with its own layer, but not with
  // another layer's.
  EXPECT_TRUE(s.isName("Base.Walk"));
  EXPECT_FALSE(s.isName("Idle"));
  EXPECT_FALSE(s.isName("Upper.Walk"));
  EXPECT_TRUE(s.isTag("Locomotion"));
  EXPECT_FALSE(s.isTag("Attack"));
  EXPECT_EQ(s.nameHash, AnimGraph::hash("Walk"));
  EXPECT_FLOAT_EQ(s.normalizedTime, 0.25f);
  EXPECT_FLOAT_EQ(s.length, 2.0f);
  EXPECT_TRUE(s.loop);
  frames(30);
  // Half a second of the two-second clip has added 0.25 to the starting 0.25. Playing without a
  // start time leaves that alone, while the explicit 0 below rewinds it.
  a.anim->play("Walk");
  EXPECT_GT(a.anim->currentState(0).normalizedTime, 0.4f) << "playing the running state again keeps its time";
  a.anim->play("Walk", 0, 0.0f);
  EXPECT_FLOAT_EQ(a.anim->currentState(0).normalizedTime, 0.0f);
  a.anim->play("Aim");
  EXPECT_TRUE(a.anim->currentState(1).isName("Aim")) << "layer -1 finds the state's layer";

  a.anim->play("Nowhere", 0);
  a.anim->play("Nowhere", 0);
  // Two failed calls give one message, and the layer goes on with the state it had.
  EXPECT_EQ(log.count("'Nowhere' could not be found"), 1);
  EXPECT_TRUE(a.anim->currentState(0).isName("Walk"));
}

TEST_F(StateMachine, CrossFadesRunForTheirDurationThenHandOver) {
  struct Case {
    const char* name;
    bool fixed;
    float amount;
    float seconds;
  };
  // The second amount is a fraction of the source state: 0.25 * 2 s = 0.5 s. Measured by the
  // one-second target it would be half that, and the fade would be over at the halfway check.
  for (const Case& c : {Case{"fixed seconds", true, 0.5f, 0.5f}, Case{"a quarter of the two-second source", false, 0.25f, 0.5f}}) {
    SCOPED_TRACE(c.name);
    world.clear();
    auto g = std::make_shared<AnimGraph>("g");
    g->addLayer("Base");
    g->addState(0, "A", holdClip("a", 2.0f, true, "Bone", 0));
    g->addState(0, "B", holdClip("b", 1.0f, true, "Bone", 90));
    Actor a = makeActor(world, g);
    frames(1);
    if (c.fixed)
      a.anim->crossFadeInFixedTime("B", c.amount, 0);
    else
      a.anim->crossFade("B", c.amount, 0);
    EXPECT_TRUE(a.anim->isInTransition(0));
    // While a fade runs, the source remains the current state and the target is reported as the
    // next one.
    EXPECT_TRUE(a.anim->currentState(0).isName("A"));
    EXPECT_TRUE(a.anim->nextState(0).isName("B"));
    frames(15, 0.5f / 30.0f);  // half way
    EXPECT_TRUE(a.anim->isInTransition(0));
    EXPECT_NEAR(localYaw(*a.bone), 45.0f, 1.5f) << "the pose is half of each";
    // Thirty-one steps in all, one more than the fade needs, so that rounding cannot leave it just
    // short of its end.
    frames(16, 0.5f / 30.0f);
    EXPECT_FALSE(a.anim->isInTransition(0));
    EXPECT_TRUE(a.anim->currentState(0).isName("B"));
    EXPECT_FALSE(a.anim->nextState(0).valid);
    EXPECT_NEAR(localYaw(*a.bone), 90.0f, 0.01f);
  }
}

TEST_F(StateMachine, ACrossFadeToThePlayingStateRestartsIt) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Attack", turnClip("attack", 1.0f, false, "Bone", 90));
  Actor a = makeActor(world, g);
  frames(40);
  // A fade of zero length hands over within the call, so the restarted state is already the
  // current one.
  a.anim->crossFadeInFixedTime("Attack", 0.0f, 0);
  EXPECT_FLOAT_EQ(a.anim->currentState(0).normalizedTime, 0.0f);
  frames(20);
  a.anim->crossFade("Attack", 0.2f, 0);
  // With a real duration the old run fades out as the current state, while a second run of the
  // same state starts from zero as the next.
  EXPECT_TRUE(a.anim->isInTransition(0));
  EXPECT_TRUE(a.anim->nextState(0).isName("Attack"));
  EXPECT_FLOAT_EQ(a.anim->nextState(0).normalizedTime, 0.0f);
}

TEST_F(StateMachine, TransitionsWithDurationsBlendAndAreNotInterrupted) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addBool("Move");
  g->addLayer("Base");
  g->addState(0, "Idle", holdClip("idle", 1.0f, true, "Bone", 0));
  g->addState(0, "Walk", holdClip("walk", 1.0f, true, "Bone", 60));
  // Both clips last one second, so 0.5 is half a second whether it is read as seconds or as a
  // fraction of the source.
  g->addTransition(0, "Idle", "Walk").when("Move").duration(0.5f);
  g->addTransition(0, "Walk", "Idle").whenNot("Move").duration(0.5f);
  Actor a = makeActor(world, g);
  a.anim->setBool("Move", true);
  frames(1, 0.1f);
  EXPECT_TRUE(a.anim->isInTransition(0));
  // This already satisfies the way back from Walk, but the fade under way has to finish before
  // that transition is considered.
  a.anim->setBool("Move", false);
  frames(3, 0.1f);
  EXPECT_TRUE(a.anim->isInTransition(0)) << "the fade runs to its end";
  EXPECT_TRUE(a.anim->nextState(0).isName("Walk"));
  // Seven frames make 0.7 s, beyond the half-second fade. Walk is current even if the fade back to
  // Idle has begun, because that would make Idle only the next state.
  frames(3, 0.1f);
  EXPECT_TRUE(a.anim->currentState(0).isName("Walk"));
  frames(1, 0.1f);
  EXPECT_TRUE(a.anim->nextState(0).isName("Idle"));
}

TEST_F(StateMachine, LayerWeightsAreClampedAndTheBaseLayerStaysFull) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base Layer");
  g->addLayer("Upper Body", 0.0f);
  g->addState(0, "Idle", nullptr);
  g->addState(1, "Idle", nullptr);
  Actor a = makeActor(world, g);
  EXPECT_EQ(a.anim->layerIndex("Upper Body"), 1);
  // An unknown layer name gives -1 instead of an index.
  EXPECT_EQ(a.anim->layerIndex("Nope"), -1);
  EXPECT_EQ(a.anim->layerName(1), "Upper Body");
  EXPECT_FLOAT_EQ(a.anim->layerWeight(1), 0.0f);
  // Weights above one are cut to one.
  a.anim->setLayerWeight(1, 3.0f);
  EXPECT_FLOAT_EQ(a.anim->layerWeight(1), 1.0f);
  // The base layer ignores the request and keeps its full weight.
  a.anim->setLayerWeight(0, 0.0f);
  EXPECT_FLOAT_EQ(a.anim->layerWeight(0), 1.0f);
  // An index outside the graph is reported in the log.
  a.anim->setLayerWeight(7, 1.0f);
  EXPECT_TRUE(log.contains("layer 7 does not exist"));
}

}  // namespace
