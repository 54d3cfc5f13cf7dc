// The game scene: the level manager with its HUD and panels, the chase (track, boss, pursuers
// and pool, built by the stage), the boss's health bar, the player's inventory with the weapon
// templates, and the post-processing volume.
#include <string>

#include "content/scenes/GameStage.h"
#include "content/scenes/SceneIndex.h"
#include "content/scenes/SceneUi.h"
#include "content/scenes/ShopCatalogue.h"
#include "content/weapons/WeaponTemplates.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Slider.h"
#include "game/BossMgr.h"
#include "game/NewGameManager.h"
#include "game/PanelPad.h"
#include "game/SavaDataMgr.h"

namespace content {

using engine::Node;
using engine::TextAlign;
using engine::World;
namespace colors = ui::colors;

namespace {

struct Dialog {
  Node* panel;
  Node* card;
};

// A panel over the whole screen with a card in the middle, hidden until the level manager shows it.
Dialog dialog(World& w, Node* canvas, const char* name, const char* title, engine::Color titleColor, float height) {
  Node* panel = w.createNode(name, canvas);
  engine::uiRectOf(*panel).stretch();
  Node* card = ui::panel(w, panel, "Card", colors::panel, ui::at(0.5f, 0.5f, 0, 0, 620, height));
  ui::label(w, card, "Title", title, 48, titleColor, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -60, 560, 76));
  panel->setActive(false);
  return {panel, card};
}

// The three ways out of an ended or paused level, stacked from the given height down.
void exits(World& w, Node* card, Node* manager, float top, bool withResume) {
  float y = top;
  if (withResume) {
    ui::button(w, card, "ResumeButton", "继续游戏", colors::confirm, ui::at(0.5f, 1.0f, 0, y, 360, 64), manager,
               "NewGameManager", "Resume_btn");
    y -= 80;
  }
  ui::button(w, card, "RestartButton", "重新开始", colors::primary, ui::at(0.5f, 1.0f, 0, y, 360, 64), manager,
             "NewGameManager", "Restart");
  // It opens the shop on every panel, and says so: after a loss "继续" read as "try again".
  ui::button(w, card, "ShopButton", "武器商店", colors::confirm, ui::at(0.5f, 1.0f, 0, y - 80, 360, 64), manager,
             "NewGameManager", "jixu");
  ui::button(w, card, "MenuButton", "主菜单", colors::neutral, ui::at(0.5f, 1.0f, 0, y - 160, 360, 64), manager,
             "NewGameManager", "Main_BTN");
}

// The controls the player has here, for the start panel: the phone's on-screen ones, a gamepad
// when one is plugged in, else keys and mouse.
std::string controlsHint(World& w) {
  if (w.platform() == engine::Platform::Phone) return "左下摇杆移动，右半屏拖动转向，按住“射击”开火";
  if (w.input().padConnected()) return "右摇杆转向  RT 开火  LT 瞄准  X 换弹  LB/RB 换武器  Start 暂停";
  return "鼠标转向  左键开火  右键瞄准  R 换弹  Q/E 换武器  V 换视角  Esc 暂停";
}

std::string levelTitle() {
  int level = SavaDataMgr::Instance().Cur_Level;
  if (level < 0 || level >= NewGameManager::kLevelCount) return "准备战斗";
  return "第" + std::to_string(level + 1) + "关";
}

void buildGame(World& w) {
  Node* managerObject = w.createNode("GameManager");
  auto* manager = managerObject->add<NewGameManager>();

  Stage stage = buildStage(w);
  // The scene's own settings, which a level outside the table keeps: those of the first level.
  stage.boss->Bosshealth = stage.boss->BossMaxHealth = 400.0f;
  stage.boss->BossSpeed = 0.3f;
  stage.boss->CreatDog = true;
  stage.boss->CreatFly = false;
  manager->DogMin = 5.0f;
  manager->DogMax = 9.0f;
  manager->FlyMin = 8.0f;
  manager->FlyMax = 15.0f;
  manager->Boss = stage.boss;
  manager->inventoryManager = stage.inventory;
  manager->volume = stage.volume;

  // Weapon templates held by the scene: an inactive holder, so they never act by themselves.
  Node* templates = w.createNode("WeaponTemplates");
  templates->setActive(false);
  auto weapon = [&](const char* name) { return buildWeaponTemplate(w, name, w.createNode(name, templates)); };
  manager->weaponinit = weapon(kStartingWeapon);
  manager->Bomb = weapon(kGrenade);
  for (size_t i = 0; i < 5; ++i) manager->WeaponList[i] = weapon(kShopWeapons[i].templateName);

  Node* c = ui::canvas(w);

  // HUD: coins and time on the left, pause on the right.
  Node* hud = w.createNode("HUD", c);
  engine::uiRectOf(*hud).stretch();
  Node* coins = ui::panel(w, hud, "Coins", colors::panel, ui::at(0.0f, 1.0f, 150, -50, 260, 60));
  ui::label(w, coins, "Caption", "金币", 22, colors::dim, TextAlign::MiddleLeft, ui::at(0.0f, 0.5f, 55, 0, 90, 44));
  manager->Jifen_text =
      ui::label(w, coins, "Value", "0", 28, colors::coin, TextAlign::MiddleRight, ui::at(1.0f, 0.5f, -80, 0, 140, 44));
  Node* time = ui::panel(w, hud, "Time", colors::panel, ui::at(0.0f, 1.0f, 420, -50, 240, 60));
  ui::label(w, time, "Caption", "时间", 22, colors::dim, TextAlign::MiddleLeft, ui::at(0.0f, 0.5f, 55, 0, 90, 44));
  manager->Time_text =
      ui::label(w, time, "Value", "0", 28, colors::text, TextAlign::MiddleRight, ui::at(1.0f, 0.5f, -70, 0, 120, 44));
  // In a window the cursor is captured during play, so the button names the key that pauses.
  ui::button(w, hud, "PauseButton", w.platform() == engine::Platform::Phone ? "暂停" : "暂停 (Esc)", colors::neutral, ui::at(1.0f, 1.0f, -100, -50, 150, 60), managerObject,
             "NewGameManager", "Pause_btn");

  // The boss's health, shown from its first hit on.
  Node* health = ui::panel(w, hud, "HealthPanel", colors::panel, ui::at(0.5f, 1.0f, 0, -118, 560, 52));
  ui::label(w, health, "Caption", "首领", 24, colors::danger, TextAlign::MiddleLeft, ui::at(0.0f, 0.5f, 45, 0, 70, 40));
  Node* bar = ui::panel(w, health, "HealthBar", colors::shade, ui::at(0.0f, 0.5f, 305, 0, 440, 22));
  Node* fillArea = w.createNode("FillArea", bar);
  engine::uiRectOf(*fillArea).stretch();
  Node* fill = ui::panel(w, fillArea, "Fill", colors::danger, ui::fill());
  auto* slider = bar->add<engine::Slider>();
  slider->fillRect = &engine::uiRectOf(*fill);
  slider->interactable = false;
  slider->transition = engine::Transition::None;
  slider->setValueWithoutNotify(1.0f);
  health->setActive(false);
  stage.boss->HealthPanel = health;
  stage.boss->healthbar = slider;

  // The red flash when the player is hit: it tints, it does not catch the pointer.
  Node* damage = ui::panel(w, c, "DamagePanel", colors::hit, ui::fill());
  damage->get<engine::Image>()->raycastTarget = false;
  damage->setActive(false);
  manager->DamagePanel = damage;

  // Behind the pause, win and loss panels: it keeps clicks off the HUD.
  Node* mask = ui::panel(w, c, "Mask", colors::shade, ui::fill());
  manager->Mask = mask;

  Dialog pause = dialog(w, c, "PausePanel", "暂停", colors::title, 460);
  exits(w, pause.card, managerObject, -150, true);
  manager->PausePanel = pause.panel;

  Dialog win = dialog(w, c, "WinPanel", "胜利！", colors::title, 520);
  Node* winCard = win.card;
  ui::label(w, winCard, "LevelCaption", "关卡奖励", 26, colors::dim, TextAlign::MiddleLeft, ui::at(0.5f, 1.0f, -110, -130, 200, 44));
  manager->reward_level = ui::label(w, winCard, "LevelReward", "+1000", 30, colors::coin, TextAlign::MiddleRight,
                                    ui::at(0.5f, 1.0f, 110, -130, 200, 44));
  ui::label(w, winCard, "TimeCaption", "时间奖励", 26, colors::dim, TextAlign::MiddleLeft, ui::at(0.5f, 1.0f, -110, -180, 200, 44));
  manager->reward_time = ui::label(w, winCard, "TimeReward", "+0", 30, colors::coin, TextAlign::MiddleRight,
                                   ui::at(0.5f, 1.0f, 110, -180, 200, 44));
  exits(w, winCard, managerObject, -260, false);
  manager->WinPanel = win.panel;

  Dialog lose = dialog(w, c, "LosePanel", "失败", colors::danger, 420);
  ui::label(w, lose.card, "Body", "首领赢了这一回，再来一次！", 24, colors::text,
            TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -115, 560, 40));
  exits(w, lose.card, managerObject, -180, false);
  manager->LosePanel = lose.panel;

  // The start panel: the game waits behind it.
  Node* start = ui::panel(w, c, "StartGame", colors::shade, ui::fill());
  Node* startCard = ui::panel(w, start, "Card", colors::panel, ui::at(0.5f, 0.5f, 0, 0, 760, 460));
  ui::label(w, startCard, "Title", levelTitle(), 52, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -64, 600, 80));
  ui::label(w, startCard, "Body", "首领追上来了！\n瞄准它的身体开火，守住阵地。\n越快获胜，奖励越多。", 26, colors::text,
            TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 30, 680, 130));
  ui::label(w, startCard, "Controls", controlsHint(w), 20, colors::dim, TextAlign::MiddleCenter,
            ui::at(0.5f, 0.5f, 0, -62, 720, 36));
  ui::button(w, startCard, "StartButton", "开始", colors::confirm, ui::at(0.5f, 0.0f, 0, 64, 300, 72), managerObject,
             "NewGameManager", "CloseStart");
  manager->StartGame = start;
  // The panels' buttons from a gamepad.
  managerObject->add<PanelPad>()->manager = manager;
}

[[maybe_unused]] const bool registered = [] {
  engine::Scenes::registerScene("Game", kGameIndex, buildGame);
  return true;
}();

}  // namespace

}  // namespace content
