// The camera rig's crosshair on a shooting range: when it shows in each view and aim state, what
// a weapon in hand hides it for, its colour on what the view rests on, its spread and pieces,
// the cursor rules, and the aim texture and the scope.
#include <gtest/gtest.h>

#include "camera/CameraController.h"
#include "engine/anim/AnimController.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "support/framework/ShooterScene.h"
#include "ui/UIManager.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using CharacterHelper::CameraType;
using engine::Color;
using engine::Node;
using TypeOfAttack = WeaponsHelper::TypeOfAttack;

// Adds a HUD with crosshair pieces and a camera rig to the shooter stage, with a rifle in hand.
// The tests set state on the controller, weapon, inventory or rig, call the rig's methods directly
// and read the result at once, so in general no frame has to pass between cause and check. Frames
// are run only where a change takes time to come through.
class Crosshair : public testing_support::ShooterTest {
 protected:
  Crosshair() {
    {
      // The inner block ends this scope before the rifle is taken and the first frame runs, so by
      // then the HUD and the rig are fully linked.
      engine::World::BuildScope scope(world);
      Node* uiRoot = world.createNode("UI Manager");
      ui = uiRoot->add<UIManager>();
      Node* canvas = world.createNode("Canvas", uiRoot);
      engine::uiRectOf(*canvas);
      canvas->add<engine::Canvas>();
      Node* cross = world.createNode("Crosshair", canvas);
      auto& hud = ui->CharacterUI;
      hud.crosshairMainObject = &engine::uiRectOf(*cross);
      auto piece = [&](const char* name) {
        Node* n = world.createNode(name, cross);
        engine::uiRectOf(*n);
        auto* image = n->add<engine::Image>();
        image->sprite = engine::Sprite::create(engine::Texture2D::solid(2, 2, Color::white()));
        return image;
      };
      hud.topCrosshairPart = piece("Top");
      hud.bottomCrosshairPart = piece("Bottom");
      hud.leftCrosshairPart = piece("Left");
      hud.rightCrosshairPart = piece("Right");
      hud.middleCrosshairPart = piece("Middle");
      // Only the middle piece gets an outline; the sight test reads it back with get() and would
      // find nothing to check without it.
      hud.middleCrosshairPart->node().add<engine::Outline>();
      Node* pickup = world.createNode("Pickup", cross);
      engine::uiRectOf(*pickup);
      hud.PickupImage = pickup->add<engine::RawImage>();
      hud.aimPlaceholder = piece("Aim Placeholder");
      hud.aimPlaceholder->node().setActive(false);

      camera->add<engine::Camera>();
      rig = camera->add<CameraController>();
      rig->Controller = controller;
      Node* aimNode = world.createNode("AimCamera", camera);
      rig->AimCamera = aimNode->add<engine::Camera>();
      rig->CameraPosition = world.createNode("CameraPosition", player);
      // The links go both ways: the rig reads view and state from the controller, and the
      // controller reaches the rig when it changes view.
      controller->CameraController = rig;
    }
    weapon = takeFirst(weaponTemplate("Rifle"));
    frames(1);
  }
  // Reads the crosshair object's own active flag, so a hidden parent would not change the answer.
  bool shown() const { return ui->CharacterUI.crosshairMainObject->node().activeSelf(); }
  engine::DisplaySettings& display() { return world.service<engine::DisplaySettings>(); }
  UIManager* ui = nullptr;
  CameraController* rig = nullptr;
  WC* weapon = nullptr;
};

