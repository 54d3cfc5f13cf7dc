// Button looks (colour tint, fades, sprite swap) and click listeners.
#include "UiFixture.h"
#include "engine/render/Texture.h"

namespace ui_test {

// Counts calls made by name from persistent button targets.
class UiTestCounter : public engine::Component {
  // Tests read the total straight from this counter, so it shows both how many persistent calls
  // arrived and with what argument: one Hit and one Add of 10 leave hits at 11.
  BR_COMPONENT(UiTestCounter)
 public:
  int hits = 0;
  void Hit() { ++hits; }
  void Add(int n) { hits += n; }
};

// Persistent calls look methods up by these strings, so they must match the names passed to
// addPersistent. The test for a missing method relies on no "Missing" being registered here.
BR_DESCRIBE(UiTestCounter) {
  d.field("hits", &UiTestCounter::hits);
  d.method("Hit", &UiTestCounter::Hit);
  d.method("Add", &UiTestCounter::Add);
}

namespace {

using engine::Color;
using engine::ControlState;
using engine::Vector2;

// The tests place their button at x 100 to 300 and y 100 to 200. The first point falls within that
// box and the second well clear of it, so moving the box means moving these too.
constexpr Vector2 kInside{150, 150}, kOutside{600, 500};

enum class Step { MoveIn, MoveOut, Down, Up, ClickEmpty, Disable };

struct LookCase {
  const char* what;
  std::vector<Step> steps;
  ControlState state;
  Color shown;
};
// GoogleTest finds this overload through the namespace of LookCase and prints the short
// description instead of raw bytes when a case fails.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.what; }

// Each state gets its own colour, so a button in the wrong state cannot pass the colour check by
// chance.
const Color kNormal{1, 0, 0}, kHighlighted{0, 1, 0}, kPressed{0, 0, 1}, kSelected{1, 1, 0},
    kDisabled{0.5f, 0.5f, 0.5f, 0.5f};

class ButtonLookTest : public UiTest, public ::testing::WithParamInterface<LookCase> {
 protected:
  // The multiplier of 1 leaves the colours as given and the fade time of 0 makes a state's colour
  // show at once, so no case has to wait. The pointer is parked outside first, which gives each
  // case the same Normal start.
  engine::Button* make() {
    engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
    b->colors = {kNormal, kHighlighted, kPressed, kSelected, kDisabled, 1.0f, 0.0f};
    mouseTo(kOutside);
    return b;
  }
  void run(engine::Button* b, Step s) {
    switch (s) {
      case Step::MoveIn: mouseTo(kInside); break;
      case Step::MoveOut: mouseTo(kOutside); break;
      // Press and release happen wherever the last move left the pointer. Down therefore hits the
      // button only after MoveIn, and a release after MoveOut would land outside it.
      case Step::Down: mouseDown(world.input().mousePosition()); break;
      case Step::Up: mouseUp(world.input().mousePosition()); break;
      case Step::ClickEmpty: mouseClick(kOutside); break;
      // Setting the flag is no input event, so a frame is run to let the button take up its new
      // state before the checks.
      case Step::Disable:
        b->interactable = false;
        frames(1);
        break;
    }
  }
};

TEST_P(ButtonLookTest, StateAndShownColour) {
  const LookCase& c = GetParam();
  engine::Button* b = make();
  for (Step s : c.steps) run(b, s);
  SCOPED_TRACE(c.what);
  EXPECT_EQ(b->state(), c.state);
  EXPECT_EQ(b->graphic()->shownColor(), c.shown);
}

// The cases fix which state wins when several apply. A press selects the button, and the selection
// stays until a click on nothing. The pointer over a selected button shows Highlighted, a held
// button with the pointer dragged off shows Selected and not Pressed, and Disabled beats the
// pointer.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonLookTest,
    ::testing::Values(LookCase{"untouched", {}, ControlState::Normal, kNormal},
                      LookCase{"pointer over it", {Step::MoveIn}, ControlState::Highlighted, kHighlighted},
                      LookCase{"held down over it", {Step::MoveIn, Step::Down}, ControlState::Pressed, kPressed},
                      LookCase{"held, then dragged off", {Step::MoveIn, Step::Down, Step::MoveOut},
                               ControlState::Selected, kSelected},
                      LookCase{"clicked, pointer back over it", {Step::MoveIn, Step::Down, Step::Up},
                               ControlState::Highlighted, kHighlighted},
                      LookCase{"clicked, pointer gone", {Step::MoveIn, Step::Down, Step::Up, Step::MoveOut},
                               ControlState::Selected, kSelected},
                      LookCase{"clicked, then a click on nothing",
                               {Step::MoveIn, Step::Down, Step::Up, Step::ClickEmpty}, ControlState::Normal, kNormal},
                      LookCase{"not interactable, even under the pointer", {Step::MoveIn, Step::Disable},
                               ControlState::Disabled, kDisabled}));

TEST_F(UiTest, ColourMultiplierScalesAndCapsAtOne) {
  engine::ColorBlock b;
  b.normalColor = {0.4f, 0.3f, 0.6f, 0.5f};
  b.colorMultiplier = 2.0f;
  // Doubling gives 0.8 and 0.6 for red and green, while blue would reach 1.2 and is capped at 1.
  // Alpha is scaled as well, from 0.5 to 1.
  EXPECT_EQ(b.colorFor(ControlState::Normal), (Color{0.8f, 0.6f, 1.0f, 1.0f}));
}

TEST_F(UiTest, TintFadesOverFadeDurationOnRealTimeWhileGameTimeStands) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  b->colors.normalColor = Color::white();
  b->colors.highlightedColor = Color::black();
  b->colors.fadeDuration = 1.0f;
  // With game time frozen, a fade driven by scaled time would stay white and fail the midpoint
  // check below.
  world.time().timeScale = 0.0f;
  mouseTo(kOutside);
  EXPECT_EQ(b->graphic()->tint(), Color::white());
  mouseTo(kInside);  // the fade starts in this frame
  // Thirty frames must be half of the one-second fade, so this counts on frames of 1/60 second.
  // White and black share an alpha of 1, which is why alpha must not dip on the way.
  frames(30);
  Color half = b->graphic()->tint();
  EXPECT_NEAR(half.r, 0.5f, 1e-3f);
  EXPECT_NEAR(half.a, 1.0f, 1e-6f);
  // This makes 70 frames in all, past the 60 the fade needs, so the tint has to stop exactly at
  // the target.
  frames(40);
  EXPECT_EQ(b->graphic()->tint(), Color::black());
  // The widget's own colour is untouched; what is drawn is colour times tint.
  EXPECT_EQ(b->graphic()->color, Color::white());
}

