// The console's own commands: scenes and frames, calls by name, fields, the object tree, the
// platform, time and the log. The modules add theirs (input, prefs, ui, anim, host, physics).
#include <unistd.h>

#include <cstdio>

#include "engine/core/Console.h"
#include "engine/core/Deliver.h"
#include "engine/core/FieldPath.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

using Args = std::vector<std::string>;

bool scene(Console& c, const Args& a, std::string& error) {
  if (!Console::need(a, 2, error, "scene NAME|INDEX")) return false;
  int index;
  // An argument that reads as an int is an index, so a scene whose name is just a number can't be
  // loaded by that name.
  bool ok = Console::parseInt(a[1], index) ? c.world().scenes().load(index) : c.world().scenes().load(a[1]);
  if (!ok) {
    error = "no scene '" + a[1] + "'";
    return false;
  }
  // Later console lines then meet the world a frame after the load, not right at the call.
  c.advanceFrames(1);
  return true;
}

bool frames(Console& c, const Args& a, std::string& error) {
  int n;
  if (!Console::need(a, 2, error, "frames N")) return false;
  // The parse comes first in the test, since n has no value until it succeeds. Zero is accepted
  // and runs no frame.
  if (!Console::parseInt(a[1], n) || n < 0) {
    error = "not a frame count: " + a[1];
    return false;
  }
  c.advanceFrames(n);
  return true;
}

// Counts unscaled time, so it ends even while the time scale is 0. It stops only at whole frames,
// so the real wait can run a little over.
bool wait(Console& c, const Args& a, std::string& error) {
  float s;
  if (!Console::need(a, 2, error, "wait SECONDS")) return false;
  if (!Console::parseFloat(a[1], s) || s < 0) {
    error = "not a number of seconds: " + a[1];
    return false;
  }
  World& w = c.world();
  // The end is fixed once, and the loop allows 1e-9 s for rounding in the summed frame times. With
  // frames of 1/60 s, wait 0.5 takes 30 frames; without the margin a sum a hair short of the end
  // would cost a 31st.
  double until = w.time().unscaledTime + s;
  while (w.time().unscaledTime < until - 1e-9 && !w.quitRequested()) c.advanceFrames(1);
  return true;
}

bool call(Console& c, const Args& a, std::string& error) {
  if (!Console::need(a, 3, error, "call PATH METHOD [ARG]")) return false;
  Node* n = c.resolve(a[1], error);
  if (!n) return false;
  // All words from the fourth on make one argument, joined by single spaces: "call Boss Say hello
  // there" passes the text hello there, and "call Boss Hit 5" passes the int 5. With no fourth
  // word the argument stays empty.
  Arg arg = a.size() > 3 ? Console::parseArg(Console::join(a, 3)) : Arg{};
  Delivery d = deliver(*n, a[2], arg, {.label = "call", .logMissing = false, .logFailure = false});
  // Told apart from a method that was found but failed, whose reason comes from the delivery.
  if (d.receivers == 0) {
    error = "no component of " + a[1] + " has a method " + a[2];
    return false;
  }
  if (!d.ok()) error = d.error;
  return d.ok();
}

// Serves both get and set, which share the search for the owner and the field and part only at the
// end. A set needs one word more, the value.
bool getOrSet(Console& c, const Args& a, std::string& error, bool get) {
  if (!Console::need(a, get ? 4 : 5, error, get ? "get PATH COMPONENT FIELD" : "set PATH COMPONENT FIELD VALUE"))
    return false;
  void* owner = nullptr;
  const TypeInfo* type = nullptr;
  std::shared_ptr<Asset> asset;  // held while the field is used
  if (!c.describedTarget(a[1], a[2], owner, type, asset, error)) return false;
  FieldSpot spot;
  if (!findFieldPath(owner, *type, a[3], spot, error)) return false;
  if (get) {
    c.print(a[1] + " " + a[2] + " " + a[3] + " = " + spot.get());
    return true;
  }
  // Joined so that a value of several parts needs no quotes: the words 1 2 3 reach the field as
  // the text "1 2 3".
  std::string value = Console::join(a, 4);
  if (!spot.set(value)) {
    // Separates a value the field refused from a field that takes none at all.
    error = spot.settable() ? "cannot set " + a[2] + "." + a[3] + " to '" + value + "'"
                            : a[2] + "." + a[3] + " cannot be set from the console";
    return false;
  }
  return true;
}

