#pragma once
// The game's one window with its OpenGL 3.3 core context.
#include <string>

struct SDL_Window;

namespace engine {

enum class WindowMode { Windowed, Maximized, FullScreenDesktop, FullScreenExclusive };

class Window {
 public:
  struct Options {
    std::string title = "Boss Run";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    // A hidden window still renders; tests use it so nothing flashes on a real desktop.
    bool hidden = false;
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts SDL video, opens the window and a 3.3 core context and loads the GL entry points.
  // False with a one-line reason when there is no display or no suitable GL.
  bool open(const Options& options, std::string& error);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  // Vertical sync; some drivers (Xvfb's) cannot, which is fine.
  void setVsync(bool on);
  bool vsync() const { return vsync_; }
  void setMode(WindowMode mode);
  WindowMode mode() const { return mode_; }
  void setSize(int width, int height);
  // Size of the drawable in pixels (what the renderer fills).
  int width() const { return width_; }
  int height() const { return height_; }
  // Size in window coordinates (what mouse events report); differs on high-density screens.
  int logicalWidth() const { return logicalWidth_; }
  int logicalHeight() const { return logicalHeight_; }
  // Re-reads the sizes after a resize event.
  void refreshSize();
  void swap();
  SDL_Window* handle() const { return window_; }
  const std::string& glRenderer() const { return glRenderer_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoStarted_ = false;
  bool vsync_ = true;
  WindowMode mode_ = WindowMode::Windowed;
  int width_ = 0, height_ = 0, logicalWidth_ = 0, logicalHeight_ = 0;
  std::string glRenderer_;
};

}  // namespace engine
