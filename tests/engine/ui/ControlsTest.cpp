// Slider values, scroll positions and text entry.
#include <cmath>

#include "UiFixture.h"

namespace ui_test {
namespace {

using engine::Vector2;

// The first four fields set up the slider and the last two are what it must then report.
struct SliderCase {
  float min, max;
  bool whole;
  float input;
  float value, normalized;
};
void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << "[" << c.min << ", " << c.max << "]" << (c.whole ? " whole" : "") << " set " << c.input;
}

class SliderValueTest : public UiTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderValueTest, ClampsRoundsAndNormalises) {
  const SliderCase& c = GetParam();
  engine::Node* n = box(&canvas()->node(), "Bar", 0, 0, 200, 20);
  auto* s = n->add<engine::Slider>();
  s->minValue = c.min;
  s->maxValue = c.max;
  s->wholeNumbers = c.whole;
  // The bounds and the rounding flag are set first, because setValue is judged against them.
  s->setValue(c.input);
  EXPECT_FLOAT_EQ(s->value(), c.value);
  EXPECT_NEAR(s->normalizedValue(), c.normalized, 1e-6f);
}

// With bounds -10 and 10, 2.6 rounds to 3 and normalises to (3 + 10) / 20 = 0.65. With 0 to 10,
// 12.2 ends at the upper bound. NaN falls to the minimum instead of spreading, and equal bounds
// must not lead to a division by their zero range.
INSTANTIATE_TEST_SUITE_P(Values, SliderValueTest,
                         ::testing::Values(SliderCase{0, 1, false, 0.25f, 0.25f, 0.25f},
                                           SliderCase{0, 1, false, 1.5f, 1.0f, 1.0f},
                                           SliderCase{0, 1, false, -0.1f, 0.0f, 0.0f},
                                           SliderCase{0, 1, false, NAN, 0.0f, 0.0f},
                                           SliderCase{0, 400, false, 100, 100, 0.25f},
                                           SliderCase{-10, 10, true, 2.6f, 3, 0.65f},
                                           SliderCase{0, 10, true, 12.2f, 10, 1.0f},
                                           // Equal bounds pin the value; the bar reads empty.
                                           SliderCase{5, 5, false, 7, 5, 0.0f}));

TEST_F(UiTest, SliderNotifiesOnlyRealChangesAndKeepsValueInNewBounds) {
  engine::Node* n = box(&canvas()->node(), "Bar", 0, 0, 200, 20);
  auto* s = n->add<engine::Slider>();
  std::vector<float> seen;
  s->onValueChanged.addListener([&](float v) { seen.push_back(v); });
  s->setValue(0.5f);
  s->setValue(0.5f);
  s->setValue(3.0f);
  s->setValue(7.0f);  // still 1 after clamping: no news
  // This changes the value without adding to seen, which is why the list ends at 1 while the
  // slider reads 0.2.
  s->setValueWithoutNotify(0.2f);
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(s->value(), 0.2f);
  // The field is written directly and setValue is not called again, yet the 0.2 must already read
  // as 0.5.
  s->minValue = 0.5f;
  EXPECT_FLOAT_EQ(s->value(), 0.5f);
}

TEST_F(UiTest, SliderFillAndHandleFollowTheValue) {
  engine::Node* bar = box(&canvas()->node(), "Health", 100, 100, 200, 20);
  auto* s = bar->add<engine::Slider>();
  engine::Node* area = world.createNode("FillArea", bar);
  // The area takes the bar's full rectangle and the fill lives inside it, so the fill's share is
  // measured against the bar's 200 units.
  engine::uiRectOf(*area).stretch();
  engine::Node* fill = world.createNode("Fill", area);
  auto& fr = engine::uiRectOf(*fill);
  fr.stretch();
  fill->add<engine::Image>();
  s->fillRect = &fr;
  s->setValue(0.25f);
  // A quarter of 200 is 50, growing from the bar's left edge at 100.
  EXPECT_NEAR(fr.canvasRect().width, 50, 1e-3f);
  EXPECT_NEAR(fr.canvasRect().x, 100, 1e-3f);
  s->direction = engine::SliderDirection::RightToLeft;
  s->setValue(0.75f);
  EXPECT_NEAR(fr.canvasRect().width, 150, 1e-3f);
  // Right to left, the fill is anchored at the bar's right edge, 300. Three quarters are 150 wide,
  // so its left edge is at 300 - 150 = 150.
  EXPECT_NEAR(fr.canvasRect().x, 150, 1e-3f);
}

