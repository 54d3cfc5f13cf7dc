// The "UI Manager" template: the character's HUD (health with its bar, ammunition, the crosshair,
// hit markers, the blood overlay, the scope), the inventory screen, and the phone's on-screen
// buttons and sticks. The character copies it when its scene has none. Its canvas sorts below
// the game's own canvas, so the level's start, pause, win and loss panels stay on top.
#include <cmath>
#include <string>
#include <vector>

#include "content/scenes/SceneUi.h"
#include "engine/core/Layers.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "ui/UIManager.h"

namespace content {

using Brantwell::QFX::Scripts::UIManager;
using engine::Color;
using engine::Color32;
using engine::Node;
using engine::Sprite;
using engine::Texture2D;
using engine::TextAlign;
using engine::Vector2;
using engine::World;
namespace colors = ui::colors;
namespace UIHelper = Brantwell::QFX::Scripts::UIHelper;

namespace {

// Lower than the game's canvas (0).
constexpr int kSortOrder = -10;

std::shared_ptr<Sprite> spriteOf(std::shared_ptr<Texture2D> t) { return Sprite::create(std::move(t)); }

// Pixels of a square texture whose look is the same in its four quadrants (mirrored about the
// centre lines): worked out for one quadrant and written to all four.
template <class Fn>
std::vector<Color32> mirrored(int n, Fn pixelAt) {
  std::vector<Color32> px(static_cast<size_t>(n) * static_cast<size_t>(n));
  const auto at = [&](int x, int y) -> Color32& { return px[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)]; };
  const int half = (n + 1) / 2;
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x) {
      const Color32 p = pixelAt(x, y);
      at(x, y) = p;
      at(n - 1 - x, y) = p;
      at(x, n - 1 - y) = p;
      at(n - 1 - x, n - 1 - y) = p;
    }
  return px;
}

// A disc or a ring of white pixels with a soft edge; inner 0 gives a disc.
std::shared_ptr<Texture2D> ring(int size, float inner, float outer) {
  auto t = std::make_shared<Texture2D>(size, size);
  const float c = (size - 1) / 2.0f;
  t->setPixels(mirrored(size, [&](int x, int y) {
    const float r = std::hypot(x - c, y - c) / c;
    const float a = std::fmin(std::fmax(0.0f, (outer - r) * c), 1.0f) *
                    (inner > 0 ? std::fmin(std::fmax(0.0f, (r - inner) * c), 1.0f) : 1.0f);
    return Color32{255, 255, 255, static_cast<std::uint8_t>(a * 255)};
  }));
  return t;
}

// Red at the screen's edges and in a few drops, clear in the middle.
std::shared_ptr<Texture2D> bloodTexture() {
  constexpr int n = 256;
  auto noise = Texture2D::noise(n, n, 7, Color::black(), Color::white(), 16);
  const std::vector<Color32>& grains = noise->pixels();
  std::vector<Color32> px(static_cast<size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y) * n + static_cast<size_t>(x);
      const float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
      const float edge = std::fmax(std::fabs(u), std::fabs(v));
      const float grain = grains[i].r / 255.0f;
      const float a = std::fmin(1.0f, std::fmax(0.0f, (edge - 0.55f) * 2.2f + (grain - 0.5f) * 0.8f));
      px[i] = Color32{150, 8, 8, static_cast<std::uint8_t>(a * 230)};
    }
  auto t = std::make_shared<Texture2D>(n, n);
  t->setPixels(std::move(px));
  return t;
}

// A wedge pointing up: the hit direction marker.
std::shared_ptr<Texture2D> wedgeTexture() {
  constexpr int w = 64, h = 96;
  std::vector<Color32> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float half = (1.0f - static_cast<float>(y) / h) * w / 2;
      const bool inside = std::fabs(x + 0.5f - w / 2.0f) < half;
      px[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = Color32{255, 255, 255, static_cast<std::uint8_t>(inside ? 255 : 0)};
    }
  auto t = std::make_shared<Texture2D>(w, h);
  t->setPixels(std::move(px));
  return t;
}

