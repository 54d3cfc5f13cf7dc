// The written pose: clips, blends, layers with masks, override tables and float curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AnimTestKit.h"

using namespace engine;
using namespace animtest;

namespace {

using Poses = testing_support::WorldTest;

// Fifteen steps of 0.05 s reach 0.75 s of a one-second clip, so the yaw is 80 * 0.75 = 60 degrees
// and the tip's height 2 * 0.75 = 1.5. Bone has no position keys and Tip no rotation keys, so each
// track drives just its own part of a transform.
TEST_F(Poses, AClipWritesItsKeysAndLeavesOtherBonesAtRest) {
  auto clip = std::make_shared<AnimClip>("lift", 1.0f, false);
  clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
  clip->addRotationKey("Bone", 1.0f, Quaternion::angleAxis(80, Vector3::up()));
  clip->addPositionKey("Tip", 0.0f, {0, 0, 1});
  clip->addPositionKey("Tip", 1.0f, {0, 2, 1});
  // This track must not disturb the other two: Bone and Tip are still expected at their exact
  // keyed values with it in the clip.
  clip->addRotationKey("NotInThisRig", 0.0f, Quaternion::identity());
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Lift", clip);
  Actor a = makeActor(world, g);
  frames(15, 0.05f);  // 0.75 s
  // Slerp would give 60 degrees, while a normalised linear blend of the two quaternions gives
  // about 60.6. The tolerance of one degree accepts either.
  EXPECT_NEAR(localYaw(*a.bone), 60.0f, 1.0f) << "keys 80 degrees apart blend nearly evenly";
  EXPECT_NEAR(a.tip->transform().localPosition().y, 1.5f, 1e-3f);
  // The clock is now at 1.75 s, well past the end. A clip that wrapped round would show 60 degrees
  // again instead of 80.
  frames(20, 0.05f);
  EXPECT_NEAR(localYaw(*a.bone), 80.0f, 0.01f) << "held at its end";
  EXPECT_NEAR(a.root->transform().position().y, 0.0f, 1e-6f) << "the object itself is not a bone";
}

TEST_F(Poses, TracksSharingKeyTimesPoseAsTracksWithTheirOwn) {
  // The same motion twice: tracks keyed at the same times, and a tip keyed at times of its own
  // (an extra key on the line it moves along changes nothing of the motion).
  auto make = [](const char* name, bool ownTimes) {
    auto c = std::make_shared<AnimClip>(name, 1.0f, false);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      // The angle grows with the square of the time, giving 0, 5, 20, 45 and 80 degrees at the
      // five keys. Each segment turns at its own rate, so blending in the wrong segment would show
      // in the pose.
      c->addRotationKey("Bone", t, Quaternion::angleAxis(80.0f * t * t, Vector3::up()));
      c->addPositionKey("Tip", t, {0, 2 * t, 1});
    }
    if (ownTimes) c->addPositionKey("Tip", 0.6f, {0, 1.2f, 1});
    return c;
  };
  auto shared = make("shared", false), own = make("own", true);
  // An assertion that stops the test, because the next line dereferences the pointer.
  ASSERT_NE(shared->sharedKeyTimes(), nullptr);
  EXPECT_EQ(shared->sharedKeyTimes()->size(), 5u);
  EXPECT_EQ(own->sharedKeyTimes(), nullptr);
  for (const auto& clip : {shared, own}) {
    SCOPED_TRACE(clip->name);
    auto g = std::make_shared<AnimGraph>("g");
    g->addLayer("Base");
    g->addState(0, "Play", clip);
    Actor a = makeActor(world, g, clip->name);
    // Twenty-two steps run to 1.1 s, so the last two frames also check the pose held after the
    // end.
    for (int i = 1; i <= 22; ++i) {
      frames(1, 0.05f);
      // The clip does not loop, so the expected sample time stops at 1.0 as well.
      const float t = std::min(i * 0.05f, 1.0f);
      Quaternion want;
      // The expected rotation is sampled straight from the track, which bypasses the controller
      // and whatever use it makes of shared key times.
      ASSERT_TRUE(AnimClip::sampleRotation(*clip->track("Bone"), t, want));
      // A quaternion and its negative are the same rotation, so the absolute value of the dot
      // product is compared with one.
      EXPECT_NEAR(std::fabs(Quaternion::dot(a.bone->transform().localRotation(), want)), 1.0f, 1e-5f) << t;
      EXPECT_NEAR(a.tip->transform().localPosition().y, 2 * t, 1e-4f) << t;
    }
    world.destroy(a.root);
    frames(1);
  }
  // A key added later is taken into account.
  shared->addRotationKey("Bone", 0.1f, Quaternion::identity());
  // Bone now has a key at 0.1 s that Tip lacks. The answer given before the key was added must not
  // be kept.
  EXPECT_EQ(shared->sharedKeyTimes(), nullptr);
}

