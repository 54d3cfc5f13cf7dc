#pragma once
// The in-game console on the backquote key: the log and the console's answers above a command
// line. Commands typed here run through the same console as --exec scripts.
#include <deque>
#include <string>
#include <vector>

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

  // While open, keyboard, text and mouse events go to the overlay. True when consumed.
  bool handle(const SDL_Event& event);
  // Draws the overlay into the current ImGui frame (nothing when closed).
  void draw();
  // Lines entered since the last call, in order; the caller runs them between frames.
  std::vector<std::string> takeCommands();

  enum class Tone { Normal, Command, Warning, Error };
  void addLine(std::string text, Tone tone = Tone::Normal);
  const std::deque<std::pair<std::string, Tone>>& lines() const { return lines_; }

 private:
  GuiLayer& gui_;
  bool open_ = false;
  bool focusInput_ = false;
  bool scrollToEnd_ = false;
  int logSink_ = -1;
  char input_[512] = {};
  std::deque<std::pair<std::string, Tone>> lines_;
  std::vector<std::string> history_;
  int historyPos_ = -1;
  std::vector<std::string> commands_;
  friend struct OverlayHistory;
};

}  // namespace engine
