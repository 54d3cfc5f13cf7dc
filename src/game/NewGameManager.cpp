/*
 * Runs a level from its start panel to the win or loss screen. onCreate applies the chosen level's
 * figures to the boss and the spawn bounds, onFirstFrame fills the inventory and stops time, and
 * CloseStart lets the game run. The pause, win and loss panels share Mask and the world's time
 * scale: opening one sets the scale to 0, and each way out sets it back to 1. Every frame
 * refreshes the coin and time texts, reads the pause key and wakes guarded buttons.
 */
#include "game/NewGameManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Control.h"
#include "game/ADController.h"
#include "game/SavaDataMgr.h"
#include "weapons/WeaponInput.h"

BR_DESCRIBE(NewGameManager) {
  d.field("Boss", &NewGameManager::Boss);
  d.field("inventoryManager", &NewGameManager::inventoryManager);
  d.field("PausePanel", &NewGameManager::PausePanel);
  d.field("WinPanel", &NewGameManager::WinPanel);
  d.field("LosePanel", &NewGameManager::LosePanel);
  d.field("weaponinit", &NewGameManager::weaponinit);
  d.field("Bomb", &NewGameManager::Bomb);
  d.field("WeaponList", &NewGameManager::WeaponList);
  d.field("Jifen_text", &NewGameManager::Jifen_text);
  d.field("Time_text", &NewGameManager::Time_text);
  d.field("DogMin", &NewGameManager::DogMin);
  d.field("DogMax", &NewGameManager::DogMax);
  d.field("FlyMin", &NewGameManager::FlyMin);
  d.field("FlyMax", &NewGameManager::FlyMax);
  d.field("reward_level", &NewGameManager::reward_level);
  d.field("reward_time", &NewGameManager::reward_time);
  d.field("Mask", &NewGameManager::Mask);
  d.field("DamagePanel", &NewGameManager::DamagePanel);
  d.field("StartGame", &NewGameManager::StartGame);
  d.field("volume", &NewGameManager::volume);
  d.field("timer", &NewGameManager::timer);
  d.method("CloseStart", &NewGameManager::CloseStart);
  d.method("Pause_btn", &NewGameManager::Pause_btn);
  d.method("Resume_btn", &NewGameManager::Resume_btn);
  d.method("Restart", &NewGameManager::Restart);
  d.method("Main_BTN", &NewGameManager::Main_BTN);
  d.method("jixu", &NewGameManager::jixu);
  d.method("Apphit", &NewGameManager::Apphit);
  d.method("GameLose", &NewGameManager::GameLose);
  d.method("GameWin", &NewGameManager::GameWin);
  d.method("AddJifen", &NewGameManager::AddJifen);
  d.method("LevelTime", &NewGameManager::LevelTime);
  d.method("overgit", &NewGameManager::overgit);
}

engine::Ref<NewGameManager> NewGameManager::Instance;

// Indexed by Cur_Level, which counts from 0, so the row logged as 第三关 is Cur_Level 2.
const LevelSettings NewGameManager::kLevels[kLevelCount] = {
    //  log line   health speed  flyers dogs   dogMin dogMax flyMin flyMax
    {nullptr, 400, 0.3f, false, true, 5, 9, 0, 0},
    {"第二关", 800, 0.32f, true, true, 7, 14, 8, 15},
    {"第三关", 1200, 0.35f, true, true, 6, 15, 5, 12},
    {"第四关", 1600, 0.45f, true, true, 6, 12, 10, 13},
    {"第五关", 1800, 0.3f, true, true, 4, 13, 7, 10},
    {"第六关", 1800, 0.32f, true, true, 10, 18, 4, 9},
};

// Each limit already belongs to the slower band: 29 seconds pay 2000, 30 pay 1000, and 120 or more
// pay 100.
TimeBonus NewGameManager::TimeBonusFor(int t) {
  if (t < 30) return {"+2000", 2000};
  if (t < 60) return {"+1000", 1000};
  if (t < 120) return {"+500", 500};
  return {"+100", 100};
}

namespace {
void Show(const engine::Ref<engine::Node>& n, bool on) {
  if (n) n->setActive(on);
}
void SetText(const engine::Ref<engine::Text>& label, const std::string& s) {
  if (label) label->text = s;
}
}  // namespace

void NewGameManager::onCreate() {
  // A manager that is still alive keeps the static reference; the setup below runs for this one
  // either way.
  if (!Instance || Instance->node().isDestroyed()) Instance = this;
  LevelInit(SavaDataMgr::Instance().Cur_Level);
  if (volume)
    if (auto* v = volume->get<engine::PostProcessVolume>()) v->isGlobal = true;
}

