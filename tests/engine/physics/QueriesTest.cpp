// Ray casts, sweeps and overlaps against every collider kind, with layer masks and triggers.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

// One collider of the given kind with its near face 0.5 m in front of its centre (the mesh is
// a flat square whose face is at the centre).
Node* makeKind(World& w, ColliderKind kind, Vector3 pos, int layer, bool trigger) {
  Node* n = w.createNode("Target");
  n->layer = layer;
  n->transform().setPosition(pos);
  Collider* c = nullptr;
  switch (kind) {
    case ColliderKind::Box: c = n->add<BoxCollider>(); break;
    case ColliderKind::Sphere: c = n->add<SphereCollider>(); break;
    case ColliderKind::Capsule: c = n->add<CapsuleCollider>(); break;
    case ColliderKind::Mover: c = n->add<CharacterMover>(); break;
    case ColliderKind::Mesh: {
      auto* m = n->add<MeshCollider>();
      // Both triangles are wound so that their cross product points to -z, towards a ray coming
      // from the origin. That is the normal the cast test expects.
      m->setMesh({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 2, 0, 2, 3});
      c = m;
      break;
    }
  }
  c->isTrigger = trigger;
  return n;
}

// The cast test subtracts this from the target's z of 5, so a ray should travel 4.5 m to the solid
// kinds and 5 m to the mesh.
float nearFace(ColliderKind k) { return k == ColliderKind::Mesh ? 0.0f : 0.5f; }
const char* kindName(ColliderKind k) {
  switch (k) {
    case ColliderKind::Box: return "box";
    case ColliderKind::Sphere: return "sphere";
    case ColliderKind::Capsule: return "capsule";
    case ColliderKind::Mesh: return "mesh";
    case ColliderKind::Mover: return "mover";
  }
  return "?";
}

// One combination of target and query settings. The expected outcome is the same for whichever
// collider kind stands in the way.
struct CastCase {
  int layer;
  bool trigger;
  int mask;
  QueryTriggers triggers;
  bool globalHitsTriggers;
  bool expectHit;
};

// The trigger rows show which setting wins: UseGlobal follows queriesHitTriggers, while Ignore
// misses although the global flag is on and Collide hits although it is off.
const CastCase kCastCases[] = {
    {0, false, layermask::kDefaultQuery, QueryTriggers::UseGlobal, true, true},
    {8, false, 1 << 8, QueryTriggers::UseGlobal, true, true},
    {8, false, ~(1 << 8), QueryTriggers::UseGlobal, true, false},       // masked out
    {2, false, layermask::kDefaultQuery, QueryTriggers::UseGlobal, true, false},  // "Ignore Raycast"
    {0, true, layermask::kAll, QueryTriggers::UseGlobal, true, true},
    {0, true, layermask::kAll, QueryTriggers::UseGlobal, false, false},
    {0, true, layermask::kAll, QueryTriggers::Ignore, true, false},
    {0, true, layermask::kAll, QueryTriggers::Collide, false, true},
};

const ColliderKind kKinds[] = {ColliderKind::Box, ColliderKind::Sphere, ColliderKind::Capsule, ColliderKind::Mesh,
                               ColliderKind::Mover};

}  // namespace

TEST_F(PhysicsTest, RaysSweepsAndLinesAgainstEveryKindFollowMasksAndTriggers) {
  for (ColliderKind kind : kKinds) {
    for (const CastCase& c : kCastCases) {
      SCOPED_TRACE(std::string(kindName(kind)) + " layer " + std::to_string(c.layer) + " trigger " +
                   std::to_string(c.trigger) + " triggers " + std::to_string(static_cast<int>(c.triggers)));
      // No step runs between creating the target and the first ray, so the query itself has to
      // take notice of the new collider.
      Node* n = makeKind(world, kind, {0, 0, 5}, c.layer, c.trigger);
      // The flag stays set on the physics service, so each case writes it again instead of
      // inheriting the value of the case before.
      physics().queriesHitTriggers = c.globalHitsTriggers;
      float face = 5.0f - nearFace(kind);

      RaycastHit hit;
      bool got = physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers);
      ASSERT_EQ(got, c.expectHit);
      if (got) {
        EXPECT_NEAR(hit.distance, face, 5e-3f);  // Bullet casts rays at rounded shapes to a few millimetres
        EXPECT_NEAR(hit.point.z, face, 5e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
        EXPECT_EQ(hit.node(), n);
        EXPECT_EQ(hit.collider, n->get<Collider>());
        // There is no rigid body here, so body is null and node() gives the collider's own node.
        EXPECT_EQ(hit.body, nullptr);
      }
      // Too short to reach, then long enough.
      EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, face - 0.1f, c.mask, c.triggers));
      // lineCast takes an end point where raycast takes a direction and a length. Starting from
      // the origin, the end's z of 4.6 for a box is also the line's length.
      EXPECT_EQ(physics().lineCast({0, 0, 0}, {0, 0, face + 0.1f}, c.mask, c.triggers), c.expectHit);

      // A sphere of radius 0.25 stops a quarter metre earlier.
      got = physics().sphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers);
      ASSERT_EQ(got, c.expectHit);
      if (got) {
        EXPECT_NEAR(hit.distance, face - 0.25f, 0.01f);
        // The distance is how far the ball's centre travelled, 4.25 for a box, but the point lies
        // on the target's surface at 4.5.
        EXPECT_NEAR(hit.point.z, face, 0.01f);
        EXPECT_EQ(hit.collider, n->get<Collider>());
      }
      // A lying capsule (caps 0.3 m either side of the ray) does the same.
      got = physics().capsuleCast({-0.3f, 0, 0}, {0.3f, 0, 0}, 0.25f, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers);
      ASSERT_EQ(got, c.expectHit);
      if (got) {
        EXPECT_NEAR(hit.distance, face - 0.25f, 0.01f);
      }

      world.destroy(n);
      // The next target stands in the same place, so this one has to be gone before the next rays
      // are cast.
      frames(1);
    }
  }
}

