/*
 * Checks the parts of Helper that touch rendering and the scene: material blend modes, cameras and
 * their culling masks, marker objects, the line renderer and work on node trees. The tests build
 * nodes in a fixture's world, call one helper and read back the resulting components, transforms
 * and settings. Material tests need no world and work on standalone materials. Parents are often
 * given a position or rotation of their own, so that a local pose of zero proves the new child was
 * placed relative to its parent.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/Helper.h"
#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "support/TestWorld.h"

using Brantwell::QFX::Scripts::Helper;
using engine::Camera;
using engine::Vector3;
using BlendMode = Helper::ChangeShaderMode::BlendMode;
using Ext = Helper::CameraExtensions;

namespace {

// Compares each component with a tolerance of 1e-4, because rotated vectors pick up rounding
// errors.
void expectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// Each row lists the complete state a mode must leave behind, including the keywords that must be
// off. The expected queue is the material's own setting, where -1 stands in the Opaque row and not
// a resolved queue number.
TEST(HelperMaterials, ChangeRenderModeFollowsTheBlendTable) {
  struct Row {
    BlendMode mode;
    int src, dst, zWrite;
    bool alphaTest, alphaBlend, premultiply;
    int queue;
  };
  const Row table[] = {
      {BlendMode::Opaque, 1, 0, 1, false, false, false, -1},
      {BlendMode::Cutout, 1, 0, 1, true, false, false, 2450},
      {BlendMode::Fade, 5, 10, 0, false, true, false, 3000},
      {BlendMode::Transparent, 1, 10, 0, false, false, true, 3000},
  };
  for (const Row& row : table) {
    // Start from every other mode, so each switch has to undo what the previous one set.
    for (const Row& from : table) {
      // A new material for each of the 16 pairs, so no state leaks between them. Fade after
      // Cutout, for example, has to clear _ALPHATEST_ON and replace queue 2450 with 3000.
      engine::Material m(engine::shaders::kStandard);
      Helper::ChangeShaderMode::ChangeRenderMode(m, from.mode);
      Helper::ChangeShaderMode::ChangeRenderMode(m, row.mode);
      SCOPED_TRACE("mode " + std::to_string(static_cast<int>(row.mode)) + " after " +
                   std::to_string(static_cast<int>(from.mode)));
      EXPECT_EQ(m.getInt("_SrcBlend"), row.src);
      EXPECT_EQ(m.getInt("_DstBlend"), row.dst);
      EXPECT_EQ(m.getInt("_ZWrite"), row.zWrite);
      EXPECT_EQ(m.isKeywordEnabled("_ALPHATEST_ON"), row.alphaTest);
      EXPECT_EQ(m.isKeywordEnabled("_ALPHABLEND_ON"), row.alphaBlend);
      EXPECT_EQ(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"), row.premultiply);
      EXPECT_EQ(m.renderQueueSetting(), row.queue);
    }
  }
  engine::Material m(engine::shaders::kStandard);
  Helper::ChangeShaderMode::ChangeRenderMode(m, BlendMode::Cutout);
  // The revision is taken after a valid switch. Comparing it afterwards shows that nothing was
  // written at all, which reading back single properties could not prove.
  auto revision = m.revision();
  Helper::ChangeShaderMode::ChangeRenderMode(m, static_cast<BlendMode>(4));
  Helper::ChangeShaderMode::ChangeRenderMode(m, static_cast<BlendMode>(-1));
  EXPECT_EQ(m.revision(), revision) << "an unknown mode leaves the material alone";
}

TEST(HelperMaterials, NewMaterialIsAStandardFadeMaterial) {
  auto m = Helper::NewMaterial(engine::Color(0.2f, 0.4f, 0.6f, 0.8f));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shader(), "Standard");
  EXPECT_EQ(m->name, "Standard");
  EXPECT_EQ(m->color(), engine::Color(0.2f, 0.4f, 0.6f, 0.8f));
  // Blend value 5, the keyword and queue 3000 are those of the Fade row in the table above.
  EXPECT_EQ(m->getInt("_SrcBlend"), 5);
  EXPECT_TRUE(m->isKeywordEnabled("_ALPHABLEND_ON"));
  EXPECT_EQ(m->renderQueue(), 3000);
}

class HelperCameraTest : public testing_support::WorldTest {
 protected:
  // At the origin looking along +z; a 90 degree square frustum from 1 m to 3 m, whose planes
  // come out exact in floats, so points on them really are on them.
  Camera* squareCamera() {
    auto* cam = world.createNode("Eye")->add<Camera>();
    cam->fieldOfView = 90;
    cam->setAspect(1);
    cam->nearClipPlane = 1;
    cam->farClipPlane = 3;
    return cam;
  }
  engine::Node* at(const Vector3& p) {
    auto* n = world.createNode("Target");
    n->transform().setPosition(p);
    return n;
  }
};

// With a 90 degree view and aspect 1, the side planes lie at |x| = z and |y| = z. At z = 2 a point
// at x = 2 is on the plane and counts as seen, while 2.1 is outside. The targets are bare nodes
// without a mesh, so their position alone decides.
TEST_F(HelperCameraTest, CanSeeObjectTestsThePivotAgainstAllSixPlanes) {
  Camera* cam = squareCamera();
  struct Case {
    const char* what;
    Vector3 p;
    bool seen;
  };
  const Case cases[] = {
      {"centre", {0, 0, 2}, true},         {"off centre", {0.5f, -0.5f, 1.5f}, true},
      {"on left", {-2, 0, 2}, true},       {"on right", {2, 0, 2}, true},
      {"on bottom", {0, -2, 2}, true},     {"on top", {0, 2, 2}, true},
      {"on near", {0, 0, 1}, true},        {"on far", {0, 0, 3}, true},
      {"left of", {-2.1f, 0, 2}, false},   {"right of", {2.1f, 0, 2}, false},
      {"below", {0, -2.1f, 2}, false},     {"above", {0, 2.1f, 2}, false},
      {"too near", {0, 0, 0.9f}, false},   {"too far", {0, 0, 3.1f}, false},
      {"behind", {0, 0, -2}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Helper::canSeeObject(at(c.p), cam), c.seen) << c.what;
  EXPECT_FALSE(Helper::canSeeObject(nullptr, cam));
  EXPECT_FALSE(Helper::canSeeObject(at({0, 0, 2}), nullptr));
}

TEST_F(HelperCameraTest, CanSeeObjectFollowsTheCameraPose) {
  Camera* cam = squareCamera();
  cam->transform().setPosition({10, 0, 0});
  // The visible range is now x from 11 to 13. The target at x = 8 is behind the camera, and the
  // one at (10, 0, 2) would be seen if the rotation were ignored.
  cam->transform().setEulerAngles({0, 90, 0});  // looking along +x
  EXPECT_TRUE(Helper::canSeeObject(at({12, 0, 0}), cam));
  EXPECT_FALSE(Helper::canSeeObject(at({8, 0, 0}), cam));
  EXPECT_FALSE(Helper::canSeeObject(at({10, 0, 2}), cam));
}

// The camera supplies the axes and the size of the near plane, but the points are placed around
// the position passed in, which differs from the camera's own. The upper right corner, for
// instance, is (1, 2, 3) + (0.5, 0, 0) + (0, 0, -1) + (0, 0.5, 0) = (1.5, 2.5, 2).
TEST_F(HelperCameraTest, NearPointsUseTheCameraAxesAroundTheGivenPosition) {
  auto* cam = world.createNode("Eye")->add<Camera>();
  cam->fieldOfView = 90;
  cam->setAspect(2);
  cam->nearClipPlane = 0.5f;
  cam->transform().setEulerAngles({0, 90, 0});  // forward +x, right -z, up +y
  const Vector3 pos(1, 2, 3);
  // halfHeight = 0.5 * tan(45) = 0.5, halfWidth = 1.
  auto pts = Helper::NearPoints(pos, *cam);
  const Vector3 forward(0.5f, 0, 0), right(0, 0, -1), up(0, 0.5f, 0);
  expectNear(pts.UpperRight, pos + forward + right + up, "upper right");
  expectNear(pts.UpperLeft, pos + forward - right + up, "upper left");
  expectNear(pts.LowerRight, pos + forward + right - up, "lower right");
  expectNear(pts.LowerLeft, pos + forward - right - up, "lower left");
}

TEST_F(HelperCameraTest, NewCameraIsADepthOnlyOverlayUnlessForTheGameManager) {
  auto* parent = world.createNode("Camera Rig");
  // Given a pose of its own so that the zero local position and identity rotation below show the
  // camera sits exactly on its parent.
  parent->transform().setPosition({3, 4, 5});
  parent->transform().setEulerAngles({10, 20, 0});

  Camera* overlay = Helper::NewCamera("LayerCamera", parent, "CameraController");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->node().name, "LayerCamera");
  EXPECT_EQ(overlay->node().parent(), parent);
  EXPECT_EQ(overlay->transform().localPosition(), Vector3::zero());
  EXPECT_EQ(overlay->transform().localRotation(), engine::Quaternion::identity());
  // 256 is 1 << 8, so this camera draws layer 8 and nothing else.
  EXPECT_EQ(overlay->cullingMask, 256);
  EXPECT_EQ(overlay->depth, 1.0f);
  EXPECT_EQ(overlay->clearFlags, engine::ClearFlags::DepthOnly);
  EXPECT_FLOAT_EQ(overlay->nearClipPlane, 0.01f);

  Camera* plain = Helper::NewCamera("Camera for switching", parent, "GameManager");
  // Serves as the reference: for "GameManager" the camera settings compared below must still be
  // those of a newly constructed Camera.
  const Camera defaults;
  EXPECT_EQ(plain->node().parent(), parent);
  EXPECT_EQ(plain->transform().localPosition(), Vector3::zero());
  EXPECT_EQ(plain->cullingMask, defaults.cullingMask);
  EXPECT_EQ(plain->depth, defaults.depth);
  EXPECT_EQ(plain->clearFlags, defaults.clearFlags);
  EXPECT_EQ(plain->nearClipPlane, defaults.nearClipPlane);
}

// Each case sets a starting mask, applies one operation and compares the whole mask, so a change
// to an unrelated layer fails too. Toggle without a flag flips the given bits: 0b0101 with 0b0110
// gives 0b0011. With a flag it ends in the requested state and changes nothing if that state is
// already there. An unknown layer name leaves the mask as it was.
TEST_F(HelperCameraTest, LayerCullingOperationsEditTheCullingMask) {
  const int minimap = 1 << engine::layers::nameToLayer("Minimap");
  struct Case {
    const char* what;
    int start;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*op)(Camera&);
    int expected;
  };
  const Case cases[] = {
      {"show mask", 0b0001, [](Camera& c) { Ext::LayerCullingShow(c, 0b0110); }, 0b0111},
      {"hide mask", 0b0111, [](Camera& c) { Ext::LayerCullingHide(c, 0b0110); }, 0b0001},
      {"toggle mask", 0b0101, [](Camera& c) { Ext::LayerCullingToggle(c, 0b0110); }, 0b0011},
      {"show by name", 0, [](Camera& c) { Ext::LayerCullingShow(c, "Minimap"); }, minimap},
      {"hide by name", -1, [](Camera& c) { Ext::LayerCullingHide(c, "Minimap"); }, ~minimap},
      {"toggle by name", minimap | 1, [](Camera& c) { Ext::LayerCullingToggle(c, "Minimap"); }, 1},
      {"unknown name", 0b1010, [](Camera& c) { Ext::LayerCullingToggle(c, "No Such Layer"); }, 0b1010},
      {"toggle on when off", 1, [](Camera& c) { Ext::LayerCullingToggle(c, 0b100, true); }, 0b101},
      {"toggle on when on", 0b101, [](Camera& c) { Ext::LayerCullingToggle(c, 0b100, true); }, 0b101},
      {"toggle off when on", 0b101, [](Camera& c) { Ext::LayerCullingToggle(c, "Default", false); }, 0b100},
      {"toggle off when off", 0b100, [](Camera& c) { Ext::LayerCullingToggle(c, 0b1, false); }, 0b100},
      // Layer 31 reads as a negative overlap, so it never counts as included: isOn shows it again
      // (no change), and off leaves it.
      {"layer 31 off", INT_MIN, [](Camera& c) { Ext::LayerCullingToggle(c, INT_MIN, false); }, INT_MIN},
  };
  auto* cam = world.createNode("Eye")->add<Camera>();
  for (const auto& c : cases) {
    cam->cullingMask = c.start;
    c.op(*cam);
    EXPECT_EQ(cam->cullingMask, c.expected) << c.what;
  }
  // One shared layer is sufficient: minimap | 1 counts as included although layer 0 is not in the
  // mask. The INT_MIN check fails despite bit 31 being set, since the overlap is negative.
  cam->cullingMask = minimap | INT_MIN;
  EXPECT_TRUE(Ext::LayerCullingIncludes(*cam, "Minimap"));
  EXPECT_TRUE(Ext::LayerCullingIncludes(*cam, minimap | 1));
  EXPECT_FALSE(Ext::LayerCullingIncludes(*cam, "Default"));
  EXPECT_FALSE(Ext::LayerCullingIncludes(*cam, INT_MIN));
  EXPECT_FALSE(Ext::LayerCullingIncludes(*cam, "No Such Layer"));
}

class HelperSceneTest : public testing_support::WorldTest {};

// The marker is hidden twice over: its renderer is disabled, and its colour keeps red, green and
// blue but has alpha set to 0. The size argument is divided by 100, so 5 becomes a local scale of
// 0.05.
TEST_F(HelperSceneTest, NewObjectIsAnInvisibleScaledMarkerOnTheCharacterLayer) {
  auto* weapon = world.createNode("Weapon");
  weapon->transform().setPosition({1, 2, 3});
  weapon->transform().setEulerAngles({0, 45, 0});
  engine::Node* marker = Helper::NewObject(weapon, "Right Hand Object", engine::PrimitiveType::Cube,
                                           engine::Color(1, 0, 0, 1), 5.0f, Helper::CubeSolid::Wire);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->name, "Right Hand Object");
  EXPECT_EQ(marker->parent(), weapon);
  EXPECT_EQ(marker->transform().localPosition(), Vector3::zero());
  EXPECT_EQ(marker->transform().localRotation(), engine::Quaternion::identity());
  EXPECT_EQ(marker->transform().localScale(), Vector3(0.05f, 0.05f, 0.05f));
  EXPECT_EQ(marker->layer, engine::layers::nameToLayer("Character"));
  auto* renderer = marker->get<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_FALSE(renderer->enabled());
  ASSERT_NE(renderer->mesh, nullptr);
  ASSERT_NE(renderer->sharedMaterial(), nullptr);
  EXPECT_EQ(renderer->sharedMaterial()->color(), engine::Color(1, 0, 0, 0));
  // 5 is the source blend of Fade, the mode in which the zero alpha takes effect.
  EXPECT_EQ(renderer->sharedMaterial()->getInt("_SrcBlend"), 5);

  // Differs from the first marker in both shape and solidity, so the two must not end up with the
  // same mesh.
  engine::Node* sphere = Helper::NewObject(weapon, "Right Elbow Object", engine::PrimitiveType::Sphere,
                                           engine::Color(0, 1, 0, 1), 5.0f, Helper::CubeSolid::Solid);
  ASSERT_NE(sphere->get<engine::MeshRenderer>(), nullptr);
  EXPECT_NE(sphere->get<engine::MeshRenderer>()->mesh, renderer->mesh);
}

// The overload with just a parent and a name adds no components. The world position equals that of
// the parent, because the local offset is zero.
TEST_F(HelperSceneTest, EmptyNewObjectSitsAtItsParentsOrigin) {
  auto* parent = world.createNode("Hips");
  parent->transform().setPosition({0, 1, 0});
  engine::Node* empty = Helper::NewObject(parent, "Noise Point");
  EXPECT_EQ(empty->name, "Noise Point");
  EXPECT_EQ(empty->parent(), parent);
  EXPECT_EQ(empty->transform().position(), Vector3(0, 1, 0));
  EXPECT_EQ(empty->layer, engine::layers::nameToLayer("Character"));
  EXPECT_TRUE(empty->components().empty());
}

TEST_F(HelperSceneTest, SetLineRendererPreparesTheGrenadePath) {
  auto* character = world.createNode("Character");
  auto trail = std::make_shared<engine::Material>(engine::shaders::kLine);
  // Passed by reference: it goes in as null, and the call sets it to the renderer found on the
  // character afterwards.
  engine::LineRenderer* line = nullptr;
  Helper::SetLineRenderer(line, character, trail);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(&line->node(), character);
  EXPECT_FALSE(line->enabled());
  EXPECT_FLOAT_EQ(line->widthMultiplier, 0.1f);
  EXPECT_EQ(line->sharedMaterial(), trail);
  EXPECT_EQ(line->positionCount(), 50);
  EXPECT_EQ(line->shadowCasting, engine::ShadowCasting::Off);
  EXPECT_FALSE(line->receiveShadows);
  EXPECT_EQ(line->textureMode, engine::LineTextureMode::Stretch);
  ASSERT_EQ(line->widthCurve.keys.size(), 2u);
  // The curve starts at 0.5 and ends at 1; the value 0.75 halfway shows that it rises evenly
  // between its two keys.
  EXPECT_FLOAT_EQ(line->widthCurve.evaluate(0), 0.5f);
  EXPECT_FLOAT_EQ(line->widthCurve.evaluate(1), 1.0f);
  EXPECT_FLOAT_EQ(line->widthCurve.evaluate(0.5f), 0.75f);
}

// Start and ancestors are switched on, other branches are left alone. The leaf counts as active in
// the hierarchy only once each node above it is active too, so that one check already depends on
// the whole chain.
TEST_F(HelperSceneTest, EnableAllParentsActivatesTheWholeChainUpward) {
  auto* root = world.createNode("Root");
  auto* mid = world.createNode("Mid", root);
  auto* leaf = world.createNode("Leaf", mid);
  auto* sibling = world.createNode("Sibling", mid);
  for (auto* n : {root, mid, leaf, sibling}) n->setActive(false);
  Helper::EnableAllParents(leaf);
  EXPECT_TRUE(leaf->activeInHierarchy());
  EXPECT_TRUE(mid->activeSelf());
  EXPECT_TRUE(root->activeSelf());
  EXPECT_FALSE(sibling->activeSelf());
}

// The two roots are paired as arguments, whatever their names; below them a child is matched by
// name at the same level. Hand is reached through Arm, so the recursion has to go deeper than the
// first level.
TEST_F(HelperSceneTest, CopyTransformsRecurseMatchesChildrenByName) {
  auto* src = world.createNode("Src");
  auto* srcArm = world.createNode("Arm", src);
  auto* srcHand = world.createNode("Hand", srcArm);
  src->transform().setPosition({1, 0, 0});
  srcArm->transform().setLocalPosition({0, 1, 0});
  srcArm->transform().setLocalEulerAngles({0, 0, 30});
  srcHand->transform().setLocalPosition({0, 0.5f, 0});

  auto* dst = world.createNode("Dst");
  auto* dstArm = world.createNode("Arm", dst);
  auto* dstHand = world.createNode("Hand", dstArm);
  auto* dstTail = world.createNode("Tail", dst);
  dstTail->transform().setLocalPosition({0, 0, -1});
  // Starts far from the source so that the root itself must be moved, not just its children.
  dst->transform().setPosition({9, 9, 9});

  Helper::CopyTransformsRecurse(src, dst);
  for (auto [a, b] : {std::pair{src, dst}, std::pair{srcArm, dstArm}, std::pair{srcHand, dstHand}}) {
    // World positions are compared, so an error in a parent would also show in the nodes below it.
    expectNear(b->transform().position(), a->transform().position(), b->name.c_str());
    EXPECT_EQ(b->transform().rotation(), a->transform().rotation()) << b->name;
  }
  EXPECT_EQ(dstTail->transform().localPosition(), Vector3(0, 0, -1)) << "no counterpart: left as it was";
}

}  // namespace
