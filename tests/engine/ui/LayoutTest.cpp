// Rect layout and the canvas scaler.
#include <cmath>

#include "UiFixture.h"

namespace ui_test {
namespace {

using engine::Rect;
using engine::Vector2;

// Checks how UI rects are laid out from anchors, pivot, position and size, and how a canvas scaler
// turns the screen size into pixels per canvas unit. Table rows drive the scaler and anchor tests,
// while the fixture tests after them each set up one special situation. Every test builds its
// nodes first and then reads the rects directly, with no frame run in between, so layout has to
// answer from the current field values. Rects are compared side by side within 1e-3, because
// scaling leaves small float errors.
void expectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.width, want.width, 1e-3f);
  EXPECT_NEAR(got.height, want.height, 1e-3f);
}

// One scaler row, filled by position. The constant decides the factor in the ConstantPixelSize
// rows, and match does so in the ScaleWithScreenSize rows.
struct ScalerCase {
  engine::ScaleMode mode;
  float constant;
  Vector2 screen;
  float match;
  float factor;
};
// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// failing row; without it the row would be printed as raw bytes.
void PrintTo(const ScalerCase& c, std::ostream* os) {
  *os << c.screen.x << "x" << c.screen.y << " match " << c.match << " -> " << c.factor;
}

class ScalerTest : public UiTest, public ::testing::WithParamInterface<ScalerCase> {};

TEST_P(ScalerTest, FactorCanvasSizeAndFullScreenChild) {
  const ScalerCase& c = GetParam();
  ui().setScreenSize(c.screen);
  engine::Canvas* cv = canvas();
  auto* s = cv->node().add<engine::CanvasScaler>();
  s->scaleMode = c.mode;
  s->scaleFactor = c.constant;
  s->referenceResolution = {1920, 1080};
  s->matchWidthOrHeight = c.match;

  EXPECT_NEAR(cv->scaleFactor(), c.factor, 1e-4f);
  EXPECT_NEAR(cv->size().x, c.screen.x / c.factor, 1e-2f);
  EXPECT_NEAR(cv->size().y, c.screen.y / c.factor, 1e-2f);

  // A stretched child covers the screen whatever the factor; a fixed-size one scales with it.
  engine::Node* full = world.createNode("Full", &cv->node());
  engine::uiRectOf(*full).stretch();
  expectRect(full->get<engine::UiRect>()->screenRect(), {0, 0, c.screen.x, c.screen.y});
  engine::Node* fixed = world.createNode("Fixed", &cv->node());
  engine::uiRectOf(*fixed).sizeDelta = {100, 50};
  // No anchors are set on this node, so the checks below also rely on the default rect being
  // centred in its parent. At factor 1.25 its 100 units become 125 pixels.
  Rect r = fixed->get<engine::UiRect>()->screenRect();
  EXPECT_NEAR(r.width, 100 * c.factor, 1e-3f);
  EXPECT_NEAR(r.center().x, c.screen.x / 2, 1e-3f);
  EXPECT_NEAR(r.center().y, c.screen.y / 2, 1e-3f);
}

// With match 0 the factor is screen width over reference width, 2400 / 1920 = 1.25, and with match
// 1 it is the height ratio, 720 / 1080 = 2/3. In between, the ratios are blended as powers, not
// averaged: at 0.5 the result is sqrt(1.25 * 1), about 1.118, where a plain average would give
// 1.125. The last row keeps factor 1 although its height ratio is 2/3, so constant mode ignores
// the screen.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScalerTest,
    ::testing::Values(ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {1920, 1080}, 0, 1.0f},
                      ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {960, 540}, 0, 0.5f},
                      ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {1280, 720}, 1, 2.0f / 3.0f},
                      ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {2400, 1080}, 0, 1.25f},
                      ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {2400, 1080}, 1, 1.0f},
                      ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {2400, 1080}, 0.5f, std::sqrt(1.25f)},
                      // Portrait phone: width shrinks by 0.5625, height grows by 16/9; the blend meets at 1.
                      ScalerCase{engine::ScaleMode::ScaleWithScreenSize, 1, {1080, 1920}, 0.5f, 1.0f},
                      ScalerCase{engine::ScaleMode::ConstantPixelSize, 2, {800, 600}, 0, 2.0f},
                      ScalerCase{engine::ScaleMode::ConstantPixelSize, 1, {1280, 720}, 1, 1.0f}));

