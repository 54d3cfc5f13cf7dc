// The character's creation, start and initialisation, and its type description.
#include "character/Controller.h"

#include "engine/anim/AnimController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "camera/CameraController.h"
#include "character/FixedTouchField.h"
#include "character/ProjectSettings.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavObstacle.h"
#include "character/PhysicsQueries.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;

// ---- creation and start ----

void Controller::onCreate() {
  // The roster receives a raw pointer to this character, so onDestroy must take it out again.
  world().service<CharacterRoster>().add(this);
  if (multiplayerStatsBackground) multiplayerStatsBackground->setActive(false);
  if (healthBarImage) healthBarImage->node().setActive(false);
  if (nickNameText) nickNameText->node().setActive(false);
  inventoryManager = node().get<InventoryManager>();
  // The link back to the character is made at creation, ahead of the first frame, where the
  // inventory gets initialised.
  if (inventoryManager) inventoryManager->Controller = this;
  eventSystem = world().findObjectOfType<engine::EventSystem>(true);
}

void Controller::onDestroy() { world().service<CharacterRoster>().remove(this); }

// Runs the full initialisation once: character first, then inventory, then camera rig. The health
// bar comes after it because the UI manager may only be found, or created, inside
// InitializeParameters.
void Controller::onFirstFrame() {
  Helper::ManageBodyColliders(BodyParts, *this);
  if (BodyObjects.TopBody && !ColliderToObjectsDetection)
    ColliderToObjectsDetection = world().createNode("ColliderToCheckObjects", BodyObjects.TopBody);
  // Registration with the scene's AI area comes with the AI areas.
  if (firstSceneStart) {
    InitializeParameters();
    if (inventoryManager) inventoryManager->InitializeParameters(true);
    if (CameraController) CameraController->InitializeParameters();
    // Cleared only after all three initialisations, since InitializeParameters reads it to decide
    // whether to run its one-time part. From here on, onEnable does the resetting.
    firstSceneStart = false;
  }
  if (UIManager && UIManager->CharacterUI.HealthBar) {
    UIManager->CharacterUI.HealthBar->setFillAmount(1);
    UIManager->CharacterUI.HealthBar->color = engine::Color::green();
  }
}

// While firstSceneStart is set this returns, leaving the first initialisation to onFirstFrame. A
// later enable stops running routines before resetting, so old ones do not work on the fresh
// state, and the inventory is told with false that this is not the first start.
void Controller::onEnable() {
  if (isCharacterInLobby || firstSceneStart) return;
  stopAllRoutines();
  InitializeParameters();
  if (inventoryManager) {
    inventoryManager->stopAllRoutines();
    inventoryManager->InitializeParameters(false);
  }
}

// ---- A: initialisation ----

void Controller::ChooseView() {
  // Keeps the requested view if it is active; otherwise takes the first active one in the order
  // first person, top-down, third person. With TopDown requested but only activeTP on, the result
  // is ThirdPerson.
  const auto& p = CameraParameters;
  auto topDown = [&] {
    // The same rule as step 3 of SwitchCamera: without constant aim or a locked camera, top-down
    // is stored as ThirdPerson plus the emulation flag. The two places must agree, or a character
    // would start in a different mode from the one it gets by switching.
    if (p.alwaysTDAim || p.lockCamera) {
      TypeOfCamera = CameraType::TopDown;
    } else {
      TypeOfCamera = CameraType::ThirdPerson;
      emulateTDModeLikeTP = true;
    }
  };
  if (p.activeFP && TypeOfCamera == CameraType::FirstPerson) return;
  if (p.activeTP && TypeOfCamera == CameraType::ThirdPerson) return;
  if (p.activeTD && TypeOfCamera == CameraType::TopDown) return topDown();
  if (p.activeFP) {
    TypeOfCamera = CameraType::FirstPerson;
  } else if (p.activeTD) {
    topDown();
  } else if (p.activeTP) {
    TypeOfCamera = CameraType::ThirdPerson;
  } else {
    // With no view active, TypeOfCamera keeps the value it had and initialisation carries on after
    // the pause.
    engine::Log::error("Please select any active camera view.");
    engine::Log::debuggerPause();
  }
}

