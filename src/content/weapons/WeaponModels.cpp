// The seven weapons, each a few dozen boxes and cylinders that together read as the weapon.
#include "content/weapons/WeaponModels.h"

#include "content/weapons/ModelKit.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace content {

using namespace engine;
using model::Kit;

namespace {

Quaternion pitch(float degrees) { return Quaternion::euler(degrees, 0, 0); }

// ---- the parts most guns share ----
void muzzle(Kit& k, const Vector3& p) { k.node(nullptr, "AttackSpawnPoint", p); }
// Cases fly out to the right, a little up and back.
void ejector(Kit& k, const Vector3& p) { k.node(nullptr, "ShellPoint", p, Quaternion::lookRotation({1.0f, 0.55f, -0.2f})); }
// The right hand on the pistol grip: fingers forward and a little down, thumb up, palm to the left.
void rightHand(Kit& k, const Vector3& wrist) {
  k.node(nullptr, "Right Hand Grip", wrist, model::handPose({0, -0.17f, 0.98f}, {0, 1, 0}));
}
// The left hand under a fore-end: palm up, fingers reaching forward and round to the right.
void leftHandUnder(Kit& k, const Vector3& wrist) {
  k.node(nullptr, "Left Hand Grip", wrist, model::handPose({0.5f, 0, 0.85f}, {-0.85f, 0, 0.5f}));
}
// The left hand on an upright grip, as the right hand holds its own.
void leftHandUpright(Kit& k, const Vector3& wrist) {
  k.node(nullptr, "Left Hand Grip", wrist, model::handPose({0, -0.17f, 0.98f}, {0, 1, 0}));
}

void pistolGrip(Kit& k, const model::MaterialRef& m, float height, float tilt) {
  k.box(k.root(), {0, -height * 0.5f + 0.004f, -0.02f}, {0.03f, height, 0.042f}, m, pitch(tilt));
}

void triggerGroup(Kit& k) {
  const auto& p = model::palette();
  k.box(k.root(), {0, -0.018f, 0.03f}, {0.008f, 0.005f, 0.05f}, p.gunmetal);
  k.box(k.root(), {0, -0.008f, 0.054f}, {0.008f, 0.022f, 0.005f}, p.gunmetal);
  k.box(k.root(), {0, -0.007f, 0.022f}, {0.005f, 0.016f, 0.005f}, p.steel);
}

void buildPistol(Kit& k) {
  const auto& p = model::palette();
  Node* r = k.root();
  k.box(r, {0, 0.03f, 0.045f}, {0.03f, 0.03f, 0.19f}, p.black);        // slide
  k.box(r, {0.0155f, 0.034f, 0.055f}, {0.002f, 0.012f, 0.03f}, p.steel);  // ejection port
  k.box(r, {0, 0.007f, 0.04f}, {0.026f, 0.018f, 0.16f}, p.gunmetal);    // frame
  k.rod(r, {0, 0.03f, 0.135f}, {0, 0.03f, 0.142f}, 0.007f, p.steel);    // barrel's mouth
  k.box(r, {0, 0.048f, 0.128f}, {0.004f, 0.006f, 0.006f}, p.black);     // sights
  k.box(r, {0, 0.048f, -0.04f}, {0.02f, 0.006f, 0.006f}, p.black);
  pistolGrip(k, p.black, 0.105f, 12.0f);
  triggerGroup(k);
  Node* mag = k.node(r, "Magazine", {0, -0.05f, -0.02f}, pitch(12.0f));
  k.box(mag, {0, 0, 0}, {0.024f, 0.1f, 0.032f}, p.gunmetal);
  k.box(mag, {0, -0.055f, 0}, {0.032f, 0.01f, 0.044f}, p.black);
  muzzle(k, {0, 0.03f, 0.145f});
  ejector(k, {0.018f, 0.04f, 0.055f});
  rightHand(k, {0.024f, -0.04f, -0.085f});
  // The support hand cups the shooting hand from the left.
  leftHandUnder(k, {-0.05f, -0.07f, -0.06f});
}

void buildSmg(Kit& k) {
  const auto& p = model::palette();
  Node* r = k.root();
  k.box(r, {0, 0.03f, 0.06f}, {0.04f, 0.055f, 0.26f}, p.gunmetal);   // receiver
  k.box(r, {0, 0.062f, 0.06f}, {0.022f, 0.008f, 0.2f}, p.black);     // top rail
  k.box(r, {0.0205f, 0.04f, 0.08f}, {0.002f, 0.015f, 0.04f}, p.steel); // ejection port
  k.rod(r, {0, 0.035f, 0.19f}, {0, 0.035f, 0.27f}, 0.017f, p.black);  // shroud
  k.rod(r, {0, 0.035f, 0.27f}, {0, 0.035f, 0.3f}, 0.009f, p.steel);   // barrel
  k.box(r, {0, 0.075f, 0.17f}, {0.006f, 0.022f, 0.01f}, p.black);     // sights
  k.box(r, {0, 0.075f, -0.05f}, {0.02f, 0.022f, 0.012f}, p.black);
  pistolGrip(k, p.black, 0.095f, 12.0f);
  triggerGroup(k);
  // Folded wire stock.
  k.rod(r, {0.012f, 0.04f, -0.07f}, {0.012f, 0.04f, -0.22f}, 0.006f, p.black);
  k.rod(r, {-0.012f, 0.04f, -0.07f}, {-0.012f, 0.04f, -0.22f}, 0.006f, p.black);
  k.box(r, {0, 0.015f, -0.225f}, {0.034f, 0.075f, 0.014f}, p.tan);
  Node* mag = k.node(r, "Magazine", {0, 0.0f, 0.1f}, pitch(6.0f));
  k.box(mag, {0, -0.075f, 0}, {0.026f, 0.16f, 0.036f}, p.black);
  k.box(mag, {0, -0.158f, 0}, {0.03f, 0.008f, 0.04f}, p.tan);
  muzzle(k, {0, 0.035f, 0.305f});
  ejector(k, {0.024f, 0.045f, 0.08f});
  rightHand(k, {0.024f, -0.04f, -0.085f});
  leftHandUnder(k, {-0.06f, -0.02f, 0.15f});
}

void buildAssaultRifle(Kit& k) {
  const auto& p = model::palette();
  Node* r = k.root();
  k.box(r, {0, 0.035f, 0.08f}, {0.045f, 0.065f, 0.3f}, p.black);           // receiver
  k.box(r, {0.023f, 0.045f, 0.09f}, {0.002f, 0.018f, 0.05f}, p.steel);     // ejection port
  k.box(r, {0, 0.035f, 0.33f}, {0.052f, 0.058f, 0.2f}, p.olive);           // handguard
  k.rod(r, {0, 0.04f, 0.43f}, {0, 0.04f, 0.6f}, 0.011f, p.gunmetal);       // barrel
  k.rod(r, {0, 0.04f, 0.6f}, {0, 0.04f, 0.65f}, 0.016f, p.black);          // flash hider
  k.box(r, {0, 0.08f, 0.45f}, {0.008f, 0.05f, 0.012f}, p.black);           // front sight
  k.box(r, {0, 0.097f, 0.06f}, {0.02f, 0.025f, 0.15f}, p.black);           // carry handle
  k.box(r, {0, 0.078f, 0.0f}, {0.016f, 0.02f, 0.02f}, p.black);
  k.box(r, {0, 0.078f, 0.12f}, {0.016f, 0.02f, 0.02f}, p.black);
  k.box(r, {0, 0.022f, -0.2f}, {0.042f, 0.07f, 0.26f}, p.olive);           // stock
  k.box(r, {0, -0.022f, -0.23f}, {0.04f, 0.05f, 0.2f}, p.olive, pitch(-12.0f));
  k.box(r, {0, 0.0f, -0.338f}, {0.046f, 0.13f, 0.02f}, p.black);           // butt plate
  pistolGrip(k, p.olive, 0.1f, 15.0f);
  triggerGroup(k);
  // A curved box magazine: two straight pieces, the lower one swept forward.
  Node* mag = k.node(r, "Magazine", {0, 0.0f, 0.11f});
  k.box(mag, {0, -0.05f, 0}, {0.028f, 0.1f, 0.05f}, p.gunmetal, pitch(-8.0f));
  k.box(mag, {0, -0.13f, 0.022f}, {0.028f, 0.075f, 0.048f}, p.gunmetal, pitch(-24.0f));
  muzzle(k, {0, 0.04f, 0.655f});
  ejector(k, {0.027f, 0.05f, 0.09f});
  rightHand(k, {0.024f, -0.04f, -0.085f});
  leftHandUnder(k, {-0.06f, -0.03f, 0.26f});
}

void buildShotgun(Kit& k) {
  const auto& p = model::palette();
  Node* r = k.root();
  k.box(r, {0, 0.03f, 0.06f}, {0.042f, 0.06f, 0.22f}, p.gunmetal);         // receiver
  k.box(r, {0.0215f, 0.04f, 0.08f}, {0.002f, 0.02f, 0.06f}, p.steel);      // ejection port
  k.rod(r, {0, 0.045f, 0.17f}, {0, 0.045f, 0.72f}, 0.013f, p.gunmetal);    // barrel
  k.ball(r, {0, 0.062f, 0.71f}, {0.008f, 0.008f, 0.008f}, p.steel);        // bead sight
  k.box(r, {0, 0.012f, 0.38f}, {0.052f, 0.046f, 0.16f}, p.wood);           // pump
  // Wooden stock with a sloping grip.
  k.box(r, {0, 0.012f, -0.19f}, {0.04f, 0.075f, 0.28f}, p.wood, pitch(-6.0f));
  k.box(r, {0, -0.01f, -0.335f}, {0.043f, 0.13f, 0.022f}, p.black);
  k.box(r, {0, -0.03f, -0.035f}, {0.032f, 0.07f, 0.05f}, p.wood, pitch(25.0f));
  triggerGroup(k);
  // The tube magazine under the barrel, shells loaded from the receiver's belly.
  Node* mag = k.node(r, "Magazine", {0, 0.012f, 0.17f});
  k.rod(mag, {0, 0, 0}, {0, 0, 0.46f}, 0.012f, p.gunmetal);
  k.rod(mag, {0, 0, 0.46f}, {0, 0, 0.475f}, 0.014f, p.black);
  muzzle(k, {0, 0.045f, 0.725f});
  ejector(k, {0.024f, 0.045f, 0.08f});
  rightHand(k, {0.024f, -0.03f, -0.1f});
  leftHandUnder(k, {-0.06f, -0.025f, 0.32f});
}

void buildSniperRifle(Kit& k) {
  const auto& p = model::palette();
  Node* r = k.root();
  k.box(r, {0, 0.03f, 0.06f}, {0.044f, 0.055f, 0.26f}, p.gunmetal);        // receiver
  k.box(r, {0, 0.015f, 0.33f}, {0.05f, 0.05f, 0.3f}, p.darkOlive);         // fore-end
  k.box(r, {0, 0.01f, -0.22f}, {0.045f, 0.08f, 0.3f}, p.darkOlive);        // stock
  k.box(r, {0, 0.062f, -0.2f}, {0.04f, 0.03f, 0.16f}, p.darkOlive);        // cheek rest
  k.box(r, {0, -0.05f, -0.17f}, {0.04f, 0.05f, 0.16f}, p.darkOlive, pitch(-15.0f));
  k.box(r, {0, 0.0f, -0.38f}, {0.047f, 0.14f, 0.025f}, p.black);           // butt pad
  k.rod(r, {0, 0.035f, 0.19f}, {0, 0.035f, 0.55f}, 0.012f, p.black);       // barrel
  k.rod(r, {0, 0.035f, 0.55f}, {0, 0.035f, 0.8f}, 0.01f, p.black);
  k.rod(r, {0, 0.035f, 0.8f}, {0, 0.035f, 0.86f}, 0.018f, p.gunmetal);     // muzzle brake
  k.rod(r, {0.022f, 0.04f, 0.0f}, {0.058f, 0.028f, -0.005f}, 0.005f, p.steel);  // bolt handle
  k.ball(r, {0.062f, 0.027f, -0.005f}, {0.018f, 0.018f, 0.018f}, p.steel);
  // Folded bipod under the fore-end.
  k.rod(r, {0.014f, -0.015f, 0.46f}, {0.014f, -0.02f, 0.3f}, 0.005f, p.black);
  k.rod(r, {-0.014f, -0.015f, 0.46f}, {-0.014f, -0.02f, 0.3f}, 0.005f, p.black);
  pistolGrip(k, p.darkOlive, 0.1f, 20.0f);
  triggerGroup(k);
  // The scope on two rings.
  Node* scope = k.node(r, "Scope", {0, 0.1f, 0.07f});
  k.rod(scope, {0, 0, -0.09f}, {0, 0, 0.2f}, 0.02f, p.black);
  k.rod(scope, {0, 0, 0.2f}, {0, 0, 0.27f}, 0.028f, p.black);
  k.rod(scope, {0, 0, -0.14f}, {0, 0, -0.09f}, 0.025f, p.black);
  k.rod(scope, {0, 0.02f, 0.05f}, {0, 0.035f, 0.05f}, 0.01f, p.gunmetal);   // turrets
  k.rod(scope, {0.02f, 0, 0.05f}, {0.035f, 0, 0.05f}, 0.01f, p.gunmetal);
  k.box(scope, {0, -0.04f, 0.0f}, {0.022f, 0.03f, 0.02f}, p.gunmetal);     // rings
  k.box(scope, {0, -0.04f, 0.14f}, {0.022f, 0.03f, 0.02f}, p.gunmetal);
  k.rod(scope, {0, 0, 0.269f}, {0, 0, 0.273f}, 0.024f, p.glass);           // front lens
  // The eyepiece lens gets the scope's picture: a material of its own, unlit.
  Node* lens = k.node(scope, "ScopeScreen", {0, 0, -0.1415f});
  auto lensMaterial = std::make_shared<Material>(shaders::kUnlit);
  lensMaterial->name = "Scope Lens";
  lensMaterial->setColor({0.12f, 0.18f, 0.22f, 1});
  k.rod(lens, {0, 0, 0.001f}, {0, 0, -0.001f}, 0.021f, lensMaterial);
  Node* mag = k.node(r, "Magazine", {0, 0.0f, 0.1f});
  k.box(mag, {0, -0.03f, 0}, {0.03f, 0.05f, 0.07f}, p.black);
  muzzle(k, {0, 0.035f, 0.865f});
  ejector(k, {0.024f, 0.045f, 0.07f});
  rightHand(k, {0.024f, -0.04f, -0.09f});
  leftHandUnder(k, {-0.06f, -0.04f, 0.3f});
}

void buildRocketLauncher(Kit& k) {
  const auto& p = model::palette();
  Node* r = k.root();
  const float y = 0.09f;  // the tube's axis
  k.rod(r, {0, y, -0.5f}, {0, y, 0.52f}, 0.05f, p.olive);                  // tube
  k.rod(r, {0, y, 0.5f}, {0, y, 0.56f}, 0.056f, p.darkOlive);              // muzzle ring
  k.rod(r, {0, y, -0.57f}, {0, y, -0.48f}, 0.062f, p.darkOlive);           // blast flare
  k.box(r, {0, 0.02f, 0.0f}, {0.03f, 0.05f, 0.09f}, p.darkOlive);          // grip mount
  k.box(r, {0, 0.02f, 0.22f}, {0.03f, 0.05f, 0.05f}, p.darkOlive);
  k.box(r, {0, -0.03f, 0.22f}, {0.03f, 0.09f, 0.035f}, p.black);           // front grip
  k.box(r, {-0.068f, y + 0.04f, 0.12f}, {0.03f, 0.05f, 0.07f}, p.black);   // sight
  k.rod(r, {-0.068f, y + 0.04f, 0.085f}, {-0.068f, y + 0.04f, 0.08f}, 0.014f, p.glass);
  k.box(r, {0, y - 0.055f, -0.25f}, {0.06f, 0.025f, 0.15f}, p.black);      // shoulder pad
  pistolGrip(k, p.black, 0.1f, 12.0f);
  triggerGroup(k);
  // The loaded rocket: motor in the tube, warhead out of its mouth.
  Node* mag = k.node(r, "Magazine", {0, y, 0.52f});
  buildRocketModel(k.world(), mag);
  k.include(mag);
  muzzle(k, {0, y, 0.57f});
  rightHand(k, {0.024f, -0.04f, -0.085f});
  leftHandUpright(k, {-0.024f, -0.01f, 0.145f});
}

void buildGrenade(Kit& k) {
  buildHandGrenadeModel(k.world(), k.root(), false);
  k.include(k.root());
  k.node(nullptr, "AttackSpawnPoint", {0, 0, 0});
  // The palm under the grenade, fingers round its front.
  k.node(nullptr, "Right Hand Grip", {0.03f, -0.035f, -0.075f}, model::handPose({-0.25f, 0.25f, 0.93f}, {0, 1, 0}));
}

struct Recipe {
  const char* name;
  void (*build)(Kit&);
  float mass;
};

constexpr Recipe kRecipes[] = {
    {"Pistol", buildPistol, 0.9f},          {"SMG", buildSmg, 2.5f},
    {"AssaultRifle", buildAssaultRifle, 3.6f}, {"Shotgun", buildShotgun, 3.4f},
    {"SniperRifle", buildSniperRifle, 6.5f}, {"RocketLauncher", buildRocketLauncher, 7.0f},
    {"HandGrenade", buildGrenade, 0.4f},
};

}  // namespace

Node* buildWeaponModel(World& w, std::string_view name, Node* into, bool withBody) {
  const Recipe* recipe = nullptr;
  for (const Recipe& r : kRecipes)
    if (name == r.name) recipe = &r;
  if (!recipe) {
    Log::warning("no weapon model named \"" + std::string(name) + "\"");
    return nullptr;
  }
  World::BuildScope scope(w);
  Node* root = into ? into : w.createNode(recipe->name);
  Kit k(w, root);
  recipe->build(k);
  if (withBody) {
    if (std::string_view(recipe->name) == "HandGrenade") {
      // The grenade flies and bounces as a ball.
      model::addGrenadeBody(root);
    } else {
      k.addBody(recipe->mass);
    }
  }
  return root;
}

}  // namespace content
