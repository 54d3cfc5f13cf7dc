#include "engine/core/Console.h"

#include <cstdio>
#include <unistd.h>
#include <map>

#include "engine/core/Deliver.h"
#include "engine/core/FieldPath.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"

namespace engine {

namespace {
struct Command {
  std::string usage;
  Console::Handler handler;
  bool replayed = true;
};
std::map<std::string, Command, std::less<>>& commands() {
  static std::map<std::string, Command, std::less<>> m;
  return m;
}

std::string join(const std::vector<std::string>& a, size_t from) {
  std::string s;
  for (size_t i = from; i < a.size(); ++i) {
    if (i > from) s += ' ';
    s += a[i];
  }
  return s;
}

bool parseInt(const std::string& s, int& out) { return FieldTraits<int>::parse(out, s); }
bool parseFloat(const std::string& s, float& out) { return FieldTraits<float>::parse(out, s); }

// A console argument: an int if it reads as one, else a float, else text.
Arg parseArg(const std::string& s) {
  int i;
  if (parseInt(s, i)) return i;
  float f;
  if (parseFloat(s, f)) return f;
  return s;
}

bool need(const std::vector<std::string>& a, size_t n, std::string& error, const char* usage) {
  if (a.size() >= n) return true;
  error = std::string("usage: ") + usage;
  return false;
}
}  // namespace

Console::Console(World& world, FrameFn frame) : world_(world), frame_(std::move(frame)) {}

void Console::addCommand(std::string name, std::string usage, Handler handler, bool replayed) {
  commands()[std::move(name)] = {std::move(usage), std::move(handler), replayed};
}

bool Console::replayed(std::string_view name) {
  // Frames come from the recording itself; the rest only look or leave.
  for (std::string_view skip : {"frames", "wait", "quit", "help", "echo", "stats"})
    if (name == skip) return false;
  auto it = commands().find(name);
  return it == commands().end() || it->second.replayed;
}

void Console::print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (sink) sink(line);
}

void Console::advanceFrames(int n) {
  ConsoleTap* tap = world_.findService<ConsoleTap>();
  if (tap && tap->frames) tap->frames(true);
  for (int i = 0; i < n && !world_.quitRequested(); ++i) frame_();
  if (tap && tap->frames) tap->frames(false);
}

std::vector<std::string> Console::split(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  bool inWord = false, quoted = false;
  for (char ch : line) {
    if (quoted) {
      if (ch == '"')
        quoted = false;
      else
        cur += ch;
      continue;
    }
    if (ch == '#') break;
    if (ch == '"') {
      quoted = true;
      inWord = true;
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      if (inWord) out.push_back(std::move(cur));
      cur.clear();
      inWord = false;
      continue;
    }
    cur += ch;
    inWord = true;
  }
  if (inWord) out.push_back(std::move(cur));
  return out;
}

Node* Console::resolve(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "empty path";
    return nullptr;
  }
  if (path.front() != '@') {
    Node* n = world_.findAny(path);
    if (!n) error = "no object '" + std::string(path) + "'";
    return n;
  }
  // @Type.Field.Field
  std::string_view rest = path.substr(1);
  size_t dot = rest.find('.');
  std::string typeName(rest.substr(0, dot));
  const TypeInfo* type = TypeInfo::find(typeName);
  if (!type) {
    error = "unknown component type '" + typeName + "'";
    return nullptr;
  }
  Component* comp = nullptr;
  for (Node* r : world_.orderedRoots()) {
    std::vector<Node*> stack{r};
    while (!stack.empty() && !comp) {
      Node* n = stack.back();
      stack.pop_back();
      if (Component* c = n->getByTypeName(typeName)) comp = c;
      for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
    }
    if (comp) break;
  }
  if (!comp) {
    error = "no object carries " + typeName;
    return nullptr;
  }
  Node* node = &comp->node();
  rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  while (!rest.empty()) {
    dot = rest.find('.');
    std::string field(rest.substr(0, dot));
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    const FieldInfo* f = comp ? comp->typeInfo().findField(field) : nullptr;
    if (!comp) {
      // Following from a plain object: the first component that has such a field.
      for (auto& c : node->components())
        if ((f = c->typeInfo().findField(field))) {
          comp = c.get();
          break;
        }
    }
    if (!f || !f->type || !f->type->target) {
      error = "no reference field '" + field + "'";
      return nullptr;
    }
    Object* target = f->target(*comp);
    if (!target) {
      error = "field '" + field + "' is null";
      return nullptr;
    }
    if (auto* c = dynamic_cast<Component*>(target)) {
      comp = c;
      node = &c->node();
    } else if (auto* n = dynamic_cast<Node*>(target)) {
      comp = nullptr;
      node = n;
    }
  }
  return node;
}

