// Cameras, marker objects, materials and lines built in code.
#include <cmath>

#include "common/Helper.h"
#include "engine/physics/Primitives.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

using engine::Camera;
using engine::Node;
using engine::Vector3;

namespace Brantwell::QFX::Scripts {

namespace {

// A null parent falls back to the current world, so every builder below accepts one. With a
// parent, the new node is created in the same world as the node it is then attached to.
engine::World& worldOf(const Node* parent) { return parent ? parent->world() : engine::World::current(); }

// Parents the node and puts it exactly on the parent's origin.
void placeAtOrigin(Node& node, Node* parent) {
  // Without a parent the node stays a root, and the zero position below is then the world origin.
  // Scale is not set here: NewObject sets its marker's size before calling.
  if (parent) node.setParent(parent, false);
  node.transform().setLocalPosition(Vector3::zero());
  node.transform().setLocalRotation(engine::Quaternion::identity());
}

// Turns a layer name into a one-bit mask. An unknown name gives 0, and a zero mask makes the name
// overloads below change nothing and LayerCullingIncludes answer false.
int layerBit(std::string_view layer) {
  int n = engine::layers::nameToLayer(layer);
  // Layer 12 gives 1 << 12 = 4096. The shift is done on an unsigned value and the number is cut to
  // 0..31, so it stays within the width of the mask.
  return n < 0 ? 0 : static_cast<int>(1u << (n & 31));
}

}  // namespace

// ---- camera culling ----

void Helper::CameraExtensions::LayerCullingShow(Camera& cam, int layerMask) { cam.cullingMask |= layerMask; }
void Helper::CameraExtensions::LayerCullingShow(Camera& cam, std::string_view layer) { LayerCullingShow(cam, layerBit(layer)); }
// Clears only the bits named in the mask: hiding 6 (layers 1 and 2) from a culling mask of 7
// leaves 1.
void Helper::CameraExtensions::LayerCullingHide(Camera& cam, int layerMask) { cam.cullingMask &= ~layerMask; }
void Helper::CameraExtensions::LayerCullingHide(Camera& cam, std::string_view layer) { LayerCullingHide(cam, layerBit(layer)); }
// Flips each named bit on its own, so a mask of several layers can show some and hide others: 5 ^
// 6 = 3.
void Helper::CameraExtensions::LayerCullingToggle(Camera& cam, int layerMask) { cam.cullingMask ^= layerMask; }
void Helper::CameraExtensions::LayerCullingToggle(Camera& cam, std::string_view layer) {
  LayerCullingToggle(cam, layerBit(layer));
}

// One shared bit is enough: mask 6 against a culling mask of 4 leaves 4 and counts as included,
// though layer 1 is not drawn.
bool Helper::CameraExtensions::LayerCullingIncludes(const Camera& cam, int layerMask) {
  return (layerMask & cam.cullingMask) > 0;
}
bool Helper::CameraExtensions::LayerCullingIncludes(const Camera& cam, std::string_view layer) {
  return LayerCullingIncludes(cam, layerBit(layer));
}

// Unlike the two-argument form this sets a state rather than flipping it, so repeating a call with
// the same isOn changes nothing more.
void Helper::CameraExtensions::LayerCullingToggle(Camera& cam, int layerMask, bool isOn) {
  bool included = LayerCullingIncludes(cam, layerMask);
  if (!included && isOn)
    LayerCullingShow(cam, layerMask);
  else if (included && !isOn)
    LayerCullingHide(cam, layerMask);
}
void Helper::CameraExtensions::LayerCullingToggle(Camera& cam, std::string_view layer, bool isOn) {
  LayerCullingToggle(cam, layerBit(layer), isOn);
}

// ---- cameras ----

Helper::ClipPlanePoints Helper::NearPoints(const Vector3& pos, const Camera& camera) {
  // Uses the camera's present rotation; the overload below takes another facing.
  return NearPoints(pos, camera, camera.transform().rotation());
}

// Gives the four corners of the near plane as they would be with the camera at pos and turned to
// facing. The camera supplies only its lens values; its own position is not read.
Helper::ClipPlanePoints Helper::NearPoints(const Vector3& pos, const Camera& camera, const engine::Quaternion& facing) {
  const float n = camera.nearClipPlane;
  // The field of view is the full vertical angle in degrees, so it is halved and turned into
  // radians. At 60 degrees and a near plane of 1, halfHeight is tan(30) = 0.577, and an aspect of
  // 16:9 makes halfWidth 1.026.
  const float halfHeight = n * std::tan(camera.fieldOfView * 0.5f * 0.017453292f);
  const float halfWidth = halfHeight * camera.aspect();
  const Vector3 right = facing * Vector3::right() * halfWidth, up = facing * Vector3::up() * halfHeight,
                forward = facing * Vector3::forward() * n;
  ClipPlanePoints points;
  points.LowerRight = pos + right - up + forward;
  points.LowerLeft = pos - right - up + forward;
  points.UpperRight = pos + right + up + forward;
  points.UpperLeft = pos - right + up + forward;
  return points;
}

// Tests the node's position as a single point, so neither its size nor anything standing in
// between counts. A null node or camera gives false.
bool Helper::canSeeObject(const Node* go, const Camera* camera) {
  if (!go || !camera) return false;
  return engine::insideAllPlanes(camera->frustumPlanes(), go->transform().position());
}

Camera* Helper::NewCamera(std::string_view name, Node* parent, std::string_view type) {
  Node* node = worldOf(parent).createNode(std::string(name));
  auto* camera = node->add<Camera>();
  // Only "GameManager" keeps the camera's default settings; with any other type it becomes an
  // overlay that draws one layer.
  if (type != "GameManager") {
    camera->cullingMask = 1 << OverlayLayer;
    camera->depth = 1.0f;
    // Clearing depth alone keeps the colours already on the screen, so the overlay is added to the
    // picture instead of replacing it.
    camera->clearFlags = engine::ClearFlags::DepthOnly;
    camera->nearClipPlane = 0.01f;
  }
  placeAtOrigin(*node, parent);
  return camera;
}

// ---- objects, materials, lines ----

Node* Helper::NewObject(Node* parent, std::string_view name, engine::PrimitiveType type, const engine::Color& color,
                        float size, CubeSolid) {
  engine::World& world = worldOf(parent);
  Node* node = nullptr;
  {
    // The marker is never drawn, not even for its first frame.
    engine::World::BuildScope scope(world);
    node = engine::createSolidPrimitive(world, type, std::string(name));
    if (auto* renderer = node->get<engine::MeshRenderer>()) {
      renderer->setEnabled(false);
      // The colour's own alpha is dropped: red (1, 0, 0, 1) becomes (1, 0, 0, 0). With the Fade
      // blending that NewMaterial selects, such a surface adds nothing to the picture.
      renderer->setSharedMaterial(NewMaterial({color.r, color.g, color.b, 0.0f}));
    }
  }
  // Size is given in hundredths of a unit: 5 gives a local scale of 0.05 on each axis.
  node->transform().setLocalScale(Vector3::one() * (size / 100.0f));
  placeAtOrigin(*node, parent);
  ChangeLayersRecursively(node, "Character");
  return node;
}

// Makes an empty node without mesh or collider, but places and layers it just like the marker
// above.
Node* Helper::NewObject(Node* parent, std::string_view name) {
  Node* node = worldOf(parent).createNode(std::string(name));
  placeAtOrigin(*node, parent);
  ChangeLayersRecursively(node, "Character");
  return node;
}

// Each call makes a new material, so recolouring one object's material leaves the others alone.
// Fade mode is set here because the colour's alpha has to take part in blending.
std::shared_ptr<engine::Material> Helper::NewMaterial(const engine::Color& color) {
  auto material = std::make_shared<engine::Material>(engine::shaders::kStandard);
  material->name = "Standard";
  material->setColor(color);
  ChangeShaderMode::ChangeRenderMode(*material, ChangeShaderMode::BlendMode::Fade);
  return material;
}

void Helper::ChangeShaderMode::ChangeRenderMode(engine::Material& material, BlendMode blendMode) {
  struct Row {
    int src, dst, zWrite;
    bool alphaTest, alphaBlend, alphaPremultiply;
    int queue;
  };
  // Blend factors: 0 zero, 1 one, 5 source alpha, 10 one minus source alpha.
  static constexpr Row kRows[] = {
      {1, 0, 1, false, false, false, -1},     // Opaque
      {1, 0, 1, true, false, false, 2450},    // Cutout
      {5, 10, 0, false, true, false, 3000},   // Fade
      {1, 10, 0, false, false, true, 3000},   // Transparent
  };
  // The enum's number is the row index, so the order of kRows has to match the values of
  // BlendMode. A number outside the table leaves the material as it was.
  const int mode = static_cast<int>(blendMode);
  if (mode < 0 || mode >= static_cast<int>(std::size(kRows))) return;
  const Row& row = kRows[mode];
  // For Fade, factors 5 and 10 mix by alpha: at 0.25 the result is a quarter of the surface and
  // three quarters of what lies behind it.
  material.setInt("_SrcBlend", row.src);
  material.setInt("_DstBlend", row.dst);
  material.setInt("_ZWrite", row.zWrite);
  // Keywords are switched off as well as on. Otherwise a material going from Cutout to Fade would
  // keep its alpha test.
  auto keyword = [&material](std::string_view k, bool on) {
    if (on)
      material.enableKeyword(k);
    else
      material.disableKeyword(k);
  };
  keyword("_ALPHATEST_ON", row.alphaTest);
  keyword("_ALPHABLEND_ON", row.alphaBlend);
  keyword("_ALPHAPREMULTIPLY_ON", row.alphaPremultiply);
  material.setRenderQueue(row.queue);
}

void Helper::SetLineRenderer(engine::LineRenderer*& lineRenderer, Node* parent,
                             std::shared_ptr<engine::Material> trailMaterial) {
  // Cleared first, so a null parent leaves the caller with null and not with an older line.
  lineRenderer = nullptr;
  if (!parent) return;
  engine::LineRenderer* line = nullptr;
  {
    // Set up before it is enabled, so it never shows for a frame.
    engine::World::BuildScope scope(parent->world());
    line = parent->add<engine::LineRenderer>();
    // The line is still disabled when this method returns; whoever wants it drawn has to enable
    // it.
    line->setEnabled(false);
  }
  line->widthMultiplier = 0.1f;
  line->setSharedMaterial(std::move(trailMaterial));
  // Only the number of points is set here, not their positions.
  line->setPositionCount(50);
  line->shadowCasting = engine::ShadowCasting::Off;
  line->receiveShadows = false;
  line->textureMode = engine::LineTextureMode::Stretch;
  // The curve is scaled by widthMultiplier, so the line widens from 0.05 at its start to 0.1 at
  // its end.
  line->widthCurve = engine::Curve({{0.0f, 0.5f}, {1.0f, 1.0f}});
  lineRenderer = line;
}

}  // namespace Brantwell::QFX::Scripts