TEST(ClipKeys, AKeyFoundFromTheLastOneIsTheKeyAFreshSearchFinds) {
  // Uneven key times; times walked forwards, backwards, past both ends, onto keys and in jumps,
  // each searched from the key the time before it left (and from keys out of range).
  const std::vector<float> times = {0.0f, 0.1f, 0.15f, 0.4f, 0.8f, 1.0f};
  const std::vector<float> walk = {0.0f,  0.05f, 0.1f, 0.12f, 0.15f, 0.3f, 0.45f, 0.79f, 0.8f, 0.99f, 1.0f, 1.5f, 0.9f,
                                   0.41f, 0.2f,  0.0f, -0.5f, 0.95f, 0.02f, 0.4f, 0.4f, 0.16f, 0.14f, 1.0f, 0.0f};
  // The starts are the first key, a middle one, the last (5), one past the end (6) and one far
  // outside. A remembered key may be out of range, and the search has to cope with it.
  for (size_t start : {size_t{0}, size_t{3}, size_t{5}, size_t{6}, size_t{99}}) {
    // The key is carried from one time to the next and not reset inside the walk, so each search
    // starts from where the previous one ended.
    size_t key = start;
    for (float t : walk) {
      size_t want = 0;
      float wantFraction = -1.0f, fraction = -1.0f;
      // The fresh search takes no hint and serves as the reference for both the key and the
      // fraction.
      ASSERT_TRUE(AnimClip::findKey(times, t, want, wantFraction));
      ASSERT_TRUE(AnimClip::findKeyFrom(times, t, key, fraction));
      EXPECT_EQ(key, want) << "time " << t << " from key " << start;
      // Exact equality is intended: both searches must arrive at the same float, not merely a
      // close one.
      EXPECT_EQ(fraction, wantFraction) << "time " << t << " from key " << start;
    }
  }
  size_t key = 2;
  float fraction = 0.0f;
  EXPECT_FALSE(AnimClip::findKeyFrom({}, 0.5f, key, fraction)) << "no keys";
}

TEST_F(Poses, OneDimensionalBlendsWalkBetweenNeighbours) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addFloat("Speed");
  g->addLayer("Base");
  // The children are listed with thresholds 2, 0, 1, so the blend cannot rely on their being given
  // in rising order.
  g->addBlend1D(0, "Move", "Speed",
                {{holdClip("run", 1, true, "Bone", 90), 2.0f},
                 {holdClip("idle", 1, true, "Bone", 0), 0.0f},
                 {holdClip("walk", 1, true, "Bone", 30), 1.0f}});
  Actor a = makeActor(world, g);
  struct Case {
    float speed, yaw;
  };
  // Speed 0.5 lies halfway between idle and walk, giving 15 degrees, and 1.5 halfway between 30
  // and 90, giving 60. Speeds of -1 and 5 lie outside the thresholds and rest on the end children
  // instead of extrapolating.
  for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 15}, Case{1, 30}, Case{1.5f, 60}, Case{2, 90}, Case{5, 90}}) {
    a.anim->setFloat("Speed", c.speed);
    frames(1);
    EXPECT_NEAR(localYaw(*a.bone), c.yaw, 0.5f) << "speed " << c.speed;
  }
}