bool tree(Console& c, const Args& a, std::string& error) {
  // The word hidden is a flag only in last place. "tree hidden" leaves one word and so prints all
  // roots; "tree Door hidden" leaves two and prints Door; "tree hidden hidden" prints the object
  // named hidden.
  bool withHidden = a.size() > 1 && a.back() == "hidden";
  size_t pathArgs = a.size() - (withHidden ? 1 : 0);
  std::vector<Node*> roots;
  if (pathArgs > 1) {
    Node* n = c.resolve(a[1], error);
    if (!n) return false;
    roots.push_back(n);
  } else {
    roots = c.world().orderedRoots();
  }
  for (Node* r : roots) c.printTree(*r, 0, withHidden);
  return true;
}

bool active(Console& c, const Args& a, std::string& error) {
  if (!Console::need(a, 2, error, "active PATH")) return false;
  Node* n = c.resolve(a[1], error);
  if (!n) return false;
  // Tells whether the object is active together with its parents, while the [inactive] mark in the
  // tree shows only the object's own switch.
  c.print(a[1] + " active = " + (n->activeInHierarchy() ? "true" : "false"));
  return true;
}

bool logCommand(Console&, const Args& a, std::string& error) {
  // The size is tested first because the later tests read a[1] and a[2].
  if (a.size() < 3 || a[1] != "debug" || (a[2] != "on" && a[2] != "off")) {
    error = "usage: log debug on|off";
    return false;
  }
  Log::setDebug(a[2] == "on");
  return true;
}

bool platform(Console& c, const Args& a, std::string& error) {
  // Without an argument it only reports; with one it switches the world's platform.
  if (a.size() < 2) {
    c.print(std::string("platform = ") + platformName(c.world().platform()));
    return true;
  }
  Platform p;
  if (!platformFromName(a[1], p)) {
    error = "say desktop or mobile";
    return false;
  }
  c.world().setPlatform(p);
  return true;
}

bool stats(Console& c, const Args&, std::string&) {
  // Resident memory from the kernel's own count, in pages.
  long long rssKb = -1;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    long long size = 0, resident = 0;
    // The second number is the resident page count. With 4096-byte pages each counts 4 KB, so 2500
    // pages give 10000 KB. If the file can't be opened or read, rssKb stays -1 and is printed so.
    if (std::fscanf(f, "%lld %lld", &size, &resident) == 2) rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    std::fclose(f);
  }
  World& w = c.world();
  const World::Counts n = w.counts();
  char line[256];
  std::snprintf(line, sizeof line,
                "stats: frame %lld time %.1f rss %lld KB nodes %zu components %zu routines %zu delayed %zu hooks %zu",
                w.time().frameCount, w.time().time, rssKb, n.nodes, n.components, n.routines, n.delayedCalls, n.hooks);
  c.print(line);
  return true;
}

bool timescale(Console& c, const Args& a, std::string& error) {
  float s;
  if (!Console::need(a, 2, error, "timescale VALUE")) return false;
  // Zero is allowed; only negative scales are refused.
  if (!Console::parseFloat(a[1], s) || s < 0) {
    error = "not a time scale: " + a[1];
    return false;
  }
  c.world().time().timeScale = s;
  return true;
}

// The lambda runs while globals are initialised, which puts the commands in the table without a
// call from elsewhere. Nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool registered = [] {
  // Frames come from a recording itself, and some commands only look or leave: replayed = false.
  Console::addCommand("echo", "TEXT", [](Console& c, const Args& a, std::string&) {
    c.print(Console::join(a, 1));
    return true;
  }, false);
  Console::addCommand("quit", "", [](Console& c, const Args&, std::string&) {
    c.requestQuit();
    return true;
  }, false);
  Console::addCommand("help", "", [](Console& c, const Args&, std::string&) {
    c.printHelp();
    return true;
  }, false);
  // Stays replayed although it runs a frame: the line itself is what a recording needs, and
  // advanceFrames() tells the tap that the frame belongs to it.
  Console::addCommand("scene", "NAME|INDEX", scene);
  Console::addCommand("frames", "N", frames, false);
  Console::addCommand("wait", "SECONDS", wait, false);
  Console::addCommand("call", "PATH METHOD [ARG]", call);
  Console::addCommand("get", "PATH COMPONENT FIELD",
                      [](Console& c, const Args& a, std::string& e) { return getOrSet(c, a, e, true); });
  Console::addCommand("set", "PATH COMPONENT FIELD VALUE",
                      [](Console& c, const Args& a, std::string& e) { return getOrSet(c, a, e, false); });
  Console::addCommand("tree", "[PATH] [hidden]", tree);
  Console::addCommand("active", "PATH", active);
  Console::addCommand("log", "debug on|off", logCommand);
  Console::addCommand("platform", "[desktop|mobile]", platform);
  Console::addCommand("stats", "", stats, false);
  Console::addCommand("timescale", "VALUE", timescale);
  return true;
}();

}  // namespace

}  // namespace engine
