#include "ui/UIManager.h"

#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"

namespace Brantwell::QFX::Scripts {

engine::Button* UIManager::UiButton(int index) const {
  if (index < 0 || index >= kButtonCount) return nullptr;
  return uiButtons[static_cast<size_t>(index)].get();
}

void UIManager::onCreate() { node().name = Helper::CorrectName(node().name); }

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
  d.field("useGamepad", &U::useGamepad);
  d.field("leftScopeTextureFill", &U::leftScopeTextureFill);
  d.field("rightScopeTextureFill", &U::rightScopeTextureFill);
  d.field("fillParentRect", &U::fillParentRect);
  d.field("leftFillImageComponent", &U::leftFillImageComponent);
  d.field("rightFillImageComponent", &U::rightFillImageComponent);
}

}  // namespace Brantwell::QFX::Scripts