TEST_F(Poses, TwoDimensionalBlendsGiveEachChildItsOwnPlace) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addFloat("Horizontal");
  g->addFloat("Vertical");
  g->addLayer("Base");
  // Every child holds a different yaw, so the angle read back tells which child the blend chose.
  g->addBlend2D(0, "Strafe", "Horizontal", "Vertical",
                {{holdClip("c", 1, true, "Bone", 0), {0, 0}},
                 {holdClip("f", 1, true, "Bone", 10), {0, 1}},
                 {holdClip("b", 1, true, "Bone", 20), {0, -1}},
                 {holdClip("l", 1, true, "Bone", 30), {-1, 0}},
                 {holdClip("r", 1, true, "Bone", 40), {1, 0}}});
  Actor a = makeActor(world, g);
  struct Case {
    float x, y, yaw;
  };
  // The first five cases sit exactly on a child and must give its value alone. The last is halfway
  // from the centre to the child at (0, 1), hence (0 + 10) / 2 = 5 degrees.
  for (Case c : {Case{0, 0, 0}, Case{0, 1, 10}, Case{0, -1, 20}, Case{-1, 0, 30}, Case{1, 0, 40}, Case{0, 0.5f, 5}}) {
    a.anim->setFloat("Horizontal", c.x);
    a.anim->setFloat("Vertical", c.y);
    frames(1);
    EXPECT_NEAR(localYaw(*a.bone), c.yaw, 0.5f) << c.x << "," << c.y;
  }
  // Between two children the result lies between their values.
  a.anim->setFloat("Horizontal", 0.7f);
  // The point (0.7, 0.7) is about 0.99 from the centre and equally far from the children holding
  // 10 and 40 degrees. Only the bounds are checked, so the exact weighting is left open.
  a.anim->setFloat("Vertical", 0.7f);
  frames(1);
  EXPECT_GT(localYaw(*a.bone), 10.0f);
  EXPECT_LT(localYaw(*a.bone), 40.0f);
}

TEST_F(Poses, ABlendThatRestsOnOneChildPosesExactlyAsThatChildAlone) {
  // Children that move the bones in different orders, one leaving the bone alone, and one of
  // them posing both in a layer over the base: whichever child the blend rests on, the bones
  // come out as that clip playing on its own would put them.
  auto sweep = [](const char* name, bool bone, bool tipFirst, float degrees, float lift) {
    auto c = std::make_shared<AnimClip>(name, 1.0f, true);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      // Tip is keyed either before or after Bone within each pass, so the clips name the two bones
      // in opposite orders.
      if (tipFirst) c->addPositionKey("Tip", t, {0, lift * t, 1});
      if (bone) c->addRotationKey("Bone", t, Quaternion::angleAxis(degrees * t, Vector3::up()));
      if (!tipFirst) c->addPositionKey("Tip", t, {0, lift * t, 1});
    }
    return c;
  };
  // The first child has no rotation keys at all, so there Bone must stay as the lone clip leaves
  // it, with nothing leaking in from the other two children.
  const std::vector<ClipRef> children = {sweep("tip only", false, true, 0, 1), sweep("bone then tip", true, false, 60, 2),
                                         sweep("tip then bone", true, true, -40, 3)};
  auto blend = std::make_shared<AnimGraph>("blend");
  blend->addFloat("Speed");
  blend->addLayer("Base");
  blend->addLayer("Over", 1.0f);
  blend->addBlend1D(0, "Move", "Speed", {{children[0], 0.0f}, {children[1], 1.0f}, {children[2], 2.0f}});
  // The upper layer holds the same blend driven by the same parameter. At full weight it covers
  // the base with an identical pose, so the result must not change.
  blend->addBlend1D(1, "Move", "Speed", {{children[0], 0.0f}, {children[1], 1.0f}, {children[2], 2.0f}});
  for (int layers : {1, 2}) {
    for (size_t i = 0; i < children.size(); ++i) {
      SCOPED_TRACE(children[i]->name + (layers == 2 ? " over itself" : ""));
      auto alone = std::make_shared<AnimGraph>("alone");
      alone->addLayer("Base");
      alone->addState(0, "Play", children[i]);
      Actor want = makeActor(world, alone, "Alone");
      Actor got = makeActor(world, blend, "Blend");
      // The thresholds are 0, 1 and 2, so using the child's index as the speed puts the blend
      // exactly on that child.
      got.anim->setFloat("Speed", static_cast<float>(i));
      // The graph is shared by all passes, so the one-layer case is made by setting the upper
      // layer's weight to zero on this actor.
      got.anim->setLayerWeight(1, layers == 2 ? 1.0f : 0.0f);
      // Twelve steps of 0.07 s end at 0.84 s, within the first loop of the one-second clips.
      for (int f = 0; f < 12; ++f) {
        frames(1, 0.07f);
        const Quaternion &a = got.bone->transform().localRotation(), &b = want.bone->transform().localRotation();
        EXPECT_NEAR(std::fabs(Quaternion::dot(a, b)), 1.0f, 1e-6f) << "frame " << f;
        EXPECT_NEAR(Vector3::distance(got.tip->transform().localPosition(), want.tip->transform().localPosition()), 0.0f, 1e-6f)
            << "frame " << f;
      }
      world.destroy(want.root);
      world.destroy(got.root);
      frames(1);
    }
  }
}

