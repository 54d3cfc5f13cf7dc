// The weapon models: the named parts the weapon code looks up, where they sit, the sizes next
// to the humanoid, and the hands' poses against the model.
#include <gtest/gtest.h>

#include <string>

#include "content/actors/Humanoid.h"
#include "content/weapons/WeaponModels.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// The box around every drawn shape of the tree (but those under `except`), in the root's space.
Bounds modelBounds(Node* root, Node* except = nullptr) {
  Bounds b;
  bool any = false;
  for (MeshRenderer* r : root->getAllInChildren<MeshRenderer>(true)) {
    if (except && r->transform().isChildOf(except->transform())) continue;
    const Bounds& m = r->mesh->bounds();
    for (int i = 0; i < 8; ++i) {
      Vector3 c{i & 1 ? m.max().x : m.min().x, i & 2 ? m.max().y : m.min().y, i & 4 ? m.max().z : m.min().z};
      Vector3 p = root->transform().inverseTransformPoint(r->transform().transformPoint(c));
      if (!any) {
        b = Bounds(p, Vector3::zero());
        any = true;
      } else {
        b.encapsulate(p);
      }
    }
  }
  return b;
}

Node* part(Node* root, const char* name) {
  Transform* t = root->transform().find(name);
  if (t) return &t->node();
  // Nested parts (the sniper's lens) by a depth-first search.
  for (Node* c : root->children())
    if (Node* n = part(c, name)) return n;
  return nullptr;
}

Vector3 local(Node* root, Node* n, const Vector3& p = {}) { return root->transform().inverseTransformPoint(n->transform().transformPoint(p)); }
Vector3 localDir(Node* root, Node* n, const Vector3& d) {
  return root->transform().inverseTransformDirection(n->transform().transformDirection(d));
}

bool inside(const Bounds& b, const Vector3& p, float margin) {
  Bounds g = b;
  g.expand(2.0f * margin);
  return g.contains(p);
}

struct Expect {
  const char* name;
  float minLength, maxLength;  // metres along the barrel
  bool shells, magazine, leftHand;
};

const Expect kExpect[] = {
    {"Pistol", 0.17f, 0.26f, true, true, true},          {"SMG", 0.4f, 0.62f, true, true, true},
    {"AssaultRifle", 0.85f, 1.1f, true, true, true},      {"Shotgun", 0.9f, 1.15f, true, true, true},
    {"SniperRifle", 1.1f, 1.35f, true, true, true},       {"RocketLauncher", 1.1f, 1.5f, false, true, true},
    {"HandGrenade", 0.05f, 0.1f, false, false, false},
};

class WeaponModels : public testing_support::WorldTest {};

TEST_F(WeaponModels, EveryWeaponHasItsNamedPartsWhereTheCodeExpectsThem) {
  ASSERT_EQ(content::kWeaponNames.size(), std::size(kExpect));
  for (const Expect& e : kExpect) {
    SCOPED_TRACE(e.name);
    Node* root = content::buildWeaponModel(world, e.name);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, e.name);
    const Bounds b = modelBounds(root);
    EXPECT_GE(b.size().z, e.minLength);
    EXPECT_LE(b.size().z, e.maxLength);

    Node* muzzle = part(root, "AttackSpawnPoint");
    ASSERT_NE(muzzle, nullptr);
    Vector3 m = local(root, muzzle);
    EXPECT_GT(Vector3::dot(localDir(root, muzzle, Vector3::forward()), Vector3::forward()), 0.99f) << "fires along +z";
    if (std::string(e.name) != "HandGrenade") {
      // At the front of the model (the launcher's loaded rocket sticks out of it), on its centre
      // line, above the grip.
      Node* rocket = std::string(e.name) == "RocketLauncher" ? part(root, "Magazine") : nullptr;
      EXPECT_GT(m.z, modelBounds(root, rocket).max().z - 0.03f);
      EXPECT_NEAR(m.x, 0.0f, 0.01f);
      EXPECT_GT(m.y, 0.0f);
    }

    Node* port = part(root, "ShellPoint");
    EXPECT_EQ(port != nullptr, e.shells);
    if (port) {
      Vector3 p = local(root, port);
      EXPECT_GT(p.x, 0.0f) << "on the right side";
      EXPECT_GT(p.z, 0.0f);
      EXPECT_LT(p.z, m.z);
      EXPECT_GT(localDir(root, port, Vector3::forward()).x, 0.7f) << "cases fly out to the right";
    }

    Node* mag = part(root, "Magazine");
    EXPECT_EQ(mag != nullptr, e.magazine);
    if (mag) {
      EXPECT_FALSE(mag->getAllInChildren<MeshRenderer>(true).empty()) << "the magazine is drawn";
      EXPECT_TRUE(inside(b, local(root, mag), 0.0f));
    }

    // A hand bone at a grip pose puts its palm (the middle of the humanoid's hand block) on the weapon.
    Node* right = part(root, "Right Hand Grip");
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(inside(b, local(root, right, {0, -0.07f, 0}), 0.02f));
    EXPECT_LT(local(root, right, {0, -0.07f, 0}).magnitude(), 0.12f) << "the right hand holds the pistol grip";
    Node* left = part(root, "Left Hand Grip");
    EXPECT_EQ(left != nullptr, e.leftHand);
    if (left) {
      Vector3 palm = local(root, left, {0, -0.07f, 0});
      EXPECT_TRUE(inside(b, palm, 0.03f));
      EXPECT_LT(palm.z, m.z);
    }

    // What a held and a dropped weapon need: a trigger around it, a kinematic body, a voice.
    auto* body = root->get<RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    auto colliders = root->getAll<Collider>();
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_TRUE(colliders[0]->isTrigger);
    ASSERT_NE(root->get<AudioSource>(), nullptr);
    EXPECT_FALSE(root->get<AudioSource>()->playOnAwake);
    world.destroy(root);
  }
}

