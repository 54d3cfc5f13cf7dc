#pragma once
// Interactive controls: the shared part (interactable, state, colour-tint or sprite-swap look
// of a target widget) and the button.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Sprite;
class Widget;

enum class Transition { None, ColorTint, SpriteSwap };
enum class ControlState { Normal, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
  BR_RECORD(ColorBlock)
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5f};
  float colorMultiplier = 1.0f;
  // Seconds of real time (the UI keeps working while game time stands still).
  float fadeDuration = 0.1f;

  // The colour of a state, times the multiplier (each channel capped at 1).
  Color colorFor(ControlState s) const;
};

struct SpriteState {
  BR_RECORD(SpriteState)
  std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

class Control : public Component, public PointerReceiver {
  BR_COMPONENT(Control)
 public:
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  // The widget whose look follows the state; null: the widget on this node.
  Ref<Widget> targetGraphic;

  Widget* graphic() const;
  // Disabled (not interactable) > Pressed (down and inside) > Highlighted (pointer inside) >
  // Selected > Normal.
  ControlState state() const;
  bool isPointerInside() const { return pointerInside_ > 0; }
  bool isPointerDown() const { return pointerDown_; }
  bool isSelected() const;
  // Makes this the selected control of the UI (the previous one is deselected).
  void select();
  // Jumps to the look of the current state (no fade).
  void applyLookNow();

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

  bool wantsPointer(PointerEventType type) const override;
  void onPointer(const PointerEvent& e) override;

  // Called by the UI when the selection moves to or away from this control.
  virtual void onSelect() {}
  virtual void onDeselect() {}

 protected:
  // Events after the state bookkeeping; only while active.
  virtual void onControlPointer(const PointerEvent&) {}
  virtual bool wantsExtra(PointerEventType) const { return false; }

 private:
  void applyLook(bool instant);

  int pointerInside_ = 0;  // pointers over it (mouse and touches)
  bool pointerDown_ = false;
  ControlState shown_ = ControlState::Normal;
  bool lookApplied_ = false;
  // Colour fade of the target widget's tint.
  Color fadeFrom_ = Color::white(), fadeTo_ = Color::white();
  float fadeTime_ = 0.0f, fadeLength_ = 0.0f;
  bool fading_ = false;
};

class Button : public Control {
  BR_COMPONENT(Button)
 public:
  UiEvent onClick;
  // A finished click: runs onClick when the button is active and interactable.
  void click();

 protected:
  void onControlPointer(const PointerEvent& e) override;
  bool wantsExtra(PointerEventType t) const override { return t == PointerEventType::Click; }
};

}  // namespace engine
