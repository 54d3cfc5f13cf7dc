// The UI manager's own operations: off-screen markers, the crosshair's spread and pieces, the
// frame-rate label, the UI scale, the scope layout and the frame counter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "support/framework/ShooterScene.h"
#include "support/TestWorld.h"
#include "ui/UIHelper.h"
#include "ui/UIManager.h"
#include "weapons/WeaponsHelper.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Node;
using engine::Vector2;
using engine::Vector3;

// ---- off-screen markers ----

struct Marker {
  // An offset from the screen centre, not a screen position; the test adds the centre to it. A
  // negative z means behind the camera.
  Vector3 point;
  // Also an offset from the centre. Only x and y are compared.
  Vector3 expected;
  const char* what;
};

class ScreenTargetTest : public ::testing::TestWithParam<Marker> {};

// The point moves along its line from the centre until it meets the box, outward as well as
// inward: (0, 5) is pushed out to (0, 300). For (800, 800) the top edge is met first, at y = 300,
// and a slope of 1 gives x = 300.
TEST_P(ScreenTargetTest, APointLandsOnTheBorderAlongItsLineFromTheCentre) {
  // The bounds are half sizes measured from the centre, so the border runs from 560 to 1360 in x
  // and from 240 to 840 in y.
  const Vector3 centre{960, 540, 0}, bounds{400, 300, 0};
  Vector3 p = centre + GetParam().point;
  float angle = 0;
  UIHelper::GetScreenTarget(p, angle, centre, bounds);
  const Vector3 want = centre + GetParam().expected;
  EXPECT_NEAR(p.x, want.x, 1e-2f) << GetParam().what;
  EXPECT_NEAR(p.y, want.y, 1e-2f) << GetParam().what;
  // Points straight above or below have a zero x offset, where a slope of y / x would divide by
  // zero.
  EXPECT_TRUE(std::isfinite(angle));
}

// In the last case (-100, 600) is mirrored to (100, -600) because z is negative. Its slope of -6
// meets the bottom edge at y = -300, where x is 50.
INSTANTIATE_TEST_SUITE_P(
    Points, ScreenTargetTest,
    ::testing::Values(Marker{{500, 0, 0}, {400, 0, 0}, "right"}, Marker{{-500, 0, 0}, {-400, 0, 0}, "left"},
                      Marker{{0, 700, 0}, {0, 300, 0}, "straight above"},
                      Marker{{0, -700, 0}, {0, -300, 0}, "straight below"},
                      Marker{{0, 5, 0}, {0, 300, 0}, "just above the centre"},
                      Marker{{0, -5, 0}, {0, -300, 0}, "just below the centre"},
                      Marker{{800, 800, 0}, {300, 300, 0}, "a corner beyond the top"},
                      Marker{{-100, 600, -1}, {50, -300, 0}, "behind the camera: mirrored first"}));

TEST(ScreenTarget, TheAngleIsInRadiansAndTheCentreStaysPut) {
  Vector3 p{960, 900, 0};
  float angle = 0;
  UIHelper::GetScreenTarget(p, angle, {960, 540, 0}, {400, 300, 0});
  // The point is 360 straight above the centre, a quarter turn from the x axis.
  EXPECT_NEAR(angle, engine::kPi / 2, 1e-5f);
  Vector3 c{960, 540, 0};
  UIHelper::GetScreenTarget(c, angle, {960, 540, 0}, {400, 300, 0});
  EXPECT_EQ(c, (Vector3{960, 540, 0})) << "no direction: no border";
}

// ---- small statics ----

TEST(FrameRateText, CappedThreeBelowTheTargetAndHiddenWithoutOne) {
  // The cap is 60 - 3 = 57, so 59.5 is shown as 57, while 45.2 lies below the cap and only loses
  // its fraction.
  EXPECT_EQ(UIHelper::FrameRateText(59.5f, 60), "57 fps");
  EXPECT_EQ(UIHelper::FrameRateText(45.2f, 60), "45 fps");
  EXPECT_EQ(UIHelper::FrameRateText(200, 144), "141 fps");
  EXPECT_EQ(UIHelper::FrameRateText(59.5f, -1), "") << "no target frame rate";
}

// A match of 0 takes the width ratio and 1 the height ratio: 3840 / 1920 = 2 against 1080 / 1080 =
// 1. In the 0.5 cases both ratios are equal, so the blend must return that ratio, such as 1280 /
// 1920 = 720 / 1080 = 2/3.
TEST(UiScale, WidthAndHeightWeighedByTheMatch) {
  EXPECT_FLOAT_EQ(UIHelper::GetScale(1920, 1080, {1920, 1080}, 0.5f), 1);
  EXPECT_FLOAT_EQ(UIHelper::GetScale(3840, 1080, {1920, 1080}, 0), 2) << "width only";
  EXPECT_FLOAT_EQ(UIHelper::GetScale(3840, 1080, {1920, 1080}, 1), 1) << "height only";
  EXPECT_NEAR(UIHelper::GetScale(3840, 2160, {1920, 1080}, 0.5f), 2, 1e-5f);
  EXPECT_NEAR(UIHelper::GetScale(1280, 720, {1920, 1080}, 0.5f), 2.0f / 3, 1e-5f);
}

