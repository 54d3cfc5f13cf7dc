// The front end: splash, main menu, level select and the loading screen.
#include <string>

#include "content/scenes/SceneUi.h"
#include "content/scenes/SceneIndex.h"
#include "engine/core/World.h"
#include "game/LevelSelect.h"
#include "game/LoadingManager.h"
#include "game/MainMenu.h"
#include "game/splansh.h"

namespace content {

using engine::TextAlign;
using engine::World;
namespace colors = ui::colors;

namespace {

// Called straight after the canvas is made, before any label or button, so that the rest of the
// scene lies in front of it.
void background(World& w, engine::Node* canvas) {
  ui::panel(w, canvas, "Background", colors::background, ui::fill());
  // A warm band across the lower third: the road the boss comes up.
  ui::panel(w, canvas, "Road", engine::Color{0.16f, 0.12f, 0.1f, 1.0f},
            {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 90.0f}, {0.0f, 180.0f}});
}

// Only lays out fixed labels; no button here leads on, so leaving this scene is up to the
// component on the "Splash" object.
void buildSplash(World& w) {
  // The host answers its start-up message to this object by name.
  w.createNode("Splash")->add<splansh>();
  engine::Node* c = ui::canvas(w);
  background(w, c);
  ui::label(w, c, "Title", "BOSS RUN", 96, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 60, 900, 140));
  ui::label(w, c, "Subtitle", "守住阵地，击退首领", 32, colors::text, TextAlign::MiddleCenter,
            ui::at(0.5f, 0.5f, 0, -40, 900, 60));
  ui::label(w, c, "Hint", "载入中……", 22, colors::dim, TextAlign::MiddleCenter, ui::at(0.5f, 0.0f, 0, 60, 600, 40));
}

// The menu object is made before the buttons because each one takes it as its target. A button
// names its component and method as strings, which the compiler can't check: a method renamed in
// MainMenu must be renamed here too.
void buildMainMenu(World& w) {
  engine::Node* menuObject = w.createNode("MainMenu");
  auto* menu = menuObject->add<MainMenu>();
  engine::Node* c = ui::canvas(w);
  background(w, c);
  ui::label(w, c, "Title", "BOSS RUN", 84, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -130, 900, 120));
  ui::label(w, c, "Subtitle", "守住阵地，击退首领", 28, colors::text, TextAlign::MiddleCenter,
            ui::at(0.5f, 1.0f, 0, -210, 900, 50));
  ui::button(w, c, "StartButton", "开始游戏", colors::confirm, ui::at(0.5f, 0.5f, 0, -10, 360, 84), menuObject,
             "MainMenu", "StartGame");

  // The service row along the bottom.
  engine::Node* row = ui::panel(w, c, "Services", engine::Color{0, 0, 0, 0}, ui::at(0.5f, 0.0f, 0, 80, 900, 64));
  // The row is a fully transparent panel that only groups the buttons, so it must not catch
  // pointer input itself.
  row->get<engine::Image>()->raycastTarget = false;
  // Three buttons 260 wide, centred at -300, 0 and 300, leave gaps of 40 and span -430 to 430,
  // inside the row's 900. This one is kept because its label is needed below.
  auto* service = ui::button(w, row, "ServiceButton", "联系客服", colors::neutral, ui::at(0.5f, 0.5f, -300, 0, 260, 60),
                             menuObject, "MainMenu", "KeFu");
  ui::button(w, row, "PrivacyButton", "隐私政策", colors::neutral, ui::at(0.5f, 0.5f, 0, 0, 260, 60), menuObject, "MainMenu",
             "YinSi");
  ui::button(w, row, "AccountButton", "注销", colors::danger, ui::at(0.5f, 0.5f, 300, 0, 260, 60), menuObject, "MainMenu",
             "ZembaZhuXiao");
  // Hands the menu the label of the service button. The lookup goes by child name, so it depends
  // on ui::button calling its label node "Text".
  menu->inter_text = service->node().transform().find("Text")->node().get<engine::Text>();
}

