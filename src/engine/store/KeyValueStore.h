#pragma once
// The persistent key-value store: named 32-bit integers, floats and strings that survive restarts.
// One SQLite file, one table, every write committed at once. Progress, options and door states
// all live here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/WorldService.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class World;

// A world's store is a service (world.store()); tests may make one of their own.
class KeyValueStore : public WorldService {
 public:
  enum class Kind { None, Int, Float, String };

  KeyValueStore();
  explicit KeyValueStore(World&) : KeyValueStore() {}
  ~KeyValueStore() override;
  bool foundation() const override { return true; }
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens or creates the store file (creating parent directories). A file that cannot be opened or
  // is corrupt is moved aside (renamed to "<path>.corrupt-<unix time>[-n]", kept, never deleted),
  // the error is logged once, and a fresh store is created at path. If even that fails, falls back
  // to an in-memory store (logged) so the game still runs. Returns false only when it fell back.
  bool open(const std::string& path);
  // How long a call waits for another process that holds the file (2 s unless told).
  void setBusyTimeout(int milliseconds);
  void openInMemory();
  void close();
  // The file in use; empty while the store lives in memory (or is not open yet).
  const std::string& path() const { return path_; }
  bool inMemory() const { return path_.empty(); }

  // An absent key, or a key holding another kind, reads as the default.
  int getInt(std::string_view key, int def = 0);
  float getFloat(std::string_view key, float def = 0.0f);
  std::string getString(std::string_view key, std::string_view def = "");
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key);
  // The kind a getter will honour; None for absent keys and for hand-edited values we can't read.
  Kind kind(std::string_view key);
  void deleteKey(std::string_view key);
  void deleteAll();
  // All keys, sorted.
  std::vector<std::string> keys();

  // Moves with every write and delete made through this store, and when it is opened or closed.
  // Code that reads a value every frame (a HUD's coin count) may read it again only when this has
  // moved since it last read. Writes by another process that shares the file do not move it.
  std::uint64_t changeCount() const { return changes_; }

  // $XDG_DATA_HOME/bossrun if XDG_DATA_HOME is set and absolute, else $HOME/.local/share/bossrun.
  static std::string defaultDirectory();
  static constexpr const char* kFileName = "store.db";

 private:
  enum Stmt { kSelect, kUpsert, kDelete, kDeleteAll, kKeys, kStmtCount };
  enum class OpenResult { Ok, Corrupt, Busy, Failed };

  OpenResult tryOpen(const std::string& file, std::string& error);
  bool prepareAll(std::string& error);
  void ensureOpen();
  // Steps the select for key; true when a row is ready on stmts_[kSelect] (caller resets).
  bool selectRow(std::string_view key);
  Kind rowKind();
  void write(std::string_view key, Kind kind, const void* value);
  void runSimple(Stmt s, std::string_view key);
  void reportFailure(const char* what);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  std::string path_;
  // One log line per run of failures, not one per write, so a full disk does not flood the log.
  bool failing_ = false;
  int busyTimeoutMs_ = 2000;
  std::uint64_t changes_ = 0;
};

}  // namespace engine
