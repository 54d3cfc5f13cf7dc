/*
 * Checks particle systems, trails, lines, lights, post-process volumes and the render service's
 * lists by building small scenes in a test world and reading their state after a set time. Most
 * particle tests start from one fixture helper with round numbers, so expected counts follow from
 * rate times time. Time moves in two ways: the world is run for seconds or frames, which steps
 * everything in it, or a single system is simulated directly. Random draws come from the world's
 * generator, which is reseeded where two runs must match.
 */
#include <gtest/gtest.h>

#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderService.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

class EffectsTest : public WorldTest {
 protected:
  // A system that plays from the next frame: 10 particles a second living 1 s each.
  ParticleSystem* particles(bool looping = true) {
    // The scope stays open until the return, so the fields below are set before it closes.
    World::BuildScope scope(world);
    auto* ps = world.createNode("Sparks")->add<ParticleSystem>();
    ps->looping = looping;
    // A one-shot system emits for 1 s, which at 10 a second gives about 10 particles in total.
    ps->duration = looping ? 5.0f : 1.0f;
    ps->startLifetime = 1.0f;
    ps->emissionRate = 10.0f;
    ps->startSpeed = 1.0f;
    return ps;
  }
};

}  // namespace

TEST_F(EffectsTest, EmissionRateKeepsAboutRateTimesLifetimeAlive) {
  ParticleSystem* ps = particles();
  EXPECT_TRUE(ps->isPlaying());  // plays on awake
  seconds(0.5f);
  // 0.5 s at 10 a second gives 5; the tolerance of 1 absorbs where births fall between frames.
  EXPECT_NEAR(ps->particleCount(), 5, 1);
  seconds(0.5f);
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  seconds(2.0f);  // births and deaths balance
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  for (const Particle& p : ps->particles()) {
    EXPECT_GT(p.remainingLifetime, 0.0f);
    EXPECT_LE(p.remainingLifetime, p.startLifetime);
    EXPECT_GE(p.normalizedAge(), 0.0f);
    EXPECT_LE(p.normalizedAge(), 1.0f);
  }
}

// Size and colour follow each particle's age through the over-lifetime curves, from its own
// start values, whenever they are asked for (the renderer asks; a step need not).
TEST_F(EffectsTest, SizeAndColourFollowTheAgeFromTheStartValues) {
  ParticleSystem* ps = particles(false);
  ps->startSize = 2.0f;
  ps->startColor = Color(1.0f, 0.5f, 0.25f, 1.0f);
  // The curve falls from 1 at birth to 0 at death and multiplies the start size of 2. The colour
  // list fades only alpha, so red, green and blue must keep their start values.
  ps->sizeOverLifetime = Curve::linear(0.0f, 1.0f, 1.0f, 0.0f);
  ps->colorOverLifetime = {Color::white(), Color(1.0f, 1.0f, 1.0f, 0.0f)};
  // With no emission over time, the single particle emitted by hand stays the one at index 0
  // throughout.
  ps->emissionRate = 0.0f;
  ps->emit(1);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_FLOAT_EQ(ps->sizeOf(ps->particles()[0]), 2.0f);
  EXPECT_FLOAT_EQ(ps->colorOf(ps->particles()[0]).a, 1.0f);
  struct Case {
    float seconds, size, alpha;
  } cases[] = {{0.25f, 1.5f, 0.75f}, {0.25f, 1.0f, 0.5f}, {0.25f, 0.5f, 0.25f}};
  for (const Case& c : cases) {
    ps->simulate(c.seconds);
    ASSERT_EQ(ps->particleCount(), 1);
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(ps->sizeOf(p), c.size, 1e-4f);
    const Color col = ps->colorOf(p);
    EXPECT_NEAR(col.r, 1.0f, 1e-6f);
    EXPECT_NEAR(col.g, 0.5f, 1e-6f);
    EXPECT_NEAR(col.b, 0.25f, 1e-6f);
    EXPECT_NEAR(col.a, c.alpha, 1e-4f);
  }
}

