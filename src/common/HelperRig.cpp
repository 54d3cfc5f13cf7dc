// The character's rig and its on-screen controls: the body's hit colliders, the noise sphere,
// the look of the inventory screen's buttons and the wiring of the phone's buttons.
#include <functional>

#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Widgets.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "weapons/BodyPartCollider.h"
#include "weapons/WeaponsHelper.h"

namespace Brantwell::QFX::Scripts {

using engine::Node;
using engine::Vector3;

// ---- body colliders ----

void Helper::ManageBodyColliders(const std::vector<engine::Ref<Node>>& BodyParts, Controller& controller) {
  using Part = BodyPartCollider::BodyPart;
  // The position in BodyParts alone decides the kind of part: 0 and 1 are body, 2 is head, 3 to 6
  // are legs and 7 to 10 are hands. A list in another order would give limbs the wrong damage
  // multiplier.
  const struct {
    Part kind;
    float multiplier;
  } kinds[11] = {
      {Part::Body, controller.bodyMultiplier},   {Part::Body, controller.bodyMultiplier},
      {Part::Head, controller.headMultiplier},   {Part::Legs, controller.legsMultiplier},
      {Part::Legs, controller.legsMultiplier},   {Part::Legs, controller.legsMultiplier},
      {Part::Legs, controller.legsMultiplier},   {Part::Hands, controller.handsMultiplier},
      {Part::Hands, controller.handsMultiplier}, {Part::Hands, controller.handsMultiplier},
      {Part::Hands, controller.handsMultiplier},
  };
  // A shorter list is handled as far as it goes, and entries past the eleventh are ignored.
  const size_t n = BodyParts.size() < 11 ? BodyParts.size() : 11;
  for (size_t i = 0; i < n; ++i)
    ManageBodyCollider(BodyParts[i].get(), controller, static_cast<int>(kinds[i].kind), kinds[i].multiplier);
  // Has to follow the loop, since that is what adds the component looked up here. Of the parts
  // handled, only the first gets the flag; an empty list or a null first part sets none.
  if (n > 0 && BodyParts[0])
    if (auto* first = BodyParts[0]->get<BodyPartCollider>()) first->checkColliders = true;
}

// Adds a new BodyPartCollider on each call without looking for an existing one, so it is meant to
// run once per part. A null part is skipped, which lets the list above have gaps.
void Helper::ManageBodyCollider(Node* bodyPart, Controller& controller, int bodyPartType, float multiplier) {
  if (!bodyPart) return;
  auto* part = bodyPart->add<BodyPartCollider>();
  part->controller = &controller;
  part->bodyPart = static_cast<BodyPartCollider::BodyPart>(bodyPartType);
  part->damageMultiplayer = multiplier;
  // A kinematic body is not moved by forces, so the limb stays where its transform puts it. A part
  // without a rigid body gets none here.
  if (auto* body = bodyPart->get<engine::RigidBody>()) body->isKinematic = true;
}

// ---- the noise sphere ----

void Helper::CreateNoiseCollider(Node* parent, Controller& script) {
  // Without a parent the sphere goes into the controller's own world, not the current one.
  engine::World& world = parent ? parent->world() : script.world();
  Node* noise = world.createNode("Noise Collider");
  noise->setParent(parent, false);
  // Zeroed after parenting, so the sphere is centred on the parent.
  noise->transform().setLocalPosition(Vector3::zero());
  noise->transform().setLocalEulerAngles(Vector3::zero());
  // The AI's hearing looks for this layer by number.
  noise->layer = 12;
  auto* sphere = noise->add<engine::SphereCollider>();
  // A trigger reports overlaps but blocks nothing, so the noise sphere can pass through walls and
  // characters.
  sphere->isTrigger = true;
  // The controller gets the sphere for later use; its radius is not set here.
  script.noiseCollider = sphere;
  auto* body = noise->add<engine::RigidBody>();
  // Without gravity and kinematic, the body neither falls nor gets pushed away from its parent.
  body->useGravity = false;
  body->isKinematic = true;
}

// ---- IK markers ----

void Helper::CreateObjects(WeaponsHelper::IKObjects& IkObjects, Node* parent, bool adjusment, bool hide, float size,
                           CubeSolid mode) {
  using engine::PrimitiveType;
  const engine::Color red = engine::Color::red(), blue = engine::Color::blue(), magenta{1, 0, 1, 1},
                      yellow{1, 0.92156863f, 0.015686275f, 1}, green = engine::Color::green();
  // The hand markers lose their renderer only when hide is true and adjusment is false. The other
  // markers look at adjusment alone, so with both flags false only the hands keep theirs.
  const bool handsShown = !(hide && !adjusment);
  // Each row points at the field of IkObjects it fills, so one loop can build every marker. A new
  // marker needs a row here and an entry in HideAllObjects.
  struct Marker {
    engine::Ref<Node>* field;
    const char* name;
    PrimitiveType shape;
    engine::Color colour;
    bool keepRenderer;
  } markers[] = {
      {&IkObjects.RightObject, "Right Hand Object", PrimitiveType::Cube, red, handsShown},
      {&IkObjects.LeftObject, "Left Hand Object", PrimitiveType::Cube, red, handsShown},
      {&IkObjects.RightAimObject, "Right Aim Object", PrimitiveType::Cube, blue, adjusment},
      {&IkObjects.LeftAimObject, "Left Aim Object", PrimitiveType::Cube, blue, adjusment},
      {&IkObjects.RightCrouchObject, "Right Crouch Object", PrimitiveType::Cube, magenta, adjusment},
      {&IkObjects.LeftCrouchObject, "Left Crouch Object", PrimitiveType::Cube, magenta, adjusment},
      {&IkObjects.RightWallObject, "Right Hand Wall Object", PrimitiveType::Cube, yellow, adjusment},
      {&IkObjects.LeftWallObject, "Left Hand Wall Object", PrimitiveType::Cube, yellow, adjusment},
      {&IkObjects.RightElbowObject, "Right Elbow Object", PrimitiveType::Sphere, green, adjusment},
      {&IkObjects.LeftElbowObject, "Left Elbow Object", PrimitiveType::Sphere, green, adjusment},
  };
  for (Marker& m : markers) {
    // NewObject returns the marker with its renderer disabled, so keepRenderer keeps the component
    // but does not show it. HideIKObjects with value false is what turns it on.
    Node* n = NewObject(parent, m.name, m.shape, m.colour, size, mode);
    engine::World& world = n->world();
    // Markers are positions, not things to bump into.
    if (auto* collider = n->get<engine::Collider>()) world.destroy(collider);
    // A marker that loses its renderer still works as a position, and HideIKObjects copes with the
    // missing component.
    if (!m.keepRenderer)
      if (auto* renderer = n->get<engine::MeshRenderer>()) world.destroy(renderer);
    *m.field = n;
  }
}

// The two flags are independent: value switches the renderer and the active state together, while
// flag only decides whether the node is listed in the hierarchy.
void Helper::HideIKObjects(bool value, bool flag, Node* obj) {
  if (!obj) return;
  if (auto* renderer = obj->get<engine::MeshRenderer>()) renderer->setEnabled(!value);
  obj->setHiddenInHierarchy(flag);
  // The active state is compared first, so setActive is called only when it changes something.
  if (value && obj->activeSelf()) obj->setActive(false);
  if (!value && !obj->activeSelf()) obj->setActive(true);
}

// Markers that were never created are null and are skipped inside HideIKObjects.
void Helper::HideAllObjects(const WeaponsHelper::IKObjects& o) {
  for (const engine::Ref<Node>* marker :
       {&o.RightObject, &o.LeftObject, &o.RightAimObject, &o.LeftAimObject, &o.RightWallObject, &o.LeftWallObject,
        &o.RightElbowObject, &o.LeftElbowObject, &o.RightCrouchObject, &o.LeftCrouchObject})
    HideIKObjects(true, true, marker->get());
}

// ---- on-screen buttons ----

void Helper::ChangeButtonColor(engine::Button* button, const engine::Color& color,
                               const std::shared_ptr<engine::Sprite>& sprite) {
  if (!button) return;
  // The button's transition decides what is changed: a tinted button takes the colour, a
  // sprite-swapping one takes the sprite. With another transition, or a swap without a sprite, the
  // button keeps its look.
  if (button->transition == engine::Transition::ColorTint) {
    button->colors.normalColor = color;
  } else if (button->transition == engine::Transition::SpriteSwap && sprite) {
    // The graphic need not be an image; the cast then gives null and nothing changes.
    if (auto* image = dynamic_cast<engine::Image*>(button->graphic())) image->sprite = sprite;
  }
}

void Helper::ChangeButtonColor(UIManager& uiManager, int slot, std::string_view type) {
  const auto& inventory = uiManager.CharacterUI.Inventory;
  // Checked before the cast to size_t, where a negative slot would turn into a huge index.
  if (slot < 0 || slot >= UIHelper::Inventory::kSlots) return;
  const auto index = static_cast<size_t>(slot);
  engine::Button* button = inventory.WeaponsButtons[index].get();
  if (!button) return;
  // "norm" brings back the look stored for this slot. Any other type writes the button's
  // highlighted look in as its normal one, so it stays highlighted until a call with "norm".
  if (type == "norm")
    ChangeButtonColor(button, inventory.normButtonsColors[index], inventory.normButtonsSprites[index]);
  else
    ChangeButtonColor(button, button->colors.highlightedColor, button->spriteState.highlightedSprite);
}

void Helper::AddButtonsEvents(const std::array<engine::Ref<engine::Button>, 17>& buttons, InventoryManager& manager,
                              Controller& controller) {
  const ProjectSettings* settings = controller.projectSettings.get();
  // Without settings the hold options are all false, and the buttons work by tapping.
  const bool holdSprint = settings && settings->holdSprintButton;
  const bool holdCrouch = settings && settings->holdCrouchButton;
  const bool holdInventory = settings && settings->holdInventoryButton;
  // The actions run long after this method has returned, so they capture these pointers by value.
  // Only the two helper lambdas capture by reference, and they are used right here.
  InventoryManager* m = &manager;
  Controller* c = &controller;
  auto click = [&](int index, std::function<void()> action) {
    engine::Button* b = buttons[static_cast<size_t>(index)].get();
    if (!b) return;
    // Old listeners go first, so wiring the same buttons again does not run an action twice per
    // tap.
    b->onClick.removeAllListeners();
    // Tied to the inventory: a button that outlives the character does nothing.
    b->onClick.addListener(m, std::move(action));
  };
  // For buttons that act on both press and release. The click listeners are removed as well,
  // otherwise letting go would also fire the tap action.
  auto press = [&](int index, std::string_view type) {
    if (engine::Button* b = buttons[static_cast<size_t>(index)].get()) {
      b->onClick.removeAllListeners();
      addEventTriger(b, manager, controller, type);
    }
  };
  click(UIManager::kAim, [m] { m->UIAim(); });
  click(UIManager::kReload, [m] { m->UIReload(); });
  click(UIManager::kChangeCamera, [c] { c->ChangeCameraType(); });
  click(UIManager::kChangeAttackType, [m] { m->UIChangeAttackType(); });
  click(UIManager::kDropWeapon, [m] { m->DropWeapon(true); });
  press(UIManager::kAttack, "Attack");
  // Holding sends true on press and false on release, marked "press"; tapping sends a single true
  // marked "click". Crouch follows the same pattern.
  if (holdSprint) press(UIManager::kSprint, "Sprint");
  else click(UIManager::kSprint, [c] { c->Sprint(true, "click"); });
  if (holdCrouch) press(UIManager::kCrouch, "Crouch");
  else click(UIManager::kCrouch, [c] { c->Crouch(true, "click"); });
  click(UIManager::kJump, [c] { c->Jump(); });
  if (holdInventory) click(UIManager::kInventory, [m] { m->UIActivateInventory(); });
  else click(UIManager::kInventory, [m] { m->UIInventory(); });
  click(UIManager::kPickUp, [m] { m->UIPickUp(); });
  click(UIManager::kWeaponDown, [m] { m->WeaponDown(); });
  click(UIManager::kWeaponUp, [m] { m->WeaponUp(); });
  click(UIManager::kChangeMovementType, [c] { c->ChangeMovementType(); });
}

void Helper::addEventTriger(engine::Button* button, InventoryManager& manager, Controller& controller,
                            std::string_view type) {
  if (!button) return;
  Node& node = button->node();
  auto* trigger = node.get<engine::EventTrigger>();
  // An existing trigger is reused and emptied, so repeated wiring does not stack entries. Entries
  // added from elsewhere are lost too.
  if (!trigger) trigger = node.add<engine::EventTrigger>();
  trigger->clearEntries();
  InventoryManager* m = &manager;
  Controller* c = &controller;
  // The actions run only while the inventory lives (the character goes with it).
  auto guarded = [ref = engine::Ref<InventoryManager>(m)](std::function<void()> f) -> std::function<void()> {
    return [ref, f = std::move(f)] {
      if (ref) f();
    };
  };
  // Both actions start empty and the type fills them in. "Inventory" sets only the release action,
  // because opening is wired separately as a click.
  std::function<void()> down, up;
  if (type == "Attack") {
    down = guarded([m] { m->UIAttack(); });
    up = guarded([m] { m->UIEndAttack(); });
  } else if (type == "Sprint") {
    down = guarded([c] { c->Sprint(true, "press"); });
    up = guarded([c] { c->Sprint(false, "press"); });
  } else if (type == "Crouch") {
    down = guarded([c] { c->Crouch(true, "press"); });
    up = guarded([c] { c->Crouch(false, "press"); });
  } else if (type == "Inventory") {
    up = guarded([m] { m->UIDeactivateInventory(); });
  }
  trigger->addEntry(engine::TriggerType::PointerDown, std::move(down));
  trigger->addEntry(engine::TriggerType::PointerUp, std::move(up));
}

}  // namespace Brantwell::QFX::Scripts
