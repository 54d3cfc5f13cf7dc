/*
 * Sends log lines to standard output and then to the registered sinks, in the order they were
 * added. The level functions end in write, which reads the shared LogState; only debug checks the
 * debug switch, so a direct write with the Debug level goes out regardless. LogCapture is a sink
 * tied to an object's lifetime.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {
struct LogState {
  bool print = true;
  bool debug = false;
  // Only counts up, so removing an old id twice cannot take out a newer sink.
  int nextId = 1;
  std::map<int, Log::Sink> sinks;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void Log::info(std::string_view t) { write(LogLevel::Info, t); }
void Log::warning(std::string_view t) { write(LogLevel::Warning, t); }
void Log::error(std::string_view t) { write(LogLevel::Error, t); }
void Log::debug(std::string_view t) {
  if (state().debug) write(LogLevel::Debug, t);
}
bool Log::debugEnabled() { return state().debug; }
void Log::setDebug(bool on) { state().debug = on; }

void Log::write(LogLevel level, std::string_view text) {
  LogState& s = state();
  LogLine line{level, std::string(text)};
  if (s.print) {
    const char* prefix = level == LogLevel::Info      ? "log: "
                         : level == LogLevel::Warning ? "warning: "
                         : level == LogLevel::Debug   ? "debug: "
                                                      : "error: ";
    std::fputs(prefix, stdout);
    std::fwrite(line.text.data(), 1, line.text.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line so the output is there even if the program stops abruptly right after.
    std::fflush(stdout);
  }
  // Copy so a sink may add or remove sinks while we deliver.
  auto sinks = s.sinks;
  // A sink removed during this loop still gets the current line, and an added one starts with the
  // next.
  for (auto& [id, sink] : sinks) sink(line);
}

void Log::debuggerPause() { write(LogLevel::Warning, "debugger pause requested"); }

void Log::setPrint(bool on) { state().print = on; }

int Log::addSink(Sink sink) {
  LogState& s = state();
  int id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::removeSink(int id) { state().sinks.erase(id); }

// The sink holds this, so the object must stay where it is and leave the list when it dies.
LogCapture::LogCapture() : id_(Log::addSink([this](const LogLine& l) { lines_.push_back(l); })) {}
LogCapture::~LogCapture() { Log::removeSink(id_); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
  int n = 0;
  // Counts lines, not occurrences: "a a" counts once for "a".
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
