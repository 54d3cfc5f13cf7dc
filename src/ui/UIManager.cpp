/*
 * Sets up the HUD once in onCreate, then works each frame in a fixed order: gamepad detection,
 * scope layout, frame rate, gamepad cursor. onCreate makes the two scope bars and stores the rect
 * they share with the scope image; LayoutScope relies on both and does nothing while that rect or
 * the image is unset. The cursor comes last, so it is shown or hidden by the gamepad state as it
 * stands after detection. The description at the end lists the fields that can be found by name.
 */
#include "ui/UIManager.h"

#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace Brantwell::QFX::Scripts {

engine::Button* UIManager::UiButton(int index) const {
  // The range test comes before the array access, which has no check of its own. Index 16 is the
  // last slot; 17 and -1 both give nullptr.
  if (index < 0 || index >= kButtonCount) return nullptr;
  return uiButtons[static_cast<size_t>(index)].get();
}

InputHelper::MobileStick UIManager::MoveStick() const {
  return {moveStick, moveStickOutline, moveStickRange, moveStickAlwaysVisible, fixedPosition};
}

// The camera stick shares the range and both options of the movement stick, so a change to
// moveStickRange alters the reach of both.
InputHelper::MobileStick UIManager::CameraStick() const {
  return {cameraStick, cameraStickOutline, moveStickRange, moveStickAlwaysVisible, fixedPosition};
}

void UIManager::onCreate() {
  engine::World& w = world();
  // 1.
  if (!w.findObjectOfType<engine::EventSystem>(true)) Helper::CreateEventManager(&node());
  // 2.
  if (engine::Image* scope = CharacterUI.aimPlaceholder.get()) {
    if (engine::Node* parent = scope->node().parent()) {
      // LayoutScope returns early while this is unset, so a scope image without a parent gets
      // neither bars nor layout.
      fillParentRect = &engine::uiRectOf(*parent);
      engine::UiRect* rect = nullptr;
      engine::Image* image = nullptr;
      UIHelper::CreateScopeFill("Left Scope Fill", parent, rect, image);
      leftScopeTextureFill = rect;
      leftFillImageComponent = image;
      // The same two variables serve both bars, so the left pair has to be stored before this
      // call.
      UIHelper::CreateScopeFill("Right Scope Fill", parent, rect, image);
      rightScopeTextureFill = rect;
      rightFillImageComponent = image;
      for (engine::UiRect* bar : {leftScopeTextureFill.get(), rightScopeTextureFill.get()})
        if (bar) bar->node().setActive(false);
    }
    scope->node().setActive(false);
  }
  // 3.
  node().name = Helper::CorrectName(node().name);
  // 4.
  projectSettings = w.resources().load<ProjectSettings>("Input");
  // 5.
  if (UIButtonsMainObject) UIButtonsMainObject->setActive(false);
  if (grid) grid->node().setActive(false);
  for (auto& marker : CharacterUI.hitMarkers)
    if (marker) marker->node().setActive(false);
  // (6 to 8: the framework's game manager, the options screen and the minimap, in scenes that
  // carry them.)
}

void UIManager::onFrame() {
  // 2.
  if (projectSettings) InputHelper::CheckGamepad(useGamepad, *projectSettings);
  // 4.
  LayoutScope();
  // 5.
  CountFrame(world().time().unscaledDelta);
  // 6.
  if (gamepadCursor) {
    // The cursor stays hidden in these two menus just as it does with no menu open.
    const bool menu = currentMenuType != "null" && currentMenuType != "characters" && currentMenuType != "createRoom";
    const bool shown = useGamepad && menu && currentButton;
    // Compared first so that setActive is called only on a change, not every frame.
    if (gamepadCursor->node().activeSelf() != shown) gamepadCursor->node().setActive(shown);
  }
}

