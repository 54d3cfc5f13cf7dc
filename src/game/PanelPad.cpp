/*
 * Steers the level's panels by gamepad with one step per frame, hooked into the input phase while
 * the component is enabled. Each step finds the panel that is up, brings the stored panel and
 * highlight in line with it, then answers the d-pad and last the south button. That order matters:
 * the highlight is settled on a button of the current list before the moves and the press use it.
 * Highlight changes go through one method, which keeps the outline and the UI system's selection
 * together.
 */
#include "game/PanelPad.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/NewGameManager.h"

BR_DESCRIBE(PanelPad) {
  d.field("manager", &PanelPad::manager);
  d.field("highlightColor", &PanelPad::highlightColor);
  d.field("highlightWidth", &PanelPad::highlightWidth);
}

namespace {

using engine::Button;
using engine::Node;
using engine::PadButton;
using engine::Vector2;

bool shown(const engine::Ref<Node>& n) { return n && n->activeInHierarchy(); }

Vector2 centre(Button& b) { return engine::uiRectOf(b.node()).screenRect().center(); }

}  // namespace

Node* PanelPad::shownPanel() const {
  NewGameManager* m = manager.get();
  if (!m) return nullptr;
  for (const engine::Ref<Node>* p : {&m->StartGame, &m->WinPanel, &m->LosePanel, &m->PausePanel})
    if (shown(*p)) return p->get();
  return nullptr;
}

void PanelPad::onEnable() {
  // A hook_ of 0 means none is registered, so enabling twice cannot make the step run twice a
  // frame.
  if (!hook_) hook_ = world().addHook(engine::Phase::Input, [this] { step(); });
}

void PanelPad::onDisable() {
  if (hook_) world().removeHook(hook_);
  hook_ = 0;
  highlight(nullptr);
  panel_ = nullptr;
}

void PanelPad::step() {
  engine::Input& in = world().input();
  // A pad that is unplugged counts as no panel: the highlight goes, and it starts on the first
  // button again when the pad is back.
  Node* panel = in.padConnected() ? shownPanel() : nullptr;
  if (panel != panel_.get()) {
    // A panel that comes up starts on its first button, whatever was highlighted before.
    highlight(nullptr);
    panel_ = panel;
  }
  if (!panel) return;
  std::vector<Button*> buttons = panel->getAllInChildren<Button>();
  if (buttons.empty()) {
    highlight(nullptr);
    return;
  }
  if (std::find(buttons.begin(), buttons.end(), highlighted_.get()) == buttons.end()) highlight(buttons.front());

  struct Step {
    PadButton button;
    Vector2 direction;
  };
  for (const Step& s : {Step{PadButton::DpadUpButton, {0, 1}}, Step{PadButton::DpadDownButton, {0, -1}},
                        Step{PadButton::DpadLeftButton, {-1, 0}}, Step{PadButton::DpadRightButton, {1, 0}}}) {
    if (in.padButtonDown(s.button))
      if (Button* b = neighbour(buttons, s.direction)) highlight(b);
    // Taken even when no button lies that way, so a press at the panel's edge does not reach the
    // character either.
    in.takePadButton(s.button);
  }

  if (!in.padButtonDown(PadButton::SouthButton)) return;
  in.takePadButton(PadButton::SouthButton);
  std::string why;
  // Refused when something lies over the button (a host card) or it does not answer yet.
  if (!world().service<engine::UiSystem>().click(highlighted_->node(), why)) engine::Log::debug("panel pad: " + why);
  // The press may have closed the panel (or loaded another scene): no highlight is left behind.
  if (!panel_ || !panel_->activeInHierarchy()) {
    highlight(nullptr);
    panel_ = nullptr;
  }
}

Button* PanelPad::neighbour(const std::vector<Button*>& buttons, Vector2 direction) const {
  Button* from = highlighted_.get();
  if (!from) return nullptr;
  const Vector2 origin = centre(*from);
  Button* best = nullptr;
  float bestScore = 0;
  for (Button* b : buttons) {
    if (b == from) continue;
    // Going up, a button offset by (30, 100) has along 100 and across 30 and scores 160; one at
    // (0, 150) scores 150 and wins although it is farther away.
    const Vector2 d = centre(*b) - origin;
    const float along = Vector2::dot(d, direction);
    const float across = std::abs(d.x * direction.y - d.y * direction.x);
    // Within 45 degrees of the direction; straight ahead beats off to the side.
    if (along <= 0 || across > along) continue;
    const float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = b;
      bestScore = score;
    }
  }
  return best;
}

void PanelPad::highlight(Button* button) {
  Button* old = highlighted_.get();
  if (old == button) return;
  if (old)
    if (auto* outline = old->node().get<engine::Outline>()) outline->setEnabled(false);
  highlighted_ = button;
  auto& ui = world().service<engine::UiSystem>();
  if (!button) {
    // Clears the selection only while it is still the old button's; one that has since moved
    // elsewhere is left alone.
    if (old && ui.selected() == old) ui.setSelected(nullptr);
    return;
  }
  // The panels' buttons have no outline of their own: this one is the highlight's.
  auto* outline = button->node().get<engine::Outline>();
  if (!outline) outline = button->node().add<engine::Outline>();
  outline->effectColor = highlightColor;
  outline->effectDistance = {highlightWidth, -highlightWidth};
  outline->setEnabled(true);
  button->select();
}