// ---- a HUD of our own ----

class HudTest : public testing_support::ShooterTest {
 protected:
  HudTest() {
    engine::World::BuildScope scope(world);
    uiNode = world.createNode("UI Manager");
    ui = uiNode->add<UIManager>();
    Node* canvas = world.createNode("Canvas", uiNode);
    engine::uiRectOf(*canvas);
    canvas->add<engine::Canvas>();
    auto piece = [&](const char* name) {
      Node* n = world.createNode(name, canvas);
      engine::uiRectOf(*n).sizeDelta = {4, 18};
      return n->add<engine::Image>();
    };
    auto& hud = ui->CharacterUI;
    hud.topCrosshairPart = piece("Top");
    hud.bottomCrosshairPart = piece("Bottom");
    hud.leftCrosshairPart = piece("Left");
    hud.rightCrosshairPart = piece("Right");
    hud.middleCrosshairPart = piece("Middle");
    Node* scopeArea = world.createNode("Scope", canvas);
    engine::uiRectOf(*scopeArea).stretch();
    Node* lens = world.createNode("Aim Placeholder", scopeArea);
    auto& r = engine::uiRectOf(*lens);
    // Anchored to the middle in x and to both edges in y: the lens takes its parent's full height
    // but starts 100 wide, so the layout has to make it square.
    r.setAnchors({0.5f, 0}, {0.5f, 1});
    r.sizeDelta = {100, 0};
    hud.aimPlaceholder = lens->add<engine::Image>();
  }
  // A Ref to a destroyed image tests false, so it is checked before its node is asked.
  bool shown(const engine::Ref<engine::Image>& i) const { return i && i->node().activeInHierarchy(); }

  Node* uiNode = nullptr;
  UIManager* ui = nullptr;
};

TEST_F(HudTest, CrosshairTypesShowTheirPiecesAndTheMiddleOneWhenItHasASprite) {
  auto& hud = ui->CharacterUI;
  using CT = WeaponsHelper::CrosshairType;
  struct Case {
    CT type;
    bool sides, topBottom;
  } cases[] = {{CT::OnePart, false, false}, {CT::TwoParts, true, false}, {CT::FourParts, true, true}};
  // Each type runs with and without a sprite, to show that the middle piece follows the sprite and
  // not the type.
  for (bool dot : {false, true}) {
    hud.middleCrosshairPart->sprite = dot ? engine::Sprite::create(engine::Texture2D::solid(2, 2, engine::Color::white())) : nullptr;
    for (const Case& k : cases) {
      SCOPED_TRACE(static_cast<int>(k.type));
      hud.ManageCrosshairParts(k.type);
      EXPECT_EQ(shown(hud.leftCrosshairPart), k.sides);
      EXPECT_EQ(shown(hud.rightCrosshairPart), k.sides);
      EXPECT_EQ(shown(hud.topCrosshairPart), k.topBottom);
      EXPECT_EQ(shown(hud.bottomCrosshairPart), k.topBottom);
      EXPECT_EQ(shown(hud.middleCrosshairPart), dot);
    }
  }
  hud.ManageCrosshairParts(static_cast<CT>(7));  // unknown: nothing changes
  // The last valid type was FourParts, so the top piece must still be up.
  EXPECT_TRUE(shown(hud.topCrosshairPart));
}

TEST_F(HudTest, TheSpreadEasesTowardTheAttacksPositionsTimesTheMultiplier) {
  WC* w = takeFirst(weaponTemplate("Pistol"));
  ASSERT_NE(w, nullptr);
  // Entries 1 to 4 lie above, below, right and left of the centre.
  w->current().crosshairPartsPositions = {{0, 0}, {0, 40}, {0, -40}, {40, 0}, {-40, 0}};
  // A multiplier of 1.05 is expected to count as 1, while 1.5 and 2 apply in full, giving offsets
  // of 40, 60 and 80.
  for (auto [m, factor] : {std::pair{1.05f, 1.0f}, std::pair{1.5f, 1.5f}, std::pair{2.0f, 2.0f}}) {
    SCOPED_TRACE(m);
    // The caller owns the current positions and passes them back in on each call. Starting from
    // zero makes the first step a plain fraction of the whole distance.
    std::array<Vector2, 5> at{};
    UIHelper::CalculateCrosshairPartsPositions(*controller, m, at);
    // At 1/60 s a frame, for example, the step is 5/60, so the first call moves 40 by about 3.33.
    const float step = world.time().frameDelta * 5;
    EXPECT_NEAR(at[1].y, 40 * factor * step, 1e-4f) << "one frame covers 5 x the frame time of the distance";
    EXPECT_NEAR(at[3].x, 40 * factor * step, 1e-4f);
    // Each call covers a share of what is left, so the offset closes in on its target without
    // jumping there; 400 calls bring it within the tolerance.
    for (int i = 0; i < 400; ++i) UIHelper::CalculateCrosshairPartsPositions(*controller, m, at);
    EXPECT_NEAR(at[1].y, 40 * factor, 1e-2f);
    EXPECT_NEAR(at[2].y, -40 * factor, 1e-2f);
    EXPECT_NEAR(at[4].x, -40 * factor, 1e-2f);
    EXPECT_EQ(at[0], Vector2::zero()) << "entry 0 is not used";
  }
}

