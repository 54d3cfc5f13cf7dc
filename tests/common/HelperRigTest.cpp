// The rig and control wiring helpers: body colliders by list position, the noise sphere, the
// inventory buttons' looks, and the phone buttons wired once however often they are wired.
#include <gtest/gtest.h>

#include <memory>

#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "common/Helper.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "inventory/InventoryManager.h"
#include "support/TestWorld.h"
#include "ui/UIManager.h"
#include "engine/render/Renderer.h"
#include "weapons/BodyPartCollider.h"
#include "weapons/WeaponsHelper.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Node;
using Part = BodyPartCollider::BodyPart;

// Builds a player whose controller, inventory and settings are joined by hand. The four
// multipliers all differ, so a part that takes another kind's value fails its check.
class Rig : public testing_support::WorldTest {
 protected:
  Rig() {
    engine::World::BuildScope scope(world);
    player = world.createNode("Player");
    inventory = player->add<InventoryManager>();
    c = player->add<Controller>();
    c->inventoryManager = inventory;
    c->projectSettings = std::make_shared<ProjectSettings>();
    c->headMultiplier = 2.5f;
    c->bodyMultiplier = 1.5f;
    c->legsMultiplier = 0.8f;
    c->handsMultiplier = 0.6f;
  }
  Node* player = nullptr;
  Controller* c = nullptr;
  InventoryManager* inventory = nullptr;
};

// The place in the list decides the kind: 0 and 1 are body, 2 is head, 3 to 6 are legs and 7 to 10
// are hands. Entry 7, for example, must come out as Hands with 0.6, though its node is just called
// "Part 7". Only entry 0 may have checkColliders set.
TEST_F(Rig, BodyCollidersTakeTheirKindAndMultiplierFromTheirPlace) {
  for (size_t i = 0; i < c->BodyParts.size(); ++i) {
    Node* n = world.createNode("Part " + std::to_string(i), player);
    // Starts as false so that the check at the end can pass only if the helper switched it on.
    n->add<engine::RigidBody>()->isKinematic = false;
    c->BodyParts[i] = n;
  }
  c->BodyParts[5] = nullptr;  // an empty entry is allowed
  Helper::ManageBodyColliders(c->BodyParts, *c);
  // The row for index 5 is not compared, but it stays in the table to keep the later rows lined up
  // with their indexes.
  const std::pair<Part, float> want[11] = {{Part::Body, 1.5f},  {Part::Body, 1.5f},  {Part::Head, 2.5f},
                                           {Part::Legs, 0.8f},  {Part::Legs, 0.8f},  {Part::Legs, 0.8f},
                                           {Part::Legs, 0.8f},  {Part::Hands, 0.6f}, {Part::Hands, 0.6f},
                                           {Part::Hands, 0.6f}, {Part::Hands, 0.6f}};
  for (size_t i = 0; i < 11; ++i) {
    if (i == 5) continue;
    auto* part = c->BodyParts[i]->get<BodyPartCollider>();
    ASSERT_NE(part, nullptr) << i;
    EXPECT_EQ(part->bodyPart, want[i].first) << i;
    EXPECT_FLOAT_EQ(part->damageMultiplayer, want[i].second) << i;
    EXPECT_EQ(part->controller.get(), c);
    EXPECT_EQ(part->checkColliders, i == 0) << i;
    EXPECT_TRUE(c->BodyParts[i]->get<engine::RigidBody>()->isKinematic) << i;
  }
}

// Checks a list of two, then an empty one. Place still decides: hips at 0 get checkColliders and
// chest at 1 becomes Body. The last call has no expectation after it, so it passes by returning
// normally.
TEST_F(Rig, AShortBodyListGivesWhatItHas) {
  Node* hips = world.createNode("Hips", player);
  Node* chest = world.createNode("Chest", player);  // no body: nothing to make kinematic
  c->BodyParts = {hips, chest};
  Helper::ManageBodyColliders(c->BodyParts, *c);
  EXPECT_TRUE(hips->get<BodyPartCollider>()->checkColliders);
  EXPECT_EQ(chest->get<BodyPartCollider>()->bodyPart, Part::Body);
  c->BodyParts.clear();
  Helper::ManageBodyColliders(c->BodyParts, *c);  // nothing to read, nothing read
}

