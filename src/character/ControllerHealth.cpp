// The character's health: the damage entry points, the pace of the damage sounds, the HUD's
// health text, bar and blood overlay, and death (ragdoll, HUD and inputs off, the loss).
#include <cmath>
#include <cstdio>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "common/GameCallbacks.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/Texture.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Widgets.h"
#include "inventory/InventoryManager.h"
#include "weapons/HitMarker.h"
#include "weapons/WeaponController.h"
#include "ui/UIManager.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;

namespace {

// The health bar's bands, bytes as the HUD's art uses them.
constexpr engine::Color kOrange{1.0f, 140.0f / 255.0f, 0.0f, 1.0f};

engine::Color bandColor(float health) {
  if (health >= 75) return engine::Color::green();
  if (health >= 50) return engine::Color::yellow();
  if (health >= 25) return kOrange;
  return engine::Color::red();
}

}  // namespace

std::string Controller::HealthText(float health) {
  if (health < 0) return "0";
  // Halves go up, as the HUD has always shown them (62.5 reads 63), not to the even neighbour.
  const double whole = std::round(static_cast<double>(health));
  char text[48];
  std::snprintf(text, sizeof text, "%.0f", whole);
  return text;
}

// ---- the entry points ----

void Controller::Damage(float damage) {
  // The hurt sound, the damage and the flash happen on every strike, also after death.
  if (auto* hurt = node().get<engine::AudioSource>()) {
    hurt->stop();
    hurt->play();
  }
  TakingDamage(damage, "enemy", false, nullptr);
  if (const auto& flash = gameCallbacks().characterHit) flash();
}

void Controller::Damage(float damage, const std::string& attackType, const Helper::ActorID* attackerActorNumber) {
  engine::Log::info("伤害" + engine::FieldTraits<float>::format(damage) + "----" + attackType);
  TakingDamage(damage, attackType, false, attackerActorNumber);
}

void Controller::TakingDamageFromColliders(engine::Node* attacker, const std::string& type) {
  if (!attacker) return;
  // 1. (The framework's AI opponents deal their first attack's damage here, once there are any.)
  // 2. Another character's melee weapon, flame or fist.
  Controller* other = attacker->get<Controller>();
  if (!other || other == this) return;
  if (!MultiplayerHelper::CanDamageInMultiplayer(canKillOthers, multiplayerTeam, other->multiplayerTeam)) return;
  InventoryManager* inventory = other->inventoryManager.get();
  if (!inventory) return;
  WeaponController* weapon = inventory->WeaponController.get();
  if (!weapon) {
    Damage(inventory->FistDamage, type, nullptr);
    return;
  }
  if (!weapon->hasAttack()) return;
  const auto& attack = weapon->current();
  float damage = static_cast<float>(attack.weapon_damage);
  // A flame burns by the second, however often the step comes.
  if (attack.AttackType == WeaponsHelper::TypeOfAttack::Flame) damage *= world().time().delta();
  // 4.
  Damage(damage, type, nullptr);
}

void Controller::TakingDamage(float damage, const std::string& attackType, bool, const Helper::ActorID* attackerActorID) {
  if (health <= 0) return;
  if (oneShotOneKill) damage = static_cast<float>(static_cast<int>(health)) + 50;

  // Burning counts by time, every other hit by one.
  currentDamageSoundsDelay += attackType == "fire" ? world().time().delta() : 1.0f;
  if (audioSource && !damageSounds.empty() && currentDamageSoundsDelay >= static_cast<float>(playDamageSoundsDelay)) {
    currentDamageSoundsDelay = 0;
    const auto& clip = damageSounds[static_cast<size_t>(world().random().range(0, static_cast<int>(damageSounds.size())))];
    if (clip) audioSource->playOneShot(clip);
  }

  health -= damage;
  ControlHealth(attackType, attackerActorID);
}

// ---- the HUD ----

