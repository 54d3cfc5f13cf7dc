#pragma once
// The level manager of the game scene: turns the stored level number into the boss's settings,
// fills the inventory, holds the game until the start panel is closed, counts coins and time,
// flashes the hit overlay, runs the pause panel and closes the level with a win or a loss.
#include <string>
#include <vector>

#include <cstdint>
#include <memory>

#include "character/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/ui/Widgets.h"
#include "game/BossMgr.h"
#include "inventory/InventoryManager.h"

// One row of the level table. Levels 1 to 5 log their name and set the flyer bounds; level 0
// keeps the scene's flyer bounds (its flyers are off anyway).
struct LevelSettings {
  const char* logLine;  // nullptr: no line
  int health;
  float speed;
  bool flyers, dogs;
  float dogMin, dogMax, flyMin, flyMax;
};

// The bonus for a quick win, by elapsed whole seconds.
struct TimeBonus {
  const char* text;
  int coins;
};

class NewGameManager : public engine::Component {
  BR_COMPONENT(NewGameManager)
 public:
  static constexpr int kLevelCount = 6;
  static const LevelSettings kLevels[kLevelCount];
  static TimeBonus TimeBonusFor(int seconds);

  engine::Ref<BossMgr> Boss;
  // The live level manager; a second one made while it lives leaves it in place.
  static engine::Ref<NewGameManager> Instance;
  engine::Ref<Brantwell::QFX::Scripts::InventoryManager> inventoryManager;
  engine::Ref<engine::Node> PausePanel, WinPanel, LosePanel;
  engine::Ref<engine::Node> weaponinit;
  engine::Ref<engine::Node> Bomb;
  std::vector<engine::Ref<engine::Node>> WeaponList = std::vector<engine::Ref<engine::Node>>(5);
  engine::Ref<engine::Text> Jifen_text;
  engine::Ref<engine::Text> Time_text;
  float DogMin = 0.0f, DogMax = 0.0f;
  float FlyMin = 0.0f, FlyMax = 0.0f;
  engine::Ref<engine::Text> reward_level;
  engine::Ref<engine::Text> reward_time;
  engine::Ref<engine::Node> Mask;
  engine::Ref<engine::Node> DamagePanel;
  engine::Ref<engine::Node> StartGame;
  engine::Ref<engine::Node> volume;

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;

  // Buttons.
  void CloseStart();
  void Pause_btn();
  void Resume_btn();
  void Restart();
  void Main_BTN();
  void jixu();

  // Called by the character, the boss and the pursuers.
  void Apphit();
  void GameLose();
  void GameWin();
  void AddJifen(int i);
  int LevelTime();
  void AddWeapon(engine::Node* weapon, int slotindex);
  // Hides the hit flash; called by name half a second after each hit.
  void overgit();

 private:
  void LevelInit(int Cur_level);
  void ChangBossStateInit(int health, float speed);
  void ChangBossCreateEnemy(bool CreateFly, bool CreateRun);
  void WeaponInit();
  // The pause key (Escape, the gamepad's Start) opens and closes the pause panel.
  void PauseKey();
  std::shared_ptr<Brantwell::QFX::Scripts::ProjectSettings> input_;
  // The win and loss panels come up on their own, often while the player is still firing: their
  // buttons wake a moment later, so a shot's click does not press the button under the cursor.
  void GuardButtons(const engine::Ref<engine::Node>& panel);
  void WakeButtons();
  engine::Ref<engine::Node> guarded_;
  double guardEnds_ = 0.0;
  // The balance as last read for the HUD, read again whenever the store has changed since (a
  // read every frame is a database query every frame).
  int StoredCoins();
  const engine::KeyValueStore* coinsStore_ = nullptr;
  std::uint64_t coinsReadAt_ = 0;
  int coins_ = 0;

 public:
  static constexpr float kPanelGuardSeconds = 0.5f;  // real time

 public:
  // Elapsed level time in seconds; public only so the console can read and set it.
  float timer = 0.0f;
};