TEST_F(UiTest, PressingASliderSetsItsValueOnlyWhenInteractable) {
  engine::Node* bar = box(&canvas()->node(), "Volume", 100, 100, 200, 20);
  bar->add<engine::Image>();
  auto* s = bar->add<engine::Slider>();
  // The bar runs from x 100 to 300, so pressing at 150 gives (150 - 100) / 200 = 0.25, and the
  // drag to 250 gives 0.75.
  mouseClick({150, 110});
  EXPECT_NEAR(s->value(), 0.25f, 1e-4f);
  mouseDown({150, 110});
  mouseTo({250, 110});  // dragging moves the value along
  mouseUp({250, 110});
  EXPECT_NEAR(s->value(), 0.75f, 1e-4f);
  s->interactable = false;
  // On an interactable slider this point would give 0.05, so an unchanged 0.75 proves the click
  // was ignored.
  mouseClick({110, 110});
  EXPECT_NEAR(s->value(), 0.75f, 1e-4f);
}

// The view is 200 by 100 and the content 600 by 400, which leaves 400 units hidden across and 300
// up. The tests below take their expected positions from these two numbers.
class ScrollTest : public UiTest {
 protected:
  ScrollTest() {
    engine::Node* view = box(&canvas()->node(), "View", 100, 100, 200, 100);
    view->add<engine::Image>();
    scroll = view->add<engine::ScrollRect>();
    engine::Node* c = box(view, "Content", 0, 0, 600, 400);
    content = c->get<engine::UiRect>();
    scroll->content = content;
  }
  engine::ScrollRect* scroll = nullptr;
  engine::UiRect* content = nullptr;
};

TEST_F(ScrollTest, NormalizedPositionPlacesTheContentWithinTheViewport) {
  // Content's lower-left corner at the viewport's: (0, 0).
  EXPECT_EQ(scroll->normalizedPosition(), (Vector2{0, 0}));
  std::vector<Vector2> seen;
  scroll->onValueChanged.addListener([&](Vector2 v) { seen.push_back(v); });
  scroll->setNormalizedPosition({0.5f, 1.0f});
  engine::Rect r = content->canvasRect();
  EXPECT_NEAR(r.x, 100 - 0.5f * 400, 1e-3f);  // 400 of 600 wide hidden
  EXPECT_NEAR(r.y + r.height, 200, 1e-3f);    // top edges meet
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0].x, 0.5f, 1e-5f);
  // Values out of range are clamped on each axis: 3 becomes 1 and -1 becomes 0.
  scroll->setNormalizedPosition({3.0f, -1.0f});
  EXPECT_NEAR(scroll->normalizedPosition().x, 1.0f, 1e-5f);
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.0f, 1e-5f);
}

TEST_F(ScrollTest, WheelScrollsOnlyEnabledAxesThatHaveRoom) {
  scroll->scrollSensitivity = 10;
  scroll->horizontal = false;
  world.input().feedMousePosition({150, 150});
  // The wheel moves on both axes although horizontal is off, so an x that stays at 0 shows the
  // switch is obeyed.
  world.input().feedScroll({1, 3});
  frames(1);
  // Wheel up by 3 steps of 10 from the bottom: the content moves down by 30 of its 300 hidden
  // units, showing more of what lies above.
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.1f, 1e-4f);
  EXPECT_NEAR(scroll->normalizedPosition().x, 0.0f, 1e-5f);
  // Content that fits stays put.
  content->sizeDelta = {100, 50};
  engine::Rect before = content->canvasRect();
  scroll->scrollBy({-20, -20});
  EXPECT_EQ(content->canvasRect(), before);
}

