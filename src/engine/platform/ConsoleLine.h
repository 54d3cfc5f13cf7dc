#pragma once
// The console overlay's command line, edited one key event at a time. Every keystroke is applied
// in the order it arrived, so a command typed and entered faster than a frame is still one
// command of its own.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ConsoleLine {
 public:
  enum class Edit { Left, Right, Home, End, Backspace, Delete, HistoryUp, HistoryDown, Clear };

  // Typed or pasted text at the cursor. A line break in pasted text enters the line before it;
  // the entered lines are appended to entered.
  void insert(std::string_view utf8, std::vector<std::string>& entered);
  void edit(Edit e);
  // Enter: returns the line and empties it. A line that is not blank also goes into the history.
  std::string enter();

  const std::string& text() const { return text_; }
  // Byte offset of the cursor; always on a character boundary.
  size_t cursor() const { return cursor_; }
  const std::vector<std::string>& history() const { return history_; }

  static constexpr size_t kMaxLength = 1024;
  static constexpr size_t kMaxHistory = 200;

 private:
  void insertPlain(std::string_view utf8);

  std::string text_;
  size_t cursor_ = 0;
  std::vector<std::string> history_;
  int historyPos_ = -1;  // -1: editing a new line
  std::string draft_;    // the new line, kept while browsing the history
};

}  // namespace engine
