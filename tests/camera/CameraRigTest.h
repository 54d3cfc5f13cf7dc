/*
 * Builds the stage on which camera rig tests run and keeps pointers to its parts. A test calls
 * build() first, since the pointers are null until then and the other helpers use them. start()
 * then hands the character's look limits to the rig and initialises it, and connectPad() adds a
 * gamepad where one is needed. After that a test steps frames and compares the rig's pivot and
 * camera with the bones.
 */
#pragma once
// A small stage for the camera rig: a floor, a character with hips, spine and head bones and a
// still character component (its own frame is off, so only the rig moves things), and the rig
// on a camera under the character, as scenes place it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/physics/Primitives.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

namespace camera_test {

using namespace Brantwell::QFX::Scripts;
using CharacterHelper::CameraType;
using engine::Node;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// Folds an angle into the range above -180 up to and including 180. fmod keeps the sign and leaves
// less than a full turn, so one correction is enough: 350 becomes -10, -190 becomes 170, and -180
// becomes 180.
inline float signedAngle(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

struct RigOptions {
  CameraType view = CameraType::ThirdPerson;
  float yaw = 0;
  // When false, the camera has no parent and the rig no Controller; the character is still built
  // and still points to the rig.
  bool withCharacter = true;
  bool withAnchor = true;
  bool lockCamera = false;
};

class CameraRigTest : public testing_support::WorldTest {
 protected:
  Node* player = nullptr;
  Node* hips = nullptr;
  Node* spine = nullptr;
  Node* head = nullptr;
  Node* anchor = nullptr;
  Node* cameraNode = nullptr;
  Controller* character = nullptr;
  CameraController* rig = nullptr;
  engine::Camera* camera = nullptr;
  engine::AnimController* anim = nullptr;
  std::shared_ptr<ProjectSettings> settings;

  engine::Input& in() { return world.input(); }

  Node* box(const char* name, Vector3 centre, Vector3 size, int layer = 0) {
    Node* n = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, name);
    n->transform().setPosition(centre);
    n->transform().setLocalScale(size);
    n->layer = layer;
    return n;
  }

  // Parameters the rig reads, on a graph with no clips: nothing animates the bones.
  static engine::GraphRef graph() {
    auto g = std::make_shared<engine::AnimGraph>("rig test");
    g->addFloat("Horizontal");
    g->addFloat("Vertical");
    for (const char* b : {"Move", "TPS", "FPS", "TDS"}) g->addBool(b);
    g->addLayer("Base Layer");
    g->addLayer("FP Upper Body", 0);
    g->addLayer("TP Upper Body", 0);
    g->addLayer("Weapon Down", 0);
    return g;
  }

  void build(const RigOptions& o = {}) {
    // Centred half a unit below zero and one unit thick, so the top of the floor is at y = 0,
    // level with the player's root.
    box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    // Lives until build() returns, so the nodes, components and links below are all made inside
    // one scope; the floor is made before it.
    engine::World::BuildScope scope(world);
    const int characterLayer = engine::layers::nameToLayer("Character");
    player = world.createNode("Player");
    player->layer = characterLayer;
    player->transform().setEulerAngles({0, o.yaw, 0});
    hips = world.createNode("Hips", player);
    hips->transform().setLocalPosition({0, 1.0f, 0});
    spine = world.createNode("Spine", hips);
    spine->transform().setLocalPosition({0, 0.3f, 0});
    head = world.createNode("Head", spine);
    head->transform().setLocalPosition({0, 0.4f, 0});
    head->layer = engine::layers::nameToLayer("Head");
    anim = player->add<engine::AnimController>();
    anim->setGraph(graph());
    character = player->add<Controller>();
    // The character's own frame is not under test here.
    character->setEnabled(false);
    character->anim = anim;
    character->ActiveCharacter = true;
    character->TypeOfCamera = o.view;
    character->CameraParameters.lockCamera = o.lockCamera;
    character->BodyObjects.Hips = hips;
    character->BodyObjects.TopBody = spine;
    character->BodyObjects.Head = head;
    // These match the bones above: hips at 1.0, head at 1.0 + 0.3 + 0.4 = 1.7. Change them
    // together.
    character->defaultHeight = 1.0f;
    character->headHeight = 1.7f;
    settings = std::make_shared<ProjectSettings>();
    settings->gamepadSticksInProjectSettings[ProjectSettings::kStickMove] = InputHelper::GamepadSticks::LeftStick;
    settings->gamepadSticksInProjectSettings[ProjectSettings::kStickCamera] = InputHelper::GamepadSticks::RightStick;
    character->projectSettings = settings;

    cameraNode = world.createNode("Camera", o.withCharacter ? player : nullptr);
    cameraNode->setTag("MainCamera");
    camera = cameraNode->add<engine::Camera>();
    rig = cameraNode->add<CameraController>();
    if (o.withCharacter) rig->Controller = character;
    if (o.withAnchor) {
      anchor = world.createNode("CameraPosition", player);
      rig->CameraPosition = anchor;
    }
    // Set here so that expected positions do not hang on the component's defaults. The normal and
    // aim distances differ, 1.5 against 2.5, so a test can tell the two states apart.
    auto& off = rig->CameraOffset;
    off.normDistance = 1.5f;
    off.normCameraOffsetX = 0.5f;
    off.aimDistance = 2.5f;
    off.aimCameraOffsetX = 0.6f;
    off.cameraObjPos = {0, 0.1f, 0.1f};
    off.TD_Distance = 0;
    off.TDLockCameraDistance = 2;
    character->CameraController = rig;
    character->thisCamera = cameraNode;
  }

  // What the character's start does for the rig.
  void start() {
    // The limits are read from the character at this moment, so a test that changes its angles or
    // CameraParameters must do so before start().
    rig->maxMouseAbsolute = character->middleAngleX + character->CameraParameters.fpXLimitMax;
    rig->minMouseAbsolute = character->middleAngleX + character->CameraParameters.fpXLimitMin;
    rig->InitializeParameters();
  }

  // Needs build() for the settings it fills in. The frame it runs steps the whole world, not just
  // the input.
  void connectPad() {
    in().feedPadConnected("Test Pad");
    frames(1);
    InputHelper::InitializeGamepadButtons(*settings);
  }

  // Asked of the rig on each call, because build() never assigns MainCamera; it is not the
  // cameraNode pointer kept here.
  Node* pivot() const { return rig->MainCamera.get(); }
  Vector3 headAt() const { return head->transform().position(); }
};

}  // namespace camera_test
