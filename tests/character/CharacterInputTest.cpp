// What the character's input operations do with the devices: the conflict rule, the movement
// keys, the touch sticks and touch look. The character itself stays switched off here, so only
// these operations touch its fields.
#include <gtest/gtest.h>

#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/AnimGraph.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "inventory/InventoryManager.h"
#include "support/TestWorld.h"

namespace Brantwell::QFX::Scripts {

// A vehicle interaction stands in only as far as the conflict rule reads one: its prompt flag.
class VehiclePromptForTest : public engine::Component {
  BR_COMPONENT(VehiclePromptForTest)
 public:
  bool showUITooltip = false;
};
BR_DESCRIBE(VehiclePromptForTest) { d.field("showUITooltip", &VehiclePromptForTest::showUITooltip); }

namespace {

using engine::Key;
using engine::PadButton;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;
using G = InputHelper::GamepadButtons;

class CharacterInputTest : public testing_support::WorldTest {
 protected:
  CharacterInputTest() {
    player = world.createNode("Player");
    auto graph = std::make_shared<engine::AnimGraph>("player");
    for (const char* p : {"Move", "MoveButtonHasPressed", "Sprint"}) graph->addBool(p);
    graph->addLayer("Base");
    auto* anim = player->add<engine::AnimController>();
    anim->setGraph(graph);
    inventory = player->add<InventoryManager>();
    {
      // Switched off before it starts: its own frame would read input too.
      engine::World::BuildScope scope(world);
      controller = player->add<Controller>();
      controller->setEnabled(false);
    }
    controller->anim = anim;
    controller->inventoryManager = inventory;
    settings = bindings();
    controller->projectSettings = settings;
    InputHelper::InitializeKeyboardAndMouseButtons(*settings);
    InputHelper::InitializeGamepadButtons(*settings);
    devices = InputHelper::SubscribeToDeviceChanges(world.input(), settings);
  }
  // The slots these tests press, bound as the game binds them: pick-up shares the west button
  // with reload.
  static std::shared_ptr<ProjectSettings> bindings() {
    using K = InputHelper::KeyboardCodes;
    auto s = std::make_shared<ProjectSettings>();
    auto& k = s->keyboardButtonsInProjectSettings;
    k[ProjectSettings::kKeyForward] = K::W;
    k[ProjectSettings::kKeyBackward] = K::S;
    k[ProjectSettings::kKeyRight] = K::D;
    k[ProjectSettings::kKeyLeft] = K::A;
    auto& g = s->gamepadButtonsInProjectSettings;
    g[ProjectSettings::kPadJump] = G::SouthButton;
    g[ProjectSettings::kPadReload] = G::WestButton;
    g[ProjectSettings::kPadPickUp] = G::WestButton;
    g[ProjectSettings::kPadChangeMovementType] = G::NorthButton;
    return s;
  }
  engine::Input& in() { return world.input(); }
  bool animBool(const char* name) { return controller->anim->getBool(name); }

