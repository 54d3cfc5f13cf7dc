// The bot in a level: where to stand, what to shoot, which weapon to hold.
#include <algorithm>
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/BossMgr.h"
#include "game/Enemy.h"
#include "game/autoplay/AutoPlayer.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::InventoryManager;
using Brantwell::QFX::Scripts::WeaponController;
using engine::Node;
using engine::Vector2;
using engine::Vector3;

namespace {

// Pursuers this close are shot before the boss.
constexpr float kCloseRange = 14.0f;
// How far the character may stray from its spot before it walks back.
constexpr float kHomeSlack = 0.35f;
// Of the angle still to turn, the share turned this frame: the rig follows the mouse with a
// short lag, so turning all of it at once would overshoot.
constexpr float kTurnShare = 0.35f;
constexpr float kMaxTurnPerFrame = 25.0f;
// Real seconds between weapon switches and between reloads, so one press is answered first.
constexpr float kSwitchPause = 0.8f;
constexpr float kReloadPause = 0.3f;
// Game seconds of fire at the boss without a scratch before a weapon is given up on.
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
bool centreOf(const Node& n, Vector3& at, float& radius) {
  if (const auto* col = n.getInChildren<engine::Collider>()) {
    Vector3 lo, hi;
    if (col->bounds(lo, hi)) {
      at = (lo + hi) * 0.5f;
      radius = std::max(0.2f, std::min({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.5f);
      return true;
    }
  }
  at = n.transform().position();
  radius = 0.4f;
  return true;
}

WeaponController* held(const InventoryManager* inv) {
  Node* w = inv ? inv->currentWeapon.get() : nullptr;
  return w && w->activeInHierarchy() ? w->get<WeaponController>() : nullptr;
}

// Whether the slot's first entry is a weapon with any ammunition left.
bool usable(const InventoryManager& inv, int slot) {
  if (slot < 0 || slot >= static_cast<int>(inv.slots.size())) return false;
  for (const auto& entry : inv.slots[static_cast<size_t>(slot)].weaponSlotInGame) {
    if (entry.fistAttack || !entry.weapon) continue;
    const WeaponController* wc = entry.weapon->get<WeaponController>();
    if (!wc || wc->Attacks.empty()) continue;
    const auto& a = wc->Attacks.front();
    if (a.curAmmo > 0 || a.inventoryAmmo > 0) return true;
  }
  return false;
}

}  // namespace

bool AutoPlayer::chooseTarget(const Controller& c, Target& out) const {
  const Vector3 me = c.transform().position();
  float bestDistance = kCloseRange;
  bool found = false;
  for (const char* tag : {"DogEnemy", "FlyEnemy"}) {
    for (Node* n : world_.findAllWithTag(tag)) {
      const Enemy* e = n->get<Enemy>();
      if (!e || e->health <= 0 || !n->activeInHierarchy()) continue;
      Target t;
      centreOf(*n, t.point, t.radius);
      const float d = (t.point - me).magnitude();
      if (d < bestDistance) {
        bestDistance = d;
        t.pursuer = true;
        out = t;
        found = true;
      }
    }
  }
  if (found) return true;
  const BossMgr* boss = world_.findObjectOfType<BossMgr>();
  Node* body = world_.find("TrainBody");
  if (!boss || !body || boss->Bosshealth <= 0) return false;
  centreOf(*body, out.point, out.radius);
  out.pursuer = false;
  return true;
}

bool AutoPlayer::handleWeapons(Controller& c, bool engaged, BotIntent& intent) {
  const float dt = world_.time().unscaledDelta;
  fight_.switchCooldown -= dt;
  fight_.reloadCooldown -= dt;
  InventoryManager* inv = c.inventoryManager.get();
  if (!inv) return false;
  // The best weapon it owns is the one bought last, the dearest: the highest shop slot with
  // ammunition left; the starting weapon otherwise.
  int best = 0;
  for (int slot = 1; slot < kGrenadeSlot; ++slot)
    if (usable(*inv, slot) && !(uselessSlots_ & (1u << slot))) best = slot;
  if (inv->currentSlot != best) {
    // Nothing else while changing weapons: a reload or a shot would hold the change up.
    if (fight_.switchCooldown <= 0) {
      intent.nextWeapon = true;
      fight_.switchCooldown = kSwitchPause;
    }
    return false;
  }
  WeaponController* wc = held(inv);
  if (!wc || !wc->hasAttack()) return false;
  const auto& a = wc->current();
  const bool reloading = wc->isReloadEnabled || wc->reloadProcessHasBeenStarted;
  // Empty, or half empty with nothing to shoot at: reload while there are rounds to load.
  const bool wantReload = a.inventoryAmmo > 0 && a.curAmmo < a.maxAmmo && (a.curAmmo <= 0 || (!engaged && a.curAmmo < a.maxAmmo * 0.5f));
  if (engine::Log::debugEnabled())
    engine::Log::debug("autoplay: weapon slot " + std::to_string(inv->currentSlot) + " ammo " + std::to_string(a.curAmmo) + "/" +
                       std::to_string(a.inventoryAmmo) + (reloading ? " reloading" : "") + (wc->isAimEnabled ? " aimed" : ""));
  if (wantReload && !reloading && fight_.reloadCooldown <= 0) {
    intent.reload = true;
    fight_.reloadCooldown = kReloadPause;
  }
  return true;
}

void AutoPlayer::fight(Controller& c, BotIntent& intent, BotView& view) {
  if (c.health <= 0 || !c.thisCamera) return;
  if (auto* rig = c.CameraController.get()) {
    view.sensitivityX = rig->currentSensitivityX;
    view.sensitivityY = rig->currentSensitivityY;
  }
  if (const auto* settings = c.projectSettings.get()) {
    view.invertX = settings->invertAxes[2];
    view.invertY = settings->invertAxes[3];
  }
  const engine::Transform& cam = c.thisCamera->transform();
  const Vector3 me = c.transform().position();
  if (!fight_.homeSet) {
    fight_.home = me;
    fight_.homeSet = true;
  }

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

  Target t;
  const bool engaged = chooseTarget(c, t);
  const bool armed = handleWeapons(c, engaged, intent);
  if (!engaged) return;

  float wantYaw, wantPitch;
  const Vector3 toTarget = t.point - cam.position();
  anglesOf(toTarget, wantYaw, wantPitch);
  const float errYaw = wrap180(wantYaw - camYaw), errPitch = wantPitch - camPitch;
  if (engine::Log::debugEnabled())
    engine::Log::debug("autoplay: target " + std::string(t.pursuer ? "pursuer" : "boss") + " at " + engine::toString(t.point) +
                       " yaw " + std::to_string(camYaw) + " -> " + std::to_string(wantYaw) + ", pitch " + std::to_string(camPitch) +
                       " -> " + std::to_string(wantPitch));
  intent.yaw = std::clamp(errYaw * kTurnShare, -kMaxTurnPerFrame, kMaxTurnPerFrame);
  intent.pitch = std::clamp(errPitch * kTurnShare, -kMaxTurnPerFrame, kMaxTurnPerFrame);
  // Aimed: bullets leave through the middle of the view only while aiming in third person.
  intent.aim = true;

  const float distance = toTarget.magnitude();
  const float tolerance = std::max(0.6f, degrees(std::atan2(t.radius * 0.7f, std::max(distance, 0.1f))));
  const bool onTarget = std::fabs(errYaw) < tolerance && std::fabs(errPitch) < tolerance;
  WeaponController* wc = held(c.inventoryManager.get());
  bool fire = armed && onTarget && wc && wc->hasAttack() && wc->current().curAmmo > 0 && distance < wc->current().attackDistance * 4;
  if (fire && wc) {
    // A weapon that fires once per press is pressed again every other frame.
    const auto& a = wc->current();
    const bool single = a.AttackType != WeaponController::TypeOfAttack::Minigun &&
                        a.AttackType != WeaponController::TypeOfAttack::Flame &&
                        !(a.AttackType == WeaponController::TypeOfAttack::Bullets && a.currentBulletType == 1);
    if (single) {
      fight_.firePhase = !fight_.firePhase;
      fire = fight_.firePhase;
    }
  }
  intent.fire = fire;

  // Is the weapon doing anything to the boss?
  if (const BossMgr* boss = world_.findObjectOfType<BossMgr>()) {
    if (fight_.bossHealth < 0 || boss->Bosshealth < fight_.bossHealth) fight_.dryFiring = 0;
    fight_.bossHealth = boss->Bosshealth;
    const int slot = c.inventoryManager ? c.inventoryManager->currentSlot : 0;
    if (slot != fight_.dryFiringSlot) fight_.dryFiring = 0;
    fight_.dryFiringSlot = slot;
    // Reloads count too: a weapon that spends its time loading rounds that do nothing is no use.
    if (!t.pursuer && wc) fight_.dryFiring += world_.time().frameDelta;
    if (fight_.dryFiring > kDryFireLimit && slot > 0 && slot < kGrenadeSlot) {
      uselessSlots_ |= 1u << slot;
      fight_.dryFiring = 0;
      engine::Log::info("autoplay: slot " + std::to_string(slot) + " does nothing to the boss; switching");
    }
  }
}