TEST_F(WeaponModels, TheSniperHasAScopeLensWithAMaterialOfItsOwn) {
  Node* sniper = content::buildWeaponModel(world, "SniperRifle");
  Node* lens = part(sniper, "ScopeScreen");
  ASSERT_NE(lens, nullptr);
  auto lensShapes = lens->getAllInChildren<MeshRenderer>(true);
  ASSERT_EQ(lensShapes.size(), 1u);
  for (MeshRenderer* r : sniper->getAllInChildren<MeshRenderer>(true))
    if (r != lensShapes[0]) {
      EXPECT_NE(r->sharedMaterial(), lensShapes[0]->sharedMaterial());
    }
  // On the scope's axis, above the receiver, behind the grip: where the eye goes.
  Vector3 p = local(sniper, lens);
  EXPECT_GT(p.y, 0.08f);
  EXPECT_LT(p.z, 0.0f);
}

TEST_F(WeaponModels, WeaponsAreInProportionToTheHumanoid) {
  Node* man = content::buildHumanoid(world);
  const Bounds body = modelBounds(man);
  const float height = body.size().y;
  EXPECT_NEAR(height, 1.8f, 0.15f);
  Bounds pistol = modelBounds(content::buildWeaponModel(world, "Pistol"));
  Bounds rifle = modelBounds(content::buildWeaponModel(world, "AssaultRifle"));
  // A pistol about a hand and a half long, a rifle about half a person.
  EXPECT_GT(pistol.size().z / height, 0.08f);
  EXPECT_LT(pistol.size().z / height, 0.16f);
  EXPECT_GT(rifle.size().z / height, 0.45f);
  EXPECT_LT(rifle.size().z / height, 0.62f);
}

TEST_F(WeaponModels, AnUnknownNameBuildsNothingAndSaysSo) {
  EXPECT_EQ(content::buildWeaponModel(world, "Flamethrower"), nullptr);
  EXPECT_TRUE(log.contains("Flamethrower"));
}

TEST_F(WeaponModels, BuildingIntoATemplateKeepsTheTreeInactiveUntilCopied) {
  Node* t = world.createTemplate("SMG");
  ASSERT_EQ(content::buildWeaponModel(world, "SMG", t), t);
  EXPECT_FALSE(part(t, "AttackSpawnPoint")->activeInHierarchy());
  Node* copy = world.instantiate(*t);
  frames(1);
  EXPECT_EQ(copy->name, "SMG(Clone)");
  ASSERT_NE(part(copy, "AttackSpawnPoint"), nullptr);
  EXPECT_TRUE(part(copy, "AttackSpawnPoint")->activeInHierarchy());
  EXPECT_TRUE(copy->get<RigidBody>()->isActiveAndEnabled());
}

TEST_F(WeaponModels, TheLauncherIsLoadedWithARocketWhoseWarheadLeavesTheTube) {
  Node* launcher = content::buildWeaponModel(world, "RocketLauncher");
  Node* rocket = part(launcher, "Magazine");
  ASSERT_NE(rocket, nullptr);
  Bounds rb = modelBounds(rocket);
  Vector3 mouth = local(launcher, part(launcher, "AttackSpawnPoint"));
  Vector3 nose = local(launcher, rocket, {0, 0, rb.max().z});
  EXPECT_GT(nose.z, mouth.z + 0.1f);
  // The exhaust waits, off, for the launch.
  Node* exhaust = part(rocket, "Exhaust");
  ASSERT_NE(exhaust, nullptr);
  auto* ps = exhaust->get<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->emissionEnabled);
  EXPECT_EQ(ps->simulationSpace, SimulationSpace::World);
  EXPECT_LT(Vector3::dot(exhaust->transform().forward(), Vector3::forward()), -0.99f) << "smoke goes out of the back";
}

TEST_F(WeaponModels, ProjectilesPointAlongZAtTheirSizes) {
  struct Case {
    const char* what;
    Node* root;
    float minLength, maxLength;
    bool longest;  // longest along the flight
  };
  const Case cases[] = {
      {"rocket", content::buildRocketModel(world), 0.5f, 0.8f, true},
      {"launcher grenade", content::buildLauncherGrenadeModel(world), 0.05f, 0.1f, true},
      {"hand grenade", content::buildHandGrenadeModel(world), 0.05f, 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bounds b = modelBounds(c.root);
    EXPECT_GE(b.size().z, c.minLength);
    EXPECT_LE(b.size().z, c.maxLength);
    if (c.longest) {
      EXPECT_GE(b.size().z, b.size().x) << "longest along the flight";
    }
  }
  // The hand grenade rolls and bounces as a ball.
  Node* grenade = cases[2].root;
  auto* ball = grenade->get<SphereCollider>();
  ASSERT_NE(ball, nullptr);
  EXPECT_NEAR(ball->radius, modelBounds(grenade).size().x * 0.5f, 0.015f);
  ASSERT_NE(grenade->get<RigidBody>(), nullptr);
}

}  // namespace
