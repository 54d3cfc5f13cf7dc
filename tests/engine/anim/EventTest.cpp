// Clip events: once per pass over their time, whatever the frame length; none while time stands
// still or the controller is off.
#include <gtest/gtest.h>

#include "AnimTestKit.h"

using namespace engine;
using namespace animtest;

namespace {

class Events : public testing_support::WorldTest {
 protected:
  // One state playing a clip of the given length with "Hit" at hitAt.
  Actor actor(float length, bool loop, float hitAt) {
    auto clip = std::make_shared<AnimClip>("attack", length, loop);
    clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
    clip->addEvent(hitAt, "Hit");
    auto g = std::make_shared<AnimGraph>("g");
    g->addLayer("Base");
    g->addState(0, "Attack", clip);
    Actor a = makeActor(world, g);
    recorder = a.root->add<EventRecorder>();
    return a;
  }
  // Needs actor() to have run: it sets recorder, which stays null in tests that build their own
  // graph.
  int hits() const { return static_cast<int>(recorder->calls.size()); }
  EventRecorder* recorder = nullptr;
};

TEST_F(Events, FireOncePerPassWhateverTheFrameLength) {
  struct Case {
    const char* name;
    float dt;
    float speed;
    int frames;
    int hits;
  };
  // A one-second loop with its event at 0.5 s.
  const Case cases[] = {
      {"frames of 0.3 s step over 0.5 and 1.5", 0.3f, 1.0f, 6, 2},
      {"a frame ending exactly on the event counts it once", 0.25f, 1.0f, 4, 1},
      {"small frames", 1.0f / 60.0f, 1.0f, 160, 3},
      {"one frame over several loops raises one per loop", 1.0f / 3.0f, 9.0f, 1, 3},
  };
  // Six frames of 0.3 s end at 1.8 s and cross 0.5 and 1.5. Four of 0.25 s have one frame ending
  // on 0.5 and the next starting there, which must not count twice. 160 sixtieths are about 2.67
  // s, past 0.5, 1.5 and 2.5. One frame of 1/3 s at speed 9 covers three seconds, so three loops.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's actor; recorder is stale from here until actor() sets it again.
    world.clear();
    Actor a = actor(1.0f, true, 0.5f);
    a.anim->speed = c.speed;
    frames(c.frames, c.dt);
    EXPECT_EQ(hits(), c.hits);
  }
}

TEST_F(Events, AnEventAtTheStartOfALoopFiresWhenTheStateStartsAndOnEveryTurn) {
  Actor a = actor(1.0f, true, 0.0f);
  frames(1);
  EXPECT_EQ(hits(), 1);
  // With the frame before, this makes 61/60 s, just past the wrap at 1.0 s, where the event at 0
  // comes round again.
  frames(60);
  EXPECT_EQ(hits(), 2);
  // Entering half way skips the event at 0. After 1 + 30 frames the state stands at 0.5 + 31/60,
  // about 1.017, so it has wrapped once.
  a.anim->play("Attack", 0, 0.5f);
  frames(1);
  EXPECT_EQ(hits(), 2) << "entered past it";
  frames(30);
  EXPECT_EQ(hits(), 3);
}

TEST_F(Events, AClipThatDoesNotLoopRaisesEachEventOnce) {
  auto clip = std::make_shared<AnimClip>("once", 0.5f, false);
  clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
  clip->addEvent(0.0f, "Count", 0);
  clip->addEvent(0.5f, "Count", 1);
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Once", clip);
  Actor a = makeActor(world, g);
  auto* rec = a.root->add<EventRecorder>();
  // 120 frames are 2 s, four times the clip's length, yet each event is expected once, including
  // the one exactly on the clip's end.
  frames(120);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Count 0", "Count 1"}));
  a.anim->play("Once", 0, 0.0f);
  frames(60);
  EXPECT_EQ(rec->calls.size(), 4u) << "playing it again is a new pass";
}

TEST_F(Events, NothingFiresAtTimeScaleZeroOrWhileOff) {
  Actor a = actor(1.0f, true, 0.5f);
  // At normal speed these 120 frames would cross 0.5 and 1.5; at scale 0 the state does not even
  // leave its start.
  world.time().timeScale = 0.0f;
  frames(120);
  EXPECT_EQ(hits(), 0);
  EXPECT_FLOAT_EQ(a.anim->currentState(0).normalizedTime, 0.0f);
  world.time().timeScale = 1.0f;
  // 40 frames are about 0.67 s, past 0.5 once. The 120 frames after the controller is disabled
  // would otherwise cross 1.5 and 2.5.
  frames(40);
  EXPECT_EQ(hits(), 1);
  a.anim->setEnabled(false);
  frames(120);
  EXPECT_EQ(hits(), 1);
}

