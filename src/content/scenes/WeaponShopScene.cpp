// The weapon shop: five weapons for coins, a rewarded video, and the way on to level select.
#include <string>

#include "content/scenes/SceneIndex.h"
#include "content/scenes/SceneUi.h"
#include "content/scenes/ShopCatalogue.h"
#include "content/weapons/WeaponPictures.h"
#include "engine/core/World.h"
#include "game/GunSelect.h"

namespace content {

using engine::TextAlign;
using engine::World;
namespace colors = ui::colors;

namespace {

void buildWeaponSelect(World& w) {
  // The host sends the watched video's reward to this object by name.
  engine::Node* shopObject = w.createNode("GunSelect");
  auto* shop = shopObject->add<GunSelect>();

  engine::Node* c = ui::canvas(w);
  ui::panel(w, c, "Background", colors::background, ui::fill());
  ui::label(w, c, "Title", "武器商店", 52, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -70, 700, 80));

  // The purse, top right.
  engine::Node* purse = ui::panel(w, c, "Purse", colors::panel, ui::at(1.0f, 1.0f, -170, -70, 280, 64));
  ui::label(w, purse, "Caption", "金币", 24, colors::dim, TextAlign::MiddleLeft, ui::at(0.0f, 0.5f, 60, 0, 100, 50));
  shop->HaveCoin_text =
      ui::label(w, purse, "Coins", "0", 30, colors::coin, TextAlign::MiddleRight, ui::at(1.0f, 0.5f, -90, 0, 160, 50));

  // Five weapon cards in a row that shares out the screen's width, so narrow screens keep all
  // five; each button's label reads the price or "已经获取".
  engine::Node* row = w.createNode("Weapons", c);
  {
    engine::UiRect& r = engine::uiRectOf(*row);
    r.setAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    r.anchoredPosition = {0.0f, 20.0f};
    r.sizeDelta = {-60.0f, 320.0f};
  }
  for (int i = 0; i < GunSelect::kWeaponCount; ++i) {
    const ShopWeapon& item = kShopWeapons[i];
    float from = static_cast<float>(i) / GunSelect::kWeaponCount, to = static_cast<float>(i + 1) / GunSelect::kWeaponCount;
    std::string cardName = "Weapon" + std::to_string(i + 1);
    engine::Node* card = ui::panel(w, row, cardName.c_str(), colors::panel, {{from, 0.0f}, {to, 1.0f}, {0, 0}, {-20, 0}});
    // The weapon's picture, drawn from its model, on a lighter ground.
    engine::Node* frame = ui::panel(w, card, "Frame", colors::panelLight, {{0.0f, 1.0f}, {1.0f, 1.0f}, {0, -80}, {-20, 120}});
    // Pictures are twice as wide as high; a fixed size keeps that on every card width.
    ui::picture(w, frame, "Picture", weaponPicture(w, item.templateName), ui::at(0.5f, 0.5f, 0, 0, 210, 105));
    ui::label(w, card, "Name", item.displayName, 28, colors::text, TextAlign::MiddleCenter,
              {{0.0f, 0.5f}, {1.0f, 0.5f}, {0, -10}, {0, 44}});
    ui::label(w, card, "Slot", "武器栏 " + std::to_string(i + 1), 20, colors::dim, TextAlign::MiddleCenter,
              {{0.0f, 0.5f}, {1.0f, 0.5f}, {0, -50}, {0, 30}});
    // No by-name call here: the shop wires its buttons itself, by ownership.
    shop->btns[static_cast<size_t>(i)] =
        ui::button(w, card, "BuyButton", "", colors::primary, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0, 50}, {-30, 60}});
    shop->piece[static_cast<size_t>(i)] = item.price;
  }

  ui::button(w, c, "VideoButton", "看视频 +3000 金币", colors::coin, ui::at(0.5f, 0.0f, 0, 150, 360, 64), shopObject,
             "GunSelect", "AddCoin")
      ->node()
      .transform()
      .find("Text")
      ->node()
      .get<engine::Text>()
      ->color = colors::background;
  ui::button(w, c, "BackButton", "返回", colors::neutral, ui::at(0.0f, 0.0f, 140, 60, 200, 64), shopObject, "GunSelect",
             "Back_btn");
  ui::button(w, c, "GoOnButton", "继续", colors::confirm, ui::at(1.0f, 0.0f, -140, 60, 200, 64), shopObject, "GunSelect",
             "GoOn");

  // Not enough coins.
  engine::Node* tips = ui::panel(w, c, "Tips", colors::shade, ui::fill());
  engine::Node* card = ui::panel(w, tips, "Card", colors::panel, ui::at(0.5f, 0.5f, 0, 0, 640, 340));
  ui::label(w, card, "Title", "金币不足", 40, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -56, 560, 64));
  ui::label(w, card, "Body", "看一段视频可以获得 3000 金币，\n打败首领也能赚到金币。", 26, colors::text,
            TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 10, 560, 110));
  ui::button(w, card, "VideoButton", "看视频", colors::confirm, ui::at(0.5f, 0.0f, -130, 60, 220, 64), shopObject,
             "GunSelect", "AddCoin");
  ui::button(w, card, "CloseButton", "关闭", colors::neutral, ui::at(0.5f, 0.0f, 130, 60, 220, 64), shopObject,
             "GunSelect", "NoAdd");
  shop->Tips = tips;
}

[[maybe_unused]] const bool registered = [] {
  engine::Scenes::registerScene("WeaponSelect", kWeaponSelectIndex, buildWeaponSelect);
  return true;
}();

}  // namespace

}  // namespace content
