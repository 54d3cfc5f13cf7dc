/*
 * Turns pointer events and UI selection into a control state, shows that state on a widget and
 * runs a button's callback on a click. Pointer events only update flags and the selection; the
 * frame step then compares the resulting state with the one last shown and applies a new look when
 * they differ. A colour look either jumps or starts a fade that later frames carry on, while a
 * sprite look switches at once. Enabling applies the look without a fade, and disabling clears the
 * pointer flags and the look.
 */
#include "engine/ui/Control.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace engine {

BR_DESCRIBE_RECORD(ColorBlock) {
  d.field("normalColor", &Self::normalColor);
  d.field("highlightedColor", &Self::highlightedColor);
  d.field("pressedColor", &Self::pressedColor);
  d.field("selectedColor", &Self::selectedColor);
  d.field("disabledColor", &Self::disabledColor);
  d.field("colorMultiplier", &Self::colorMultiplier);
  d.field("fadeDuration", &Self::fadeDuration);
}

BR_DESCRIBE_RECORD(SpriteState) {
  d.field("highlightedSprite", &Self::highlightedSprite);
  d.field("pressedSprite", &Self::pressedSprite);
  d.field("selectedSprite", &Self::selectedSprite);
  d.field("disabledSprite", &Self::disabledSprite);
}

BR_DESCRIBE(Control) {
  d.field("interactable", &Control::interactable);
  d.field("transition", &Control::transition);
  d.field("colors", &Control::colors);
  d.field("spriteState", &Control::spriteState);
  d.field("targetGraphic", &Control::targetGraphic);
  d.method("Select", &Control::select);
}

BR_DESCRIBE_DERIVED(Button, Control) {
  d.field("onClick", &Button::onClick);
  d.method("Click", &Button::click);
}

Color ColorBlock::colorFor(ControlState s) const {
  Color c = normalColor;
  switch (s) {
    case ControlState::Normal: c = normalColor; break;
    case ControlState::Highlighted: c = highlightedColor; break;
    case ControlState::Pressed: c = pressedColor; break;
    case ControlState::Selected: c = selectedColor; break;
    case ControlState::Disabled: c = disabledColor; break;
  }
  c = c * colorMultiplier;
  // A channel of 0.8 with a multiplier of 1.5 would come to 1.2 and is held at 1.
  return {std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), std::min(c.a, 1.0f)};
}

// May return null when no target is set and the node has no widget, so callers check the result.
Widget* Control::graphic() const { return targetGraphic ? targetGraphic.get() : node().get<Widget>(); }

// The first match wins. Dragging a held pointer off the control ends Pressed, and bringing it back
// while still held restores it, because pointerDown_ stays set until Up.
ControlState Control::state() const {
  if (!interactable) return ControlState::Disabled;
  if (pointerDown_ && isPointerInside()) return ControlState::Pressed;
  if (isPointerInside()) return ControlState::Highlighted;
  if (isSelected()) return ControlState::Selected;
  return ControlState::Normal;
}

bool Control::isSelected() const {
  auto* ui = const_cast<World&>(world()).findService<UiSystem>();
  return ui && ui->selected() == this;
}

void Control::select() { world().service<UiSystem>().setSelected(this); }

void Control::applyLookNow() { applyLook(true); }

