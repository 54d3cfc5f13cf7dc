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

TEST(MeshTest, PrimitivesHaveTheirUsualSizesAndSoundArrays) {
  struct Case {
    const char* what;
    PrimitiveType type;
    Vector3 size;
  };
  const Case cases[] = {
      {"cube", PrimitiveType::Cube, {1, 1, 1}},         {"sphere", PrimitiveType::Sphere, {1, 1, 1}},
      {"capsule", PrimitiveType::Capsule, {1, 2, 1}},   {"cylinder", PrimitiveType::Cylinder, {1, 2, 1}},
      {"plane", PrimitiveType::Plane, {10, 0, 10}},     {"quad", PrimitiveType::Quad, {1, 1, 0}},
  };
  for (const Case& k : cases) {
    auto m = Mesh::primitive(k.type);
    ASSERT_NE(m, nullptr) << k.what;
    Vector3 s = m->bounds().size();
    EXPECT_NEAR(s.x, k.size.x, 1e-3f) << k.what;
    EXPECT_NEAR(s.y, k.size.y, 1e-3f) << k.what;
    EXPECT_NEAR(s.z, k.size.z, 1e-3f) << k.what;
    EXPECT_EQ(m->bounds().center, Vector3::zero()) << k.what;
    EXPECT_GT(m->triangleCount(), 0) << k.what;
    EXPECT_EQ(m->indices.size() % 3, 0u) << k.what;
    EXPECT_EQ(m->normals.size(), m->vertices.size()) << k.what;
    EXPECT_EQ(m->uvs.size(), m->vertices.size()) << k.what;
    for (auto i : m->indices) ASSERT_LT(i, m->vertices.size()) << k.what;
    for (const Vector3& n : m->normals) ASSERT_NEAR(n.magnitude(), 1.0f, 1e-3f) << k.what;
  }
}

// Triangles wind clockwise seen from the side their normals face (left-handed, like the renderer).
TEST(MeshTest, WindingAgreesWithNormals) {
  for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule,
                          PrimitiveType::Cylinder, PrimitiveType::Plane, PrimitiveType::Quad}) {
    auto m = Mesh::primitive(t);
    int wrong = 0;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const Vector3& a = m->vertices[m->indices[i]];
      const Vector3& b = m->vertices[m->indices[i + 1]];
      const Vector3& c = m->vertices[m->indices[i + 2]];
      Vector3 face = Vector3::cross(b - a, c - a);
      if (face.sqrMagnitude() < 1e-12f) continue;  // degenerate pole triangles
      Vector3 avg = m->normals[m->indices[i]] + m->normals[m->indices[i + 1]] + m->normals[m->indices[i + 2]];
      if (Vector3::dot(face, avg) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << static_cast<int>(t);
  }
}

TEST(MeshTest, QuadFacesBackwardsAndPlaneFacesUp) {
  auto q = Mesh::quad();
  for (const Vector3& n : q->normals) EXPECT_EQ(n, Vector3::back());
  auto p = Mesh::plane();
  for (const Vector3& n : p->normals) EXPECT_EQ(n, Vector3::up());
}

TEST(MeshTest, RecalculatedBoundsAndNormalsFollowEdits) {
  Mesh m;
  m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  m.indices = {0, 1, 2};
  m.recalculateBounds();
  m.recalculateNormals();
  EXPECT_EQ(m.bounds().min(), Vector3(0, 0, 0));
  EXPECT_EQ(m.bounds().max(), Vector3(1, 1, 0));
  ASSERT_EQ(m.normals.size(), 3u);
  EXPECT_EQ(m.normals[0], Vector3::back());
  auto r = m.revision();
  m.markChanged();
  EXPECT_GT(m.revision(), r);
}

class PrimitiveTest : public WorldTest {};

TEST_F(PrimitiveTest, CreatePrimitiveMakesADrawnNodeWithWorldBounds) {
  Node* n = createPrimitive(world, PrimitiveType::Cube, "Box");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name, "Box");
  auto* r = n->get<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->mesh, nullptr);
  ASSERT_NE(r->sharedMaterial(), nullptr);
  EXPECT_EQ(r->sharedMaterial()->shader(), "Standard");
  n->transform().setPosition({2, 0, 0});
  n->transform().setLocalScale({2, 4, 2});
  Bounds b = r->worldBounds();
  EXPECT_EQ(b.center, Vector3(2, 0, 0));
  EXPECT_EQ(b.size(), Vector3(2, 4, 2));
  // Primitives of one kind share their mesh; all show up in the render lists.
  Node* n2 = createPrimitive(world, PrimitiveType::Cube, "Box2");
  EXPECT_EQ(n2->get<MeshRenderer>()->mesh, r->mesh);
  auto& rs = world.service<RenderService>();
  EXPECT_EQ(rs.renderers().size(), 2u);
  r->setEnabled(false);
  EXPECT_EQ(rs.renderers().size(), 1u);
}