bool Console::describedTarget(std::string_view path, std::string_view typeName, void*& owner, const TypeInfo*& type,
                              std::shared_ptr<Asset>& asset, std::string& error) {
  constexpr std::string_view kAsset = "asset:";
  if (path.substr(0, kAsset.size()) == kAsset) {
    std::string name(path.substr(kAsset.size()));
    asset = world_.resources().loadAsset(name);
    if (!asset) {
      error = "no asset '" + name + "'";
      return false;
    }
    const TypeInfo* want = TypeInfo::find(typeName);
    if (!want || !asset->typeInfo().isA(*want)) {
      error = "asset " + name + " is a " + asset->typeInfo().name + ", not a " + std::string(typeName);
      return false;
    }
    owner = static_cast<void*>(asset.get());
    type = &asset->typeInfo();
    return true;
  }
  Node* n = resolve(path, error);
  if (!n) return false;
  if (typeName == "Transform") {
    owner = static_cast<void*>(&n->transform());
    type = &Transform::staticType();
    return true;
  }
  if (typeName == "Node") {
    owner = static_cast<void*>(n);
    type = &Node::staticType();
    return true;
  }
  Component* c = n->getByTypeName(typeName);
  if (!c) {
    error = std::string(path) + " has no component " + std::string(typeName);
    return false;
  }
  owner = static_cast<void*>(c);
  type = &c->typeInfo();
  return true;
}

void Console::printTree(const Node& n, int depth, bool withHidden) {
  if (n.isDestroyed() || (n.hiddenInHierarchy() && !withHidden)) return;
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += n.name;
  if (!n.activeSelf()) line += " [inactive]";
  if (n.hiddenInHierarchy()) line += " [hidden]";
  print(line);
  for (Node* c : n.children()) printTree(*c, depth + 1, withHidden);
}

