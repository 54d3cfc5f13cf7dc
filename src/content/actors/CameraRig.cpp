#include "content/actors/CameraRig.h"

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace content {

using Brantwell::QFX::Scripts::CameraController;
using Brantwell::QFX::Scripts::Controller;
using engine::Node;

CameraController* buildCameraRig(engine::World& w, Controller& character, const engine::Color& background) {
  engine::World::BuildScope scope(w);
  Node* player = &character.node();

  Node* cameraNode = w.createNode("Camera", player);
  cameraNode->setTag("MainCamera");
  auto* camera = cameraNode->add<engine::Camera>();
  camera->clearFlags = engine::ClearFlags::SolidColor;
  camera->backgroundColor = background;
  camera->fieldOfView = 55;
  // Close enough for first person at the eyes.
  camera->nearClipPlane = 0.1f;

  // Scopes and aim textures draw through this one; it stays off until a weapon aims with it.
  Node* aimNode = w.createNode("AimCamera", cameraNode);
  auto* aim = aimNode->add<engine::Camera>();
  aim->depth = 2;
  // The same sky behind what it shows as the main camera's.
  aim->clearFlags = camera->clearFlags;
  aim->backgroundColor = background;
  aim->fieldOfView = 20;
  aim->nearClipPlane = 0.1f;

  // Between the eyes and a little in front of the face.
  Node* anchor = w.createNode("CameraPosition", player);

  auto* rig = cameraNode->add<CameraController>();
  rig->Controller = &character;
  rig->Camera = camera;
  rig->AimCamera = aim;
  rig->CameraPosition = anchor;
  auto& o = rig->CameraOffset;
  // Over the right shoulder, 3.5 m back while standing (the orbit widens when walking).
  o.normCameraOffsetX = 0.45f;
  o.normCameraOffsetY = 0.05f;
  o.normDistance = 1.5f;
  o.aimCameraOffsetX = 0.55f;
  o.aimCameraOffsetY = 0.1f;
  o.aimDistance = 2.6f;
  // Top-down is high but not overhead, with the character low on the screen: the boss comes up
  // the road from 20 m ahead and stands several metres tall, so the view must reach that far.
  // Free: 40 degrees down, 15 m from the character (5 m out from its pivot), lifted 4.5 m in
  // the view's own up. Locked: 15 m up, 10 m behind, 38 degrees down.
  o.TopDownAngle = 50;
  o.TD_Distance = -5;
  o.tdCameraOffsetY = 4.5f;
  o.TDLockCameraDistance = 5;
  o.tdLockCameraOffsetY = -10;
  o.tdLockCameraAngle = 38;
  o.cameraObjPos = {0, 0.13f, 0.12f};

  character.thisCamera = cameraNode;
  character.CameraController = rig;
  return rig;
}

}  // namespace content
