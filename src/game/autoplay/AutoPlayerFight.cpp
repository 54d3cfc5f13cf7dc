// The bot in a level: where to stand, what to shoot, which weapon to hold, when to throw.
#include <algorithm>
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/store/KeyValueStore.h"
#include "game/BossMgr.h"
#include "game/Enemy.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"
#include "game/autoplay/AutoPlayer.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::InventoryManager;
using Brantwell::QFX::Scripts::WeaponController;
using engine::Node;
using engine::Vector2;
using engine::Vector3;
using Attack = Brantwell::QFX::Scripts::WeaponsHelper::TypeOfAttack;

namespace {

// Pursuers this close are shot before the boss.
constexpr float kCloseRange = 14.0f;
// A group worth a grenade: this many pursuers within kGroupRadius of one another, between
// kThrowMin (not at its own feet) and kThrowMax away.
constexpr int kGroupSize = 3;
constexpr float kGroupRadius = 4.0f, kThrowMin = 7.0f, kThrowMax = 25.0f;
// Game seconds between two throws, and how long a throw may take before the grenade is given up.
constexpr float kThrowPause = 6.0f, kThrowLimit = 4.0f;
// How far the character may stray from its spot before it walks back.
constexpr float kHomeSlack = 0.35f;
// Of the angle still to turn, the share turned this frame: the rig follows the mouse with a
// short lag, so turning all of it at once would overshoot.
constexpr float kTurnShare = 0.35f;
constexpr float kMaxTurnPerFrame = 25.0f;
// Real seconds between weapon switches and between reload presses, so each is answered first.
constexpr float kSwitchPause = 0.8f;
constexpr float kReloadPause = 0.3f;
// Explosive weapons are not fired at a pursuer nearer than this: the blast would reach the player.
constexpr float kSafeBlast = 9.0f;
// Game seconds on the trigger with the purse standing still before a weapon is given up on.
constexpr float kDryFireLimit = 8.0f;
constexpr int kGrenadeSlot = 7;

float degrees(float radians) { return radians * 57.29578f; }

float wrap180(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a < -180.0f) a += 360.0f;
  return a;
}

// Yaw (to the right of +z) and pitch (downward) of a direction, in degrees.
void anglesOf(const Vector3& d, float& yaw, float& pitch) {
  yaw = degrees(std::atan2(d.x, d.z));
  pitch = -degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
}

