// The desktop host's cards on screen: a canvas of their own above the game's, kept across scene
// loads. A dim shade covers the game so a click never reaches the buttons beneath a card.
#include "engine/core/Log.h"
#include "engine/host/DesktopHost.h"
#include "engine/ui/Ui.h"

namespace engine {

// The overlay's buttons call these by name, so console scripts can click them like any button.
class HostOverlay : public Component {
  BR_COMPONENT(HostOverlay)
 public:
  void Dismiss() {
    if (auto* h = host()) h->dismiss();
  }
  void Confirm() {
    if (auto* h = host()) h->confirm();
  }
  void Cancel() {
    if (auto* h = host()) h->cancel();
  }

 private:
  DesktopHost* host() { return HostBridge::of(world()).activityAs<DesktopHost>(); }
};

BR_DESCRIBE(HostOverlay) {
  d.method("Dismiss", &HostOverlay::Dismiss);
  d.method("Confirm", &HostOverlay::Confirm);
  d.method("Cancel", &HostOverlay::Cancel);
}

namespace {

constexpr int kOverlaySortOrder = 1000;
const Color kShade{0.0f, 0.0f, 0.0f, 0.6f};
const Color kCard{0.12f, 0.14f, 0.19f, 1.0f};  // opaque: the card hides the panel it opens over
const Color kTitle{1.0f, 0.82f, 0.35f, 1.0f};
const Color kBody{0.92f, 0.93f, 0.95f, 1.0f};
const Color kConfirm{0.78f, 0.24f, 0.2f, 1.0f};
const Color kCancel{0.3f, 0.34f, 0.42f, 1.0f};

UiRect& place(Node& n, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos, Vector2 size) {
  UiRect& r = uiRectOf(n);
  r.setAnchors(anchorMin, anchorMax);
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  return r;
}

Text& label(World& w, Node& parent, const char* name, int size, Color color, TextAlign align) {
  Node* n = w.createNode(name, &parent);
  uiRectOf(*n).stretch();
  Text* t = n->add<Text>();
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->raycastTarget = false;
  return *t;
}

Node& button(World& w, Node& parent, Node& overlay, const char* name, Color color, const char* method) {
  Node* n = w.createNode(name, &parent);
  n->add<Image>()->color = color;
  Button* b = n->add<Button>();
  b->onClick.addPersistent(&overlay, "HostOverlay", method);
  label(w, *n, "Text", 24, Color::white(), TextAlign::MiddleCenter);
  return *n;
}

}  // namespace

void DesktopHost::showView() {
  const Card* c = card();
  if (!c) return;
  Node* root = view_.get();
  if (!root || root->isDestroyed()) {
    // Built once, on the first card, and kept for the rest of the run.
    root = world_.createNode("HostOverlay");
    world_.keepAcrossLoads(root);
    uiRectOf(*root);
    auto* canvas = root->add<Canvas>();
    canvas->sortOrder = kOverlaySortOrder;
    auto* scaler = root->add<CanvasScaler>();
    scaler->scaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280.0f, 720.0f};
    scaler->matchWidthOrHeight = 0.5f;
    root->add<HostOverlay>();

    Node* shade = world_.createNode("Shade", root);
    uiRectOf(*shade).stretch();
    shade->add<Image>()->color = kShade;
    auto* shadeButton = shade->add<Button>();
    shadeButton->transition = Transition::None;
    shadeButton->onClick.addPersistent(root, "HostOverlay", "Dismiss");

    Node* panel = world_.createNode("Card", root);
    place(*panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 400.0f});
    panel->add<Image>()->color = kCard;
    // A tip closes on a click anywhere, the card itself included.
    auto* cardButton = panel->add<Button>();
    cardButton->transition = Transition::None;
    cardButton->onClick.addPersistent(root, "HostOverlay", "Dismiss");

    Text& title = label(world_, *panel, "Title", 34, kTitle, TextAlign::UpperCenter);
    title.fontStyle = FontStyle::Bold;
    place(title.node(), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -40.0f}, {-48.0f, 56.0f});
    Text& body = label(world_, *panel, "Body", 22, kBody, TextAlign::MiddleCenter);
    body.lineSpacing = 1.25f;
    place(body.node(), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 10.0f}, {-64.0f, -170.0f});

    Node& ok = button(world_, *panel, *root, "OK", kConfirm, "Confirm");
    place(ok, {0.5f, 0.0f}, {0.5f, 0.0f}, {-120.0f, 56.0f}, {200.0f, 60.0f});
    Node& cancel = button(world_, *panel, *root, "Cancel", kCancel, "Cancel");
    place(cancel, {0.5f, 0.0f}, {0.5f, 0.0f}, {120.0f, 56.0f}, {200.0f, 60.0f});
    view_ = root;
  }
  root->setActive(true);

  Node* panel = root->transform().find("Card") ? &root->transform().find("Card")->node() : nullptr;
  if (!panel) return;
  auto text = [&](const char* path) -> Text* {
    Transform* t = panel->transform().find(path);
    return t ? t->node().get<Text>() : nullptr;
  };
  std::string body = c->body;
  if (c->kind == CardKind::Tip) body += "\n\n（点击任意处继续）";
  if (c->kind == CardKind::Video) {
    // Escape closes it early (DesktopHost::back), which a phone has no key for.
    body = "广告播放中……\n\n" + std::to_string(countdownSeconds(c->remaining)) + " 秒后获得奖励" +
           (world_.platform() == Platform::Phone ? "" : "\n（Esc 关闭，不得奖励）");
  }
  if (Text* t = text("Title")) t->text = c->title;
  if (Text* t = text("Body")) t->text = body;

  bool twoButtons = c->kind == CardKind::Confirm;
  bool closeButton = c->kind == CardKind::Page;
  Transform* ok = panel->transform().find("OK");
  Transform* cancel = panel->transform().find("Cancel");
  if (ok) {
    ok->node().setActive(twoButtons);
    if (Text* t = text("OK/Text")) t->text = c->confirmLabel;
  }
  if (cancel) {
    cancel->node().setActive(twoButtons || closeButton);
    // A lone close button sits in the middle.
    uiRectOf(cancel->node()).anchoredPosition = {twoButtons ? 120.0f : 0.0f, 56.0f};
    if (Text* t = text("Cancel/Text")) t->text = c->cancelLabel;
  }
}

void DesktopHost::hideView() {
  if (Node* root = view_.get(); root && !root->isDestroyed()) root->setActive(false);
}

}  // namespace engine