TEST_F(Crosshair, EachViewShowsItInItsOwnAimState) {
  ASSERT_NE(weapon, nullptr);
  // The constructor never makes this link itself. Checking it first keeps a missing HUD from
  // looking like a wrong crosshair state in the cases below.
  ASSERT_EQ(controller->UIManager.get(), ui);
  // Aiming works in opposite ways: third person shows the crosshair only while aiming, first
  // person only while not aiming, and top-down in both states. Occlusion is tried where it
  // matters, on an aimed third-person view that would otherwise show it.
  struct Case {
    CameraType view;
    bool aim, occluded, shows;
  } cases[] = {
      {CameraType::ThirdPerson, false, false, false}, {CameraType::ThirdPerson, true, false, true},
      {CameraType::ThirdPerson, true, true, false},   {CameraType::FirstPerson, false, false, true},
      {CameraType::FirstPerson, true, false, false},  {CameraType::TopDown, false, false, true},
      {CameraType::TopDown, true, false, true},
  };
  for (const Case& k : cases) {
    controller->TypeOfCamera = k.view;
    rig->isCameraAimEnabled = k.aim;
    rig->cameraOcclusion = k.occluded;
    rig->ControlCrosshair();
    EXPECT_EQ(shown(), k.shows) << static_cast<int>(k.view) << " aim " << k.aim << " occluded " << k.occluded;
  }
  // Always-aim shows it in third person without aiming.
  controller->TypeOfCamera = CameraType::ThirdPerson;
  // The last case left aiming on. Unless it is cleared, the crosshair would show for that reason
  // and say nothing about always-aim.
  rig->isCameraAimEnabled = false;
  rig->cameraOcclusion = false;
  controller->isAlwaysTpAimEnabled = true;
  rig->ControlCrosshair();
  EXPECT_TRUE(shown());
}

TEST_F(Crosshair, TheWeaponHidesItWhileItCannotShootStraight) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  // First person without aiming shows the crosshair by itself, so in the rows below it is the
  // weapon's state that hides it.
  rig->isCameraAimEnabled = false;
  // The view matters as much as the weapon: a reload hides the crosshair in first person but not
  // in top-down. An aimed grenade or launcher hides it even in top-down, where aiming alone would
  // not.
  struct Case {
    const char* what;
    TypeOfAttack kind;
    bool blocked, reloading, aimed;
    CameraType view;
    bool shows;
  } cases[] = {
      {"ready", TypeOfAttack::Bullets, false, false, false, CameraType::FirstPerson, true},
      {"blocked hands", TypeOfAttack::Bullets, true, false, false, CameraType::FirstPerson, false},
      {"reloading", TypeOfAttack::Bullets, false, true, false, CameraType::FirstPerson, false},
      {"reloading in top-down", TypeOfAttack::Bullets, false, true, false, CameraType::TopDown, true},
      {"grenade aimed", TypeOfAttack::Grenade, false, false, true, CameraType::TopDown, false},
      {"launcher aimed", TypeOfAttack::GrenadeLauncher, false, false, true, CameraType::TopDown, false},
      {"grenade not aimed", TypeOfAttack::Grenade, false, false, false, CameraType::TopDown, true},
  };
  // Each row writes all the fields it depends on, so nothing carries over from the row before and
  // rows can be added or moved freely.
  for (const Case& k : cases) {
    weapon->current().AttackType = k.kind;
    weapon->DetectObject = k.blocked;
    weapon->isReloadEnabled = k.reloading;
    weapon->isAimEnabled = k.aimed;
    controller->TypeOfCamera = k.view;
    rig->ControlCrosshair();
    EXPECT_EQ(shown(), k.shows) << k.what;
  }
}

