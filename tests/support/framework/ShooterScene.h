#pragma once
// A small shooting range for the weapon and inventory tests: a character with an animation
// controller whose upper-body layers carry the states the weapons drive, a camera at head height
// looking down +z, the input settings bound to keys and the mouse, and helpers that make weapon
// templates, surfaced walls and targets that count the game's hits.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/TestWorld.h"

#include "character/Controller.h"
#include "engine/anim/AnimClip.h"
#include "engine/input/Input.h"
#include "inventory/InventoryManager.h"
#include "weapons/Surface.h"
#include "weapons/WeaponController.h"

namespace engine {
class AnimController;
class AudioClip;
}  // namespace engine

namespace testing_support {

class ShooterTest : public WorldTest {
 protected:
  ShooterTest();
  ~ShooterTest() override;

  using WC = Brantwell::QFX::Scripts::WeaponController;

  // A weapon template: one bullet attack with a muzzle 0.5 m ahead, a sound, and clips whose
  // lengths the tests read (attack 0.2 s, reload 1 s, take 0.5 s).
  engine::Node* weaponTemplate(const std::string& name, int damage = 10, float rate = 0.2f);
  // A static box with the given surface (none: no Surface component).
  engine::Node* wall(const std::string& name, const engine::Vector3& center, const engine::Vector3& size,
                     std::shared_ptr<Brantwell::QFX::Scripts::SurfaceParameters> material = nullptr);
  // Surface parameters whose sparks template is a bare node that removes itself after `sparkLife` s.
  std::shared_ptr<Brantwell::QFX::Scripts::SurfaceParameters> material(int ricochetChance = 0,
                                                                        float penetrationWidth = 0,
                                                                        float sparkLife = 5);
  // Adds the template to the slot and lets the character start and take its first weapon, until
  // it may fire.
  WC* takeFirst(engine::Node* weaponTemplate, int slot = 0);
  // Runs frames until the held weapon may attack (at most 5 s).
  void untilReady();
  // A key for one frame: down, a frame, up, a frame.
  void tap(engine::Key key);
  void hold(engine::Key key, bool down);
  // Counts plays of a clip on a source (one-shots still sounding, a clip sound counts once).
  static int plays(const engine::Node& n, const std::shared_ptr<engine::AudioClip>& clip);
  // Nodes named `name` in the scene (spark copies and the like).
  int countNamed(const std::string& name) const;
  // Points the camera from its place toward a world point.
  void aimCamera(const engine::Vector3& at);
  void syncPhysics();

  engine::Node* player = nullptr;
  engine::Node* camera = nullptr;
  Brantwell::QFX::Scripts::Controller* controller = nullptr;
  Brantwell::QFX::Scripts::InventoryManager* inventory = nullptr;
  engine::AnimController* anim = nullptr;
  std::shared_ptr<Brantwell::QFX::Scripts::ProjectSettings> settings;
  engine::Node* templates = nullptr;
  std::shared_ptr<engine::AudioClip> shot, reload, empty;
  engine::ClipRef attackClip, reloadClip, takeClip;
  // What the framework handed to the game's bullet-hit entry: the struck object and the damage.
  std::vector<std::pair<std::string, int>> gameHits;
};

// A target that counts the game's hits by method name, as the boss's body and the pursuers take
// them: BodyDamage and ApplyDamage.
class HitCounter : public engine::Component {
  BR_COMPONENT(HitCounter)
 public:
  int bodyHits = 0, applyHits = 0, lastDamage = 0;
  void BodyDamage(int damage) {
    ++bodyHits;
    lastDamage = damage;
  }
  void ApplyDamage(int damage) {
    ++applyHits;
    lastDamage = damage;
  }
};

}  // namespace testing_support
