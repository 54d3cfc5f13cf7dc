/*
 * Builds the weapon effects in code: textures drawn pixel by pixel, materials that carry them, and
 * node templates made of particle bursts, lines, decals, lights and sound. The builders are
 * registered by name during static initialisation, and effectTemplate later loads a known name
 * through the world's resources. Each builder creates its template root first and opens a
 * BuildScope before it adds parts. Most effects carry their own removal, as a particle stop
 * action, an EffectLifetime or a DestroyObject; shell casings are given none here.
 */
#include "content/weapons/Effects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "content/actors/BodyParts.h"
#include "content/sounds/Sounds.h"
#include "content/weapons/EffectLifetime.h"
#include "content/weapons/ModelKit.h"
#include "engine/audio/AudioSource.h"
#include "weapons/DestroyObject.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"

namespace content {

using namespace engine;
using model::particleMaterial;

namespace {

constexpr float kPi = 3.14159265f;

// ---- generated textures ----
// A texture drawn by a function of the pixel's place in [-1, 1]^2.
std::shared_ptr<Texture2D> drawTexture(int size, const std::function<Color(float x, float y)>& f) {
  auto t = std::make_shared<Texture2D>(size, size);
  std::vector<Color32> px(static_cast<size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at pixel centres keeps the picture symmetric: with size 64, x = 0 gives -0.984
      // and x = 63 gives 0.984.
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      Color c = f(u, v);
      // A drawing function may overshoot [0, 1]; clamping comes first so that to32 gets values in
      // range.
      c.r = std::clamp(c.r, 0.0f, 1.0f), c.g = std::clamp(c.g, 0.0f, 1.0f), c.b = std::clamp(c.b, 0.0f, 1.0f);
      c.a = std::clamp(c.a, 0.0f, 1.0f);
      px[static_cast<size_t>(y * size + x)] = c.to32();
    }
  t->setPixels(std::move(px));
  // Clamp keeps filtering at one border from picking up pixels of the opposite border.
  t->wrapMode = WrapMode::Clamp;
  return t;
}

// Smoothstep: 0 up to e0, 1 from e1 on, and flat at both ends. For example smooth(0, 1, 0.25) is
// 0.0625 * 2.5, about 0.156. The edges must differ, because their distance is the divisor; callers
// take 1 - smooth(...) for a falling edge.
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A hash in [0, 1) for blotchy edges.
float hash(float a, float b) {
  // The large factor makes nearby inputs land on unrelated fractions, yet equal inputs repeat, so
  // a texture comes out the same each time. Subtracting the floor keeps negative values in range:
  // -0.3 becomes 0.7.
  float h = std::sin(a * 127.1f + b * 311.7f) * 43758.5453f;
  return h - std::floor(h);
}

// Drawn on the first call and shared by later ones.
std::shared_ptr<Texture2D> bulletHoleTexture() {
  static const auto t = drawTexture(64, [](float x, float y) {
    float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
    // A black hole, a scorched ring, and a few cracks running out from it.
    float hole = 1.0f - smooth(0.16f, 0.22f, r);
    // The ring stops at 0.75 alpha, so the hole in the middle stays the most opaque part.
    float ring = (1.0f - smooth(0.3f, 0.62f, r)) * 0.75f;
    float crack = 0.0f;
    for (int i = 0; i < 5; ++i) {
      float ca = static_cast<float>(i) * 1.31f + 0.4f;
      // The cracks lie at 0.4, 1.71, 3.02, 4.33 and 5.64 radians, while atan2 gives -pi to pi. The
      // remainder folds the difference into that range: a pixel at -0.64 is 6.28 away from the
      // crack at 5.64 by plain subtraction, but about 0.003 after folding. Without it the last two
      // cracks would be missing.
      float d = std::fabs(std::remainder(a - ca, 2 * kPi));
      // The 0.07 limit is an angle, so a crack is wider further out, while its alpha fades between
      // radius 0.3 and 0.85.
      crack = std::max(crack, (1.0f - smooth(0.0f, 0.07f, d)) * (1.0f - smooth(0.3f, 0.85f, r)) * 0.8f);
    }
    // The strongest part wins; adding them would push the overlaps above 1 and flatten the soft
    // edges.
    float alpha = std::max(hole, std::max(ring, crack));
    float shade = 0.02f + 0.12f * (1.0f - hole);
    return Color{shade, shade * 0.95f, shade * 0.9f, alpha};
  });
  return t;
}

// Draws a new texture on each call, unlike bulletHoleTexture, so callers keep the result. The same
// variant and tint give the same picture.
std::shared_ptr<Texture2D> splatTexture(int variant, Color tint) {
  return drawTexture(128, [variant, tint](float x, float y) {
    float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
    float seed = static_cast<float>(variant) * 17.0f;
    // A blob with a wavy edge and droplets around it.
    float edge = 0.45f + 0.12f * std::sin(a * 5.0f + seed) + 0.07f * std::sin(a * 11.0f + seed * 2.0f);
    // The edge radius stays between 0.26 and 0.64. Its waves use whole multiples of the angle (5
    // and 11), so the outline closes without a step where atan2 jumps from pi to -pi.
    float body = 1.0f - smooth(edge - 0.05f, edge + 0.02f, r);
    float drops = 0.0f;
    for (int i = 0; i < 7; ++i) {
      // Droplet centres lie 0.6 to 0.9 from the middle and their radii are 0.04 to 0.09, so the
      // furthest reach is below 0.99. Larger values would cut drops at the texture's border.
      float da = static_cast<float>(i) * 0.9f + seed, dr = 0.6f + 0.3f * hash(static_cast<float>(i), seed);
      float dx = x - std::cos(da) * dr, dy = y - std::sin(da) * dr;
      float size = 0.04f + 0.05f * hash(seed, static_cast<float>(i));
      drops = std::max(drops, 1.0f - smooth(size * 0.7f, size, std::sqrt(dx * dx + dy * dy)));
    }
    // Per-pixel grain takes away up to 15 percent of the alpha.
    float alpha = std::max(body, drops) * (0.85f + 0.15f * hash(x * 9.0f, y * 9.0f));
    float dark = 0.75f + 0.25f * (1.0f - r);
    return Color{tint.r * dark, tint.g * dark, tint.b * dark, alpha * tint.a};
  });
}

// Makes a new material on each call. Sharing is the caller's choice: the bullet hole and the
// scorch keep theirs in a static, the blood decal does not.
std::shared_ptr<Material> decalMaterial(const char* name, std::shared_ptr<Texture> texture) {
  auto m = std::make_shared<Material>(shaders::kDecal);
  m->name = name;
  m->setMainTexture(std::move(texture));
  return m;
}

// ---- particle systems ----
struct Burst {
  // The builders fill this struct by position, so inserting or reordering fields shifts the values
  // in their lists. Trailing fields may be left out and take their defaults: the fireball's list
  // ends with radius 0.35, growTo 1.7 and fadeFrom 0.7, while most others stop at growTo and start
  // at full alpha.
  int count;
  float lifetime, lifetimeSpread;
  float speed, speedSpread;
  float size, sizeSpread;
  float gravity;
  Color tint;
  bool additive;
  EmitterShape shape = EmitterShape::Cone;
  float angle = 30.0f, radius = 0.02f;
  float growTo = 1.0f;  // size at the end of life, times the start size
  float fadeFrom = 1.0f;  // alpha at birth
};

// One burst at time 0 and no steady emission. Pass removesNode for the part that outlasts the
// others, normally on the root, since removing a node takes its children with it. The system is
// returned so that callers can override settings, as the muzzle flash does with its simulation
// space.
ParticleSystem* addBurst(Node* n, const Burst& b, bool removesNode) {
  auto* ps = n->add<ParticleSystem>();
  ps->looping = false;
  ps->duration = 0.1f;
  ps->emissionRate = 0.0f;
  ps->bursts = {{0.0f, b.count}};
  ps->startLifetime = b.lifetime;
  ps->startLifetimeSpread = b.lifetimeSpread;
  ps->startSpeed = b.speed;
  ps->startSpeedSpread = b.speedSpread;
  ps->startSize = b.size;
  ps->startSizeSpread = b.sizeSpread;
  ps->gravityModifier = b.gravity;
  ps->shape = b.shape;
  ps->shapeAngle = b.angle;
  ps->shapeRadius = b.radius;
  // Particles already in flight stay where they are when the node moves.
  ps->simulationSpace = SimulationSpace::World;
  // The single burst is all that is ever alive, so its count is the cap, with at least 1 for an
  // empty burst.
  ps->maxParticles = std::max(b.count, 1);
  // A factor on the start size: 0.07 with growTo 3 ends at 0.21.
  ps->sizeOverLifetime = Curve({{0.0f, 1.0f}, {1.0f, b.growTo}});
  // White leaves the material's tint alone; only the alpha changes, from fadeFrom down to 0.
  ps->colorOverLifetime = {{1, 1, 1, b.fadeFrom}, {1, 1, 1, 0}};
  ps->setSharedMaterial(particleMaterial(b.tint, b.additive));
  ps->shadowCasting = ShadowCasting::Off;
  ps->receiveShadows = false;
  if (removesNode) ps->stopAction = ParticleStopAction::Destroy;
  return ps;
}

Node* child(World& w, Node* parent, const char* name) { return w.createNode(name, parent); }

Node* sparksOf(World& w, ImpactKind kind) {
  // Indexed by the enum's value, so the order must follow ImpactKind.
  static const char* names[] = {"Sparks Metal", "Sparks Road", "Sparks Ground", "Sparks Flesh"};
  Node* root = w.createTemplate(names[static_cast<int>(kind)]);
  World::BuildScope scope(w);
  // The root holds the longest-lived part, so the whole goes when it is done.
  switch (kind) {
    case ImpactKind::Metal:
      addBurst(root, {3, 0.45f, 0.1f, 0.5f, 0.3f, 0.07f, 0.02f, -0.05f, {0.6f, 0.6f, 0.6f, 0.5f}, false, EmitterShape::Cone, 25, 0.01f, 3.0f}, true);
      addBurst(child(w, root, "Sparks"), {14, 0.3f, 0.12f, 4.5f, 2.0f, 0.022f, 0.008f, 0.8f, {1.0f, 0.8f, 0.4f, 1}, true, EmitterShape::Cone, 40, 0.005f, 0.3f}, false);
      break;
    case ImpactKind::Road:
      // The dust's base life of 0.7 s outlasts the chips' 0.5 s and the sparks' 0.18 s. A child
      // given a longer life than the root would be cut off when the root goes.
      addBurst(root, {5, 0.7f, 0.2f, 0.7f, 0.3f, 0.1f, 0.03f, -0.02f, {0.55f, 0.54f, 0.52f, 0.6f}, false, EmitterShape::Cone, 30, 0.01f, 3.5f}, true);
      addBurst(child(w, root, "Chips"), {8, 0.5f, 0.15f, 3.0f, 1.2f, 0.02f, 0.008f, 1.2f, {0.25f, 0.25f, 0.26f, 1}, false, EmitterShape::Cone, 35, 0.005f, 1.0f}, false);
      addBurst(child(w, root, "Sparks"), {5, 0.18f, 0.06f, 4.0f, 1.5f, 0.018f, 0.005f, 0.6f, {1.0f, 0.8f, 0.45f, 1}, true, EmitterShape::Cone, 35, 0.005f, 0.3f}, false);
      break;
    case ImpactKind::Ground:
      addBurst(root, {6, 0.9f, 0.25f, 0.8f, 0.4f, 0.13f, 0.04f, -0.01f, {0.45f, 0.36f, 0.25f, 0.65f}, false, EmitterShape::Cone, 30, 0.02f, 3.0f}, true);
      addBurst(child(w, root, "Clods"), {10, 0.6f, 0.2f, 2.8f, 1.0f, 0.03f, 0.01f, 1.5f, {0.28f, 0.2f, 0.12f, 1}, false, EmitterShape::Cone, 30, 0.01f, 1.0f}, false);
      break;
    case ImpactKind::Flesh:
      addBurst(root, {4, 0.5f, 0.15f, 0.4f, 0.2f, 0.08f, 0.03f, 0.1f, {0.5f, 0.05f, 0.04f, 0.5f}, false, EmitterShape::Cone, 30, 0.01f, 2.5f}, true);
      addBurst(child(w, root, "Drops"), {12, 0.45f, 0.15f, 2.2f, 1.0f, 0.03f, 0.01f, 1.0f, {0.55f, 0.03f, 0.03f, 1}, false, EmitterShape::Cone, 30, 0.01f, 0.8f}, false);
      break;
  }
  return root;
}

std::shared_ptr<Material> lineMaterial(const char* name, Color tint, bool additive) {
  auto m = std::make_shared<Material>(shaders::kLine);
  m->name = name;
  m->setColor(tint);
  // Glowing: added onto what lies behind.
  if (additive) m->setFloat("_DstBlend", 1.0f);
  return m;
}

}  // namespace

// The size scales the flame, the glow and the lamp together: 1.6 gives a light of intensity 4 and
// range 4.8. Sizes above 1.2 take the large template's name.
Node* buildMuzzleFlash(World& w, float size) {
  Node* root = w.createTemplate(size > 1.2f ? "Muzzle Flash Large" : "Muzzle Flash");
  World::BuildScope scope(w);
  // Moves with the gun: the flame stays on the muzzle however the gun swings.
  auto* flame = addBurst(root, {7, 0.05f, 0.015f, 2.0f * size, 0.6f, 0.09f * size, 0.03f * size, 0.0f, {1.0f, 0.75f, 0.35f, 1}, true, EmitterShape::Cone, 14, 0.004f, 0.4f}, false);
  flame->simulationSpace = SimulationSpace::Local;
  Node* core = child(w, root, "Core");
  // Zero speed from a point keeps these two particles in place as a steady glow.
  auto* glow = addBurst(core, {2, 0.035f, 0.0f, 0.0f, 0.0f, 0.16f * size, 0.02f, 0.0f, {1.0f, 0.9f, 0.6f, 1}, true, EmitterShape::Point, 0, 0, 0.6f}, false);
  glow->simulationSpace = SimulationSpace::Local;
  Node* lamp = child(w, root, "Flash Light");
  lamp->transform().setLocalPosition({0, 0, 0.05f});
  auto* light = lamp->add<Light>();
  light->type = LightType::Point;
  light->color = {1.0f, 0.72f, 0.38f, 1};
  light->intensity = 2.5f * size;
  light->range = 3.0f * size;
  // Neither burst removes the node, so this does, after the flame's 0.05 s has passed. With no
  // fadeTime the lamp dims over the whole life and is at half strength at 0.05 s.
  root->add<EffectLifetime>()->lifetime = 0.1f;
  return root;
}

Node* buildTracer(World& w) {
  Node* root = w.createTemplate("Tracer");
  World::BuildScope scope(w);
  auto* line = root->add<LineRenderer>();
  // The points are world positions, and only their number is set here; each copy needs its two
  // ends filled in.
  line->useWorldSpace = true;
  line->setPositionCount(2);
  line->widthMultiplier = 0.03f;
  // Points go far end first: bright at the bullet's end, faint at the muzzle.
  line->widthCurve = Curve({{0.0f, 1.0f}, {1.0f, 0.5f}});
  line->colors = {{1.0f, 0.9f, 0.6f, 1.0f}, {1.0f, 0.8f, 0.5f, 0.3f}};
  line->shadowCasting = ShadowCasting::Off;
  line->receiveShadows = false;
  // One material serves all tracers, because the fade works on each line's own colours.
  static const auto material = lineMaterial("Tracer", {1.0f, 0.85f, 0.55f, 1}, true);
  line->setSharedMaterial(material);
  // The framework's timed removal, with its fade of the line's colours.
  root->add<Brantwell::QFX::Scripts::DestroyObject>()->destroyTime = 0.2f;
  return root;
}

Node* buildSparks(World& w, ImpactKind kind) { return sparksOf(w, kind); }

Node* buildBulletHole(World& w) {
  Node* root = w.createTemplate("Bullet Hole");
  World::BuildScope scope(w);
  auto* decal = root->add<DecalProjector>();
  // Shared by all holes: EffectLifetime fades the projector's fadeFactor and not the material, so
  // one hole fading leaves the rest unchanged.
  static const auto material = decalMaterial("Bullet Hole", bulletHoleTexture());
  decal->material = material;
  // The spark point sits a few centimetres off the surface: the box reaches well past it.
  decal->size = {0.07f, 0.07f, 0.16f};
  decal->drawDistance = 60.0f;
  auto* life = root->add<EffectLifetime>();
  life->lifetime = 12.0f;
  life->fadeTime = 2.0f;
  return root;
}

Node* buildBloodSplash(World& w) {
  Node* root = w.createTemplate("Blood Splash");
  World::BuildScope scope(w);
  // The mist sits on the root because its 0.6 s base life exceeds the droplets' 0.5 s, and its end
  // removes the whole effect.
  addBurst(root, {5, 0.6f, 0.2f, 0.5f, 0.2f, 0.12f, 0.04f, 0.15f, {0.45f, 0.03f, 0.03f, 0.55f}, false, EmitterShape::Cone, 35, 0.02f, 2.5f}, true);
  addBurst(child(w, root, "Droplets"), {18, 0.5f, 0.15f, 2.6f, 1.2f, 0.035f, 0.012f, 1.1f, {0.5f, 0.02f, 0.02f, 1}, false, EmitterShape::Cone, 40, 0.01f, 0.7f}, false);
  return root;
}

// Draws variants 0 to 2 on the first call. Each caller gets its own copy of the list, but the
// textures in it are shared.
std::vector<std::shared_ptr<Texture>> bloodTextures() {
  static const std::vector<std::shared_ptr<Texture>> list = [] {
    std::vector<std::shared_ptr<Texture>> v;
    for (int i = 0; i < 3; ++i) v.push_back(splatTexture(i, {0.42f, 0.02f, 0.02f, 0.95f}));
    return v;
  }();
  return list;
}

Node* buildBloodDecal(World& w) {
  Node* root = w.createTemplate("Blood Decal");
  World::BuildScope scope(w);
  auto* decal = root->add<DecalProjector>();
  // A material of this template's own, not shared with other decals.
  decal->material = decalMaterial("Blood", bloodTextures()[0]);
  decal->size = {0.35f, 0.35f, 0.4f};
  decal->drawDistance = 60.0f;
  auto* life = root->add<EffectLifetime>();
  life->lifetime = 15.0f;
  // Full strength for 12 s, then half at 13.5 s and gone at 15 s.
  life->fadeTime = 3.0f;
  return root;
}

// Only the model is built here, with no lifetime, so removing a copy is up to the code that spawns
// it.
Node* buildShellCasing(World& w, ShellKind kind) {
  static const char* names[] = {"Shell Pistol", "Shell Rifle", "Shell Shotgun"};
  Node* root = w.createTemplate(names[static_cast<int>(kind)]);
  World::BuildScope scope(w);
  model::Kit k(w, root);
  const auto& p = model::palette();
  // Somewhat larger than life, so a case in flight catches the eye. Along +z.
  switch (kind) {
    case ShellKind::Pistol: k.rod(root, {0, 0, -0.013f}, {0, 0, 0.013f}, 0.0065f, p.brass); break;
    case ShellKind::Rifle:
      // The body and the narrower neck meet at z = 0.012, and the shotgun's base and hull at z =
      // -0.018. Change both rods together, or a gap or overlap appears.
      k.rod(root, {0, 0, -0.024f}, {0, 0, 0.012f}, 0.0065f, p.brass);
      k.rod(root, {0, 0, 0.012f}, {0, 0, 0.024f}, 0.0045f, p.brass);
      break;
    case ShellKind::Shotgun:
      k.rod(root, {0, 0, -0.03f}, {0, 0, -0.018f}, 0.0105f, p.brass);
      k.rod(root, {0, 0, -0.018f}, {0, 0, 0.032f}, 0.01f, p.red);
      break;
  }
  return root;
}

Node* buildExplosion(World& w) {
  Node* root = w.createTemplate("Explosion");
  World::BuildScope scope(w);
  // Smoke: the longest part, at the root.
  auto* smoke = addBurst(root, {16, 2.2f, 0.5f, 1.6f, 0.8f, 1.1f, 0.3f, -0.06f, {0.22f, 0.21f, 0.2f, 1}, false, EmitterShape::Sphere, 0, 0.6f, 2.6f, 0.7f}, true);
  // The smoke starts just after the fireball and flash. Its 2.2 s base life also exceeds the
  // debris' 1.3 s, the longest of the child bursts.
  smoke->startDelay = 0.05f;
  // Many overlapping additive puffs: each partly see-through, so the ball stays orange, not white.
  addBurst(child(w, root, "Fireball"), {26, 0.55f, 0.2f, 4.5f, 2.0f, 1.0f, 0.3f, -0.1f, {1.0f, 0.6f, 0.22f, 1}, true, EmitterShape::Sphere, 0, 0.35f, 1.7f, 0.7f}, false);
  addBurst(child(w, root, "Sparks"), {34, 0.8f, 0.3f, 10.0f, 4.0f, 0.06f, 0.02f, 0.9f, {1.0f, 0.8f, 0.4f, 1}, true, EmitterShape::Hemisphere, 0, 0.2f, 0.4f}, false);
  addBurst(child(w, root, "Debris"), {16, 1.3f, 0.3f, 6.5f, 2.5f, 0.09f, 0.03f, 1.6f, {0.12f, 0.1f, 0.08f, 1}, false, EmitterShape::Hemisphere, 0, 0.2f, 1.0f}, false);

  Node* flash = child(w, root, "Flash");
  // Raised off the ground, so the light falls on the surface from above and not edge-on.
  flash->transform().setLocalPosition({0, 0.5f, 0});
  auto* light = flash->add<Light>();
  light->type = LightType::Point;
  light->color = {1.0f, 0.65f, 0.3f, 1};
  light->intensity = 6.0f;
  light->range = 14.0f;
  // The light has a node of its own because EffectLifetime destroys the node it sits on; on the
  // root it would end the smoke and sound after 0.5 s. The scorch is separate for the same reason.
  flash->add<EffectLifetime>()->lifetime = 0.5f;

  // Soot on whatever lies below, gone before the smoke.
  Node* scorch = child(w, root, "Scorch");
  // Turns the projector's forward axis downwards. The second vector must not be parallel to the
  // first, so world forward stands in for the usual up.
  scorch->transform().setLocalRotation(Quaternion::lookRotation(Vector3::down(), Vector3::forward()));
  auto* decal = scorch->add<DecalProjector>();
  // Variant 7 gives the soot an outline different from the blood splats, which use 0 to 2.
  static const auto soot = decalMaterial("Scorch", splatTexture(7, {0.05f, 0.045f, 0.04f, 0.85f}));
  decal->material = soot;
  decal->size = {3.2f, 3.2f, 3.0f};
  auto* sootLife = scorch->add<EffectLifetime>();
  sootLife->lifetime = 2.6f;
  sootLife->fadeTime = 1.2f;

  // Kept on the root, which lasts as long as the smoke, so the sound is not cut when the flash or
  // scorch node goes.
  auto* audio = root->add<AudioSource>();
  audio->clip = explosionSound();
  audio->playOnAwake = true;
  audio->spatialBlend = 1.0f;
  audio->minDistance = 8.0f;
  audio->maxDistance = 300.0f;
  return root;
}

std::shared_ptr<Material> trajectoryLineMaterial() {
  // Built on the first call, then the same material is returned to every caller.
  static const std::shared_ptr<Material> m = [] {
    // Round dots along the line; the line stretches the texture over its whole length.
    constexpr int kW = 512, kH = 16, kDots = 40;
    auto t = std::make_shared<Texture2D>(kW, kH);
    std::vector<Color32> px(static_cast<size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float cell = static_cast<float>(kW) / kDots;
        // Both offsets are divided by half the height, 8 pixels, which makes the dots round in the
        // texture. A cell is 512 / 40 = 12.8 pixels wide, so dx stays within -0.8 to 0.8. The
        // alpha reaches 0 at 0.8, so each dot ends at its cell's border and neighbours do not
        // merge.
        float dx = (std::fmod(static_cast<float>(x) + 0.5f, cell) - cell * 0.5f) / (kH * 0.5f);
        float dy = (static_cast<float>(y) + 0.5f - kH * 0.5f) / (kH * 0.5f);
        float a = 1.0f - smooth(0.55f, 0.8f, std::sqrt(dx * dx + dy * dy));
        px[static_cast<size_t>(y * kW + x)] = Color{1, 1, 1, a}.to32();
      }
    t->setPixels(std::move(px));
    t->wrapMode = WrapMode::Clamp;
    auto mat = lineMaterial("Grenade Path", {1.0f, 0.95f, 0.7f, 0.9f}, false);
    mat->setMainTexture(t);
    return mat;
  }();
  return m;
}

namespace {
// The constant exists to run this lambda during static initialisation. Only the functions are
// handed over here, since building needs a World. Builders with a second argument are wrapped to
// fix its value.
[[maybe_unused]] const bool registered = [] {
  Resources::registerTemplate("Muzzle Flash", [](World& w) { return buildMuzzleFlash(w, 1.0f); });
  Resources::registerTemplate("Muzzle Flash Large", [](World& w) { return buildMuzzleFlash(w, 1.6f); });
  Resources::registerTemplate("Tracer", buildTracer);
  Resources::registerTemplate("Sparks Metal", [](World& w) { return buildSparks(w, ImpactKind::Metal); });
  Resources::registerTemplate("Sparks Road", [](World& w) { return buildSparks(w, ImpactKind::Road); });
  Resources::registerTemplate("Sparks Ground", [](World& w) { return buildSparks(w, ImpactKind::Ground); });
  Resources::registerTemplate("Sparks Flesh", [](World& w) { return buildSparks(w, ImpactKind::Flesh); });
  Resources::registerTemplate("Bullet Hole", buildBulletHole);
  Resources::registerTemplate("Blood Splash", buildBloodSplash);
  Resources::registerTemplate("Blood Decal", buildBloodDecal);
  Resources::registerTemplate("Shell Pistol", [](World& w) { return buildShellCasing(w, ShellKind::Pistol); });
  Resources::registerTemplate("Shell Rifle", [](World& w) { return buildShellCasing(w, ShellKind::Rifle); });
  Resources::registerTemplate("Shell Shotgun", [](World& w) { return buildShellCasing(w, ShellKind::Shotgun); });
  Resources::registerTemplate("Explosion", buildExplosion);
  return true;
}();
}  // namespace

// Gives null for a name outside kEffectNames, even one registered above, so a new effect needs an
// entry in both places. The list's own string is passed on, because a string_view need not end in
// a null character.
Node* effectTemplate(World& w, std::string_view name) {
  for (const char* n : kEffectNames)
    if (name == n) return w.resources().loadTemplate(n);
  return nullptr;
}

}  // namespace content