TEST_F(PhysicsTest, BufferCastsReturnTheNearestHitsThatFit) {
  // The near faces are at z = 1.5, 3.5, 5.5, 7.5 and 9.5, and B3 alone is on layer 9.
  for (int i = 0; i < 5; ++i) box("B" + std::to_string(i), {0, 0, 2.0f + 2.0f * i}, {1, 1, 1}, i == 3 ? 9 : 0);
  Ray ray({0, 0, 0}, {0, 0, 1});

  std::array<RaycastHit, 3> small;
  // Five boxes lie on the ray but the buffer holds three. The result is the number of hits
  // written, not the number met, and they come nearest first.
  ASSERT_EQ(physics().raycastNonAlloc(ray, small, 100.0f), 3);
  EXPECT_EQ(small[0].collider->name(), "B0");
  EXPECT_EQ(small[1].collider->name(), "B1");
  EXPECT_EQ(small[2].collider->name(), "B2");
  EXPECT_NEAR(small[2].distance, 5.5f, 1e-3f);

  std::array<RaycastHit, 10> big;
  EXPECT_EQ(physics().raycastNonAlloc(ray, big, 100.0f), 5);
  EXPECT_EQ(physics().raycastNonAlloc(ray, big, 100.0f, ~(1 << 9)), 4);
  EXPECT_EQ(physics().raycastNonAlloc(ray, big, 6.0f), 3);  // B3's face is at 7.5
  // An empty buffer is a valid argument and gives zero hits.
  EXPECT_EQ(physics().raycastNonAlloc(ray, std::span<RaycastHit>{}, 100.0f), 0);

  auto all = physics().raycastAll(ray, 100.0f);
  ASSERT_EQ(all.size(), 5u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].distance, all[i].distance);

  EXPECT_EQ(physics().sphereCastNonAlloc(ray, 0.2f, big, 100.0f), 5);
  // The span covers two of the three slots, so the count is capped at 2.
  EXPECT_EQ(physics().sphereCastNonAlloc(ray, 0.2f, std::span(small.data(), 2), 100.0f), 2);
  EXPECT_EQ(physics().sphereCastAll(ray, 0.2f, 100.0f).size(), 5u);
}

TEST_F(PhysicsTest, EachColliderOfABodyIsItsOwnHit) {
  Node* root = box("Root", {0, 0, 5}, {1, 1, 1});
  // box() sets a world position even when given a parent, so the child is at z = 8 and not at 5 +
  // 8. Its near face at 7.5 below depends on that.
  box("Child", {0, 0, 8}, {1, 1, 1}, 0, root);
  auto* rb = body(root);
  rb->useGravity = false;
  std::array<RaycastHit, 4> hits;
  ASSERT_EQ(physics().raycastNonAlloc(Ray({0, 0, 0}, {0, 0, 1}), hits, 100.0f), 2);
  EXPECT_EQ(hits[0].collider->name(), "Root");
  EXPECT_EQ(hits[1].collider->name(), "Child");
  EXPECT_NEAR(hits[1].distance, 7.5f, 1e-3f);
  // Both report the body and its node.
  EXPECT_EQ(hits[0].body, rb);
  EXPECT_EQ(hits[1].body, rb);
  // With a body attached, node() is the body's node, while collider still tells which part was
  // struck.
  EXPECT_EQ(hits[1].node(), root);
  EXPECT_EQ(hits[0].collider->attachedBody(), rb);
}