void Controller::ControlHealth(const std::string& attackType, const Helper::ActorID* attackerActorID) {
  UIHelper::CharacterUI* hud = UIManager ? &UIManager->CharacterUI : nullptr;
  // A character set up with no full health shows an empty bar rather than a broken one.
  const float fill = healthPercent > 0 ? health / healthPercent : 0.0f;
  if (hud) {
    if (hud->Health) hud->Health->text = HealthText(health);
    if (hud->HealthBar) {
      hud->HealthBar->color = engine::Color::green();
      hud->HealthBar->setFillAmount(fill);
    }
    if (engine::RawImage* blood = hud->bloodSplatter.get()) {
      if (!blood->node().activeSelf()) blood->node().setActive(true);
      // Opaque at 0, clear from 30 up (below zero alpha between 30 and 40, drawn clear).
      const float alpha = health < 40 ? ((health / -30) * 100 + 100) / 100 : 0.0f;
      blood->color = engine::Color{1, 1, 1, alpha};
    }
    if (hud->HealthBar) {
      hud->HealthBar->color = bandColor(health);
      hud->HealthBar->setFillAmount(fill);
    }
  }
  if (health <= 0) {
    Death(attackType, attackerActorID);
    if (const auto& lose = gameCallbacks().characterDied) lose();
  }
}

// ---- death ----

void Controller::Death(const std::string&, const Helper::ActorID*) {
  engine::World& w = world();
  const bool mobile = UIHelper::IsMobile(w, projectSettings.get());

  // 1. The player gets the pointer back for the loss panel.
  if (!mobile) {
    auto& display = w.service<engine::DisplaySettings>();
    display.setCursorVisible(true);
    display.setCursorLockMode(engine::CursorLockMode::None);
  }

  // 2. The skeleton falls as a ragdoll. A part set up without a body stays with the animation's
  // last pose; the others still fall, and the death goes on.
  for (const auto& part : BodyParts) {
    if (!part) continue;
    if (auto* body = part->get<engine::RigidBody>()) {
      body->isKinematic = false;
      body->wakeUp();
    } else {
      engine::Log::warning("Body part " + part->path() + " has no rigid body; it does not fall with the others.");
    }
  }

  // 3.
  if (blipRawImage && blipDeathTexture) {
    blipRawImage->color.a = 1;
    blipRawImage->texture = blipDeathTexture;
  }

  if (Scripts::UIManager* ui = UIManager.get()) {
    // 4. The inventory screen's slot buttons lose their selected look.
    for (int slot = 0; slot < UIHelper::Inventory::kSlots; ++slot) Helper::ChangeButtonColor(*ui, slot, "norm");
    // 5.
    ui->CharacterUI.DisableAll();
    if (mobile && ui->UIButtonsMainObject) ui->UIButtonsMainObject->setActive(false);
  }

  // 6. Inputs off.
  if (anim) anim->setEnabled(false);
  if (inventoryManager) {
    inventoryManager->stopAllRoutines();
    inventoryManager->setEnabled(false);
  }
  setEnabled(false);

  // 7. First person hid the head.
  if (CameraController && CameraController->Camera)
    Helper::CameraExtensions::LayerCullingShow(*CameraController->Camera, "Head");

  // 8. The next level starts in the view this one ended in.
  if (TypeOfCamera == CameraType::ThirdPerson && emulateTDModeLikeTP) TypeOfCamera = CameraType::TopDown;
  w.store().setInt("CameraType", static_cast<int>(TypeOfCamera));

  // 9.
  if (inventoryManager && inventoryManager->currentWeapon) w.destroy(inventoryManager->currentWeapon.get());

  // 10. (The AI areas forget this player here, once the scene has any.)

  // 11.
  if (CameraController) CameraController->setEnabled(false);
}

engine::Node* CharacterHelper::CreateHitMarker(Controller& controller, engine::Node* enemy,
                                              const engine::Vector3& targetPosition) {
  Scripts::UIManager* ui = controller.UIManager.get();
  if (!ui || ui->CharacterUI.hitMarkers.empty()) return nullptr;
  auto& hud = ui->CharacterUI;
  engine::World& w = controller.world();
  const auto& chosen = hud.hitMarkers[static_cast<size_t>(w.random().range(0, static_cast<int>(hud.hitMarkers.size())))];
  if (!chosen) return nullptr;
  engine::World::BuildScope scope(w);
  engine::Node* copy = w.instantiate(chosen->node(), chosen->node().parent());
  copy->setActive(true);
  if (auto* image = copy->get<engine::Image>()) image->color.a = 0;
  auto* marker = copy->add<HitMarker>();
  marker->targetPosition = targetPosition;
  marker->circleRadius = hud.hitIndicatorsBorder == UIHelper::HitIndicatorsBorder::Circle ? hud.circleRadius : -1;
  marker->player = &controller;
  marker->enemy = enemy;
  return copy;
}

}  // namespace Brantwell::QFX::Scripts
