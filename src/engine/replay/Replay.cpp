/*
 * Writes a run to a text file, one item per line, and plays such a file back into a world to see
 * whether its state comes out the same. While recording, taps on input and console put items in a
 * waiting list, and the start of the next frame stamps them with its number. Playback parses the
 * file first, then at each frame start feeds the items due in file order and overrides the time
 * step. Both sides take digests at matching points. Playback needs load, then restoreStore and
 * attach before the first frame, and conclude last; the world must outlive both objects.
 */
#include "engine/replay/Replay.h"

#include <cstdio>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/DisplaySettings.h"
#include "engine/replay/StateDigest.h"
#include "engine/store/KeyValueStore.h"

namespace engine {

namespace {

constexpr std::string_view kMagic = "bossrun-replay";

// Succeeds when the number runs to the end of the string and is not negative, so "12x" and "-3"
// fail. On failure out keeps its old value.
bool readLong(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0' || v < 0) return false;
  out = v;
  return true;
}

// The rest of a line after its first n words (a command keeps its own spacing and quotes).
std::string_view afterWords(std::string_view line, int n) {
  // With "12 cmd say  hi" and n = 1 the word loop stops at index 2 and the last loop skips to 3,
  // giving "cmd say  hi" with the inner double space intact. The result is a view into line and is
  // valid only as long as that text.
  size_t i = 0;
  for (int w = 0; w < n; ++w) {
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

}  // namespace

// ---- header ----

std::string ReplayHeader::option(std::string_view name, std::string_view fallback) const {
  // Linear scan; setOption keeps names unique, so the first match is the one wanted.
  for (const auto& [k, v] : options)
    if (k == name) return v;
  return std::string(fallback);
}

// Replaces in place, so an option keeps its position and a name repeated in a file ends up with
// its last value.
void ReplayHeader::setOption(std::string name, std::string value) {
  for (auto& [k, v] : options)
    if (k == name) {
      v = std::move(value);
      return;
    }
  options.emplace_back(std::move(name), std::move(value));
}

// ---- recording ----

Recording::Recording(World& world) : world_(world) {}

// finish() goes through world_, so the world must still be alive here unless the recording was
// never started or is already finished.
Recording::~Recording() { finish(); }

// The file is opened before anything is hooked up: on failure the world is untouched and open_
// stays false, which makes finish() do nothing.
bool Recording::start(const std::string& path, ReplayHeader header, std::string& error) {
  out_.open(path, std::ios::out | std::ios::trunc);
  if (!out_) {
    error = "cannot write " + path;
    return false;
  }
  path_ = path;
  KeyValueStore& store = world_.store();
  // The list the caller passed in is dropped; the header carries the live store as it stands now.
  header.store.clear();
  for (const std::string& key : store.keys()) {
    switch (store.kind(key)) {
      case KeyValueStore::Kind::Int: header.store.push_back({"int", key, std::to_string(store.getInt(key))}); break;
      case KeyValueStore::Kind::Float: header.store.push_back({"float", key, exactFloat(store.getFloat(key))}); break;
      case KeyValueStore::Kind::String: header.store.push_back({"string", key, store.getString(key)}); break;
      case KeyValueStore::Kind::None: break;
    }
  }
  // load() insists on this line coming first, with exactly two words, and reads what follows as
  // header until "begin".
  out_ << kMagic << ' ' << ReplayHeader::kFormat << '\n';
  out_ << "build " << quoteWord(header.build) << '\n';
  out_ << "seed " << header.seed << '\n';
  for (const auto& [k, v] : header.options) out_ << "option " << k << ' ' << quoteWord(v) << '\n';
  for (const auto& s : header.store) out_ << "store " << s.kind << ' ' << quoteWord(s.key) << ' ' << quoteWord(s.value) << '\n';
  out_ << "begin\n";
  out_.flush();
  // From here on finish() has hooks to remove and an end line to write.
  open_ = true;

  // Whatever a run is fed must not depend on how fast this machine draws.
  world_.setLockstep(true);
  world_.input().setTap([this](const InputEvent& e) {
    // Events that a console line feeds come back with the line itself.
    if (commandDepth_ > 0 && !inFrame_) return;
    note("in " + e.toText());
  });
  world_.setFrameTap([this](float& dt) { onFrame(dt); });
  // inFrame_ is true from onFrame until this hook, which is how the input tap tells events inside
  // a frame from those fed between frames.
  endHook_ = world_.addHook(Phase::EndOfFrame, [this] { inFrame_ = false; }, 1000);
  ConsoleTap& tap = world_.service<ConsoleTap>();
  tap.before = [this](std::string_view line) {
    std::string text(line);
    // The file holds one item per line, so a line break inside a command would be read back as a
    // separate, broken entry.
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    // A line run inside a frame (none today) is still a line of its frame.
    note("cmd " + text);
    ++commandDepth_;
  };
  tap.after = [this] { --commandDepth_; };
  // The frames a line runs poll the devices like any other frame.
  tap.frames = [this](bool running) {
    // Example: a line at depth 1 runs frames. The 1 is pushed and the depth becomes 0, so the
    // input tap records device events even before onFrame sets inFrame_; when the frames end the 1
    // is restored. The stack lets such runs nest.
    if (running) {
      heldDepths_.push_back(commandDepth_);
      commandDepth_ = 0;
    } else if (!heldDepths_.empty()) {
      commandDepth_ = heldDepths_.back();
      heldDepths_.pop_back();
    }
  };
  return true;
}

void Recording::note(std::string item) { pending_.push_back(std::move(item)); }

// Items get the number of the frame that flushes them, not of the moment they were noted: a
// command typed after frame 11 has run is written under the next frame.
void Recording::flush(long long frame) {
  for (const std::string& item : pending_) out_ << frame << ' ' << item << '\n';
  pending_.clear();
}

// The order written here is the order playback applies: waiting events and commands, then screen
// size, time step and check.
void Recording::onFrame(float dt) {
  const long long f = world_.time().frameCount;
  inFrame_ = true;
  Vector2 screen = world_.service<DisplaySettings>().screenSize();
  // lastScreen_ starts at -1, -1, so the first frame writes the real size; later frames write only
  // changes. It must be noted before the flush to carry this frame's number.
  if (screen != lastScreen_) {
    note("screen " + std::to_string(static_cast<int>(screen.x)) + " " + std::to_string(static_cast<int>(screen.y)));
    lastScreen_ = screen;
  }
  flush(f);
  // A steady step is written once, and playback keeps using it until the next "t" line. lastDt_
  // starts at -1 so that the first frame's step is written.
  if (dt != lastDt_) {
    out_ << f << " t " << exactFloat(dt) << '\n';
    lastDt_ = dt;
  }
  // Taken at frames 60, 120 and so on, after the frame's items are in effect but before the frame
  // itself runs. Playback meets the check at the same point, so moving this line would make the
  // digests disagree.
  if (f > 0 && f % kCheckEvery == 0) {
    out_ << f << " check " << Digest::hex(StateDigest::of(world_).hash) << '\n';
    // A run cut short (a crash, a kill) still leaves what it played.
    out_.flush();
  }
}

// Clearing open_ first makes a second call, such as the one from the destructor, return at once.
void Recording::finish() {
  if (!open_) return;
  open_ = false;
  world_.input().setTap({});
  world_.setFrameTap({});
  world_.removeHook(endHook_);
  // These callbacks capture this, so they must be gone before the object is.
  if (ConsoleTap* tap = world_.findService<ConsoleTap>()) {
    tap->before = nullptr;
    tap->after = nullptr;
    tap->frames = nullptr;
  }
  // Items noted since the last frame are stamped with the current count; conclude() applies them
  // before taking its own digest, matching the order here.
  const long long f = world_.time().frameCount;
  flush(f);
  Digest d = StateDigest::of(world_);
  out_ << "end " << f << ' ' << Digest::hex(d.hash) << '\n';
  out_ << "summary " << quoteWord(d.summary) << '\n';
  out_.close();
  std::printf("%s\n", d.line().c_str());
  std::printf("record: %lld frames written to %s\n", f, path_.c_str());
  std::fflush(stdout);
}

// ---- playback ----

Playback::~Playback() {
  // The frame tap captures this and would dangle after destruction.
  if (world_) world_->setFrameTap({});
}

// Fills the members as it reads and does not clear them first, so use a fresh Playback for each
// file and drop it when this returns false.
bool Playback::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  path_ = path;
  std::string line;
  std::vector<std::string> w;
  int lineNo = 0;
  auto bad = [&](const std::string& why) {
    error = path + " line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  if (!std::getline(in, line) || !splitQuoted(line, w) || w.size() != 2 || w[0] != kMagic) {
    error = path + " is not a recording of this game";
    return false;
  }
  ++lineNo;
  long long format = 0;
  // Lower format numbers are accepted; only a higher one than kFormat counts as newer.
  if (!readLong(w[1], format) || format > ReplayHeader::kFormat) {
    error = path + " was written in recording format " + w[1] + " by a newer build (this one reads format " +
            std::to_string(ReplayHeader::kFormat) + ")";
    return false;
  }
  header_.format = static_cast<int>(format);

  bool body = false;
  long long lastFrame = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Lets a file with CRLF line ends be read.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!body) {
      if (!splitQuoted(line, w) || w.empty()) return bad("unreadable header line");
      if (w[0] == "begin") {
        body = true;
      } else if (w[0] == "build" && w.size() == 2) {
        header_.build = w[1];
      } else if (w[0] == "seed" && w.size() == 2) {
        long long s;
        // The seed must fit 32 bits: 4294967295 passes, 4294967296 is refused instead of being cut
        // to 0.
        if (!readLong(w[1], s) || s > 0xffffffffLL) return bad("bad seed '" + w[1] + "'");
        header_.seed = static_cast<std::uint32_t>(s);
      } else if (w[0] == "option" && w.size() == 3) {
        header_.setOption(w[1], w[2]);
      } else if (w[0] == "store" && w.size() == 4) {
        header_.store.push_back({w[1], w[2], w[3]});
      } else {
        return bad("unknown header entry '" + w[0] + "'");
      }
      continue;
    }
    // Body: "FRAME KIND ...", then "end FRAME HASH" and "summary TEXT".
    size_t sp = line.find(' ');
    // With no space in the line sp is npos, and substr then takes the whole line.
    std::string first = line.substr(0, sp);
    if (first == "end") {
      if (!splitQuoted(line, w) || w.size() != 3 || !readLong(w[1], endFrame_)) return bad("bad end line");
      endHash_ = w[2];
      hasEnd_ = true;
      continue;
    }
    if (first == "summary") {
      if (splitQuoted(line, w) && w.size() == 2) endSummary_ = w[1];
      continue;
    }
    Item item;
    if (!readLong(first, item.frame)) return bad("expected a frame number, found '" + first + "'");
    // applyUpTo() stops at the first item of a later frame, so it relies on this order. Equal
    // numbers are fine, as one frame often has several items.
    if (item.frame < lastFrame) return bad("frames out of order");
    lastFrame = item.frame;
    std::string_view rest = afterWords(line, 1);
    std::string kind(rest.substr(0, rest.find(' ')));
    std::string_view value = afterWords(rest, 1);
    std::string why;
    if (kind == "t") {
      item.kind = Item::Kind::Time;
      // Written as a negated comparison so that NaN is refused along with negative steps.
      if (!readFloat(std::string(value), item.dt) || !(item.dt >= 0.0f)) return bad("bad frame time");
    } else if (kind == "in") {
      item.kind = Item::Kind::Input;
      if (!InputEvent::parse(value, item.event, why)) return bad(why);
    } else if (kind == "cmd") {
      item.kind = Item::Kind::Command;
      item.text = std::string(value);
    } else if (kind == "screen") {
      item.kind = Item::Kind::Screen;
      if (!splitQuoted(value, w) || w.size() != 2 || !readFloat(w[0], item.screen.x) || !readFloat(w[1], item.screen.y))
        return bad("bad screen size");
    } else if (kind == "check") {
      item.kind = Item::Kind::Check;
      item.text = std::string(value);
    } else {
      return bad("unknown entry '" + kind + "' (written by a newer build?)");
    }
    items_.push_back(std::move(item));
  }
  // Only a missing "begin" line ends up here; a file with "begin" and no items loads with an end
  // frame of 0.
  if (!body) {
    error = path + " has no recorded frames";
    return false;
  }
  // A run cut short (a crash, a kill) has no end line: play what it has.
  if (!hasEnd_) endFrame_ = lastFrame;
  return true;
}