TEST_F(Crosshair, OfferedPickUpsCarsBareHandsAndTheLockedMouseViewHideIt) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  rig->ControlCrosshair();
  // The starting point must be a visible crosshair. Each cause below is then undone before the
  // next is tried, since two at once would let one hide the failure of the other.
  ASSERT_TRUE(shown());
  inventory->enablePickUpTooltip = true;
  rig->ControlCrosshair();
  EXPECT_FALSE(shown());
  EXPECT_TRUE(ui->CharacterUI.PickupImage->node().activeSelf());  // the pick-up indicator instead
  inventory->enablePickUpTooltip = false;
  rig->ControlCrosshair();
  EXPECT_FALSE(ui->CharacterUI.PickupImage->node().activeSelf());
  controller->inCar = true;
  rig->ControlCrosshair();
  EXPECT_FALSE(shown());
  controller->inCar = false;
  controller->TypeOfCamera = CameraType::TopDown;
  // Top-down would show the crosshair at this point, so it is the locked camera alone that hides
  // it.
  controller->CameraParameters.lockCamera = true;
  rig->ControlCrosshair();
  EXPECT_FALSE(shown());  // the cursor aims there
  EXPECT_TRUE(display().cursorVisible());
  EXPECT_EQ(display().cursorLockMode(), engine::CursorLockMode::Confined);
  controller->CameraParameters.lockCamera = false;
  // Finds the entry in hand through the current slot and that slot's current weapon. It is a
  // reference, so the write below changes the inventory itself. Both indices must be valid: a
  // negative one would turn into a huge number in the cast.
  auto& entry = inventory->slots[static_cast<size_t>(inventory->currentSlot)]
                    .weaponSlotInGame[static_cast<size_t>(inventory->slots[static_cast<size_t>(inventory->currentSlot)].currentWeaponInSlot)];
  entry.fistAttack = true;
  rig->ControlCrosshair();
  EXPECT_FALSE(shown());
}

TEST_F(Crosshair, APauseHidesItAndFreesTheCursor) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  rig->ControlCrosshair();
  // Normal play keeps the cursor locked and hidden; checking this first proves that the pause is
  // what frees it.
  EXPECT_EQ(display().cursorLockMode(), engine::CursorLockMode::Locked);
  EXPECT_FALSE(display().cursorVisible());
  controller->isPause = true;
  rig->canUseCursorInPause = true;
  rig->ControlCrosshair();
  EXPECT_FALSE(shown());
  EXPECT_EQ(display().cursorLockMode(), engine::CursorLockMode::None);
  EXPECT_TRUE(display().cursorVisible());
  // The pause and its cursor permission are both taken back, so the open inventory alone must hide
  // the crosshair and show the cursor.
  controller->isPause = false;
  rig->canUseCursorInPause = false;
  inventory->inventoryIsOpened = true;
  rig->ControlCrosshair();
  EXPECT_FALSE(shown());
  EXPECT_TRUE(display().cursorVisible());
}

TEST_F(Crosshair, ItsColourFollowsWhatTheViewRestsOn) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  Node* other = world.createNode("Other");
  other->transform().setPosition({0, 1.6f, 5});
  // With its centre 5 ahead and a side of 1, the near face is 4.5 from the camera placed below, at
  // the same height. The attack distance of 3 used later falls short of it.
  other->add<engine::BoxCollider>()->size = {1, 1, 1};
  auto* otherCharacter = other->add<Controller>();
  // The second character is only a target, so its own frame is kept from running.
  otherCharacter->setEnabled(false);
  rig->transform().setPosition({0, 1.6f, 0});
  rig->transform().setRotation(engine::Quaternion::identity());
  // The collider and the camera were placed by hand with no frame run since, so physics is brought
  // up to date before the view is tested against it.
  syncPhysics();
  auto middle = [&] { return ui->CharacterUI.middleCrosshairPart->color; };
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::red());  // another character, of no team
  EXPECT_EQ(ui->CharacterUI.topCrosshairPart->color, Color::red());
  controller->multiplayerTeam = otherCharacter->multiplayerTeam = Teams::FirstTeam;
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::green());  // a teammate in reach
  weapon->current().attackDistance = 3;
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::white());  // out of reach
  controller->multiplayerTeam = otherCharacter->multiplayerTeam = Teams::Null;
  otherCharacter->health = 0;
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::white());  // not alive
  // The attack distance is still 3, short of the box at 4.5. Red here therefore also shows that
  // the reach which turned a teammate white does not hold back the colour for a living opponent.
  otherCharacter->health = 100;
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::red());
  // Its character gone, what is left of the object does not colour the crosshair; a new one does.
  world.destroy(otherCharacter);
  // The frame lets the removal go through, but it also runs the rig, which may move the camera.
  // That is why the camera is put back and physics brought up to date again before the check.
  frames(1);
  rig->transform().setPosition({0, 1.6f, 0});
  rig->transform().setRotation(engine::Quaternion::identity());
  syncPhysics();
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::white());
  // The same box was just looked at and found to have no character. It must colour the crosshair
  // at once when it gets one, so an earlier miss may not be remembered.
  other->add<Controller>()->setEnabled(false);
  rig->ControlCrosshair();
  EXPECT_EQ(middle(), Color::red());
}

