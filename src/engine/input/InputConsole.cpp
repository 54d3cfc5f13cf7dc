// The console's input commands: keys, the mouse, touches and the gamepad, fed to the world's
// input as a device would feed them.
#include <map>

#include "engine/core/Console.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

using Args = std::vector<std::string>;

// Feeds one key or mouse button change. a[0] is the command word itself, so NAME is a[1] and the
// state a[2]. Mouse buttons go by their key names here too, and "key Mouse0 down" presses the same
// control as "mouse button left down".
bool key(Console& c, const Args& a, std::string& error) {
  if (!Console::need(a, 3, error, "key NAME down|up")) return false;
  Key k = keyFromName(a[1]);
  if (k == Key::None) {
    error = "unknown key '" + a[1] + "'";
    return false;
  }
  // The state word is matched exactly and before anything is fed, so a misspelled "up" gives an
  // error and cannot count as a release.
  if (a[2] != "down" && a[2] != "up") {
    error = "say down or up";
    return false;
  }
  c.world().input().feedKey(k, a[2] == "down");
  return true;
}

// Moves the pointer to an absolute position, adds a relative movement, or presses a button. The
// need call covers only the subcommand word, so each branch checks its own length before it reads
// further words.
bool mouse(Console& c, const Args& a, std::string& error) {
  Input& in = c.world().input();
  if (!Console::need(a, 2, error, "mouse move X Y | mouse delta DX DY | mouse button left|right|middle down|up"))
    return false;
  if (a[1] == "move" || a[1] == "delta") {
    float x, y;
    if (a.size() < 4 || !Console::parseFloat(a[2], x) || !Console::parseFloat(a[3], y)) {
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
    // Names outside the table are refused here, so the find below has an entry to dereference.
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

// Feeds one touch event at a pixel position with its origin at the bottom left. The tests run left
// to right, the length first, and feedTouch is reached only when all four values have parsed.
bool touch(Console& c, const Args& a, std::string& error) {
  int id;
  float x, y;
  TouchPhase phase;
  if (a.size() < 5 || !Console::parseInt(a[1], id) || !touchPhaseFromName(a[2], phase) || !Console::parseFloat(a[3], x) ||
      !Console::parseFloat(a[4], y)) {
    error = "usage: touch ID began|moved|stationary|ended|canceled X Y";
    return false;
  }
  c.world().input().feedTouch(id, phase, {x, y});
  return true;
}

bool pad(Console& c, const Args& a, std::string& error) {
  Input& in = c.world().input();
  if (!Console::need(a, 2, error, "pad connect|disconnect | pad button NAME down|up | pad stick left|right X Y"))
    return false;
  if (a[1] == "connect") {
    // A name may hold several words, so everything from a[2] on is joined.
    in.feedPadConnected(a.size() > 2 ? Console::join(a, 2) : "Console Gamepad");
    return true;
  }
  if (a[1] == "disconnect") {
    in.feedPadDisconnected();
    return true;
  }
  if (a[1] == "button") {
    // A missing name and an unknown one both end up as None, so a single test below refuses them.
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
    if (a.size() < 5 || (a[2] != "left" && a[2] != "right") || !Console::parseFloat(a[3], x) || !Console::parseFloat(a[4], y)) {
      error = "usage: pad stick left|right X Y";
      return false;
    }
    bool left = a[2] == "left";
    // One stick command becomes two axis events, X then Y. Values need no range check here because
    // feedPadAxis clamps them: an X of 2 reads as 1.
    in.feedPadAxis(left ? PadAxis::LeftStickX : PadAxis::RightStickX, x);
    in.feedPadAxis(left ? PadAxis::LeftStickY : PadAxis::RightStickY, y);
    return true;
  }
  error = "unknown pad command '" + a[1] + "'";
  return false;
}

// The initializer of this constant registers the commands during static initialization, so
// addCommand has to work before main runs. The value itself is not read.
[[maybe_unused]] const bool registered = [] {
  Console::addCommand("key", "NAME down|up", key);
  Console::addCommand("mouse", "move X Y | delta DX DY | button left|right|middle down|up", mouse);
  Console::addCommand("touch", "ID began|moved|stationary|ended|canceled X Y", touch);
  Console::addCommand("pad", "connect [NAME] | disconnect | button NAME down|up | stick left|right X Y", pad);
  return true;
}();

}  // namespace

}  // namespace engine