// A scope lens: clear inside the circle with a thin cross and a mil scale, black outside.
std::shared_ptr<Texture2D> scopeTexture() {
  constexpr int n = 512;
  auto t = std::make_shared<Texture2D>(n, n);
  const float c = (n - 1) / 2.0f;
  t->setPixels(mirrored(n, [&](int x, int y) {
    const float dx = x - c, dy = y - c, r = std::hypot(dx, dy);
    std::uint8_t a = 0;
    if (r > c - 2) a = 255;
    else if (r > c - 10) a = 220;
    else if (std::fabs(dx) < 1.2f || std::fabs(dy) < 1.2f) a = 235;
    else if ((std::fabs(dx) < 4 && std::fmod(std::fabs(dy), 32.0f) < 1.5f) ||
             (std::fabs(dy) < 4 && std::fmod(std::fabs(dx), 32.0f) < 1.5f))
      a = 200;
    return Color32{0, 0, 0, a};
  }));
  return t;
}

struct Art {
  std::shared_ptr<Sprite> white = spriteOf(Texture2D::solid(4, 4, Color::white()));
  std::shared_ptr<Sprite> disc = spriteOf(ring(64, 0.0f, 1.0f));
  std::shared_ptr<Sprite> hoop = spriteOf(ring(128, 0.86f, 1.0f));
  std::shared_ptr<Sprite> wedge = spriteOf(wedgeTexture());
  std::shared_ptr<Sprite> scope = spriteOf(scopeTexture());
  std::shared_ptr<Texture2D> blood = bloodTexture();
};

const Art& art() {
  static const Art a;
  return a;
}

// An image that never catches the pointer: the HUD must not stop touches or clicks.
engine::Image* image(World& w, Node* parent, const char* name, const std::shared_ptr<Sprite>& sprite, Color color,
                     const ui::Place& place) {
  Node* n = ui::panel(w, parent, name, color, place);
  auto* img = n->get<engine::Image>();
  img->sprite = sprite;
  img->raycastTarget = false;
  return img;
}

// A picture holder: weapon pictures and icons are textures, and stay clear until given one.
engine::RawImage* picture(World& w, Node* parent, const char* name, const ui::Place& place) {
  engine::RawImage* raw = ui::picture(w, parent, name, nullptr, place);
  raw->color = Color{1, 1, 1, 0};
  raw->raycastTarget = false;
  return raw;
}

engine::Text* text(World& w, Node* parent, const char* name, const std::string& s, int size, TextAlign align,
                   const ui::Place& place, Color color = colors::text) {
  return ui::label(w, parent, name, s, size, color, align, place);
}