// Call it after load() and before the first frame. Old keys are wiped first because the digest
// hashes the whole store, and a leftover key would count as a difference.
void Playback::restoreStore(World& world) const {
  KeyValueStore& store = world.store();
  store.deleteAll();
  for (const auto& s : header_.store) {
    if (s.kind == "int") {
      store.setInt(s.key, static_cast<int>(std::strtol(s.value.c_str(), nullptr, 10)));
    } else if (s.kind == "float") {
      float f = 0;
      readFloat(s.value, f);
      store.setFloat(s.key, f);
    } else {
      store.setString(s.key, s.value);
    }
  }
}

// Keeps a bare pointer to the world and sets the same lockstep mode the recording ran in.
void Playback::attach(World& world) {
  world_ = &world;
  world.setLockstep(true);
  // Commands run as they did, but the recording's own frames are the only ones that run.
  console_ = std::make_unique<Console>(world, [] {});
  world.setFrameTap([this](float& dt) { onFrame(dt); });
}

// False until attach() has been called. endFrame_ is the world's frame count when the recording
// finished, so the two counters compare directly.
bool Playback::finished() const { return world_ && world_->time().frameCount >= endFrame_; }

// Runs items from next_ on. With items at frames 10, 10 and 12, a call for frame 10, inclusive,
// runs the first two and leaves next_ at the third.
void Playback::applyUpTo(long long frame, bool inclusive) {
  while (next_ < items_.size()) {
    const Item& it = items_[next_];
    if (it.frame > frame || (!inclusive && it.frame == frame)) break;
    // Moves on before the item runs, so a nested call would start with the following item instead
    // of repeating this one.
    ++next_;
    switch (it.kind) {
      case Item::Kind::Time: dt_ = it.dt; break;
      case Item::Kind::Input: it.event.applyTo(world_->input()); break;
      case Item::Kind::Command: console_->execute(it.text); break;
      case Item::Kind::Screen:
        world_->service<DisplaySettings>().setScreenSize(static_cast<int>(it.screen.x), static_cast<int>(it.screen.y));
        break;
      case Item::Kind::Check:
        // After the first mismatch later checks are skipped, since they would only repeat the
        // news.
        if (!differed_ && Digest::hex(StateDigest::of(*world_).hash) != it.text) differ(it.frame);
        break;
    }
  }
}

