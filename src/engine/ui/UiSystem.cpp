/*
 * Lists the widgets to draw and turns mouse, touch and console input into pointer events. In each
 * Input phase processInput finds the node under a pointer, updates that pointer's PointerState and
 * sends events to the nodes that want them. Drawing and hit-testing use separate walks over the
 * same roots and frame arithmetic, so a change to order, clipping or visibility in one must be
 * made in the other. Handlers may destroy nodes or change the selection, so targets are held as
 * references that are read again after sends.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/DisplaySettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"

namespace engine {

BR_DESCRIBE(EventSystem) { d.field("dragThreshold", &EventSystem::dragThreshold); }

namespace {
// Overlays above camera canvases; world canvases are drawn with the scene and take no pointer.
int modeLayer(CanvasMode m) { return m == CanvasMode::ScreenOverlay ? 2 : (m == CanvasMode::ScreenCamera ? 1 : 0); }

// A node counts as under itself; a null n gives false.
bool isUnder(const Node* n, const Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

// Sibling indices from the root down, for ordering canvases that tie on sort order.
void hierarchyKey(const Node* n, std::vector<int>& out) {
  // The second child of the first root gives {0, 1}. Vectors compare element by element and a
  // prefix comes first, so {0} < {0, 1} < {1}: parents before their children, earlier siblings
  // before later ones.
  out.clear();
  for (; n; n = n->parent()) out.push_back(n->transform().siblingIndex());
  std::reverse(out.begin(), out.end());
}

Rect scaled(const Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }
}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
  hook_ = world_.addHook(Phase::Input, [this] { processInput(); });
}

// The hook's lambda holds this, so it must not outlive the object.
UiSystem::~UiSystem() { world_.removeHook(hook_); }

Vector2 UiSystem::screenSize() const { return world_.service<DisplaySettings>().screenSize(); }

void UiSystem::setScreenSize(Vector2 px) {
  // Sizes under one pixel are ignored; others are rounded to the nearest pixel, 799.6 to 800.
  if (px.x >= 1 && px.y >= 1)
    world_.service<DisplaySettings>().setScreenSize(static_cast<int>(px.x + 0.5f), static_cast<int>(px.y + 0.5f));
}

void UiSystem::addCanvas(Canvas& c) {
  // A canvas already listed is not added again, or its tree would be drawn twice.
  for (auto& r : canvases_)
    if (r.get() == &c) return;
  canvases_.emplace_back(&c);
}

void UiSystem::removeCanvas(Canvas& c) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [&](const Ref<Canvas>& r) { return !r || r.get() == &c; }),
                  canvases_.end());
}

void UiSystem::onSceneUnloaded() {
  // Presses, drags and hovers of the old scene are dropped without Up or Exit events. The
  // selection is cleared directly as well, so no onDeselect runs.
  pointers_.clear();
  selected_ = nullptr;
}

// ---- the walk ----

const std::vector<UiDrawItem>& UiSystem::drawList() {
  // Refills items_ in paint order, bottom first. The returned reference shows the new content
  // after the next call, and the items hold raw widget pointers, so use them before the tree
  // changes.
  items_.clear();
  collectRoots();
  for (Canvas* c : roots_) {
    bool screen = c->isScreenSpace();
    // World canvases get scale 1 and an empty screenRect; their clips stay in canvas units.
    walk(c->node(), rootFrame(*c), Rect{}, false, 0.0f, screen, screen ? c->scaleFactor() : 1.0f);
  }
  return items_;
}

void UiSystem::collectRoots() {
  roots_.clear();
  // Canvases destroyed with their scene leave empty references behind.
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& r) { return !r; }),
                  canvases_.end());
  for (auto& r : canvases_)
    if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && c->isRoot()) roots_.push_back(c);
  // A handful of canvases, sorted every frame by the hit-test: an insertion sort (stable, like
  // the order it must keep for ties) with its key buffers kept, so nothing is allocated.
  auto before = [&](Canvas* a, Canvas* b) {
    int la = modeLayer(a->renderMode), lb = modeLayer(b->renderMode);
    if (la != lb) return la < lb;
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    // Built only when layer and sort order tie. raycast uses the same two buffers for its own
    // keys, which works because it calls collectRoots before it stores one.
    hierarchyKey(&a->node(), sortKeyA_);
    hierarchyKey(&b->node(), sortKeyB_);
    return sortKeyA_ < sortKeyB_;
  };
  for (size_t i = 1; i < roots_.size(); ++i) {
    Canvas* c = roots_[i];
    size_t j = i;
    for (; j > 0 && before(c, roots_[j - 1]); --j) roots_[j] = roots_[j - 1];
    roots_[j] = c;
  }
}

void UiSystem::walk(Node& node, const UiFrame& frame, Rect clip, bool clipped, float rotation, bool screen, float scale) {
  // Depth first, with the node's own widgets listed before its children, so children paint over
  // parents. clip and clipped are passed by value: what a node changes reaches its descendants but
  // not its siblings.
  Rect canvasRect = frame.canvasRect();
  const TypeInfo& widgetType = Widget::staticType();
  const UiClip* clipper = nullptr;
  const Outline* outline = nullptr;
  // A pass of its own, since the outline goes to all widgets of the node, also to those placed
  // before it. The last enabled one wins.
  for (auto& comp : node.components()) {
    const TypeInfo& t = comp->typeInfo();
    if (&t == &Outline::staticType() && comp->enabled() && !node.isRemoved(comp.get()))
      outline = static_cast<const Outline*>(comp.get());
  }
  for (auto& comp : node.components()) {
    const TypeInfo& t = comp->typeInfo();
    if (&t == &UiClip::staticType()) clipper = static_cast<const UiClip*>(comp.get());
    if (!t.isA(widgetType) || node.isRemoved(comp.get())) continue;
    auto* w = static_cast<Widget*>(comp.get());
    if (!w->enabled()) continue;
    UiDrawItem item;
    item.widget = w;
    item.canvas = frame.canvas;
    item.canvasRect = canvasRect;
    item.screenRect = screen ? scaled(canvasRect, scale) : Rect{};
    item.clip = clip;
    item.clipped = clipped;
    item.rotation = rotation;
    item.outline = outline;
    items_.push_back(item);
  }
  // Applied after the node's own widgets were listed, so a UiClip cuts the children and not its
  // own node. A clip inside a clip keeps just the part both share.
  if (const UiClip* c = clipper; c && c->enabled() && !node.isRemoved(c)) {
    Rect mine = screen ? scaled(canvasRect, scale) : canvasRect;
    clip = clipped ? clip.intersect(mine) : mine;
    clipped = true;
  }
  for (Node* child : node.children()) {
    // Looking at the child's own flag is enough, as the walk does not get below an inactive node.
    if (!child->activeSelf()) continue;
    // A switched-off canvas hides everything below it.
    if (const Canvas* nested = uiFind<Canvas>(*child); nested && !nested->enabled()) continue;
    float r = rotation;
    const Quaternion& q = child->transform().localRotation();
    // An unrotated node skips the conversion to Euler angles. Angles above 180 count as negative,
    // 350 as -10, and add to the ancestors' rotation.
    if ((q.x != 0 || q.y != 0 || q.z != 0) && uiFind<UiRect>(*child)) {
      float z = child->transform().localEulerAngles().z;
      r += z > 180.0f ? z - 360.0f : z;
    }
    walk(*child, childFrame(frame, *child), clip, clipped, r, screen, scale);
  }
}

void UiSystem::addWidget(Widget& w) {
  const size_t i = w.uiSlot_.index;
  // The index in the widget counts only if the entry there points back at it, so adding twice
  // changes nothing.
  if (i < widgets_.size() && widgets_[i].get() == &w) return;
  w.uiSlot_.index = widgets_.size();
  widgets_.emplace_back(&w);
}

void UiSystem::removeWidget(Widget& w) {
  const size_t i = w.uiSlot_.index;
  w.uiSlot_.index = Widget::ListSlot::kNone;
  if (i >= widgets_.size() || widgets_[i].get() != &w) return;
  // The last entry fills the gap and has its index rewritten: removing 1 out of 5 moves entry 4 to
  // 1. This mixes the order of widgets_, so nothing may read that order as drawing order.
  widgets_[i] = std::move(widgets_.back());
  widgets_.pop_back();
  if (i < widgets_.size())
    if (Widget* moved = widgets_[i].get()) moved->uiSlot_.index = i;
}

// The draw list read from the top down, without making it: of the live widgets that take the
// pointer and lie under it (on a screen canvas with pointer input, inside their clips), the one
// drawn last: the later canvas, then the later node in the hierarchy (children over parents).
Widget* UiSystem::raycast(Vector2 p) {
  collectRoots();
  raycastScreen_ = screenSize();
  // The layouts serve a single raycast. Kept longer, they would hold old rects and pointers to
  // nodes that may be gone.
  layouts_.clear();
  Widget* best = nullptr;
  int bestRoot = -1;
  bool bestKeyed = false;
  for (size_t i = 0; i < widgets_.size();) {
    Widget* w = widgets_[i].get();
    if (!w) {
      // Gone without saying so (its world is going).
      widgets_[i] = std::move(widgets_.back());
      widgets_.pop_back();
      if (i < widgets_.size())
        if (Widget* moved = widgets_[i].get()) moved->uiSlot_.index = i;
      // i stays where it is, because the entry just moved into this slot has not been looked at
      // yet.
      continue;
    }
    ++i;
    if (!w->raycastTarget || !w->enabled() || w->node().isRemoved(w)) continue;
    int root = -1;
    // roots_ runs from bottom to top, so a higher index wins outright and no hierarchy keys are
    // needed.
    if (!meets(*w, p, root) || root < bestRoot) continue;
    if (best && root == bestRoot) {
      // Rare: two targets under the pointer on one canvas. The later in the hierarchy is on top.
      if (!bestKeyed) hierarchyKey(&best->node(), sortKeyA_);
      bestKeyed = true;
      hierarchyKey(&w->node(), sortKeyB_);
      if (!(sortKeyA_ < sortKeyB_)) continue;
      // The winner's key moves to sortKeyA_, where the next tie on this canvas expects the key of
      // best.
      std::swap(sortKeyA_, sortKeyB_);
    } else {
      // best now changes without a key having been built for it, so a later tie must build one.
      bestKeyed = false;
    }
    best = w;
    bestRoot = root;
  }
  return best;
}

bool UiSystem::meets(Widget& w, Vector2 p, int& rootIndex) {
  Node& n = w.node();
  if (!n.activeInHierarchy()) return false;
  // The reference holds because nothing further down adds to layouts_.
  const NodeLayout& l = layouts_[layoutOf(n)];
  // A negative root marks a node the pointer cannot meet, such as one under a world canvas or a
  // switched-off one.
  if (l.root < 0) return false;
  // l.clip comes from the ancestors alone; a UiClip on this node limits its children.
  if (l.clipped && !l.clip.contains(p)) return false;
  if (!scaled(l.frame.canvasRect(), l.scale).contains(p)) return false;
  // A node takes the pointer through its last widget that does (they share its rect).
  const TypeInfo& widgetType = Widget::staticType();
  bool later = false;
  for (const auto& comp : n.components()) {
    Component* c = comp.get();
    if (c == &w) {
      later = true;
      continue;
    }
    if (later && !n.isRemoved(c) && c->typeInfo().isA(widgetType))
      if (auto* other = static_cast<Widget*>(c); other->enabled() && other->raycastTarget) return false;
  }
  rootIndex = l.root;
  return true;
}

size_t UiSystem::layoutOf(const Node& n) {
  // Looks the node up in this raycast's cache, else works out its layout from the parent's, which
  // recurses up to the root. The result is an index and not a reference, since later calls may
  // grow layouts_.
  for (size_t i = 0; i < layouts_.size(); ++i)
    if (layouts_[i].node == &n) return i;
  // One look at the node's components for its rect, a canvas and a clip (the last one, as the
  // draw walk takes it).
  const TypeInfo& rectType = UiRect::staticType();
  const TypeInfo& canvasType = Canvas::staticType();
  const TypeInfo& clipType = UiClip::staticType();
  const UiRect* rect = nullptr;
  const Canvas* canvas = nullptr;
  const UiClip* clipper = nullptr;
  for (const auto& comp : n.components()) {
    Component* c = comp.get();
    const TypeInfo& t = c->typeInfo();
    if (&t == &clipType) clipper = static_cast<const UiClip*>(c);
    if (n.isRemoved(c)) continue;
    if (&t == &rectType) {
      // The common case, without climbing the type's bases.
      if (!rect) rect = static_cast<const UiRect*>(c);
      continue;
    }
    if (!rect && t.isA(rectType)) rect = static_cast<const UiRect*>(c);
    if (!canvas && t.isA(canvasType)) canvas = static_cast<const Canvas*>(c);
  }
  NodeLayout l;
  l.node = &n;
  const Node* parent = n.parent();
  NodeLayout above;
  // Copied, because the push_back at the end may move the element.
  if (parent) above = layouts_[layoutOf(*parent)];
  // Kept apart from root: below a canvas that takes no pointer, a nested canvas must not pass for
  // a root canvas of its own.
  l.canvasAtOrAbove = canvas || above.canvasAtOrAbove;
  if (canvas && !above.canvasAtOrAbove) {
    // The root canvas, laid out when the pointer meets it (a screen canvas with pointer input).
    for (size_t i = 0; i < roots_.size(); ++i)
      if (&roots_[i]->node() == &n && roots_[i]->isScreenSpace() && roots_[i]->pointerInput) l.root = static_cast<int>(i);
    if (l.root >= 0) {
      Canvas& root = *roots_[static_cast<size_t>(l.root)];
      l.scale = root.rootScaleFactor(raycastScreen_);
      // Pixels to canvas units: a screen 1600 wide at scale 2 is laid out 800 wide.
      l.frame = rootFrame(root, raycastScreen_ / l.scale);
    }
  } else if (above.root >= 0 && !(canvas && !canvas->enabled())) {
    // Below it; a switched-off canvas hides everything below it.
    l.root = above.root;
    l.scale = above.scale;
    l.frame = childFrame(above.frame, n, rect);
    l.clip = above.childClip;
    l.clipped = above.childClipped;
  }
  if (l.root >= 0) {
    // clip applies to this node's widgets and childClip to what lies below; they differ only where
    // the node carries an active UiClip.
    l.childClip = l.clip;
    l.childClipped = l.clipped;
    if (clipper && clipper->enabled() && !n.isRemoved(clipper)) {
      const Rect mine = scaled(l.frame.canvasRect(), l.scale);
      l.childClip = l.clipped ? l.clip.intersect(mine) : mine;
      l.childClipped = true;
    }
  }
  layouts_.push_back(l);
  return layouts_.size() - 1;
}

Node* UiSystem::hitNode(Vector2 p) {
  // Within one pass over the pointers the answer stands until a handler runs.
  if (hitMemo_.valid && hitMemo_.at.x == p.x && hitMemo_.at.y == p.y) return hitMemo_.node;
  Widget* w = raycast(p);
  Node* n = w ? &w->node() : nullptr;
  // Kept only while processInput runs, since elsewhere the tree may change between two calls. A
  // miss is remembered too, as a null node.
  if (memoHits_) hitMemo_ = {true, p, n};
  return n;
}

// ---- selection ----

Control* UiSystem::selected() const { return selected_.get(); }

void UiSystem::setSelected(Control* c) {
  Control* old = selected_.get();
  if (old == c) return;
  hitMemo_.valid = false;
  // Stored before the callbacks run, so a control that reacts to losing the selection already sees
  // the new one.
  selected_ = c;
  if (old) old->onDeselect();
  // onDeselect may have selected something else or destroyed c; in both cases the reference no
  // longer gives c, and c is not told.
  if (c && selected_.get() == c) c->onSelect();
}

// ---- pointer events ----

int UiSystem::dragThreshold() const {
  EventSystem* es = EventSystem::current();
  return es ? es->dragThreshold : 10;
}

Node* UiSystem::findHandler(Node* start, PointerEventType type) const {
  // The search starts at the given node itself, and a null start gives null. Inactive, disabled
  // and removed components do not count as handlers.
  for (Node* n = start; n; n = n->parent())
    for (auto& c : n->components())
      if (!n->isRemoved(c.get()) && c->isActiveAndEnabled())
        if (auto* r = dynamic_cast<PointerReceiver*>(c.get()); r && r->wantsPointer(type)) return n;
  return nullptr;
}

void UiSystem::send(Node* node, PointerEventType type, const PointerState& s, Node* hit, Vector2 delta, Vector2 scroll) {
  // Callers pass the result of findHandler straight in, so no handler means no event.
  if (!node) return;
  // Handlers may move, hide or destroy nodes, so the remembered hit no longer stands.
  hitMemo_.valid = false;
  PointerEvent e;
  e.type = type;
  e.pointerId = s.id;
  e.position = s.position;
  e.delta = delta;
  e.pressPosition = s.pressPosition;
  e.scrollDelta = scroll;
  e.hit = hit;
  e.pressed = s.pressed.get();
  // Becomes empty when a handler destroys the node, which ends the loop before node is touched
  // again.
  Ref<Node> keep(node);
  // By index, and re-checking the node: a handler may add components or destroy things.
  for (size_t i = 0; keep && i < node->components().size(); ++i) {
    Component* c = node->components()[i].get();
    if (node->isRemoved(c) || !c->isActiveAndEnabled()) continue;
    auto* r = dynamic_cast<PointerReceiver*>(c);
    if (!r || !r->wantsPointer(type)) continue;
    // One throwing handler is logged and the rest still run. The caller also gets to finish its
    // own work, such as resetting the press in up.
    try {
      r->onPointer(e);
    } catch (const std::exception& ex) {
      Log::error("Exception in the pointer handler of " + node->path() + ": " + ex.what());
    }
  }
}

UiSystem::PointerState& UiSystem::state(int id) {
  for (auto& s : pointers_)
    if (s.id == id) return s;
  // Adding a state may move the others, so don't hold a reference from here across a call with
  // another id.
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

void UiSystem::hover(PointerState& s, Node* hit, Vector2 p) {
  s.position = p;
  Node* old = s.hovered.get();
  if (old == hit) return;
  Node* common = nullptr;
  // Finds the nearest node that holds both the old and the new hit. Moving from A/B to A/C makes
  // it A: B gets Exit, C gets Enter, and A gets neither because the pointer never left it.
  for (Node* a = hit; a && old; a = a->parent())
    if (isUnder(old, a)) {
      common = a;
      break;
    }
  // Changed before the sends, so a handler that leads back to this state finds the new node in it.
  s.hovered = hit;
  for (Node* n = old; n && n != common; n = n->parent()) send(n, PointerEventType::Exit, s, hit);
  for (Node* n = hit; n && n != common; n = n->parent()) send(n, PointerEventType::Enter, s, hit);
}

void UiSystem::down(PointerState& s, Vector2 p) {
  Node* hit = hitNode(p);
  // Enter and Exit go out before the press, so a node hears that the pointer is over it before it
  // gets Down.
  hover(s, hit, p);
  s.down = true;
  s.dragging = false;
  s.pressPosition = p;
  // Pressing outside the selected control (or on nothing) takes the selection away.
  Node* selectable = nullptr;
  for (Node* n = hit; n && !selectable; n = n->parent())
    if (auto* c = n->get<Control>(); c && c->isActiveAndEnabled()) selectable = n;
  if (Control* sel = selected_.get(); sel && (!selectable || &sel->node() != selectable)) setSelected(nullptr);
  // A captured mouse on the desktop is the view's, wherever its hidden pointer rests; on the
  // phone the mouse stands in for a finger on the on-screen buttons.
  const bool captured = s.id == kMousePointerId && world_.platform() != Platform::Phone &&
                        world_.service<DisplaySettings>().cursorLockMode() == CursorLockMode::Locked;
  // Keeps its value after the release, until the next press of this pointer.
  s.pressOnControl = selectable != nullptr && !captured;

  Node* downTarget = findHandler(hit, PointerEventType::Down);
  s.clickTarget = findHandler(hit, PointerEventType::Click);
  // A node that takes clicks but no Down still counts as the pressed one.
  s.pressed = downTarget ? downTarget : s.clickTarget.get();
  // The targets are fixed at the press. Later moves over other nodes don't change who gets the
  // drag or the release.
  s.dragTarget = findHandler(hit, PointerEventType::Drag);
  s.clickEligible = true;
  send(downTarget, PointerEventType::Down, s, hit);
}

void UiSystem::move(PointerState& s, Vector2 p) {
  // Taken before hover, which overwrites s.position.
  Vector2 delta = p - s.position;
  hover(s, hitNode(p), p);
  if (!s.down) return;
  Node* drag = s.dragTarget.get();
  if (!drag) return;
  // Measured from the press, not from the last move: at threshold 10, going 6 right and 8 up is a
  // distance of 10 and starts the drag. Once begun it lasts until the release, even if the pointer
  // returns.
  if (!s.dragging && (p - s.pressPosition).magnitude() >= static_cast<float>(dragThreshold())) {
    s.dragging = true;
    send(drag, PointerEventType::BeginDrag, s, s.hovered.get());
    // A drag taken by something else (a scroll view under a button) ends the press.
    if (Node* pressed = s.pressed.get(); pressed && pressed != drag) {
      send(pressed, PointerEventType::Up, s, s.hovered.get());
      s.pressed = nullptr;
      s.clickEligible = false;
    }
  }
  // The move that starts a drag also sends a Drag, with its own delta alone; the way covered
  // before the threshold is not made up for. A still pointer sends none.
  if (s.dragging && (delta.x != 0 || delta.y != 0)) send(drag, PointerEventType::Drag, s, s.hovered.get(), delta);
}

void UiSystem::up(PointerState& s, Vector2 p) {
  if (!s.down) return;
  Node* hit = hitNode(p);
  hover(s, hit, p);
  send(s.pressed.get(), PointerEventType::Up, s, hit);
  Node* clickAt = findHandler(hit, PointerEventType::Click);
  // Compares the handlers and not the nodes hit: pressing a button's label and letting go on its
  // edge is still a click on the button. If the click target was destroyed meanwhile, nothing is
  // clicked.
  if (s.clickEligible && clickAt && clickAt == s.clickTarget.get()) send(clickAt, PointerEventType::Click, s, hit);
  if (s.dragging) send(s.dragTarget.get(), PointerEventType::EndDrag, s, hit);
  // Reset after the sends, because their events carry s.pressed.
  s.down = false;
  s.dragging = false;
  s.clickEligible = false;
  s.pressed = nullptr;
  s.clickTarget = nullptr;
  s.dragTarget = nullptr;
}

void UiSystem::pointerDown(int id, Vector2 p) { down(state(id), p); }
void UiSystem::pointerMove(int id, Vector2 p) { move(state(id), p); }
void UiSystem::pointerUp(int id, Vector2 p) {
  PointerState& s = state(id);
  up(s, p);
  // The mouse goes on hovering after a release; a finger does not.
  if (id != kMousePointerId) release(id);
}

void UiSystem::scroll(Vector2 p, Vector2 delta) {
  PointerState& s = state(kMousePointerId);
  Node* hit = hitNode(p);
  hover(s, hit, p);
  send(findHandler(hit, PointerEventType::Scroll), PointerEventType::Scroll, s, hit, {}, delta);
}

// A lifted finger leaves whatever it was over.
void UiSystem::release(int id) {
  for (auto& s : pointers_)
    if (s.id == id) hover(s, nullptr, s.position);
  // The state stays (without a hovered node) until the finger is gone from the device list.
}

void UiSystem::processInput() {
  memoHits_ = true;
  hitMemo_.valid = false;
  // Ends the memo however the function is left, also by an exception, so no remembered node
  // outlives the pass.
  struct EndMemo {
    UiSystem& ui;
    ~EndMemo() {
      ui.memoHits_ = false;
      ui.hitMemo_.valid = false;
    }
  } endMemo{*this};
  Input& in = world_.input();
  // Forget fingers that have left the device.
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                 [&](const PointerState& s) {
                                   // The mouse's state stays for good. The console's goes once its
                                   // pointer is up, and a finger's once its id is gone from the
                                   // touches and it is up.
                                   if (s.id == kMousePointerId || s.id == kConsolePointerId) return s.id == kConsolePointerId && !s.down;
                                   for (const Touch& t : in.touches())
                                     if (t.fingerId == s.id) return false;
                                   return !s.down;
                                 }),
                  pointers_.end());

  if (in.mousePresent()) {
    Vector2 p = in.mousePosition();
    PointerState& m = state(kMousePointerId);
    if (in.mouseButtonDown(0)) {
      // Moving first lets a drag or hover catch up to this point before the press begins.
      move(m, p);
      down(m, p);
    } else {
      move(m, p);
    }
    // Tested apart from the press, so a press and release within one frame still make a click.
    if (in.mouseButtonUp(0)) up(m, p);
    Vector2 wheel = in.scrollDelta();
    if (wheel.x != 0 || wheel.y != 0) scroll(p, wheel);
  }
  for (const Touch& t : in.touches()) {
    PointerState& s = state(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began:
        s.position = t.position;
        down(s, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: move(s, t.position); break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        // Delivers the last stretch as a Drag before the release ends it.
        move(s, t.position);
        up(s, t.position);
        release(t.fingerId);
        // Still over UI for this frame's readers of the ended touch.
        s.overUI = hitNode(t.position) != nullptr;
        // Skips the line after the switch, which would reset overUI because release has just
        // cleared the hovered node.
        continue;
    }
    s.overUI = s.hovered.get() != nullptr;
  }
  // Fetched anew, since states added for touches may have moved it. Without a mouse this still
  // creates the entry, with overUI false.
  PointerState& m = state(kMousePointerId);
  m.overUI = in.mousePresent() && m.hovered.get() != nullptr;
}

bool UiSystem::isPointerOverUI() const {
  // Answers from the last pass over the input; a layout change made since then is not seen yet.
  for (const auto& s : pointers_)
    if (s.id == kMousePointerId) return s.overUI;
  return false;
}

bool UiSystem::pressedOnControl(int pointerId) const {
  for (const auto& s : pointers_)
    if (s.id == pointerId) return s.pressOnControl;
  return false;
}

bool UiSystem::isPointerOverUI(int touchId) const {
  for (const auto& s : pointers_)
    if (s.id == touchId) return s.overUI;
  return false;
}

// ---- clicks by path ----

bool UiSystem::aimAt(Node& node, Vector2& point, Node*& hit, std::string& error) {
  // Goes from general causes to specific ones, so the error names the first that applies. On
  // success point is the centre of the rect in pixels and hit the node that takes the pointer
  // there.
  std::string path = node.path();
  if (!node.activeInHierarchy()) {
    error = path + " is not active";
    return false;
  }
  UiFrame f = frameOf(node);
  if (!f) {
    error = path + " is not a UI element (no canvas above it)";
    return false;
  }
  // frameOf lays nodes out under switched-off canvases too, so visibility needs this check of its
  // own.
  for (const Node* n = &node; n; n = n->parent())
    if (const Canvas* c = n->get<Canvas>(); c && !c->enabled()) {
      error = path + " is not visible: the canvas on " + n->path() + " is switched off";
      return false;
    }
  if (!f.canvas->isScreenSpace() || !f.canvas->pointerInput) {
    error = path + " is on a canvas that takes no pointer input";
    return false;
  }
  Rect r = scaled(f.canvasRect(), f.canvas->scaleFactor());
  if (r.empty()) {
    error = path + " has an empty rect " + toString(r);
    return false;
  }
  point = r.center();
  std::string at = "(" + formatFloat(point.x) + ", " + formatFloat(point.y) + ")";
  hit = hitNode(point);
  if (!hit) {
    error = "nothing takes the pointer at the centre of " + path + " " + at;
    return false;
  }
  // The pointer may land on the element, on something inside it or on what it sits on (a label
  // over its button); anything else lies on top and takes the pointer instead.
  if (!isUnder(hit, &node) && !isUnder(&node, hit)) {
    error = path + " is covered by " + hit->path() + " at " + at + "; the pointer would go there";
    return false;
  }
  return true;
}

bool UiSystem::click(Node& node, std::string& error) {
  Vector2 c;
  Node* hit = nullptr;
  if (!aimAt(node, c, hit, error)) return false;
  // Fields and sliders answer the press itself; buttons the click.
  Node* handler = findHandler(hit, PointerEventType::Click);
  if (!handler) handler = findHandler(hit, PointerEventType::Down);
  // A local state under the mouse's id: handlers see a mouse click, while the real mouse keeps its
  // own hover and press. The selection is shared and may change.
  PointerState s;
  s.id = kMousePointerId;
  s.position = c;
  hover(s, hit, c);
  down(s, c);
  up(s, c);
  hover(s, nullptr, c);
  // The events have been sent by now; the checks from here on only decide what the caller is told.
  if (!handler) {
    error = "the click at (" + formatFloat(c.x) + ", " + formatFloat(c.y) + ") reached " + hit->path() +
            ", which takes no presses or clicks";
    return false;
  }
  if (auto* ctl = handler->get<Control>(); ctl && !ctl->interactable) {
    error = handler->path() + " is not interactable";
    return false;
  }
  return true;
}

bool UiSystem::press(Node& node, std::string& error) {
  PointerState& s = state(kConsolePointerId);
  if (s.down) {
    error = "the console's pointer is already down on " + (s.pressed ? s.pressed->path() : std::string("nothing")) +
            "; release it first";
    return false;
  }
  Vector2 c;
  Node* hit = nullptr;
  if (!aimAt(node, c, hit, error)) return false;
  // From here the pointer is held across frames until release is called, also when the result
  // below is false.
  down(s, c);
  s.overUI = true;
  if (!findHandler(hit, PointerEventType::Down)) {
    error = "the press reached " + hit->path() + ", which takes no presses (the pointer stays down)";
    return false;
  }
  return true;
}

bool UiSystem::release(Node& node, std::string& error) {
  PointerState& s = state(kConsolePointerId);
  if (!s.down) {
    error = "the console's pointer is not down";
    return false;
  }
  Vector2 c;
  Node* hit = nullptr;
  if (!aimAt(node, c, hit, error)) {
    // Up where it went down, so the pointer never stays held.
    c = s.pressPosition;
    error += "; the pointer came up where it went down";
  }
  s.clickEligible = false;  // a press and a release, not a click
  up(s, c);
  release(kConsolePointerId);
  s.overUI = false;
  // The message doubles as the result, so the caller must pass error in empty.
  return error.empty();
}

std::vector<std::string> UiSystem::dump() {
  std::vector<std::string> lines;
  // One line for each drawn widget, so a node with two enabled widgets appears twice.
  for (const UiDrawItem& d : drawList()) {
    Node& n = d.widget->node();
    std::string types = d.widget->typeInfo().name;
    for (auto& comp : n.components()) {
      Component* c = comp.get();
      // Sibling widgets are left out, since an enabled one has a line of its own; other pointer
      // receivers are appended to the type with a plus sign.
      if (c == d.widget || n.isRemoved(c) || dynamic_cast<Widget*>(c)) continue;
      if (dynamic_cast<PointerReceiver*>(c)) types += "+" + c->typeInfo().name;
    }
    std::string line = n.path() + " " + types + " " + toString(d.canvas->isScreenSpace() ? d.screenRect : d.canvasRect);
    if (!d.canvas->isScreenSpace()) line += " world";
    if (auto* t = dynamic_cast<Text*>(d.widget)) line += " \"" + t->text + "\"";
    lines.push_back(std::move(line));
  }
  return lines;
}

// ---- the scene's event system ----

bool EventSystem::isPointerOverUI() const {
  auto* ui = const_cast<World&>(world()).findService<UiSystem>();
  // A world without a UiSystem answers false.
  return ui && ui->isPointerOverUI();
}

bool EventSystem::isPointerOverUI(int touchId) const {
  auto* ui = const_cast<World&>(world()).findService<UiSystem>();
  return ui && ui->isPointerOverUI(touchId);
}

EventSystem* EventSystem::current() {
  if (!World::exists()) return nullptr;
  return World::current().findObjectOfType<EventSystem>();
}

// ---- console ----

namespace {
// Initialising this constant runs the lambda, which registers the commands; its value is not read.
[[maybe_unused]] const bool consoleCommands = [] {
  Console::addCommand("click", "PATH", [](Console& con, const std::vector<std::string>& a, std::string& error) {
    // a[0] is the command's own name, so the path is a[1].
    if (a.size() < 2) {
      error = "usage: click PATH";
      return false;
    }
    Node* n = con.resolve(a[1], error);
    if (!n) return false;
    return con.world().service<UiSystem>().click(*n, error);
  });
  Console::addCommand("press", "PATH", [](Console& con, const std::vector<std::string>& a, std::string& error) {
    if (a.size() < 2) {
      error = "usage: press PATH";
      return false;
    }
    Node* n = con.resolve(a[1], error);
    return n && con.world().service<UiSystem>().press(*n, error);
  });
  Console::addCommand("release", "PATH", [](Console& con, const std::vector<std::string>& a, std::string& error) {
    if (a.size() < 2) {
      error = "usage: release PATH";
      return false;
    }
    Node* n = con.resolve(a[1], error);
    return n && con.world().service<UiSystem>().release(*n, error);
  });
  Console::addCommand("ui", "dump | size W H | type TEXT",
                      [](Console& con, const std::vector<std::string>& a, std::string& error) {
                        UiSystem& ui = con.world().service<UiSystem>();
                        if (a.size() >= 2 && a[1] == "dump") {
                          for (const auto& line : ui.dump()) con.print(line);
                          return true;
                        }
                        if (a.size() >= 4 && a[1] == "size") {
                          float w, h;
                          if (!FieldTraits<float>::parse(w, a[2]) || !FieldTraits<float>::parse(h, a[3]) || w <= 0 ||
                              h <= 0) {
                            error = "not a screen size: " + a[2] + " " + a[3];
                            return false;
                          }
                          ui.setScreenSize({w, h});
                          return true;
                        }
                        if (a.size() >= 3 && a[1] == "type") {
                          std::string text;
                          // The words are joined again with single spaces: "ui type a b" feeds "a
                          // b".
                          for (size_t i = 2; i < a.size(); ++i) text += (i > 2 ? " " : "") + a[i];
                          con.world().input().feedText(text);
                          return true;
                        }
                        error = "usage: ui dump | ui size W H | ui type TEXT";
                        return false;
                      });
  return true;
}();
}  // namespace

}  // namespace engine
