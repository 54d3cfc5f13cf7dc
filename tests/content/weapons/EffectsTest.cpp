// The effect templates: a copy plays and is gone after its time; lights, lines and decals fade
// on the way; the templates themselves stay for the next copy.
#include <gtest/gtest.h>

#include <string>

#include "content/weapons/EffectLifetime.h"
#include "content/weapons/Effects.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Tests here spawn copies by template name, step the world with frames() and seconds(), then read
// the Ref to learn whether the copy is still there. Raw component pointers taken from a copy give
// no such signal, so the Ref is checked before they are read late in an effect's life.
class Effects : public testing_support::WorldTest {
 protected:
  // A copy played at the origin, seen through a reference that reads null once it is removed.
  Ref<Node> play(const char* name) {
    Node* t = content::effectTemplate(world, name);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. The early return keeps an unknown name from being dereferenced.
    EXPECT_NE(t, nullptr) << name;
    if (!t) return nullptr;
    return world.instantiate(*t, Vector3{0, 1, 0}, Quaternion::identity());
  }
};

// Sums over the whole subtree, so an effect built from several particle systems counts as one. The
// node must still exist when this is called.
int particlesUnder(Node* n) {
  int count = 0;
  for (ParticleSystem* ps : n->getAllInChildren<ParticleSystem>()) count += ps->particleCount();
  return count;
}