TEST_F(PhysicsTest, SweepsIgnoreWhatTheyStartInside) {
  box("Around", {0, 0, 0}, {2, 2, 2});
  box("Ahead", {0, 0, 6}, {1, 1, 1});
  RaycastHit hit;
  // The ball starts within the 2 m box. If that box counted, it would be the nearest hit and hide
  // the one ahead.
  ASSERT_TRUE(physics().sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, hit, 20.0f));
  EXPECT_EQ(hit.collider->name(), "Ahead");
  EXPECT_NEAR(hit.distance, 5.5f - 0.3f, 0.01f);
}

TEST_F(PhysicsTest, OverlapsFindTouchingCollidersIntoBuffersToo) {
  box("Near", {1, 0, 0}, {1, 1, 1});
  sphere("Far", {5, 0, 0}, 0.5f);
  Node* trig = sphere("Zone", {0, 1.2f, 0}, 0.5f, 8);
  trig->get<Collider>()->isTrigger = true;

  auto found = physics().overlapSphere({0, 0, 0}, 1.0f);
  // The box begins 0.5 m from the origin and the zone's ball 0.7 m (1.2 - 0.5), so a 1 m sphere
  // touches both. "Far" begins at 4.5 m. The trigger counts by default.
  ASSERT_EQ(found.size(), 2u);
  // This call and the next each drop the zone, one for being a trigger and one for its layer,
  // leaving the box.
  EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 1.0f, layermask::kAll, QueryTriggers::Ignore).size(), 1u);
  EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 1.0f, ~(1 << 8)).size(), 1u);
  EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 0.3f).size(), 0u);
  EXPECT_EQ(physics().overlapSphere({5, 0, 0}, 0.1f).size(), 1u);  // inside "Far"

  std::array<Collider*, 1> one;
  // Two colliders overlap, but the count stops at the size of the buffer.
  EXPECT_EQ(physics().overlapSphereNonAlloc({0, 0, 0}, 1.0f, one), 1);
  std::array<Collider*, 8> many;
  EXPECT_EQ(physics().overlapSphereNonAlloc({0, 0, 0}, 10.0f, many), 3);

  // A box turned 45 degrees reaches further along its diagonal.
  EXPECT_EQ(physics().overlapBox({0.1f, 0, 0}, {0.35f, 0.2f, 0.35f}).size(), 0u);
  // Unturned, the box reaches x = 0.1 + 0.35 = 0.45, short of the face at 0.5. Turned, its corner
  // reaches 0.1 + 0.35 * 1.414 = 0.595.
  EXPECT_EQ(physics().overlapBox({0.1f, 0, 0}, {0.35f, 0.2f, 0.35f}, Quaternion::euler(0, 45, 0)).size(), 1u);
  EXPECT_EQ(physics().overlapBoxNonAlloc({3, 0, 0}, {3, 3, 3}, many), 3);
  EXPECT_TRUE(physics().checkSphere({1, 0, 0}, 0.1f));
  // x = 3 is in the gap between the box, which ends at 1.5, and the ball, which begins at 4.5.
  EXPECT_FALSE(physics().checkSphere({3, 0, 0}, 0.1f));
}

TEST_F(PhysicsTest, ClosestPointOnEachKind) {
  Node* b = box("Box", {0, 0, 0}, {2, 2, 2});
  Node* s = sphere("Ball", {10, 0, 0}, 1.0f);
  Node* m = world.createNode("Mesh");
  m->transform().setPosition({0, 0, 10});
  // The square lies flat at y = 0 and spans 1 m either way around z = 10. Points are tried from
  // above and from below, past its edge.
  m->add<MeshCollider>()->setMesh({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {0, 1, 2, 0, 2, 3});
  // Both points are in world space. A point beyond two faces of the box is clamped on both axes,
  // so {3, 3, 0} ends on the edge at {1, 1, 0}.
  struct Case {
    Node* n;
    Vector3 from, expect;
  } cases[] = {
      {b, {5, 0, 0}, {1, 0, 0}},
      {b, {3, 3, 0}, {1, 1, 0}},
      {b, {0.5f, 0.2f, 0}, {0.5f, 0.2f, 0}},  // inside: the point itself
      {s, {10, 5, 0}, {10, 1, 0}},
      {m, {0.5f, 3, 10.2f}, {0.5f, 0, 10.2f}},
      {m, {4, -2, 10}, {1, 0, 10}},
  };
  for (auto& c : cases) {
    Vector3 p = c.n->get<Collider>()->closestPoint(c.from);
    EXPECT_NEAR(Vector3::distance(p, c.expect), 0.0f, 0.03f) << c.n->name << " from " << toString(c.from);
  }
}

TEST_F(PhysicsTest, QueriesSeeCodeMovesAfterAStepOrASync) {
  Node* n = box("Mover", {0, 0, 5}, {1, 1, 1});
  EXPECT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100.0f));
  n->transform().setPosition({10, 0, 5});
  // A step carries the new position over to physics. Further down, syncTransforms() does the same
  // without time passing.
  steps(1);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100.0f));
  n->transform().setPosition({0, 0, 5});
  physics().syncTransforms();
  EXPECT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100.0f));
  // Scale is followed too.
  n->transform().setLocalScale({1, 1, 4});
  physics().syncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  // Scaled by 4 along z, the box is 2 m deep on either side of its centre, so its face moves from
  // 4.5 to 5 - 2 = 3.
  EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
  // A disabled collider is gone from queries.
  n->get<Collider>()->setEnabled(false);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100.0f));
  n->setActive(true);
  n->get<Collider>()->setEnabled(true);
  EXPECT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100.0f));
}

