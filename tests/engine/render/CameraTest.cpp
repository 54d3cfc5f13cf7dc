/*
 * Checks a camera's geometry and selection rules by placing cameras on nodes in a test world and
 * comparing their answers with values worked out by hand. The frustum tests classify points and
 * boxes, and the projection tests go from world to screen and back or turn a pixel into a ray.
 * Those results depend on the camera's node, its lens settings and the size of its target, which
 * is the screen unless a texture is set. The last tests cover which camera is the main one, the
 * draw order and the layer mask.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/Texture.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// Compares each component by itself, so tol bounds the error per axis and not the distance.
void expectNear(const Vector3& a, const Vector3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class CameraTest : public WorldTest {
 protected:
  // The node owns the camera and the world owns the node, so tests never free the pointer. Angles
  // are in degrees.
  Camera* makeCamera(const char* name, Vector3 pos = {}, Vector3 euler = {}) {
    Node* n = world.createNode(name);
    n->transform().setPosition(pos);
    n->transform().setEulerAngles(euler);
    return n->add<Camera>();
  }
};

enum class Expect { Inside, On, Outside };

// Each point is measured against the one plane named here, which shows a swapped or flipped plane
// that an overall visibility check could hide.
struct PlaneCase {
  const char* what;
  int plane;  // FrustumSide
  Vector3 point;
  Expect expect;
};

// A 90 degree square frustum from the origin along +z: the side planes are x = +-z and
// y = +-z, near at 1, far at 100.
const PlaneCase kPerspectiveCases[] = {
    {"left inside", kFrustumLeft, {-9.9f, 0, 10}, Expect::Inside},
    {"left on", kFrustumLeft, {-10, 0, 10}, Expect::On},
    {"left outside", kFrustumLeft, {-10.1f, 0, 10}, Expect::Outside},
    {"right inside", kFrustumRight, {9.9f, 0, 10}, Expect::Inside},
    {"right on", kFrustumRight, {10, 0, 10}, Expect::On},
    {"right outside", kFrustumRight, {10.1f, 0, 10}, Expect::Outside},
    {"bottom inside", kFrustumBottom, {0, -9.9f, 10}, Expect::Inside},
    {"bottom on", kFrustumBottom, {0, -10, 10}, Expect::On},
    {"bottom outside", kFrustumBottom, {0, -10.1f, 10}, Expect::Outside},
    {"top inside", kFrustumTop, {0, 9.9f, 10}, Expect::Inside},
    {"top on", kFrustumTop, {0, 10, 10}, Expect::On},
    {"top outside", kFrustumTop, {0, 10.1f, 10}, Expect::Outside},
    {"near inside", kFrustumNear, {0, 0, 1.01f}, Expect::Inside},
    {"near on", kFrustumNear, {0, 0, 1}, Expect::On},
    {"near outside", kFrustumNear, {0, 0, 0.99f}, Expect::Outside},
    {"far inside", kFrustumFar, {0, 0, 99.9f}, Expect::Inside},
    {"far on", kFrustumFar, {0, 0, 100}, Expect::On},
    {"far outside", kFrustumFar, {0, 0, 100.1f}, Expect::Outside},
};

TEST_F(CameraTest, PerspectiveFrustumPlanesSeparateInsideOnAndOutside) {
  Camera* cam = makeCamera("Cam");
  cam->fieldOfView = 90;
  cam->setAspect(1);
  cam->nearClipPlane = 1;
  cam->farClipPlane = 100;
  FrustumPlanes planes = cam->frustumPlanes();
  for (const auto& c : kPerspectiveCases) {
    SCOPED_TRACE(c.what);
    // Positive means inside. With unit normals, the point x = 9.9 at z = 10 lies 0.1 / sqrt(2),
    // about 0.07, inside the right plane, far more than the 1e-3 margin.
    float d = planes[static_cast<size_t>(c.plane)].signedDistance(c.point);
    switch (c.expect) {
      case Expect::Inside:
        EXPECT_GT(d, 1e-3f);
        EXPECT_TRUE(cam->canSee(c.point));
        break;
      // Visibility isn't asked here: on slanted planes rounding may put the point on either side.
      case Expect::On: EXPECT_NEAR(d, 0.0f, 1e-3f); break;
      case Expect::Outside:
        EXPECT_LT(d, -1e-3f);
        EXPECT_FALSE(cam->canSee(c.point));
        break;
    }
  }
}

TEST_F(CameraTest, OrthographicPointsExactlyOnAPlaneCountAsVisible) {
  // Axis-aligned planes at x, y = +-5 and z = 1, 101 land exactly on the test points.
  Camera* cam = makeCamera("Cam");
  cam->orthographic = true;
  // This is half the height of the view; with aspect 1 the half width is 5 too.
  cam->orthographicSize = 5;
  cam->setAspect(1);
  cam->nearClipPlane = 1;
  cam->farClipPlane = 101;
  const struct {
    Vector3 p;
    bool visible;
  } cases[] = {
      {{5, 0, 50}, true},    {{-5, 0, 50}, true},  {{0, 5, 50}, true},   {{0, -5, 50}, true},
      {{0, 0, 1}, true},     {{0, 0, 101}, true},  {{5.01f, 0, 50}, false}, {{0, -5.01f, 50}, false},
      {{0, 0, 0.99f}, false}, {{0, 0, 101.5f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.p));
    // A distance of exactly 0 counts as inside, so the comparison in canSee has to include it.
    EXPECT_EQ(cam->canSee(c.p), c.visible);
  }
}

TEST_F(CameraTest, FrustumFollowsTheCameraNode) {
  // Yaw 90 looks along +x.
  Camera* cam = makeCamera("Cam", {5, 0, 0}, {0, 90, 0});
  // The camera stands at x = 5, so this point is 10 ahead. The next is 10 behind, and the third is
  // level with the camera, off to its left.
  EXPECT_TRUE(cam->canSee(Vector3(15, 0, 0)));
  EXPECT_FALSE(cam->canSee(Vector3(-5, 0, 0)));
  EXPECT_FALSE(cam->canSee(Vector3(5, 0, 10)));
  // Boxes straddling a plane still count; wholly outside ones do not.
  EXPECT_TRUE(cam->canSee(Bounds({5.1f, 0, 0}, {1, 1, 1})));
  EXPECT_FALSE(cam->canSee(Bounds({-5, 0, 0}, {1, 1, 1})));
}

TEST_F(CameraTest, WorldScreenRoundTrips) {
  Camera* persp = makeCamera("Persp", {1, 2, -10}, {10, 20, 0});
  // Looks straight down. The point (-4, 2, 20) is 20 from its axis, beyond the half height of 8,
  // so the conversions must not clamp to the screen.
  Camera* ortho = makeCamera("Ortho", {0, 10, 0}, {90, 0, 0});
  ortho->orthographic = true;
  ortho->orthographicSize = 8;
  const Vector3 points[] = {{0, 0, 0}, {3, -1, 5}, {-4, 2, 20}, {0.5f, 0.5f, 2}};
  for (Camera* cam : {persp, ortho}) {
    for (const Vector3& p : points) {
      SCOPED_TRACE(cam->name() + " " + toString(p));
      // z carries the depth along the view; without it the way back to a world point would be
      // ambiguous.
      Vector3 s = cam->worldToScreenPoint(p);
      expectNear(cam->screenToWorldPoint(s), p, 1e-3f);
      Vector3 v = cam->worldToViewportPoint(p);
      expectNear(cam->viewportToWorldPoint(v), p, 1e-3f);
      // The tolerance is looser because pixel values run into the hundreds, where float errors are
      // larger.
      expectNear(cam->viewportToScreenPoint(v), s, 1e-2f);
    }
  }
}

TEST_F(CameraTest, PointAheadLandsInTheScreenCentreAtItsDistance) {
  Camera* cam = makeCamera("Cam", {0, 1, 0}, {0, 0, 0});
  // The test screen is 1280 by 720, hence the centre at 640, 360. z comes back as 7 world units,
  // not as a depth from 0 to 1.
  Vector3 s = cam->worldToScreenPoint({0, 1, 7});
  EXPECT_NEAR(s.x, 640.0f, 1e-3f);
  EXPECT_NEAR(s.y, 360.0f, 1e-3f);
  EXPECT_NEAR(s.z, 7.0f, 1e-4f);
  // Up and right on screen are up and right in the world.
  Vector3 ur = cam->worldToScreenPoint({1, 2, 7});
  EXPECT_GT(ur.x, 640.0f);
  EXPECT_GT(ur.y, 360.0f);
}

TEST_F(CameraTest, RayThroughScreenCentreRunsAlongTheView) {
  Camera* cam = makeCamera("Cam", {2, 3, 4}, {30, 45, 0});
  Ray r = cam->screenPointToRay({640, 360, 0});
  expectNear(r.direction, cam->transform().forward(), 1e-4f);
  // The ray starts on the near plane, not at the camera's position.
  expectNear(r.origin, cam->transform().position() + cam->transform().forward() * cam->nearClipPlane, 1e-4f);

  // Off centre, the ray still passes through the world point it was made from.
  Vector3 target(3, 1, 12);
  Vector3 s = cam->worldToScreenPoint(target);
  Ray r2 = cam->screenPointToRay(s);
  // Measured from the ray's own origin. That works because camera, origin and target lie on one
  // line.
  Vector3 toTarget = (target - r2.origin).normalized();
  expectNear(r2.direction, toTarget, 1e-3f);

  cam->orthographic = true;
  // Orthographic rays are parallel, so even a pixel far from the centre looks straight ahead.
  Ray r3 = cam->screenPointToRay({100, 50, 0});
  expectNear(r3.direction, cam->transform().forward(), 1e-5f);
}

TEST_F(CameraTest, PixelRectAndAspectComeFromTheTarget) {
  Camera* cam = makeCamera("Cam");
  EXPECT_NEAR(cam->aspect(), 1280.0f / 720.0f, 1e-5f);
  cam->viewportRect = Rect(0.5f, 0, 0.5f, 0.5f);
  EXPECT_EQ(cam->pixelRect(), Rect(640, 0, 640, 360));
  // Screen points count from the corner of the whole target, not of the viewport: 640 + 640 / 2 =
  // 960.
  EXPECT_NEAR(cam->worldToScreenPoint({0, 0, 5}).x, 960.0f, 1e-3f);

  // A viewport hanging off the edge is cut to the target.
  cam->viewportRect = Rect(0.75f, 0, 0.5f, 1);
  // The viewport would run from 960 to 1600; cut at 1280, it keeps 320.
  EXPECT_EQ(cam->pixelWidth(), 320);

  cam->viewportRect = Rect(0, 0, 1, 1);
  cam->targetTexture = std::make_shared<RenderTexture>(1024, 512);
  EXPECT_EQ(cam->pixelWidth(), 1024);
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
  // A set aspect wins over the target's 1024 / 512 = 2 until it is reset.
  cam->setAspect(1.5f);
  EXPECT_NEAR(cam->aspect(), 1.5f, 1e-6f);
  cam->resetAspect();
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);

  cam->targetTexture = nullptr;
  // The aspect follows the new screen size without another reset, so it must not be remembered
  // from earlier.
  world.service<DisplaySettings>().setScreenSize(800, 800);
  EXPECT_NEAR(cam->aspect(), 1.0f, 1e-6f);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOne) {
  Camera* plain = makeCamera("Plain");
  // An enabled camera without the tag is not a fallback.
  EXPECT_EQ(Camera::main(world), nullptr);
  Camera* a = makeCamera("A");
  Camera* b = makeCamera("B");
  a->node().setTag("MainCamera");
  b->node().setTag("MainCamera");
  EXPECT_EQ(Camera::main(world), a);
  a->setEnabled(false);
  EXPECT_EQ(Camera::main(world), b);
  // Switching off the node rules a camera out just as disabling the camera does.
  b->node().setActive(false);
  EXPECT_EQ(Camera::main(world), nullptr);
  a->setEnabled(true);
  // The form without a world has to find the same camera.
  EXPECT_EQ(Camera::main(), a);
  (void)plain;
}

TEST_F(CameraTest, AllCamerasInDrawOrder) {
  Camera* a = makeCamera("A");
  Camera* b = makeCamera("B");
  Camera* c = makeCamera("C");
  a->depth = 2;
  b->depth = -1;
  c->depth = 2;
  // Lower depth draws first. A and C tie at 2 and keep their creation order, so the sort must be
  // stable.
  EXPECT_EQ(Camera::all(world), (std::vector<Camera*>{b, a, c}));
  world.destroy(&b->node());
  // The list is read only after a frame, so destruction may be deferred until then.
  frames(1);
  EXPECT_EQ(Camera::all(world), (std::vector<Camera*>{a, c}));
}

TEST_F(CameraTest, CullingMaskPicksLayers) {
  Camera* cam = makeCamera("Cam");
  EXPECT_TRUE(cam->drawsLayer(0));
  // 31 is the highest bit of a 32-bit mask, so the default is checked at both ends.
  EXPECT_TRUE(cam->drawsLayer(31));
  cam->cullingMask = 1 << 8;
  EXPECT_TRUE(cam->drawsLayer(8));
  EXPECT_FALSE(cam->drawsLayer(0));
}

}  // namespace
