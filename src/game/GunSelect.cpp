/*
 * Sells weapons for coins and keeps the shop buttons in step with the save. InitBtns copies the
 * ownership flags into WeaponList, labels the buttons and gives a click only to weapons not yet
 * owned. That click runs GunPiece, which checks the balance, takes the price, sets the flag and
 * calls InitBtns again. The coin text is rewritten from the save every frame, so purchases and
 * rewards need not touch it.
 */
#include "game/GunSelect.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/ADController.h"
#include "game/SavaDataMgr.h"

BR_DESCRIBE(GunSelect) {
  d.field("btns", &GunSelect::btns);
  d.field("HaveCoin_text", &GunSelect::HaveCoin_text);
  d.field("piece", &GunSelect::piece);
  d.field("Tips", &GunSelect::Tips);
  d.method("GunPiece", &GunSelect::GunPiece);
  d.method("NoAdd", &GunSelect::NoAdd);
  d.method("AddCoin", &GunSelect::AddCoin);
  d.method("Back_btn", &GunSelect::Back_btn);
  d.method("GoOn", &GunSelect::GoOn);
  d.method("GameVideoCallBack", &GunSelect::GameVideoCallBack);
}

std::string GunSelect::ButtonLabel(bool owned, int price) {
  return owned ? std::string("已经获取") : std::to_string(price) + "解锁";
}

void GunSelect::onFirstFrame() {
  InitBtns();
  ADController::instance().ChaPing();
}

void GunSelect::onFrame() {
  if (HaveCoin_text) HaveCoin_text->text = std::to_string(static_cast<int>(SavaDataMgr::Instance().Coin));
  // Escape closes the short-purse card as its close button does (a host card over it takes the
  // press first).
  if (Tips && Tips->activeInHierarchy() && world().input().keyDown(engine::Key::Escape)) NoAdd();
}

void GunSelect::InitBtns() {
  if (Tips) Tips->setActive(false);
  SavaDataMgr& save = SavaDataMgr::Instance();
  // Indexes here start at 0 and the save's flags at 1: button 0 belongs to flag 1, button 4 to
  // flag 5.
  for (int i = 0; i < kWeaponCount; ++i) WeaponList[static_cast<size_t>(i)] = save.WeaponFlag(i + 1);
  for (int i = 0; i < kWeaponCount; ++i) {
    engine::Button* button = i < static_cast<int>(btns.size()) ? btns[static_cast<size_t>(i)].get() : nullptr;
    if (!button) continue;
    // InitBtns runs again after each purchase; without this, listeners would pile up and a weapon
    // just bought could still be clicked and paid for again.
    button->onClick.removeAllListeners();
    bool owned = WeaponList[static_cast<size_t>(i)] == 1;
    if (!owned) {
      // The component outlives none of its buttons' clicks: the buttons live in its scene.
      engine::Ref<GunSelect> self(this);
      button->onClick.addListener([self, i] {
        if (self) self->GunPiece(i);
      });
    }
    // A weapon without an entry in piece is labelled with price 0, but it is not free: GunPiece
    // turns its index away.
    if (auto* label = button->node().getInChildren<engine::Text>(true))
      label->text = ButtonLabel(owned, i < static_cast<int>(piece.size()) ? piece[static_cast<size_t>(i)] : 0);
  }
}

void GunSelect::GunPiece(int i) {
  engine::Log::info("SHUZHI:" + std::to_string(i));
  if (i < 0 || i >= kWeaponCount || i >= static_cast<int>(piece.size())) {
    engine::Log::warning("GunPiece: no shop weapon " + std::to_string(i));
    return;
  }
  SavaDataMgr& save = SavaDataMgr::Instance();
  int price = piece[static_cast<size_t>(i)];
  // An exact balance is enough: 500 coins buy a weapon at 500 and leave 0. A shorter purse changes
  // nothing in the save.
  if (save.Coin < price) {
    if (Tips) Tips->setActive(true);
    return;
  }
  save.Coin = save.Coin - price;
  // The flag has to be set before InitBtns, which reads it back to relabel the button and drop its
  // click.
  save.WeaponFlag(i + 1) = 1;
  InitBtns();
}

void GunSelect::NoAdd() {
  if (Tips) Tips->setActive(false);
}

// Adds no coins itself; the 3000 are paid in GameVideoCallBack.
void GunSelect::AddCoin() { ADController::instance().GameVideo(); }

void GunSelect::GameVideoCallBack() {
  SavaDataMgr& save = SavaDataMgr::Instance();
  save.Coin = SavaDataMgr::Sum(save.Coin, 3000);
}

void GunSelect::Back_btn() { world().scenes().load("MainMenu"); }
void GunSelect::GoOn() { world().scenes().load("LevelSelect"); }
