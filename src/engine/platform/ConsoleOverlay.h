#pragma once
// The in-game console on the backquote key: the log and the console's answers above a command
// line. Commands typed here run through the same console as --exec scripts.
#include <deque>
#include <string>
#include <vector>

#include "engine/platform/ConsoleLine.h"

union SDL_Event;

namespace engine {

class GuiLayer;

class ConsoleOverlay {
 public:
  static constexpr size_t kMaxLines = 400;

  explicit ConsoleOverlay(GuiLayer& gui);
  ~ConsoleOverlay();
  ConsoleOverlay(const ConsoleOverlay&) = delete;
  ConsoleOverlay& operator=(const ConsoleOverlay&) = delete;

  bool isOpen() const { return open_; }
  void setOpen(bool open);

  // While open, keyboard, text and mouse events go to the overlay. True when consumed. Keys and
  // text edit the command line as they arrive, so nothing typed between two frames is lost.
  bool handle(const SDL_Event& event);
  // Draws the overlay into the current ImGui frame (nothing when closed).
  void draw();
  // Lines entered since the last call, in order; the caller runs them between frames and shows
  // each (addLine with Tone::Command) as it runs, so its answer follows it.
  std::vector<std::string> takeCommands();

  enum class Tone { Normal, Command, Warning, Error };
  void addLine(std::string text, Tone tone = Tone::Normal);
  const std::deque<std::pair<std::string, Tone>>& lines() const { return lines_; }
  const ConsoleLine& commandLine() const { return line_; }

 private:
  GuiLayer& gui_;
  void enter(std::string line);
  bool handleKey(const SDL_Event& event);
  void drawCommandLine();

  bool open_ = false;
  bool scrollToEnd_ = false;
  float pageScroll_ = 0.0f;  // pages to scroll the log by at the next draw
  int logSink_ = -1;
  ConsoleLine line_;
  std::deque<std::pair<std::string, Tone>> lines_;
  std::vector<std::string> commands_;
  std::vector<std::string> entered_;
};

}  // namespace engine