TEST_F(PrimitiveTest, RotatedBoxGrowsToHoldTheTurnedMesh) {
  Node* n = createPrimitive(world, PrimitiveType::Cube, "Box");
  n->transform().setRotation(Quaternion::euler(0, 45, 0));
  Vector3 s = n->get<MeshRenderer>()->worldBounds().size();
  EXPECT_NEAR(s.x, std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(s.y, 1.0f, 1e-3f);
}

TEST(TextureTest, GeneratedPixels) {
  auto solid = Texture2D::solid(4, 2, Color::red());
  EXPECT_EQ(solid->width(), 4);
  EXPECT_EQ(solid->height(), 2);
  ASSERT_EQ(solid->pixels().size(), 8u);
  EXPECT_EQ(solid->getPixel(3, 1), Color32(255, 0, 0, 255));

  auto grad = Texture2D::verticalGradient(1, 3, Color::black(), Color::white());
  EXPECT_EQ(grad->getPixel(0, 0), Color32(0, 0, 0, 255));
  EXPECT_EQ(grad->getPixel(0, 2), Color32(255, 255, 255, 255));
  EXPECT_NEAR(grad->getPixel(0, 1).r, 128, 1);

  auto check = Texture2D::checker(4, 4, 2, Color::white(), Color::black());
  EXPECT_EQ(check->getPixel(0, 0), check->getPixel(1, 1));
  EXPECT_FALSE(check->getPixel(0, 0) == check->getPixel(2, 0));
  EXPECT_FALSE(check->getPixel(0, 0) == check->getPixel(0, 2));
  EXPECT_EQ(check->getPixel(0, 0), check->getPixel(2, 2));

  auto n1 = Texture2D::noise(16, 16, 7, Color::black(), Color::white());
  auto n2 = Texture2D::noise(16, 16, 7, Color::black(), Color::white());
  auto n3 = Texture2D::noise(16, 16, 8, Color::black(), Color::white());
  EXPECT_TRUE(n1->pixels() == n2->pixels());
  EXPECT_FALSE(n1->pixels() == n3->pixels());
}

TEST(TextureTest, WrapAndClampOutOfRange) {
  auto t = Texture2D::horizontalGradient(4, 1, Color::black(), Color::white());
  t->wrapMode = WrapMode::Repeat;
  EXPECT_EQ(t->getPixel(4, 0), t->getPixel(0, 0));
  EXPECT_EQ(t->getPixel(-1, 0), t->getPixel(3, 0));
  t->wrapMode = WrapMode::Clamp;
  EXPECT_EQ(t->getPixel(9, 0), t->getPixel(3, 0));
  EXPECT_EQ(t->getPixel(-5, 0), t->getPixel(0, 0));
  // Writing bumps the revision; a wrong-sized pixel list is refused.
  auto r = t->revision();
  t->setPixel(0, 0, Color32(1, 2, 3, 4));
  EXPECT_GT(t->revision(), r);
  EXPECT_EQ(t->getPixel(0, 0), Color32(1, 2, 3, 4));
  t->setPixels(std::vector<Color32>(3));
  EXPECT_EQ(t->getPixel(0, 0), Color32(1, 2, 3, 4));
}

TEST(TextureTest, RenderTextureResizeAndSprites) {
  RenderTexture rt(64, 32);
  auto r = rt.revision();
  rt.resize(128, 64);
  EXPECT_EQ(rt.width(), 128);
  EXPECT_GT(rt.revision(), r);

  auto tex = Texture2D::solid(200, 100, Color::white());
  auto whole = Sprite::create(tex);
  EXPECT_EQ(whole->rect, Rect(0, 0, 200, 100));
  EXPECT_EQ(whole->size(), Vector2(2, 1));
  auto part = Sprite::create(tex, Rect(50, 0, 100, 50));
  Rect uv = part->uvRect();
  EXPECT_FLOAT_EQ(uv.x, 0.25f);
  EXPECT_FLOAT_EQ(uv.width, 0.5f);
  EXPECT_FLOAT_EQ(uv.height, 0.5f);
}

TEST(CurveTest, EvaluatesPiecewiseLinearAndHoldsTheEnds) {
  Curve c({{0, 0.5f}, {1, 1.0f}});
  struct Case {
    float t, v;
  };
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
  EXPECT_FLOAT_EQ(d.evaluate(0.5f), 10.0f);
}

TEST(CurveTest, TextFormReadsBack) {
  Curve c({{0, 0.5f}, {1, 1}});
  std::string text = FieldTraits<Curve>::format(c);
  Curve back;
  ASSERT_TRUE(FieldTraits<Curve>::parse(back, text)) << text;
  ASSERT_EQ(back.keys.size(), 2u);
  EXPECT_FLOAT_EQ(back.evaluate(0.5f), 0.75f);
  Curve plain;
  EXPECT_TRUE(FieldTraits<Curve>::parse(plain, "0 1 2 3"));
  EXPECT_FLOAT_EQ(plain.evaluate(1), 2.0f);
  EXPECT_FALSE(FieldTraits<Curve>::parse(plain, "0 1 2"));
  EXPECT_FALSE(FieldTraits<Curve>::parse(plain, "a b"));
}
