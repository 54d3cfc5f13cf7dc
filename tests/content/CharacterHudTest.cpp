// The "UI Manager" template the character copies, and the character's health in CharacterLab,
// a scene without a level manager: the damage lands, nobody is told of the hit or the loss.
#include <gtest/gtest.h>

#include "character/Controller.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Ui.h"
#include "support/TestWorld.h"
#include "ui/UIManager.h"
#include "engine/render/Texture.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Node;

// Makes a fresh copy of the HUD template for each test and runs one frame, so the copy's own
// start-up is done before a test reads it. Tests look at the copy through `ui` and leave the
// shared template alone.
class HudTemplate : public testing_support::WorldTest {
 protected:
  HudTemplate() {
    Node* t = world.resources().loadTemplate("UI Manager");
    EXPECT_NE(t, nullptr);
    copy = world.instantiate(*t);
    frames(1);
    ui = copy->get<UIManager>();
  }
  Node* copy = nullptr;
  UIManager* ui = nullptr;
};

TEST_F(HudTemplate, ItsPartsHaveStableNames) {
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(copy->name, "UI Manager");
  const auto& hud = ui->CharacterUI;
  // Each row pairs a node path with the node that a field of the component refers to. An unset
  // component field becomes null here instead of being dereferenced, so it shows up as a failed
  // comparison that names its path.
  const std::pair<const char*, const engine::Object*> parts[] = {
      {"UI Manager/Canvas/Character UI", hud.MainObject.get()},
      {"UI Manager/Canvas/Character UI/Health/Health Text", hud.Health ? &hud.Health->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Health/Health Bar", hud.HealthBar ? &hud.HealthBar->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Blood Splatter", hud.bloodSplatter ? &hud.bloodSplatter->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Crosshair/Middle", hud.middleCrosshairPart ? &hud.middleCrosshairPart->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Crosshair/Top", hud.topCrosshairPart ? &hud.topCrosshairPart->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Crosshair/Bottom", hud.bottomCrosshairPart ? &hud.bottomCrosshairPart->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Crosshair/Left", hud.leftCrosshairPart ? &hud.leftCrosshairPart->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Crosshair/Right", hud.rightCrosshairPart ? &hud.rightCrosshairPart->node() : nullptr},
      {"UI Manager/Canvas/Character UI/Pickup Image", hud.PickupImage ? &hud.PickupImage->node() : nullptr},
      {"UI Manager/Canvas/Scope/Aim Placeholder", hud.aimPlaceholder ? &hud.aimPlaceholder->node() : nullptr},
      {"UI Manager/Canvas/Mobile Buttons/Move Stick", ui->moveStick.get()},
      {"UI Manager/Canvas/Mobile Buttons/Move Stick Outline", ui->moveStickOutline.get()},
      {"UI Manager/Canvas/Mobile Buttons/Camera Stick", ui->cameraStick.get()},
      {"UI Manager/Canvas/Mobile Buttons/Camera Stick Outline", ui->cameraStickOutline.get()},
      {"UI Manager/Canvas/Inventory", hud.Inventory.MainObject.get()},
  };
  for (auto [path, part] : parts) {
    // A missing path ends the test, while a field that refers to the wrong node is reported and
    // the remaining rows still run. Addresses are compared, so another node with the same name
    // would not pass.
    Node* found = world.findAny(path);
    ASSERT_NE(found, nullptr) << path;
    EXPECT_EQ(found, part) << path;
  }
}

TEST_F(HudTemplate, TheHealthBarFillsFromTheLeftAndTheSplatterCoversTheScreen) {
  const auto& hud = ui->CharacterUI;
  EXPECT_EQ(hud.HealthBar->type, engine::ImageType::Filled);
  EXPECT_EQ(hud.HealthBar->fillMethod, engine::FillMethod::Horizontal);
  // For a horizontal fill, origin 0 is the left edge, so lost health empties the bar from the
  // right.
  EXPECT_EQ(hud.HealthBar->fillOrigin, 0);
  auto* splatter = hud.bloodSplatter->node().get<engine::UiRect>();
  // Anchors at (0, 0) and (1, 1) tie the splatter to opposite corners of its parent, so it
  // stretches with the screen instead of keeping a fixed size.
  EXPECT_EQ(splatter->anchorMin, engine::Vector2(0, 0));
  EXPECT_EQ(splatter->anchorMax, engine::Vector2(1, 1));
  EXPECT_NE(hud.bloodSplatter->texture, nullptr);
  // Without this the loop below would pass on an empty list.
  ASSERT_GE(hud.hitMarkers.size(), 1u);
  for (const auto& marker : hud.hitMarkers) EXPECT_FALSE(marker->node().activeSelf());
}

TEST_F(HudTemplate, SeventeenButtonSlotsWithTheFrameworksPauseLeftOut) {
  // The pause slot keeps its index although it holds no button, so the numbers of the other slots
  // do not shift and callers have to expect null there.
  for (int i = 0; i < UIManager::kButtonCount; ++i) {
    if (i == UIManager::kPause) {
      EXPECT_EQ(ui->UiButton(i), nullptr);
    } else {
      EXPECT_NE(ui->UiButton(i), nullptr) << i;
    }
  }
  // The slots run from 0 to 16, so 17 is the first index past the end and -1 the one before the
  // start. Both have to answer null.
  EXPECT_EQ(ui->UiButton(17), nullptr);
  EXPECT_EQ(ui->UiButton(-1), nullptr);
  // The touch buttons start hidden; PhoneLab below checks that they show once the platform is a
  // phone.
  EXPECT_FALSE(ui->UIButtonsMainObject->activeSelf());
  for (int i = 0; i < UIHelper::Inventory::kSlots; ++i)
    EXPECT_NE(ui->CharacterUI.Inventory.WeaponsButtons[static_cast<size_t>(i)], nullptr) << i;
}

TEST_F(HudTemplate, OnlyButtonsAndTheOpenInventoryCatchThePointer) {
  for (auto* w : copy->getAllInChildren<engine::Widget>(true)) {
    // The inventory screen's backdrop keeps clicks off the game while it is open.
    const bool onButton = w->node().get<engine::Button>() != nullptr ||
                          &w->node() == ui->CharacterUI.Inventory.MainObject.get();
    // The equality works both ways: a button that ignores the pointer fails, and so does a picture
    // or label that would swallow clicks meant for something else. A label on a child node of a
    // button counts as a label, since the Button is looked up on the widget's own node.
    EXPECT_EQ(w->raycastTarget, onButton) << w->node().path();
  }
}

TEST_F(HudTemplate, ItsCanvasSortsBelowTheGamesPanels) {
  auto* canvas = copy->getInChildren<engine::Canvas>(true);
  ASSERT_NE(canvas, nullptr);
  // A negative order draws this canvas beneath those that use 0 or more, so an opened panel covers
  // the HUD.
  EXPECT_LT(canvas->sortOrder, 0);
}

// Loads the lab and runs 20 frames, so the character has started and holds its own HUD copy before
// a test hurts it.
class LabHealth : public testing_support::WorldTest {
 protected:
  LabHealth() {
    world.scenes().load("CharacterLab");
    frames(20);
    c = world.find("Player")->get<Controller>();
  }
  Controller* c = nullptr;
};

TEST_F(LabHealth, WithoutALevelManagerTheDamageStillLandsAndTheCharacterDies) {
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->UIManager, nullptr);
  // No frame runs between the hit and the checks, so both the number and its text must change
  // within the call: 100 - 30 = 70. The second hit of 80 is more than the 70 left and kills.
  c->Damage(30);
  EXPECT_FLOAT_EQ(c->health, 70);
  EXPECT_EQ(c->UIManager->CharacterUI.Health->text, "70");
  c->Damage(80);
  frames(60);
  EXPECT_FALSE(c->enabled());
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);  // no loss panel stopped the time
  // A body part that is no longer kinematic is moved by physics, which is what lets the dead body
  // fall.
  for (const auto& part : c->BodyParts) EXPECT_FALSE(part->get<engine::RigidBody>()->isKinematic);
  // It falls to the ground where it stood: its own capsule neither holds it up nor pushes it away.
  const engine::Vector3 hips = c->BodyParts[0]->transform().position();
  EXPECT_LT(hips.y, 0.35f);
  // Both heights are set to 0 so that this measures only how far the body slid sideways, not how
  // far it dropped.
  EXPECT_LT((engine::Vector3{hips.x, 0, hips.z} - engine::Vector3{c->transform().position().x, 0, c->transform().position().z})
                .magnitude(),
            0.6f);
  for (const auto& line : log.lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

// The HUD template is built once and outlives scene loads; what a level does to its own copy
// (health shown, a crosshair part hidden, a setting changed) is gone with that level, and the
// next level's character gets a fresh copy that looks as the template does.
TEST_F(LabHealth, EachLoadCopiesTheHudAfreshAndTheTemplateOutlivesTheLoad) {
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->UIManager, nullptr);
  Node* tmpl = world.resources().loadTemplate("UI Manager");
  ASSERT_NE(tmpl, nullptr);
  // A Ref reads as null once its object is destroyed, which the check after the second load relies
  // on; a raw pointer would be left dangling.
  engine::Ref<UIManager> first = c->UIManager.get();
  ASSERT_NE(first->CharacterUI.Health, nullptr);
  ASSERT_NE(first->CharacterUI.topCrosshairPart, nullptr);
  // The starting look is read from the first copy instead of being written down here, so the test
  // holds whatever values the template carries.
  const std::string healthShown = first->CharacterUI.Health->text;
  const bool crosshairShown = first->CharacterUI.topCrosshairPart->node().activeSelf();
  const int range = first->moveStickRange;
  c->Damage(30);
  // If the hit had not changed the text, finding the old text again after the reload would prove
  // nothing.
  ASSERT_NE(first->CharacterUI.Health->text, healthShown);
  first->CharacterUI.topCrosshairPart->node().setActive(!crosshairShown);
  first->moveStickRange = range + 17;

  world.scenes().load("CharacterLab");
  frames(20);
  EXPECT_EQ(first.get(), nullptr);  // gone with its level
  EXPECT_EQ(world.resources().loadTemplate("UI Manager"), tmpl);
  // The first copy's range was raised by 17, so the old value here shows that the change did not
  // reach the template.
  EXPECT_EQ(tmpl->get<UIManager>()->moveStickRange, range);
  Node* player = world.find("Player");
  ASSERT_NE(player, nullptr);
  UIManager* second = player->get<Controller>()->UIManager.get();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->node().isTemplate());
  EXPECT_EQ(second->CharacterUI.Health->text, healthShown);
  EXPECT_EQ(second->CharacterUI.topCrosshairPart->node().activeSelf(), crosshairShown);
  EXPECT_EQ(second->moveStickRange, range);
  // One manager in the whole world means that the first copy is gone and that the template is not
  // counted as part of the scene.
  EXPECT_EQ(world.findObjectsOfType<UIManager>(true).size(), 1u);
}