void UIManager::LayoutScope() {
  engine::Image* scope = CharacterUI.aimPlaceholder.get();
  engine::UiRect* parent = fillParentRect.get();
  if (!scope || !parent) return;
  engine::UiRect& square = engine::uiRectOf(scope->node());
  // One walk from the canvas down to the parent; the square, its child, is laid out from there
  // (each rect read walks from the canvas down by itself).
  const engine::UiFrame parentFrame = engine::frameOf(parent->node());
  // The parent's frame describes the square only while it is a direct child. Once it sits
  // elsewhere, its own rect is read and set without the frame.
  const bool fromParent = parentFrame && scope->node().parent() == &parent->node();
  const engine::Rect area = parentFrame ? parentFrame.local : parent->rect();
  const engine::Vector2 size =
      fromParent ? engine::childFrame(parentFrame, scope->node(), &square).local.size() : square.size();
  const float h = size.y;
  // Only the width is written, and only when it differs from the parent's height; the square keeps
  // its height h, which also places the inner edges of the bars.
  if (size.x != area.height) {
    if (fromParent) square.setSize({area.height, h}, parentFrame);
    else square.setSize({area.height, h});
  }
  // Each bar is laid out from the parent's pivot, as the parent's own rect is.
  auto place = [&](engine::UiRect* bar, float x0, float x1) {
    if (!bar) return;
    // With both anchors on one point, sizeDelta is the bar's full size, and the pivot at its
    // corner makes anchoredPosition that corner.
    bar->setAnchors(parent->pivot, parent->pivot);
    bar->pivot = {0, 0};
    bar->anchoredPosition = {x0, area.y};
    bar->sizeDelta = {x1 - x0, area.height};
  };
  // For a 1920 by 1080 parent with a centred pivot and h of 1080, the left bar runs from -960 to
  // -540 and the right one from 540 to 960.
  place(leftScopeTextureFill.get(), area.x, -h / 2);
  place(rightScopeTextureFill.get(), h / 2, area.x + area.width);
}

void UIManager::CountFrame(float dt) {
  ++frameCount_;
  deltaTime_ += dt;
  if (deltaTime_ > 1) {
    // 41 frames of 0.025 s gather 1.025 s, which gives a rate of 40. The count restarts at zero
    // while the 0.025 s past the second stays in deltaTime_.
    currentFrameRate = static_cast<float>(frameCount_) / deltaTime_;
    frameCount_ = 0;
    deltaTime_ -= 1;
  }
  // (The frame-rate label belongs to the options screen, in scenes that carry one.)
}

BR_DESCRIBE(UIManager) {
  using U = UIManager;
  d.field("CharacterUI", &U::CharacterUI);
  d.field("uiButtons", &U::uiButtons);
  d.field("moveStickRange", &U::moveStickRange);
  d.field("moveStickAlwaysVisible", &U::moveStickAlwaysVisible);
  d.field("fixedPosition", &U::fixedPosition);
  d.field("useMinimap", &U::useMinimap);
  d.field("UIButtonsMainObject", &U::UIButtonsMainObject);
  d.field("moveStick", &U::moveStick);
  d.field("moveStickOutline", &U::moveStickOutline);
  d.field("cameraStick", &U::cameraStick);
  d.field("cameraStickOutline", &U::cameraStickOutline);
  d.field("gamepadCursor", &U::gamepadCursor);
  d.field("grid", &U::grid);
  d.field("useGamepad", &U::useGamepad);
  d.field("currentMenuType", &U::currentMenuType);
  d.field("lastMenuType", &U::lastMenuType);
  d.field("allButtonsInCurrentMenu", &U::allButtonsInCurrentMenu);
  d.field("currentButton", &U::currentButton);
  d.field("targetPosition", &U::targetPosition);
  d.field("projectSettings", &U::projectSettings);
  d.field("currentFrameRate", &U::currentFrameRate);
  d.field("leftScopeTextureFill", &U::leftScopeTextureFill);
  d.field("rightScopeTextureFill", &U::rightScopeTextureFill);
  d.field("fillParentRect", &U::fillParentRect);
  d.field("leftFillImageComponent", &U::leftFillImageComponent);
  d.field("rightFillImageComponent", &U::rightFillImageComponent);
}

}  // namespace Brantwell::QFX::Scripts
