#pragma once
// The level's boss: closes in on the player along its own forward axis, slows on its first
// approach, strikes through its attack animation and falls back, drifts sideways at random
// (back towards the road's middle when it strays), releases dogs and flyers from the pool,
// and takes the player's hits on its body ("TrainBody"). At 0 health it dies and the level is
// won 2 s later.
#include <memory>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/ui/Slider.h"

namespace engine {
class AnimController;
class ParticleSystem;
}  // namespace engine

class BossMgr : public engine::Component {
  BR_COMPONENT(BossMgr)
 public:
  // Face colours: normal and while flashing from a hit.
  static constexpr engine::Color kFaceNormal{108 / 255.0f, 108 / 255.0f, 108 / 255.0f, 1.0f};
  static constexpr engine::Color kFaceHit{111 / 255.0f, 59 / 255.0f, 59 / 255.0f, 1.0f};

  float BossSpeed = 0.0f;
  float HorSpeed = 0.0f;
  engine::Ref<engine::Node> Player;
  bool isAttack = false;
  float Bosshealth = 0.0f;
  float BossMaxHealth = 0.0f;
  engine::Ref<engine::Node> HealthPanel;
  engine::Ref<engine::Slider> healthbar;
  std::shared_ptr<engine::Material> Face;
  engine::Ref<engine::Node> DogCreatePos;
  engine::Ref<engine::Node> FlyEnemy, DogEnemy;
  bool CreatFly = false;
  bool CreatDog = false;
  engine::Ref<engine::ParticleSystem> blood;

  void onCreate() override;
  void onFirstFrame() override;
  void onFixedStep() override;

  void AppDamage(int damage);
  // Hands the win to the level manager, once however many hits landed after the death.
  void GameWin();
  // Animation events of the attack.
  void AttackPlayer();
  void AniAttackBack();
  void AnimaAttackOver();
  // The sideways choice, by the boss's x.
  void HorMove();
  // Starts the two spawn routines with the level manager's bounds.
  void Initrelay();
  // Half a second after a hit that did not kill: the face back to normal, the approach resumed.
  void FaceRecover();

  engine::Routine CreateDogEnemy(float minSecond, float maxSecond);
  engine::Routine CreateFlyEnemy(float minSecond, float maxSecond);

  // Private to the boss's own code; public only so the console can read and set them.
  float Hor_move = 0.0f;
  float timer = 0.0f;
  bool onlyChangSpeed = false;

 private:
  void SetFace(const engine::Color& c);

  engine::Ref<engine::AnimController> Ani;
  bool winForwarded_ = false;
};