TEST_F(EffectsTest, OneShotSystemStopsEmittingThenDiesOut) {
  ParticleSystem* ps = particles(false);
  seconds(1.0f);
  int emitted = ps->particleCount();
  EXPECT_NEAR(emitted, 10, 1);
  // At 1.5 s emission has been over for half a second, and particles born in the first half second
  // have outlived their 1 s.
  seconds(0.5f);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_LT(ps->particleCount(), emitted);  // nothing new, the oldest gone
  EXPECT_TRUE(ps->isAlive());
  // At 2.1 s even a particle born at the end of emission, at about 1 s, has died, so the system is
  // neither alive nor playing.
  seconds(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
  EXPECT_FALSE(ps->isPlaying());
  // Playing again starts a new cycle.
  ps->play();
  seconds(0.5f);
  EXPECT_NEAR(ps->particleCount(), 5, 1);
}

TEST_F(EffectsTest, StopKeepsOrClearsParticlesAndPauseFreezes) {
  ParticleSystem* ps = particles();
  seconds(0.5f);
  int n = ps->particleCount();
  ASSERT_GT(n, 0);
  ps->pause();
  EXPECT_TRUE(ps->isPaused());
  // One particle's remaining life is kept as well as the count, because a steady count alone could
  // hide births matching deaths.
  float age = ps->particles()[0].remainingLifetime;
  seconds(1.0f);
  EXPECT_EQ(ps->particleCount(), n);
  EXPECT_FLOAT_EQ(ps->particles()[0].remainingLifetime, age);
  ps->play();  // carries on from the pause
  ps->stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), n);
  EXPECT_TRUE(ps->isAlive());
  // Longer than the 1 s lifetime, so the particles that the plain stop left flying have run out.
  seconds(1.1f);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->play();
  seconds(0.3f);
  ASSERT_GT(ps->particleCount(), 0);
  ps->stop(StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(EffectsTest, EmitBurstsAndTheCap) {
  ParticleSystem* ps = particles();
  // Stops timed emission so that the counts come from the calls to emit, which still work on a
  // stopped system.
  ps->stop();
  ps->emit(7);
  EXPECT_EQ(ps->particleCount(), 7);
  ps->maxParticles = 10;
  // 7 + 7 would be 14; the cap cuts the second request to the 3 that fit.
  ps->emit(7);
  EXPECT_EQ(ps->particleCount(), 10);
  ps->clear();
  ps->emissionRate = 0;
  // Each burst is a time and a count. The rate is 0, so bursts are the one source of particles
  // after play.
  ps->bursts = {{0.0f, 20}, {0.5f, 5}};
  ps->maxParticles = 100;
  ps->play();
  frames(1);
  EXPECT_EQ(ps->particleCount(), 20);
  // About 0.62 s in, the second burst has fired and the first one's particles are still within
  // their 1 s life, hence 20 + 5.
  seconds(0.6f);
  EXPECT_EQ(ps->particleCount(), 25);
}

TEST_F(EffectsTest, GravityAndSimulationSpace) {
  ParticleSystem* ps = particles();
  ps->stop();
  // No start speed and a point shape, so that velocity and displacement come from gravity alone.
  ps->startSpeed = 0;
  ps->shape = EmitterShape::Point;
  ps->gravityModifier = 1.0f;
  ps->simulationSpace = SimulationSpace::World;
  ps->emit(1);
  // 50 steps of 0.01 s make 0.5 s: velocity -9.81 * 0.5 = -4.905 and height -1.226. The height
  // gets a wider tolerance because stepping only approximates the exact fall.
  for (int i = 0; i < 50; ++i) ps->simulate(0.01f);
  const Particle& p = ps->particles().at(0);
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
  EXPECT_NEAR(p.position.y, -0.5f * 9.81f * 0.25f, 0.05f);
  // World-space particles stay behind when the emitter moves; local ones move with it.
  Vector3 before = ps->worldPosition(p);
  ps->transform().setPosition({10, 0, 0});
  EXPECT_EQ(ps->worldPosition(ps->particles()[0]), before);
  // The stored position is unchanged, but it is now read relative to the emitter, so the emitter's
  // shift of 10 shows up in the result.
  ps->simulationSpace = SimulationSpace::Local;
  EXPECT_EQ(ps->worldPosition(ps->particles()[0]), before + Vector3(10, 0, 0));
}

TEST_F(EffectsTest, SameSeedSameParticles) {
  ParticleSystem* ps = particles();
  ps->stop();
  ps->shape = EmitterShape::Sphere;
  ps->startSpeedSpread = 0.5f;
  world.random().seed(42);
  ps->emit(5);
  std::vector<Vector3> first;
  // The sum of position and velocity lets one vector per particle stand for both draws.
  for (const Particle& p : ps->particles()) first.push_back(p.position + p.velocity);
  // Without clearing, the second five would be added behind the first and the indices below would
  // compare the first batch with itself.
  ps->clear();
  world.random().seed(42);
  ps->emit(5);
  ASSERT_EQ(ps->particleCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ps->particles()[i].position + ps->particles()[i].velocity, first[i]);
}

TEST_F(EffectsTest, ParticlesStandStillAtTimeScaleZero) {
  ParticleSystem* ps = particles();
  seconds(0.5f);
  int n = ps->particleCount();
  // Unscaled, a further second would have brought the count from about 5 to about 10.
  world.time().timeScale = 0;
  seconds(1.0f);
  EXPECT_EQ(ps->particleCount(), n);
  world.time().timeScale = 1;
}

TEST_F(EffectsTest, TrailRecordsAgesAndDropsPoints) {
  auto* trail = world.createNode("Tracer")->add<TrailRenderer>();
  trail->time = 0.5f;
  trail->minVertexDistance = 0.1f;
  // Each move of 1 exceeds the minimum distance of 0.1, so each frame adds one point. The first
  // point then ages through nine more frames of 1/60 s.
  for (int i = 0; i < 10; ++i) {
    trail->transform().setPosition({static_cast<float>(i), 0, 0});
    frames(1);
  }
  ASSERT_EQ(trail->positionCount(), 10);
  EXPECT_NEAR(trail->points().front().age, 9.0f / 60.0f, 1e-4f);
  EXPECT_FLOAT_EQ(trail->points().back().age, 0.0f);
  EXPECT_EQ(trail->points().back().position, Vector3(9, 0, 0));
  // Standing still adds nothing; points older than the trail's time go, all but the head.
  frames(30);
  ASSERT_EQ(trail->positionCount(), 1);
  EXPECT_EQ(trail->points()[0].position, Vector3(9, 0, 0));

  // Moves shorter than the minimum distance add no point.
  trail->clear();
  // The first frame after clearing records a point at once. The step to 0.05 is below 0.1 and adds
  // nothing, while 0.2 is far enough.
  trail->transform().setPosition({0, 0, 0});
  frames(1);
  trail->transform().setPosition({0.05f, 0, 0});
  frames(1);
  EXPECT_EQ(trail->positionCount(), 1);
  trail->transform().setPosition({0.2f, 0, 0});
  frames(1);
  EXPECT_EQ(trail->positionCount(), 2);

  // With emitting off, a long move records nothing, but the two points already there remain.
  trail->emitting = false;
  trail->transform().setPosition({5, 0, 0});
  frames(1);
  EXPECT_EQ(trail->positionCount(), 2);
  trail->clear();
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(EffectsTest, LinePositionsWidthsAndSpaces) {
  auto* line = world.createNode("Path")->add<LineRenderer>();
  EXPECT_EQ(line->positionCount(), 2);
  line->setPositionCount(50);
  line->setPosition(49, {1, 2, 3});
  line->setPosition(50, {9, 9, 9});  // out of range: ignored
  EXPECT_EQ(line->positionCount(), 50);
  EXPECT_EQ(line->getPosition(49), Vector3(1, 2, 3));
  // Reading out of range yields zero rather than the value that the ignored write carried.
  EXPECT_EQ(line->getPosition(50), Vector3::zero());

  line->widthMultiplier = 0.1f;
  line->widthCurve = Curve({{0, 0.5f}, {1, 1}});
  // The curve's value is scaled by the multiplier: 0.5 * 0.1 = 0.05 at the start, 1 * 0.1 at the
  // end.
  EXPECT_FLOAT_EQ(line->widthAt(0), 0.05f);
  EXPECT_FLOAT_EQ(line->widthAt(1), 0.1f);

  line->transform().setPosition({10, 0, 0});
  // World-space points ignore the line's own transform. Read as local points below, the same
  // values gain the offset: 1 + 10 = 11.
  EXPECT_EQ(line->worldPosition(49), Vector3(1, 2, 3));
  line->useWorldSpace = false;
  EXPECT_EQ(line->worldPosition(49), Vector3(11, 2, 3));
  line->setPositionCount(1);
  EXPECT_EQ(line->positionCount(), 1);
}

TEST_F(EffectsTest, LightFallsOffToItsRange) {
  auto* l = world.createNode("Lamp")->add<Light>();
  l->range = 10;
  l->intensity = 2;
  EXPECT_FLOAT_EQ(l->attenuationAt({0, 0, 0}), 2.0f);
  // Halfway out, the value is only bounded, so the shape of the falloff can change without
  // breaking this test. Full intensity at the lamp and zero from the range onwards are fixed.
  float mid = l->attenuationAt({0, 0, 5});
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 2.0f);
  EXPECT_FLOAT_EQ(l->attenuationAt({0, 0, 10}), 0.0f);
  EXPECT_FLOAT_EQ(l->attenuationAt({0, 0, 20}), 0.0f);
  l->type = LightType::Spot;
  l->spotAngle = 30;
  EXPECT_GT(l->attenuationAt({0, 0, 5}), 0.0f);
  // This point is about 5.1 away, inside the range of 10, but about 79 degrees off the axis, so
  // the cone alone makes it dark.
  EXPECT_FLOAT_EQ(l->attenuationAt({5, 0, 1}), 0.0f);  // well outside the cone
  l->type = LightType::Directional;
  // A directional light ignores both distance and range: 100 is ten times the range and still gets
  // the full 2.
  EXPECT_FLOAT_EQ(l->attenuationAt({100, 0, 0}), 2.0f);
}

TEST_F(EffectsTest, VolumeInfluenceByPlace) {
  auto* v = world.createNode("Volume")->add<PostProcessVolume>();
  v->weight = 0.8f;
  EXPECT_FLOAT_EQ(v->influenceAt({100, 0, 0}), 0.8f);  // global
  v->isGlobal = false;
  // A size of 2 puts the faces at 1 from the centre. At x = 2 the point is 1 outside, halfway
  // through the blend distance of 2, so 0.8 * 0.5 = 0.4; at x = 4 it is past the blend.
  v->size = {2, 2, 2};
  v->blendDistance = 2;
  EXPECT_FLOAT_EQ(v->influenceAt({0.5f, 0, 0}), 0.8f);
  EXPECT_NEAR(v->influenceAt({2, 0, 0}), 0.4f, 1e-5f);
  EXPECT_FLOAT_EQ(v->influenceAt({4, 0, 0}), 0.0f);
}

TEST_F(EffectsTest, RenderListsFollowEnabling) {
  auto& rs = world.service<RenderService>();
  auto* sun = world.createNode("Sun")->add<Light>();
  sun->type = LightType::Directional;
  sun->intensity = 0.5f;
  auto* sun2 = world.createNode("Sun2")->add<Light>();
  sun2->type = LightType::Directional;
  sun2->intensity = 1.2f;
  auto* lamp = world.createNode("Lamp")->add<Light>();
  // Brighter than both suns but not directional, so it must not be chosen as the sun.
  lamp->intensity = 5;
  auto* decal = world.createNode("Decal")->add<DecalProjector>();
  auto* vol = world.createNode("Volume")->add<PostProcessVolume>();
  EXPECT_EQ(rs.lights().size(), 3u);
  EXPECT_EQ(rs.decals().size(), 1u);
  EXPECT_EQ(rs.volumes().size(), 1u);
  EXPECT_EQ(rs.sun(), sun2);  // the brightest directional one
  // An explicit choice wins over brightness: 0.5 is taken although 1.2 is available.
  rs.settings.sun = sun;
  EXPECT_EQ(rs.sun(), sun);
  // Three ways out of the lists are covered: an inactive node, a disabled component and a
  // destroyed node. The frame that follows gives the destruction time to finish.
  decal->node().setActive(false);
  vol->setEnabled(false);
  world.destroy(&lamp->node());
  frames(1);
  EXPECT_EQ(rs.lights().size(), 2u);
  EXPECT_TRUE(rs.decals().empty());
  EXPECT_TRUE(rs.volumes().empty());
}

TEST_F(EffectsTest, StopActionRunsOnceThePlayedSystemIsDone) {
  struct Case {
    const char* what;
    ParticleStopAction action;
    // The active value is compared only when the node survives, so it has no effect in the destroy
    // row.
    bool active, destroyed;
  };
  const Case cases[] = {{"none", ParticleStopAction::None, true, false},
                        {"disable", ParticleStopAction::Disable, false, false},
                        {"destroy", ParticleStopAction::Destroy, false, true}};
  for (const Case& k : cases) {
    ParticleSystem* ps = particles(false);
    ps->stopAction = k.action;
    Node& node = ps->node();
    // The reference turns null once the node is destroyed. After the second wait the node is
    // reached through it, since the plain reference may then be dangling.
    Ref<Node> ref(&node);
    seconds(1.5f);  // emission over, particles still flying
    ASSERT_TRUE(node.activeSelf()) << k.what;
    // 2.5 s in total, past the 2 s that 1 s of emission and 1 s of flight need.
    seconds(1.0f);
    EXPECT_EQ(ref.get() == nullptr, k.destroyed) << k.what;
    if (ref) {
      EXPECT_EQ(ref->activeSelf(), k.active) << k.what;
    }
  }
  // A system that only ever emitted by hand has nothing to clean up; once played it has.
  ParticleSystem* manual = nullptr;
  {
    World::BuildScope scope(world);
    manual = world.createNode("Manual")->add<ParticleSystem>();
    manual->playOnAwake = false;
    manual->startLifetime = 0.1f;
    manual->stopAction = ParticleStopAction::Destroy;
  }
  Ref<Node> ref(&manual->node());
  manual->emit(3);
  // Three times the 0.1 s lifetime: the particles are gone, yet the node must still exist because
  // the system was not played.
  seconds(0.3f);
  ASSERT_NE(ref.get(), nullptr);
  EXPECT_EQ(manual->particleCount(), 0);
  manual->play();
  // Clearing straight after play leaves the system with nothing alive, so the stop action can run
  // within the next frames.
  manual->stop(StopBehavior::StopEmittingAndClear);
  frames(2);
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(EffectsTest, WorldSpaceParticlesAreBornWhereTheEmitterPutsThemUnderTurnedScaledParents) {
  Node* holder = world.createNode("Holder");
  holder->transform().setLocalPosition({3, -1, 7});
  holder->transform().setLocalEulerAngles({10, 70, -25});
  // Uneven scale beneath a turned child does not reduce to one position, rotation and scale, so
  // spawn points have to go through the whole parent chain.
  holder->transform().setLocalScale({2, 0.5f, 1.5f});
  Node* emitter = world.createNode("Emitter", holder);
  emitter->transform().setLocalPosition({0.25f, 1, -2});
  emitter->transform().setLocalEulerAngles({0, -30, 5});
  // Both systems are added to the same node and so share one transform; they differ in simulation
  // space alone.
  auto make = [&](SimulationSpace space) {
    auto* ps = emitter->add<ParticleSystem>();
    ps->playOnAwake = false;
    ps->shape = EmitterShape::Sphere;
    ps->shapeRadius = 2.0f;
    ps->simulationSpace = space;
    return ps;
  };
  ParticleSystem* inWorld = make(SimulationSpace::World);
  ParticleSystem* local = make(SimulationSpace::Local);
  // The same draws for both: the local ones keep the spots the world ones were placed from.
  world.random().seed(7);
  inWorld->emit(25);
  world.random().seed(7);
  local->emit(25);
  ASSERT_EQ(inWorld->particleCount(), 25);
  ASSERT_EQ(local->particleCount(), 25);
  for (int i = 0; i < 25; ++i) {
    const Vector3 want = emitter->transform().transformPoint(local->particles()[i].position);
    const Vector3 got = inWorld->particles()[i].position;
    // Positions are compared exactly, component by component, so spawning must give the same
    // floats as transformPoint. Velocity is only turned, not scaled, and gets a small tolerance.
    EXPECT_EQ(got.x, want.x) << i;
    EXPECT_EQ(got.y, want.y) << i;
    EXPECT_EQ(got.z, want.z) << i;
    const Vector3 v = emitter->transform().rotation() * local->particles()[i].velocity;
    EXPECT_NEAR((inWorld->particles()[i].velocity - v).magnitude(), 0.0f, 1e-5f) << i;
  }
}

// A system switched off by an earlier one's step in the same frame is not stepped in it; the
// others still are.
TEST_F(EffectsTest, ASystemSwitchedOffByAnEarlierOneInTheFrameIsNotStepped) {
  ParticleSystem* first = particles(false);
  first->stopAction = ParticleStopAction::Disable;
  ParticleSystem* below = particles();
  // As a child of the first system's node, this looping system goes inactive together with it. The
  // third system has no such parent and serves as the control.
  below->node().setParent(&first->node());
  ParticleSystem* aside = particles();
  frames(1);
  float belowBefore = 0, asideBefore = 0;
  // The times are taken just before each frame, so when the loop ends they date from before the
  // frame that switched the node off. The limit of 600 frames, about 10 s, ends the loop if that
  // does not happen.
  for (int i = 0; i < 600 && first->node().activeSelf(); ++i) {
    belowBefore = below->time();
    asideBefore = aside->time();
    frames(1);
  }
  ASSERT_FALSE(first->node().activeSelf());
  EXPECT_FALSE(below->isActiveAndEnabled());
  EXPECT_EQ(below->time(), belowBefore);
  EXPECT_GT(aside->time(), asideBefore);
}
