#include "weapons/BodyPartCollider.h"

#include <algorithm>

#include "character/Controller.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace Brantwell::QFX::Scripts {

BodyPartCollider::BulletDamage BodyPartCollider::DamageFor(int weaponDamage) const {
  const float damage = static_cast<float>(static_cast<int>(damageMultiplayer * static_cast<float>(weaponDamage)));
  return {damage, bodyPart == BodyPart::Head ? "headshot" : "bullet"};
}

std::vector<Attacker>* BodyPartCollider::attackers() const {
  // The opponents' own lists join when the opponents do.
  return controller ? &controller->colliderAttackers : nullptr;
}

void BodyPartCollider::onTriggerEnter(engine::Collider& other) {
  if (!other.node().compareTag("Melee Collider")) return;
  std::vector<Attacker>* list = attackers();
  if (!list) return;
  engine::Node* root = &other.node().transform().root()->node();
  // A character does not hit itself.
  if (controller && root == &controller->node()) return;
  auto it = std::find_if(list->begin(), list->end(), [&](const Attacker& a) { return a.attackerGO.get() == root; });
  if (it == list->end()) {
    Attacker a;
    a.attackerGO = root;
    a.collidersThatTakingDamage.emplace_back(this);
    a.collider = &other.node();
    list->push_back(std::move(a));
    // One swing, one hit.
    if (controller) controller->TakingDamageFromColliders(root, "melee");
  } else {
    it->collidersThatTakingDamage.emplace_back(this);
  }
}

void BodyPartCollider::onTriggerStay(engine::Collider& other) {
  // Fire burns every physics step it stays, through the first body entry only.
  if (!checkColliders || !other.node().compareTag("Fire")) return;
  if (controller) controller->TakingDamageFromColliders(&other.node().transform().root()->node(), "fire");
}

void BodyPartCollider::onFrame() {
  if (!checkColliders) return;
  std::vector<Attacker>* list = attackers();
  if (!list) return;
  // An attacker that is gone or whose trigger is off may hit again with its next swing.
  list->erase(std::remove_if(list->begin(), list->end(),
                             [](const Attacker& a) {
                               if (!a.attackerGO || !a.collider) return true;
                               auto* trigger = a.collider->get<engine::Collider>();
                               return !a.collider->activeInHierarchy() || !trigger || !trigger->enabled();
                             }),
              list->end());
}

BR_DESCRIBE(BodyPartCollider) {
  d.field("controller", &BodyPartCollider::controller);
  d.field("bodyPart", &BodyPartCollider::bodyPart);
  d.field("checkColliders", &BodyPartCollider::checkColliders);
  d.field("damageMultiplayer", &BodyPartCollider::damageMultiplayer);
}

}  // namespace Brantwell::QFX::Scripts