  engine::Node* player = nullptr;
  Controller* controller = nullptr;
  InventoryManager* inventory = nullptr;
  std::shared_ptr<ProjectSettings> settings;
  InputHelper::DeviceChangeSubscription devices;
};

// ---- the conflict rule ----

TEST_F(CharacterInputTest, TheSharedPickUpButtonServesOnlyPickingUpWhileAnItemIsOffered) {
  in().feedPadConnected("Pad");
  in().feedPadButton(PadButton::WestButton, true);  // reload and pick up share it
  in().feedPadButton(PadButton::SouthButton, true);
  frames(1);
  const auto& reload = settings->GamepadButton(ProjectSettings::kPadReload);
  const auto& jump = settings->GamepadButton(ProjectSettings::kPadJump);
  EXPECT_TRUE(InputHelper::WasGamepadButtonPressed(reload, *controller));
  EXPECT_TRUE(InputHelper::IsGamepadButtonPressed(reload, *controller));

  inventory->enablePickUpTooltip = true;
  EXPECT_FALSE(InputHelper::WasGamepadButtonPressed(reload, *controller));
  EXPECT_FALSE(InputHelper::IsGamepadButtonPressed(reload, *controller));
  EXPECT_FALSE(InputHelper::ResolveInputConflict(settings->GamepadButton(ProjectSettings::kPadPickUp), *controller));
  EXPECT_TRUE(InputHelper::WasGamepadButtonPressed(jump, *controller)) << "other controls are not affected";
  // The plain query knows no conflicts.
  EXPECT_TRUE(InputHelper::WasGamepadButtonPressed(reload));
}

TEST_F(CharacterInputTest, AButtonBoundToJumpAndPickUpDoesNotJumpWhileAPickUpIsOffered) {
  settings->gamepadButtonsInProjectSettings[ProjectSettings::kPadPickUp] = G::SouthButton;
  in().feedPadConnected("Pad");  // rebinds through the subscription
  in().feedPadButton(PadButton::SouthButton, true);
  frames(1);
  const auto& jump = settings->GamepadButton(ProjectSettings::kPadJump);
  EXPECT_TRUE(InputHelper::WasGamepadButtonPressed(jump, *controller));
  inventory->enablePickUpTooltip = true;
  EXPECT_FALSE(InputHelper::WasGamepadButtonPressed(jump, *controller));
  controller->inventoryManager = nullptr;  // no inventory: nothing is offered
  EXPECT_TRUE(InputHelper::WasGamepadButtonPressed(jump, *controller));
}

TEST_F(CharacterInputTest, TheVehicleButtonWaitsForTheVehiclePromptToGoAndOtherwiseFollowsThePickUpRule) {
  // Slot 18 (vehicle) and slot 8 (pick up) both on the north button, which also changes the
  // movement type.
  settings->gamepadButtonsInProjectSettings[ProjectSettings::kPadVehicleInteraction] = G::NorthButton;
  settings->gamepadButtonsInProjectSettings[ProjectSettings::kPadPickUp] = G::NorthButton;
  in().feedPadConnected("Pad");
  frames(1);
  const auto& north = settings->GamepadButton(ProjectSettings::kPadChangeMovementType);
  auto* vehicle = player->add<VehiclePromptForTest>();
  struct Case {
    bool hasVehicle, prompt, pickUpOffered, expected;
  } cases[] = {
      {true, false, false, true},  {true, true, false, false},
      {true, false, true, true},   // with a vehicle, only its prompt counts
      {false, true, true, false},  // without one, the pick-up rule applies
      {false, false, false, true},
  };
  for (const Case& c : cases) {
    controller->interactionWithCars = c.hasVehicle ? vehicle : nullptr;
    vehicle->showUITooltip = c.prompt;
    inventory->enablePickUpTooltip = c.pickUpOffered;
    EXPECT_EQ(InputHelper::ResolveInputConflict(north, *controller), c.expected)
        << "vehicle " << c.hasVehicle << " prompt " << c.prompt << " pick-up " << c.pickUpOffered;
  }
  // A control that is neither slot's is always free.
  vehicle->showUITooltip = true;
  controller->interactionWithCars = vehicle;
  EXPECT_TRUE(InputHelper::ResolveInputConflict(settings->GamepadButton(ProjectSettings::kPadJump), *controller));
}

// ---- the movement keys ----

class MoveKeysTest : public CharacterInputTest {
 protected:
  // One frame of the keyboard movement input as the character reads it.
  Vector3 frame() {
    frames(1);
    controller->directionVector = {};
    controller->hasMoveButtonPressed = false;
    for (const char* d : {"forward", "backward", "left", "right"}) InputHelper::ProcessMoveButton(*controller, d);
    return controller->directionVector;
  }
};

TEST_F(MoveKeysTest, HeldKeysAddUpOppositeOnesCancel) {
  struct Case {
    std::vector<Key> keys;
    Vector3 expected;
  } cases[] = {
      {{Key::W}, {0, 0, 1}},         {{Key::S}, {0, 0, -1}},        {{Key::D}, {1, 0, 0}},
      {{Key::A}, {-1, 0, 0}},        {{Key::W, Key::S}, {0, 0, 0}}, {{Key::W, Key::D}, {1, 0, 1}},
      {{Key::S, Key::A}, {-1, 0, -1}}, {{Key::A, Key::D}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    for (Key k : c.keys) in().feedKey(k, true);
    frame();                     // the frame they go down
    Vector3 held = frame();      // and one where they are simply held
    EXPECT_EQ(held, c.expected);
    EXPECT_EQ(controller->hasMoveButtonPressed, c.expected != Vector3{} || c.keys.size() > 1);
    for (Key k : c.keys) in().feedKey(k, false);
    frame();
    frame();
  }
}

TEST_F(MoveKeysTest, AKeyHeldForFramesMarksItsStartAndItsEnd) {
  in().feedKey(Key::W, true);
  EXPECT_EQ(frame(), Vector3(0, 0, 1));
  EXPECT_TRUE(controller->clickMoveButton);
  EXPECT_FALSE(animBool("MoveButtonHasPressed"));
  EXPECT_EQ(frame(), Vector3(0, 0, 1));
  in().feedKey(Key::W, false);
  // The frame it comes up still moves once, and flags a new start since walking never began.
  EXPECT_EQ(frame(), Vector3(0, 0, 1));
  EXPECT_FALSE(controller->clickMoveButton);
  EXPECT_TRUE(animBool("MoveButtonHasPressed"));
  EXPECT_FALSE(controller->hasMoveButtonPressed);
  EXPECT_EQ(frame(), Vector3(0, 0, 0));
}

TEST_F(MoveKeysTest, ATapShorterThanAFrameStillMovesOnce) {
  controller->anim->setBool("MoveButtonHasPressed", false);
  in().feedKey(Key::D, true);
  in().feedKey(Key::D, false);
  EXPECT_EQ(frame(), Vector3(1, 0, 0));
  EXPECT_FALSE(controller->clickMoveButton);
  EXPECT_TRUE(animBool("MoveButtonHasPressed"));
  EXPECT_EQ(frame(), Vector3(0, 0, 0));
}

TEST_F(MoveKeysTest, WhileWalkingTheEndOfAKeyDoesNotFlagANewStart) {
  controller->anim->setBool("Move", true);
  in().feedKey(Key::W, true);
  frame();
  in().feedKey(Key::W, false);
  frame();
  EXPECT_FALSE(animBool("MoveButtonHasPressed"));
}

TEST_F(MoveKeysTest, AnUnknownDirectionDoesNothing) {
  in().feedKey(Key::W, true);
  frames(1);
  controller->directionVector = {};
  InputHelper::ProcessMoveButton(*controller, "up");
  InputHelper::ProcessMoveButton(*controller, "");
  EXPECT_EQ(controller->directionVector, Vector3(0, 0, 0));
  EXPECT_FALSE(controller->clickMoveButton);
}

}  // namespace
}  // namespace Brantwell::QFX::Scripts