void buildHud(World& w, UIManager& m, Node* canvas) {
  auto& hud = m.CharacterUI;
  const Art& a = art();
  Node* main = w.createNode("Character UI", canvas);
  engine::uiRectOf(*main).stretch();
  hud.MainObject = main;

  // Behind everything else of the HUD.
  Node* blood = w.createNode("Blood Splatter", main);
  engine::uiRectOf(*blood).stretch();
  auto* splatter = blood->add<engine::RawImage>();
  splatter->texture = a.blood;
  splatter->color = Color{1, 1, 1, 0};
  splatter->raycastTarget = false;
  hud.bloodSplatter = splatter;

  // Health, bottom left.
  Node* health = ui::panel(w, main, "Health", colors::panel, ui::at(0.0f, 0.0f, 300, 70, 480, 64));
  health->get<engine::Image>()->raycastTarget = false;
  image(w, health, "Health Bar Background", a.white, colors::shade, ui::at(0.0f, 0.5f, 270, 0, 360, 26));
  engine::Image* bar = image(w, health, "Health Bar", a.white, Color::green(), ui::at(0.0f, 0.5f, 270, 0, 360, 26));
  bar->type = engine::ImageType::Filled;
  bar->fillMethod = engine::FillMethod::Horizontal;
  bar->fillOrigin = 0;
  hud.HealthBar = bar;
  hud.Health = text(w, health, "Health Text", "100", 34, TextAlign::MiddleCenter, ui::at(0.0f, 0.5f, 48, 0, 80, 56));

  // The weapon in hand, bottom right.
  Node* weapon = ui::panel(w, main, "Weapon", colors::panel, ui::at(1.0f, 0.0f, -260, 70, 400, 64));
  weapon->get<engine::Image>()->raycastTarget = false;
  // Clear until the inventory gives them the weapon's pictures.
  hud.WeaponAmmoImagePlaceholder = picture(w, weapon, "Weapon Image", ui::at(0.0f, 0.5f, 80, 0, 140, 52));
  hud.attackImage = picture(w, weapon, "Attack Image", ui::at(0.0f, 0.5f, 190, 0, 44, 44));
  hud.WeaponAmmo = text(w, weapon, "Weapon Ammo", "", 32, TextAlign::MiddleRight, ui::at(1.0f, 0.5f, -100, 0, 170, 56));

  hud.infoTooltip = text(w, main, "Info Tooltip", "", 28, TextAlign::MiddleCenter, ui::at(0.5f, 0.0f, 0, 230, 900, 50));
  hud.PickupImage = picture(w, main, "Pickup Image", ui::at(0.5f, 0.0f, 0, 300, 96, 96));
  hud.PickupImage->node().setActive(false);

  // The crosshair: four bars round a dot with an outline, at the centre of the screen.
  Node* cross = w.createNode("Crosshair", main);
  auto& crossRect = engine::uiRectOf(*cross);
  crossRect.sizeDelta = {0, 0};
  hud.crosshairMainObject = &crossRect;
  hud.topCrosshairPart = image(w, cross, "Top", a.white, Color::white(), ui::at(0.5f, 0.5f, 0, 30, 5, 24));
  hud.bottomCrosshairPart = image(w, cross, "Bottom", a.white, Color::white(), ui::at(0.5f, 0.5f, 0, -30, 5, 24));
  hud.rightCrosshairPart = image(w, cross, "Right", a.white, Color::white(), ui::at(0.5f, 0.5f, 30, 0, 24, 5));
  hud.leftCrosshairPart = image(w, cross, "Left", a.white, Color::white(), ui::at(0.5f, 0.5f, -30, 0, 24, 5));
  hud.middleCrosshairPart = image(w, cross, "Middle", a.disc, Color::white(), ui::at(0.5f, 0.5f, 0, 0, 14, 14));
  // Dark round the dot, so it reads on the sky as on the road; the top-down view drops it.
  auto* outline = hud.middleCrosshairPart->node().add<engine::Outline>();
  outline->effectColor = Color{0, 0, 0, 0.7f};
  outline->effectDistance = {1.5f, -1.5f};
  for (engine::Image* bar : {hud.topCrosshairPart.get(), hud.bottomCrosshairPart.get(), hud.rightCrosshairPart.get(),
                             hud.leftCrosshairPart.get()})
    bar->node().add<engine::Outline>()->effectColor = Color{0, 0, 0, 0.6f};

  // Templates of the hit direction markers, copied for each hit.
  Node* markers = w.createNode("Hit Markers", main);
  engine::uiRectOf(*markers).stretch();
  for (const char* name : {"Hit Marker", "Hit Marker 2"}) {
    engine::Image* marker = image(w, markers, name, a.wedge, Color{0.9f, 0.1f, 0.08f, 0.85f}, ui::at(0.5f, 0.5f, 0, 0, 48, 72));
    marker->node().setActive(false);
    hud.hitMarkers.push_back(marker);
  }

  // The flash grenade's white-out.
  engine::Image* flash = image(w, main, "Flash", a.white, Color{1, 1, 1, 0}, ui::fill());
  flash->node().setActive(false);
  hud.flashPlaceholder = flash;
}

// The square scope image in the middle of the screen; the UI manager frames it with dark bars.
void buildScope(World& w, UIManager& m, Node* canvas) {
  Node* scope = w.createNode("Scope", canvas);
  engine::uiRectOf(*scope).stretch();
  m.fillParentRect = &engine::uiRectOf(*scope);
  engine::Image* lens = image(w, scope, "Aim Placeholder", art().scope, Color{1, 1, 1, 0}, {{0.5f, 0}, {0.5f, 1}, {0, 0}, {1080, 0}});
  lens->node().setActive(false);
  m.CharacterUI.aimPlaceholder = lens;
}

engine::Button* slotButton(World& w, Node* parent, const std::string& name, const std::string& label, const ui::Place& p) {
  engine::Button* b = ui::button(w, parent, name.c_str(), label, colors::panelLight, p);
  b->colors.highlightedColor = Color{0.75f, 0.85f, 1.0f, 1.0f};
  return b;
}