TEST_F(PhysicsTest, QueriesBetweenStepsSeeWhatCameWentAndMovedSinceTheLastQuery) {
  // No step between the queries below: each sees the colliders as the one before left them.
  Node* far = box("Far", {0, 0, 8}, {1, 1, 1});
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.node(), far);
  Node* near = box("Near", {0, 0, 4}, {1, 1, 1});
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.node(), near);
  near->layer = 9;
  // The layer is a plain field write, so the sync is called to pass it on before the masked ray.
  physics().syncTransforms();
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, ~(1 << 9)));
  EXPECT_EQ(hit.node(), far);
  near->get<Collider>()->setEnabled(false);
  // This ray uses the default mask, which lets layer 9 through, so it is the disabling alone that
  // hides the nearer box.
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.node(), far);
  // The character mover moving itself is seen at once by rays, sweeps and overlaps.
  Node* hero = world.createNode("Hero");
  hero->transform().setPosition({5, 0, 2});
  auto* mover = hero->add<CharacterMover>();
  // The ray ends at x = 3 and the mover stands at x = 5, out of its reach.
  EXPECT_FALSE(physics().raycast({-3, 0, 2}, {1, 0, 0}, 6.0f));
  // The move ends at x = 0, across the rays that follow. Neither a step nor a sync comes in
  // between.
  mover->Move({-5, 0, 0});
  ASSERT_TRUE(physics().raycast({-3, 0, 2}, {1, 0, 0}, hit, 6.0f));
  EXPECT_EQ(hit.collider, mover);
  EXPECT_NEAR(hit.distance, 3.0f - mover->radius, 0.02f);
  ASSERT_TRUE(physics().sphereCast({0, 0, -3}, 0.2f, {0, 0, 1}, hit, 20.0f));
  EXPECT_EQ(hit.collider, mover);
  // The small sphere lies deep inside the capsule, so this also shows that overlaps treat the
  // mover as solid.
  EXPECT_EQ(physics().overlapSphere({0, 0, 2}, 0.1f).size(), 1u);
  mover->Move({10, 0, 0});
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  // The mover has left for x = 10 and "Near" is still disabled, which leaves the far box as the
  // first thing on the ray.
  EXPECT_EQ(hit.node(), far);
  EXPECT_TRUE(physics().overlapSphere({0, 0, 2}, 0.1f).empty());
}

TEST_F(PhysicsTest, LongRaysKeepTheirPrecision) {
  box("Wall", {0, 0, 9000}, {4, 4, 1});
  RaycastHit hit;
  // No length is given, so the default one has to reach past 9000 m.
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
  // Floats near 9000 are about 0.001 apart, so the tolerance is some ten representable steps.
  EXPECT_NEAR(hit.distance, 8999.5f, 0.01f);
  // A ball, and a capsule lying across the ray, as far off to the side.
  sphere("Ball", {100, 0, 9000}, 0.5f);
  Node* capsule = world.createNode("Capsule");
  capsule->transform().setPosition({-100, 0, 9000});
  // Axis 0 is x, which puts the capsule's long side across the ray.
  capsule->add<CapsuleCollider>()->direction = 0;
  for (float x : {100.0f, -100.0f}) {
    SCOPED_TRACE(x);
    const Vector3 centre(x, 0, 9000);
    const Vector3 dir = centre.normalized();
    ASSERT_TRUE(physics().raycast({0, 0, 0}, dir, hit));
    // The ray is aimed at the centre, so it stops one radius short of it for the ball and for the
    // capsule's side alike.
    EXPECT_NEAR(hit.distance, centre.magnitude() - 0.5f, 0.01f);
    EXPECT_NEAR(Vector3::dot(hit.normal, -dir), 1.0f, 1e-3f);
  }
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, -1}, hit));
  // A direction of zero length counts as a miss.
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 0}, hit));
}