TEST_F(Crosshair, ThePiecesFollowTheSightAndTopDownShowsOnlyTheDot) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  auto& hud = ui->CharacterUI;
  struct Case {
    WeaponsHelper::CrosshairType sight;
    bool sides, upDown;
  } cases[] = {{WeaponsHelper::CrosshairType::OnePart, false, false},
               {WeaponsHelper::CrosshairType::TwoParts, true, false},
               {WeaponsHelper::CrosshairType::FourParts, true, true}};
  for (const Case& k : cases) {
    weapon->current().sightType = k.sight;
    rig->ControlCrosshair();
    EXPECT_TRUE(hud.middleCrosshairPart->node().activeSelf());
    EXPECT_TRUE(hud.middleCrosshairPart->node().get<engine::Outline>()->enabled());
    EXPECT_EQ(hud.leftCrosshairPart->node().activeSelf(), k.sides);
    EXPECT_EQ(hud.rightCrosshairPart->node().activeSelf(), k.sides);
    EXPECT_EQ(hud.topCrosshairPart->node().activeSelf(), k.upDown);
    EXPECT_EQ(hud.bottomCrosshairPart->node().activeSelf(), k.upDown);
  }
  // The last case used four parts, so all the side pieces are on at this point and top-down has to
  // switch them off itself.
  controller->TypeOfCamera = CameraType::TopDown;
  rig->ControlCrosshair();
  EXPECT_TRUE(hud.middleCrosshairPart->node().activeSelf());
  EXPECT_FALSE(hud.middleCrosshairPart->node().get<engine::Outline>()->enabled());
  // The list holds the addresses of the HUD's fields, hence the extra dereference before each
  // piece is reached.
  for (auto* part : {&hud.leftCrosshairPart, &hud.rightCrosshairPart, &hud.topCrosshairPart, &hud.bottomCrosshairPart})
    EXPECT_FALSE((*part)->node().activeSelf());
  // The top-down crosshair sits at the rig's offset.
  EXPECT_EQ(hud.crosshairMainObject->anchoredPosition, engine::Vector2(rig->CrosshairOffsetX, rig->CrosshairOffsetY));
}

TEST_F(Crosshair, ThePiecesSpreadWhileMovingAndFiring) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  weapon->current().sightType = WeaponsHelper::CrosshairType::FourParts;
  rig->currentCrosshairPositions = {};
  // No frames run here, so the time step is written by hand. At 1/60 a call, 120 calls give about
  // two seconds for the pieces to glide to their places; fewer could leave them short of the 0.1
  // tolerance.
  for (int i = 0; i < 120; ++i) {
    rig->ControlCrosshair();
    world.time().frameDelta = 1.0f / 60;
  }
  EXPECT_NEAR(rig->currentCrosshairPositions[1].y, 30, 0.1f);
  EXPECT_NEAR(ui->CharacterUI.topCrosshairPart->rect()->anchoredPosition.y, 30, 0.1f);
  // Attacking raises the multiplier to 1.5, so the resting offset of 30 grows to 30 * 1.5 = 45.
  // Entries 3 and 4 are opposite sides and must mirror each other.
  anim->setBool("Attack", true);
  for (int i = 0; i < 120; ++i) rig->ControlCrosshair();
  EXPECT_FLOAT_EQ(rig->crosshairMultiplier, 1.5f);
  EXPECT_NEAR(rig->currentCrosshairPositions[3].x, 45, 0.1f);
  EXPECT_NEAR(rig->currentCrosshairPositions[4].x, -45, 0.1f);
}

