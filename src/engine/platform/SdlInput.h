#pragma once
// Reads SDL's keyboard, mouse, game controller and touch events into the input model.
// Needs no window: events pushed with SDL_PushEvent are read the same way, which is how the
// tests drive it.
#include <SDL_scancode.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/Input.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class SdlInput {
 public:
  explicit SdlInput(Input& input);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Starts SDL's event and controller subsystems. Controllers present at start arrive as
  // device-added events like any hot-plugged one.
  bool start(std::string& error);

  // Window size in window coordinates and in pixels: positions are fed in pixels, origin
  // bottom-left.
  void setWindowSize(int logicalWidth, int logicalHeight, int pixelWidth, int pixelHeight);

  // Feeds one event to the model. True when it was an input event (handled or captured).
  bool handle(const SDL_Event& event);

  // While captured (the console overlay is open) keys and text go elsewhere; keys held when the
  // capture starts are released so nothing sticks down.
  void setKeyboardCaptured(bool captured);
  bool keyboardCaptured() const { return captured_; }

  int openControllers() const { return static_cast<int>(controllers_.size()); }

  static Key keyFromScancode(SDL_Scancode code);
  // -1 for SDL buttons the model has no slot for (guide, paddles, touchpad).
  static PadButton padButtonFromSdl(int sdlButton);

 private:
  struct Controller {
    std::int32_t instance;
    _SDL_GameController* handle;
  };
  struct Finger {
    std::int64_t touchId, fingerId;
    int id;
  };
  Vector2 toPixels(float x, float y) const;
  int fingerSlot(std::int64_t touchId, std::int64_t fingerId, bool create);
  void feedKey(Key k, bool down);

  Input& input_;
  bool started_ = false;
  bool captured_ = false;
  int logicalW_ = 1, logicalH_ = 1, pixelW_ = 1, pixelH_ = 1;
  std::bitset<kKeyCount> held_;
  std::vector<Controller> controllers_;
  std::vector<Finger> fingers_;
};

}  // namespace engine
