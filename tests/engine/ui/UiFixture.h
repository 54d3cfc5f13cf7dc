#pragma once
// A headless world with a screen-space canvas and helpers to place widgets and move the mouse.
#include <string>

#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "support/TestWorld.h"

namespace ui_test {

class UiTest : public testing_support::WorldTest {
 protected:
  UiTest() { ui().setScreenSize({800, 600}); }

  engine::UiSystem& ui() { return world.service<engine::UiSystem>(); }

  // A screen canvas with one canvas unit per pixel.
  engine::Canvas* canvas(const std::string& name = "Canvas", int sortOrder = 0) {
    engine::Node* n = world.createNode(name);
    engine::uiRectOf(*n);
    auto* c = n->add<engine::Canvas>();
    c->sortOrder = sortOrder;
    return c;
  }

  // A node with a rect anchored at the parent's lower-left corner, pivot lower-left: x, y are
  // pixels from the parent's corner.
  engine::Node* box(engine::Node* parent, const std::string& name, float x, float y, float w, float h) {
    engine::Node* n = world.createNode(name, parent);
    auto& r = engine::uiRectOf(*n);
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {x, y};
    r.sizeDelta = {w, h};
    return n;
  }

  engine::Image* image(engine::Node* parent, const std::string& name, float x, float y, float w, float h) {
    return box(parent, name, x, y, w, h)->add<engine::Image>();
  }

  engine::Button* button(engine::Node* parent, const std::string& name, float x, float y, float w, float h) {
    engine::Node* n = box(parent, name, x, y, w, h);
    n->add<engine::Image>();
    return n->add<engine::Button>();
  }

  void mouseTo(engine::Vector2 p) {
    world.input().feedMousePosition(p);
    frames(1);
  }
  void mouseDown(engine::Vector2 p) {
    world.input().feedMousePosition(p);
    world.input().feedMouseButton(0, true);
    frames(1);
  }
  void mouseUp(engine::Vector2 p) {
    world.input().feedMousePosition(p);
    world.input().feedMouseButton(0, false);
    frames(1);
  }
  void mouseClick(engine::Vector2 p) {
    mouseDown(p);
    mouseUp(p);
  }
  engine::Node* hit(engine::Vector2 p) {
    engine::Widget* w = ui().raycast(p);
    return w ? &w->node() : nullptr;
  }
};

}  // namespace ui_test