TEST_F(Rig, TheNoiseSphereIsAKinematicTriggerOnLayerTwelve) {
  Helper::CreateNoiseCollider(player, *c);
  // The lookup result is tested before its node is taken, so a missing child becomes a null
  // pointer that the assertion reports, instead of a dereference of nothing.
  Node* noise = player->transform().find("Noise Collider") ? &player->transform().find("Noise Collider")->node() : nullptr;
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->layer, 12);
  EXPECT_EQ(noise->transform().localPosition(), engine::Vector3::zero());
  ASSERT_NE(c->noiseCollider, nullptr);
  EXPECT_EQ(&c->noiseCollider->node(), noise);
  EXPECT_TRUE(c->noiseCollider->isTrigger);
  auto* body = noise->get<engine::RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(body->useGravity);
}

// Adds a UI manager on top of the Rig fixture, whose constructor has already run, so player,
// controller and inventory are ready for wiring.
class Buttons : public Rig {
 protected:
  Buttons() {
    engine::World::BuildScope scope(world);
    ui = world.createNode("UI Manager")->add<UIManager>();
    for (int i = 0; i < UIManager::kButtonCount; ++i) {
      if (i == UIManager::kPause) continue;
      Node* n = world.createNode("Button " + std::to_string(i), &ui->node());
      n->add<engine::Image>();
      ui->uiButtons[static_cast<size_t>(i)] = n->add<engine::Button>();
    }
    for (int i = 0; i < UIHelper::Inventory::kSlots; ++i) {
      Node* n = world.createNode("Slot " + std::to_string(i), &ui->node());
      n->add<engine::Image>();
      ui->CharacterUI.Inventory.WeaponsButtons[static_cast<size_t>(i)] = n->add<engine::Button>();
    }
  }
  engine::Button* button(int i) { return ui->UiButton(i); }
  UIManager* ui = nullptr;
};

TEST_F(Buttons, AColourTintButtonChangesItsNormalColourOnly) {
  engine::Button* b = button(0);
  // A copy taken before the call; a reference would change along with the button and prove
  // nothing.
  const auto before = b->colors;
  Helper::ChangeButtonColor(b, engine::Color::red(), nullptr);
  EXPECT_EQ(b->colors.normalColor, engine::Color::red());
  EXPECT_EQ(b->colors.highlightedColor, before.highlightedColor);
  EXPECT_EQ(b->colors.fadeDuration, before.fadeDuration);
}

// Follows three cases: sprite swap without a sprite changes neither image nor colour, sprite swap
// with one sets the image, and transition None ignores both the colour and the sprite.
TEST_F(Buttons, ASpriteSwapButtonTakesAGivenSpriteAndNothingElseChanges) {
  auto sprite = engine::Sprite::create(engine::Texture2D::solid(2, 2, engine::Color::white()));
  engine::Button* swap = button(1);
  swap->transition = engine::Transition::SpriteSwap;
  Helper::ChangeButtonColor(swap, engine::Color::red(), nullptr);
  EXPECT_EQ(swap->node().get<engine::Image>()->sprite, nullptr);
  EXPECT_NE(swap->colors.normalColor, engine::Color::red());
  Helper::ChangeButtonColor(swap, engine::Color::red(), sprite);
  EXPECT_EQ(swap->node().get<engine::Image>()->sprite, sprite);
  engine::Button* plain = button(2);
  plain->transition = engine::Transition::None;
  Helper::ChangeButtonColor(plain, engine::Color::red(), sprite);
  EXPECT_NE(plain->colors.normalColor, engine::Color::red());
  EXPECT_EQ(plain->node().get<engine::Image>()->sprite, nullptr);
}

