/*
 * Checks meshes, primitives, textures, sprites and curves against values small enough to work out
 * by hand. The mesh and texture tests change an object and then look for a higher revision, the
 * number that tells of a change. The curve tests go from key lists to evaluated values, then
 * through the text form and back. The rotated box needs a world and a node; the other tests build
 * their objects directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Curve.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

TEST(MeshTest, QuadFacesBackwardsAndPlaneFacesUp) {
  auto q = Mesh::quad();
  for (const Vector3& n : q->normals) EXPECT_EQ(n, Vector3::back());
  auto p = Mesh::plane();
  for (const Vector3& n : p->normals) EXPECT_EQ(n, Vector3::up());
}

TEST(MeshTest, RecalculatedBoundsAndNormalsFollowEdits) {
  Mesh m;
  // The edges from the first corner are (0, 1, 0) and (1, 0, 0); their cross product is (0, 0,
  // -1), so this index order must give back(). Swapping two indices would turn the normal round.
  m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  m.indices = {0, 1, 2};
  m.recalculateBounds();
  m.recalculateNormals();
  EXPECT_EQ(m.bounds().min(), Vector3(0, 0, 0));
  EXPECT_EQ(m.bounds().max(), Vector3(1, 1, 0));
  ASSERT_EQ(m.normals.size(), 3u);
  EXPECT_EQ(m.normals[0], Vector3::back());
  // Read after both recalculations, so the rise below is owed to markChanged() alone.
  auto r = m.revision();
  m.markChanged();
  EXPECT_GT(m.revision(), r);
}

class PrimitiveTest : public WorldTest {};

TEST_F(PrimitiveTest, RotatedBoxGrowsToHoldTheTurnedMesh) {
  Node* n = createPrimitive(world, PrimitiveType::Cube, "Box");
  n->transform().setRotation(Quaternion::euler(0, 45, 0));
  Vector3 s = n->get<MeshRenderer>()->worldBounds().size();
  // Turned 45 degrees, a unit cube spans cos 45 + sin 45 = 1.414 along x; its height along the
  // turning axis stays 1.
  EXPECT_NEAR(s.x, std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(s.y, 1.0f, 1e-3f);
}

TEST(TextureTest, WholePixelListsMustFit) {
  auto t = Texture2D::solid(2, 2, Color::black());
  std::vector<Color32> four(4, Color32(1, 2, 3, 4));
  t->setPixels(std::vector<Color32>(3, Color32(9, 9, 9, 9)));  // wrong size: refused
  EXPECT_EQ(t->getPixel(1, 1), Color32(0, 0, 0, 255));
  // Taken after the refused call, so the later comparison covers the accepted list only.
  auto r = t->revision();
  t->setPixels(four);
  EXPECT_EQ(t->getPixel(1, 1), Color32(1, 2, 3, 4));
  EXPECT_GT(t->revision(), r);
  t->fill(Color32(5, 5, 5, 5));
  EXPECT_EQ(t->getPixel(0, 0), Color32(5, 5, 5, 5));
}

TEST(TextureTest, RenderTextureResizeAndSpriteSize) {
  RenderTexture rt(64, 32);
  auto r = rt.revision();
  rt.resize(128, 64);
  EXPECT_EQ(rt.width(), 128);
  EXPECT_GT(rt.revision(), r);

  rt.resize(0, 0);  // never below one pixel
  EXPECT_EQ(rt.width(), 1);
  EXPECT_EQ(rt.height(), 1);

  // Sprite size in metres at the default 100 pixels a metre.
  auto whole = Sprite::create(Texture2D::solid(200, 100, Color::white()));
  EXPECT_EQ(whole->size(), Vector2(2, 1));
}

TEST(CurveTest, EvaluatesBetweenKeysAndHoldsTheEnds) {
  Curve c({{0, 0.5f}, {1, 1.0f}});
  struct Case {
    float t, v;
  };
  // Times -1 and 3 lie outside the keys and take the nearest key's value. Time 0.5 is halfway in
  // time and, by symmetry, in value: 0.75.
  const Case cases[] = {{-1, 0.5f}, {0, 0.5f}, {0.5f, 0.75f}, {1, 1.0f}, {3, 1.0f}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(c.evaluate(k.t), k.v) << k.t;
  EXPECT_FLOAT_EQ(Curve().evaluate(0.3f), 0.0f);
  EXPECT_FLOAT_EQ(Curve::constant(2).evaluate(9), 2.0f);
  // Keys added out of order are sorted; a key at an existing time replaces it.
  Curve d;
  d.addKey(1, 10);
  d.addKey(0, 0);
  d.addKey(1, 20);
  ASSERT_EQ(d.keys.size(), 2u);
  // Halfway from 0 to the replacing 20 is 10; had the first value 10 stayed, this would give 5.
  EXPECT_FLOAT_EQ(d.evaluate(0.5f), 10.0f);
}

TEST(CurveTest, KeysAreHermiteWithFlatTangentsUnlessGivenSlopes) {
  // The head-bobbing walk curve: flat at its keys, so it eases in and out of each.
  Curve walk({{0, -1}, {0.5f, 1}, {1, -1}});
  EXPECT_FLOAT_EQ(walk.evaluate(0.25f), 0.0f);
  // A quarter of the way, 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, and -1 + 2 * 0.15625 = -0.6875.
  EXPECT_FLOAT_EQ(walk.evaluate(0.125f), -0.6875f);  // smoothstep, not the straight -0.5
  EXPECT_NEAR((walk.evaluate(0.501f) - walk.evaluate(0.499f)) / 0.002f, 0.0f, 0.02f);
  // Slopes given: a straight line stays straight.
  Curve line = Curve::linear(0, 0, 2, 4);
  // Flat tangents would give 0.625 here, so the slopes are really used.
  EXPECT_FLOAT_EQ(line.evaluate(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(line.evaluate(1.5f), 3.0f);
  // An infinite slope holds the value up to the next key.
  Curve step({{0, 1, 0, INFINITY}, {1, 5}});
  EXPECT_FLOAT_EQ(step.evaluate(0.99f), 1.0f);
  EXPECT_FLOAT_EQ(step.evaluate(1.0f), 5.0f);
}

TEST(CurveTest, CurvesAndKeysCompareByValue) {
  auto idle = [](float a, float d) { return Curve({{0, -a / 3}, {d, a / 3}, {2 * d, -a / 3}}); };
  EXPECT_EQ(idle(0.7f, 1.3f), idle(0.7f, 1.3f));
  EXPECT_NE(idle(0.7f, 1.3f), idle(0.7f, 1.2f));
  // Slopes left out are zero, and the next line shows that a slope counts in equality.
  EXPECT_EQ((Keyframe{1, 2}), (Keyframe{1, 2, 0, 0}));
  EXPECT_NE((Keyframe{1, 2}), (Keyframe{1, 2, 0, 1}));
}

TEST(CurveTest, TextFormReadsBack) {
  Curve c({{0, 0.5f}, {1, 1}});
  std::string text = FieldTraits<Curve>::format(c);
  Curve back;
  ASSERT_TRUE(FieldTraits<Curve>::parse(back, text)) << text;
  ASSERT_EQ(back.keys.size(), 2u);
  EXPECT_FLOAT_EQ(back.evaluate(0.5f), 0.75f);
  Curve plain;
  // Bare numbers pair up as time and value: (0, 1) and (2, 3), hence 2 at time 1. An odd count
  // cannot pair up and is refused.
  EXPECT_TRUE(FieldTraits<Curve>::parse(plain, "0 1 2 3"));
  EXPECT_FLOAT_EQ(plain.evaluate(1), 2.0f);
  EXPECT_FALSE(FieldTraits<Curve>::parse(plain, "0 1 2"));
  Curve sloped({{0, 0, 1, 1}, {1, 1, 1, 1}});
  text = FieldTraits<Curve>::format(sloped);
  EXPECT_EQ(text, "[(0, 0, 1, 1), (1, 1, 1, 1)]");
  ASSERT_TRUE(FieldTraits<Curve>::parse(back, text));
  // back still held the earlier curve's keys, so equality also shows that parse replaces them.
  EXPECT_EQ(back, sloped);
  // A bracketed key with three numbers is refused; two and four are accepted above.
  EXPECT_FALSE(FieldTraits<Curve>::parse(plain, "[(0, 1, 2)]"));
  EXPECT_FALSE(FieldTraits<Curve>::parse(plain, "[(0, 1), 7]"));
  EXPECT_FALSE(FieldTraits<Curve>::parse(plain, "a b"));
}

TEST(TextureTest, SampleBlendsBetweenPixelCentres) {
  // Two pixels across put the centres at u = 0.25 and u = 0.75.
  auto t = Texture2D::horizontalGradient(2, 1, Color::black(), Color::white());
  t->wrapMode = WrapMode::Clamp;
  EXPECT_NEAR(t->sample(0.25f, 0.5f).r, 0.0f, 1e-5f);  // the first pixel's centre
  EXPECT_NEAR(t->sample(0.5f, 0.5f).r, 0.5f, 1e-5f);
  EXPECT_NEAR(t->sample(0.75f, 0.5f).r, 1.0f, 1e-5f);
  EXPECT_NEAR(t->sample(1.0f, 0.5f).r, 1.0f, 1e-5f);  // clamped past the edge
  t->wrapMode = WrapMode::Repeat;
  EXPECT_NEAR(t->sample(1.0f, 0.5f).r, 0.5f, 1e-5f);  // halfway back to the first pixel
}
