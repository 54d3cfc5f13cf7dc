/*
 * Steps the registered controllers through the world's animation phase and adds the "anim" console
 * command. The constructor hooks run() into Phase::Animation and settle() into the world's settle
 * hook. run() takes a snapshot of list_ through four passes; unsettled_ is a separate queue that
 * waitForSettle() fills and settle() poses and empties. Both lists hold raw pointers, so a
 * controller must leave them before it is destroyed. The command finds a controller by node path,
 * then prints its state or drives it.
 */
#include "engine/anim/Animation.h"

#include <algorithm>

#include "engine/anim/AnimController.h"
#include "engine/core/Console.h"
#include "engine/core/Log.h"

namespace engine {

// Both callbacks capture this, so they must not outlive the object; the destructor takes them
// back.
Animation::Animation(World& world) : world_(world) {
  hook_ = world_.addHook(Phase::Animation, [this] { run(); });
  world_.setSettleHook([this] { settle(); });
}

Animation::~Animation() {
  world_.removeHook(hook_);
  world_.setSettleHook({});
  // The controllers may live on, so their pending flags are cleared along with the queue they
  // refer to.
  for (AnimController* c : unsettled_) c->posePending_ = false;
}

void Animation::settle() {
  // Posing writes only bone placements: nothing joins or leaves the list meanwhile.
  for (AnimController* c : unsettled_) c->settlePose();
  unsettled_.clear();
}

// Unlike add(), this does not look for duplicates: a controller queued twice is settled twice.
void Animation::waitForSettle(AnimController* c) {
  unsettled_.push_back(c);
  world_.markUnsettled();
}

void Animation::forget(AnimController* c) { std::erase(unsettled_, c); }

// A second add() of the same controller changes nothing, so it keeps its place in the order and
// advances once per phase.
void Animation::add(AnimController* c) {
  if (std::find(list_.begin(), list_.end(), c) == list_.end()) list_.push_back(c);
}

void Animation::remove(AnimController* c) { std::erase(list_, c); }

void Animation::run() {
  // A controller switched off by an event of another one sits out the rest of the phase.
  frame_.assign(list_.begin(), list_.end());
  // Tested before each call in each pass, since an earlier call may have disabled or removed the
  // controller.
  auto live = [](AnimController* c) { return c->registered_ && c->isActiveAndEnabled(); };
  // The passes are separate loops so that every live controller has advanced before the first root
  // motion is handed out, and so on for events and IK.
  for (AnimController* c : frame_)
    if (live(c)) c->advance(c->frameDelta());
  for (AnimController* c : frame_)
    if (live(c)) c->deliverRootMotion();
  for (AnimController* c : frame_)
    if (live(c)) c->fireEvents();
  for (AnimController* c : frame_)
    if (live(c)) c->runIK();
}

// ---- console ----
namespace {
std::string describeLayer(const AnimController& a, int l) {
  // States report only a name hash, so the readable name is searched for in the layer's
  // definitions; "?" means that no definition has that hash. The graph must not be null, which the
  // command checks before it calls.
  auto name = [&](const StateInfo& s) -> std::string {
    if (!s.valid) return "none";
    const AnimGraph* g = a.graph();
    for (const StateDef& d : g->layer(l).states)
      if (d.nameHash == s.nameHash) return d.name;
    return "?";
  };
  StateInfo cur = a.currentState(l);
  std::string line = "layer " + std::to_string(l) + " " + std::string(a.layerName(l)) + " weight " +
                     formatFloat(a.layerWeight(l)) + ": " + name(cur) + " " + formatFloat(cur.normalizedTime);
  if (a.isInTransition(l)) {
    StateInfo next = a.nextState(l);
    line += " -> " + name(next) + " " + formatFloat(next.normalizedTime);
  }
  return line;
}

std::string paramText(const AnimController& a, const ParamDef& p) {
  switch (p.kind) {
    case ParamKind::Float: return formatFloat(a.getFloat(p.name));
    case ParamKind::Int: return std::to_string(a.getInt(p.name));
    case ParamKind::Bool:
    // Triggers are read through getBool() like bools, by the return after the switch.
    case ParamKind::Trigger: break;
  }
  return a.getBool(p.name) ? "true" : "false";
}

// The initialiser runs for its side effect: it registers the command during static initialisation,
// and the bool merely gives it something to initialise.
[[maybe_unused]] const bool consoleCommands = [] {
  Console::addCommand(
      "anim", "PATH [get NAME | set NAME VALUE | trigger NAME | play STATE [LAYER] | fade STATE SECONDS [LAYER]]",
      [](Console& con, const std::vector<std::string>& a, std::string& error) {
        if (a.size() < 2) {
          error = "usage: anim PATH [get NAME | set NAME VALUE | trigger NAME | play STATE [LAYER] | fade STATE SECONDS [LAYER]]";
          return false;
        }
        Node* n = con.resolve(a[1], error);
        if (!n) return false;
        AnimController* c = n->get<AnimController>();
        if (!c || !c->graph()) {
          error = a[1] + " has no animation controller playing a graph";
          return false;
        }
        const std::string verb = a.size() >= 3 ? a[2] : "";
        // On an unknown name this fills error and returns null, so callers just return false.
        auto param = [&](const std::string& name) -> const ParamDef* {
          int i = c->graph()->paramIndex(name);
          if (i < 0) error = "no parameter '" + name + "'";
          return i < 0 ? nullptr : c->parameter(i);
        };
        if (verb.empty()) {
          for (int l = 0; l < c->layerCount(); ++l) con.print(a[1] + " " + describeLayer(*c, l));
          return true;
        }
        if (verb == "get" && a.size() >= 4) {
          const ParamDef* p = param(a[3]);
          if (!p) return false;
          con.print(a[1] + " " + p->name + " = " + paramText(*c, *p));
          return true;
        }
        if (verb == "set" && a.size() >= 5) {
          const ParamDef* p = param(a[3]);
          if (!p) return false;
          bool ok = true;
          // The parameter's own kind picks the parser. Text that does not parse leaves the
          // parameter as it was and is reported below.
          switch (p->kind) {
            case ParamKind::Float: {
              float v;
              ok = FieldTraits<float>::parse(v, a[4]);
              if (ok) c->setFloat(p->name, v);
              break;
            }
            case ParamKind::Int: {
              int v;
              ok = FieldTraits<int>::parse(v, a[4]);
              if (ok) c->setInt(p->name, v);
              break;
            }
            case ParamKind::Bool:
            case ParamKind::Trigger: {
              bool v;
              ok = FieldTraits<bool>::parse(v, a[4]);
              if (ok) c->setBool(p->name, v);
              break;
            }
          }
          if (!ok) error = "'" + a[4] + "' does not fit parameter " + p->name;
          return ok;
        }
        if (verb == "trigger" && a.size() >= 4) {
          if (!param(a[3])) return false;
          c->setTrigger(a[3]);
          return true;
        }
        if ((verb == "play" && a.size() >= 4) || (verb == "fade" && a.size() >= 5)) {
          bool fade = verb == "fade";
          int layer = -1;
          float seconds = 0.0f;
          // The optional layer follows the last required word: "anim PATH play STATE LAYER" has it
          // at index 4, and the seconds of a fade push it to 5. Without it, layer stays -1 and is
          // passed on as such.
          size_t layerArg = fade ? 5 : 4;
          if (fade && !FieldTraits<float>::parse(seconds, a[4])) {
            error = "not a duration: " + a[4];
            return false;
          }
          if (a.size() > layerArg && !FieldTraits<int>::parse(layer, a[layerArg])) {
            error = "not a layer: " + a[layerArg];
            return false;
          }
          // Checked before acting, so a mistyped state name gives an error and starts nothing.
          if (!c->hasState(layer, a[3])) {
            error = "no state '" + a[3] + "'";
            return false;
          }
          if (fade)
            c->crossFadeInFixedTime(a[3], seconds, layer);
          else
            c->play(a[3], layer, 0.0f);
          return true;
        }
        // Reached by unknown verbs and also by known ones with too few words, such as "get"
        // without a name.
        error = "usage: anim PATH [get NAME | set NAME VALUE | trigger NAME | play STATE [LAYER] | fade STATE SECONDS [LAYER]]";
        return false;
      });
  return true;
}();
}  // namespace

}  // namespace engine
