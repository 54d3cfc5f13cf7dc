/*
 * Owns the window and everything tied to it, and drives the world one real-time frame at a time.
 * Each frame handles events, applies pending display changes, steps the world, draws scene and UI,
 * swaps and then waits if a frame rate is set. Display settings travel both ways: the window
 * reports its size to them, and changes made by others are gathered as bits and applied at the
 * next frame. open() has to succeed before frame() or run() does anything, and the destructor
 * takes the parts down in a fixed order.
 */
#include "engine/platform/Desktop.h"

#include <SDL.h>

#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/AudioBridge.h"
#include "engine/platform/AudioOutput.h"
#include "engine/platform/ConsoleOverlay.h"
#include "engine/platform/FrameTarget.h"
#include "engine/platform/Gl.h"
#include "engine/platform/GuiLayer.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/UiPainter.h"
#include "engine/platform/Window.h"
#include "engine/render/DisplaySettings.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// The initialiser runs during static initialisation, so the command is registered before any
// Desktop exists; the bool is only there to give the lambda something to initialise.
[[maybe_unused]] const bool screenshotCommand = [] {
  Console::addCommand("screenshot", "FILE.png", [](Console& c, const std::vector<std::string>& a, std::string& error) {
    if (a.size() < 2) {
      error = "usage: screenshot FILE.png";
      return false;
    }
    FrameCapture* fc = c.world().findService<FrameCapture>();
    // The service can outlive the window: the destructor empties the callback, so both the service
    // and its function are checked.
    if (!fc || !fc->capture) {
      error = "no window to capture: this run is headless (start without --headless, with a display)";
      return false;
    }
    if (!fc->capture(a[1], error)) return false;
    c.print("screenshot written to " + a[1]);
    return true;
  }, /*replayed=*/false);
  return true;
}();
}  // namespace

Desktop::Desktop(World& world) : world_(world) {}

Desktop::~Desktop() {
  // The callback and the display listener both capture this, so they are taken out of the world's
  // services before any member goes.
  if (FrameCapture* fc = world_.findService<FrameCapture>()) fc->capture = nullptr;
  if (auto* ds = world_.findService<DisplaySettings>(); ds && displayListener_) ds->removeListener(displayListener_);
  // The sound thread stops before anything it reads goes.
  audio_.reset();
  // GL objects go while the context still exists.
  console_.reset();
  painter_.reset();
  renderer_.reset();
  target_.reset();
  // The overlay and the painter were built on a reference to the GuiLayer, so both go before it.
  overlay_.reset();
  gui_.reset();
  input_.reset();
  window_.reset();
}

// A failure returns with opened_ still false, which turns frame() and run() into no-ops; the parts
// built so far stay until the destructor. Missing controllers or sound are only logged, while the
// window, the GUI and the scene renderer are required.
bool Desktop::open(const DesktopOptions& o, std::string& error) {
  options_ = o;
  window_ = std::make_unique<Window>();
  Window::Options wo;
  wo.title = o.title;
  wo.width = o.width;
  wo.height = o.height;
  wo.vsync = o.vsync;
  wo.hidden = o.hidden;
  if (!window_->open(wo, error)) return false;

  input_ = std::make_unique<SdlInput>(world_.input());
  std::string why;
  if (!input_->start(why)) Log::warning("no game controllers: " + why);
  gui_ = std::make_unique<GuiLayer>();
  if (!gui_->init(error)) return false;
  overlay_ = std::make_unique<ConsoleOverlay>(*gui_);
  target_ = std::make_unique<FrameTarget>();
  renderer_ = std::make_unique<SceneRenderer>();
  if (!renderer_->init(error)) return false;
  painter_ = std::make_unique<UiPainter>(*gui_);

  if (o.audio) {
    audio_ = std::make_unique<AudioOutput>();
    if (!audio_->open(audioMixerFor(world_), why)) {
      // No sound card is a quiet game, not a broken one.
      Log::info("sound off: " + why);
      audio_.reset();
    }
  }

  // The console can ask for whole frames through this callback; inFrame_ in frame() stops a
  // request made during a frame from nesting.
  console_ = std::make_unique<Console>(world_, [this] { frame(); });
  console_->sink = [this](const std::string& line) { overlay_->addLine(line); };
  world_.service<FrameCapture>().capture = [this](const std::string& path, std::string& err) { return screenshot(path, err); };
  world_.setHeadless(false);
  // This needs both the window and the input device, since it ends by reporting the screen size to
  // them.
  watchDisplaySettings();
  opened_ = true;
  return true;
}