// The factor is remembered between asks; every input it comes from changes it at once.
TEST_F(UiTest, TheScaleFactorFollowsEachChangeOfScreenReferenceAndMatch) {
  ui().setScreenSize({1920, 1080});
  engine::Canvas* cv = canvas();
  auto* s = cv->node().add<engine::CanvasScaler>();
  s->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
  s->referenceResolution = {1920, 1080};
  EXPECT_NEAR(cv->scaleFactor(), 1.0f, 1e-5f);
  // The second ask comes with nothing changed in between, so a remembered answer must equal the
  // computed one.
  EXPECT_NEAR(cv->scaleFactor(), 1.0f, 1e-5f);
  ui().setScreenSize({960, 540});
  EXPECT_NEAR(cv->scaleFactor(), 0.5f, 1e-5f);
  // Only the reference changes here. Match is still at its default, which follows the width: 960 /
  // 480 = 2.
  s->referenceResolution = {480, 540};
  EXPECT_NEAR(cv->scaleFactor(), 2.0f, 1e-5f);
  // The height now decides: 540 / 540 = 1.
  s->matchWidthOrHeight = 1;
  EXPECT_NEAR(cv->scaleFactor(), 1.0f, 1e-5f);
  s->scaleMode = engine::ScaleMode::ConstantPixelSize;
  s->scaleFactor = 3;
  EXPECT_NEAR(cv->scaleFactor(), 3.0f, 1e-5f);
}

// The constant of 3 is set before the scaler is switched off, so a result of 1 can only mean that
// the disabled scaler is ignored.
TEST_F(UiTest, DisabledScalerLeavesOnePixelPerUnit) {
  engine::Canvas* cv = canvas();
  auto* s = cv->node().add<engine::CanvasScaler>();
  s->scaleMode = engine::ScaleMode::ConstantPixelSize;
  s->scaleFactor = 3;
  s->setEnabled(false);
  EXPECT_FLOAT_EQ(cv->scaleFactor(), 1.0f);
}