TEST_F(Crosshair, AnAimTextureTurnsTheLookSlowerAndTheScopeDrawsIntoItsLens) {
  controller->TypeOfCamera = CameraType::FirstPerson;
  weapon->useAimTexture = true;
  rig->isCameraAimEnabled = true;
  rig->SetSensitivity();
  // The aim texture cuts the first-person aim sensitivity to a tenth; this holds only while the
  // camera is aiming.
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, controller->CameraParameters.fpAimXMouseSensitivity / 10);
  weapon->useAimTexture = false;
  weapon->useScope = true;
  weapon->scopeDepth = 10;
  rig->isCameraAimEnabled = false;
  // A scope with no lens picture to draw into leaves the aim camera off (it would cover the screen).
  rig->DisableAimTextures();
  EXPECT_FALSE(rig->AimCamera->node().activeSelf());
  inventory->ScopeScreenTexture = std::make_shared<engine::RenderTexture>(64, 64);
  rig->DisableAimTextures();
  EXPECT_TRUE(rig->AimCamera->node().activeSelf());
  EXPECT_EQ(rig->AimCamera->targetTexture, inventory->ScopeScreenTexture);
  // Without a scope the aim camera must go off and also let go of the lens picture, so that no
  // target is left over from the scope.
  weapon->useScope = false;
  rig->DisableAimTextures();
  EXPECT_FALSE(rig->AimCamera->node().activeSelf());
  EXPECT_EQ(rig->AimCamera->targetTexture, nullptr);
}

TEST_F(Crosshair, DeepAimBorrowsFirstPersonUntilTheAimIsPutAway) {
  controller->TypeOfCamera = CameraType::ThirdPerson;
  // Three things come together for the borrowed view: third person, a weapon already aiming, and a
  // weapon that asks for the first-person camera.
  weapon->isAimEnabled = true;
  weapon->switchToFpCamera = true;
  rig->DeepAim();
  // The switch of view may finish after DeepAim() has returned, so two frames pass before it is
  // checked. The way back below is given the same time.
  frames(2);
  EXPECT_EQ(controller->TypeOfCamera, CameraType::FirstPerson);
  EXPECT_TRUE(rig->isDeepAimEnabled);
  EXPECT_TRUE(rig->isCameraAimEnabled);
  // The view key waits while the scope is up.
  controller->changeCameraTypeTimeout = 5;
  controller->ChangeCameraType();
  EXPECT_EQ(controller->TypeOfCamera, CameraType::FirstPerson);
  // The aim flag drops within the call, while the view returns only over the next frames.
  rig->Aim();  // puts the scope away
  EXPECT_FALSE(rig->isCameraAimEnabled);
  frames(2);
  EXPECT_EQ(controller->TypeOfCamera, CameraType::ThirdPerson);
  EXPECT_FALSE(rig->isDeepAimEnabled);
}

TEST_F(Crosshair, AReloadingWeaponOrOneStillPlacingItsHandsHoldsTheView) {
  // One value serves all three calls: the refused ones must not use it up, or the last call would
  // fail as well. That last call going through shows that 5 is enough, so the refusals come from
  // the weapon.
  controller->changeCameraTypeTimeout = 5;
  weapon->isReloadEnabled = true;
  controller->ChangeCameraType();
  EXPECT_EQ(controller->TypeOfCamera, CameraType::ThirdPerson);
  weapon->isReloadEnabled = false;
  weapon->setHandsPositionsAim = false;
  controller->ChangeCameraType();
  EXPECT_EQ(controller->TypeOfCamera, CameraType::ThirdPerson);
  weapon->setHandsPositionsAim = true;
  controller->ChangeCameraType();
  EXPECT_EQ(controller->TypeOfCamera, CameraType::FirstPerson);
  // The new view has the weapon place its hands afresh.
  EXPECT_TRUE(weapon->setHandsPositionsCrouch);
  EXPECT_TRUE(weapon->setHandsPositionsObjectDetection);
}

