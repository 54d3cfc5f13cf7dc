/*
 * Carries named calls from the game to the attached host and brings queued answers back as
 * messages, with a console command to drive both. Calls run at once inside call(), while answer()
 * only appends to answers_ until deliverAnswers() sends the queue. The input hook advances the
 * host first and delivers second, so an answer queued during the host's frame goes out in that
 * same frame. The console command uses the same bridge and downcasts the activity where it needs a
 * particular host.
 */
#include "engine/host/HostBridge.h"

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/host/DesktopHost.h"
#include "engine/host/TestHost.h"

namespace engine {

HostBridge::HostBridge(World& world) : world_(world) {
  // Answers arrive between frames, so they are handed out with the frame's input.
  hook_ = world_.addHook(Phase::Input, [this] {
    if (activity_) activity_->frame(world_.time().unscaledDelta);
    deliverAnswers();
  });
}

// The hook's lambda holds this, so it must not outlive the bridge.
HostBridge::~HostBridge() { world_.removeHook(hook_); }

// Replaces and destroys the previous host; null detaches it, after which call() throws. Answers
// already queued stay and are still delivered.
void HostBridge::attach(std::unique_ptr<HostActivity> activity) {
  activity_ = std::move(activity);
  if (activity_) Log::info("host: " + std::string(activity_->kind()));
}

void HostBridge::call(std::string_view method) {
  std::string m(method);
  if (!activity_) {
    Log::error("host: " + m + " failed: no host activity is attached");
    throw HostError("no host activity for " + m);
  }
  Log::info("host: call " + m);
  // Whatever the host throws leaves as HostError, even something not derived from std::exception,
  // so a caller has one type to catch.
  try {
    activity_->invoke(method);
  } catch (const std::exception& e) {
    Log::error("host: " + m + " failed: " + e.what());
    throw HostError("host call " + m + " failed: " + e.what());
  } catch (...) {
    Log::error("host: " + m + " failed");
    throw HostError("host call " + m + " failed");
  }
}

void HostBridge::answer(std::string objectName, std::string method, Arg arg) {
  answers_.push_back({std::move(objectName), std::move(method), std::move(arg)});
}

void HostBridge::deliverAnswers() {
  if (answers_.empty()) return;
  // A receiver may make host calls that answer at once; those wait for the next round.
  auto batch = std::move(answers_);
  // A moved-from vector has no guaranteed contents, so it is emptied before receivers can append
  // to it.
  answers_.clear();
  for (auto& a : batch) {
    std::string text = "host: answer " + a.object + "." + a.method;
    if (!std::holds_alternative<std::monostate>(a.arg)) text += " \"" + argToString(a.arg) + "\"";
    Log::info(text);
    world_.sendMessage(a.object, a.method, a.arg);
  }
}

namespace {

std::string joinFrom(const std::vector<std::string>& a, size_t from) {
  std::string s;
  for (size_t i = from; i < a.size(); ++i) {
    if (i > from) s += ' ';
    s += a[i];
  }
  return s;
}

const char* cardKindName(DesktopHost::CardKind k) {
  switch (k) {
    case DesktopHost::CardKind::Tip: return "tip";
    case DesktopHost::CardKind::Video: return "video";
    case DesktopHost::CardKind::Page: return "page";
    case DesktopHost::CardKind::Confirm: return "confirm";
  }
  // Reached only by a value outside the enum; with no default case, compilers can warn when a new
  // kind is left out.
  return "?";
}

bool hostCommand(Console& con, const std::vector<std::string>& a, std::string& error) {
  HostBridge& bridge = HostBridge::of(con.world());
  HostActivity* act = bridge.activity();
  const std::string sub = a.size() > 1 ? a[1] : "";
  if (sub.empty()) {
    con.print(std::string("host = ") + (act ? std::string(act->kind()) : "none"));
    return true;
  }
  if (sub == "send") {
    if (a.size() < 4) {
      error = "usage: host send OBJECT METHOD [ARG]";
      return false;
    }
    Arg arg;
    // The remaining words become one string: "host send Obj Run a b" sends "a b". With no such
    // words the argument stays empty.
    if (a.size() > 4) arg = joinFrom(a, 4);
    bridge.answer(a[2], a[3], std::move(arg));
    // Sent at once rather than next frame; answers queued earlier go out first, in order.
    bridge.deliverAnswers();
    return true;
  }
  if (sub == "card") {
    auto* desk = bridge.activityAs<DesktopHost>();
    if (!desk) {
      error = "only the desktop host shows cards";
      return false;
    }
    const DesktopHost::Card* c = desk->card();
    if (!c) {
      con.print("host card = none");
      return true;
    }
    std::string line = std::string("host card = ") + cardKindName(c->kind) + " " + c->method + " \"" + c->title + "\"";
    if (c->kind == DesktopHost::CardKind::Video) line += " " + std::to_string(DesktopHost::countdownSeconds(c->remaining));
    con.print(line);
    return true;
  }
  if (sub == "dismiss" || sub == "confirm" || sub == "cancel") {
    auto* desk = bridge.activityAs<DesktopHost>();
    if (!desk || !desk->card()) {
      error = "no host card on screen";
      return false;
    }
    if (sub == "dismiss") desk->dismiss();
    if (sub == "confirm") desk->confirm();
    if (sub == "cancel") desk->cancel();
    return true;
  }
  // Null under another host, but checked only inside the branch below, so a misspelled subcommand
  // is still reported as unknown.
  auto* test = bridge.activityAs<TestHost>();
  if (sub == "calls" || sub == "clear" || sub == "fail" || sub == "pass") {
    if (!test) {
      error = "only the test host records calls and fails on request (run with --host test)";
      return false;
    }
    if (sub == "calls") {
      con.print("host calls = " + [&] {
        std::string s;
        for (auto& c : test->calls()) s += (s.empty() ? "" : " ") + c;
        return s.empty() ? std::string("none") : s;
      }());
    } else if (sub == "clear") {
      test->clearCalls();
    } else {
      if (a.size() < 3) {
        error = "usage: host " + sub + " METHOD|all";
        return false;
      }
      if (sub == "fail")
        test->fail(a[2]);
      else
        test->pass(a[2]);
    }
    return true;
  }
  error = "unknown host command '" + sub + "'";
  return false;
}

// The initializer registers the command during static initialization; the variable exists only to
// run it.
[[maybe_unused]] const bool registered = [] {
  Console::addCommand("host",
                      "[send OBJECT METHOD [ARG] | card | dismiss | confirm | cancel | calls | clear | fail M|all | pass M|all]",
                      hostCommand);
  return true;
}();

}  // namespace

}  // namespace engine