TEST_F(Events, ArgumentsReachTheMethodAndMissingReceiversAreLogged) {
  auto clip = std::make_shared<AnimClip>("talk", 1.0f, false);
  clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
  // The type of each argument matches the parameter of the method it names: int, float and string.
  // The last event has no receiver on the object, so it adds nothing to calls and shows up in the
  // log by name.
  clip->addEvent(0.1f, "Count", 3);
  clip->addEvent(0.2f, "Volume", 0.5f);
  clip->addEvent(0.3f, "Say", std::string("left"));
  clip->addEvent(0.4f, "NobodyListens");
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Talk", clip);
  Actor a = makeActor(world, g);
  auto* rec = a.root->add<EventRecorder>();
  frames(60);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Count 3", "Volume 0.5", "Say left"}));
  EXPECT_TRUE(log.contains("NobodyListens"));
}

TEST_F(Events, LayersWithoutWeightStayQuiet) {
  auto clip = std::make_shared<AnimClip>("upper", 1.0f, true);
  clip->addRotationKey("Tip", 0.0f, Quaternion::identity());
  clip->addEvent(0.5f, "Hit");
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  // FP and TP play the same clip, so counting both would give two hits; FP has weight 0, which
  // leaves the one from TP. Base plays no clip and has no events to raise.
  g->addLayer("FP", 0.0f);
  g->addLayer("TP", 1.0f);
  g->addState(0, "Idle", nullptr);
  g->addState(1, "Attack", clip);
  g->addState(2, "Attack", clip);
  Actor a = makeActor(world, g);
  auto* rec = a.root->add<EventRecorder>();
  frames(60);
  EXPECT_EQ(rec->calls.size(), 1u) << "only the weighted layer speaks";
}

TEST_F(Events, AnEventThatSwitchesItsObjectOffStopsTheRest) {
  auto clip = std::make_shared<AnimClip>("hide", 1.0f, false);
  clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
  // Both events share one time, so a single frame reaches them together, and Say comes first
  // because it was added first. Count must then be dropped, although its time has been passed.
  clip->addEvent(0.2f, "Say", std::string("a"));
  clip->addEvent(0.2f, "Count", 1);
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Hide", clip);
  Actor a = makeActor(world, g);
  auto* rec = a.root->add<EventRecorder>();
  // The first event deactivates the object, as a pooled flyer's PutHide does.
  rec->hideOnSay = true;
  frames(30);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Say a"}));
  EXPECT_FALSE(a.root->activeSelf());
  // Back from the pool it plays from the start again.
  rec->hideOnSay = false;
  // Reactivation restarts the state at 0, so 30 frames (0.5 s) pass 0.2 s a second time, and with
  // hideOnSay off both events arrive.
  a.root->setActive(true);
  frames(30);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Say a", "Say a", "Count 1"}));
}

}  // namespace

namespace {

TEST_F(Events, TheStateBeingCrossFadedIntoRaisesItsEventsOnceDuringAndAfterTheFade) {
  auto idle = std::make_shared<AnimClip>("idle", 1.0f, true);
  idle->addRotationKey("Bone", 0.0f, Quaternion::identity());
  auto attack = std::make_shared<AnimClip>("attack", 1.0f, false);
  attack->addRotationKey("Bone", 0.0f, Quaternion::identity());
  attack->addEvent(0.1f, "Count", 1);  // inside the half-second fade
  attack->addEvent(0.8f, "Count", 2);  // after it
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Idle", idle);
  g->addState(0, "Attack", attack);
  Actor a = makeActor(world, g);
  auto* rec = a.root->add<EventRecorder>();
  frames(10);
  a.anim->crossFadeInFixedTime("Attack", 0.5f);
  frames(12);  // 0.2 s into the fade
  ASSERT_TRUE(a.anim->isInTransition(0));
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Count 1"}));
  // 72 frames since the fade began are 1.2 s, past the event at 0.8 and the clip's end at 1.0.
  // Attack turns from incoming into current state on the way, and that change must not raise Count
  // 1 again.
  frames(60);  // past the fade and the clip's end
  EXPECT_FALSE(a.anim->isInTransition(0));
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Count 1", "Count 2"}));
}

}  // namespace