TEST_F(UiTest, RecolouringTheNormalStateFadesToTheNewColour) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  b->colors.fadeDuration = 0.0f;
  mouseTo(kOutside);
  b->colors.normalColor = Color::red();
  // No pointer event follows the new colour, so the button has to notice the edit by itself during
  // this frame.
  frames(1);
  EXPECT_EQ(b->graphic()->tint(), Color::red());
}

TEST_F(UiTest, SpriteSwapShowsTheStateSpriteAndFallsBackToTheImageSprite) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  auto* img = b->node().get<engine::Image>();
  img->sprite = std::make_shared<engine::Sprite>();
  b->transition = engine::Transition::SpriteSwap;
  b->spriteState.highlightedSprite = std::make_shared<engine::Sprite>();
  b->spriteState.pressedSprite = std::make_shared<engine::Sprite>();
  mouseTo(kOutside);
  // normalSprite has no counterpart in the setup: in the Normal state the image's own sprite is
  // expected.
  EXPECT_EQ(img->shownSprite(), img->sprite);
  mouseTo(kInside);
  EXPECT_EQ(img->shownSprite(), b->spriteState.highlightedSprite);
  mouseDown(kInside);
  EXPECT_EQ(img->shownSprite(), b->spriteState.pressedSprite);
  // No selected sprite set: the image's own sprite shows.
  mouseUp(kInside);
  // The finished press left the button selected. Moving the pointer off removes the highlight that
  // would otherwise decide the sprite.
  mouseTo(kOutside);
  EXPECT_EQ(img->shownSprite(), img->sprite);
  // Sprite swap leaves the colour alone.
  EXPECT_EQ(img->tint(), Color::white());
}

TEST_F(UiTest, ListenersRunInOrderAndGoByIdOrAllAtOnce) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  std::string calls;
  int a = b->onClick.addListener([&] { calls += "a"; });
  int c = b->onClick.addListener([&] { calls += "b"; });
  EXPECT_NE(a, c);
  mouseClick(kInside);
  EXPECT_EQ(calls, "ab");
  // An id works once: the first removal succeeds and the second reports false without touching the
  // other listener, so the next click adds just one more "b".
  EXPECT_TRUE(b->onClick.removeListener(a));
  EXPECT_FALSE(b->onClick.removeListener(a));
  mouseClick(kInside);
  EXPECT_EQ(calls, "abb");
  b->onClick.removeAllListeners();
  EXPECT_EQ(b->onClick.listenerCount(), 0);
  mouseClick(kInside);
  EXPECT_EQ(calls, "abb");
}

