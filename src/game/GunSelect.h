#pragma once
// The weapon shop: five weapons for coins, the tips panel for a short purse, the rewarded video
// for 3000 coins and the coin balance.
#include <array>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"

class GunSelect : public engine::Component {
  BR_COMPONENT(GunSelect)
 public:
  static constexpr int kWeaponCount = 5;

  std::vector<engine::Ref<engine::Button>> btns = std::vector<engine::Ref<engine::Button>>(kWeaponCount);
  engine::Ref<engine::Text> HaveCoin_text;
  // Prices in coins, shop weapon 1 to 5.
  std::vector<int> piece = std::vector<int>(kWeaponCount);
  engine::Ref<engine::Node> Tips;

  void onFirstFrame() override;
  void onFrame() override;

  void GunPiece(int i);
  void NoAdd();
  void AddCoin();
  void Back_btn();
  void GoOn();
  // Host message: the rewarded video was watched.
  void GameVideoCallBack();

  // What a weapon button reads: the price and "解锁", or "已经获取" once owned.
  static std::string ButtonLabel(bool owned, int price);

 private:
  void InitBtns();

  std::array<int, kWeaponCount> WeaponList{};
};
