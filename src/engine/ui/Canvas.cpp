/*
 * Works out which canvas heads a UI tree, how many screen pixels one canvas unit takes and how
 * large the canvas is in its own units. Scale questions climb to the root canvas, which takes its
 * factor from an enabled scaler on the same node. The UI service supplies the screen size, and
 * canvases join and leave its list as they are enabled and disabled.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

BR_DESCRIBE(Canvas) {
  d.field("renderMode", &Canvas::renderMode);
  d.field("sortOrder", &Canvas::sortOrder);
  d.field("pointerInput", &Canvas::pointerInput);
  d.field("camera", &Canvas::camera);
  d.field("planeDistance", &Canvas::planeDistance);
}

BR_DESCRIBE(CanvasScaler) {
  d.field("scaleMode", &CanvasScaler::scaleMode);
  d.field("scaleFactor", &CanvasScaler::scaleFactor);
  d.field("referenceResolution", &CanvasScaler::referenceResolution);
  d.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

bool Canvas::isRoot() const {
  for (const Node* n = node().parent(); n; n = n->parent())
    if (uiFind<Canvas>(*n)) return false;
  return true;
}

// Keeps climbing after a match, so the outermost canvas wins; with none above, the answer is this
// canvas itself.
Canvas* Canvas::rootCanvas() {
  Canvas* top = this;
  for (const Node* n = node().parent(); n; n = n->parent())
    if (auto* c = uiFind<Canvas>(*n)) top = c;
  return top;
}

Vector2 Canvas::screenSize() const { return const_cast<World&>(world()).service<UiSystem>().screenSize(); }

float Canvas::scaleFactor() const {
  // Recurses only once, since the canvas returned has no canvas above it.
  if (!isRoot()) return const_cast<Canvas*>(this)->rootCanvas()->scaleFactor();
  if (!isScreenSpace()) return 1.0f;
  return rootScaleFactor(screenSize());
}

float Canvas::rootScaleFactor(Vector2 screen) const {
  if (!isScreenSpace()) return 1.0f;
  const CanvasScaler* s = uiFind<CanvasScaler>(node());
  if (!s || !s->enabled()) return 1.0f;
  float f = s->factorFor(screen);
  // size() divides by this factor, so zero, negative and NaN results are replaced by 1.
  return f > 0.0f ? f : 1.0f;
}

Vector2 Canvas::size() const {
  // A 1600x1200 screen at factor 2 gives a canvas of 800x600 units.
  if (isScreenSpace()) return screenSize() / scaleFactor();
  const UiRect* r = node().get<UiRect>();
  return r ? r->sizeDelta : Vector2{100.0f, 100.0f};
}

void Canvas::onEnable() { world().service<UiSystem>().addCanvas(*this); }

void Canvas::onDisable() {
  if (auto* s = world().findService<UiSystem>()) s->removeCanvas(*this);
}

float CanvasScaler::factorFor(Vector2 screen) const {
  if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  const Memo& m = memo_;
  // Every input of the power formula must match exactly, so changing a field from code or resizing
  // the screen takes effect on the next call with nothing to invalidate. scaleFactor is not
  // compared because the constant mode has already returned.
  if (m.valid && m.screen.x == screen.x && m.screen.y == screen.y && m.reference.x == referenceResolution.x &&
      m.reference.y == referenceResolution.y && m.match == matchWidthOrHeight)
    return m.factor;
  memo_ = {true, screen, referenceResolution, matchWidthOrHeight,
           scaleWithScreenSize(screen, referenceResolution, matchWidthOrHeight)};
  return memo_.factor;
}

float CanvasScaler::scaleWithScreenSize(Vector2 screen, Vector2 reference, float match) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
  float m = mathf::clamp01(match);
  // For a 1600x900 screen and an 800x600 reference the ratios are 2 and 1.5: match 0 gives 2,
  // match 1 gives 1.5 and match 0.5 gives about 1.73.
  return std::pow(screen.x / reference.x, 1.0f - m) * std::pow(screen.y / reference.y, m);
}

}  // namespace engine
