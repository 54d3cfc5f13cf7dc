// The character's rig and its on-screen controls: the noise sphere and the look of the inventory
// screen's buttons.
#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"
#include "ui/UIManager.h"

namespace Brantwell::QFX::Scripts {

using engine::Node;
using engine::Vector3;

// ---- the noise sphere ----

void Helper::CreateNoiseCollider(Node* parent, Controller& script) {
  engine::World& world = parent ? parent->world() : script.world();
  Node* noise = world.createNode("Noise Collider");
  noise->setParent(parent, false);
  noise->transform().setLocalPosition(Vector3::zero());
  noise->transform().setLocalEulerAngles(Vector3::zero());
  // The AI's hearing looks for this layer by number.
  noise->layer = 12;
  auto* sphere = noise->add<engine::SphereCollider>();
  sphere->isTrigger = true;
  script.noiseCollider = sphere;
  auto* body = noise->add<engine::RigidBody>();
  body->useGravity = false;
  body->isKinematic = true;
}

// ---- on-screen buttons ----

void Helper::ChangeButtonColor(engine::Button* button, const engine::Color& color,
                               const std::shared_ptr<engine::Sprite>& sprite) {
  if (!button) return;
  if (button->transition == engine::Transition::ColorTint) {
    button->colors.normalColor = color;
  } else if (button->transition == engine::Transition::SpriteSwap && sprite) {
    if (auto* image = dynamic_cast<engine::Image*>(button->graphic())) image->sprite = sprite;
  }
}

void Helper::ChangeButtonColor(UIManager& uiManager, int slot, std::string_view type) {
  const auto& inventory = uiManager.CharacterUI.Inventory;
  if (slot < 0 || slot >= UIHelper::Inventory::kSlots) return;
  const auto index = static_cast<size_t>(slot);
  engine::Button* button = inventory.WeaponsButtons[index].get();
  if (!button) return;
  if (type == "norm")
    ChangeButtonColor(button, inventory.normButtonsColors[index], inventory.normButtonsSprites[index]);
  else
    ChangeButtonColor(button, button->colors.highlightedColor, button->spriteState.highlightedSprite);
}

}  // namespace Brantwell::QFX::Scripts
