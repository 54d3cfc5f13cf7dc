// Parameters: kinds, defaults, damping, missing names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "AnimTestKit.h"

using namespace engine;
using namespace animtest;

namespace {

class Parameters : public testing_support::WorldTest {
 protected:
  // Parameters are numbered in the order they are added, so "hit" has index 4 and the count is 5.
  Actor actor() {
    auto g = std::make_shared<AnimGraph>("g");
    g->addFloat("Horizontal");
    g->addFloat("Speed Devider", 1.0f);
    g->addInt("Mode", 3);
    g->addBool("OnFloor", true);
    g->addTrigger("hit");
    g->addLayer("Base");
    g->addState(0, "Idle", nullptr);
    return makeActor(world, g);
  }
};

TEST_F(Parameters, StartAtTheirDefaultsAndReadBackWhatIsSet) {
  Actor a = actor();
  EXPECT_FLOAT_EQ(a.anim->getFloat("Speed Devider"), 1.0f);
  EXPECT_EQ(a.anim->getInt("Mode"), 3);
  EXPECT_TRUE(a.anim->getBool("OnFloor"));
  EXPECT_FALSE(a.anim->getBool("hit"));
  a.anim->setFloat("Horizontal", -0.5f);
  a.anim->setInt("Mode", 7);
  a.anim->setBool("OnFloor", false);
  EXPECT_FLOAT_EQ(a.anim->getFloat("Horizontal"), -0.5f);
  EXPECT_EQ(a.anim->getInt("Mode"), 7);
  EXPECT_FALSE(a.anim->getBool("OnFloor"));
  EXPECT_TRUE(a.anim->hasParameter("OnFloor"));
  EXPECT_FALSE(a.anim->hasParameter("onfloor")) << "names match exactly";
  EXPECT_EQ(a.anim->parameterCount(), 5);
  EXPECT_EQ(a.anim->parameter(4)->kind, ParamKind::Trigger);
}

TEST_F(Parameters, MissingOrMismatchedNamesWarnOnceAndChangeNothing) {
  Actor a = actor();
  // Three rounds of one write and one read make six failed lookups, and the log must still hold a
  // single warning.
  for (int i = 0; i < 3; ++i) {
    a.anim->setBool("Crouch", true);
    EXPECT_FALSE(a.anim->getBool("Crouch"));
  }
  EXPECT_EQ(log.count("parameter 'Crouch' does not exist"), 1);
  // A float written to an int parameter is refused, not rounded: Mode keeps its default of 3.
  a.anim->setFloat("Mode", 2.5f);
  EXPECT_EQ(a.anim->getInt("Mode"), 3);
  EXPECT_EQ(log.count("parameter 'Mode' is of another kind"), 1);
}

TEST_F(Parameters, DampedFloatsFollowTheCriticallyDampedSpring) {
  Actor a = actor();
  const float dt = 1.0f / 60.0f, damp = 0.5f;
  float previous = 0.0f;
  bool monotonic = true;
  auto run = [&](float seconds) {
    // Rounded, since seconds / dt can land just below a whole number and truncation would lose a
    // step. The two runs take 30 and 90 steps.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) {
      // Each call is one step of the spring, going on from the current value and the velocity kept
      // from the call before, so the number of calls matters as much as dt.
      a.anim->setFloat("Horizontal", 1.0f, damp, dt);
      float v = a.anim->getFloat("Horizontal");
      monotonic = monotonic && v >= previous && v <= 1.0f;
      // Kept outside the lambda, so the check for steady growth also covers the seam between the
      // two runs.
      previous = v;
    }
  };
  // A critically damped spring with time constant damp / 2 covers 1 - 3e^-2 (about 59 %) of the
  // way in damp seconds and all but 1 % of it in four times that.
  run(damp);
  // The exact curve gives about 0.594 here; the tolerance leaves room for stepping at 1/60 s.
  EXPECT_NEAR(a.anim->getFloat("Horizontal"), 1.0f - 3.0f * std::exp(-2.0f), 0.02f);
  run(3 * damp);
  EXPECT_GT(a.anim->getFloat("Horizontal"), 0.99f);
  EXPECT_TRUE(monotonic) << "never overshoots";

  // Without a damping time the value is set at once, and the kept velocity is dropped.
  a.anim->setFloat("Horizontal", -1.0f, 0.0f, dt);
  EXPECT_FLOAT_EQ(a.anim->getFloat("Horizontal"), -1.0f);
  // With a damping time but a dt of zero the spring cannot advance, so the value stays at -1
  // instead of jumping to the target.
  a.anim->setFloat("Horizontal", 0.0f, damp, 0.0f);
  EXPECT_FLOAT_EQ(a.anim->getFloat("Horizontal"), -1.0f) << "no time, no step";
}

TEST_F(Parameters, TriggersAndBoolsShareTheirSetters) {
  Actor a = actor();
  // A trigger can be raised through setBool and a bool through setTrigger. No frame runs here, so
  // no transition can use up the trigger before it is read.
  a.anim->setBool("hit", true);
  EXPECT_TRUE(a.anim->getBool("hit"));
  a.anim->resetTrigger("hit");
  EXPECT_FALSE(a.anim->getBool("hit"));
  a.anim->setTrigger("OnFloor");
  EXPECT_TRUE(a.anim->getBool("OnFloor"));
}

TEST(ParameterNames, ANameAskedFromTheSameBufferWithOtherTextFindsItsOwnParameter) {
  AnimGraph g("g");
  g.addFloat("Speed");
  g.addFloat("Horizontal");
  g.addBool("OnFloor");
  // One buffer, rewritten in place: the address stays, the name changes.
  char buf[16] = "Speed";
  EXPECT_EQ(g.paramIndex(std::string_view(buf)), 0);
  // Asked twice with the same text, so an answer remembered for this address would be in use
  // before the buffer changes.
  EXPECT_EQ(g.paramIndex(std::string_view(buf)), 0);
  std::snprintf(buf, sizeof buf, "OnFloor");
  EXPECT_EQ(g.paramIndex(std::string_view(buf)), 2);
  // Same address again, now with a text that is one letter short of a real name; neither the
  // earlier answers nor a partial match may be returned.
  std::snprintf(buf, sizeof buf, "Spee");
  EXPECT_EQ(g.paramIndex(std::string_view(buf)), -1);
  std::snprintf(buf, sizeof buf, "Horizontal");
  // The view covers "Horiz" while the buffer goes on with the rest of the name, so the comparison
  // has to respect the view's length and not read on to the terminator.
  EXPECT_EQ(g.paramIndex(std::string_view(buf, 5)), -1) << "a prefix of a name is not the name";
  EXPECT_EQ(g.paramIndex(std::string_view(buf)), 1);
  // Literals ask from their own places.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.paramIndex("Horizontal"), 1);
    EXPECT_EQ(g.paramIndex("Speed"), 0);
    // The missing name is repeated as well, since a failed lookup must stay -1 between successful
    // ones.
    EXPECT_EQ(g.paramIndex("Crouch"), -1);
  }
}
}  // namespace
