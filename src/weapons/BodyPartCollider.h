#pragma once
// One collider of a character's or opponent's body: who owns it, which part of the body it is
// and how much a bullet there multiplies. Melee and fire triggers that touch the body are booked
// here so one swing hurts a body once, however many of its colliders the weapon touches.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace Brantwell::QFX::Scripts {

class AIController;
class BodyPartCollider;
class Controller;

// An attacking trigger touching a body: the attacker's root, the body colliders it touches and
// the trigger's own object.
struct Attacker {
  BR_RECORD(Attacker)
  engine::Ref<engine::Node> attackerGO;
  std::vector<engine::Ref<BodyPartCollider>> collidersThatTakingDamage;
  engine::Ref<engine::Node> collider;
};

// The kind given to a weapon's damage trigger.
enum class ColliderType : int { Null = 0, Enemy = 1, Smoke = 2, Melee = 3, Fire = 4 };

class BodyPartCollider : public engine::Component {
  BR_COMPONENT(BodyPartCollider)
 public:
  enum class BodyPart : int { Head = 0, Hands = 1, Legs = 2, Body = 3 };

  engine::Ref<AIController> aiController;
  engine::Ref<Scripts::Controller> controller;
  BodyPart bodyPart = BodyPart::Head;
  // The owner's first body entry runs the per-frame and fire bookkeeping.
  bool checkColliders = false;
  float damageMultiplayer = 2;

  // What a bullet of weaponDamage does here: the integer part of the multiplied damage, and
  // "headshot" on the head, "bullet" elsewhere.
  struct BulletDamage {
    float damage;
    std::string attackType;
  };
  BulletDamage DamageFor(int weaponDamage) const;

  void onFrame() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;

 private:
  std::vector<Attacker>* attackers() const;
};

}  // namespace Brantwell::QFX::Scripts