TEST_F(Poses, UpperLayersOverrideTheirMaskedBonesByTheirWeight) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  // The layer starts at half weight and its mask names Tip alone. The upper clip keys Bone too, so
  // that rotation has to be filtered out by the mask.
  g->addLayer("Upper", 0.5f, {"Tip"});
  auto base = std::make_shared<AnimClip>("base", 1, true);
  base->addRotationKey("Bone", 0, Quaternion::angleAxis(20, Vector3::up()));
  base->addRotationKey("Tip", 0, Quaternion::angleAxis(20, Vector3::up()));
  auto upper = std::make_shared<AnimClip>("upper", 1, true);
  upper->addRotationKey("Bone", 0, Quaternion::angleAxis(80, Vector3::up()));
  upper->addRotationKey("Tip", 0, Quaternion::angleAxis(80, Vector3::up()));
  g->addState(0, "Base", base);
  g->addState(1, "Aim", upper);
  g->addState(1, "Empty", nullptr);
  Actor a = makeActor(world, g);
  frames(1);
  EXPECT_NEAR(localYaw(*a.bone), 20.0f, 0.1f) << "outside the mask";
  // Halfway from the base's 20 degrees to the layer's 80 is 50.
  EXPECT_NEAR(localYaw(*a.tip), 50.0f, 0.5f) << "half of the layer over the base";
  a.anim->setLayerWeight(1, 1.0f);
  frames(1);
  EXPECT_NEAR(localYaw(*a.tip), 80.0f, 0.1f);
  // The layer still has full weight here, so it is the missing motion, not the weight, that lets
  // the base's 20 degrees through.
  a.anim->play("Empty", 1);
  frames(1);
  EXPECT_NEAR(localYaw(*a.tip), 20.0f, 0.1f) << "a state without motion shows the layers below";
}

TEST_F(Poses, OverrideTablesReadAsPairsAndReplaceClipsWhenApplied) {
  auto placeholder = holdClip("_WeaponAttack", 1, true, "Bone", 10);
  auto idle = holdClip("_WeaponIdle", 1, true, "Bone", 0);
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Idle", idle);
  g->addState(0, "Attack", placeholder);
  g->addState(0, "Attack Again", placeholder);
  auto table = std::make_shared<AnimOverrides>(g);
  // Three states use two clips, as both attack states share the placeholder, so there are two
  // slots.
  EXPECT_EQ(table->overridesCount(), 2) << "one slot per distinct clip";

  std::vector<ClipPair> pairs;
  table->getOverrides(pairs);
  ASSERT_EQ(pairs.size(), 2u);
  // The checks below index the pairs by position: idle, whose state was added first, comes before
  // the placeholder.
  EXPECT_EQ(pairs[0].first, idle);
  EXPECT_EQ(pairs[1].first, placeholder);
  // A null second entry means that the clip has no replacement.
  EXPECT_EQ(pairs[1].second, nullptr);

  Actor a = makeActor(world, g);
  a.anim->setGraph(table);
  a.anim->play("Attack");
  frames(1);
  // With no replacement set, the table plays the graph's own clip.
  EXPECT_NEAR(localYaw(*a.bone), 10.0f, 0.1f);

  auto rifle = holdClip("rifle attack", 1, true, "Bone", 70);
  pairs[1].second = rifle;
  pairs.push_back({holdClip("_NotInTheGraph", 1, true, "Bone", 0), rifle});
  // There is no new call to play after this, so the state already running has to change its clip
  // by itself.
  table->applyOverrides(pairs);
  frames(1);
  EXPECT_NEAR(localYaw(*a.bone), 70.0f, 0.1f) << "the playing state picks the new clip up";
  EXPECT_EQ(table->replacement("_WeaponAttack"), rifle);
  EXPECT_EQ(table->replacement("_WeaponIdle"), nullptr);
  // The vector held three pairs before the call. Two afterwards shows that it is refilled, not
  // appended to, and that the unknown clip was not taken in.
  table->getOverrides(pairs);
  EXPECT_EQ(pairs.size(), 2u) << "a pair for a clip the graph lacks adds nothing";

  // A null replacement clears the slot, and the playing state returns to the placeholder's 10
  // degrees on the next frame.
  table->setReplacement("_WeaponAttack", nullptr);
  frames(1);
  EXPECT_NEAR(localYaw(*a.bone), 10.0f, 0.1f) << "back to the base clip";
}

