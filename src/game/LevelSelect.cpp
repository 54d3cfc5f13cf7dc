/*
 * Unlocks as many entries of lockList as LevelAcess allows and starts the chosen level through the
 * loading screen. Until FirstJuqing is 1, a choice only opens the story panel and sets that flag,
 * so the level has to be chosen again. StartGame skips this check and begins level 0.
 */
#include "game/LevelSelect.h"

#include "engine/ui/Control.h"
#include "game/ADController.h"
#include "game/LoadName.h"
#include "game/SavaDataMgr.h"

BR_DESCRIBE(LevelSelect) {
  d.field("lockList", &LevelSelect::lockList);
  d.field("juqing", &LevelSelect::juqing);
  d.method("Back", &LevelSelect::Back);
  d.method("levelSelect", &LevelSelect::levelSelect);
  d.method("StartGame", &LevelSelect::StartGame);
}

void LevelSelect::onFirstFrame() {
  int a = SavaDataMgr::Instance().LevelAcess;
  for (auto& entry : lockList) {
    // A hand-edited negative count unlocks nothing (counting it down would unlock everything).
    bool unlocked = a > 0;
    // Counted before the null check, so an empty entry uses up an unlock: with a count of 2 and an
    // empty first entry, only the second button opens.
    if (unlocked) --a;
    if (!entry) continue;
    if (auto* button = entry->get<engine::Button>()) button->interactable = unlocked;
  }
  ADController::instance().ChaPing();
}

void LevelSelect::levelSelect(int i) {
  SavaDataMgr& save = SavaDataMgr::Instance();
  if (save.FirstJuqing == 1) {
    // Stored before the load, because NewGameManager reads it in onCreate to set up the level.
    save.Cur_Level = i;
    LoadName::LoadNameing = "Game";
    world().scenes().load("Loading");
  } else {
    if (juqing) juqing->setActive(true);
    save.FirstJuqing = 1;
  }
}

void LevelSelect::StartGame() {
  SavaDataMgr::Instance().Cur_Level = 0;
  LoadName::LoadNameing = "Game";
  world().scenes().load("Loading");
}

void LevelSelect::Back() { world().scenes().load("WeaponSelect"); }
