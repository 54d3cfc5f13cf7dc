// What texts and images hand the renderer: visible text, fill parts, aspect-kept rects.
#include "UiFixture.h"

namespace ui_test {
namespace {

using engine::Rect;

// Checks what text and image widgets work out for drawing: the text left after markup is removed,
// the part of a rect that a fill amount shows, and the rect that keeps a sprite's proportions. The
// rect helpers take the full rect as an argument, so most images here sit on nodes outside any
// canvas. The last test sets the same widget fields from strings through their type information.
TEST(TextTest, VisibleTextDropsRichTextTagsOnly) {
  struct Case {
    const char* text;
    const char* visible;
  } cases[] = {
      {"<color=red>Missing component</color> [Project Settings]", "Missing component [Project Settings]"},
      {"<b>当前关卡</b><i>2</i>", "当前关卡2"},
      {"<size=40>+1000</size>", "+1000"},
      {"a < b > c", "a < b > c"},              // not tags
      {"<color>x</color>", "<color>x"},         // a colour tag needs its value
      {"unclosed <b", "unclosed <b"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Text::stripRichText(c.text), c.visible) << c.text;
}

// The stored text stays as typed in either mode; richText decides whether visibleText removes the
// tags.
TEST_F(UiTest, RichTextOffShowsTagsAsTyped) {
  auto* t = world.createNode("Label")->add<engine::Text>();
  t->text = "<b>x</b>";
  t->richText = false;
  EXPECT_EQ(t->visibleText(), "<b>x</b>");
}

// The node is made without uiRectOf, so the rect can only come from adding the image, and the
// widget must point at that same component.
TEST_F(UiTest, WidgetOnABareNodeGetsARect) {
  engine::Node* n = world.createNode("Fill", &canvas()->node());
  n->add<engine::Image>();
  ASSERT_NE(n->get<engine::UiRect>(), nullptr);
  EXPECT_EQ(n->get<engine::Image>()->rect(), n->get<engine::UiRect>());
}

TEST_F(UiTest, FillAmountIsClampedAndShapesTheFilledPart) {
  auto* img = world.createNode("HealthBar")->add<engine::Image>();
  img->setFillAmount(1.7f);
  EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
  img->setFillAmount(-2.0f);
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.0f);

  const Rect full{10, 20, 200, 40};
  struct Case {
    engine::ImageType type;
    engine::FillMethod method;
    int origin;
    float amount;
    Rect shown;
  } cases[] = {
      {engine::ImageType::Simple, engine::FillMethod::Horizontal, 0, 0.25f, full},
      {engine::ImageType::Filled, engine::FillMethod::Horizontal, 0, 0.25f, {10, 20, 50, 40}},
      {engine::ImageType::Filled, engine::FillMethod::Horizontal, 1, 0.25f, {160, 20, 50, 40}},
      {engine::ImageType::Filled, engine::FillMethod::Vertical, 0, 0.5f, {10, 20, 200, 20}},
      {engine::ImageType::Filled, engine::FillMethod::Vertical, 1, 0.5f, {10, 40, 200, 20}},
      {engine::ImageType::Filled, engine::FillMethod::Radial360, 0, 0.5f, full},  // drawn as a wedge
  };
  // One image serves all rows, so each row sets all four inputs, or values would leak from the row
  // before. Origin 1 measures from the far side: 200 * 0.25 = 50 wide, starting at 10 + 200 - 50 =
  // 160. A Simple image ignores the amount.
  for (const auto& c : cases) {
    img->type = c.type;
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->setFillAmount(c.amount);
    EXPECT_EQ(img->filledRect(full), c.shown) << static_cast<int>(c.method) << " origin " << c.origin;
  }
}

// The second argument is the sprite's width over height. For 1 the height limits the size, leaving
// 100 of 200 units to split, so x = 50; for 4 the width limits it, 200 / 4 = 50 high, so y = 25.
// Zero returns the full rect.
TEST_F(UiTest, PreserveAspectCentresTheSpriteInsideTheRect) {
  auto* img = world.createNode("Icon")->add<engine::Image>();
  const Rect full{0, 0, 200, 100};
  EXPECT_EQ(img->aspectRect(full, 1.0f), full);  // off: stretched
  img->preserveAspect = true;
  EXPECT_EQ(img->aspectRect(full, 1.0f), (Rect{50, 0, 100, 100}));
  EXPECT_EQ(img->aspectRect(full, 4.0f), (Rect{0, 25, 200, 50}));
  EXPECT_EQ(img->aspectRect(full, 0.0f), full);  // no sprite size known
}

TEST_F(UiTest, ConsoleSeesWidgetFieldsByName) {
  auto* img = world.createNode("Bar")->add<engine::Image>();
  const engine::TypeInfo& t = img->typeInfo();
  // The lookup gives null for an unknown name, so the assertion has to stop the test before the
  // next line uses the result.
  ASSERT_NE(t.findField("fillAmount"), nullptr);
  EXPECT_TRUE(t.findField("fillAmount")->set(*img, "0.5"));
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.5f);
  ASSERT_NE(t.findField("color"), nullptr);  // from the widget base
  // A colour is written as four numbers separated by spaces, in the order red, green, blue, alpha.
  EXPECT_TRUE(t.findField("color")->set(*img, "1 0 0 0.5"));
  EXPECT_EQ(img->color, (engine::Color{1, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace ui_test