TEST_F(Poses, AReplacedClipBringsItsOwnLengthAndLoop) {
  // The playing state's clip is replaced by one twice as long that does not loop: the state's
  // length, its loop and its exit time follow the replacement from the next update on.
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Walk", turnClip("_Walk", 1.0f, true, "Bone", 90));
  g->addState(0, "Done", holdClip("done", 1.0f, true, "Bone", 0));
  // With a duration of zero there is no fade, so the switch shows at once in the current state.
  g->addTransition(0, "Walk", "Done").exitTime(0.5f).duration(0.0f);
  auto table = std::make_shared<AnimOverrides>(g);
  Actor a = makeActor(world, g);
  a.anim->setGraph(table);
  frames(1, 0.1f);
  EXPECT_NEAR(a.anim->currentState(0).length, 1.0f, 1e-5f);
  table->setReplacement("_Walk", turnClip("long walk", 2.0f, false, "Bone", 90));
  frames(1, 0.1f);
  EXPECT_NEAR(a.anim->currentState(0).length, 2.0f, 1e-5f);
  EXPECT_FALSE(a.anim->currentState(0).loop);
  // Half of the long clip is reached 0.85 s after the replacement (half of the short one would
  // have been 0.35 s after it).
  frames(6, 0.1f);
  // Seven frames, or 0.7 s, have passed since the replacement: enough for half of the one-second
  // clip but not for half of the two-second one.
  EXPECT_TRUE(a.anim->currentState(0).isName("Walk"));
  frames(2, 0.1f);
  EXPECT_TRUE(a.anim->currentState(0).isName("Done"));
}

TEST_F(Poses, FloatCurvesPlayIntoTheirParameters) {
  auto clip = std::make_shared<AnimClip>("walk", 1.0f, true);
  clip->addCurveKey("RightFoot", 0.0f, 0.0f);
  clip->addCurveKey("RightFoot", 1.0f, 1.0f);
  auto g = std::make_shared<AnimGraph>("g");
  g->addFloat("RightFoot");
  g->addFloat("LeftFoot", 1.0f);
  g->addLayer("Base");
  g->addState(0, "Walk", clip);
  g->addState(0, "Still", nullptr);
  Actor a = makeActor(world, g);
  // At 0.75 s the curve rising from 0 to 1 over one second reads 0.75.
  frames(15, 0.05f);
  EXPECT_NEAR(a.anim->getFloat("RightFoot"), 0.75f, 1e-3f);
  EXPECT_FLOAT_EQ(a.anim->getFloat("LeftFoot"), 1.0f) << "no curve, the parameter keeps its value";
  a.anim->play("Still");
  frames(1);
  // The parameter must fall back to its default of 0 rather than keep the last value the curve
  // wrote.
  EXPECT_FLOAT_EQ(a.anim->getFloat("RightFoot"), 0.0f) << "no clip carries it now: its default";
}

TEST_F(Poses, StateSpeedsScaleByTheirParameter) {
  auto g = std::make_shared<AnimGraph>("g");
  g->addFloat("Speed Devider", 1.0f);
  g->addLayer("Base");
  g->addState(0, "Walk", turnClip("walk", 1, true, "Bone", 90));
  // The state's rate is its own speed times the parameter: 2 * 0.5 = 1, so ten steps of 0.05 s
  // advance the one-second clip by half.
  g->setStateSpeed(0, "Walk", 2.0f, "Speed Devider");
  Actor a = makeActor(world, g);
  a.anim->setFloat("Speed Devider", 0.5f);
  frames(10, 0.05f);
  EXPECT_NEAR(a.anim->currentState(0).normalizedTime, 0.5f, 1e-4f);
  EXPECT_NEAR(a.anim->currentState(0).length, 1.0f, 1e-4f);
  a.anim->speed = 3.0f;
  frames(2, 0.05f);
  // The rate is now 2 * 0.5 * 3 = 3, so 0.1 s adds 0.3 to the 0.5 already played.
  EXPECT_NEAR(a.anim->currentState(0).normalizedTime, 0.8f, 1e-4f) << "the controller's speed multiplies too";
}

}  // namespace