// Lays out the level grid and the back button first and the story panel last, then passes the
// lockable buttons and the story to the LevelSelect component, which is the target of every button
// in the scene.
void buildLevelSelect(World& w) {
  engine::Node* selectObject = w.createNode("LevelSelect");
  auto* select = selectObject->add<LevelSelect>();
  engine::Node* c = ui::canvas(w);
  background(w, c);
  ui::label(w, c, "Title", "选择关卡", 56, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -90, 900, 90));
  ui::label(w, c, "Hint", "第一次通关会解锁下一关", 24, colors::dim, TextAlign::MiddleCenter,
            ui::at(0.5f, 1.0f, 0, -150, 900, 40));

  engine::Node* grid = ui::panel(w, c, "Levels", engine::Color{0, 0, 0, 0}, ui::at(0.5f, 0.5f, 0, -20, 900, 320));
  // An invisible container like the menu's service row: it gives the level buttons a common centre
  // and leaves the pointer to them.
  grid->get<engine::Image>()->raycastTarget = false;
  static const char* const kNames[] = {"第1关", "第2关", "第3关", "第4关", "第5关", "第6关"};
  // Fills two rows of three: i % 3 picks the column and i < 3 the upper row. For i = 4 that gives
  // x = 0, y = -80 and the name "Level5".
  for (int i = 0; i < 6; ++i) {
    float x = -300.0f + 300.0f * static_cast<float>(i % 3);
    float y = i < 3 ? 80.0f : -80.0f;
    std::string name = "Level" + std::to_string(i + 1);
    // The handler receives i counted from 0, while node names and captions count from 1. Since the
    // first button is left out of lockList, entry 0 there is "Level2".
    auto* b = ui::button(w, grid, name.c_str(), kNames[i], colors::primary, ui::at(0.5f, 0.5f, x, y, 260, 130),
                         selectObject, "LevelSelect", "levelSelect", i);
    // The first level is always open; the others wait for LevelAcess.
    if (i > 0) select->lockList.push_back(&b->node());
  }

  ui::button(w, c, "BackButton", "返回", colors::neutral, ui::at(0.0f, 0.0f, 140, 60, 200, 64), selectObject,
             "LevelSelect", "Back");

  // The story, shown once, in front of everything.
  engine::Node* story = ui::panel(w, c, "Story", colors::shade, ui::fill());
  // The card and its contents are children of the story panel, so they show and hide together with
  // it.
  engine::Node* card = ui::panel(w, story, "Card", colors::panel, ui::at(0.5f, 0.5f, 0, 0, 820, 460));
  ui::label(w, card, "Title", "剧情", 44, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -56, 700, 70));
  ui::label(w, card, "Body",
            "一头巨大的首领从远方追来，\n它会放出猎犬和飞行怪物。\n\n你无路可退：守住阵地，\n瞄准它的身体开火，把它打倒！",
            26, colors::text, TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 10, 720, 250));
  // This StartGame belongs to LevelSelect; the main menu's start button calls a method of the same
  // name on MainMenu.
  ui::button(w, card, "StartButton", "开始冒险", colors::confirm, ui::at(0.5f, 0.0f, 0, 64, 300, 72), selectObject,
             "LevelSelect", "StartGame");
  // The scene opens with the story hidden; the component reaches it through juqing.
  story->setActive(false);
  select->juqing = story;
}

// Builds the bar and the percentage and gives both to LoadingManager; nothing in this function
// advances them.
void buildLoading(World& w) {
  engine::Node* loadingObject = w.createNode("LoadingManager");
  auto* loading = loadingObject->add<LoadingManager>();
  engine::Node* c = ui::canvas(w);
  background(w, c);
  ui::label(w, c, "Title", "BOSS RUN", 72, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 150, 900, 110));
  ui::label(w, c, "Caption", "加载中……", 28, colors::text, TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 20, 600, 50));

  engine::Node* bar = ui::panel(w, c, "ProgressBar", colors::panelLight, ui::at(0.5f, 0.5f, 0, -50, 800, 36));
  // FillArea stretches over the whole bar and the fill stretches over FillArea, so the fill's
  // extent is measured against the bar's full size.
  engine::Node* fillArea = w.createNode("FillArea", bar);
  engine::uiRectOf(*fillArea).stretch();
  engine::Node* fill = ui::panel(w, fillArea, "Fill", colors::title, ui::fill());
  auto* slider = bar->add<engine::Slider>();
  slider->fillRect = &engine::uiRectOf(*fill);
  // A progress bar: it shows, the player does not drag it.
  slider->interactable = false;
  // With no transition, the bar keeps its own colours although it is not interactable.
  slider->transition = engine::Transition::None;
  // Starts empty, matching the "0%" label, without raising a value-changed callback while the
  // scene is still being built.
  slider->setValueWithoutNotify(0.0f);
  loading->slider = slider;
  loading->text =
      ui::label(w, c, "Percent", "0%", 30, colors::text, TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, -110, 300, 50));
}

// Runs during static initialisation, so the scenes register themselves without any other code
// naming these file-local builders. The lambda returns a value only because a variable needs an
// initialiser; the flag itself is never read. A new front-end scene needs its own line here and
// its own index.
[[maybe_unused]] const bool registered = [] {
  engine::Scenes::registerScene("Splash", kSplashIndex, buildSplash);
  engine::Scenes::registerScene("MainMenu", kMainMenuIndex, buildMainMenu);
  engine::Scenes::registerScene("LevelSelect", kLevelSelectIndex, buildLevelSelect);
  engine::Scenes::registerScene("Loading", kLoadingIndex, buildLoading);
  return true;
}();

}  // namespace

}  // namespace content