TEST_F(Crosshair, AnAimingWeaponLeavesThirdPersonForTopDownOnlyOnceItsAimIsDown) {
  // With first person switched off, the next view after third person is top-down.
  controller->CameraParameters.activeFP = false;
  controller->changeCameraTypeTimeout = 5;
  anim->setBool("HasWeaponTaken", true);  // so the weapon may lower its aim
  weapon->isAimEnabled = true;
  rig->isCameraAimEnabled = true;
  controller->ChangeCameraType();
  // The aim goes at once; the wait then switches to third person, where the character is.
  EXPECT_FALSE(weapon->isAimEnabled);
  frames(2);
  EXPECT_EQ(controller->TypeOfCamera, CameraType::ThirdPerson);
  // Set afresh for the second press. With no aim left to lower, this call changes the view
  // directly, and no frames are needed before the check.
  controller->changeCameraTypeTimeout = 5;
  controller->ChangeCameraType();
  EXPECT_EQ(controller->TypeOfCamera, CameraType::TopDown);
}

TEST_F(Crosshair, AMeleeWeaponTakesTheUpperBodyLayerOffInThirdPerson) {
  weapon->current().AttackType = TypeOfAttack::Melee;
  // The layer weight is set as the view changes, so each part leaves for view 1 and comes back to
  // 0 after altering the weapon. Without the round trip the weight would still reflect the old
  // setting.
  controller->ChangeCameraType(1);
  controller->ChangeCameraType(0);
  EXPECT_FLOAT_EQ(anim->layerWeight(2), 0.0f);
  weapon->current().AttackType = TypeOfAttack::Bullets;
  controller->ChangeCameraType(1);
  controller->ChangeCameraType(0);
  EXPECT_FLOAT_EQ(anim->layerWeight(2), 1.0f);
  // The attack type is still Bullets, which gave a weight of 1 just above, so the drop to 0 comes
  // from this flag alone.
  weapon->CurrentWeaponInfo[0].disableIkInNormalState = true;
  controller->ChangeCameraType(1);
  controller->ChangeCameraType(0);
  EXPECT_FLOAT_EQ(anim->layerWeight(2), 0.0f);
}

// A world with nothing but a camera and its rig, whose Controller is never set.
class RigAlone : public testing_support::WorldTest {
 protected:
  RigAlone() {
    engine::World::BuildScope scope(world);
    Node* cam = world.createNode("Camera");
    cam->add<engine::Camera>();
    rig = cam->add<CameraController>();
  }
  CameraController* rig = nullptr;
};

TEST_F(RigAlone, ARigWithNoCharacterStaysInertAfterItsOneLine) {
  // Each of these calls must return without touching the missing character, even before the test
  // has run a frame of its own.
  rig->Aim();
  rig->DeepAim();
  rig->ReloadParameters();
  rig->ControlCrosshair();
  rig->DisableAimTextures();
  rig->SetSensitivity();
  frames(5);
  // Six direct calls and five frames may report the missing link only once between them, so the
  // log is not flooded.
  EXPECT_EQ(log.count("Disconnect between camera and controller"), 1);
  EXPECT_FALSE(rig->isCameraAimEnabled);
  EXPECT_FALSE(rig->isDeepAimEnabled);
  for (const auto& line : log.lines()) {
    // Lines of other levels may appear freely; an error about anything else would mean that some
    // path went on without a character.
    if (line.level == engine::LogLevel::Error) {
      EXPECT_NE(line.text.find("Disconnect"), std::string::npos) << line.text;
    }
  }
}

}  // namespace