// The order of the checks decides who gets an event: quit and window events first, then the two
// shortcuts, then the console, and the game's input last.
void Desktop::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      world_.quit();
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        window_->refreshSize();
        reportScreenSize();
      }
      continue;
    }
    // Alt+Return toggles full screen through the display settings, so the game's options see it.
    if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
        (e.key.keysym.mod & KMOD_ALT)) {
      // Press, repeats and release are all swallowed, but only the first press toggles; otherwise
      // a held key would flip the mode over and over.
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        auto& ds = world_.service<DisplaySettings>();
        ds.setFullScreen(!ds.fullScreen());
      }
      continue;
    }
    // The backquote belongs to the console: its key and the text it types go to neither side.
    if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.scancode == SDL_SCANCODE_GRAVE) {
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        overlay_->setOpen(!overlay_->isOpen());
        // Keyboard capture follows the console's state, so the two must change together.
        input_->setKeyboardCaptured(overlay_->isOpen());
      }
      continue;
    }
    if (e.type == SDL_TEXTINPUT && std::string_view(e.text.text) == "`") continue;
    if (overlay_->handle(e)) continue;
    // With live input off, events are still drained and the shortcuts above still work; only the
    // game goes without.
    if (options_.liveInput) input_->handle(e);
  }
}

void Desktop::watchDisplaySettings() {
  auto& ds = world_.service<DisplaySettings>();
  std::vector<Resolution> offered;
  int display = SDL_GetWindowDisplayIndex(window_->handle());
  for (int i = 0, n = SDL_GetNumDisplayModes(display < 0 ? 0 : display); i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display < 0 ? 0 : display, i, &m) != 0) continue;
    // SDL gives a refresh rate of 0 when it is unknown, and 60 stands in for it. Modes that differ
    // only in pixel format become equal here and are listed once.
    Resolution r{m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : 60};
    if (std::find(offered.begin(), offered.end(), r) == offered.end()) offered.push_back(r);
  }
  // Smaller areas come first, then lower refresh rates: 1280x720 (921600 pixels) sorts before
  // 1920x1080 (2073600), and 60 Hz before 144 Hz at the same size.
  std::sort(offered.begin(), offered.end(), [](const Resolution& a, const Resolution& b) {
    return a.width * a.height != b.width * b.height ? a.width * a.height < b.width * b.height : a.refreshRate < b.refreshRate;
  });
  if (!offered.empty()) ds.setOfferedResolutions(std::move(offered));
  // What the window already is, told without acting on it.
  applyingOwn_ = true;
  ds.setResolution(window_->logicalWidth(), window_->logicalHeight(), FullScreenMode::Windowed);
  ds.setVSyncCount(options_.vsync ? 1 : 0);
  applyingOwn_ = false;
  // Changes are only noted here, as bits, and applied at the next frame, so several in a row cost
  // one application. Those made while applyingOwn_ is set are the window's own reports, and acting
  // on them would feed its size back to it as a request.
  displayListener_ = ds.addListener([this](int changes) {
    if (!applyingOwn_) pendingDisplay_ |= changes;
  });
  // No change announces the initial cursor state, so it is queued by hand for the first frame.
  pendingDisplay_ = kDisplayCursor;
  reportScreenSize();
}

// The settings and the UI get the size used for drawing. Input gets the logical size as well,
// since the two can differ on a scaled display.
void Desktop::reportScreenSize() {
  applyingOwn_ = true;
  world_.service<DisplaySettings>().setScreenSize(window_->width(), window_->height());
  world_.service<UiSystem>().setScreenSize({static_cast<float>(window_->width()), static_cast<float>(window_->height())});
  applyingOwn_ = false;
  input_->setWindowSize(window_->logicalWidth(), window_->logicalHeight(), window_->width(), window_->height());
}

