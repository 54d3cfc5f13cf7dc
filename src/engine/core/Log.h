#pragma once
// The game's log: info, warning and error lines, UTF-8, printed as they happen, and a debug
// channel for chatty diagnostics that stays silent until asked for (`log debug on`).
// Tests capture lines through a sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error, Debug };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void info(std::string_view text);
  static void warning(std::string_view text);
  static void error(std::string_view text);
  // Goes nowhere (neither printed nor to sinks) while the debug channel is off; check
  // debugEnabled() first where building the text costs something.
  static void debug(std::string_view text);
  static bool debugEnabled();
  static void setDebug(bool on);
  static void write(LogLevel level, std::string_view text);
  // The game may ask to stop in a debugger; here that is a logged line and nothing more.
  static void debuggerPause();

  // Printing to standard output ("log: TEXT", "warning: TEXT", "error: TEXT", "debug: TEXT")
  // is on by default.
  static void setPrint(bool on);
  // Adds a sink; returns an id for removeSink.
  static int addSink(Sink sink);
  static void removeSink(int id);
};

// Keeps every line written while it lives; for tests and the console.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  int count(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<LogLine> lines_;
};

}  // namespace engine
