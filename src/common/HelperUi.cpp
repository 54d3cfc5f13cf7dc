// Canvases, the event system and plain UI elements built in code (minimap, blips, markers).
#include "common/Helper.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

using engine::Node;

namespace Brantwell::QFX::Scripts {

namespace {

Node* newChild(std::string_view name, Node* parent) {
  // A null parent puts the node into the current world as a root.
  engine::World& world = parent ? parent->world() : engine::World::current();
  Node* node = world.createNode(std::string(name));
  // Built in place under the parent: local placement starts at zero, not at the world origin.
  if (parent) node->setParent(parent, false);
  return node;
}

}  // namespace

// Makes a canvas drawn over the whole screen. Size is the layout's design resolution, not a pixel
// size: with 1920 by 1080, a 3840 by 2160 screen shows everything twice as large.
engine::Canvas* Helper::NewCanvas(std::string_view name, const engine::Vector2& size, Node* parent) {
  Node* node = newChild(name, parent);
  engine::uiRectOf(*node);
  auto* canvas = node->add<engine::Canvas>();
  canvas->renderMode = engine::CanvasMode::ScreenOverlay;
  canvas->pointerInput = true;
  auto* scaler = node->add<engine::CanvasScaler>();
  scaler->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = size;
  return canvas;
}

// Makes a canvas that stands in the scene. It gets no scaler, since its size comes from its
// transform and not from the screen.
engine::Canvas* Helper::NewCanvas(std::string_view name, Node* parent) {
  Node* node = newChild(name, parent);
  engine::uiRectOf(*node);
  auto* canvas = node->add<engine::Canvas>();
  canvas->renderMode = engine::CanvasMode::World;
  canvas->pointerInput = true;
  return canvas;
}

// Creates a new event system on each call, without looking for one that already exists.
engine::EventSystem* Helper::CreateEventManager(Node* parent) {
  Node* node = newChild("EventSystem", parent);
  node->transform().setLocalPosition(engine::Vector3::zero());
  node->transform().setLocalEulerAngles(engine::Vector3::zero());
  return node->add<engine::EventSystem>();
}

// Position is relative to the element's anchors, and sizeDelta is the plain width and height only
// while those anchors coincide.
Node* Helper::NewUIElement(std::string_view name, Node* parent, const engine::Vector2& position,
                           const engine::Vector2& size, const engine::Vector3& scale) {
  Node* node = newChild(name, parent);
  auto& rect = engine::uiRectOf(*node);
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
  node->transform().setLocalScale(scale);
  // Only this node gets the UI layer; children added later need their own.
  node->layer = engine::layers::kUI;
  return node;
}

}  // namespace Brantwell::QFX::Scripts