namespace {

// Shapes turned, scaled and grouped as scenes have them, each at the origin's neighbourhood.
struct Target {
  const char* name;
  // Used to place rays that must pass by. The turned box's half diagonal, for example, is about
  // 1.2, so 1.3 covers it.
  float reach;  // no farther than this from its node
};
// The order has to match the case numbers in makeTarget(), since the tests use one index for both.
const Target kTargets[] = {{"turned box", 1.3f}, {"scaled ball", 1.2f}, {"capsule x", 1.1f}, {"capsule y", 1.1f},
                           {"capsule z", 1.1f},  {"two-box body", 1.8f}};

Node* makeTarget(World& w, int which) {
  Node* n = w.createNode("Target");
  n->transform().setPosition({0.2f, 1.0f, -0.3f});
  n->transform().setRotation(Quaternion::euler(20, 35, 10));
  switch (which) {
    case 0: n->add<BoxCollider>()->size = {1.2f, 0.6f, 2.0f}; break;
    case 1:
      // An uneven scale does not squash the ball: gap() takes the largest factor, so its radius is
      // 0.6 * 1.5 = 0.9.
      n->transform().setLocalScale({1.5f, 0.5f, 1.0f});
      n->add<SphereCollider>()->radius = 0.6f;
      break;
    case 2:
    case 3:
    case 4: {
      auto* c = n->add<CapsuleCollider>();
      // Cases 2, 3 and 4 become axes 0, 1 and 2, that is x, y and z.
      c->direction = which - 2;
      c->radius = 0.3f;
      c->height = 1.8f;
      break;
    }
    case 5: {
      n->add<BoxCollider>()->size = {1, 1, 1};
      Node* part = w.createNode("Part", n);
      // In the root's frame the part spans y from 0.5 to 1.3, so it sits on top of the root's box,
      // and a ray may leave one and enter the other.
      part->transform().setLocalPosition({0, 0.9f, 0.3f});
      part->transform().setLocalRotation(Quaternion::euler(0, 30, 0));
      part->add<BoxCollider>()->size = {0.6f, 0.8f, 0.6f};
      // Kinematic, so gravity does not move the target during the step the test runs.
      n->add<RigidBody>()->isKinematic = true;
      break;
    }
  }
  return n;
}

Vector3 randomUnit(Random& r) {
  for (;;) {
    Vector3 v{r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f)};
    // Keeping only points inside the unit ball makes the directions even, where a whole cube would
    // favour its corners. Very short vectors are drawn again because normalizing them would be
    // imprecise.
    if (v.sqrMagnitude() > 0.01f && v.sqrMagnitude() <= 1.0f) return v.normalized();
  }
}


// How far p lies outside the collider's surface (negative inside), worked out from its settings.
float gap(const Collider& c, const Vector3& p) {
  const Transform& t = c.transform();
  const Vector3 s = t.lossyScale();
  // The point is turned into the collider's axes but not unscaled. The scale goes onto the sizes
  // instead, so the result stays in metres. The collider's centre offset is not considered, so it
  // must be zero.
  const Vector3 l = Quaternion::inverse(t.rotation()) * (p - t.position());
  if (const auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    const Vector3 h = Vector3::scale(b->size, s) * 0.5f;
    const Vector3 out{std::fabs(l.x) - h.x, std::fabs(l.y) - h.y, std::fabs(l.z) - h.z};
    const Vector3 pos = Vector3::max(out, Vector3::zero());
    // Outside, the positive parts combine: half sizes {0.6, 0.3, 1} and a point at {0.9, 0.7, 0}
    // give {0.3, 0.4} and so 0.5. Inside, no part is positive, and the largest is minus the
    // distance to the nearest face.
    return pos.sqrMagnitude() > 0 ? pos.magnitude() : std::max({out.x, out.y, out.z});
  }
  if (const auto* b = dynamic_cast<const SphereCollider*>(&c))
    return l.magnitude() - b->radius * std::max({s.x, s.y, s.z});
  // A cast to a reference throws std::bad_cast for a collider that is not a capsule, so a wrong
  // kind fails the test loudly.
  const auto& cap = dynamic_cast<const CapsuleCollider&>(c);
  // Half the straight part between the caps: 1.8 / 2 - 0.3 = 0.6. Scale is not applied here, so
  // capsules given to gap() must be unscaled.
  const float half = cap.height / 2 - cap.radius;
  Vector3 onAxis;
  (cap.direction == 0 ? onAxis.x : cap.direction == 1 ? onAxis.y : onAxis.z) =
      std::clamp(cap.direction == 0 ? l.x : cap.direction == 1 ? l.y : l.z, -half, half);
  // The nearest point on the axis is the point's own coordinate along it, clamped to the straight
  // part. The surface is one radius away from there.
  return Vector3::distance(l, onAxis) - cap.radius;
}

}  // namespace