class InputFieldTest : public UiTest {
 protected:
  InputFieldTest() {
    engine::Node* n = box(&canvas()->node(), "Name", 100, 100, 300, 40);
    n->add<engine::Image>();
    field = n->add<engine::InputField>();
    engine::Node* label = box(n, "Text", 0, 0, 300, 40);
    field->textComponent = label->add<engine::Text>();
    // The label and the hint below cover the whole field. Neither may catch the pointer, so that
    // clicks reach the field's own image.
    label->get<engine::Text>()->raycastTarget = false;
    engine::Node* hint = box(n, "Placeholder", 0, 0, 300, 40);
    field->placeholder = hint->add<engine::Text>();
    hint->get<engine::Text>()->raycastTarget = false;
    field->onValueChanged.addListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.addListener([this](const std::string& s) { ends.push_back(s); });
    frames(1);
  }
  // Fed text is handled when the next frame runs, so the frame belongs to the helper and callers
  // can check at once.
  void typeText(const std::string& s) {
    world.input().feedText(s);
    frames(1);
  }
  // Down and up get a frame each. Without the release frame, a second press of the same key would
  // look like one long hold.
  void press(engine::Key k) {
    world.input().feedKey(k, true);
    frames(1);
    world.input().feedKey(k, false);
    frames(1);
  }
  engine::InputField* field = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TakesTypedTextOnlyWhileFocused) {
  typeText("ignored");
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->placeholder->enabled());
  mouseClick({200, 120});
  ASSERT_TRUE(field->isFocused());
  typeText("玩家");
  typeText("1");
  EXPECT_EQ(field->text(), "玩家1");
  EXPECT_EQ(field->textComponent->text, "玩家1");
  EXPECT_FALSE(field->placeholder->enabled());
  press(engine::Key::Backspace);
  press(engine::Key::Backspace);  // a whole Chinese character, not one byte of it
  EXPECT_EQ(field->text(), "玩");
  // Text fed in one go counts as one change, and each Backspace adds another. The text typed
  // before focus left no entry.
  EXPECT_EQ(changes, (std::vector<std::string>{"玩家", "玩家1", "玩家", "玩"}));
  // Return gives up the focus and reports the final text once, after which the typed "x" is
  // dropped.
  press(engine::Key::Return);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"玩"}));
  typeText("x");
  EXPECT_EQ(field->text(), "玩");
}

TEST_F(InputFieldTest, ClickingElsewhereEndsTheEdit) {
  mouseClick({200, 120});
  typeText("abc");
  // The point lies outside the field, which spans x 100 to 400 and y 100 to 140.
  mouseClick({700, 500});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"abc"}));
}

// A limit of 0 means no limit. A minus sign is kept only at the front, so "-12a-3.5" becomes
// "-1235", and a decimal keeps only its first point, so "1.5.2x" becomes "1.52". A password keeps
// its real text and shows one star per character: four here, though the first two take several
// bytes each.
TEST_F(InputFieldTest, ContentTypesAndLimitFilterWhatIsTyped) {
  struct Case {
    engine::ContentType type;
    int limit;
    const char* typed;
    const char* kept;
    const char* shown;
  } cases[] = {
      {engine::ContentType::Standard, 0, "Boss Run!", "Boss Run!", "Boss Run!"},
      {engine::ContentType::Standard, 3, "首领跑酷", "首领跑", "首领跑"},  // characters, not bytes
      {engine::ContentType::IntegerNumber, 0, "-12a-3.5", "-1235", "-1235"},
      {engine::ContentType::DecimalNumber, 0, "1.5.2x", "1.52", "1.52"},
      {engine::ContentType::Pin, 4, "12a345", "1234", "1234"},
      {engine::ContentType::Alphanumeric, 0, "a b_9", "ab9", "ab9"},
      {engine::ContentType::Password, 0, "密码ab", "密码ab", "****"},
      {engine::ContentType::Standard, 0, "line\none\t", "lineone", "lineone"},
  };
  for (const auto& c : cases) {
    field->contentType = c.type;
    field->characterLimit = c.limit;
    // Empties what the previous row left, after the new type and limit are set. The call to type
    // then goes through the filter directly, with no focus needed.
    field->setText("");
    field->type(c.typed);
    EXPECT_EQ(field->text(), c.kept) << c.typed;
    EXPECT_EQ(field->textComponent->text, c.shown) << c.typed;
  }
}

}  // namespace
}  // namespace ui_test
