// The character's rules that need no scene: the direction of the input, the speed of each
// direction and posture, and which footstep clip a surface gives.
#include <gtest/gtest.h>

#include <set>

#include "character/CharacterHelper.h"
#include "character/Controller.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "support/TestWorld.h"
#include "weapons/Surface.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using D = Controller::Direction;
using engine::Vector3;

// Checks how input becomes a direction, how direction and posture become a speed, and how a
// surface and a tag become a footstep clip. ClassifyDirection needs only a vector, while MoveSpeed
// reads the direction, sprint, crouch and divider stored on the Controller, so the tests set those
// fields before each call. PlayStepSound works on a Surface and an AudioSource, which the
// Footsteps fixture wires together.
TEST(ControllerRules, InputDirectionsClassifyBySign) {
  // Only the signs of x and z count: 0.3 and -0.2 give BackwardRight just as full-length input
  // would.
  const std::pair<Vector3, D> cases[] = {
      {{0, 0, 1}, D::Forward},       {{-1, 0, 1}, D::ForwardLeft},   {{1, 0, 1}, D::ForwardRight},
      {{0, 0, -1}, D::Backward},     {{-1, 0, -1}, D::BackwardLeft}, {{0.3f, 0, -0.2f}, D::BackwardRight},
      {{-1, 0, 0}, D::Left},         {{1, 0, 0}, D::Right},          {{0, 0, 0}, D::Stationary},
  };
  for (auto [v, d] : cases) EXPECT_EQ(Controller::ClassifyDirection(v), d) << v.x << "," << v.z;
}

class Speeds : public testing_support::WorldTest {
 protected:
  Controller* c = world.createNode("Walker")->add<Controller>();
};

// Forward diagonals take the forward speed; sideways and backward diagonals share the numbers of
// backward. Stationary gives 0 even with sprint on.
TEST_F(Speeds, EachDirectionAndPostureHasItsSpeed) {
  struct Case {
    D direction;
    bool sprint, crouch;
    float speed;
  } cases[] = {
      {D::Forward, false, false, 4},       {D::ForwardLeft, false, false, 4}, {D::Backward, false, false, 3},
      {D::Left, false, false, 3},          {D::Forward, true, false, 8},      {D::BackwardRight, true, false, 6},
      {D::Right, true, false, 6},          {D::Forward, false, true, 2},      {D::Backward, false, true, 1.5f},
      {D::Left, false, true, 1.5f},        {D::Stationary, true, false, 0},
  };
  CharacterHelper::Speeds s;
  for (const Case& k : cases) {
    c->MoveDirection = k.direction;
    c->isSprint = k.sprint;
    c->isCrouch = k.crouch;
    // Set back on each pass, since the previous case left the divider at 2.
    c->speedDivider = 1;
    EXPECT_FLOAT_EQ(c->MoveSpeed(s), k.speed) << static_cast<int>(k.direction);
    c->speedDivider = 2;
    EXPECT_FLOAT_EQ(c->MoveSpeed(s), k.speed / 2) << static_cast<int>(k.direction);
  }
}

class Footsteps : public testing_support::WorldTest {
 protected:
  Footsteps() {
    // Holds back the components' start until the constructor ends, so the Surface already has its
    // Material when it copies the sounds.
    engine::World::BuildScope scope(world);
    params = std::make_shared<SurfaceParameters>();
    a = engine::AudioClip::click(1000);
    b = engine::AudioClip::click(2000);
    // Tag 0 has two clips and tag 1 exists without any; enemies have tag 0 only.
    params->CharacterFootstepsSounds = {FootstepsSounds{{a, b}}, FootstepsSounds{}};
    params->EnemyFootstepsSounds = {FootstepsSounds{{b}}};
    ground = world.createNode("Ground");
    surface = ground->add<Surface>();
    surface->Material = params;
    source = world.createNode("Feet")->add<engine::AudioSource>();
    source->playOnAwake = false;
  }
  std::shared_ptr<SurfaceParameters> params;
  std::shared_ptr<engine::AudioClip> a, b;
  engine::Node* ground;
  Surface* surface;
  engine::AudioSource* source;
};

TEST_F(Footsteps, ASurfaceCopiesItsSoundsFromItsParameters) {
  ASSERT_EQ(surface->CharacterFootstepsSounds.size(), 2u);
  EXPECT_EQ(surface->CharacterFootstepsSounds[0].FootstepsAudios.size(), 2u);
  EXPECT_EQ(surface->EnemyFootstepsSounds[0].FootstepsAudios[0], b);
}

TEST_F(Footsteps, EitherClipOfTheTagPlaysAtMostAtFullVolume) {
  // With an even choice, 40 plays miss one of the two clips about twice in 10^12 runs.
  std::set<const engine::AudioClip*> heard;
  for (int i = 0; i < 40; ++i) {
    CharacterHelper::PlayStepSound(surface, source, 0, 1.7f, "character");
    heard.insert(source->clip.get());
    EXPECT_TRUE(source->clipPlaying());
    // The requested 1.7 is capped at 1, while the 0.4 below passes unchanged.
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
  }
  EXPECT_EQ(heard, (std::set<const engine::AudioClip*>{a.get(), b.get()}));
  CharacterHelper::PlayStepSound(surface, source, 0, 0.4f, "enemy");
  EXPECT_EQ(source->clip, b);
  EXPECT_FLOAT_EQ(source->volume, 0.4f);
}

TEST_F(Footsteps, NoClipMeansNoSound) {
  // An empty clip list, a tag past the end, a negative tag, and a tag beyond the shorter enemy
  // list.
  struct Case {
    int tag;
    const char* type;
  } cases[] = {{1, "character"}, {5, "character"}, {-1, "character"}, {1, "enemy"}};
  for (const Case& k : cases) {
    source->clip = nullptr;
    CharacterHelper::PlayStepSound(surface, source, k.tag, 1, k.type);
    EXPECT_EQ(source->clip, nullptr) << k.tag << " " << k.type;
  }
  surface->Material = nullptr;  // a surface without parameters plays nothing
  CharacterHelper::PlayStepSound(surface, source, 0, 1, "character");
  EXPECT_EQ(source->clip, nullptr);
  // A null surface or source must simply return; reaching the end is the check.
  CharacterHelper::PlayStepSound(nullptr, source, 0, 1, "character");
  CharacterHelper::PlayStepSound(surface, nullptr, 0, 1, "character");
}

}  // namespace
