/*
 * Checks materials, renderers, primitive meshes, textures and sprites, together with the render
 * service that lists what is drawn. Renderers share a material until one asks for its own, and the
 * first tests follow that copy through sharing, cloning and resetting. The mesh tests verify the
 * geometry from its raw vertices and indices. The draw-list tests compare the service's list with
 * one the test keeps itself. Texture and sprite tests need no world and check single pixels and
 * rectangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

class MaterialTest : public WorldTest {
 protected:
  MeshRenderer* makeRenderer(const char* name, std::shared_ptr<Material> m) {
    auto* r = world.createNode(name)->add<MeshRenderer>();
    // Handing the same pointer to two calls makes both renderers share one material, which the
    // copy test relies on.
    r->setSharedMaterial(std::move(m));
    return r;
  }
};

TEST_F(MaterialTest, OwnCopyOnRequestLeavesTheSharedMaterialAlone) {
  auto shared = std::make_shared<Material>("Standard");
  shared->name = "Rock";
  shared->setColor(Color::gray());
  MeshRenderer* a = makeRenderer("A", shared);
  MeshRenderer* b = makeRenderer("B", shared);

  // Reading the shared slot never copies.
  EXPECT_EQ(a->sharedMaterial(), shared);
  // The first request copies the shared material and puts the copy in the renderer's slot, so from
  // here on the shared getter returns that copy too.
  Material& own = a->material();
  own.setColor(Color::red());
  EXPECT_EQ(own.name, "Rock (Instance)");
  EXPECT_NE(a->sharedMaterial(), shared);
  EXPECT_EQ(a->sharedMaterial().get(), &own);
  EXPECT_EQ(shared->color(), Color::gray());
  EXPECT_EQ(b->sharedMaterial()->color(), Color::gray());
  // The second request returns the same copy.
  EXPECT_EQ(&a->material(), &own);

  // Changing the shared material reaches every renderer still sharing it.
  shared->setColor(Color::blue());
  EXPECT_EQ(b->sharedMaterial()->color(), Color::blue());
  EXPECT_EQ(a->material().color(), Color::red());

  // Setting a shared material again drops the own copy.
  a->setSharedMaterial(shared);
  EXPECT_EQ(a->sharedMaterial(), shared);
  // Asking again copies anew, because the shared material itself must not be handed out for
  // editing.
  EXPECT_NE(&a->material(), shared.get());
}

TEST_F(MaterialTest, CopiedRendererMakesItsOwnCopyAgain) {
  auto shared = std::make_shared<Material>();
  Node* tmpl = world.createTemplate("Tmpl");
  auto* r = tmpl->add<MeshRenderer>();
  r->setSharedMaterial(shared);
  // Gives the template a copy of its own before cloning. The clone receives the same pointer but
  // not the ownership, so its first request has to copy again or it would recolour the template.
  r->material().setColor(Color::green());
  Node* clone = world.instantiate(*tmpl);
  auto* cr = clone->get<MeshRenderer>();
  // The clone starts out sharing the template's copy, then takes one of its own.
  EXPECT_EQ(cr->sharedMaterial(), r->sharedMaterial());
  cr->material().setColor(Color::yellow());
  EXPECT_EQ(r->sharedMaterial()->color(), Color::green());
  EXPECT_EQ(cr->sharedMaterial()->color(), Color::yellow());
}

TEST_F(MaterialTest, RendererWithoutMaterialGetsADefaultOne) {
  auto* r = world.createNode("Bare")->add<MeshRenderer>();
  EXPECT_EQ(r->sharedMaterial(), nullptr);
  // With an empty slot there is nothing to copy, so the request creates a Standard material and
  // stores it in the slot.
  EXPECT_EQ(r->material().shader(), "Standard");
  EXPECT_NE(r->sharedMaterial(), nullptr);
}

TEST_F(MaterialTest, NamedPropertiesKeywordsAndQueue) {
  Material m("Standard");
  EXPECT_FALSE(m.hasProperty("_SrcBlend"));
  // A missing property reads as 0 and does not come into being by being read.
  EXPECT_EQ(m.getInt("_SrcBlend"), 0);
  m.setInt("_SrcBlend", 5);
  m.setFloat("_Glossiness", 0.25f);
  m.setColor("_EmissionColor", Color::red());
  m.setVector("_Tiling", {2, 3, 0, 0});
  EXPECT_EQ(m.getInt("_SrcBlend"), 5);
  EXPECT_EQ(m.getFloat("_SrcBlend"), 5.0f);  // ints read as floats too
  EXPECT_EQ(m.getFloat("_Glossiness"), 0.25f);
  EXPECT_EQ(m.getColor("_EmissionColor"), Color::red());
  EXPECT_EQ(m.getVector("_Tiling"), Vector4(2, 3, 0, 0));
  m.setInt("_SrcBlend", 1);
  EXPECT_EQ(m.getInt("_SrcBlend"), 1);
  // Setting the same name twice replaces the value. The float, colour and vector set above are not
  // counted among the ints.
  EXPECT_EQ(m.ints().size(), 1u);

  m.enableKeyword("_ALPHABLEND_ON");
  m.enableKeyword("_ALPHABLEND_ON");
  EXPECT_TRUE(m.isKeywordEnabled("_ALPHABLEND_ON"));
  EXPECT_EQ(m.keywords().size(), 1u);
  m.disableKeyword("_ALPHABLEND_ON");
  // Disabling a keyword that was not enabled is allowed and does nothing.
  m.disableKeyword("_NEVER_ON");
  EXPECT_FALSE(m.isKeywordEnabled("_ALPHABLEND_ON"));

  auto before = m.revision();
  m.setRenderQueue(3000);
  EXPECT_GT(m.revision(), before);
  EXPECT_EQ(m.renderQueue(), 3000);
  // A queue of -1 drops the override and returns to the shader's own queue, which is geometry for
  // Standard.
  m.setRenderQueue(-1);
  EXPECT_EQ(m.renderQueue(), queues::kGeometry);

  auto tex = Texture2D::solid(2, 2, Color::white());
  m.setTexture("_MainTex", tex);
  EXPECT_EQ(m.mainTexture(), tex);
  EXPECT_EQ(m.getTexture("_MainTex"), tex);
}

TEST_F(MaterialTest, ShadersBringTheirOwnQueue) {
  const struct {
    const char* shader;
    int queue;
  } cases[] = {{"Standard", queues::kGeometry}, {"Unlit", queues::kGeometry}, {"Skybox", queues::kBackground},
               {"Transparent", queues::kTransparent}, {"Sprite", queues::kTransparent},
               {"Particles", queues::kTransparent}, {"SomethingElse", queues::kGeometry}};
  // The last row shows that an unknown shader name falls back to the geometry queue.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shader);
    EXPECT_EQ(Material(c.shader).renderQueue(), c.queue);
  }
}

TEST_F(MaterialTest, SceneSkyAndAmbientResetWithANewScene) {
  auto& rs = world.service<RenderService>();
  rs.settings.skybox = std::make_shared<Material>("Skybox");
  rs.settings.ambientColor = Color::red();
  world.unloadScene();
  EXPECT_EQ(rs.settings.skybox, nullptr);
  EXPECT_NE(rs.settings.ambientColor, Color::red());
}

// ---- meshes ----

struct PrimitiveCase {
  PrimitiveType type;
  const char* name;
  // Expected extent of the bounds. Flat shapes have a 0 on one axis: y for the plane, z for the
  // quad.
  Vector3 size;
};

const PrimitiveCase kPrimitives[] = {
    {PrimitiveType::Cube, "Cube", {1, 1, 1}},          {PrimitiveType::Sphere, "Sphere", {1, 1, 1}},
    {PrimitiveType::Capsule, "Capsule", {1, 2, 1}},    {PrimitiveType::Cylinder, "Cylinder", {1, 2, 1}},
    {PrimitiveType::Plane, "Plane", {10, 0, 10}},      {PrimitiveType::Quad, "Quad", {1, 1, 0}},
};

TEST(MeshTest, PrimitivesHaveTheirSizeAndFaceOutwards) {
  for (const auto& c : kPrimitives) {
    SCOPED_TRACE(c.name);
    auto m = Mesh::primitive(c.type);
    EXPECT_EQ(m->name, c.name);
    // Normals and texture coordinates run parallel to the vertices, one index addressing all
    // three.
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    ASSERT_EQ(m->uvs.size(), m->vertices.size());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_GT(m->triangleCount(), 0);
    Vector3 size = m->bounds().size();
    EXPECT_NEAR(size.x, c.size.x, 1e-3f);
    EXPECT_NEAR(size.y, c.size.y, 1e-3f);
    EXPECT_NEAR(size.z, c.size.z, 1e-3f);
    EXPECT_EQ(m->bounds().center, Vector3::zero());
    // Wrong faces are counted and checked once per shape, so a flipped mesh gives one failure
    // instead of one per triangle.
    int inward = 0;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      // Indices are checked before they are used, since the lines below read the vertices without
      // a range check.
      for (int k = 0; k < 3; ++k) ASSERT_LT(m->indices[i + k], m->vertices.size());
      const Vector3& a = m->vertices[m->indices[i]];
      const Vector3& b = m->vertices[m->indices[i + 1]];
      const Vector3& d = m->vertices[m->indices[i + 2]];
      Vector3 face = Vector3::cross(b - a, d - a);
      // The cross product gives the side the winding faces, compared here with the first corner's
      // normal. A triangle without area gives 0 and counts as inward, so these meshes must not
      // contain any.
      if (Vector3::dot(face, m->normals[m->indices[i]]) <= 0.0f) ++inward;
    }
    EXPECT_EQ(inward, 0);
    for (const Vector3& n : m->normals) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f);
  }
}

TEST(MeshTest, ClosedPrimitivesPutTheirFacesOnTheOutside) {
  // For convex closed shapes every face's normal points away from the centre.
  for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder}) {
    auto m = Mesh::primitive(t);
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      const Vector3& a = m->vertices[m->indices[i]];
      const Vector3& b = m->vertices[m->indices[i + 1]];
      const Vector3& c = m->vertices[m->indices[i + 2]];
      Vector3 face = Vector3::cross(b - a, c - a);
      // The cross product's length is twice the triangle's area. Near zero its direction is
      // rounding noise, so such slivers are skipped.
      if (face.sqrMagnitude() < 1e-12f) continue;
      // The shapes are centred on the origin, so the mean of the corners is also the direction
      // from the centre to the face.
      ASSERT_GT(Vector3::dot(face, (a + b + c) / 3.0f), 0.0f) << m->name << " triangle " << i / 3;
    }
  }
}

TEST(MeshTest, RecalculatedNormalsMatchTheWinding) {
  auto m = Mesh::quad();
  // Emptied first, so that the normals checked below can only come from the recalculation.
  m->normals.clear();
  m->recalculateNormals();
  for (const Vector3& n : m->normals) EXPECT_EQ(n, Vector3::back());
}

TEST_F(MaterialTest, CreatePrimitiveGivesAMeshRendererWithTheDefaultMaterial) {
  Node* n = createPrimitive(world, PrimitiveType::Cube, "Box");
  EXPECT_EQ(n->name, "Box");
  auto* r = n->get<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  auto& rs = world.service<RenderService>();
  // The mesh and material are the service's shared objects, not fresh ones per primitive.
  EXPECT_EQ(r->mesh, rs.primitiveMesh(PrimitiveType::Cube));
  EXPECT_EQ(r->sharedMaterial(), rs.defaultMaterial());
  EXPECT_NE(std::find(rs.renderers().begin(), rs.renderers().end(), r), rs.renderers().end());

  n->transform().setPosition({1, 2, 3});
  n->transform().setLocalScale({2, 4, 2});
  // A quarter turn about y swaps the x and z extents. Both are 2 here, so the unit cube's box
  // stays 2 wide and 4 high.
  n->transform().setEulerAngles({0, 90, 0});
  Bounds b = r->worldBounds();
  EXPECT_EQ(b.center, Vector3(1, 2, 3));
  EXPECT_NEAR(b.size().x, 2, 1e-4f);
  EXPECT_NEAR(b.size().y, 4, 1e-4f);

  // Disabled renderers leave the draw list.
  r->setEnabled(false);
  EXPECT_EQ(std::find(rs.renderers().begin(), rs.renderers().end(), r), rs.renderers().end());
}

TEST_F(MaterialTest, TheDrawListKeepsEnablingOrderWhileObjectsComeAndGo) {
  // Like pooled pursuers: objects switched off and on again many times over.
  auto& rs = world.service<RenderService>();
  std::vector<Node*> nodes;
  for (int i = 0; i < 40; ++i) nodes.push_back(createPrimitive(world, PrimitiveType::Cube, "R" + std::to_string(i)));
  const size_t before = rs.renderers().size();
  // A separate copy that the loop updates by the expected rule: leaving removes the entry, coming
  // back appends it at the end.
  std::vector<Renderer*> expected(rs.renderers().begin(), rs.renderers().end());
  for (int round = 0; round < 50; ++round) {
    // 7 and 40 share no factor, so the first 40 rounds reach each node once (0, 7, 14, ... 35, 2,
    // ...) and the last 10 revisit some.
    Node* n = nodes[static_cast<size_t>((round * 7) % 40)];
    n->setActive(false);
    Renderer* r = n->get<Renderer>();
    expected.erase(std::find(expected.begin(), expected.end(), r));
    if (round % 3 == 0) {
      // Read while a hole is open: it never shows.
      EXPECT_EQ(std::count(rs.renderers().begin(), rs.renderers().end(), nullptr), 0);
    }
    // Switching the node back on already lists the renderer again, at the end rather than in its
    // old place.
    n->setActive(true);
    r->setEnabled(true);  // enabling twice adds it once
    expected.push_back(r);
  }
  EXPECT_EQ(rs.renderers().size(), before);
  // Compares order as well as content, which the size check alone would miss.
  EXPECT_EQ(std::vector<Renderer*>(rs.renderers().begin(), rs.renderers().end()), expected);
  world.destroy(nodes[3]);
  frames(1);
  EXPECT_EQ(rs.renderers().size(), before - 1);
}

// ---- textures and sprites ----

TEST(TextureTest, GeneratedTextures) {
  // Cells are 2 pixels wide. (0, 0) and (1, 1) lie in the first cell, (2, 0) in its neighbour, and
  // (2, 2) one cell over both ways, which returns to the first colour.
  auto c = Texture2D::checker(8, 8, 2, Color::black(), Color::white());
  EXPECT_EQ(c->getPixel(0, 0), Color32(0, 0, 0, 255));
  EXPECT_EQ(c->getPixel(1, 1), Color32(0, 0, 0, 255));
  EXPECT_EQ(c->getPixel(2, 0), Color32(255, 255, 255, 255));
  EXPECT_EQ(c->getPixel(2, 2), Color32(0, 0, 0, 255));

  auto g = Texture2D::verticalGradient(4, 5, Color::black(), Color::white());
  EXPECT_EQ(g->getPixel(0, 0), Color32(0, 0, 0, 255));
  EXPECT_EQ(g->getPixel(3, 4), Color32(255, 255, 255, 255));
  // Row 2 of 0 to 4 is the middle, about 127. The range of 101 to 154 leaves the rounding open.
  EXPECT_GT(g->getPixel(0, 2).r, 100);
  EXPECT_LT(g->getPixel(0, 2).r, 155);

  auto n1 = Texture2D::noise(16, 16, 42, Color::black(), Color::white());
  auto n2 = Texture2D::noise(16, 16, 42, Color::black(), Color::white());
  auto n3 = Texture2D::noise(16, 16, 43, Color::black(), Color::white());
  // The seed decides the picture: 42 twice gives identical pixels, 43 gives others.
  EXPECT_EQ(n1->pixels(), n2->pixels());
  EXPECT_NE(n1->pixels(), n3->pixels());

  // Sizes below 1 are raised, so the texture still has a pixel to read.
  auto s = Texture2D::solid(0, -3, Color::red());
  EXPECT_EQ(s->width(), 1);
  EXPECT_EQ(s->getPixel(0, 0), Color32(255, 0, 0, 255));
}

TEST(TextureTest, OutOfRangePixelsFollowTheWrapMode) {
  auto t = Texture2D::horizontalGradient(4, 1, Color::black(), Color::white());
  Color32 first = t->getPixel(0, 0), last = t->getPixel(3, 0);
  t->wrapMode = WrapMode::Repeat;
  // With a width of 4, repeating maps 4 to 0 and -1 to 3, so negative positions need a true wrap
  // and not a plain remainder.
  EXPECT_EQ(t->getPixel(4, 0), first);
  EXPECT_EQ(t->getPixel(-1, 0), last);
  t->wrapMode = WrapMode::Clamp;
  EXPECT_EQ(t->getPixel(9, 0), last);
  EXPECT_EQ(t->getPixel(-9, 0), first);
  t->wrapMode = WrapMode::Mirror;
  // Mirroring doubles the edge pixel: 4 reads 3 and -1 reads 0. Just outside the edge this equals
  // clamping.
  EXPECT_EQ(t->getPixel(4, 0), last);
  EXPECT_EQ(t->getPixel(-1, 0), first);

  // The revision marks changed pixels, so the ignored write must leave it as it was.
  auto rev = t->revision();
  t->setPixel(10, 0, Color32(1, 2, 3));  // outside: ignored
  EXPECT_EQ(t->revision(), rev);
  t->setPixel(1, 0, Color32(1, 2, 3));
  EXPECT_GT(t->revision(), rev);
}

TEST(TextureTest, SpriteCoversTheWholeTextureByDefault) {
  auto t = Texture2D::solid(64, 32, Color::white());
  auto s = Sprite::create(t);
  EXPECT_EQ(s->rect, Rect(0, 0, 64, 32));
  EXPECT_EQ(s->uvRect(), Rect(0, 0, 1, 1));
  auto part = Sprite::create(t, Rect(16, 0, 16, 16), {0, 0}, 16);
  // 16 of 64 pixels across is 0.25 for both offset and width, and 16 of 32 down is 0.5. At 16
  // pixels per unit the part measures 1 by 1.
  EXPECT_EQ(part->uvRect(), Rect(0.25f, 0, 0.25f, 0.5f));
  EXPECT_EQ(part->size(), Vector2(1, 1));
}

}  // namespace
