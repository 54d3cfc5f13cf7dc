#pragma once
// Recordings and replays. A recording keeps what decides a run: the seed, the options, the stored
// progress at the start, each frame's time step, every input event with the frame that sees it
// and every console line that changes the game; now and then, and at the end, a digest of the
// game's state. A replay feeds all of it back, headless or in a window, and says in one line
// when the game no longer comes out the same.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/math/Math.h"

namespace engine {

class Console;
class World;

struct ReplayHeader {
  static constexpr int kFormat = 1;
  int format = kFormat;
  std::string build;         // "bossrun 0.1.0 (g1a2b3c4)"
  std::uint32_t seed = 5489;  // the world's generator's own default
  // Options that shape the run (size, host, host-init, window), name and value.
  std::vector<std::pair<std::string, std::string>> options;
  struct Stored {
    std::string kind;  // int, float or string
    std::string key, value;
  };
  std::vector<Stored> store;  // the stored progress when the recording began

  std::string option(std::string_view name, std::string_view fallback = {}) const;
  void setOption(std::string name, std::string value);
};

class Recording {
 public:
  // Checks go into the file every this many frames: a replay that differs names the stretch.
  static constexpr int kCheckEvery = 60;

  explicit Recording(World& world);
  ~Recording();  // finishes the file if it is still open
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Writes the header with the store as it is now and starts listening. False with a reason
  // when the file cannot be written.
  bool start(const std::string& path, ReplayHeader header, std::string& error);
  // Writes the commands still waiting, the final digest and closes the file.
  void finish();
  bool active() const { return open_; }

 private:
  void onFrame(float dt);
  void note(std::string item);
  void flush(long long frame);

  World& world_;
  std::ofstream out_;
  std::string path_;
  bool open_ = false;
  std::vector<std::string> pending_;  // items in the order they came, waiting for their frame
  float lastDt_ = -1.0f;
  Vector2 lastScreen_{-1.0f, -1.0f};
  bool inFrame_ = false;
  int commandDepth_ = 0;
  std::vector<int> heldDepths_;
  int endHook_ = 0;
};

class Playback {
 public:
  Playback() = default;
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Reads a recording; false with a one-line reason when it is not one.
  bool load(const std::string& path, std::string& error);
  const ReplayHeader& header() const { return header_; }
  // Puts the recorded progress into the world's store (which the caller has made a scratch one).
  void restoreStore(World& world) const;
  // From now on each frame of the world gets its recorded time step, events and commands; the
  // console runs the commands without stepping frames of its own.
  void attach(World& world);
  // Every recorded frame has run.
  bool finished() const;
  long long frames() const { return endFrame_; }
  // Runs what came after the last frame, prints the digest and the verdict; true when the game
  // came out the same.
  bool conclude();
  bool differed() const { return differed_; }

 private:
  struct Item {
    long long frame;
    enum class Kind { Time, Input, Command, Screen, Check } kind;
    float dt = 0;
    InputEvent event;
    std::string text;  // a command line, or a check's hash in hex
    Vector2 screen;
  };
  void onFrame(float& dt);
  void applyUpTo(long long frame, bool inclusive);
  void differ(long long frame);

  std::string path_;
  ReplayHeader header_;
  std::vector<Item> items_;
  size_t next_ = 0;
  long long endFrame_ = 0;
  bool hasEnd_ = false;
  std::string endHash_, endSummary_;
  float dt_ = 1.0f / 60.0f;
  World* world_ = nullptr;
  std::unique_ptr<Console> console_;
  bool differed_ = false;
  bool concluded_ = false;
};

}  // namespace engine