TEST_F(UiTest, ListenerThatClearsTheButtonDoesNotCutTheCurrentClickShort) {
  // The shop re-wires its buttons from inside their own click handler.
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  int first = 0, second = 0;
  // The first listener empties the list while that list is being run. The current click must still
  // reach the second listener, and the next click finds none, so both counts end at 1.
  b->onClick.addListener([&] {
    ++first;
    b->onClick.removeAllListeners();
  });
  b->onClick.addListener([&] { ++second; });
  mouseClick(kInside);
  mouseClick(kInside);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(UiTest, ThrowingListenerIsLoggedAndTheNextStillRuns) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  int after = 0;
  // The exception must stay inside the click: its text goes to the log and the counter behind it
  // still rises.
  b->onClick.addListener([] { throw std::runtime_error("boom"); });
  b->onClick.addListener([&] { ++after; });
  mouseClick(kInside);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(log.contains("boom"));
}

TEST_F(UiTest, NotInteractableOrInactiveButtonRunsNothing) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  int n = 0;
  b->onClick.addListener([&] { ++n; });
  b->interactable = false;
  mouseClick(kInside);
  // Calling click() bypasses the pointer, so it shows that the button itself checks interactable,
  // not just the input path. The inactive case below is tried this way too.
  b->click();
  EXPECT_EQ(n, 0);
  b->interactable = true;
  b->node().setActive(false);
  b->click();
  EXPECT_EQ(n, 0);
}

TEST_F(UiTest, PersistentCallsSurviveRemoveAllAndCallByName) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  engine::Node* target = world.createNode("Target");
  auto* counter = target->add<UiTestCounter>();
  b->onClick.addPersistent(target, "UiTestCounter", "Hit");
  // The extra value is stored with the call and handed to Add on each click, so one click yields 1
  // + 10.
  b->onClick.addPersistent(target, "UiTestCounter", "Add", 10);
  // This comes after both registrations on purpose: it clears listeners added from code and must
  // leave the persistent calls in place.
  b->onClick.removeAllListeners();
  mouseClick(kInside);
  EXPECT_EQ(counter->hits, 11);
}

TEST_F(UiTest, PersistentCallToMissingMethodOrGoneTargetIsLogged) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  engine::Node* target = world.createNode("Target");
  target->add<UiTestCounter>();
  // Registering an unknown name is accepted here. The complaint is expected in the log once the
  // click tries to make the call.
  b->onClick.addPersistent(target, "UiTestCounter", "Missing");
  b->click();
  EXPECT_TRUE(log.contains("no UiTestCounter there has a method Missing"));
  world.destroy(target);
  // A frame runs after destroy, so the second click meets a target that has really gone and must
  // log that instead of calling into it.
  frames(1);
  b->click();
  EXPECT_TRUE(log.contains("its target object is gone"));
}

TEST_F(UiTest, CopiesKeepPersistentCallsPointingIntoTheCopyAndDropCodeListeners) {
  engine::Node* tmpl = world.createTemplate("Menu");
  engine::uiRectOf(*tmpl);
  tmpl->add<engine::Canvas>();
  engine::Button* b = button(tmpl, "Button", 100, 100, 200, 100);
  auto* counter = tmpl->add<UiTestCounter>();
  // The target is the root of the template itself, so a plain copy of the reference would still
  // point at the template. Instantiating has to redirect it to the new root.
  b->onClick.addPersistent(tmpl, "UiTestCounter", "Hit");
  int codeCalls = 0;
  b->onClick.addListener([&] { ++codeCalls; });

  engine::Node* copy = world.instantiate(*tmpl);
  frames(1);
  auto* copiedButton = copy->transform().find("Button")->node().get<engine::Button>();
  EXPECT_EQ(copiedButton->onClick.listenerCount(), 0);
  ASSERT_EQ(copiedButton->onClick.persistent.size(), 1u);
  EXPECT_EQ(copiedButton->onClick.persistent[0].target.get(), copy);
  // Template and copy hold a button with the same rectangle, yet the click may count only on the
  // copy. The template's counter and the code listener both stay at 0.
  mouseClick(kInside);
  EXPECT_EQ(copy->get<UiTestCounter>()->hits, 1);
  EXPECT_EQ(counter->hits, 0);
  EXPECT_EQ(codeCalls, 0);
}

}  // namespace
}  // namespace ui_test