// Records the current state as shown, then brings the widget to it: a tint at once or by a fade
// that onFrame advances, or an override sprite.
void Control::applyLook(bool instant) {
  shown_ = state();
  lookApplied_ = true;
  Widget* g = graphic();
  if (!g) return;
  if (transition == Transition::ColorTint) {
    Color target = colors.colorFor(shown_);
    if (instant || colors.fadeDuration <= 0.0f) {
      g->setTint(target);
      // fadeTo_ is set even without a fade, because onFrame compares it with the wanted colour and
      // would otherwise apply the look again.
      fadeFrom_ = fadeTo_ = target;
      fading_ = false;
      return;
    }
    // Starting from the tint now on the widget lets a state change in the middle of a fade carry
    // on without a visible jump.
    fadeFrom_ = g->tint();
    fadeTo_ = target;
    fadeTime_ = 0.0f;
    fadeLength_ = colors.fadeDuration;
    fading_ = true;
    return;
  }
  // A fade begun under ColorTint must not keep tinting once another transition is in use.
  fading_ = false;
  if (transition == Transition::SpriteSwap) {
    if (auto* img = dynamic_cast<Image*>(g)) {
      // Stays null for Normal and for a state with no sprite assigned, which clears the override
      // left by the previous state.
      std::shared_ptr<Sprite> s;
      switch (shown_) {
        case ControlState::Highlighted: s = spriteState.highlightedSprite; break;
        case ControlState::Pressed: s = spriteState.pressedSprite; break;
        case ControlState::Selected: s = spriteState.selectedSprite; break;
        case ControlState::Disabled: s = spriteState.disabledSprite; break;
        case ControlState::Normal: break;
      }
      img->setOverrideSprite(std::move(s));
    }
  }
}

void Control::onEnable() { applyLook(true); }

void Control::onDisable() {
  // Presses and hovers are forgotten here, so a control that is enabled again does not start out
  // highlighted or pressed from an old pointer.
  pointerInside_ = 0;
  pointerDown_ = false;
  lookApplied_ = false;
  fading_ = false;
  // Leave the widget as it would look without this control.
  if (Widget* g = graphic()) {
    if (transition == Transition::ColorTint) g->setTint(Color::white());
    if (auto* img = dynamic_cast<Image*>(g)) img->setOverrideSprite(nullptr);
  }
}

void Control::onFrame() {
  // Fades run on real time: menus must answer while the game stands still.
  if (fading_) {
    fadeTime_ += world().time().unscaledDelta;
    // With a fade of 0.1 s, a frame of 0.025 s moves t by 0.25; a zero length counts as finished.
    float t = fadeLength_ > 0.0f ? fadeTime_ / fadeLength_ : 1.0f;
    if (Widget* g = graphic()) g->setTint(Color::lerp(fadeFrom_, fadeTo_, t));
    if (t >= 1.0f) fading_ = false;
  }
  ControlState s = state();
  // A colour changed by code (a button recoloured as selected) fades in like a state change.
  bool colourChanged = transition == Transition::ColorTint && colors.colorFor(s) != fadeTo_;
  // The first look after enabling jumps, later ones may fade. Comparing with the fade's target,
  // not the tint on screen, keeps a running fade from being restarted every frame.
  if (!lookApplied_ || s != shown_ || colourChanged) applyLook(!lookApplied_);
}

// The four events that drive the state are wanted by every control; anything else is up to the
// subclass, as Button does for Click.
bool Control::wantsPointer(PointerEventType type) const {
  switch (type) {
    case PointerEventType::Enter:
    case PointerEventType::Exit:
    case PointerEventType::Down:
    case PointerEventType::Up: return true;
    default: return wantsExtra(type);
  }
}

void Control::onPointer(const PointerEvent& e) {
  switch (e.type) {
    case PointerEventType::Enter: ++pointerInside_; break;
    // Held at 0 because an Exit can follow the reset in onDisable; at -1 the next Enter would only
    // reach 0 and show no highlight.
    case PointerEventType::Exit: pointerInside_ = std::max(0, pointerInside_ - 1); break;
    case PointerEventType::Down:
      // Recorded even when not interactable, so a control made interactable during the press shows
      // as pressed; only the selection depends on the flag.
      pointerDown_ = true;
      if (interactable) select();
      break;
    case PointerEventType::Up: pointerDown_ = false; break;
    default: break;
  }
  // Comes last so that a subclass handler sees the flags already updated for this event.
  onControlPointer(e);
}

void Button::click() {
  // Checked here and not in the pointer handler, so calls from code through the described Click
  // method obey the same rule.
  if (!isActiveAndEnabled() || !interactable) return;
  onClick.invoke();
}

void Button::onControlPointer(const PointerEvent& e) {
  if (e.type == PointerEventType::Click) click();
}

}  // namespace engine
