#pragma once
// The autoplay bot: plays the game through the same input a person uses. After every frame it
// looks at what a player would see (the menus, the boss, the pursuers, its health, ammunition and
// coins) and decides the next frame's keys and mouse, gamepad or touches: through the menus and
// the shop to the next level, then in the level it keeps the character on its spot on the road,
// aims at the boss's body ("TrainBody"), turns on dogs and flyers that come close, reloads,
// holds the best weapon it owns and throws grenades at groups. It never sets a field of the game.
// After each level it prints one line: level, result, time, coins earned, health left.
//
// A world service with no scene object of its own, so a run with the bot and its replay without
// it build the same scenes. AutoPlayer.cpp holds the service, the menus and the per-level line;
// AutoPlayerFight.cpp the fighting.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "game/autoplay/BotHands.h"

namespace Brantwell::QFX::Scripts {
class Controller;
class InventoryManager;
class WeaponController;
}  // namespace Brantwell::QFX::Scripts

class NewGameManager;

class AutoPlayer : public engine::WorldService {
 public:
  struct LevelResult {
    int level = 0;
    bool won = false;
    float seconds = 0;
    int coins = 0;
    float health = 0;
    std::string line() const;
  };

  explicit AutoPlayer(engine::World& world);
  ~AutoPlayer() override;
  static AutoPlayer& of(engine::World& world) { return world.service<AutoPlayer>(); }

  // Takes the player's input over from the next frame on.
  void start(BotDevice device);
  // Lets go of everything and hands the input back.
  void stop();
  bool running() const { return running_; }
  BotDevice device() const { return device_; }

  // The run ends (the world quits) once this many levels have ended; 0 plays on.
  int quitAfterLevels = 0;
  // The inventory slot to hold whenever it has ammunition (balance runs measure one weapon);
  // -1 lets the bot choose.
  int preferredSlot = -1;
  // Plays the same level again and again (the end panel's restart) instead of going on through
  // the shop (benchmarks, balance runs).
  bool repeatLevel = false;
  // Where the level lines go (standard output by default).
  std::function<void(const std::string&)> report;
  const std::vector<LevelResult>& results() const { return results_; }

  void onSceneUnloaded() override;

 private:
  void step();
  void menus(BotIntent& intent);
  // True once a click went out: one click, then the bot waits for the screen to answer.
  bool clickPath(std::string_view path, BotIntent& intent);
  bool visibleAt(std::string_view path, engine::Vector2& at, engine::Node** cover);
  void levelFrame(NewGameManager& gm, BotIntent& intent, BotView& view);
  // The level manager of the scene, looked up once a scene.
  NewGameManager* levelManager();
  void endLevel(bool won);
  int chooseLevel() const;

  engine::World& world_;
  engine::Ref<NewGameManager> manager_;
  mutable engine::Ref<engine::Node> body_;  // "TrainBody", found once a scene
  bool managerLooked_ = false;
  bool running_ = false;
  BotDevice device_ = BotDevice::Keys;
  std::unique_ptr<BotHands> hands_;
  int hook_ = 0;
  std::vector<LevelResult> results_;

  // Menus: real seconds to wait before the next click, so each screen can answer the last one.
  float clickCooldown_ = 0;
  // The level being played: started once the start panel was closed.
  bool prepared_ = false, inLevel_ = false, levelEnded_ = false;
  int level_ = 0, coinsAtStart_ = 0;
  float levelSeconds_ = 0;
  float endWait_ = 0;
  int lastLevel_ = -1;
  bool lastWon_ = false;

  // ---- the fight (AutoPlayerFight.cpp) ----
  struct Target {
    engine::Vector3 point;
    float radius = 0.5f;
    bool pursuer = false;
  };
  void fight(Brantwell::QFX::Scripts::Controller& c, BotIntent& intent, BotView& view);
  bool chooseTarget(const Brantwell::QFX::Scripts::Controller& c, Target& out) const;
  // The middle of the biggest group of pursuers in throwing range; false when none is a group.
  bool findGroup(const Brantwell::QFX::Scripts::Controller& c, Target& out) const;
  // Switches to the weapon wanted (the best one, or the grenade) and reloads; true while the
  // held weapon is the one to fire.
  bool handleWeapons(Brantwell::QFX::Scripts::Controller& c, bool engaged, int wanted, BotIntent& intent);
  int bestSlot(const Brantwell::QFX::Scripts::Controller& c, bool blastAllowed) const;
  // Watches whether the weapon in use does anything, and gives it up when it does not.
  void judgeWeapon(const Brantwell::QFX::Scripts::Controller& c, bool firing, bool throwing);

  // The fight's memory between frames.
  struct Fight {
    engine::Vector3 home;
    bool homeSet = false;
    float switchCooldown = 0, reloadCooldown = 0, grenadeCooldown = 0;
    bool firePhase = false;
    // Seconds of shooting with one weapon since the last coin came in.
    float dryFiring = 0;
    int coinsSeen = 0;
    // The store's change count when the coins were read (read again only once it moves).
    const engine::KeyValueStore* coinsFrom = nullptr;
    std::uint64_t coinsReadAt = 0;
    int dryFiringSlot = -1;
    // A throw under way: seconds since it was wanted, and the grenades there were then.
    float throwSeconds = 0;
    float grenadesBefore = -1;
  } fight_;
  // What the bot sees of the fight, gathered once a frame (fight) for every decision of that
  // frame, as none of them changes the game: the weapon of each slot, the one in hand, and the
  // live pursuers with where a bullet would hit them.
  struct Sight {
    std::array<const Brantwell::QFX::Scripts::WeaponController*, 8> slots{};
    Brantwell::QFX::Scripts::WeaponController* held = nullptr;
    std::vector<Target> pursuers;
  } sight_;
  // The weapons the bot looks at: each weapon node's controller (AutoPlayerFight.cpp).
  Brantwell::QFX::Scripts::WeaponController* weaponOf(const engine::Node& n) const;
  Brantwell::QFX::Scripts::WeaponController* held(const Brantwell::QFX::Scripts::InventoryManager* inv) const;
  const Brantwell::QFX::Scripts::WeaponController* weaponIn(const Brantwell::QFX::Scripts::InventoryManager& inv,
                                                            int slot) const;
  mutable std::vector<std::pair<const engine::Node*, engine::Ref<Brantwell::QFX::Scripts::WeaponController>>> weaponOf_;
  // Slots whose weapon did nothing (no coin for a hit, no grenade leaving the hand),
  // remembered for the rest of the run, as a player would.
  unsigned uselessSlots_ = 0;
};