// The five vectors share one type and are filled by position, so two swapped values in a row would
// still compile and quietly test another layout.
struct LayoutCase {
  const char* what;
  Vector2 anchorMin, anchorMax, pivot, position, size;
  Rect expected;  // canvas units
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class AnchorLayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

// The parent panel spans (100, 50) to (500, 250) on an 800 x 600 canvas.
TEST_P(AnchorLayoutTest, RectInCanvas) {
  const LayoutCase& c = GetParam();
  engine::Node* panel = box(&canvas()->node(), "Panel", 100, 50, 400, 200);
  engine::Node* child = world.createNode("Child", panel);
  auto& r = engine::uiRectOf(*child);
  r.anchorMin = c.anchorMin;
  r.anchorMax = c.anchorMax;
  r.pivot = c.pivot;
  r.anchoredPosition = c.position;
  r.sizeDelta = c.size;
  // A failure inside expectRect is reported at that helper's own lines, so the trace is what names
  // the failing row.
  SCOPED_TRACE(c.what);
  expectRect(r.canvasRect(), c.expected);
  // One canvas unit per pixel here.
  expectRect(r.screenRect(), c.expected);
}

// The size is the anchor span plus sizeDelta, and the pivot is placed at the same fraction of the
// span, moved by the position. In the last row the anchors span 0.25 to 0.75 of 400, so x runs
// from 200 to 400 and the width is 200 + 10 = 210. The pivot (0, 1) sits at (200 + 5, 250), and
// going down by the height of 200 gives the corner (205, 50).
INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorLayoutTest,
    ::testing::Values(
        LayoutCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {250, 125, 100, 50}},
        LayoutCase{"lower left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {110, 70, 30, 40}},
        LayoutCase{"upper right, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 20}, {440, 220, 50, 20}},
        LayoutCase{"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 60, 380, 180}},
        LayoutCase{"stretched across, pivot at bottom", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 10}, {0, 30},
                   {100, 160, 400, 30}},
        LayoutCase{"middle half, pivot upper left", {0.25f, 0}, {0.75f, 1}, {0, 1}, {5, 0}, {10, 0},
                   {205, 50, 210, 200}}));

// The panel's pivot is its lower-left corner, so (100, 50) stays put while the size doubles. The
// inner offset of 10 doubles as well, giving x = 100 + 10 * 2 = 120 and y = 50 + 20 = 70.
TEST_F(UiTest, LocalScaleGrowsAboutThePivotAndCarriesToChildren) {
  engine::Node* panel = box(&canvas()->node(), "Panel", 100, 50, 100, 50);
  panel->transform().setLocalScale({2, 2, 1});
  engine::Node* inner = box(panel, "Inner", 10, 10, 10, 10);
  expectRect(panel->get<engine::UiRect>()->canvasRect(), {100, 50, 200, 100});
  expectRect(inner->get<engine::UiRect>()->canvasRect(), {120, 70, 20, 20});
  EXPECT_EQ(inner->get<engine::UiRect>()->canvasScale(), (Vector2{2, 2}));
}

TEST_F(UiTest, NodeWithoutRectPassesItsParentsRectThrough) {
  engine::Node* panel = box(&canvas()->node(), "Panel", 100, 50, 400, 200);
  // Group gets no rect, so Child has to stretch against Panel, the nearest ancestor that has one.
  engine::Node* group = world.createNode("Group", panel);
  engine::Node* child = world.createNode("Child", group);
  engine::uiRectOf(*child).stretch();
  expectRect(child->get<engine::UiRect>()->canvasRect(), {100, 50, 400, 200});
}

TEST_F(UiTest, ScreenPositionRoundTripsUnderAScaledCanvas) {
  engine::Canvas* cv = canvas();
  auto* s = cv->node().add<engine::CanvasScaler>();
  s->scaleMode = engine::ScaleMode::ConstantPixelSize;
  s->scaleFactor = 2;
  engine::Node* panel = box(&cv->node(), "Panel", 20, 20, 100, 100);
  panel->transform().setLocalScale({0.5f, 0.5f, 1});
  engine::Node* marker = box(panel, "Marker", 0, 0, 10, 10);
  auto* r = marker->get<engine::UiRect>();
  // The setter has to undo both scales and the panel's offset to find the anchored position. The
  // panel's corner lies at 20 units * 2 = 40 pixels.
  r->setScreenPosition({500, 400});
  EXPECT_NEAR(r->screenPosition().x, 500, 1e-3f);
  EXPECT_NEAR(r->screenPosition().y, 400, 1e-3f);
  // Canvas (2) times the panel's scale (0.5): one unit of the marker's position is one pixel.
  EXPECT_NEAR(r->anchoredPosition.x, 500 - 40, 1e-3f);
}

// Stretched anchors already span the parent's 400 x 200, so setSize stores only the difference:
// 300 - 400 = -100 and 100 - 200 = -100.
TEST_F(UiTest, SetSizeUnderStretchedAnchorsAdjustsSizeDelta) {
  engine::Node* panel = box(&canvas()->node(), "Panel", 0, 0, 400, 200);
  engine::Node* child = world.createNode("Child", panel);
  auto& r = engine::uiRectOf(*child);
  r.stretch();
  r.setSize({300, 100});
  EXPECT_EQ(r.sizeDelta, (Vector2{-100, -100}));
  EXPECT_EQ(r.size(), (Vector2{300, 100}));
}

TEST_F(UiTest, WorldCanvasLaysOutInItsOwnUnitsAndHasNoScreenRect) {
  engine::Canvas* cv = canvas("Map");
  cv->renderMode = engine::CanvasMode::World;
  // A world canvas takes its size from its own rect, not from the 800 x 600 screen the fixture
  // sets.
  cv->node().get<engine::UiRect>()->sizeDelta = {200, 100};
  engine::Node* child = world.createNode("Blip", &cv->node());
  engine::uiRectOf(*child).stretch();
  expectRect(child->get<engine::UiRect>()->canvasRect(), {0, 0, 200, 100});
  EXPECT_TRUE(child->get<engine::UiRect>()->screenRect().empty());
}

// Without a canvas, canvasRect is empty, but size still answers with the rect's default of 100 x
// 100, as point anchors need no parent to resolve it.
TEST_F(UiTest, OutsideAnyCanvasThereIsNoLayout) {
  engine::Node* loose = world.createNode("Loose");
  auto& r = engine::uiRectOf(*loose);
  EXPECT_EQ(r.canvas(), nullptr);
  EXPECT_TRUE(r.canvasRect().empty());
  EXPECT_EQ(r.size(), (Vector2{100, 100}));
}

}  // namespace
}  // namespace ui_test
