// The console's click and ui commands, in process and through the bossrun executable.
#include "UiFixture.h"
#include "engine/core/Console.h"
#include "engine/ui/EventTrigger.h"

namespace ui_test {
namespace {

// Builds a small menu and a console bound to the same world. Button listeners write to the log, so
// tests tell from log what ran and from printed what the console answered.
class ConsoleUiTest : public UiTest {
 protected:
  // The callback lets console commands advance the world by one 1/60 second frame. The sink is set
  // in the body, when printed already exists, although console is declared before it.
  ConsoleUiTest() : console(world, [this] { world.frame(1.0f / 60.0f); }) {
    console.sink = [this](const std::string& line) { printed.push_back(line); };
    engine::Node* c = &canvas("Menu")->node();
    start = button(c, "Start", 100, 100, 200, 80);
    start->onClick.addListener([] { engine::Log::info("start pressed"); });
    // The label fills the whole button, so a click aimed at the label's middle is also within the
    // button.
    engine::Node* label = box(&start->node(), "Label", 0, 0, 200, 80);
    label->add<engine::Text>()->text = "<color=red>开始</color>";
    shop = button(c, "Shop", 400, 100, 200, 80);
    shop->onClick.addListener([] { engine::Log::info("shop pressed"); });
    // Spans x 350 to 650 and y 50 to 250, which encloses all of Shop at x 400 to 600 and y 100 to
    // 180.
    cover = image(c, "Cover", 350, 50, 300, 200);  // lies over Shop
  }
  // The error text of the last failed command.
  std::string lastError() const {
    // Searches from the newest line back and accepts only lines that begin with "error:". Older
    // output is kept, so call this right after a failed command, or it may return an earlier
    // error. With no error printed it gives an empty string.
    for (auto it = printed.rbegin(); it != printed.rend(); ++it)
      if (it->rfind("error:", 0) == 0) return *it;
    return "";
  }

