/*
 * Checks the helpers that build UI nodes: canvases for the screen and for the world, the event
 * system node, and single laid-out elements. Each test calls a helper and reads back the name,
 * parent and components of what it made. The sizes and scales expected depend on the fixture,
 * which sets the screen to 1920 by 1080 before anything is built.
 */
#include <gtest/gtest.h>

#include "common/Helper.h"
#include "engine/core/Layers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

using Brantwell::QFX::Scripts::Helper;
using engine::Vector2;
using engine::Vector3;

namespace {

class HelperUi : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    world.service<engine::UiSystem>().setScreenSize({1920, 1080});
    holder = world.createNode("UI Holder");
    // Away from the origin, so a child left at world zero would have a local x of -5 and fail the
    // origin check.
    holder->transform().setPosition({5, 0, 0});
  }
  engine::Node* holder = nullptr;
};

TEST_F(HelperUi, ScreenCanvasScalesFromItsReferenceResolution) {
  engine::Canvas* canvas = Helper::NewCanvas("Canvas", Vector2(960, 540), holder);
  ASSERT_NE(canvas, nullptr);
  engine::Node& node = canvas->node();
  EXPECT_EQ(node.name, "Canvas");
  EXPECT_EQ(node.parent(), holder);
  EXPECT_EQ(canvas->renderMode, engine::CanvasMode::ScreenOverlay);
  EXPECT_TRUE(canvas->pointerInput);
  EXPECT_NE(node.get<engine::UiRect>(), nullptr);
  auto* scaler = node.get<engine::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->scaleMode, engine::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler->referenceResolution, Vector2(960, 540));
  // 1920 / 960 and 1080 / 540 are both 2, so the result is the same whichever axis the scaler
  // follows.
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
}

TEST_F(HelperUi, WorldCanvasHasNoScaler) {
  engine::Canvas* canvas = Helper::NewCanvas("Map Placeholder", holder);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->node().name, "Map Placeholder");
  EXPECT_EQ(canvas->node().parent(), holder);
  EXPECT_EQ(canvas->renderMode, engine::CanvasMode::World);
  EXPECT_EQ(canvas->node().get<engine::CanvasScaler>(), nullptr);
  EXPECT_NE(canvas->node().get<engine::UiRect>(), nullptr);
}

TEST_F(HelperUi, EventManagerSitsAtItsParentsOrigin) {
  // With the parent turned a quarter, a child that kept the world's rotation would not read as
  // identity locally.
  holder->transform().setEulerAngles({0, 90, 0});
  engine::EventSystem* events = Helper::CreateEventManager(holder);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->node().name, "EventSystem");
  EXPECT_EQ(events->node().parent(), holder);
  EXPECT_EQ(events->transform().localPosition(), Vector3::zero());
  EXPECT_EQ(events->transform().localRotation(), engine::Quaternion::identity());
  EXPECT_EQ(engine::EventSystem::current(), events);
}

TEST_F(HelperUi, UIElementIsLaidOutOnTheUILayer) {
  // The reference equals the screen size, so the canvas scale is 1 and sizes read as pixels.
  engine::Canvas* canvas = Helper::NewCanvas("Canvas", Vector2(1920, 1080), nullptr);
  engine::Node* blip = Helper::NewUIElement("Blip", &canvas->node(), Vector2(100, 50), Vector2(20, 10), Vector3(2, 2, 1));
  ASSERT_NE(blip, nullptr);
  EXPECT_EQ(blip->name, "Blip");
  EXPECT_EQ(blip->parent(), &canvas->node());
  EXPECT_EQ(blip->layer, engine::layers::kUI);
  EXPECT_EQ(blip->transform().localScale(), Vector3(2, 2, 1));
  auto* rect = blip->get<engine::UiRect>();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 50));
  EXPECT_EQ(rect->sizeDelta, Vector2(20, 10));
  // Centred anchors: the pivot sits at the screen centre plus the position, scaled size around it.
  engine::Rect screen = rect->screenRect();
  EXPECT_NEAR(screen.x + screen.width / 2, 960 + 100, 1e-3);
  EXPECT_NEAR(screen.y + screen.height / 2, 540 + 50, 1e-3);
  // 20 by 10 at scale 2 gives 40 by 20, so the element spans 1040 to 1080 across and 580 to 600 in
  // height.
  EXPECT_NEAR(screen.width, 40, 1e-3);
  EXPECT_NEAR(screen.height, 20, 1e-3);
}

}  // namespace