class PhoneLab : public testing_support::WorldTest {
 protected:
  PhoneLab() {
    // The platform is set before the load so that the character and its HUD already start up as on
    // a phone.
    world.setPlatform(engine::Platform::Phone);
    world.scenes().load("CharacterLab");
    frames(20);
    c = world.find("Player")->get<Controller>();
  }
  Controller* c = nullptr;
};

TEST_F(PhoneLab, TheButtonsShowAndAreWiredToTheCharacter) {
  ASSERT_NE(c, nullptr);
  UIManager* ui = c->UIManager.get();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->UIButtonsMainObject->activeSelf());
  EXPECT_FALSE(ui->UiButton(UIManager::kVehicle)->node().activeSelf());  // no vehicle here
  ui->UiButton(UIManager::kJump)->click();
  EXPECT_TRUE(c->isJump);
  // A second listener would run the jump handler twice for one press.
  EXPECT_EQ(ui->UiButton(UIManager::kJump)->onClick.listenerCount(), 1);
}

}  // namespace

// The HUD's pictures are drawn in code once a run and shared by every copy of the HUD; the round
// ones are worked out for a quarter and mirrored, so each quarter is checked.
TEST_F(HudTemplate, ItsPicturesAreSharedAndLookTheSameInEveryQuarter) {
  Node* second = world.instantiate(*world.resources().loadTemplate("UI Manager"));
  frames(1);
  UIManager* other = second->get<UIManager>();
  ASSERT_NE(other, nullptr);
  const auto& hud = ui->CharacterUI;
  const auto scope = hud.aimPlaceholder->sprite->texture;
  const auto hoop = ui->moveStickOutline->get<engine::Image>()->sprite->texture;
  const auto disc = hud.middleCrosshairPart->sprite->texture;
  // Equal textures mean that the second copy took over the pictures already drawn instead of
  // making its own.
  EXPECT_EQ(other->CharacterUI.aimPlaceholder->sprite->texture, scope);
  EXPECT_EQ(other->CharacterUI.bloodSplatter->texture, hud.bloodSplatter->texture);
  // Most rows come in pairs mirrored through the centre. On the 512-pixel scope x becomes 511 - x
  // and y becomes 511 - y, so the mark at (253, 320) is expected again at (258, 191). On the
  // 128-pixel hoop (2, 63) likewise matches (125, 64).
  struct Case {
    const char* what;
    const engine::Texture2D* texture;
    int x, y;
    int alpha;
  } cases[] = {
      {"scope: black corner", scope.get(), 0, 0, 255},
      {"scope: black corner", scope.get(), 511, 0, 255},
      {"scope: black corner", scope.get(), 0, 511, 255},
      {"scope: black corner", scope.get(), 511, 511, 255},
      {"scope: its rim", scope.get(), 505, 255, 220},
      {"scope: its rim", scope.get(), 6, 256, 220},
      {"scope: the cross", scope.get(), 255, 100, 235},
      {"scope: the cross", scope.get(), 256, 411, 235},
      {"scope: a mil mark", scope.get(), 253, 320, 200},
      {"scope: a mil mark", scope.get(), 258, 191, 200},
      {"scope: clear glass", scope.get(), 300, 200, 0},
      {"scope: clear glass", scope.get(), 211, 311, 0},
      {"hoop: its middle is open", hoop.get(), 63, 64, 0},
      {"hoop: its ring", hoop.get(), 2, 63, 255},
      {"hoop: its ring", hoop.get(), 125, 64, 255},
      {"hoop: its ring", hoop.get(), 64, 125, 255},
      {"hoop: outside it", hoop.get(), 0, 0, 0},
      {"disc: full in the middle", disc.get(), 31, 32, 255},
      {"disc: clear in the corner", disc.get(), 63, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.texture, nullptr) << c.what;
    EXPECT_EQ(c.texture->getPixel(c.x, c.y).a, c.alpha) << c.what << " at " << c.x << ", " << c.y;
  }
}
