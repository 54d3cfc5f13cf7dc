/*
 * Keeps one UTF-8 command line with a byte cursor and a history of entered lines. Text passes
 * through insert(), which splits it at line breaks and calls enter() for each, while edit() moves,
 * deletes and browses. Each path leaves the cursor within the text and on the first byte of a
 * character.
 */
#include "engine/platform/ConsoleLine.h"

#include <algorithm>

namespace engine {

namespace {
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

void ConsoleLine::insert(std::string_view utf8, std::vector<std::string>& entered) {
  while (!utf8.empty()) {
    size_t brk = utf8.find_first_of("\r\n");
    // Without a break, brk is npos and substr takes all that remains. Pasting "a\r\nb" enters "a"
    // and leaves "b" on the line.
    insertPlain(utf8.substr(0, brk));
    if (brk == std::string_view::npos) break;
    entered.push_back(enter());
    // A CR LF pair is one line break.
    size_t next = brk + 1;
    if (utf8[brk] == '\r' && next < utf8.size() && utf8[next] == '\n') ++next;
    utf8.remove_prefix(next);
  }
}

void ConsoleLine::insertPlain(std::string_view utf8) {
  std::string clean;
  clean.reserve(utf8.size());
  // Control characters (tabs from a paste, escapes) have no place on a command line.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  if (text_.size() + clean.size() > kMaxLength) {
    // Cut at a character boundary so the line stays valid UTF-8.
    size_t room = kMaxLength - std::min(kMaxLength, text_.size());
    while (room > 0 && room < clean.size() && isContinuation(clean[room])) --room;
    clean.resize(std::min(room, clean.size()));
  }
  text_.insert(cursor_, clean);
  cursor_ += clean.size();
}

void ConsoleLine::edit(Edit e) {
  // Steps back at least one byte, then over continuation bytes to the character's first; at 0 it
  // stays.
  auto prev = [&](size_t i) {
    while (i > 0 && isContinuation(text_[--i])) {
    }
    return i;
  };
  auto next = [&](size_t i) {
    if (i < text_.size()) ++i;
    while (i < text_.size() && isContinuation(text_[i])) ++i;
    return i;
  };
  switch (e) {
    case Edit::Left: cursor_ = prev(cursor_); break;
    case Edit::Right: cursor_ = next(cursor_); break;
    case Edit::Home: cursor_ = 0; break;
    case Edit::End: cursor_ = text_.size(); break;
    case Edit::Backspace:
      if (cursor_ > 0) {
        size_t from = prev(cursor_);
        text_.erase(from, cursor_ - from);
        cursor_ = from;
      }
      break;
    case Edit::Delete:
      if (cursor_ < text_.size()) text_.erase(cursor_, next(cursor_) - cursor_);
      break;
    case Edit::Clear:
      text_.clear();
      cursor_ = 0;
      historyPos_ = -1;
      break;
    case Edit::HistoryUp:
    case Edit::HistoryDown: {
      if (history_.empty()) break;
      int n = static_cast<int>(history_.size());
      if (e == Edit::HistoryUp) {
        if (historyPos_ < 0) {
          // Leaving the new line saves it, so going down past the newest entry restores it. With
          // three entries, Up visits 2, 1, 0 and stays there; Down from 2 gives -1, the draft.
          draft_ = text_;
          historyPos_ = n - 1;
        } else if (historyPos_ > 0) {
          --historyPos_;
        }
      } else {
        if (historyPos_ < 0) break;
        historyPos_ = historyPos_ + 1 >= n ? -1 : historyPos_ + 1;
      }
      text_ = historyPos_ < 0 ? draft_ : history_[static_cast<size_t>(historyPos_)];
      cursor_ = text_.size();
      break;
    }
  }
}

std::string ConsoleLine::enter() {
  std::string line = std::move(text_);
  // A moved-from string has unspecified contents, so it is cleared explicitly.
  text_.clear();
  cursor_ = 0;
  historyPos_ = -1;
  draft_.clear();
  // Lines of spaces and repeats of the latest entry stay out of the history but are still
  // returned.
  if (line.find_first_not_of(' ') != std::string::npos && (history_.empty() || history_.back() != line)) {
    history_.push_back(line);
    if (history_.size() > kMaxHistory) history_.erase(history_.begin());
  }
  return line;
}

}  // namespace engine