// Selecting puts the slot's highlighted colour in place of its normal one, and "norm" writes back
// the colour kept in normButtonsColors. Slot 3 thus goes to 0.9, 0.9, 0.1 and then to 0.2, 0.3,
// 0.4.
TEST_F(Buttons, AnInventorySlotShowsSelectedAndGetsItsNormalLookBack) {
  auto& inv = ui->CharacterUI.Inventory;
  inv.normButtonsColors[3] = engine::Color{0.2f, 0.3f, 0.4f, 1};
  engine::Button* slot = inv.WeaponsButtons[3].get();
  slot->colors.highlightedColor = engine::Color{0.9f, 0.9f, 0.1f, 1};
  Helper::ChangeButtonColor(*ui, 3, "select");
  EXPECT_EQ(slot->colors.normalColor, (engine::Color{0.9f, 0.9f, 0.1f, 1}));
  Helper::ChangeButtonColor(*ui, 3, "norm");
  EXPECT_EQ(slot->colors.normalColor, (engine::Color{0.2f, 0.3f, 0.4f, 1}));
  // Slots past the screen's eight, or without a button, are skipped.
  inv.WeaponsButtons[4] = nullptr;
  // Index 4 is in range but has lost its button, 8 is one past the end and -1 lies before the
  // start.
  Helper::ChangeButtonColor(*ui, 4, "norm");
  Helper::ChangeButtonColor(*ui, 8, "norm");
  Helper::ChangeButtonColor(*ui, -1, "norm");
}

TEST_F(Buttons, WiringTwiceStillGivesOneActionPerPress) {
  // With the hold option on, sprint belongs to the press-and-release group and must have no click
  // listener.
  c->projectSettings->holdSprintButton = true;
  Helper::AddButtonsEvents(ui->uiButtons, *inventory, *c);
  Helper::AddButtonsEvents(ui->uiButtons, *inventory, *c);
  // A click button carries one listener; the press-and-release ones a down and an up entry.
  for (int i : {0, 1, 2, 3, 4, 8, 10, 11, 13, 14, 16}) EXPECT_EQ(button(i)->onClick.listenerCount(), 1) << i;
  for (int i : {9, 12, 15}) {
    if (button(i)) {
      EXPECT_EQ(button(i)->onClick.listenerCount(), 0) << i;
    }
  }
  for (int i : {UIManager::kAttack, UIManager::kSprint}) {
    auto* trigger = button(i)->node().get<engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr) << i;
    // The second wiring must replace the first pair, otherwise there would be four entries here.
    // The order counts too, since down is read at 0 and up at 1.
    ASSERT_EQ(trigger->entries.size(), 2u) << i;
    EXPECT_EQ(trigger->entries[0].eventId, engine::TriggerType::PointerDown);
    EXPECT_EQ(trigger->entries[1].eventId, engine::TriggerType::PointerUp);
    EXPECT_EQ(button(i)->onClick.listenerCount(), 0) << i;
  }
  // Crouch toggles on a click when its hold option is off.
  EXPECT_EQ(button(UIManager::kCrouch)->node().get<engine::EventTrigger>(), nullptr);
  // The pick-up click reaches the inventory once.
  button(UIManager::kPickUp)->click();
  EXPECT_TRUE(inventory->pickUpUiButton);
}

// The button already has a trigger with an entry of its own. The helper must reuse that component,
// since the test keeps reading through the same pointer, and must clear the earlier entry before
// adding its down and up pair.
TEST_F(Buttons, ATriggerIsReplacedAndTheInventoryTypeHasAnEmptyPress) {
  engine::Button* b = button(10);
  auto* trigger = b->node().add<engine::EventTrigger>();
  int old = 0;
  trigger->addEntry(engine::TriggerType::PointerClick, [&] { ++old; });
  Helper::addEventTriger(b, *inventory, *c, "Inventory");
  ASSERT_EQ(trigger->entries.size(), 2u);
  EXPECT_EQ(trigger->entries[0].eventId, engine::TriggerType::PointerDown);
  EXPECT_EQ(trigger->entries[0].callback.listenerCount(), 0);
  EXPECT_EQ(trigger->entries[1].eventId, engine::TriggerType::PointerUp);
  // Cleared first, so that the true below can come only from invoking the up entry.
  inventory->pressedUIInventoryButton = false;
  trigger->entries[1].callback.invoke(engine::PointerEvent{});
  EXPECT_TRUE(inventory->pressedUIInventoryButton);
  EXPECT_EQ(old, 0);
  // An unknown type still yields the two entries, but the up entry loses the listener that
  // "Inventory" gave it.
  Helper::addEventTriger(b, *inventory, *c, "Unknown");
  ASSERT_EQ(trigger->entries.size(), 2u);
  EXPECT_EQ(trigger->entries[1].callback.listenerCount(), 0);
}