TEST_F(PhysicsTest, RaysAndBallSweepsAtSimpleShapesLandWhereTheGeneralCastLands) {
  // The general answers: a ray at one collider alone, and a capsule sweep of next to no length.
  Random r(11);
  for (int which = 0; which < static_cast<int>(std::size(kTargets)); ++which) {
    SCOPED_TRACE(kTargets[which].name);
    Node* n = makeTarget(world, which);
    steps(1);
    const Vector3 centre = n->transform().position();
    for (int i = 0; i < 60; ++i) {
      // The aim stays within 0.15 m of the centre, which is inside each target, so the ray is sure
      // to hit. The start, 6 m from there, is well outside.
      const Vector3 aim = centre + randomUnit(r) * 0.15f;
      const Vector3 from = aim + randomUnit(r) * 6.0f;
      const Vector3 dir = (aim - from).normalized();
      RaycastHit exact, general;
      bool hitGeneral = false;
      for (Collider* c : n->getAllInChildren<Collider>()) {
        RaycastHit h;
        // Collider::raycast tests one collider by itself, so the nearest over the node's children
        // is worked out here to compare with the world's answer.
        if (c->raycast(Ray(from, dir), h, 20.0f) && (!hitGeneral || h.distance < general.distance)) {
          general = h;
          hitGeneral = true;
        }
      }
      ASSERT_TRUE(hitGeneral) << i;
      ASSERT_TRUE(physics().raycast(from, dir, exact, 20.0f)) << i;
      EXPECT_EQ(exact.collider, general.collider) << i;
      // The general cast stops up to a centimetre short of the surface, more when the ray comes
      // in at a slant; the exact one is on it, with the surface's own normal.
      EXPECT_GE(exact.distance, general.distance - 1e-3f) << i;
      EXPECT_LE(exact.distance, general.distance + 0.05f) << i;
      EXPECT_NEAR(gap(*exact.collider, exact.point), 0.0f, 1e-3f) << i;
      // A centimetre along the normal must add a centimetre to the gap. A normal that leans or
      // points inward would add less.
      EXPECT_NEAR(gap(*exact.collider, exact.point + exact.normal * 0.01f), 0.01f, 1e-3f) << i;
      EXPECT_LT(Vector3::dot(exact.normal, dir), 0.0f) << i;

      const float radius = r.range(0.05f, 0.5f);
      // The capsule's ends are 1 mm apart across the sweep. It is practically a ball, yet still
      // goes through the capsule cast.
      const Vector3 side = Vector3::cross(dir, Vector3::up()).normalized() * 0.0005f;
      RaycastHit ball, capsule;
      ASSERT_TRUE(physics().capsuleCast(from - side, from + side, radius, dir, capsule, 20.0f)) << i;
      ASSERT_TRUE(physics().sphereCast(from, radius, dir, ball, 20.0f)) << i;
      EXPECT_EQ(ball.collider, capsule.collider) << i;
      EXPECT_NEAR(ball.distance, capsule.distance, 0.01f) << i;
      EXPECT_NEAR(Vector3::distance(ball.point, capsule.point), 0.0f, 0.03f) << i;
      EXPECT_GT(Vector3::dot(ball.normal, capsule.normal), 0.95f) << i;

      // Past it, and from inside it: nothing.
      const Vector3 across = Vector3::cross(dir, randomUnit(r)).normalized();
      // The aim may be 0.15 m off the centre towards this side, so the margin of 0.2 still leaves
      // 0.05 m between the sweep and the target's reach.
      const Vector3 wide = from + across * (kTargets[which].reach + radius + 0.2f);
      EXPECT_FALSE(physics().raycast(wide, dir, 20.0f)) << i;
      EXPECT_FALSE(physics().sphereCast(wide, radius, dir, ball, 20.0f)) << i;
      RaycastHit out;
      if (physics().raycast(aim, dir, out, 20.0f)) {
        // A hit is allowed for the two-box body, where a ray starting in the root's box can go on
        // into the part. The collider it started in must not be reported.
        EXPECT_NE(out.collider, n->get<Collider>()) << i;
      }
    }
    world.destroy(n);
    frames(1);
  }
}