// The middle of what a bullet would hit, and how big it is.
void centreOf(const Node& n, Vector3& at, float& radius) {
  if (const auto* col = n.getInChildren<engine::Collider>()) {
    Vector3 lo, hi;
    if (col->bounds(lo, hi)) {
      at = (lo + hi) * 0.5f;
      radius = std::max(0.2f, std::min({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.5f);
      return;
    }
  }
  at = n.transform().position();
  radius = 0.4f;
}

}  // namespace

// A weapon node's controller (its first live one), as node.get would find it. Kept between frames:
// a controller found first stays first while it lives (components only join at the end), so
// one that is still live on its node is the answer; anything else is looked up again.
WeaponController* AutoPlayer::weaponOf(const Node& n) const {
  for (auto& [node, wc] : weaponOf_)
    if (node == &n) {
      if (WeaponController* w = wc.get(); w && &w->node() == &n && !n.isRemoved(w)) return w;
      wc = n.get<WeaponController>();
      return wc.get();
    }
  // A handful of weapons a run; a long run's leftovers are dropped now and then.
  if (weaponOf_.size() >= 64) weaponOf_.clear();
  WeaponController* w = n.get<WeaponController>();
  weaponOf_.emplace_back(&n, w);
  return w;
}

WeaponController* AutoPlayer::held(const InventoryManager* inv) const {
  Node* w = inv ? inv->currentWeapon.get() : nullptr;
  return w && w->activeInHierarchy() ? weaponOf(*w) : nullptr;
}

// The slot's first weapon entry, or nullptr.
const WeaponController* AutoPlayer::weaponIn(const InventoryManager& inv, int slot) const {
  if (slot < 0 || slot >= static_cast<int>(inv.slots.size())) return nullptr;
  for (const auto& entry : inv.slots[static_cast<size_t>(slot)].weaponSlotInGame) {
    if (entry.fistAttack || !entry.weapon) continue;
    const WeaponController* wc = weaponOf(*entry.weapon);
    if (wc && !wc->Attacks.empty()) return wc;
  }
  return nullptr;
}

namespace {

bool explosive(const WeaponController* wc) {
  if (!wc || wc->Attacks.empty()) return false;
  const Attack a = wc->Attacks.front().AttackType;
  return a == Attack::Rockets || a == Attack::GrenadeLauncher || a == Attack::Grenade;
}

// Damage a second to the boss over a magazine and its reload. A rocket's blast deals the boss 100.
float sustainedDamage(const WeaponController& wc) {
  if (wc.Attacks.empty()) return 0;
  const auto& a = wc.Attacks.front();
  float hit = static_cast<float>(a.weapon_damage);
  switch (a.AttackType) {
    case Attack::Rockets:
    case Attack::GrenadeLauncher: hit = 100; break;
    case Attack::Melee:
    case Attack::Grenade: return 0;
    default: break;
  }
  const float magazine = std::max(1.0f, a.maxAmmo);
  const float reload = a.reloadAnimation ? a.reloadAnimation->length() : 1.0f;
  const float interval = std::max(a.RateOfAttack, 1.0f / 30.0f);
  return hit * magazine / (magazine * interval + reload);
}

float roundsLeft(const WeaponController* wc) {
  return wc && !wc->Attacks.empty() ? wc->Attacks.front().curAmmo + wc->Attacks.front().inventoryAmmo : 0.0f;
}

// Live pursuers: the dogs and flyers under the pool's parent with health left.
template <class Fn>
void eachPursuer(Fn fn) {
  EnemyPool* pool = EnemyPool::Live();
  Node* parent = pool ? pool->EnemyParent.get() : nullptr;
  if (!parent) return;
  for (Node* n : parent->children()) {
    if (!n->activeInHierarchy() || (!n->compareTag("DogEnemy") && !n->compareTag("FlyEnemy"))) continue;
    const Enemy* e = n->get<Enemy>();
    if (e && e->health > 0) fn(*n);
  }
}

}  // namespace

bool AutoPlayer::chooseTarget(const Controller& c, Target& out) const {
  const Vector3 me = c.transform().position();
  float bestDistance = kCloseRange;
  bool found = false;
  for (const Target& t : sight_.pursuers) {
    const float d = (t.point - me).magnitude();
    if (d < bestDistance) {
      bestDistance = d;
      out = t;
      found = true;
    }
  }
  if (found) return true;
  const BossMgr* boss = manager_ ? manager_->Boss.get() : nullptr;
  if (!body_) body_ = world_.find("TrainBody");
  Node* body = body_.get();
  if (!boss || !body || boss->Bosshealth <= 0) return false;
  centreOf(*body, out.point, out.radius);
  out.pursuer = false;
  return true;
}

bool AutoPlayer::findGroup(const Controller& c, Target& out) const {
  const Vector3 me = c.transform().position();
  std::vector<Vector3> at;
  for (const Target& t : sight_.pursuers) {
    const float d = (t.point - me).magnitude();
    if (d >= kThrowMin && d <= kThrowMax) at.push_back(t.point);
  }
  int bestCount = 0;
  Vector3 bestMiddle;
  for (const Vector3& p : at) {
    int count = 0;
    Vector3 sum;
    for (const Vector3& q : at)
      if ((q - p).magnitude() <= kGroupRadius) {
        ++count;
        sum = sum + q;
      }
    if (count > bestCount) {
      bestCount = count;
      bestMiddle = sum / static_cast<float>(count);
    }
  }
  if (bestCount < kGroupSize) return false;
  out.point = bestMiddle;
  out.radius = kGroupRadius * 0.5f;
  out.pursuer = true;
  return true;
}

int AutoPlayer::bestSlot(const Controller& c, bool blastAllowed) const {
  // The weapons it may hold: ammunition left, not proved useless, and no launcher when the target
  // is close. Of those, the one whose numbers (damage, rate, magazine, reload; what the shop's
  // cards tell a player) promise the most damage to the boss over a magazine and its reload.
  const InventoryManager* inv = c.inventoryManager.get();
  if (!inv) return 0;
  auto allowed = [&](int slot, const WeaponController* wc) {
    return roundsLeft(wc) > 0 && !(uselessSlots_ & (1u << slot)) && (blastAllowed || !explosive(wc));
  };
  if (preferredSlot >= 0 && preferredSlot < kGrenadeSlot && allowed(preferredSlot, sight_.slots[static_cast<size_t>(preferredSlot)]))
    return preferredSlot;
  int best = 0;
  float bestRate = -1;
  for (int slot = 0; slot < kGrenadeSlot; ++slot) {
    const WeaponController* wc = sight_.slots[static_cast<size_t>(slot)];
    if (!allowed(slot, wc)) continue;
    const float rate = sustainedDamage(*wc);
    if (rate > bestRate) {
      bestRate = rate;
      best = slot;
    }
  }
  return best;
}

bool AutoPlayer::handleWeapons(Controller& c, bool engaged, int wanted, BotIntent& intent) {
  const float dt = world_.time().unscaledDelta;
  fight_.switchCooldown -= dt;
  fight_.reloadCooldown -= dt;
  InventoryManager* inv = c.inventoryManager.get();
  if (!inv) return false;
  if (inv->currentSlot != wanted) {
    // Nothing else while changing weapons: a reload or a shot would hold the change up. The
    // grenade sits just before the first slot, so the previous-weapon button reaches it at once.
    if (fight_.switchCooldown <= 0) {
      // The short way round the slots: down to a lower one, and from the first back to the grenade.
      const bool down = (wanted == kGrenadeSlot && inv->currentSlot == 0) ||
                        (wanted < inv->currentSlot && !(wanted == 0 && inv->currentSlot == kGrenadeSlot));
      if (down) intent.previousWeapon = true;
      else intent.nextWeapon = true;
      fight_.switchCooldown = kSwitchPause;
    }
    return false;
  }
  WeaponController* wc = sight_.held;
  if (!wc || !wc->hasAttack()) return false;
  const auto& a = wc->current();
  const bool reloading = wc->isReloadEnabled || wc->reloadProcessHasBeenStarted;
  // Empty, or half empty with nothing to shoot at: reload while there are rounds to load.
  const bool wantReload = a.AttackType != Attack::Grenade && a.inventoryAmmo > 0 && a.curAmmo < a.maxAmmo &&
                          (a.curAmmo <= 0 || (!engaged && a.curAmmo < a.maxAmmo * 0.5f));
  if (engine::Log::debugEnabled())
    engine::Log::debug("autoplay: slot " + std::to_string(inv->currentSlot) + " ammo " + std::to_string(a.curAmmo) + "/" +
                       std::to_string(a.inventoryAmmo) + (reloading ? " reloading" : "") + (wc->isAimEnabled ? " aimed" : "") +
                       (wantReload ? " wants reload" : ""));
  if (wantReload && !reloading && fight_.reloadCooldown <= 0) {
    intent.reload = true;
    fight_.reloadCooldown = kReloadPause;
  }
  return true;
}

void AutoPlayer::judgeWeapon(const Controller& c, bool firing, bool throwing) {
  const InventoryManager* inv = c.inventoryManager.get();
  if (!inv) return;
  const int slot = inv->currentSlot;
  const float dt = world_.time().frameDelta;
  if (throwing) {
    // A grenade that never leaves the hand: the throw does nothing in this game as it stands.
    const float grenades = roundsLeft(sight_.slots[kGrenadeSlot]);
    if (fight_.grenadesBefore < 0) fight_.grenadesBefore = grenades;
    fight_.throwSeconds += dt;
    if (grenades < fight_.grenadesBefore) {
      fight_.grenadeCooldown = kThrowPause;
      fight_.throwSeconds = 0;
      fight_.grenadesBefore = -1;
    } else if (fight_.throwSeconds > kThrowLimit) {
      uselessSlots_ |= 1u << kGrenadeSlot;
      engine::Log::info("autoplay: the grenade never leaves the hand; no more throws");
    }
    return;
  }
  fight_.throwSeconds = 0;
  fight_.grenadesBefore = -1;
  // Every hit pays coins (the boss's body and every kill): a weapon that has been shooting for a
  // while with the purse standing still hits nothing, whatever it is aimed at.
  engine::KeyValueStore& store = world_.store();
  int coins = fight_.coinsSeen;
  if (fight_.coinsFrom != &store || fight_.coinsReadAt != store.changeCount()) {
    coins = store.getInt("Coin");
    fight_.coinsFrom = &store;
    fight_.coinsReadAt = store.changeCount();
  }
  if (coins > fight_.coinsSeen || slot != fight_.dryFiringSlot) fight_.dryFiring = 0;
  fight_.coinsSeen = coins;
  fight_.dryFiringSlot = slot;
  // Time on the trigger counts (a slow weapon is not at fault between its shots).
  if (firing && sight_.held) fight_.dryFiring += dt;
  if (fight_.dryFiring > kDryFireLimit && slot > 0 && slot < kGrenadeSlot) {
    uselessSlots_ |= 1u << slot;
    fight_.dryFiring = 0;
    engine::Log::info("autoplay: slot " + std::to_string(slot) + " hits nothing; switching");
  }
}

void AutoPlayer::fight(Controller& c, BotIntent& intent, BotView& view) {
  if (c.health <= 0 || !c.thisCamera) return;
  intent.playing = true;
  if (auto* rig = c.CameraController.get()) {
    view.sensitivityX = rig->currentSensitivityX;
    view.sensitivityY = rig->currentSensitivityY;
  }
  if (const auto* settings = c.projectSettings.get()) {
    view.invertX = settings->invertAxes[2];
    view.invertY = settings->invertAxes[3];
  }
  const InventoryManager* inv = c.inventoryManager.get();
  sight_.held = held(inv);
  for (int slot = 0; slot < static_cast<int>(sight_.slots.size()); ++slot)
    sight_.slots[static_cast<size_t>(slot)] = inv ? weaponIn(*inv, slot) : nullptr;
  sight_.pursuers.clear();
  eachPursuer([&](Node& n) {
    Target t;
    centreOf(n, t.point, t.radius);
    t.pursuer = true;
    sight_.pursuers.push_back(t);
  });
  if (const WeaponController* wc = sight_.held) view.aimed = wc->isAimEnabled;
  const engine::Transform& cam = c.thisCamera->transform();
  const Vector3 me = c.transform().position();
  if (!fight_.homeSet) {
    fight_.home = me;
    fight_.homeSet = true;
  }
  fight_.grenadeCooldown -= world_.time().frameDelta;

  // Back to the spot on the road, in the view's own frame (walking is relative to the camera).
  float camYaw, camPitch;
  anglesOf(cam.forward(), camYaw, camPitch);
  Vector3 off = fight_.home - me;
  off.y = 0;
  if (off.magnitude() > kHomeSlack) {
    const float r = camYaw / 57.29578f;
    const Vector3 right{std::cos(r), 0, -std::sin(r)}, forward{std::sin(r), 0, std::cos(r)};
    const Vector3 d = off.normalized();
    intent.move = {Vector3::dot(d, right), Vector3::dot(d, forward)};
  }

  // A group in range and a grenade to throw comes first; else the nearest pursuer, else the boss.
  Target t;
  const bool haveGrenade = inv && roundsLeft(sight_.slots[kGrenadeSlot]) > 0 && !(uselessSlots_ & (1u << kGrenadeSlot));
  const bool throwing = haveGrenade && fight_.grenadeCooldown <= 0 && findGroup(c, t);
  const bool engaged = throwing || chooseTarget(c, t);
  const bool closeCall = engaged && t.pursuer && (t.point - me).magnitude() < kSafeBlast;
  const int wanted = throwing ? kGrenadeSlot : bestSlot(c, !closeCall);
  const bool armed = handleWeapons(c, engaged, wanted, intent);
  if (!engaged) return;

  Vector3 aimAt = t.point;
  const float distance = (t.point - cam.position()).magnitude();
  // A throw is lobbed: aim above the group by a share of the distance.
  if (throwing) aimAt.y += distance * 0.25f;
  float wantYaw, wantPitch;
  anglesOf(aimAt - cam.position(), wantYaw, wantPitch);
  const float errYaw = wrap180(wantYaw - camYaw), errPitch = wantPitch - camPitch;
  intent.yaw = std::clamp(errYaw * kTurnShare, -kMaxTurnPerFrame, kMaxTurnPerFrame);
  intent.pitch = std::clamp(errPitch * kTurnShare, -kMaxTurnPerFrame, kMaxTurnPerFrame);
  // Aimed: bullets leave through the middle of the view only while aiming in third person.
  intent.aim = !throwing;

  const float tolerance = std::max(0.6f, degrees(std::atan2(t.radius * 0.7f, std::max(distance, 0.1f))));
  const bool onTarget = std::fabs(errYaw) < tolerance && std::fabs(errPitch) < tolerance;
  WeaponController* wc = sight_.held;
  bool fire = armed && onTarget && wc && wc->hasAttack() && wc->current().curAmmo > 0 &&
              distance < wc->current().attackDistance * 4;
  const bool trying = fire;
  if (fire) {
    // A weapon that fires once per press is pressed again every other frame.
    const auto& a = wc->current();
    const bool single = a.AttackType != Attack::Minigun && a.AttackType != Attack::Flame &&
                        !(a.AttackType == Attack::Bullets && a.currentBulletType == 1);
    if (single) {
      fight_.firePhase = !fight_.firePhase;
      fire = fight_.firePhase;
    }
  }
  intent.fire = fire;
  judgeWeapon(c, trying, throwing && armed);
}