void buildInventory(World& w, UIManager& m, Node* canvas) {
  auto& inv = m.CharacterUI.Inventory;
  Node* screen = ui::panel(w, canvas, "Inventory", colors::shade, ui::fill());
  inv.MainObject = screen;
  ui::label(w, screen, "Title", "背包", 44, colors::title, TextAlign::MiddleCenter, ui::at(0.5f, 1.0f, 0, -90, 600, 70));
  for (int i = 0; i < UIHelper::Inventory::kSlots; ++i) {
    const float x = -630 + (i % 4) * 420.0f, y = i < 4 ? 150.0f : -90.0f;
    engine::Button* b = slotButton(w, screen, "Weapon Slot " + std::to_string(i), "", ui::at(0.5f, 0.5f, x, y, 380, 200));
    inv.WeaponsButtons[static_cast<size_t>(i)] = b;
    inv.normButtonsColors[static_cast<size_t>(i)] = b->colors.normalColor;
    inv.WeaponImagePlaceholder[static_cast<size_t>(i)] =
        picture(w, &b->node(), "Image", ui::at(0.5f, 0.5f, 0, 20, 300, 120));
    inv.WeaponAmmoText[static_cast<size_t>(i)] =
        text(w, &b->node(), "Ammo", "", 26, TextAlign::MiddleCenter, ui::at(0.5f, 0.0f, 0, 28, 340, 40));
    ui::label(w, &b->node(), "Number", std::to_string(i + 1), 22, colors::dim, TextAlign::UpperLeft,
              ui::at(0.0f, 1.0f, 24, -22, 30, 30));
  }
  inv.WeaponsCount = text(w, screen, "Weapons Count", "", 26, TextAlign::MiddleCenter, ui::at(0.5f, 0.5f, 0, 290, 400, 40));
  inv.UpWeaponButton = slotButton(w, screen, "Up Weapon", "▲", ui::at(0.5f, 0.5f, 900, 150, 80, 80));
  inv.DownWeaponButton = slotButton(w, screen, "Down Weapon", "▼", ui::at(0.5f, 0.5f, 900, -90, 80, 80));

  // The kit pickers: health on the left, ammunition on the right.
  auto kit = [&](const char* name, float x, engine::Ref<engine::Button>& use, engine::Ref<engine::Button>& up,
                 engine::Ref<engine::Button>& down, engine::Ref<engine::RawImage>& kitPicture, engine::Ref<engine::Text>& count,
                 engine::Ref<engine::Text>& value, size_t look) {
    engine::Button* b = slotButton(w, screen, name, "", ui::at(0.5f, 0.5f, x, -340, 300, 160));
    use = b;
    inv.normButtonsColors[look] = b->colors.normalColor;
    kitPicture = picture(w, &b->node(), "Image", ui::at(0.5f, 0.5f, 0, 10, 110, 110));
    count = text(w, &b->node(), "Count", "0", 24, TextAlign::UpperRight, ui::at(1.0f, 1.0f, -60, -24, 100, 36));
    value = text(w, &b->node(), "Value", " ", 26, TextAlign::MiddleCenter, ui::at(0.5f, 0.0f, 0, 24, 260, 36));
    up = slotButton(w, screen, (std::string(name) + " Up").c_str(), "▶", ui::at(0.5f, 0.5f, x + 200, -340, 70, 70));
    down = slotButton(w, screen, (std::string(name) + " Down").c_str(), "◀", ui::at(0.5f, 0.5f, x - 200, -340, 70, 70));
  };
  kit("Health Kits", -420, inv.HealthButton, inv.UpHealthButton, inv.DownHealthButton, inv.HealthImage, inv.HealthKitsCount,
      inv.CurrentHealthValue, 8);
  kit("Ammo Kits", 420, inv.AmmoButton, inv.UpAmmoButton, inv.DownAmmoButton, inv.AmmoImage, inv.AmmoKitsCount,
      inv.CurrentAmmoValue, 9);
  screen->setActive(false);
}

