/*
 * Keeps a number within a range and shows it through the anchors of a fill and a handle. A press
 * or drag becomes a fraction along the slider's axis, is mapped to the range and goes through the
 * same set as calls from code: clamp, store, move the visuals, then notify on a change. Reads
 * clamp again, so new bounds count at once for value(), while the anchors follow at the next
 * updateVisuals.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/ui/UiRect.h"

namespace engine {

BR_DESCRIBE_DERIVED(Slider, Control) {
  d.field("fillRect", &Slider::fillRect);
  d.field("handleRect", &Slider::handleRect);
  d.field("direction", &Slider::direction);
  d.field("minValue", &Slider::minValue);
  d.field("maxValue", &Slider::maxValue);
  d.field("wholeNumbers", &Slider::wholeNumbers);
  d.field("onValueChanged", &Slider::onValueChanged);
  d.property("value", &Slider::value, &Slider::setValue);
  d.property("normalizedValue", &Slider::normalizedValue, &Slider::setNormalizedValue);
}

namespace {
bool vertical(SliderDirection d) { return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
}  // namespace

// Sorts the bounds first, as minValue may be the larger one, and turns NaN into the lower bound.
float Slider::clampValue(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = mathf::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  // A range of almost no width has no usable fraction and reads 0.
  if (std::fabs(maxValue - minValue) < 1e-6f) return 0.0f;
  return mathf::inverseLerp(minValue, maxValue, value());
}

// Works for swapped bounds too: minValue 10, maxValue 0 and t 0.25 give 7.5.
void Slider::setNormalizedValue(float t) { setValue(mathf::lerpUnclamped(minValue, maxValue, mathf::clamp01(t))); }

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::set(float v, bool notify) {
  // Read through value(), so the comparison is with what callers saw under the current bounds, not
  // with the raw stored number.
  float old = value();
  value_ = clampValue(v);
  updateVisuals();
  if (notify && value_ != old) onValueChanged.invoke(value_);
}

void Slider::updateVisuals() {
  float t = normalizedValue();
  int axis = vertical(direction) ? 1 : 0;
  bool rev = reversed(direction);
  auto setAxis = [axis](Vector2& v, float x) { (axis ? v.y : v.x) = x; };
  if (UiRect* f = fillRect.get()) {
    // At t = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed. Anchors on the other axis
    // keep their values.
    setAxis(f->anchorMin, rev ? 1.0f - t : 0.0f);
    setAxis(f->anchorMax, rev ? 1.0f : t);
  }
  if (UiRect* h = handleRect.get()) {
    float at = rev ? 1.0f - t : t;
    setAxis(h->anchorMin, at);
    setAxis(h->anchorMax, at);
  }
}

void Slider::onEnable() {
  Control::onEnable();
  updateVisuals();
}

bool Slider::wantsExtra(PointerEventType t) const {
  return t == PointerEventType::BeginDrag || t == PointerEventType::Drag || t == PointerEventType::EndDrag;
}

void Slider::onControlPointer(const PointerEvent& e) {
  if (!interactable) return;
  if (e.type == PointerEventType::Down || e.type == PointerEventType::Drag) setFromPointer(e.position);
}

void Slider::setFromPointer(Vector2 screen) {
  // The area the fill (or handle) moves in: its parent's rect, else the slider's own.
  UiRect* area = nullptr;
  UiRect* part = fillRect ? fillRect.get() : handleRect.get();
  if (part && part->node().parent()) area = part->node().parent()->get<UiRect>();
  if (!area) area = node().get<UiRect>();
  if (!area) return;
  Rect r = area->screenRect();
  bool v = vertical(direction);
  float len = v ? r.height : r.width;
  // screenRect is empty outside a screen canvas, so this also stops there, before the division.
  if (len <= 0) return;
  float t = mathf::clamp01(((v ? screen.y - r.y : screen.x - r.x)) / len);
  // Mirrors updateVisuals: in an area from x = 100, 200 wide, a pointer at 150 gives 0.25, or 0.75
  // when reversed, which puts the handle under the pointer.
  if (reversed(direction)) t = 1.0f - t;
  setNormalizedValue(t);
}

}  // namespace engine
