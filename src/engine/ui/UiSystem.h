#pragma once
// The UI's per-world service: screen size, the walk of visible widgets in draw order (for the
// renderer and the hit-test), and pointer events. Each frame in Phase::Input it reads the
// mouse's left button and the touches from world.input(), hit-tests the topmost raycast-target
// widget (canvas order, then hierarchy order: later siblings on top) and delivers enter, exit,
// down, up, click (up over the node that took the down), drag and scroll events.
// Everything runs on real time, so a time scale of 0 does not stop the UI.
#include <deque>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Pointer.h"
#include "engine/math/Rect.h"
#include "engine/ui/UiRect.h"

namespace engine {

class Canvas;
class Control;
class Widget;
class Outline;

// One visible widget, back to front.
struct UiDrawItem {
  Widget* widget = nullptr;
  Canvas* canvas = nullptr;      // root canvas
  Rect canvasRect;               // canvas units
  Rect screenRect;               // pixels; empty for world-space canvases
  Rect clip;                     // screen pixels (canvas units for world canvases) when clipped
  bool clipped = false;
  float rotation = 0.0f;         // degrees about the screen normal, summed from the canvas down
  const Outline* outline = nullptr;  // an enabled outline on the widget's node
};

class UiSystem : public WorldService {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Screen pixels, as the display settings report them (headless: their default size).
  Vector2 screenSize() const;
  // Tells the display settings (tests and console scripts on a headless screen).
  void setScreenSize(Vector2 px);

  // Visible widgets of active, enabled canvases, back to front. Rebuilt by each call; the
  // vector is reused and valid until the next call.
  const std::vector<UiDrawItem>& drawList();
  // The topmost raycast-target widget at a screen point on a screen-space canvas with pointer
  // input; nullptr when none.
  Widget* raycast(Vector2 screenPoint);

  // Whether the mouse, or the touch with that finger id, was over a raycast target when the
  // pointers were last processed.
  bool isPointerOverUI() const;
  bool isPointerOverUI(int touchId) const;

  // Whether the pointer's latest press (held now, or let go this frame) went down on an active
  // control: that press is the UI's, and input bindings that also read the mouse's left button
  // leave it alone. On the desktop a captured mouse (cursor locked) points at nothing, so its
  // presses never are; on the phone the mouse stands in for a finger and its presses can be.
  bool pressedOnControl(int pointerId) const;

  Control* selected() const;
  // Moves the selection (deselecting the previous control); nullptr clears it.
  void setSelected(Control* c);

  // Presses and releases a pointer at the centre of the node's screen rect through the same
  // path as the mouse. Fails, with the reason, when the node is not a visible UI element, when
  // nothing takes the pointer there, or when another widget on top covers it.
  bool click(Node& node, std::string& error);
  // The pointer of the console goes down on the element and stays down (on-screen buttons held
  // by a finger), and later comes up there without a click.
  bool press(Node& node, std::string& error);
  bool release(Node& node, std::string& error);

  // Synthetic pointers (tests, console): the same path as the devices.
  void pointerDown(int id, Vector2 p);
  void pointerMove(int id, Vector2 p);
  void pointerUp(int id, Vector2 p);
  void scroll(Vector2 p, Vector2 delta);

  // One line per visible widget: path, widget types, screen rect, and the text of texts.
  std::vector<std::string> dump();

  void onSceneUnloaded() override;

  // Canvases announce themselves while active and enabled.
  void addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);
  // So do widgets: the hit-test looks only at live widgets that take the pointer, instead of
  // walking every node of every canvas.
  void addWidget(Widget& w);
  void removeWidget(Widget& w);

 private:
  struct PointerState {
    int id = kMousePointerId;
    bool down = false;
    bool dragging = false;
    bool clickEligible = false;
    bool overUI = false;
    bool pressOnControl = false;  // the latest press went down on a control (see pressedOnControl)
    Vector2 position, pressPosition;
    Ref<Node> hovered;   // node of the widget under the pointer
    Ref<Node> pressed;   // took the down (or the click, when no node handles down)
    Ref<Node> clickTarget;
    Ref<Node> dragTarget;
  };

  void processInput();
  // The centre of a visible UI element on a screen canvas with pointer input, and the node the
  // pointer meets there; false with the reason when there is none or something covers it.
  bool aimAt(Node& node, Vector2& point, Node*& hit, std::string& error);
  PointerState& state(int id);
  void release(int id);
  void down(PointerState& s, Vector2 p);
  void move(PointerState& s, Vector2 p);
  void up(PointerState& s, Vector2 p);
  void hover(PointerState& s, Node* hit, Vector2 p);
  Node* hitNode(Vector2 p);
  void send(Node* node, PointerEventType type, const PointerState& s, Node* hit, Vector2 delta = {}, Vector2 scroll = {});

  void collectRoots();
  void walk(Node& node, const UiFrame& frame, Rect clip, bool clipped, float rotation, bool screen, float scale);
  // Whether the pointer at p meets the widget, a live raycast target, on a screen canvas that
  // takes the pointer; rootIndex is that canvas's place in roots_ (later is on top).
  bool meets(Widget& w, Vector2 p, int& rootIndex);
  Node* findHandler(Node* start, PointerEventType type) const;
  int dragThreshold() const;

  World& world_;
  int hook_ = 0;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<Widget>> widgets_;  // live widgets, in no order
  // One raycast: how each node met so far lays out (widgets on one canvas share ancestors).
  struct NodeLayout {
    const Node* node = nullptr;
    bool canvasAtOrAbove = false;  // a canvas on the node or above it
    int root = -1;                 // its screen canvas with pointer input in roots_; -1: none, or hidden
    float scale = 1.0f;
    UiFrame frame;
    Rect clip, childClip;  // what clips the node's own widgets, and its children
    bool clipped = false, childClipped = false;
  };
  std::vector<NodeLayout> layouts_;
  size_t layoutOf(const Node& n);
  Vector2 raycastScreen_;
  std::vector<Canvas*> roots_;
  std::vector<int> sortKeyA_, sortKeyB_;
  std::vector<UiDrawItem> items_;
  std::deque<PointerState> pointers_;  // references stay valid while pointers are added
  Ref<Control> selected_;
  struct HitMemo {
    bool valid = false;
    Vector2 at;
    Node* node = nullptr;
  };
  bool memoHits_ = false;  // while the pointers are processed
  HitMemo hitMemo_;
};

// The scene's UI event system: a marker the scene may carry (pointer events work without it),
// with the pointer-over-UI queries and the drag threshold.
class EventSystem : public Component {
  BR_COMPONENT(EventSystem)
 public:
  // Pixels a pressed pointer must travel before a drag begins.
  int dragThreshold = 10;

  bool isPointerOverUI() const;
  bool isPointerOverUI(int touchId) const;
  // The first active event system of the live world, or nullptr.
  static EventSystem* current();
};

}  // namespace engine
