/*
 * Turns a line of text into a command call. execute() splits the line, settles the world, tells
 * the tap about commands that recordings keep, and dispatches to a handler in a table shared by
 * every Console. A handler reports failure by returning false with an error text, which execute()
 * prints and counts. The rest serves those handlers: finding objects by path, reaching described
 * fields, running frames and printing to standard output and the sink.
 */
#include "engine/core/Console.h"

#include <cstdio>
#include <map>

#include "engine/core/Deliver.h"
#include "engine/core/FieldPath.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct Command {
  std::string usage;
  Console::Handler handler;
  bool replayed = true;
};
// Built on first use, because commands are added by initialisers of globals in other source files,
// which may run before this file's own. The transparent std::less<> lets find() take a string_view
// without making a string, and the sorted order is the order help prints.
std::map<std::string, Command, std::less<>>& commands() {
  static std::map<std::string, Command, std::less<>> m;
  return m;
}

}  // namespace

std::string Console::join(const std::vector<std::string>& a, size_t from) {
  std::string s;
  for (size_t i = from; i < a.size(); ++i) {
    if (i > from) s += ' ';
    s += a[i];
  }
  return s;
}

bool Console::need(const std::vector<std::string>& a, size_t n, std::string& error, std::string_view usage) {
  if (a.size() >= n) return true;
  error = "usage: " + std::string(usage);
  return false;
}

Arg Console::parseArg(const std::string& s) {
  int i;
  // The int is tried first, so 3 arrives as an int and 3.5 as a float.
  if (FieldTraits<int>::parse(i, s)) return i;
  float f;
  if (FieldTraits<float>::parse(f, s)) return f;
  return s;
}

Console::Console(World& world, FrameFn frame) : world_(world), frame_(std::move(frame)) {}

void Console::addCommand(std::string name, std::string usage, Handler handler, bool replayed) {
  // Adding a name again replaces the earlier command.
  commands()[std::move(name)] = {std::move(usage), std::move(handler), replayed};
}

bool Console::replayed(std::string_view name) {
  auto it = commands().find(name);
  // An unknown name counts as replayed, so the tap also sees lines that then fail as unknown
  // commands.
  return it == commands().end() || it->second.replayed;
}

void Console::print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed line by line, so a program reading through a pipe sees each answer at once.
  std::fflush(stdout);
  if (sink) sink(line);
}

void Console::advanceFrames(int n) {
  ConsoleTap* tap = world_.findService<ConsoleTap>();
  if (tap && tap->frames) tap->frames(true);
  // Quitting is checked before each frame, so fewer than n may run.
  for (int i = 0; i < n && !world_.quitRequested(); ++i) frame_();
  if (tap && tap->frames) tap->frames(false);
}

// Quotes only switch the mode and don't end a word: a"b c"d gives the single word ab cd. An
// unclosed quote runs to the end of the line. A # outside quotes cuts the line even in the middle
// of a word.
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
      // Marks a word as begun even if nothing follows, so "" yields an empty argument.
      inWord = true;
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      if (inWord) out.push_back(std::move(cur));
      // A moved-from string has no promised content, so it is emptied before the next word.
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

// A path without @ is looked up by the world. With @, the first component of the type is found and
// each further segment follows one reference field. In @A.b.c, field b of the first A gives an
// object, and field c is then read from that object.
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
  // Depth first, parents before children. Children are pushed in reverse so that the first child
  // is popped first, which makes the match the topmost one in tree order.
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
    // comp is null after a field that led to a plain node; the node's own components are then
    // searched for the next field.
    const FieldInfo* f = comp ? comp->typeInfo().findField(field) : nullptr;
    if (!comp) {
      // Following from a plain object: the first component that has such a field.
      for (auto& c : node->components())
        if ((f = c->typeInfo().findField(field))) {
          comp = c.get();
          break;
        }
    }
    // Only types with a target can be followed, so a number or text field ends the path with an
    // error.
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

// On success owner and type belong together: a raw pointer and the description to read it with.
// For an asset the caller must keep the shared pointer while it uses owner.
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
    // A derived asset type is accepted under its base's name, and the type handed back is the
    // asset's actual one.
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
  // Transform and Node come from the node itself, so these names are tested before the component
  // search.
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
  // Returning here skips the whole subtree, so children of a hidden object are left out as well.
  // Destroyed objects are left out even when hidden ones are asked for.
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
  // A blank or comment-only line succeeds without touching the world or the tap.
  if (args.empty()) return true;
  std::string error;
  bool ok = false;
  // A command may read anything: what was put off is done first.
  world_.settle();
  ConsoleTap* tap = replayed(args[0]) ? world_.findService<ConsoleTap>() : nullptr;
  if (tap && tap->before) tap->before(line);
  // A standard exception from a handler becomes an ordinary failure, so the tap's after() still
  // follows its before().
  try {
    ok = dispatch(args, error);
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
  // The quit flags are tested before getline, so the line after a quit stays unread in the stream.
  // quit_ is never cleared, so a later run() reads nothing.
  while (!quit_ && !world_.quitRequested() && std::getline(in, line))
    if (!execute(line)) ++failed;
  return failed;
}

bool Console::dispatch(const std::vector<std::string>& a, std::string& error) {
  // a[0] exists because execute() returns early on an empty list.
  auto it = commands().find(a[0]);
  if (it == commands().end()) {
    error = "unknown command";
    return false;
  }
  return it->second.handler(*this, a, error);
}

void Console::printHelp() {
  for (auto& [name, c] : commands()) print(name + (c.usage.empty() ? "" : " " + c.usage));
}

}  // namespace engine
