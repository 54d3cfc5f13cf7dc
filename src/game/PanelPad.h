#pragma once
// The level's panels from a gamepad: while the start, pause, win or loss panel is up, the d-pad
// moves a highlight (an outline round the button) between the panel's buttons and the south
// button presses the highlighted one, through the same path as a click. It reads the pad with
// the frame's input, before the game, and takes the presses it answers: under a panel they are
// not also the character's (d-pad down would drop the weapon, south jump). A press goes down on
// the panel to count: a jump held as the level ends presses nothing.
#include "engine/core/World.h"
#include "engine/ui/Control.h"

class NewGameManager;

class PanelPad : public engine::Component {
  BR_COMPONENT(PanelPad)
 public:
  engine::Ref<NewGameManager> manager;
  engine::Color highlightColor{1.0f, 0.84f, 0.25f, 1.0f};
  // How far the outline reaches out from the button's edge, in canvas units.
  float highlightWidth = 5.0f;

  void onEnable() override;
  void onDisable() override;

  // The panel that is up (start first, then the end panels, then pause); nullptr in play.
  engine::Node* shownPanel() const;
  // The button the south button would press; nullptr when none is highlighted.
  engine::Button* highlighted() const { return highlighted_.get(); }

 private:
  void step();
  void highlight(engine::Button* button);
  // The nearest of the panel's buttons from the highlighted one in that screen direction.
  engine::Button* neighbour(const std::vector<engine::Button*>& buttons, engine::Vector2 direction) const;

  engine::Ref<engine::Node> panel_;
  engine::Ref<engine::Button> highlighted_;
  int hook_ = 0;
};
