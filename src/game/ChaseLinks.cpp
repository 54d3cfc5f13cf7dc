/*
 * Connects weapons, boss and pursuers to their targets, with a missing link giving a warning
 * instead of a crash. Strikes on the player go by method name to whatever components accept them;
 * weapon hits go by node name or tag to a known component type. The warnings share one set of keys
 * per world, emptied when a scene unloads.
 */
#include "game/ChaseLinks.h"

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/DamageTrain.h"
#include "game/DogEnemy.h"
#include "game/FlyEnemy.h"
#include "game/NewGameManager.h"

namespace {

// The keys already warned about in this scene; a new scene starts with none.
class SceneWarnings : public engine::WorldService {
 public:
  explicit SceneWarnings(engine::World&) {}
  void onSceneUnloaded() override { keys_.clear(); }
  // The insertion succeeds for a new key alone, so testing and recording are one step.
  bool first(std::string_view key) { return keys_.emplace(key).second; }

 private:
  std::set<std::string, std::less<>> keys_;
};

}  // namespace

void WarnOncePerScene(engine::World& world, std::string_view key, std::string_view text) {
  if (world.service<SceneWarnings>().first(key)) engine::Log::warning(text);
}

NewGameManager* LevelManager(engine::World& world) {
  NewGameManager* m = NewGameManager::Instance;
  // The pointer can be set while its node is already marked destroyed, so both are tested.
  if (m && !m->node().isDestroyed()) return m;
  WarnOncePerScene(world, "NewGameManager",
                   "<color=red>Missing component</color> [NewGameManager]: hits, kills and the win pay nothing.");
  return nullptr;
}

bool StrikePlayer(engine::Node* player, float damage) {
  if (!player || player->isDestroyed()) return false;
  bool received = false;
  for (const auto& c : player->components()) {
    // The loop does not stop at the first match: each remaining component with a "Damage" method
    // takes the strike.
    if (player->isRemoved(c.get()) || !c->typeInfo().findMethod("Damage")) continue;
    // Set before the call, so a failing method is logged as an error and still counts as a
    // receiver.
    received = true;
    std::string error;
    if (!c->callMethod("Damage", damage, &error)) engine::Log::error("Damage on " + player->name + ": " + error);
  }
  if (!received)
    WarnOncePerScene(player->world(), "Damage",
                     "Nothing on " + player->name + " takes Damage; the boss's and the pursuers' strikes go nowhere.");
  return received;
}

bool DamageChaseTarget(engine::Node& hit, int damage) {
  if (hit.name == "TrainBody") {
    if (auto* body = hit.get<DamageTrain>()) {
      body->BodyDamage(damage);
      return true;
    }
  }
  // The tag alone is not enough; without the matching component the node falls through to false.
  if (hit.compareTag("DogEnemy"))
    if (auto* dog = hit.get<DogEnemy>()) {
      dog->ApplyDamage(damage);
      return true;
    }
  if (hit.compareTag("FlyEnemy"))
    if (auto* fly = hit.get<FlyEnemy>()) {
      fly->ApplyDamage(damage);
      return true;
    }
  return false;
}
