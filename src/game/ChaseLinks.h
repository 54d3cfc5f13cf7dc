#pragma once
// The chase's links to parts that may be missing from a scene or land later: the player's
// character (struck by method name), and warnings that a scene gives once, not once per dog.
#include <string_view>

namespace engine {
class Node;
class World;
}  // namespace engine
class NewGameManager;

// Writes the warning the first time this key comes up in the current scene; later calls with
// the same key stay quiet until another scene loads.
void WarnOncePerScene(engine::World& world, std::string_view key, std::string_view text);

// The live level manager, or nullptr with one warning per scene (coins and the win are off then).
NewGameManager* LevelManager(engine::World& world);

// Hits the player's character with damage through its "Damage" method, called by name on the
// given object. False (with one warning per scene) when nothing there takes it.
bool StrikePlayer(engine::Node* player, float damage);

// What the weapons do when a bullet's ray or an explosion reaches a node: the boss's body
// ("TrainBody") takes BodyDamage, a tagged pursuer ("DogEnemy", "FlyEnemy") takes ApplyDamage.
// False when the node is neither.
bool DamageChaseTarget(engine::Node& hit, int damage);