TEST_F(Effects, EveryEffectRemovesItselfAfterItsTime) {
  struct Case {
    const char* name;
    // Both ages count from the moment the copy is made, in seconds. The gap between them is the
    // tolerance for the removal.
    float alive;     // still there at this age
    float gone;      // removed by this age
    bool particles;  // shows particles early on
  };
  const Case cases[] = {
      {"Muzzle Flash", 0.03f, 0.2f, true},   {"Muzzle Flash Large", 0.03f, 0.2f, true},
      {"Tracer", 0.05f, 0.3f, false},        {"Sparks Metal", 0.1f, 1.5f, true},
      {"Sparks Road", 0.1f, 1.5f, true},     {"Sparks Ground", 0.1f, 1.6f, true},
      {"Sparks Flesh", 0.1f, 1.5f, true},    {"Bullet Hole", 11.5f, 12.3f, false},
      {"Blood Splash", 0.1f, 1.5f, true},    {"Blood Decal", 14.5f, 15.3f, false},
      {"Explosion", 1.5f, 4.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* templ = content::effectTemplate(world, c.name);
    Ref<Node> copy = play(c.name);
    ASSERT_NE(copy.get(), nullptr);
    // Three frames at 60 per second take 0.05 s, which is subtracted from the wait below. For
    // Sparks Metal that leaves 0.05 s to reach age 0.1, then 1.4 s more to reach 1.5.
    frames(3);
    if (c.particles) {
      EXPECT_GT(particlesUnder(copy), 0);
    }
    seconds(c.alive - 3.0f / 60.0f);
    EXPECT_NE(copy.get(), nullptr) << "gone too soon";
    seconds(c.gone - c.alive);
    EXPECT_EQ(copy.get(), nullptr) << "still there";
    // The template is untouched: the next copy plays the same.
    EXPECT_FALSE(templ->isDestroyed());
    // Compares node identity: looking the name up again must return the same template, not a
    // rebuilt one.
    EXPECT_EQ(content::effectTemplate(world, c.name), templ);
  }
}

TEST_F(Effects, ShellCasingsStayUntilTheirOwnScriptRemovesThem) {
  for (const char* name : {"Shell Pistol", "Shell Rifle", "Shell Shotgun"}) {
    Ref<Node> shell = play(name);
    // Longer than any removal age in the table above, whose latest is 15.3 s, so a casing given an
    // effect's lifetime would be caught.
    seconds(20.0f);
    EXPECT_NE(shell.get(), nullptr) << name;
  }
}

TEST_F(Effects, FlashesFadeOutBeforeTheyGo) {
  Ref<Node> flash = play("Muzzle Flash");
  Light* light = flash->getInChildren<Light>();
  ASSERT_NE(light, nullptr);
  // The first frame lets the copy's scripts run, so the starting value is the one really shown.
  // The later check is relative to it and survives a change of brightness.
  frames(1);
  const float start = light->intensity;
  EXPECT_GT(start, 1.0f);
  seconds(0.06f);
  // The light belongs to the copy, so the copy must be known to exist before the raw pointer is
  // read again, about 0.08 s into its life.
  ASSERT_NE(flash.get(), nullptr);
  EXPECT_LT(light->intensity, start * 0.5f);

  // The explosion's own flash goes long before its smoke.
  Ref<Node> blast = play("Explosion");
  // Refers to the child node itself, because the flash is removed separately while its parent
  // lives on. The readings fall at about 0.27 s, where it must have dimmed, and 0.67 s, where it
  // must be gone.
  Ref<Node> blastLight = &blast->transform().find("Flash")->node();
  frames(1);
  const float peak = blastLight->get<Light>()->intensity;
  seconds(0.25f);
  EXPECT_LT(blastLight->get<Light>()->intensity, peak * 0.6f);
  seconds(0.4f);
  EXPECT_EQ(blastLight.get(), nullptr);
  EXPECT_NE(blast.get(), nullptr);
}

TEST_F(Effects, TracersAndDecalsFadeWithTheirTime) {
  Ref<Node> tracer = play("Tracer");
  auto* line = tracer->get<LineRenderer>();
  ASSERT_EQ(line->positionCount(), 2);
  frames(1);
  // Each end is compared with its own starting alpha, since the two ends may start at different
  // strengths.
  const float a0 = line->colors.start.a, b0 = line->colors.end.a;
  seconds(0.06f);
  EXPECT_LT(line->colors.start.a, a0 * 0.7f);
  EXPECT_LT(line->colors.end.a, b0 * 0.7f);

  Ref<Node> hole = play("Bullet Hole");
  auto* decal = hole->get<DecalProjector>();
  ASSERT_NE(decal, nullptr);
  ASSERT_NE(decal->material, nullptr);
  EXPECT_EQ(decal->material->shader(), shaders::kDecal);
  // A hole lasting about 12 s with a two-second fade begins to fade near 10 s. At 9 s it is still
  // at full strength, and at 11 s it is about half faded, under the 0.6 limit.
  seconds(9.0f);
  EXPECT_FLOAT_EQ(decal->fadeFactor, 1.0f) << "full strength until its last two seconds";
  seconds(2.0f);
  EXPECT_LT(decal->fadeFactor, 0.6f);
}

TEST_F(Effects, TheExplosionSoundsWhenItGoesOff) {
  Ref<Node> blast = play("Explosion");
  // The test never starts the sound itself, so the copy has to do so by the end of its first
  // frame.
  frames(1);
  auto* audio = blast->get<AudioSource>();
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(audio->clip, nullptr);
  EXPECT_TRUE(audio->isPlaying());
  EXPECT_EQ(audio->spatialBlend, 1.0f);
}

TEST_F(Effects, AnEffectLifetimeRemovesItsNodeOnGameTime) {
  Node* n = world.createNode("Smoke");
  auto* life = n->add<content::EffectLifetime>();
  life->lifetime = 0.5f;
  Ref<Node> ref = n;
  // Frozen time (a paused game) holds it.
  world.time().timeScale = 0.0f;
  // Four times the lifetime passes in frames with the time scale at zero, so a countdown on
  // unscaled time would fail here.
  seconds(2.0f);
  EXPECT_NE(ref.get(), nullptr);
  world.time().timeScale = 1.0f;
  // None of the frozen time may count, so the full 0.5 s is still to run. The extra 0.05 s allows
  // three frames for the removal.
  seconds(0.55f);
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(Effects, BloodAndThePathHaveTheirTextures) {
  auto blood = content::bloodTextures();
  ASSERT_EQ(blood.size(), 3u);
  for (auto& t : blood) {
    auto* tex = dynamic_cast<Texture2D*>(t.get());
    ASSERT_NE(tex, nullptr);
    // A splat: opaque in the middle, clear in the corners.
    EXPECT_GT(tex->getPixel(tex->width() / 2, tex->height() / 2).a, 150);
    EXPECT_EQ(tex->getPixel(0, 0).a, 0);
  }
  EXPECT_NE(blood[0], blood[1]);

  auto path = content::trajectoryLineMaterial();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->shader(), shaders::kLine);
  auto* dots = dynamic_cast<Texture2D*>(path->mainTexture().get());
  ASSERT_NE(dots, nullptr);
  // Dots and gaps along the middle row.
  int changes = 0;
  // Starts from the first pixel's state, so the loop counts only real transitions and not the
  // row's beginning.
  bool was = dots->getPixel(0, dots->height() / 2).a > 128;
  for (int x = 1; x < dots->width(); ++x) {
    bool is = dots->getPixel(x, dots->height() / 2).a > 128;
    // The comparison adds 0 or 1. A clear, dot, dot, clear run gives two changes, so the 20
    // required below mean about ten dots along the row.
    changes += is != was;
    was = is;
  }
  EXPECT_GE(changes, 20);
}

// Asks for the template directly, since play() would record a failure for the null that is
// expected here.
TEST_F(Effects, OtherNamesAreNoEffect) { EXPECT_EQ(content::effectTemplate(world, "Smoke Grenade"), nullptr); }

}  // namespace