TEST_F(Rig, TheTenIKMarkersAreMadeWithoutCollidersAndMostlyWithoutRenderers) {
  Node* weapon = world.createNode("Rifle", player);
  // Each row gives the two inputs and then what should be drawn. Hiding without adjustment draws
  // nothing, neither flag draws just the two hand markers, and adjustment draws all ten even with
  // hide set.
  struct Case {
    bool adjustment, hide;
    bool handsDrawn, othersDrawn;
  } cases[] = {{false, true, false, false}, {false, false, true, false}, {true, true, true, true}};
  for (const Case& k : cases) {
    WeaponsHelper::IKObjects o;
    Helper::CreateObjects(o, weapon, k.adjustment, k.hide, 10, Helper::CubeSolid::Wire);
    frames(1);  // removed components go at the end of the frame
    // The two hand markers must stay first, because the drawn check below splits at i < 2. Markers
    // are reached through this case's own IKObjects: the weapon is shared by the cases and gathers
    // children of the same names, so a lookup by name could find an older one.
    const std::pair<const engine::Ref<Node>*, const char*> markers[] = {
        {&o.RightObject, "Right Hand Object"},        {&o.LeftObject, "Left Hand Object"},
        {&o.RightAimObject, "Right Aim Object"},      {&o.LeftAimObject, "Left Aim Object"},
        {&o.RightCrouchObject, "Right Crouch Object"}, {&o.LeftCrouchObject, "Left Crouch Object"},
        {&o.RightWallObject, "Right Hand Wall Object"}, {&o.LeftWallObject, "Left Hand Wall Object"},
        {&o.RightElbowObject, "Right Elbow Object"},  {&o.LeftElbowObject, "Left Elbow Object"}};
    for (size_t i = 0; i < 10; ++i) {
      Node* m = markers[i].first->get();
      ASSERT_NE(m, nullptr) << markers[i].second;
      EXPECT_EQ(m->name, markers[i].second);
      EXPECT_EQ(m->parent(), weapon);
      EXPECT_EQ(m->get<engine::Collider>(), nullptr) << m->name;
      const bool drawn = m->get<engine::MeshRenderer>() != nullptr;
      EXPECT_EQ(drawn, i < 2 ? k.handsDrawn : k.othersDrawn) << m->name << " adjustment " << k.adjustment;
    }
  }
}

TEST_F(Rig, HidingAMarkerTurnsItsRendererActivationAndListingTogether) {
  WeaponsHelper::IKObjects o;
  Node* weapon = world.createNode("Rifle", player);
  // Adjustment is on so that each marker has a renderer; the checks below call enabled() on it
  // without testing for null.
  Helper::CreateObjects(o, weapon, true, false, 10, Helper::CubeSolid::Wire);
  Node* elbow = o.LeftElbowObject.get();
  // With both flags false the marker is shown: active, renderer on and listed in the hierarchy.
  // HideAllObjects must turn all three the other way for each of the ten.
  Helper::HideIKObjects(false, false, elbow);
  EXPECT_TRUE(elbow->activeSelf());
  EXPECT_TRUE(elbow->get<engine::MeshRenderer>()->enabled());
  EXPECT_FALSE(elbow->hiddenInHierarchy());
  Helper::HideAllObjects(o);
  for (const engine::Ref<Node>* m : {&o.RightObject, &o.LeftObject, &o.RightAimObject, &o.LeftAimObject,
                                     &o.RightWallObject, &o.LeftWallObject, &o.RightElbowObject, &o.LeftElbowObject,
                                     &o.RightCrouchObject, &o.LeftCrouchObject}) {
    EXPECT_FALSE((*m)->activeSelf()) << (*m)->name;
    EXPECT_TRUE((*m)->hiddenInHierarchy()) << (*m)->name;
    EXPECT_FALSE((*m)->get<engine::MeshRenderer>()->enabled()) << (*m)->name;
  }
  Helper::HideIKObjects(false, false, nullptr);  // an absent marker is skipped
}

}  // namespace