void NewGameManager::onFirstFrame() {
  WeaponInit();
  Show(Mask, false);
  Show(StartGame, true);
  // Holds the game still behind the start panel until CloseStart.
  world().time().timeScale = 0.0f;
}

int NewGameManager::StoredCoins() {
  SavaDataMgr& save = SavaDataMgr::Instance();
  const engine::KeyValueStore& store = save.store();
  // The save is read again only when something was written, since onFrame asks every frame. The
  // store's address is compared too, because another store could happen to have the same change
  // count.
  if (coinsStore_ != &store || coinsReadAt_ != store.changeCount()) {
    coins_ = save.Coin;
    coinsStore_ = &store;
    coinsReadAt_ = store.changeCount();
  }
  return coins_;
}

void NewGameManager::onFrame() {
  SetText(Jifen_text, std::to_string(StoredCoins()));
  SetText(Time_text, std::to_string(LevelTime()));
  PauseKey();
  WakeButtons();
}

// Disables the buttons of a panel that has just opened, so that a press meant for the game does
// not choose something on it. Guarding the same panel again only restarts the wait.
void NewGameManager::GuardButtons(const engine::Ref<engine::Node>& panel) {
  if (!panel) return;
  // Only one panel is remembered. If another is still waiting, its buttons are enabled now, as
  // WakeButtons would no longer reach them.
  if (guarded_ && guarded_.get() != panel.get())
    for (auto* b : guarded_->getAllInChildren<engine::Button>(true)) b->interactable = true;
  for (auto* b : panel->getAllInChildren<engine::Button>(true)) b->interactable = false;
  guarded_ = panel;
  // Measured in unscaled time because GameWin and GameLose stop the scaled clock, and the wait
  // would then never end.
  guardEnds_ = world().time().unscaledTime + kPanelGuardSeconds;
}

void NewGameManager::WakeButtons() {
  if (!guarded_ || world().time().unscaledTime < guardEnds_) return;
  for (auto* b : guarded_->getAllInChildren<engine::Button>(true)) b->interactable = true;
  // Forgetting the panel makes the wake-up happen once per guard; later frames return at the top.
  guarded_ = nullptr;
}

// In a window the cursor is captured while the character plays, so the HUD's pause button cannot
// be clicked then: the "Input" asset's pause key does what that button does, and closes the panel
// again. It does nothing under the start, win and loss panels, nor while something else stopped
// the game (the inventory screen).
void NewGameManager::PauseKey() {
  namespace S = Brantwell::QFX::Scripts;
  using PS = S::ProjectSettings;
  if (!input_) input_ = world().resources().load<PS>("Input");
  if (!input_ || !input_->ActionEnabled(PS::kActionPause)) return;
  if (!S::WeaponInput::keyPressed(*input_, PS::kKeyPause) && !S::WeaponInput::padPressed(*input_, PS::kPadPause, nullptr))
    return;
  // Tested before panelUp: Pause_btn also shows Mask, so the open pause panel would otherwise
  // block the key that closes it.
  if (PausePanel && PausePanel->activeSelf()) {
    Resume_btn();
    return;
  }
  const bool panelUp = (StartGame && StartGame->activeSelf()) || (Mask && Mask->activeSelf());
  if (!panelUp && world().time().timeScale > 0) Pause_btn();
}

void NewGameManager::LevelInit(int Cur_level) {
  engine::Log::info("当前关卡" + std::to_string(Cur_level));
  // Any other number leaves the boss and the spawn bounds as the scene set them.
  if (Cur_level < 0 || Cur_level >= kLevelCount) return;
  const LevelSettings& level = kLevels[Cur_level];
  if (level.logLine) engine::Log::info(level.logLine);
  ChangBossStateInit(level.health, level.speed);
  ChangBossCreateEnemy(level.flyers, level.dogs);
  DogMin = level.dogMin;
  DogMax = level.dogMax;
  // The first level makes no flyers; the zeros in its row are not applied and the scene's own
  // flyer bounds stay.
  if (Cur_level >= 1) {
    FlyMin = level.flyMin;
    FlyMax = level.flyMax;
  }
}

void NewGameManager::ChangBossStateInit(int health, float speed) {
  if (!Boss) {
    engine::Log::warning("<color=red>Missing component</color> [BossMgr] on the level manager; the boss keeps its settings.");
    return;
  }
  // Current and maximum health get the same figure, so the boss starts full: 400 of 400 on level
  // 0.
  Boss->Bosshealth = static_cast<float>(health);
  Boss->BossMaxHealth = static_cast<float>(health);
  Boss->BossSpeed = speed;
}