TEST_F(HudTest, TheScopeImageStaysSquareBetweenBarsThatCoverTheRest) {
  frames(1);  // the manager starts and makes its bars
  ASSERT_TRUE(ui->leftScopeTextureFill && ui->rightScopeTextureFill);
  EXPECT_FALSE(ui->leftScopeTextureFill->node().activeSelf());
  EXPECT_FALSE(ui->CharacterUI.aimPlaceholder->node().activeSelf());
  // The lens and bars were hidden at the start, so they are switched on by hand and given a frame
  // to be laid out.
  ui->CharacterUI.aimPlaceholder->node().setActive(true);
  for (auto* bar : {ui->leftScopeTextureFill.get(), ui->rightScopeTextureFill.get()}) bar->node().setActive(true);
  frames(1);
  const engine::Rect area = ui->fillParentRect->canvasRect();
  const engine::Rect square = engine::uiRectOf(ui->CharacterUI.aimPlaceholder->node()).canvasRect();
  const engine::Rect left = ui->leftScopeTextureFill->canvasRect();
  const engine::Rect right = ui->rightScopeTextureFill->canvasRect();
  // Side bars need an area wider than it is tall. In 1920 x 1080 the square is 1080 wide and a bar
  // of 420 fills each side.
  ASSERT_GT(area.width, area.height);
  EXPECT_NEAR(square.width, area.height, 1e-3f);
  EXPECT_NEAR(square.height, area.height, 1e-3f);
  EXPECT_NEAR(left.x, area.x, 1e-3f);
  // Each bar's inner edge must meet the square and its outer edge the area's border, which leaves
  // neither gap nor overlap.
  EXPECT_NEAR(left.x + left.width, square.x, 1e-3f);
  EXPECT_NEAR(right.x, square.x + square.width, 1e-3f);
  EXPECT_NEAR(right.x + right.width, area.x + area.width, 1e-3f);
  EXPECT_NEAR(left.height, area.height, 1e-3f);
  EXPECT_NEAR(right.y, area.y, 1e-3f);
}

TEST_F(HudTest, WithoutAScopeImageTheLayoutIsSkipped) {
  // Goes through the Ref, which empties itself once the node is gone; the manager must then cope
  // with that for three frames.
  world.destroy(&ui->CharacterUI.aimPlaceholder->node());
  frames(3);
  EXPECT_FALSE(ui->CharacterUI.aimPlaceholder);
  EXPECT_FALSE(log.contains("exception"));
}

TEST_F(HudTest, TheFrameRateIsCountedOverEachSecondOfRealTime) {
  frames(1);
  // 61 frames of 1/59.5 s last about 1.025 s, just enough to complete one second. CountFrame is
  // handed the time, so no real clock is involved.
  for (int i = 0; i < 61; ++i) ui->CountFrame(1.0f / 59.5f);
  EXPECT_NEAR(ui->currentFrameRate, 59.5f, 0.6f);
  // 46 frames of 1/45.2 s last about 1.018 s, so the older rate must be replaced by a new count.
  for (int i = 0; i < 46; ++i) ui->CountFrame(1.0f / 45.2f);
  EXPECT_NEAR(ui->currentFrameRate, 45.2f, 1.5f);
}

TEST_F(HudTest, AManagerStartsWithItsPhoneButtonsAndMarkerTemplatesHiddenAndOneName) {
  Node* copy = nullptr;
  Node *buttons = nullptr, *marker = nullptr;
  {
    // The checks follow the end of this scope with no frame between, so the fields the manager
    // hides at startup must be assigned inside it.
    engine::World::BuildScope scope(world);
    copy = world.createNode("UI Manager(Clone)");
    UIManager* second = copy->add<UIManager>();
    buttons = world.createNode("Buttons", copy);
    second->UIButtonsMainObject = buttons;
    marker = world.createNode("Marker", copy);
    second->CharacterUI.hitMarkers = {marker->add<engine::Image>()};
  }
  EXPECT_FALSE(buttons->activeSelf());
  EXPECT_FALSE(marker->activeSelf());
  // The "(Clone)" suffix is removed at startup, so a copy answers to the same name as the first
  // manager.
  EXPECT_EQ(copy->name, "UI Manager");
  EXPECT_NE(copy->get<UIManager>()->projectSettings, nullptr) << "the input settings, by name";
}

}  // namespace
