/*
 * Passes the service buttons on to ADController, opens the weapon shop on start and chooses one
 * label from the store.
 */
#include "game/MainMenu.h"

#include "engine/store/KeyValueStore.h"
#include "game/ADController.h"

BR_DESCRIBE(MainMenu) {
  d.field("inter_text", &MainMenu::inter_text);
  d.method("KeFu", &MainMenu::KeFu);
  d.method("YinSi", &MainMenu::YinSi);
  d.method("ZembaZhuXiao", &MainMenu::ZembaZhuXiao);
  d.method("StartGame", &MainMenu::StartGame);
}

void MainMenu::onFirstFrame() {
  if (!inter_text) return;
  // Only a stored "0" gives the first text; any other value gives the second.
  inter_text->text = world().store().getString("init") == "0" ? "更多精彩" : "联系客服";
}

void MainMenu::KeFu() { ADController::instance().KeFu(); }
void MainMenu::YinSi() { ADController::instance().YinSi(); }
void MainMenu::ZembaZhuXiao() { ADController::instance().ZhuXiao(); }
void MainMenu::StartGame() { world().scenes().load("WeaponSelect"); }
