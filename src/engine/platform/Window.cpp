#include "engine/platform/Window.h"

#include <SDL.h>

#include "engine/platform/Gl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace engine {

#if defined(__SANITIZE_ADDRESS__)
namespace {
// The GL driver is unloaded when its context goes, and LeakSanitizer then cannot tell whose
// small start-up allocations it sees at exit. Keeping the driver mapped lets the suppressions
// below name it.
void keepDriversMapped() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM") || std::strstr(name, "libGLX_mesa") ||
                     std::strstr(name, "libgallium")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace
}  // namespace engine

// Leaks that belong to the system's GL, X and D-Bus libraries, not to us.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dri.so\nleak:libLLVM\nleak:libGLX_mesa\nleak:libgallium\nleak:libdbus-1\nleak:libX11\nleak:libxcb\n";
}

namespace engine {
#else
namespace {
void keepDriversMapped() {}
}  // namespace
#endif

Window::~Window() { close(); }

bool Window::open(const Options& o, std::string& error) {
  close();
  // SDL would fall back to its off-screen driver without a display; a player without a screen
  // is better served by the headless game, unless a driver was asked for by name.
  auto set = [](const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
  };
  const bool driverChosen = set("SDL_VIDEODRIVER");
  if (!driverChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // Only the kind of display the environment names is tried, so a display that cannot be
  // reached is one clear message rather than every other driver's complaints.
  if (!driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, set("WAYLAND_DISPLAY") && !set("DISPLAY") ? "wayland" : "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* name = SDL_getenv(set("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
    error = std::string("no display (cannot open \"") + (name ? name : "") + "\": " + SDL_GetError() + ")";
    return false;
  }
  videoStarted_ = true;
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
    error = "no display (only SDL's " + driver + " video driver is available)";
    close();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    close();
    return false;
  }
  keepDriversMapped();
  std::string missing;
  if (!gl::load(missing)) {
    error = "the OpenGL driver lacks " + missing;
    close();
    return false;
  }
  const auto* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  glRenderer_ = renderer ? renderer : "";
  setVsync(o.vsync);
  refreshSize();
  return true;
}

void Window::close() {
  if (context_) gl::contextLost();
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoStarted_ = false;
}

void Window::setVsync(bool on) {
  vsync_ = on;
  if (!window_) return;
  // Adaptive sync first where offered, plain sync otherwise; a refusal leaves the swap unsynced.
  if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
  SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::setMode(WindowMode mode) {
  if (!window_ || mode == mode_) return;
  Uint32 flag = mode == WindowMode::FullScreenDesktop     ? SDL_WINDOW_FULLSCREEN_DESKTOP
                : mode == WindowMode::FullScreenExclusive ? SDL_WINDOW_FULLSCREEN
                                                          : 0;
  if (SDL_SetWindowFullscreen(window_, flag) == 0) mode_ = mode;
  if (mode == WindowMode::Maximized) SDL_MaximizeWindow(window_);
  if (mode == WindowMode::Windowed) SDL_RestoreWindow(window_);
  refreshSize();
}

void Window::setSize(int width, int height) {
  if (!window_ || width <= 0 || height <= 0) return;
  SDL_SetWindowSize(window_, width, height);
  refreshSize();
}

void Window::refreshSize() {
  if (!window_) return;
  SDL_GetWindowSize(window_, &logicalWidth_, &logicalHeight_);
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace engine
