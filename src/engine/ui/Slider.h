#pragma once
// A slider or progress bar: a value between minValue and maxValue shown by a fill rect (and an
// optional handle) whose anchors follow the value; dragging sets the value when interactable.
#include "engine/ui/Control.h"

namespace engine {

class UiRect;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Control {
  BR_COMPONENT(Slider)
 public:
  Ref<UiRect> fillRect;
  Ref<UiRect> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  UiFloatEvent onValueChanged;

  // Always within [min, max] (rounded with wholeNumbers), even after the bounds change.
  float value() const { return clampValue(value_); }
  // Stores the clamped value, moves the fill and runs onValueChanged when it changed.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  // 0 at minValue, 1 at maxValue.
  float normalizedValue() const;
  void setNormalizedValue(float t);

  // Moves the fill and handle anchors to the value.
  void updateVisuals();

  void onEnable() override;

 protected:
  void onControlPointer(const PointerEvent& e) override;
  bool wantsExtra(PointerEventType t) const override;

 private:
  float clampValue(float v) const;
  void set(float v, bool notify);
  void setFromPointer(Vector2 screen);

  float value_ = 0.0f;
};

}  // namespace engine