// Has two parts. The first runs only while firstSceneStart is set and gathers components, UI and
// helper objects. The rest runs on each call and restores posture, animation, capsule and view, so
// anything that must be fresh after a re-enable belongs there.
void Controller::InitializeParameters() {
  if (firstSceneStart) {
    projectSettings = world().resources().load<ProjectSettings>("Input");
    // Cleared before ChooseView, which only ever sets the flag and never clears it.
    emulateTDModeLikeTP = false;
    // A character without damage sounds gets no audio source from here, so audioSource may stay
    // null.
    if (!damageSounds.empty()) {
      audioSource = node().get<engine::AudioSource>();
      if (!audioSource) audioSource = node().add<engine::AudioSource>();
    }
    ChooseView();
    // Remembers the starting health. Being in the one-time part, it is not overwritten when a hurt
    // character is enabled again.
    healthPercent = health;
    anim = node().get<engine::AnimController>();
    // Scenes run by the framework's game manager hand the character its UI manager; this game
    // has none, so the character is the local one and finds its UI manager itself.
    ActiveCharacter = true;
    // Has to come before the phone buttons and the health text below, which both use the UI
    // manager.
    FindUIManager();
    if (!projectSettings) {
      // Input stays off; gravity and landing still run.
      engine::Log::error("<color=red>Missing component</color> [Project Settings]. Please reimport this kit.");
      engine::Log::debuggerPause();
    }
    characterMover = node().get<engine::CharacterMover>();
    if (!characterMover) characterMover = node().add<engine::CharacterMover>();
    // Agents path around the character: a carving capsule on the navigation mesh.
    if (!CharacterSync && !node().get<engine::NavObstacle>()) {
      // A height of 2 around a centre at y 1 spans 0 to 2, from the node's origin upwards. The
      // radius matches the 0.35 given to the mover further down. A character with CharacterSync,
      // or one that already has an obstacle, gets none.
      auto* obstacle = node().add<engine::NavObstacle>();
      obstacle->shape = engine::NavObstacleShape::Capsule;
      obstacle->carving = true;
      obstacle->center = {0, 1, 0};
      obstacle->radius = 0.35f;
      obstacle->height = 2;
    }
    AdjustmentScene = false;
    if (UIManager) {
      // The phone's buttons act for the keys; elsewhere they stay away.
      const bool mobile = UIHelper::IsMobile(world(), projectSettings.get());
      // The answer is used twice: phones get their buttons wired and shown, and other platforms
      // have the whole button group hidden.
      if (mobile) UIHelper::SetMobileButtons(*this);
      if (UIManager->UIButtonsMainObject) UIManager->UIButtonsMainObject->setActive(mobile);
      if (mobile && !interactionWithCars)
        if (engine::Button* vehicle = UIManager->UiButton(Scripts::UIManager::kVehicle)) vehicle->node().setActive(false);
    }
    startRoutine(MeasureHeights());
    if (DirectionObject) DirectionObject->transform().setLocalEulerAngles(CharacterOffset.directionObjRotation);
    if (handDirectionObject)
      handDirectionObject->transform().setLocalEulerAngles(CharacterOffset.handsDirectionObjRotation);
    if (!isRemoteCharacter) Helper::ChangeLayersRecursively(&node(), "Character");
    // An existing noise collider is kept. The remote test comes after creation so that a collider
    // made just now is switched off as well.
    if (!noiseCollider) Helper::CreateNoiseCollider(&node(), *this);
    if (isRemoteCharacter && noiseCollider) noiseCollider->node().setActive(false);
  }

  // Refreshed on each initialisation, as health may have changed since the text was last written.
  if (UIManager && UIManager->CharacterUI.Health) UIManager->CharacterUI.Health->text = HealthText(health);

  // Must happen before ChangeCameraType below. If isCrouch were still set, its first-person branch
  // would add CrouchHeight to the centre that is about to be set.
  isCrouch = isSprint = isJump = false;
  restsOnGround_ = false;
  MoveVector = engine::Vector3::zero();
  currentDamageSoundsDelay = static_cast<float>(playDamageSoundsDelay);

  if (anim) {
    anim->rebind();
    if (characterAnimatorController) {
      // A new override set is built over the base graph each time, so clips replaced in the
      // previous set do not carry over. ClipOverrides is sized from the set's count before
      // getOverrides fills it.
      newController = std::make_shared<engine::AnimOverrides>(characterAnimatorController);
      anim->setGraph(newController);
      ClipOverrides = Helper::AnimationClipOverrides(newController->overridesCount());
      newController->getOverrides(ClipOverrides);
    }
    if (TypeOfCamera == CameraType::FirstPerson) anim->play("Walk", 0);
  }
  // The camera rig under the character, when the scene named none.
  if (!thisCamera || !CameraController)
    for (Scripts::CameraController* rig : world().findObjectsOfType<Scripts::CameraController>(true))
      if (rig->node().parent() == &node()) {
        // Only a direct child of the character counts, and the first one found wins. The two
        // references are set as a pair, so if either was missing both now point to the same rig.
        CameraController = rig;
        thisCamera = &rig->node();
        break;
      }

  defaultGravity = currentGravity = PhysicsQueries::Gravity(world()).y;
  if (characterMover) {
    engine::Vector3 c = characterMover->center;
    // The offset is stored with the opposite sign: a CharacterHeight of -1.1 puts the centre at
    // 1.1. defaultCharacterCenter must hold the same value, because the view code copies it back
    // into the capsule.
    characterMover->center = {c.x, -CharacterOffset.CharacterHeight, c.z};
    defaultCharacterCenter = -CharacterOffset.CharacterHeight;
    characterMover->skinWidth = 0.01f;
    characterMover->height = 1;
    characterMover->radius = 0.35f;
    characterMover->slopeLimit = 90;
  }
  // Passing the same type twice applies the current view in full. SwitchCamera would not do here:
  // it returns when the types are equal and would first clear the emulation flag that ChooseView
  // may have set. It also needs the capsule and rig prepared above.
  CharacterHelper::ChangeCameraType(TypeOfCamera, TypeOfCamera, *this);
  // Set after the view is applied, because ChangeCameraType writes this flag too and decides
  // isAlwaysTpAimEnabled, which is read here.
  if (anim)
    anim->setBool("Movement in All Directions",
                  TypeOfCamera == CameraType::ThirdPerson &&
                      (movementType == CharacterHelper::MovementType::AllDirections || isAlwaysTpAimEnabled));
  // A remote character stops here: its camera is not switched on, no controls are bound and it
  // does not get the Player tag.
  if (isRemoteCharacter) return;
  if (thisCamera) thisCamera->setActive(true);
  BindControls();
  if (CameraController) {
    // ChangeCameraType sets these limits only when it enters first person. Here they are set for
    // the other views as well.
    CameraController->maxMouseAbsolute = middleAngleX + CameraParameters.fpXLimitMax;
    CameraController->minMouseAbsolute = middleAngleX + CameraParameters.fpXLimitMin;
  }
  node().setTag("Player");
}