  engine::Console console;
  std::vector<std::string> printed;
  engine::Button* start = nullptr;
  engine::Button* shop = nullptr;
  engine::Image* cover = nullptr;
};

TEST_F(ConsoleUiTest, ClickReachesTheListenerByNameOrPath) {
  EXPECT_TRUE(console.execute("click Start"));
  EXPECT_TRUE(console.execute("click Menu/Start"));
  // The label sits on the button: clicking it clicks the button.
  EXPECT_TRUE(console.execute("click Menu/Start/Label"));
  // All three forms of address must have run the same listener, once each.
  EXPECT_EQ(log.count("start pressed"), 3);
  // A click leaves no pointer hovering or held behind.
  frames(1);
  EXPECT_EQ(start->state(), engine::ControlState::Selected);
}

TEST_F(ConsoleUiTest, ClickOnACoveredButtonGoesNowhereAndSaysWhatCoversIt) {
  EXPECT_FALSE(console.execute("click Shop"));
  EXPECT_NE(lastError().find("covered by Menu/Cover"), std::string::npos) << lastError();
  EXPECT_FALSE(log.contains("shop pressed"));
  // The cover stays where it is but stops catching the pointer, which is enough for the same
  // command to get through.
  cover->raycastTarget = false;
  EXPECT_TRUE(console.execute("click Shop"));
  EXPECT_TRUE(log.contains("shop pressed"));
}

TEST_F(ConsoleUiTest, ClickFailsOnWhatIsNotAVisibleUiElement) {
  world.createNode("Loose");
  // Each row pairs a command with a fragment of its error, so wording around the fragment can
  // change freely. Cover fails for another reason than Loose: it is a UI element, but nothing on
  // it handles a click.
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"click", "usage"},
      {"click Nowhere", "no object"},
      {"click Loose", "not a UI element"},
      {"click Cover", "takes no presses or clicks"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(console.execute(c.line)) << c.line;
    EXPECT_NE(lastError().find(c.says), std::string::npos) << lastError();
  }
  start->node().setActive(false);
  EXPECT_FALSE(console.execute("click Start"));
  EXPECT_NE(lastError().find("not active"), std::string::npos) << lastError();
  // The button is switched back on before its canvas is disabled, so the next failure can only
  // come from the canvas.
  start->node().setActive(true);
  start->node().parent()->get<engine::Canvas>()->setEnabled(false);
  EXPECT_FALSE(console.execute("click Start"));
  EXPECT_NE(lastError().find("switched off"), std::string::npos) << lastError();
  EXPECT_FALSE(log.contains("start pressed"));
}

TEST_F(ConsoleUiTest, ClickOnADisabledButtonIsReportedAndRunsNothing) {
  // The command must fail with a reason rather than succeed quietly while the button ignores it.
  start->interactable = false;
  EXPECT_FALSE(console.execute("click Start"));
  EXPECT_NE(lastError().find("not interactable"), std::string::npos) << lastError();
  EXPECT_FALSE(log.contains("start pressed"));
}

TEST_F(ConsoleUiTest, DumpListsVisibleWidgetsWithScreenRectsAndTexts) {
  console.execute("ui size 1600 1200");
  EXPECT_EQ(ui().screenSize(), (engine::Vector2{1600, 1200}));
  // Drops what the size command printed, since the whole list is compared below. For the same
  // reason the failing commands come after that comparison.
  printed.clear();
  ASSERT_TRUE(console.execute("ui dump"));
  // Parents come before their children and siblings keep their creation order. Rectangles are in
  // screen space, so the label at 0, 0 inside Start is listed at 100, 100, and text appears with
  // its markup intact.
  std::vector<std::string> want = {
      "Menu/Start Image+Button (100, 100, 200, 80)",
      "Menu/Start/Label Text (100, 100, 200, 80) \"<color=red>开始</color>\"",
      "Menu/Shop Image+Button (400, 100, 200, 80)",
      "Menu/Cover Image (350, 50, 300, 200)",
  };
  EXPECT_EQ(printed, want);
  EXPECT_FALSE(console.execute("ui size big 3"));
  EXPECT_FALSE(console.execute("ui"));
}

TEST_F(ConsoleUiTest, TypeFeedsTheFocusedField) {
  // The field lies at y 300 to 340, below none of the menu's boxes, which end at y 250, so the
  // click that gives it focus is not covered.
  engine::Node* n = box(&canvas("Form", 5)->node(), "Field", 0, 300, 200, 40);
  n->add<engine::Image>();
  auto* field = n->add<engine::InputField>();
  ASSERT_TRUE(console.execute("click Field"));
  // Everything after the word type is the text, its inner space included. It is checked after a
  // further frame.
  ASSERT_TRUE(console.execute("ui type 你好 world"));
  console.advanceFrames(1);
  EXPECT_EQ(field->text(), "你好 world");
}

TEST_F(ConsoleUiTest, PressHoldsThePointerDownAndReleaseLiftsItWithoutAClick) {
  // An on-screen button held by a finger: down and up triggers, and a click listener too.
  auto* trigger = start->node().add<engine::EventTrigger>();
  trigger->addEntry(engine::TriggerType::PointerDown, [] { engine::Log::info("start down"); });
  trigger->addEntry(engine::TriggerType::PointerUp, [] { engine::Log::info("start up"); });
  ASSERT_TRUE(console.execute("press Start"));
  EXPECT_EQ(log.count("start down"), 1);
  // Several frames pass to show that the hold outlasts the command and ends only with release.
  console.advanceFrames(5);
  EXPECT_EQ(log.count("start up"), 0) << "still held";
  EXPECT_TRUE(ui().isPointerOverUI(engine::kConsolePointerId));
  // The console's pointer can be down on one thing at a time, so a second press is refused and
  // names what it holds. Likewise a release with nothing held is an error.
  EXPECT_FALSE(console.execute("press Start"));
  EXPECT_NE(lastError().find("already down on Menu/Start"), std::string::npos) << lastError();
  ASSERT_TRUE(console.execute("release Start"));
  EXPECT_EQ(log.count("start up"), 1);
  EXPECT_FALSE(log.contains("start pressed")) << "a press and a release are no click";
  EXPECT_FALSE(ui().isPointerOverUI(engine::kConsolePointerId));
  EXPECT_FALSE(console.execute("release Start"));
  EXPECT_NE(lastError().find("not down"), std::string::npos) << lastError();
  EXPECT_FALSE(console.execute("press Shop"));
  EXPECT_NE(lastError().find("covered by Menu/Cover"), std::string::npos) << lastError();
  // Neither the repeated press nor the one blocked by Cover may have fired the down trigger again.
  EXPECT_EQ(log.count("start down"), 1);
}

TEST_F(ConsoleUiTest, ACanceledTouchReachesTheDevicesAndLetsGoOfTheButton) {
  auto* trigger = start->node().add<engine::EventTrigger>();
  trigger->addEntry(engine::TriggerType::PointerUp, [] { engine::Log::info("start up"); });
  // The point 200, 140 is inside Start, which spans x 100 to 300 and y 100 to 180. The frame in
  // between lets the button receive the press before the touch is canceled.
  ASSERT_TRUE(console.execute("touch 4 began 200 140"));
  console.advanceFrames(1);
  ASSERT_TRUE(console.execute("touch 4 canceled 200 140"));
  console.advanceFrames(1);
  // The canceled touch is still listed in the frame that handles it, so game code can see that
  // phase, and the button gets its pointer-up as well.
  ASSERT_EQ(world.input().touchCount(), 1);
  EXPECT_EQ(world.input().touches()[0].phase, engine::TouchPhase::Canceled);
  EXPECT_EQ(log.count("start up"), 1);
  EXPECT_FALSE(console.execute("touch 4 vanished 1 1"));
}

TEST_F(ConsoleUiTest, TheConsoleSetsThePlatformTheGameSees) {
  EXPECT_EQ(world.platform(), engine::Platform::Desktop);
  ASSERT_TRUE(console.execute("platform mobile"));
  // The command says "mobile" where the enum says Phone. Without an argument it prints the current
  // value in the command's own spelling, and an unknown name is refused.
  EXPECT_EQ(world.platform(), engine::Platform::Phone);
  printed.clear();
  ASSERT_TRUE(console.execute("platform"));
  EXPECT_EQ(printed, (std::vector<std::string>{"platform = mobile"}));
  EXPECT_FALSE(console.execute("platform android"));
  ASSERT_TRUE(console.execute("platform desktop"));
  EXPECT_EQ(world.platform(), engine::Platform::Desktop);
}

TEST(PlatformFlag, MobileReachesTheGameFromTheCommandLine) {
  // The first argument holds the console commands to run and the second the program's flags. An
  // unknown platform must end with a nonzero exit code.
  auto r = testing_support::runBossrun("platform\n", "--platform mobile");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("platform = mobile"), std::string::npos) << r.output;
  r = testing_support::runBossrun("platform\n", "--platform tablet");
  EXPECT_NE(r.exitCode, 0) << r.output;
}

TEST(DemoScene, ClickingTheDemoButtonLogsFromTheRealExecutable) {
  auto r = testing_support::runBossrun("scene Demo\nclick DemoButton\nclick DemoCanvas/DemoButton/Label\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  size_t first = r.output.find("demo button clicked");
  ASSERT_NE(first, std::string::npos) << r.output;
  // Searching on from one past the first match proves there were two clicks: one by the button's
  // name, one through its label's path.
  EXPECT_NE(r.output.find("demo button clicked", first + 1), std::string::npos) << r.output;
}

}  // namespace
}  // namespace ui_test
