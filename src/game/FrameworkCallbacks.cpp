// The game's answers to the framework's callback table: hits on the boss's body and on the
// pursuers, the character's hit flash and death, and the advert when the inventory opens.
#include "common/GameCallbacks.h"
#include "engine/core/Deliver.h"
#include "engine/core/Node.h"
#include "game/ADController.h"
#include "game/NewGameManager.h"

namespace {

// The boss takes weapon hits through its body object, the pursuers through their own damage
// operation; each is reached by the method name it describes.
void damageGameTarget(engine::Node& hit, int damage) {
  if (hit.name == "TrainBody") engine::deliver(hit, "BodyDamage", damage);
  if (hit.compareTag("FlyEnemy") || hit.compareTag("DogEnemy")) engine::deliver(hit, "ApplyDamage", damage);
}

// Explosions deal fixed amounts to the game's own targets, whatever their own damage.
constexpr int kExplosionToBoss = 100;
constexpr int kExplosionToPursuer = 30;

[[maybe_unused]] const bool filled = [] {
  auto& t = Brantwell::QFX::Scripts::gameCallbacks();
  t.bulletHit = damageGameTarget;
  t.explosionHit = [](engine::Node& hit) {
    damageGameTarget(hit, hit.name == "TrainBody" ? kExplosionToBoss : kExplosionToPursuer);
  };
  // Scenes without a level manager (the framework's own test scenes) have nobody to tell.
  t.characterHit = [] {
    if (NewGameManager* m = NewGameManager::Instance) m->Apphit();
  };
  t.characterDied = [] {
    if (NewGameManager* m = NewGameManager::Instance) m->GameLose();
  };
  t.inventoryOpened = [] { ADController::instance().OnPanelCha(); };
  return true;
}();

}  // namespace
