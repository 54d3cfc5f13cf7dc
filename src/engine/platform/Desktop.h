#pragma once
// The windowed runtime: window and GL context, devices, sound, the frame loop, the renderer,
// the console overlay and screenshots. Headless runs never construct one.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/World.h"
#include "engine/platform/RenderStats.h"

namespace engine {

class World;
class Window;
class SdlInput;
class AudioOutput;
class GuiLayer;
class ConsoleOverlay;
class FrameTarget;
class SceneRenderer;
class UiPainter;

struct DesktopOptions {
  std::string title = "Boss Run";
  int width = 1280;
  int height = 720;
  bool vsync = true;
  bool hidden = false;  // tests: render without showing the window
  bool audio = true;
  // Wait out the rest of a frame when the game asks for a frame rate (off for measurements).
  bool pace = true;
  long long frames = -1;  // end the run after this many frames (< 0: no limit)
  // Off while a replay feeds the game: the keyboard, mouse, pads and touches of the person
  // watching go nowhere (the console key and closing the window still work).
  bool liveInput = true;
};

// The screenshot command's way to the live window of its world; absent headless.
class FrameCapture : public WorldService {
 public:
  explicit FrameCapture(World&) {}
  std::function<bool(const std::string& path, std::string& error)> capture;
};

class Desktop {
 public:
  explicit Desktop(World& world);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Opens the window, GL and sound. False with a one-line reason (typically: no display).
  bool open(const DesktopOptions& options, std::string& error);

  // One drawn frame of real time: devices, world frame, render, overlay, swap, pacing.
  void frame();
  // Frames until the window is closed, the game quits or the frame budget is spent; commands
  // typed into the overlay run between frames.
  void run();
  // Runs the overlay's typed commands now (run() does this between frames).
  void runOverlayCommands();

  Console& console() { return *console_; }
  ConsoleOverlay& overlay() { return *overlay_; }
  Window& window() { return *window_; }
  bool screenshot(const std::string& path, std::string& error);
  long long framesRun() const { return framesRun_; }
  // Wall time of each frame() in milliseconds, kept while recording is on.
  void setRecordFrameTimes(bool on) { recordTimes_ = on; }
  const std::vector<double>& frameTimes() const { return frameTimes_; }
  // What the last frame drew.
  RenderStats renderStats() const;
  // Wall milliseconds summed over the frames drawn while the world times its passes: the window's
  // events, the scene's drawing, and the UI with the swap.
  struct DrawTimes {
    double events = 0, scene = 0, uiAndSwap = 0;
    // The scene renderer's counters summed over the timed frames.
    double drawCalls = 0, instances = 0, triangles = 0, particles = 0, programChanges = 0, textureChanges = 0;
    double pixels[RenderStats::kPassCount] = {};
  };
  const DrawTimes& drawTimes() const { return drawTimes_; }

 private:
  void pollEvents();
  void watchDisplaySettings();
  void applyDisplaySettings();
  void reportScreenSize();
  void render();
  void pace(std::chrono::steady_clock::time_point frameStart);

  World& world_;
  DesktopOptions options_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SdlInput> input_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<GuiLayer> gui_;
  std::unique_ptr<ConsoleOverlay> overlay_;
  std::unique_ptr<FrameTarget> target_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiPainter> painter_;
  std::unique_ptr<Console> console_;

  bool opened_ = false;
  int displayListener_ = 0;
  int pendingDisplay_ = 0;
  bool applyingOwn_ = false;
  bool inFrame_ = false;
  long long framesRun_ = 0;
  std::chrono::steady_clock::time_point last_{};
  bool haveLast_ = false;
  bool recordTimes_ = false;
  std::vector<double> frameTimes_;
  DrawTimes drawTimes_;
};

}  // namespace engine
