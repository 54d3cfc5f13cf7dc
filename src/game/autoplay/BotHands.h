#pragma once
// The autoplay bot's hands on a device: what it means to do this frame (walk, turn the view,
// fire, aim, tap a button, click the screen) turned into the key, mouse, gamepad or touch events
// a person would make. Everything goes through the input model's feeds, queued for the next
// frame, so a recording keeps it and the game cannot tell the bot from a player.
#include <memory>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {
class World;
}

enum class BotDevice { Keys, Gamepad, Touch };
// "keys", "gamepad" or "touch"; false for anything else.
bool botDeviceFromName(std::string_view name, BotDevice& out);
std::string_view botDeviceName(BotDevice device);

struct BotIntent {
  // In a level, playing: the fingers on a phone rest on the screen only then.
  bool playing = false;
  // Walking, in the view's frame: x to the right, y forward, each in [-1, 1].
  engine::Vector2 move;
  // Degrees to turn the view this frame: yaw to the right, pitch downward.
  float yaw = 0, pitch = 0;
  bool fire = false, aim = false;
  // Taps: pressed for one frame.
  bool reload = false, nextWeapon = false, previousWeapon = false;
  // A click (or a tap of the finger) on the screen, pixels from the bottom left.
  bool click = false;
  engine::Vector2 clickAt;
};

// How the view answers the device: the rig's look sensitivity and inverted axes.
struct BotView {
  float sensitivityX = 1, sensitivityY = 1;
  bool invertX = false, invertY = false;
  engine::Vector2 screen{1280, 720};
  // Whether the held weapon aims now (the phone's aim button toggles it).
  bool aimed = false;
};

class BotHands {
 public:
  virtual ~BotHands() = default;
  // Turns this frame's intent into events for the next frame.
  virtual void apply(const BotIntent& intent, const BotView& view) = 0;
  // Lets go of everything held (the bot stops, or a scene ends).
  virtual void release() = 0;
  virtual BotDevice device() const = 0;

  static std::unique_ptr<BotHands> make(BotDevice device, engine::World& world);
};
