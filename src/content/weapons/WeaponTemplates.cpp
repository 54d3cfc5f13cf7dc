#include "content/weapons/WeaponTemplates.h"

#include <string>

#include "content/actors/Footsteps.h"
#include "content/actors/WeaponClips.h"
#include "content/sounds/Sounds.h"
#include "content/weapons/Effects.h"
#include "content/weapons/ScopeSight.h"
#include "content/weapons/WeaponModels.h"
#include "content/weapons/WeaponPictures.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "weapons/Surface.h"
#include "weapons/WeaponController.h"

namespace content {

using Brantwell::QFX::Scripts::SurfaceParameters;
using Brantwell::QFX::Scripts::WeaponController;
using engine::Node;
using engine::Quaternion;
using engine::Vector3;
namespace WH = Brantwell::QFX::Scripts::WeaponsHelper;

namespace {

// The numbers that set the weapons apart. Boss health runs from 400 (first level) to 1800, and
// a hit of 21 or more pays 5 coins where 20 or less pays 2: the pistol wins the first level in
// about half a minute of steady fire; each shop weapon does its price's worth better.
struct Stats {
  const char* name;
  WH::TypeOfAttack type;
  int damage;             // single shots (or the whole attack)
  float rate;             // seconds between single shots
  int autoDamage;         // 0: no automatic fire
  float autoRate;
  float scatter, autoScatter;
  float magazine, reserve;
  float penetration;      // how thick a wall a round passes, as a factor on the surface's width
  WeaponPace pace;
  int weight;             // slows the carrier
  const char* flash;      // muzzle flash template, none for the grenade
  ShellKind shell;
  bool shells;
};

constexpr Stats kStats[] = {
    {"Pistol", WH::TypeOfAttack::Bullets, 12, 0.3f, 0, 0, 0.012f, 0, 12, 120, 0.5f, {0.22f, 1.4f, 0.6f}, 2,
     "Muzzle Flash", ShellKind::Pistol, true},
    {"SMG", WH::TypeOfAttack::Bullets, 10, 0.2f, 9, 0.085f, 0.02f, 0.04f, 30, 210, 0.6f, {0.2f, 1.8f, 0.7f}, 3,
     "Muzzle Flash", ShellKind::Pistol, true},
    {"AssaultRifle", WH::TypeOfAttack::Bullets, 18, 0.22f, 15, 0.1f, 0.012f, 0.03f, 30, 240, 1.0f,
     {0.22f, 2.2f, 0.8f}, 5, "Muzzle Flash", ShellKind::Rifle, true},
    {"Shotgun", WH::TypeOfAttack::Bullets, 24, 0.8f, 0, 0, 0.07f, 0, 6, 48, 0.3f, {0.5f, 2.6f, 0.8f}, 5,
     "Muzzle Flash Large", ShellKind::Shotgun, true},
    {"SniperRifle", WH::TypeOfAttack::Bullets, 95, 1.2f, 0, 0, 0.002f, 0, 5, 40, 2.0f, {0.6f, 2.8f, 0.9f}, 7,
     "Muzzle Flash Large", ShellKind::Rifle, true},
    {"RocketLauncher", WH::TypeOfAttack::Rockets, 120, 1.0f, 0, 0, 0.005f, 0, 1, 10, 0, {0.7f, 3.0f, 1.0f}, 9,
     "Muzzle Flash Large", ShellKind::Rifle, false},
    {"HandGrenade", WH::TypeOfAttack::Grenade, 80, 1.2f, 0, 0, 0, 0, 3, 3, 0, {1.0f, 0, 0.6f}, 1, nullptr,
     ShellKind::Pistol, false},
};

Node* child(Node* root, const char* name) {
  engine::Transform* t = root->transform().find(name);
  return t ? &t->node() : nullptr;
}

// The first node of that name anywhere below root (the scope's lens sits on the scope).
Node* descendant(Node* root, const char* name) {
  for (Node* c : root->children()) {
    if (c->name == name) return c;
    if (Node* found = descendant(c, name)) return found;
  }
  return nullptr;
}

}  // namespace

Node* buildWeaponTemplate(engine::World& w, std::string_view name, Node* into) {
  const Stats* s = nullptr;
  for (const Stats& k : kStats)
    if (name == k.name) s = &k;
  if (!s) {
    engine::Log::warning("no weapon named \"" + std::string(name) + "\"");
    return nullptr;
  }
  engine::World::BuildScope scope(w);
  Node* root = buildWeaponModel(w, name, into, true);
  if (!root) return nullptr;
  auto* wc = root->add<WeaponController>();
  const std::string weapon(name);
  const bool grenade = s->type == WH::TypeOfAttack::Grenade;

  WH::Attack& a = wc->Attacks[0];
  a.AttackType = s->type;
  a.BulletsSettings[0] = {true, s->damage, s->rate, s->scatter, s->scatter, nullptr};
  a.BulletsSettings[1] = {s->autoDamage > 0, s->autoDamage, s->autoRate, s->autoScatter, s->autoScatter, nullptr};
  a.weapon_damage = s->damage;
  a.RateOfAttack = s->rate;
  a.bulletsScatterX = a.bulletsScatterY = s->scatter;
  a.maxAmmo = a.curAmmo = s->magazine;
  a.inventoryAmmo = s->reserve;
  a.penetrationMultiplier = s->penetration;
  a.attackDistance = weapon == "SniperRifle" ? 200 : 60;
  a.AttackSpawnPoint = child(root, "AttackSpawnPoint");
  a.ShellPoint = child(root, "ShellPoint");
  a.magazine = child(root, "Magazine");
  a.AttackAudio = weaponShotSound(name);
  a.ReloadAudio = weaponReloadSound(name);
  a.NoAmmoShotAudio = emptyClickSound();
  if (s->flash) a.MuzzleFlash = effectTemplate(w, s->flash);
  if (s->shells) {
    a.Shell = effectTemplate(w, s->shell == ShellKind::Shotgun ? "Shell Shotgun"
                                : s->shell == ShellKind::Rifle  ? "Shell Rifle"
                                                                : "Shell Pistol");
  }
  if (s->type == WH::TypeOfAttack::Bullets) a.bulletTrail = effectTemplate(w, "Tracer");
  // The HUD's crosshair: its size follows the weapon's spread, its pieces the kind of sight.
  if (weapon == "Shotgun") {
    a.sightType = WH::CrosshairType::FourParts;
    a.CrosshairSize = 40;
  } else if (weapon == "SniperRifle") {
    a.sightType = WH::CrosshairType::OnePart;
    a.CrosshairSize = 14;
  } else if (weapon == "RocketLauncher" || grenade) {
    a.sightType = WH::CrosshairType::TwoParts;
    a.CrosshairSize = 32;
  } else {
    a.sightType = WH::CrosshairType::FourParts;
    a.CrosshairSize = weapon == "Pistol" ? 20 : 26;
  }
  if (s->type == WH::TypeOfAttack::Rockets) {
    a.Explosion = effectTemplate(w, "Explosion");
    a.flightSpeed = 45;
    a.ammoName = "rocket";
  }

  if (grenade) {
    const WeaponClips& k = grenadeClips();
    a.tpAttacks = {k.throwFullBody, k.throwFullBody};
    a.tpCrouchAttacks = {k.throwCrouch};
    a.fpAttacks = {k.throwHands, k.throwHands};
    a.tdAttacks = {k.throwHands, k.throwHands};
    a.Explosion = effectTemplate(w, "Explosion");
    a.flightSpeed = 14;
    a.GrenadeExplosionTime = 3;
    a.ExplodeWhenTouchGround = false;
    a.ammoName = "grenade";
    wc->weaponAnimations = {k.idle, k.take, k.walk, k.run};
  } else {
    const WeaponClips& k = weaponClips(weapon, s->pace);
    a.tpAttacks = {k.attack, k.attack};
    a.tpCrouchAttacks = {k.attack};
    a.fpAttacks = {k.attack, k.attack};
    a.tdAttacks = {k.attack, k.attack};
    a.reloadAnimation = k.reload;
    wc->weaponAnimations = {k.idle, k.take, k.walk, k.run};
  }
  // An empty gun reloads by itself (R still reloads early): nobody wants to press R after every
  // rocket.
  wc->autoReload = !grenade;
  wc->isShotgun = weapon == "Shotgun";
  wc->weaponWeight = s->weight;
  wc->DropWeaponAudio = weaponDropSound();
  wc->PickUpWeaponAudio = weaponPickUpSound();
  wc->weaponImage = weaponPicture(w, name);
  wc->blipImage = wc->weaponImage;
  if (weapon == "SniperRifle") {
    wc->useScope = true;
    wc->ScopeScreen = descendant(root, "ScopeScreen");
    wc->scopeDepth = 12;
    // Aimed, the scope's sight fills the screen (from third person too: aiming goes to the eye).
    wc->useAimTexture = true;
    wc->aimCrosshairTexture = sniperScopeSight();
    wc->aimTextureDepth = 10;
    wc->fillColor = engine::Color::black();
  }

  // Held in the right hand with the grip in the palm: the weapon's place in the hand is the
  // inverse of the grip's place on the weapon.
  WH::WeaponInfo& info = wc->WeaponInfos[0];
  if (Node* grip = child(root, "Right Hand Grip")) {
    const Quaternion inv = Quaternion::inverse(grip->transform().localRotation());
    info.WeaponPosition = -(inv * grip->transform().localPosition());
    info.WeaponRotation = inv.eulerAngles();
  }
  // The hands' aim pose for the body IK, in the upper body's space: the weapon at eye height in
  // front of the right shoulder.
  info.RightAimPosition = {0.12f, 0.32f, 0.42f};
  info.LeftAimPosition = {-0.05f, 0.3f, 0.55f};
  wc->CurrentWeaponInfo = wc->WeaponInfos;
  return root;
}

std::shared_ptr<SurfaceParameters> struckSurface(engine::World& w, StruckSurface kind) {
  std::shared_ptr<SurfaceParameters> p;
  switch (kind) {
    case StruckSurface::Road:
      p = std::make_shared<SurfaceParameters>(*roadSurface());
      p->Sparks = effectTemplate(w, "Sparks Road");
      p->Hit = effectTemplate(w, "Bullet Hole");
      p->ricochetChance = 25;
      p->penetrationWidth = 0;
      break;
    case StruckSurface::Ground:
      p = std::make_shared<SurfaceParameters>(*grassSurface());
      p->Sparks = effectTemplate(w, "Sparks Ground");
      p->ricochetChance = 0;
      p->penetrationWidth = 0;
      break;
    case StruckSurface::Flesh:
      p = std::make_shared<SurfaceParameters>();
      p->name = "Flesh";
      p->Sparks = effectTemplate(w, "Sparks Flesh");
      p->HitAudio = hitSound(HitSurface::Flesh);
      p->ricochetChance = 0;
      p->penetrationWidth = 0;
      break;
    case StruckSurface::Scenery:
      p = std::make_shared<SurfaceParameters>();
      p->name = "Scenery";
      p->Sparks = effectTemplate(w, "Sparks Metal");
      p->Hit = effectTemplate(w, "Bullet Hole");
      p->HitAudio = hitSound(HitSurface::Metal);
      p->ShellDropSounds = shellDropSounds();
      p->ricochetChance = 40;
      p->penetrationWidth = 0.15f;
      break;
  }
  return p;
}

}  // namespace content
