#pragma once
// A canvas is the root of a UI tree. Screen-space canvases cover the screen and take pointer
// input; world-space canvases are flat rects placed by their node's transform.
#include "engine/core/Component.h"
#include "engine/math/Rect.h"

namespace engine {

enum class CanvasMode { ScreenOverlay, ScreenCamera, World };

class Canvas : public Component {
  BR_COMPONENT(Canvas)
 public:
  CanvasMode renderMode = CanvasMode::ScreenOverlay;
  // Higher draws later (on top) and is hit first; overlays are above camera canvases.
  int sortOrder = 0;
  // Widgets on this canvas take pointer events (off: drawn, but clicks pass through).
  bool pointerInput = true;
  // The node carrying the camera for ScreenCamera and World canvases.
  Ref<Node> camera;
  float planeDistance = 100.0f;

  // True when no canvas sits above this one (nested canvases lay out as plain UI nodes).
  bool isRoot() const;
  Canvas* rootCanvas();
  bool isScreenSpace() const { return renderMode != CanvasMode::World; }
  // Screen pixels per canvas unit: the scaler's factor on this node, else 1.
  float scaleFactor() const;
  // The same for a canvas known to be a root, given the screen's pixels (the hit-test works
  // them out once for all its canvases).
  float rootScaleFactor(Vector2 screen) const;
  // Canvas units: the screen divided by the scale factor for screen-space canvases, the node's
  // UiRect size for world-space ones.
  Vector2 size() const;
  // Screen pixels of the UI service (display size).
  Vector2 screenSize() const;

  void onEnable() override;
  void onDisable() override;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// Works out the canvas scale factor on the same node as its canvas.
class CanvasScaler : public Component {
  BR_COMPONENT(CanvasScaler)
 public:
  ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;                       // ConstantPixelSize
  Vector2 referenceResolution{800.0f, 600.0f};   // ScaleWithScreenSize
  // 0 follows the width, 1 the height, in between a geometric blend of the two.
  float matchWidthOrHeight = 0.0f;

  float factorFor(Vector2 screen) const;
  // (w / refW)^(1 - match) * (h / refH)^match; 1 for degenerate sizes.
  static float scaleWithScreenSize(Vector2 screen, Vector2 reference, float match);

 private:
  // The last answer with what it was worked out from: the layout and the hit-test ask many
  // times a frame, and each answer costs two powers.
  struct Memo {
    bool valid = false;
    Vector2 screen, reference;
    float match = 0.0f, factor = 1.0f;
  };
  mutable Memo memo_;
};

}  // namespace engine