TEST_F(PhysicsTest, AFanOfLinesFindsWhatEachLineFinds) {
  // Walls, a crowd of small bodies, a trigger and a masked-out box around a head.
  box("Wall", {0, 1, 4}, {6, 2, 0.3f});
  box("Low", {2, 0.2f, 1.5f}, {0.5f, 0.4f, 0.5f});
  box("Masked", {-1.5f, 1, 2}, {0.6f, 0.6f, 0.6f}, 9);
  Node* zone = box("Zone", {0, 1, -2}, {2, 2, 2});
  zone->get<Collider>()->isTrigger = true;
  for (int i = 0; i < 12; ++i) {
    Node* n = box("Crowd" + std::to_string(i), {-3.0f + 0.5f * i, 0.5f + 0.1f * (i % 3), -3.5f + 0.6f * (i % 4)}, {0.4f, 0.4f, 0.4f});
    // Kinematic bodies neither fall nor get pushed apart in the step below, so the crowd stays as
    // laid out.
    body(n)->isKinematic = true;
  }
  steps(1);
  Random r(3);
  const Vector3 head{0, 1.6f, 0};
  int hits = 0;
  for (int i = 0; i < 200; ++i) {
    const Vector3 centre = head + randomUnit(r) * r.range(0.5f, 6.0f);
    std::array<Vector3, 5> ends;
    // The ends lie within 0.3 m of a common centre, so the five lines form a narrow fan from the
    // head.
    for (Vector3& e : ends) e = centre + randomUnit(r) * 0.3f;
    if (i == 7) ends[2] = head;  // a line of no length finds nothing
    for (QueryTriggers t : {QueryTriggers::Ignore, QueryTriggers::Collide}) {
      const int mask = ~(1 << 9);
      // -1 stands for "nothing found" here as in nearestLineCast(), so one comparison covers hits
      // and misses.
      float nearest = -1;
      for (const Vector3& e : ends) {
        RaycastHit hit;
        if (physics().lineCast(head, e, hit, mask, t) && (nearest < 0 || hit.distance < nearest)) nearest = hit.distance;
      }
      // The comparison is exact, with no tolerance: the fan must arrive at the very same float as
      // the separate line casts.
      EXPECT_EQ(physics().nearestLineCast(head, ends, mask, t), nearest) << i;
      hits += nearest >= 0 ? 1 : 0;
    }
  }
  // Guards against a test that passes because nothing is ever hit, which would compare -1 with -1
  // in all 400 rounds.
  EXPECT_GT(hits, 30);
  EXPECT_EQ(physics().nearestLineCast(head, std::span<const Vector3>{}), -1.0f);
}

TEST_F(PhysicsTest, UprightCapsuleSweepsLandWhereTheGeneralCastLands) {
  // Worked out exactly at boxes standing on an axis, balls and upright capsules; a capsule
  // leaning by a thousandth of a radian goes to the general cast and gives the answer to compare.
  struct Case {
    const char* name;
    bool exact;  // (the others go to the general cast both ways)
  };
  // The position in this list is the case number in the switch below, so both have to change
  // together.
  const Case cases[] = {{"turned box", true},      {"box on its side", true}, {"tilted box", false}, {"ball", true},
                        {"upright capsule", true}, {"lying capsule", false},  {"two-box body", true}};
  Random r(5);
  for (int which = 0; which < static_cast<int>(std::size(cases)); ++which) {
    SCOPED_TRACE(cases[which].name);
    Node* n = world.createNode("Target");
    n->transform().setPosition({0.2f, 1.0f, -0.3f});
    switch (which) {
      case 0: n->transform().setRotation(Quaternion::euler(0, 35, 0)); n->add<BoxCollider>()->size = {1.2f, 0.6f, 2.0f}; break;
      // A quarter turn about x brings the box's long side upright. Its faces are still level or
      // vertical, which is what the exact sweep needs, unlike the tilted box after it.
      case 1: n->transform().setRotation(Quaternion::euler(90, 20, 0)); n->add<BoxCollider>()->size = {1.2f, 0.6f, 2.0f}; break;
      case 2: n->transform().setRotation(Quaternion::euler(20, 35, 10)); n->add<BoxCollider>()->size = {1.2f, 0.6f, 2.0f}; break;
      case 3: n->add<SphereCollider>()->radius = 0.6f; break;
      case 4:
      case 5: {
        n->transform().setRotation(Quaternion::euler(0, 50, 0));
        auto* c = n->add<CapsuleCollider>();
        c->direction = which == 4 ? 1 : 0;
        c->radius = 0.3f;
        c->height = 1.8f;
        break;
      }
      case 6: {
        n->transform().setRotation(Quaternion::euler(0, 15, 0));
        n->add<BoxCollider>()->size = {1, 1, 1};
        Node* part = world.createNode("Part", n);
        part->transform().setLocalPosition({0, 0.9f, 0.3f});
        part->transform().setLocalRotation(Quaternion::euler(0, 30, 0));
        part->add<BoxCollider>()->size = {0.6f, 0.8f, 0.6f};
        n->add<RigidBody>()->isKinematic = true;
        break;
      }
    }
    steps(1);
    const Vector3 centre = n->transform().position();
    for (int i = 0; i < 80; ++i) {
      const Vector3 aim = centre + randomUnit(r) * 0.15f;
      const Vector3 from = aim + randomUnit(r) * 6.0f;
      const Vector3 dir = (aim - from).normalized();
      // half is measured from the middle to the centre of a cap, so the whole capsule is 2 * (half
      // + radius) tall.
      const float radius = r.range(0.1f, 0.5f), half = r.range(0.05f, 0.6f);
      // The ends lean in opposite directions, so the middle of the capsule stays put and both
      // sweeps cover the same path.
      const Vector3 up{0, half, 0}, lean{half * 1e-3f, 0, 0};
      RaycastHit exact, general;
      ASSERT_TRUE(physics().capsuleCast(from - up, from + up, radius, dir, exact, 20.0f)) << i;
      ASSERT_TRUE(physics().capsuleCast(from - up - lean, from + up + lean, radius, dir, general, 20.0f)) << i;
      EXPECT_EQ(exact.collider, general.collider) << i;
      // The general cast stops up to a centimetre or so short; the exact one touches.
      EXPECT_GE(exact.distance, general.distance - 2e-3f) << i;
      EXPECT_LE(exact.distance, general.distance + 0.03f) << i;
      EXPECT_GT(Vector3::dot(exact.normal, general.normal), 0.95f) << i;
      EXPECT_LT(Vector3::dot(exact.normal, dir), 0.0f) << i;
      if (cases[which].exact) {
        // On the surface (a box's edges are rounded by its margin, as the general cast sees them).
        const bool box = dynamic_cast<const BoxCollider*>(exact.collider.get()) != nullptr;
        EXPECT_NEAR(gap(*exact.collider, exact.point), 0.0f, box ? 0.015f : 2e-3f) << i;
        // The capsule where it stopped just touches the surface there.
        const Vector3 at = from + dir * exact.distance;
        // The point on the stopped capsule's axis nearest to the hit: the same x and z as its
        // middle, with the height clamped between the cap centres. It must be one radius from the
        // hit.
        const Vector3 onAxis{at.x, std::clamp(exact.point.y, at.y - half, at.y + half), at.z};
        EXPECT_NEAR(Vector3::distance(onAxis, exact.point), radius, 2e-3f) << i;
      }
      // Beside it: nothing.
      const Vector3 across = Vector3::cross(dir, randomUnit(r)).normalized();
      // 1.8 is more than any target here reaches from its node. Half the capsule's height is added
      // because the sideways direction may be vertical.
      const Vector3 wide = from + across * (1.8f + radius + half + 0.2f);
      EXPECT_FALSE(physics().capsuleCast(wide - up, wide + up, radius, dir, exact, 20.0f)) << i;
    }
    world.destroy(n);
    frames(1);
  }
}

