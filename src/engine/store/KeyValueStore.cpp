#include "engine/store/KeyValueStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// One table. `kind` says what was written; `value` holds it with SQLite's own type (INTEGER, REAL,
// TEXT), so the file stays readable with the sqlite3 shell. NaN has no REAL form in SQLite (it
// becomes NULL), which is why the kind is its own column rather than read back from typeof(value).
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value"
    ") WITHOUT ROWID";

constexpr const char* kStatements[] = {
    "SELECT kind, value FROM kv WHERE key = ?1",
    "INSERT INTO kv (key, kind, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
    "DELETE FROM kv WHERE key = ?1",
    "DELETE FROM kv",
    "SELECT key FROM kv ORDER BY key",
};

// Stored kind numbers. They are on disk: never renumber.
constexpr int kStoredInt = 1, kStoredFloat = 2, kStoredString = 3;

// sqlite3_bind_text with a null pointer binds NULL, and an empty string_view may well have one.
void bindText(sqlite3_stmt* s, int index, std::string_view text) {
  sqlite3_bind_text(s, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

// Leaves a prepared statement ready for its next use and drops borrowed text.
struct StmtUse {
  sqlite3_stmt* s;
  ~StmtUse() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

std::string describe(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (msg.empty() || msg == "not an error") msg = sqlite3_errstr(rc);
  return msg;
}

// SQLite deletes a WAL it cannot use when the connection closes, so a file that is plainly not
// a database is recognised before SQLite sees it; its log then goes aside with it untouched.
bool looksLikeSqlite(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;  // absent: SQLite creates it; unreadable: SQLite says why
  char header[16] = {};
  in.read(header, sizeof header);
  if (in.gcount() == 0) return true;  // an empty file is an empty database to SQLite
  return in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0;
}

}  // namespace

KeyValueStore::KeyValueStore() = default;

KeyValueStore& World::store() { return service<KeyValueStore>(); }
KeyValueStore::~KeyValueStore() { close(); }

void KeyValueStore::close() {
  ++changes_;
  for (auto& s : stmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close(db_);  // the last connection checkpoints the WAL into the main file
  db_ = nullptr;
  path_.clear();
  failing_ = false;
}

bool KeyValueStore::prepareAll(std::string& error) {
  for (int i = 0; i < kStmtCount; ++i) {
    int rc = sqlite3_prepare_v3(db_, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    if (rc != SQLITE_OK) {
      error = describe(db_, rc);
      return false;
    }
  }
  return true;
}

KeyValueStore::OpenResult KeyValueStore::tryOpen(const std::string& file, std::string& error) {
  close();
  // Only the main thread touches the store (design: one thread), so no SQLite mutexes.
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  auto fail = [&](int code) {
    error = describe(db_, code);
    close();
    switch (code & 0xff) {
      // Someone else holds the file, or the disk is full or read-only: the data may be fine, so
      // it is left exactly where it is.
      case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_READONLY: case SQLITE_FULL: case SQLITE_NOMEM:
        return OpenResult::Busy;
      default:
        return OpenResult::Corrupt;
    }
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs_);

  // Nothing is written until we know the file is ours: a file we move aside keeps its bytes.
  // The header can be intact while the pages are garbage; a quick check on a store this small is
  // cheap and catches that before the game reads nonsense.
  sqlite3_stmt* check = nullptr;
  if ((rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr)) != SQLITE_OK) return fail(rc);
  rc = sqlite3_step(check);
  bool ok = rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  if (!ok && rc == SQLITE_ROW) error = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(rc);
  if (!ok) {
    close();
    return OpenResult::Corrupt;
  }

  if ((rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  // A table of the right name but the wrong shape (hand-made) fails here: treated as unreadable.
  if (!prepareAll(error)) {
    close();
    return OpenResult::Corrupt;
  }

  // WAL: a write appends to the log and never rewrites the main file in place, so a process killed
  // mid-write leaves the store readable. synchronous=NORMAL: in WAL mode a committed write is in the
  // OS's hands before the call returns, so it survives the game being killed or crashing; only a
  // power cut may lose the last few writes (never the file). FULL would add an fsync to every
  // write, and the game writes the coin balance on every boss hit, on the main thread.
  if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  return OpenResult::Ok;
}

bool KeyValueStore::open(const std::string& file) {
  close();
  std::error_code ec;
  fs::path p(file);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);  // failure shows up below

  std::string error;
  OpenResult r;
  if (fs::exists(p, ec) && !fs::is_regular_file(p, ec)) {
    // A directory (or a device) where the store should be is not ours to move.
    r = OpenResult::Failed;
    error = "not a regular file";
  } else if (!looksLikeSqlite(file)) {
    r = OpenResult::Corrupt;
    error = "not an SQLite file";
  } else {
    r = tryOpen(file, error);
  }
  if (r == OpenResult::Ok) {
    path_ = file;
    return true;
  }

  if (r == OpenResult::Corrupt && fs::is_regular_file(p, ec)) {
    // Keep the bad file next to the new one: a player's progress is never deleted by us.
    std::string aside = file + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
      aside = file + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
    fs::rename(p, aside, ec);
    if (!ec) {
      // The log and index belong to the old file; a fresh store must not replay the old log.
      for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code sideEc;
        if (fs::exists(file + suffix, sideEc)) fs::rename(file + suffix, aside + suffix, sideEc);
      }
      std::string freshError;
      if (tryOpen(file, freshError) == OpenResult::Ok) {
        path_ = file;
        Log::error("store: " + file + " could not be read (" + error + "); moved it to " + aside +
                   " and started a fresh store");
        return true;
      }
      error += "; moved it to " + aside + ", and a fresh store failed too: " + freshError;
    } else {
      error += "; could not move it aside: " + ec.message();
    }
  }

  Log::error("store: cannot open " + file + " (" + error + "); keeping the store in memory for this run");
  openInMemory();
  return false;
}

void KeyValueStore::setBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds < 0 ? 0 : milliseconds;
  if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void KeyValueStore::openInMemory() {
  close();
  std::string error;
  bool ok = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK && prepareAll(error);
  if (!ok) {
    // Out of memory at start-up; every read then gives its default and writes are dropped.
    Log::error("store: cannot create an in-memory store (" + describe(db_, SQLITE_NOMEM) + ")");
    close();
  }
}

void KeyValueStore::ensureOpen() {
  // Code that touches the store before the app has chosen its file gets a scratch store.
  if (!db_) openInMemory();
}

void KeyValueStore::reportFailure(const char* what) {
  if (failing_) return;
  failing_ = true;
  Log::error(std::string("store: ") + what + " failed: " + sqlite3_errmsg(db_));
}

bool KeyValueStore::selectRow(std::string_view key) {
  ensureOpen();
  if (!db_) return false;
  sqlite3_stmt* s = stmts_[kSelect];
  bindText(s, 1, key);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) reportFailure("read");
  StmtUse done{s};
  return false;
}

KeyValueStore::Kind KeyValueStore::rowKind() {
  sqlite3_stmt* s = stmts_[kSelect];
  int type = sqlite3_column_type(s, 1);
  switch (sqlite3_column_int64(s, 0)) {
    case kStoredInt: {
      if (type != SQLITE_INTEGER) return Kind::None;
      sqlite3_int64 v = sqlite3_column_int64(s, 1);
      return v >= INT_MIN && v <= INT_MAX ? Kind::Int : Kind::None;
    }
    case kStoredFloat:
      // NULL is how a NaN comes back; an INTEGER is a hand-edited whole number.
      return type == SQLITE_FLOAT || type == SQLITE_NULL || type == SQLITE_INTEGER ? Kind::Float : Kind::None;
    case kStoredString:
      return type == SQLITE_TEXT ? Kind::String : Kind::None;
    default:
      return Kind::None;
  }
}

int KeyValueStore::getInt(std::string_view key, int def) {
  if (!selectRow(key)) return def;
  StmtUse use{stmts_[kSelect]};
  if (rowKind() != Kind::Int) return def;
  return static_cast<int>(sqlite3_column_int64(use.s, 1));
}

float KeyValueStore::getFloat(std::string_view key, float def) {
  if (!selectRow(key)) return def;
  StmtUse use{stmts_[kSelect]};
  if (rowKind() != Kind::Float) return def;
  if (sqlite3_column_type(use.s, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
  // Written from a float, so the double converts back exactly.
  return static_cast<float>(sqlite3_column_double(use.s, 1));
}

std::string KeyValueStore::getString(std::string_view key, std::string_view def) {
  if (!selectRow(key)) return std::string(def);
  StmtUse use{stmts_[kSelect]};
  if (rowKind() != Kind::String) return std::string(def);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(use.s, 1));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(use.s, 1)));
}

bool KeyValueStore::hasKey(std::string_view key) {
  if (!selectRow(key)) return false;
  StmtUse use{stmts_[kSelect]};
  return true;
}

KeyValueStore::Kind KeyValueStore::kind(std::string_view key) {
  if (!selectRow(key)) return Kind::None;
  StmtUse use{stmts_[kSelect]};
  return rowKind();
}

void KeyValueStore::write(std::string_view key, Kind kind, const void* value) {
  ++changes_;
  ensureOpen();
  if (!db_) return;
  sqlite3_stmt* s = stmts_[kUpsert];
  StmtUse use{s};
  bindText(s, 1, key);
  switch (kind) {
    case Kind::Int:
      sqlite3_bind_int(s, 2, kStoredInt);
      sqlite3_bind_int(s, 3, *static_cast<const int*>(value));
      break;
    case Kind::Float: {
      sqlite3_bind_int(s, 2, kStoredFloat);
      float f = *static_cast<const float*>(value);
      if (std::isnan(f)) sqlite3_bind_null(s, 3);
      else sqlite3_bind_double(s, 3, static_cast<double>(f));
      break;
    }
    case Kind::String:
      sqlite3_bind_int(s, 2, kStoredString);
      bindText(s, 3, *static_cast<const std::string_view*>(value));
      break;
    case Kind::None:
      return;
  }
  // Autocommit: each write is its own transaction, on disk (in the WAL) when this returns.
  if (sqlite3_step(s) == SQLITE_DONE) failing_ = false;
  else reportFailure("write");
}

void KeyValueStore::setInt(std::string_view key, int value) { write(key, Kind::Int, &value); }
void KeyValueStore::setFloat(std::string_view key, float value) { write(key, Kind::Float, &value); }
void KeyValueStore::setString(std::string_view key, std::string_view value) { write(key, Kind::String, &value); }

void KeyValueStore::runSimple(Stmt which, std::string_view key) {
  ++changes_;
  ensureOpen();
  if (!db_) return;
  sqlite3_stmt* s = stmts_[which];
  StmtUse use{s};
  if (which == kDelete) bindText(s, 1, key);
  if (sqlite3_step(s) == SQLITE_DONE) failing_ = false;
  else reportFailure("delete");
}

void KeyValueStore::deleteKey(std::string_view key) { runSimple(kDelete, key); }
void KeyValueStore::deleteAll() { runSimple(kDeleteAll, {}); }

std::vector<std::string> KeyValueStore::keys() {
  std::vector<std::string> out;
  ensureOpen();
  if (!db_) return out;
  sqlite3_stmt* s = stmts_[kKeys];
  StmtUse use{s};
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    out.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
  }
  if (rc != SQLITE_DONE) reportFailure("listing keys");
  return out;
}

std::string KeyValueStore::defaultDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/bossrun";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/bossrun";
  // No home at all (a bare service account): next to wherever we were started.
  return "bossrun-data";
}

}  // namespace engine