void NewGameManager::ChangBossCreateEnemy(bool CreateFly, bool CreateRun) {
  if (!Boss) return;
  Boss->CreatFly = CreateFly;
  Boss->CreatDog = CreateRun;
}

// Two weapons need no purchase and take slots 0 and 7. Shop weapon n goes to slot n once its flag
// is 1, with its template at WeaponList[n - 1]. If the list is too short, null is passed, and
// AddWeapon logs a warning and leaves the slot alone.
void NewGameManager::WeaponInit() {
  AddWeapon(weaponinit, 0);
  AddWeapon(Bomb, 7);
  SavaDataMgr& save = SavaDataMgr::Instance();
  for (int n = 1; n <= 5; ++n)
    if (save.WeaponFlag(n) == 1)
      AddWeapon(n - 1 < static_cast<int>(WeaponList.size()) ? WeaponList[static_cast<size_t>(n - 1)].get() : nullptr, n);
}

void NewGameManager::AddWeapon(engine::Node* weapon, int slotindex) {
  if (!inventoryManager || !weapon) {
    engine::Log::warning("<color=red>Missing component</color> [" + std::string(!inventoryManager ? "InventoryManager" : "weapon template") +
                         "] for inventory slot " + std::to_string(slotindex) + ".");
    return;
  }
  inventoryManager->AddWeapon(*weapon, slotindex);
}

// Reading the time also moves it on: each call adds the current delta, and the call in onFrame
// keeps the clock running. The fraction is cut off, so 59.9 counts as 59 and still earns the bonus
// for under 60.
int NewGameManager::LevelTime() {
  timer += world().time().delta();
  return static_cast<int>(timer);
}

// Points are coins: they go into the same saved balance that the weapon shop spends.
void NewGameManager::AddJifen(int i) {
  SavaDataMgr& save = SavaDataMgr::Instance();
  save.Coin = SavaDataMgr::Sum(save.Coin, i);
}

void NewGameManager::Apphit() {
  Show(DamagePanel, true);
  // Each hit schedules its own hide; a later hit does not hold the panel up longer.
  invoke("overgit", 0.5f);
}

void NewGameManager::overgit() { Show(DamagePanel, false); }

// Stops the game and pays 1000 coins plus the time bonus on every win, so 45 seconds bring 1000 +
// 1000 = 2000. The unlock further down is granted only on a level's first win.
void NewGameManager::GameWin() {
  Show(Mask, true);
  Show(WinPanel, true);
  GuardButtons(WinPanel);
  world().time().timeScale = 0.0f;

  SetText(reward_level, "+1000");
  AddJifen(1000);

  int t = LevelTime();
  TimeBonus bonus = TimeBonusFor(t);
  SetText(reward_time, bonus.text);
  AddJifen(bonus.coins);

  SavaDataMgr& save = SavaDataMgr::Instance();
  int level = save.Cur_Level;
  // Levels 0 to 4 each open one more; level 5 is the last row of kLevels and has nothing after it.
  if (level >= 0 && level <= 4) {
    // Taken by reference so that setting it reaches the save. The flag keeps a repeated win from
    // raising LevelAcess again.
    StoredInt& firstWin = save.FirstWinFlag(level);
    if (firstWin == 0) {
      firstWin = 1;
      save.LevelAcess = SavaDataMgr::Sum(save.LevelAcess, 1);
    }
  }

  ADController::instance().OnPanelCha();
}

// Same freeze and button guard as a win, but no coins and no unlock are given here.
void NewGameManager::GameLose() {
  Show(Mask, true);
  Show(LosePanel, true);
  GuardButtons(LosePanel);
  world().time().timeScale = 0.0f;
  ADController::instance().OnPanelCha();
}

void NewGameManager::CloseStart() {
  Show(StartGame, false);
  world().time().timeScale = 1.0f;
}

void NewGameManager::Pause_btn() {
  world().time().timeScale = 0.0f;
  Show(PausePanel, true);
  Show(Mask, true);
  ADController::instance().OnPanelCha();
}

void NewGameManager::Resume_btn() {
  world().time().timeScale = 1.0f;
  Show(Mask, false);
  Show(PausePanel, false);
}

void NewGameManager::Restart() {
  // The win, loss and pause panels leave the time scale at 0, so it is put back before the scene
  // changes, here and in the two methods below.
  world().time().timeScale = 1.0f;
  world().scenes().load(world().scenes().activeName());
}

void NewGameManager::Main_BTN() {
  world().time().timeScale = 1.0f;
  world().scenes().load("MainMenu");
}

// Goes by way of the weapon shop, whose GoOn leads to level selection; the next level is chosen
// there, not started directly.
void NewGameManager::jixu() {
  world().time().timeScale = 1.0f;
  world().scenes().load("WeaponSelect");
}