// The sync compares every collider's shape settings each step: a size, radius, height, axis or
// centre changed after steps in which nothing changed is what the next step's rays meet, on a
// static collider and on one that moves with a kinematic body.
TEST_F(PhysicsTest, AShapeSettingChangedAfterQuietStepsIsWhatTheNextStepsRaysMeet) {
  struct Case {
    const char* name;
    // Plain function pointers are enough because the lambdas in the table capture nothing.
    Collider* (*make)(Node& n);
    void (*change)(Collider& c);
  };
  const Case cases[] = {
      {"box size", [](Node& n) -> Collider* { return n.add<BoxCollider>(); },
       [](Collider& c) { static_cast<BoxCollider&>(c).size = {4, 1, 1}; }},
      {"sphere radius", [](Node& n) -> Collider* { return n.add<SphereCollider>(); },
       [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2.0f; }},
      {"capsule radius", [](Node& n) -> Collider* { return n.add<CapsuleCollider>(); },
       [](Collider& c) { static_cast<CapsuleCollider&>(c).radius = 2.0f; }},
      {"capsule height and axis", [](Node& n) -> Collider* { return n.add<CapsuleCollider>(); },
       [](Collider& c) {
         // Along x a height of 4 reaches 2 m, past the ray at 1.8, while the radius is left alone.
         // Changing the height without the axis would not bring the capsule under the ray.
         auto& cap = static_cast<CapsuleCollider&>(c);
         cap.direction = 0;
         cap.height = 4.0f;
       }},
      {"centre", [](Node& n) -> Collider* { return n.add<BoxCollider>(); },
       [](Collider& c) { c.center = {1.5f, 0, 0}; }},
  };
  for (bool withBody : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (withBody ? ", kinematic body" : ", static"));
      Node* n = world.createNode("Shape");
      Collider* col = c.make(*n);
      // The body is added after the collider and before the quiet steps, so by the time of the
      // change the shape already belongs to it.
      if (withBody) body(n)->isKinematic = true;
      // These steps change nothing, so the later change has to be noticed by a sync that has had
      // nothing to do for a while.
      steps(3);
      // 1.8 m out along x: outside every shape as made, inside every one as changed.
      EXPECT_FALSE(physics().raycast({1.8f, 5, 0}, {0, -1, 0}, 10.0f));
      c.change(*col);
      // One step is all the change gets. No syncTransforms() call helps it along.
      steps(1);
      RaycastHit hit;
      ASSERT_TRUE(physics().raycast({1.8f, 5, 0}, {0, -1, 0}, hit, 10.0f));
      EXPECT_EQ(hit.collider, col);
      world.destroy(n);
      // The next shape is made at the same place, and its first ray must miss, so the old one has
      // to be out of the world by then.
      steps(1);
    }
  }
}