// Callers test differed_ first, so this prints once. The frame is where the difference was
// noticed: if check 120 passed and 180 fails, the runs parted somewhere between them.
void Playback::differ(long long frame) {
  differed_ = true;
  std::string recordedBy = header_.build.empty() ? std::string("an unnamed build") : header_.build;
  std::printf("replay: %s no longer plays the same in this build: the game first differs at frame %lld (recorded by %s)\n",
              path_.c_str(), frame, recordedBy.c_str());
  std::fflush(stdout);
}

void Playback::onFrame(float& dt) {
  // Items go first, so a "t" entry for this frame already sets the step handed back below.
  applyUpTo(world_->time().frameCount, true);
  dt = dt_;
}

bool Playback::conclude() {
  // A second call returns the earlier verdict without printing; without a world there is nothing
  // to compare and the result is true.
  if (concluded_ || !world_) return !differed_;
  concluded_ = true;
  world_->setFrameTap({});
  // What the recording did after its last frame (a store write before quitting).
  applyUpTo(world_->time().frameCount, true);
  Digest d = StateDigest::of(*world_);
  std::printf("%s\n", d.line().c_str());
  // Without an end line there is no final hash to compare, so the verdict rests on the periodic
  // checks alone.
  if (!hasEnd_) {
    std::printf("replay: %s was cut short (no final digest); its %lld frames played%s\n", path_.c_str(), endFrame_,
                differed_ ? " differently" : " the same up to its last check");
  } else if (!differed_ && (d.frame != endFrame_ || Digest::hex(d.hash) != endHash_)) {
    differ(d.frame);
  } else if (!differed_) {
    std::printf("replay: the same game: %lld frames, digest %s\n", d.frame, endHash_.c_str());
  }
  std::fflush(stdout);
  return !differed_;
}

}  // namespace engine