bool Console::execute(std::string_view line) {
  auto args = split(line);
  if (args.empty()) return true;
  std::string error;
  bool ok = false;
  ConsoleTap* tap = replayed(args[0]) ? world_.findService<ConsoleTap>() : nullptr;
  if (tap && tap->before) tap->before(line);
  try {
    ok = dispatch(args, line, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (tap && tap->after) tap->after();
  if (!ok) {
    ++failures_;
    print("error: " + args[0] + ": " + error);
  }
  return ok;
}

int Console::run(std::istream& in) {
  int failed = 0;
  std::string line;
  while (!quit_ && !world_.quitRequested() && std::getline(in, line))
    if (!execute(line)) ++failed;
  return failed;
}

bool Console::dispatch(const std::vector<std::string>& a, std::string_view, std::string& error) {
  const std::string& cmd = a[0];
  Input& in = world_.input();

  if (cmd == "echo") {
    print(join(a, 1));
    return true;
  }
  if (cmd == "quit") {
    quit_ = true;
    return true;
  }
  if (cmd == "help") {
    print("scene frames wait click call get set tree active prefs key mouse touch pad platform timescale log echo stats quit");
    for (auto& [name, c] : commands()) print(name + " " + c.usage);
    return true;
  }
  if (cmd == "scene") {
    if (!need(a, 2, error, "scene NAME|INDEX")) return false;
    int index;
    bool ok = parseInt(a[1], index) ? world_.scenes().load(index) : world_.scenes().load(a[1]);
    if (!ok) {
      error = "no scene '" + a[1] + "'";
      return false;
    }
    advanceFrames(1);
    return true;
  }
  if (cmd == "frames") {
    int n;
    if (!need(a, 2, error, "frames N")) return false;
    if (!parseInt(a[1], n) || n < 0) {
      error = "not a frame count: " + a[1];
      return false;
    }
    advanceFrames(n);
    return true;
  }
  if (cmd == "wait") {
    float s;
    if (!need(a, 2, error, "wait SECONDS")) return false;
    if (!parseFloat(a[1], s) || s < 0) {
      error = "not a number of seconds: " + a[1];
      return false;
    }
    double until = world_.time().unscaledTime + s;
    while (world_.time().unscaledTime < until - 1e-9 && !world_.quitRequested()) frame_();
    return true;
  }
  if (cmd == "call") {
    if (!need(a, 3, error, "call PATH METHOD [ARG]")) return false;
    Node* n = resolve(a[1], error);
    if (!n) return false;
    Arg arg = a.size() > 3 ? parseArg(join(a, 3)) : Arg{};
    Delivery d = deliver(*n, a[2], arg, {.label = "call", .logMissing = false, .logFailure = false});
    if (d.receivers == 0) {
      error = "no component of " + a[1] + " has a method " + a[2];
      return false;
    }
    if (!d.ok()) error = d.error;
    return d.ok();
  }
  if (cmd == "get" || cmd == "set") {
    const bool get = cmd == "get";
    if (!need(a, get ? 4 : 5, error, get ? "get PATH COMPONENT FIELD" : "set PATH COMPONENT FIELD VALUE")) return false;
    void* owner = nullptr;
    const TypeInfo* type = nullptr;
    std::shared_ptr<Asset> asset;  // held while the field is used
    if (!describedTarget(a[1], a[2], owner, type, asset, error)) return false;
    FieldSpot spot;
    if (!findFieldPath(owner, *type, a[3], spot, error)) return false;
    if (get) {
      print(a[1] + " " + a[2] + " " + a[3] + " = " + spot.get());
      return true;
    }
    std::string value = join(a, 4);
    if (!spot.set(value)) {
      error = spot.settable() ? "cannot set " + a[2] + "." + a[3] + " to '" + value + "'"
                              : a[2] + "." + a[3] + " cannot be set from the console";
      return false;
    }
    return true;
  }
  if (cmd == "tree") {
    // tree [PATH] [hidden]: the objects under PATH (every root without one), indented.
    bool withHidden = a.size() > 1 && a.back() == "hidden";
    size_t pathArgs = a.size() - (withHidden ? 1 : 0);
    std::vector<Node*> roots;
    if (pathArgs > 1) {
      Node* n = resolve(a[1], error);
      if (!n) return false;
      roots.push_back(n);
    } else {
      roots = world_.orderedRoots();
    }
    for (Node* r : roots) printTree(*r, 0, withHidden);
    return true;
  }
  if (cmd == "active") {
    if (!need(a, 2, error, "active PATH")) return false;
    Node* n = resolve(a[1], error);
    if (!n) return false;
    print(a[1] + " active = " + (n->activeInHierarchy() ? "true" : "false"));
    return true;
  }
  if (cmd == "prefs") {
    KeyValueStore& st = world_.store();
    if (!need(a, 2, error, "prefs get|set|setstr|del|clear")) return false;
    const std::string& sub = a[1];
    if (sub == "clear") {
      st.deleteAll();
      return true;
    }
    if (!need(a, 3, error, "prefs get|set|setstr|del KEY [VALUE]")) return false;
    const std::string& key = a[2];
    if (sub == "get") {
      switch (st.kind(key)) {
        case KeyValueStore::Kind::Int: print(key + " = " + std::to_string(st.getInt(key))); break;
        case KeyValueStore::Kind::Float: print(key + " = " + formatFloat(st.getFloat(key))); break;
        case KeyValueStore::Kind::String: print(key + " = " + st.getString(key)); break;
        case KeyValueStore::Kind::None: print(key + " is not set"); break;
      }
      return true;
    }
    if (sub == "del") {
      st.deleteKey(key);
      return true;
    }
    if (sub == "set" || sub == "setstr") {
      if (!need(a, 4, error, "prefs set KEY VALUE")) return false;
      std::string v = join(a, 3);
      int i;
      float f;
      if (sub == "setstr")
        st.setString(key, v);
      else if (parseInt(v, i))
        st.setInt(key, i);
      else if (parseFloat(v, f))
        st.setFloat(key, f);
      else
        st.setString(key, v);
      return true;
    }
    error = "unknown prefs command '" + sub + "'";
    return false;
  }
  if (cmd == "key") {
    if (!need(a, 3, error, "key NAME down|up")) return false;
    Key k = keyFromName(a[1]);
    if (k == Key::None) {
      error = "unknown key '" + a[1] + "'";
      return false;
    }
    if (a[2] != "down" && a[2] != "up") {
      error = "say down or up";
      return false;
    }
    in.feedKey(k, a[2] == "down");
    return true;
  }
  if (cmd == "mouse") {
    if (!need(a, 2, error, "mouse move X Y | mouse delta DX DY | mouse button left|right|middle down|up")) return false;
    if (a[1] == "move" || a[1] == "delta") {
      float x, y;
      if (a.size() < 4 || !parseFloat(a[2], x) || !parseFloat(a[3], y)) {
        error = "usage: mouse " + a[1] + " X Y";
        return false;
      }
      if (a[1] == "move")
        in.feedMousePosition({x, y});
      else
        in.feedMouseDelta({x, y});
      return true;
    }
    if (a[1] == "button") {
      static const std::map<std::string, int, std::less<>> buttons{{"left", 0}, {"right", 1}, {"middle", 2}};
      if (a.size() < 4 || !buttons.count(a[2]) || (a[3] != "down" && a[3] != "up")) {
        error = "usage: mouse button left|right|middle down|up";
        return false;
      }
      in.feedMouseButton(buttons.find(a[2])->second, a[3] == "down");
      return true;
    }
    error = "unknown mouse command '" + a[1] + "'";
    return false;
  }
  if (cmd == "touch") {
    int id;
    float x, y;
    TouchPhase phase;
    if (a.size() < 5 || !parseInt(a[1], id) || !touchPhaseFromName(a[2], phase) || !parseFloat(a[3], x) ||
        !parseFloat(a[4], y)) {
      error = "usage: touch ID began|moved|stationary|ended|canceled X Y";
      return false;
    }
    in.feedTouch(id, phase, {x, y});
    return true;
  }
  if (cmd == "pad") {
    if (!need(a, 2, error, "pad connect|disconnect | pad button NAME down|up | pad stick left|right X Y")) return false;
    if (a[1] == "connect") {
      in.feedPadConnected(a.size() > 2 ? join(a, 2) : "Console Gamepad");
      return true;
    }
    if (a[1] == "disconnect") {
      in.feedPadDisconnected();
      return true;
    }
    if (a[1] == "button") {
      PadButton b = a.size() > 2 ? padButtonFromName(a[2]) : PadButton::None;
      if (b == PadButton::None || a.size() < 4 || (a[3] != "down" && a[3] != "up")) {
        error = "usage: pad button NAME down|up";
        return false;
      }
      in.feedPadButton(b, a[3] == "down");
      return true;
    }
    if (a[1] == "stick") {
      float x, y;
      if (a.size() < 5 || (a[2] != "left" && a[2] != "right") || !parseFloat(a[3], x) || !parseFloat(a[4], y)) {
        error = "usage: pad stick left|right X Y";
        return false;
      }
      bool left = a[2] == "left";
      in.feedPadAxis(left ? PadAxis::LeftStickX : PadAxis::RightStickX, x);
      in.feedPadAxis(left ? PadAxis::LeftStickY : PadAxis::RightStickY, y);
      return true;
    }
    error = "unknown pad command '" + a[1] + "'";
    return false;
  }
  if (cmd == "log") {
    if (a.size() < 3 || a[1] != "debug" || (a[2] != "on" && a[2] != "off")) {
      error = "usage: log debug on|off";
      return false;
    }
    Log::setDebug(a[2] == "on");
    return true;
  }
  if (cmd == "platform") {
    if (a.size() < 2) {
      print(std::string("platform = ") + platformName(world_.platform()));
      return true;
    }
    Platform p;
    if (!platformFromName(a[1], p)) {
      error = "say desktop or mobile";
      return false;
    }
    world_.setPlatform(p);
    return true;
  }
  if (cmd == "stats") {
    // Resident memory from the kernel's own count, in pages.
    long long rssKb = -1;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      long long size = 0, resident = 0;
      if (std::fscanf(f, "%lld %lld", &size, &resident) == 2) rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
      std::fclose(f);
    }
    const World::Counts c = world_.counts();
    char line[256];
    std::snprintf(line, sizeof line, "stats: frame %lld time %.1f rss %lld KB nodes %zu components %zu routines %zu delayed %zu hooks %zu",
                  world_.time().frameCount, world_.time().time, rssKb, c.nodes, c.components, c.routines, c.delayedCalls,
                  c.hooks);
    print(line);
    return true;
  }
  if (cmd == "timescale") {
    float s;
    if (!need(a, 2, error, "timescale VALUE")) return false;
    if (!parseFloat(a[1], s) || s < 0) {
      error = "not a time scale: " + a[1];
      return false;
    }
    world_.time().timeScale = s;
    return true;
  }
  auto it = commands().find(cmd);
  if (it != commands().end()) return it->second.handler(*this, a, error);
  error = "unknown command";
  return false;
}

}  // namespace engine