// The phone's controls. Slot 9 (the framework's pause) stays empty: the level manager's own
// pause button pauses this game.
void buildMobile(World& w, UIManager& m, Node* canvas) {
  const Art& a = art();
  Node* root = w.createNode("Mobile Buttons", canvas);
  engine::uiRectOf(*root).stretch();
  m.UIButtonsMainObject = root;

  struct Slot {
    int index;
    const char* name;
    const char* label;
    float x, y, size;
  };
  // Laid out for the thumbs round the attack button, clear of the level's own pause button at
  // the top right and of the HUD's weapon panel along the bottom.
  const Slot slots[] = {
      {UIManager::kAttack, "Attack Button", "射击", -200, 300, 200},
      {UIManager::kJump, "Jump Button", "跳跃", -430, 200, 130},
      {UIManager::kAim, "Aim Button", "瞄准", -430, 400, 130},
      {UIManager::kCrouch, "Crouch Button", "蹲下", -620, 170, 110},
      {UIManager::kSprint, "Sprint Button", "冲刺", -620, 340, 110},
      {UIManager::kPickUp, "Pick Up Button", "拾取", -620, 520, 110},
      {UIManager::kReload, "Reload Button", "换弹", -200, 520, 110},
      {UIManager::kChangeAttackType, "Attack Type Button", "模式", -340, 600, 100},
      {UIManager::kDropWeapon, "Drop Button", "丢弃", -480, 600, 100},
      {UIManager::kVehicle, "Vehicle Button", "载具", -760, 600, 100},
      {UIManager::kWeaponDown, "Weapon Down Button", "上一把", -620, 740, 100},
      {UIManager::kWeaponUp, "Weapon Up Button", "下一把", -480, 740, 100},
      {UIManager::kChangeCamera, "Camera Button", "视角", -200, 880, 100},
      {UIManager::kInventory, "Inventory Button", "背包", -340, 880, 100},
      {UIManager::kChangeMovementType, "Movement Type Button", "移动", -480, 880, 100},
      {UIManager::kSwitchCharacter, "Switch Character Button", "角色", -620, 880, 100},
  };
  for (const Slot& s : slots) {
    engine::Button* b = ui::button(w, root, s.name, s.label, Color{0.1f, 0.12f, 0.16f, 0.55f},
                                   ui::at(1.0f, 0.0f, s.x, s.y, s.size, s.size));
    b->node().get<engine::Image>()->sprite = a.disc;
    m.uiButtons[static_cast<size_t>(s.index)] = b;
  }

  // Sticks: a ring and a knob each, neither catching the pointer (a touch on them must still
  // count as a touch on the screen, not on the UI).
  auto stick = [&](const char* name, float ax, float x, engine::Ref<Node>& knob, engine::Ref<Node>& outline) {
    engine::Image* ringImage = image(w, root, (std::string(name) + " Outline").c_str(), a.hoop, Color{1, 1, 1, 0.55f},
                                     ui::at(ax, 0.0f, x, 260, 300, 300));
    engine::Image* knobImage = image(w, root, name, a.disc, Color{1, 1, 1, 0.7f}, ui::at(ax, 0.0f, x, 260, 130, 130));
    outline = &ringImage->node();
    knob = &knobImage->node();
  };
  stick("Move Stick", 0.0f, 300, m.moveStick, m.moveStickOutline);
  stick("Camera Stick", 1.0f, -300, m.cameraStick, m.cameraStickOutline);
  m.cameraStick->setActive(false);
  m.cameraStickOutline->setActive(false);
  root->setActive(false);
}

Node* buildTemplate(World& w) {
  Node* root = w.createTemplate("UI Manager");
  World::BuildScope scope(w);
  auto* m = root->add<UIManager>();
  // The movement stick waits where the thumb expects it, and follows a thumb that lands
  // elsewhere in the lower left; its knob travels 150 reference pixels, half the ring.
  m->moveStickAlwaysVisible = true;
  m->moveStickRange = 150;

  Node* canvasNode = w.createNode("Canvas", root);
  engine::uiRectOf(*canvasNode);
  auto* canvas = canvasNode->add<engine::Canvas>();
  canvas->sortOrder = kSortOrder;
  auto* scaler = canvasNode->add<engine::CanvasScaler>();
  scaler->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  scaler->matchWidthOrHeight = 0.5f;

  buildHud(w, *m, canvasNode);
  buildScope(w, *m, canvasNode);
  buildInventory(w, *m, canvasNode);
  buildMobile(w, *m, canvasNode);

  const int uiLayer = engine::layers::kUI;
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->layer = uiLayer;
    for (Node* c : n->children()) stack.push_back(c);
  }
  return root;
}

[[maybe_unused]] const bool registered = [] {
  engine::Resources::registerTemplate("UI Manager", buildTemplate);
  return true;
}();

}  // namespace

}  // namespace content
