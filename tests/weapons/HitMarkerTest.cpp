// Hit markers: where on the screen they sit, how they merge and how they fade.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "support/framework/ShooterScene.h"
#include "weapons/HitMarker.h"

namespace {

using Brantwell::QFX::Scripts::HitMarker;
using engine::Node;
using engine::Vector3;

// The screen is fixed at 1920 by 1080, so the centre is (960, 540) and the half sizes used below
// are 960 and 540.
class HitMarkerTest : public testing_support::ShooterTest {
 protected:
  HitMarkerTest() {
    world.service<engine::UiSystem>().setScreenSize({1920, 1080});
    canvas = world.createNode("Canvas");
    canvas->add<engine::Canvas>();
  }
  // A marker for damage from a point at `degrees` from the camera's view, 20 m away.
  HitMarker* marker(float degrees) {
    const float r = degrees * 3.14159265f / 180;
    engine::World::BuildScope scope(world);
    Node* n = world.createNode("Marker", canvas);
    auto* image = n->add<engine::Image>();
    image->color.a = 0;
    auto* m = n->add<HitMarker>();
    // Sine on x and cosine on z put 0 degrees along +z and 90 degrees along +x, so marker(90) is
    // damage from (20, 0, 0).
    m->targetPosition = Vector3{std::sin(r), 0, std::cos(r)} * 20;
    m->player = controller;
    m->image = image;
    return m;
  }
  Node* canvas;
};

TEST_F(HitMarkerTest, MarkersSitOnTheScreenBorderInTheDirectionOfTheDamage) {
  struct Case {
    float a, expected;
  };
  const float hw = 960, hh = 540;
  // Distances run from the screen centre. 30 degrees divides the half height, 540 / cos 30, about
  // 623.5; 60 degrees gives 1080; -120 divides the half width, 960 / cos 30, about 1108.5.
  for (const Case& c : {Case{0, 0}, Case{30, hh / std::cos(30 * 3.14159265f / 180)}, Case{60, hh / 0.5f}, Case{90, hw},
                        Case{-120, hw / std::cos(30 * 3.14159265f / 180)}, Case{180, hh}})
    EXPECT_NEAR(HitMarker::BorderDistance(c.a, hw, hh), c.expected, 0.5f) << c.a;
  EXPECT_EQ(HitMarker::SizeFor(5, 1), 1.5f);
  EXPECT_EQ(HitMarker::SizeFor(20, 1), 1.3f);
  EXPECT_EQ(HitMarker::SizeFor(45, 1.1f), 1.1f);
  EXPECT_EQ(HitMarker::SizeFor(70, 1), 0.8f);
}

TEST_F(HitMarkerTest, DamageStraightAheadMarksTheCentreAndFromTheRightTheRightEdge) {
  HitMarker* ahead = marker(0);
  frames(2);
  EXPECT_NEAR(engine::uiRectOf(ahead->node()).screenPosition().x, 960, 1);
  EXPECT_NEAR(engine::uiRectOf(ahead->node()).screenPosition().y, 540, 1);
  frames(200);  // gone after its fade
  HitMarker* right = marker(90);
  frames(2);
  EXPECT_NEAR(right->angleBetweenEnemyAndPlayer, 90, 0.5f);
  EXPECT_NEAR(engine::uiRectOf(right->node()).screenPosition().x, 1920, 1);
}

TEST_F(HitMarkerTest, NearbyDirectionsShareOneMarkerAndFarOnesDoNot) {
  marker(0);
  frames(1);
  marker(30);
  frames(1);
  EXPECT_EQ(controller->hitMarkers.size(), 1u) << "30 degrees apart";
  // 120 is 90 degrees from the second direction and 120 from the first, so it stands apart
  // whichever of the two the shared marker points to.
  marker(120);
  frames(1);
  EXPECT_EQ(controller->hitMarkers.size(), 2u) << "90 degrees apart";
}

TEST_F(HitMarkerTest, AMarkerFadesInStaysAndFadesOut) {
  HitMarker* m = marker(45);
  frames(1);
  EXPECT_EQ(m->image->color.a, 0);
  // Times add up from here: full at about 0.15 s, already fading at 2.65 s, removed by 5.65 s.
  seconds(0.15f);
  EXPECT_EQ(m->image->color.a, 1);
  seconds(2.5f);
  EXPECT_LT(m->image->color.a, 1);
  // The marker's node is destroyed during this wait, so m must not be read afterwards; only the
  // list and the node count are.
  seconds(3);
  EXPECT_TRUE(controller->hitMarkers.empty());
  EXPECT_EQ(countNamed("Marker"), 0);
}

TEST_F(HitMarkerTest, AMarkerGoesWithItsCharactersHealth) {
  marker(45);
  frames(1);
  ASSERT_EQ(controller->hitMarkers.size(), 1u);
  controller->health = 0;
  frames(1);
  EXPECT_TRUE(controller->hitMarkers.empty());
}

}  // namespace