void Desktop::applyDisplaySettings() {
  // Taken and cleared before acting, so a change raised while these are applied is kept for the
  // next frame.
  int changes = pendingDisplay_;
  pendingDisplay_ = 0;
  if (!changes) return;
  auto& ds = world_.service<DisplaySettings>();
  if (changes & kDisplayMode) {
    WindowMode mode = ds.fullScreenMode() == FullScreenMode::Windowed              ? WindowMode::Windowed
                      : ds.fullScreenMode() == FullScreenMode::MaximizedWindow     ? WindowMode::Maximized
                      : ds.fullScreenMode() == FullScreenMode::ExclusiveFullScreen ? WindowMode::FullScreenExclusive
                                                                                   : WindowMode::FullScreenDesktop;
    window_->setMode(mode);
  }
  // The mode is set first, so a switch back to a window together with a new size resizes the
  // window. In full screen the size request is skipped.
  if ((changes & kDisplayResolution) && !ds.fullScreen())
    window_->setSize(ds.currentResolution().width, ds.currentResolution().height);
  if (changes & kDisplayVSync) window_->setVsync(ds.vSyncCount() > 0);
  if (changes & kDisplayCursor) {
    SDL_ShowCursor(ds.cursorVisible() ? SDL_ENABLE : SDL_DISABLE);
    // Locked: the pointer stays put and only movement counts, as aiming wants.
    SDL_SetRelativeMouseMode(ds.cursorLockMode() == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    // Confined keeps the pointer inside the window but, unlike Locked, leaves it free to move
    // there.
    SDL_SetWindowGrab(window_->handle(), ds.cursorLockMode() == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
  }
  if (changes & (kDisplayMode | kDisplayResolution)) reportScreenSize();
}

// The scene goes first, then one ImGui frame holds the game's UI and the console. The two are
// drawn by separate calls, which is what lets screenshot() repeat the UI alone.
void Desktop::render() {
  int w = window_->width(), h = window_->height();
  const bool timed = world_.passTiming();
  const auto t0 = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  // Straight into the window: one scene per frame keeps a software rasteriser's threads busy
  // instead of waiting at every change of target.
  renderer_->setCountPixels(timed);
  renderer_->render(world_, 0, w, h);
  if (timed) {
    // The scene's drawing is done once the GPU (or the software rasteriser) has it all.
    gl::Finish();
    drawTimes_.scene += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Read after the Finish, when the scene's drawing has completed.
    renderer_->readPixelCounts();
    const RenderStats& st = renderer_->stats();
    for (int i = 0; i < RenderStats::kPassCount; ++i) drawTimes_.pixels[i] += static_cast<double>(st.pixels[i]);
    drawTimes_.drawCalls += st.drawCalls;
    drawTimes_.instances += st.instances;
    drawTimes_.triangles += static_cast<double>(st.triangles);
    drawTimes_.particles += st.particles;
    drawTimes_.programChanges += st.programChanges;
    drawTimes_.textureChanges += st.textureChanges;
  }
  const auto t1 = timed ? std::chrono::steady_clock::now() : t0;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gui_->beginFrame(w, h, world_.time().unscaledDelta);
  painter_->paint(world_, gui_->background(), w, h);
  overlay_->draw();
  gui_->endFrame();
  gui_->drawBackground();
  gui_->drawOverlay();
  window_->swap();
  if (timed) drawTimes_.uiAndSwap += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
}

// The deadline counts from the frame's start, so work already done is part of it: at 60 fps a
// frame that took 5 ms sleeps for about 11.7 ms more. A late frame has a deadline in the past and
// returns at once.
void Desktop::pace(std::chrono::steady_clock::time_point frameStart) {
  int fps = world_.targetFrameRate();
  if (fps <= 0 || !options_.pace) return;
  auto until = frameStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
  std::this_thread::sleep_until(until);
}

void Desktop::frame() {
  // screenshot() and the console's callback can call this too, so a call from inside a running
  // frame is ignored.
  if (!opened_ || inFrame_) return;
  inFrame_ = true;
  auto start = std::chrono::steady_clock::now();
  // Measured from start to start, so the last frame's swap and wait are included. The first frame
  // has nothing to measure from and takes a sixtieth of a second.
  float dt = haveLast_ ? std::chrono::duration<float>(start - last_).count() : 1.0f / 60.0f;
  last_ = start;
  haveLast_ = true;
  // A stall (window drag, breakpoint) must not become one huge step.
  dt = std::clamp(dt, 1e-4f, Time::kMaxFrameTime);

  pollEvents();
  applyDisplaySettings();
  if (world_.passTiming()) drawTimes_.events += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  world_.frame(dt);
  render();
  ++framesRun_;
  // Recorded before pacing, so the figure is the cost of the frame without the sleep.
  if (recordTimes_) frameTimes_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  pace(start);
  if (options_.frames >= 0 && framesRun_ >= options_.frames) world_.quit();
  inFrame_ = false;
}

void Desktop::runOverlayCommands() {
  for (const std::string& line : overlay_->takeCommands()) {
    // Echoed before it runs, because the console's answers reach the overlay through the sink and
    // should land below it.
    overlay_->addLine("> " + line, ConsoleOverlay::Tone::Command);
    if (!console_->execute(line)) continue;
    if (console_->quitRequested()) world_.quit();
  }
}

void Desktop::run() {
  while (opened_ && !world_.quitRequested()) {
    runOverlayCommands();
    // Checked again so that a quit typed into the console ends the run without another frame.
    if (world_.quitRequested()) break;
    frame();
  }
}

// All zeros before the renderer exists.
RenderStats Desktop::renderStats() const { return renderer_ ? renderer_->stats() : RenderStats{}; }

bool Desktop::screenshot(const std::string& path, std::string& error) {
  if (!opened_) {
    error = "no window";
    return false;
  }
  // Before the first frame there are no UI draw lists to repeat, so one is run.
  if (framesRun_ == 0) frame();
  // The window's back buffer is gone after the swap, so the last frame is drawn again into our
  // own buffer: the same world state and the same UI draw lists, without the console overlay.
  int w = window_->width(), h = window_->height();
  if (!target_->resize(w, h, error)) return false;
  renderer_->render(world_, target_->framebuffer(), w, h);
  target_->bind();
  gui_->drawBackground();
  std::vector<std::uint8_t> pixels;
  target_->readPixels(pixels);
  // Back to the window's buffer, so later drawing does not land in the target.
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  return writePng(path, target_->width(), target_->height(), pixels, error);
}

}  // namespace engine
