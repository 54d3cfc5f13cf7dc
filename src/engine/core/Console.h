#pragma once
// The console: one command a line, from a script, standard input or the in-game overlay.
// Players script replays with it and tests drive whole scenes through it.
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"

#include "engine/core/World.h"

namespace engine {

class World;
class Node;
class Component;
class Asset;
struct TypeInfo;

// Sees the console lines that change the game as they run (every command but frame steps,
// quitting, help, echo, screenshots and the autoplay switch): a recording keeps them for its replay.
class ConsoleTap : public WorldService {
 public:
  explicit ConsoleTap(World&) {}
  std::function<void(std::string_view line)> before;
  std::function<void()> after;
  // Around frames that a line runs (scene, frames): what the devices feed then is their own.
  std::function<void(bool running)> frames;
};

class Console {
 public:
  // Handlers return false and fill error on failure.
  using Handler = std::function<bool(Console&, const std::vector<std::string>& args, std::string& error)>;
  // Advances the game by one frame (headless: a fixed 1/60 s; in a window: one drawn frame).
  using FrameFn = std::function<void()>;

  Console(World& world, FrameFn frame);

  // Engine modules add their commands (click, screenshot, ...) at start-up. A command that only
  // looks (or runs frames) says replayed = false, so recordings leave it out.
  static void addCommand(std::string name, std::string usage, Handler handler, bool replayed = true);
  // Whether a recording keeps lines of this command.
  static bool replayed(std::string_view name);

  // Runs one line; false when the command failed (an "error:" line was printed).
  bool execute(std::string_view line);
  // Runs every line; returns how many failed. Stops after "quit".
  int run(std::istream& in);

  World& world() { return world_; }
  void advanceFrames(int n);
  bool quitRequested() const { return quit_; }
  int failures() const { return failures_; }
  // Lines the console prints go to standard output and to this sink (the overlay shows them).
  std::function<void(const std::string&)> sink;
  void print(const std::string& line);

  // PATH: an object name, a slash path from a root, or @Type (first object with that component),
  // optionally followed by .FIELD segments that follow reference fields. Inactive objects count.
  Node* resolve(std::string_view path, std::string& error);

  // What get/set reach: a component of a node, the node's Transform or Node, or a settings
  // asset (asset:NAME) of the named type.
  bool describedTarget(std::string_view path, std::string_view typeName, void*& owner, const TypeInfo*& type,
                       std::shared_ptr<Asset>& asset, std::string& error);
  // One line per object under n, indented by depth; hidden objects only when asked.
  void printTree(const Node& n, int depth, bool withHidden);
  // Every command with its usage.
  void printHelp();
  // Stops a running script after this line.
  void requestQuit() { quit_ = true; }

  // Splits a line into words; "double quotes" keep spaces. A # outside quotes starts a comment.
  static std::vector<std::string> split(std::string_view line);
  // For command handlers: the words from `from` on, joined by spaces; whether there are at
  // least n words (else error is "usage: USAGE"); an argument read as an int, else a float,
  // else text.
  static std::string join(const std::vector<std::string>& args, size_t from);
  static bool need(const std::vector<std::string>& args, size_t n, std::string& error, std::string_view usage);
  static Arg parseArg(const std::string& text);
  static bool parseInt(const std::string& text, int& out) { return FieldTraits<int>::parse(out, text); }
  static bool parseFloat(const std::string& text, float& out) { return FieldTraits<float>::parse(out, text); }

 private:
  bool dispatch(const std::vector<std::string>& args, std::string& error);

  World& world_;
  FrameFn frame_;
  bool quit_ = false;
  int failures_ = 0;
};

}  // namespace engine