// Tries the reference already held, then the scene, then a copy of the template. Each step runs
// only if the one before found nothing.
void Controller::FindUIManager() {
  if (!UIManager) UIManager = world().findObjectOfType<Scripts::UIManager>(true);
  if (!UIManager) {
    if (engine::Node* ui = world().resources().loadTemplate("UI Manager")) {
      engine::Node* copy = world().instantiate(*ui);
      UIManager = copy->get<Scripts::UIManager>();
    }
  }
  // Still null if the template is missing or carries no UIManager, which is why the code elsewhere
  // tests the pointer before use.
  if (!UIManager) return;
  // (The multiplayer and single-player menus, which this game's template does not carry, would
  // be hidden here.)
  auto& hud = UIManager->CharacterUI;
  // The order matters: ActivateAll comes last so that what it shows is not hidden again by
  // DisableAll.
  hud.Inventory.ActivateAll();
  hud.DisableAll();
  hud.ActivateAll(UIManager->useMinimap);
}

// Ties each name to a member so that it can be reached by string. The strings repeat the member
// names exactly, odd spellings included, so renaming a member and its string together changes what
// outside users of the name must ask for.
BR_DESCRIBE(Controller) {
  using C = Controller;
  d.field("characterMover", &C::characterMover);
  // A value given here does not last: onCreate replaces it with whatever the node itself carries.
  d.field("inventoryManager", &C::inventoryManager);
  d.field("CharacterSync", &C::CharacterSync);
  // Unlike inventoryManager, a reference given here is kept; FindUIManager searches only when it
  // is empty.
  d.field("UIManager", &C::UIManager);
  d.field("interactionWithCars", &C::interactionWithCars);
  d.field("eventSystem", &C::eventSystem);
  d.field("audioSource", &C::audioSource);
  d.field("multiplayerTeam", &C::multiplayerTeam);
  d.field("canKillOthers", &C::canKillOthers);
  // Acts as a request. ChooseView may replace it if that view is not active, or turn TopDown into
  // emulated third person.
  d.field("TypeOfCamera", &C::TypeOfCamera);
  d.field("PreviousTypeOfCamera", &C::PreviousTypeOfCamera);
  d.field("CameraParameters", &C::CameraParameters);
  d.field("movementType", &C::movementType);
  d.field("anim", &C::anim);
  d.field("FeetAudioSource", &C::FeetAudioSource);
  d.field("CharacterOffset", &C::CharacterOffset);
  d.field("FPSpeed", &C::FPSpeed);
  d.field("TPSpeed", &C::TPSpeed);
  d.field("TDSpeed", &C::TDSpeed);
  d.field("TPspeedOffset", &C::TPspeedOffset);
  d.field("health", &C::health);
  d.field("CrouchIdleNoise", &C::CrouchIdleNoise);
  d.field("CrouchMovementNoise", &C::CrouchMovementNoise);
  d.field("SprintMovementNoise", &C::SprintMovementNoise);
  d.field("MovementNoise", &C::MovementNoise);
  d.field("IdleNoise", &C::IdleNoise);
  d.field("bodyRotationUpLimit_y", &C::bodyRotationUpLimit_y);
  d.field("bodyRotationDownLimit_y", &C::bodyRotationDownLimit_y);
  d.field("bodyRotationUpLimit_x", &C::bodyRotationUpLimit_x);
  d.field("bodyRotationDownLimit_x", &C::bodyRotationDownLimit_x);
  d.field("defaultHeight", &C::defaultHeight);
  d.field("changeCameraTypeTimeout", &C::changeCameraTypeTimeout);
  d.field("currentCharacterControllerCenter", &C::currentCharacterControllerCenter);
  d.field("speedDivider", &C::speedDivider);
  d.field("headMultiplier", &C::headMultiplier);
  d.field("bodyMultiplier", &C::bodyMultiplier);
  d.field("handsMultiplier", &C::handsMultiplier);
  d.field("legsMultiplier", &C::legsMultiplier);
  d.field("changeSprintStateTimeout", &C::changeSprintStateTimeout);
  d.field("noiseRadius", &C::noiseRadius);
  d.field("CurrentSpeed", &C::CurrentSpeed);
  d.field("characterTag", &C::characterTag);
  d.field("CrouchHeight", &C::CrouchHeight);
  // Recomputed from CharacterOffset on each initialisation when there is a mover, so an earlier
  // value does not survive.
  d.field("defaultCharacterCenter", &C::defaultCharacterCenter);
  d.field("middleAngleX", &C::middleAngleX);
  d.field("currentNavMeshArea", &C::currentNavMeshArea);
  d.field("bodyLimit", &C::bodyLimit);
  d.field("smoothHandsMovement", &C::smoothHandsMovement);
  d.field("oneShotOneKill", &C::oneShotOneKill);
  d.field("ActiveCharacter", &C::ActiveCharacter);
  d.field("isRemoteCharacter", &C::isRemoteCharacter);
  d.field("activeJump", &C::activeJump);
  d.field("isPause", &C::isPause);
  d.field("DebugMode", &C::DebugMode);
  d.field("AdjustmentScene", &C::AdjustmentScene);
  d.field("SmoothCameraWhenMoving", &C::SmoothCameraWhenMoving);
  d.field("CameraFollowCharacter", &C::CameraFollowCharacter);
  d.field("hasMoveButtonPressed", &C::hasMoveButtonPressed);
  d.field("emulateTDModeLikeTP", &C::emulateTDModeLikeTP);
  d.field("onNavMesh", &C::onNavMesh);
  d.field("inGrass", &C::inGrass);
  d.field("currentGrassID", &C::currentGrassID);
  d.field("inCar", &C::inCar);
  d.field("isAlwaysTpAimEnabled", &C::isAlwaysTpAimEnabled);
  d.field("BodyObjects", &C::BodyObjects);
  d.field("IKVariables", &C::IKVariables);
  d.field("BodyParts", &C::BodyParts);
  d.field("DirectionObject", &C::DirectionObject);
  d.field("handDirectionObject", &C::handDirectionObject);
  d.field("ColliderToObjectsDetection", &C::ColliderToObjectsDetection);
  // If this and CameraController are both given, the search for a rig under the character is
  // skipped.
  d.field("thisCamera", &C::thisCamera);
  d.field("CameraController", &C::CameraController);
  d.field("noiseCollider", &C::noiseCollider);
  d.field("BloodHoles", &C::BloodHoles);
  d.field("additionalHitEffects", &C::additionalHitEffects);
  d.field("damageSounds", &C::damageSounds);
  d.field("healthBarImage", &C::healthBarImage);
  d.field("nickNameText", &C::nickNameText);
  d.field("multiplayerStatsBackground", &C::multiplayerStatsBackground);
  d.field("blipRawImage", &C::blipRawImage);
  d.field("blipMainTexture", &C::blipMainTexture);
  d.field("blipMultiplayerTexture", &C::blipMultiplayerTexture);
  d.field("blipDeathTexture", &C::blipDeathTexture);
  // Overwritten in the one-time part by the settings loaded under the name "Input", even when that
  // load finds nothing.
  d.field("projectSettings", &C::projectSettings);
  d.field("MoveDirection", &C::MoveDirection);
  d.field("directionVector", &C::directionVector);
  d.field("MoveVector", &C::MoveVector);
  d.field("BodyLocalEulerAngles", &C::BodyLocalEulerAngles);
  d.field("RotationAngle", &C::RotationAngle);
  d.field("CurrentRotation", &C::CurrentRotation);
  d.field("multiplayerNickname", &C::multiplayerNickname);
  d.field("isObstacle", &C::isObstacle);
  d.field("CanMove", &C::CanMove);
  d.field("isSprint", &C::isSprint);
  d.field("isJump", &C::isJump);
  d.field("isCrouch", &C::isCrouch);
  d.field("flyingUp", &C::flyingUp);
  d.field("crouchTimeOut", &C::crouchTimeOut);
  d.field("firstSceneStart", &C::firstSceneStart);
  d.field("clickMoveButton", &C::clickMoveButton);
  d.field("SmoothIKSwitch", &C::SmoothIKSwitch);
  d.field("JumpPosition", &C::JumpPosition);
  d.field("hipsAngleX", &C::hipsAngleX);
  d.field("spineAngleX", &C::spineAngleX);
  d.field("headHeight", &C::headHeight);
  d.field("currentGravity", &C::currentGravity);
  d.field("defaultGravity", &C::defaultGravity);
  d.field("newJumpHeight", &C::newJumpHeight);
  d.field("healthPercent", &C::healthPercent);
  d.field("checkOnNavMeshTimer", &C::checkOnNavMeshTimer);
  d.field("currentDamageSoundsDelay", &C::currentDamageSoundsDelay);
  d.field("playDamageSoundsDelay", &C::playDamageSoundsDelay);
  d.field("smoothHandsMovementValue", &C::smoothHandsMovementValue);
  d.field("angleBetweenCharacterAndCamera", &C::angleBetweenCharacterAndCamera);
  d.field("touchId", &C::touchId);
  d.field("currentAnimatorLayer", &C::currentAnimatorLayer);
  d.field("CheckCollisionVector", &C::CheckCollisionVector);
  d.field("MobileMoveStickDirection", &C::MobileMoveStickDirection);
  d.field("MobileTouchjPointA", &C::MobileTouchjPointA);
  d.field("MobileTouchjPointB", &C::MobileTouchjPointB);
  d.field("isCharacterInLobby", &C::isCharacterInLobby);
  d.field("setHandsAfterJumpTimeout", &C::setHandsAfterJumpTimeout);
  d.field("FixedM", &C::FixedM);
  d.method("InitializeParameters", &C::InitializeParameters);
  d.method("Jump", &C::Jump);
  d.method("ActivateSprint", &C::ActivateSprint);
  d.method("DeactivateSprint", &C::DeactivateSprint);
  d.method("ActivateCrouch", &C::ActivateCrouch);
  d.method("DeactivateCrouch", &C::DeactivateCrouch);
  d.method("ChangeMovementType", &C::ChangeMovementType);
  d.method("PlayStepSound", &C::PlayStepSound);
  // The method is overloaded, so the signature in angle brackets picks which one is meant; a bare
  // &C::ChangeCameraType would be ambiguous. Both versions share one name and differ only in their
  // parameter.
  d.method<void()>("ChangeCameraType", &C::ChangeCameraType);
  d.method<void(int)>("ChangeCameraType", &C::ChangeCameraType);
  // The boss's and the pursuers' strikes arrive by name.
  d.method<void(float)>("Damage", &C::Damage);
}

}  // namespace Brantwell::QFX::Scripts
