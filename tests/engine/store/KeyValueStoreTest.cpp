/*
 * Checks the store that keeps int, float and string values by key in an SQLite file, from plain
 * reads and writes to damaged, locked and torn files and a killed process. Many tests write
 * through one KeyValueStore, close it and open the same path again, because that shows what the
 * file itself holds. Trouble is judged by what open() returns, by the Error lines a LogCapture
 * collects and by ".corrupt-" files beside the store. A damaged file is moved aside and replaced;
 * a blocked or locked path leaves the run in memory. Raw SQLite connections play other programs.
 */
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace fs = std::filesystem;
using engine::KeyValueStore;
using Kind = engine::KeyValueStore::Kind;

namespace {

// Gives each test a new directory of its own, so a test may damage, lock or leave files there
// without another test meeting them.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, and tmpl holds the
    // real name afterwards.
    std::string tmpl = (fs::temp_directory_path() / "bossrun-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The "data" directory is not created here, so a test that opens path_ straight away also
    // relies on open() to make the missing parent.
    path_ = (dir_ / "data" / KeyValueStore::kFileName).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Lists the stores that were moved aside. Their "-wal" and "-shm" companions are left out, so
  // that one moved store counts as one entry however many files went with it.
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // directory_iterator throws when the parent is missing or is a plain file, as in the
    // FileAtParent case below; both give an empty list instead.
    if (!fs::is_directory(fs::path(path_).parent_path(), ec)) return out;
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path()))
      if (e.path().filename().string().starts_with(std::string(KeyValueStore::kFileName) + ".corrupt-") &&
          !e.path().string().ends_with("-wal") && !e.path().string().ends_with("-shm"))
        out.push_back(e.path());
    return out;
  }
  static int errorCount(const engine::LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.level == engine::LogLevel::Error;
    return n;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(StoreTest, AbsentKeysReadAsDefaults) {
  KeyValueStore s;
  s.openInMemory();
  EXPECT_EQ(s.getInt("Coin"), 0);
  EXPECT_EQ(s.getInt("Coin", 42), 42);
  EXPECT_EQ(s.getFloat("Volume"), 0.0f);
  EXPECT_EQ(s.getFloat("Volume", 0.5f), 0.5f);
  EXPECT_EQ(s.getString("init"), "");
  EXPECT_EQ(s.getString("init", "none"), "none");
  EXPECT_FALSE(s.hasKey("Coin"));
  EXPECT_EQ(s.kind("Coin"), Kind::None);
  // The reads with defaults above must not have created a key.
  EXPECT_TRUE(s.keys().empty());
}

// Every value goes through a file, a close and a reopen, so "stored exactly" means on disk.
TEST_F(StoreTest, ValuesOfEveryKindSurviveReopenExactly) {
  const int ints[] = {0, 1, -1, 1500, INT_MAX, INT_MIN};
  // These take in the ends of the range, a denormal, both infinities and a negative zero. 16777217
  // has no float of its own and is already rounded to 16777216 in the literal, so the comparison
  // is with the rounded value.
  const float floats[] = {0.1f, -0.0f, 3.4028235e38f, FLT_MIN, std::numeric_limits<float>::denorm_min(),
                          INFINITY, -INFINITY, 16777217.0f, -123.456f};
  // The explicit length 10 keeps the zero byte and the text after it; from a plain literal the
  // string would end at "nul".
  const std::string strings[] = {"", "hello", "当前关卡", std::string("nul\0inside", 10), std::string(100000, 'x')};
  // Keys are parameters, never SQL: quotes and SQL in a key are just bytes.
  const std::string odd = "it's\"; DROP TABLE kv; --";
  {
    KeyValueStore s;
    ASSERT_TRUE(s.open(path_));
    for (size_t i = 0; i < std::size(ints); ++i) s.setInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i) s.setFloat("f" + std::to_string(i), floats[i]);
    // NaN is unequal even to itself, so it gets its own key and an isnan check. Its exact bits are
    // not required to survive.
    s.setFloat("nan", NAN);
    for (size_t i = 0; i < std::size(strings); ++i) s.setString("s" + std::to_string(i), strings[i]);
    s.setInt(odd, 7);
    s.setString("", "empty key");
  }
  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(s.path(), path_);
  for (size_t i = 0; i < std::size(ints); ++i) {
    SCOPED_TRACE(ints[i]);
    EXPECT_EQ(s.kind("i" + std::to_string(i)), Kind::Int);
    // The default 99 is not among the stored values, so a lost key cannot pass for a stored 0. The
    // floats below use 99 in the same way.
    EXPECT_EQ(s.getInt("i" + std::to_string(i), 99), ints[i]);
  }
  for (size_t i = 0; i < std::size(floats); ++i) {
    SCOPED_TRACE(floats[i]);
    float f = s.getFloat("f" + std::to_string(i), 99.0f);
    EXPECT_EQ(s.kind("f" + std::to_string(i)), Kind::Float);
    EXPECT_EQ(std::memcmp(&f, &floats[i], sizeof f), 0) << f;  // bit for bit, so -0 stays -0
  }
  EXPECT_EQ(s.kind("nan"), Kind::Float);
  EXPECT_TRUE(std::isnan(s.getFloat("nan")));
  for (size_t i = 0; i < std::size(strings); ++i) {
    EXPECT_EQ(s.kind("s" + std::to_string(i)), Kind::String);
    EXPECT_EQ(s.getString("s" + std::to_string(i), "default"), strings[i]);
  }
  EXPECT_EQ(s.getInt(odd), 7);
  EXPECT_EQ(s.getString(""), "empty key");
  // 6 ints, 9 floats, the NaN, 5 strings, the odd key and the empty key make 23, so no two keys
  // ran together.
  EXPECT_EQ(s.keys().size(), std::size(ints) + std::size(floats) + 1 + std::size(strings) + 2);
}

TEST_F(StoreTest, ReadingAnotherKindGivesTheDefault) {
  KeyValueStore s;
  s.openInMemory();
  s.setInt("n", 5);
  s.setFloat("f", 2.5f);
  // The text "5" would convert to a number without trouble; it must still read as the default,
  // because the kind has to match and nothing is converted.
  s.setString("t", "5");
  EXPECT_EQ(s.getFloat("n", -1.0f), -1.0f);
  EXPECT_EQ(s.getString("n", "d"), "d");
  EXPECT_EQ(s.getInt("f", -1), -1);
  EXPECT_EQ(s.getString("f", "d"), "d");
  EXPECT_EQ(s.getInt("t", -1), -1);
  EXPECT_EQ(s.getFloat("t", -1.0f), -1.0f);
}

TEST_F(StoreTest, OverwritingWithAnotherKindReplacesTheKind) {
  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("CameraType", 2);
  s.setString("CameraType", "top");
  EXPECT_EQ(s.kind("CameraType"), Kind::String);
  EXPECT_EQ(s.getInt("CameraType", -1), -1);
  EXPECT_EQ(s.getString("CameraType"), "top");
  s.setFloat("CameraType", 1.5f);
  s.setInt("CameraType", 3);
  EXPECT_EQ(s.kind("CameraType"), Kind::Int);
  EXPECT_EQ(s.getInt("CameraType"), 3);
  // Four writes of three kinds leave one entry, so the kind is replaced along with the value and
  // not kept beside it.
  EXPECT_EQ(s.keys(), std::vector<std::string>{"CameraType"});
}

TEST_F(StoreTest, DeleteKeyAndDeleteAll) {
  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("b", 1);
  s.setInt("a", 2);
  s.setString("c", "x");
  // Inserted as b, a, c but listed in sorted order.
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"a", "b", "c"}));
  s.deleteKey("b");
  // Deleting an absent key does nothing and leaves the other keys alone.
  s.deleteKey("never-there");
  EXPECT_FALSE(s.hasKey("b"));
  EXPECT_EQ(s.getInt("b", 9), 9);
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"a", "c"}));
  s.deleteAll();
  EXPECT_TRUE(s.keys().empty());
  // The second look after a reopen shows that the deletion reached the file and not just this
  // object.
  s.close();
  ASSERT_TRUE(s.open(path_));
  EXPECT_TRUE(s.keys().empty());
}

// No batching: a write is visible to another connection the moment the call returns.
TEST_F(StoreTest, WritesReachTheFileAtOnce) {
  KeyValueStore writer, reader;
  ASSERT_TRUE(writer.open(path_));
  // The reader is opened before the writes and not reopened, so what it returns cannot be a copy
  // taken at opening time.
  ASSERT_TRUE(reader.open(path_));
  writer.setInt("Coin", 1500);
  EXPECT_TRUE(fs::exists(path_ + "-wal"));  // journal_mode=WAL took
  EXPECT_EQ(reader.getInt("Coin"), 1500);
  writer.setInt("Coin", 1502);
  // The reader has already returned 1500 for this key; a value it had kept from that read would
  // show up here.
  EXPECT_EQ(reader.getInt("Coin"), 1502);
}

// Readers that poll a value every frame re-read it only when the change count moved: every
// kind of write, a delete and a reopen move it; reads do not.
TEST_F(StoreTest, TheChangeCountMovesWithEveryChangeAndNotWithReads) {
  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("Coin", 1);
  // The steps run in order on one store and build on each other: deleteKey removes the "Name" that
  // setString has just written. Writing an equal value counts as a change too.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"setInt", [&] { s.setInt("Coin", 2); }},
      {"the same int again", [&] { s.setInt("Coin", 2); }},
      {"setFloat", [&] { s.setFloat("Volume", 0.5f); }},
      {"setString", [&] { s.setString("Name", "x"); }},
      {"deleteKey", [&] { s.deleteKey("Name"); }},
      {"deleteAll", [&] { s.deleteAll(); }},
      {"reopen", [&] { ASSERT_TRUE(s.open(path_)); }},
      {"in memory", [&] { s.openInMemory(); }},
  };
  for (const auto& [what, change] : steps) {
    const std::uint64_t before = s.changeCount();
    s.getInt("Coin");
    s.hasKey("Coin");
    s.keys();
    EXPECT_EQ(s.changeCount(), before) << "reads before " << what;
    change();
    // Only a difference is asked for, not a rise, since a polling reader just compares the count
    // with the one it saw last.
    EXPECT_NE(s.changeCount(), before) << what;
  }
}

TEST_F(StoreTest, UnopenedStoreWorksInMemory) {
  KeyValueStore s;
  // Nothing has been opened yet; the first write has to work all the same.
  s.setInt("Coin", 3);
  EXPECT_EQ(s.getInt("Coin"), 3);
  EXPECT_TRUE(s.inMemory());
  EXPECT_EQ(s.path(), "");
  // Opening the real file afterwards starts from the file, not from the scratch values.
  ASSERT_TRUE(s.open(path_));
  EXPECT_FALSE(s.hasKey("Coin"));
}

// Builds a real store with enough rows to run past its first page, then returns its bytes with the
// later pages overwritten by a fixed pattern, the same in each run. The store's scope must end
// before the file is read: closing the last connection moves the write-ahead log into the main
// file, and until then rows may be missing from it. The schema still reads well, so the damage
// shows only when the pages behind it are looked at.
std::string validStoreWithGarbagePages(const std::string& path) {
  {
    KeyValueStore s;
    s.open(path);
    for (int i = 0; i < 2000; ++i) s.setString("key" + std::to_string(i), std::string(40, 'v'));
  }
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Keep the 100-byte header and page 1 (the schema); trash everything after.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) & 0xff);
  return bytes;
}

// One way to spoil a store. bytes returns the contents of the bad file and gets the path so that
// it can build a real database there first; as a plain function pointer it takes only lambdas
// without captures.
struct CorruptCase {
  const char* name;
  std::string (*bytes)(const std::string& path);
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptStoreTest : public StoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreTest, IsMovedAsideKeptAndReplacedByAFreshStore) {
  std::string bytes = GetParam().bytes(path_);
  // Some cases have already left a file at path_, others have not even made its directory. Writing
  // the bytes out here brings them all to the same start.
  writeFile(path_, bytes);

  // Capturing starts after the bad file is built, so lines logged while building it are not
  // counted.
  engine::LogCapture log;
  KeyValueStore s;
  EXPECT_TRUE(s.open(path_));
  EXPECT_EQ(errorCount(log), 1);
  // One line of any level in total, and it must name both the store's path and the place the old
  // file went to.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find(path_), std::string::npos) << log.lines()[0].text;
  EXPECT_NE(log.lines()[0].text.find(".corrupt-"), std::string::npos) << log.lines()[0].text;

  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(readFile(aside[0]) == bytes);  // not EXPECT_EQ: no binary dumps in the log
  EXPECT_EQ(s.path(), path_);
  EXPECT_TRUE(s.keys().empty());
  // A store that had fallen back to memory would also accept this write; the reopen below tells
  // the two apart.
  s.setInt("Coin", 10);
  s.close();
  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(s.getInt("Coin"), 10);
  // Closed so that no open connection or log of the good store is left when its file is
  // overwritten below.
  s.close();

  // A second bad file within the same second gets its own name; the first one stays.
  writeFile(path_, bytes);
  EXPECT_TRUE(s.open(path_));
  EXPECT_EQ(asideFiles().size(), 2u);
  // The same capture is still running, so this is one error for each of the two bad files.
  EXPECT_EQ(errorCount(log), 2);
  for (const auto& p : asideFiles()) EXPECT_TRUE(readFile(p) == bytes) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptStoreTest,
    ::testing::Values(
        CorruptCase{"Garbage", [](const std::string&) {
                      // The bytes run 3, 10, 17 and so on, which is not the header text that an
                      // SQLite file starts with.
                      std::string b;
                      for (int i = 0; i < 8192; ++i) b += static_cast<char>((i * 7 + 3) & 0xff);
                      return b;
                    }},
        CorruptCase{"ValidHeaderGarbagePages", validStoreWithGarbagePages},
        CorruptCase{"ForeignTable", [](const std::string& path) {
                      // A real SQLite file whose kv table has another shape.
                      fs::create_directories(fs::path(path).parent_path());
                      sqlite3* db = nullptr;
                      // SQLite creates the file but not its directory, which is why the directory
                      // is made first.
                      sqlite3_open(path.c_str(), &db);
                      // The table has the right name but lacks the key, kind and value columns, so
                      // a file that SQLite itself finds valid still counts as corrupt for the
                      // store.
                      sqlite3_exec(db, "CREATE TABLE kv (a, b)", nullptr, nullptr, nullptr);
                      sqlite3_close(db);
                      std::ifstream in(path, std::ios::binary);
                      return std::string(std::istreambuf_iterator<char>(in), {});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// The write-ahead log belongs to the bad file; a fresh store must not replay it, and it is kept.
TEST_F(StoreTest, LogOfACorruptFileGoesAsideWithIt) {
  writeFile(path_, std::string(4096, 'g'));
  writeFile(path_ + "-wal", std::string(4096, 'w'));
  KeyValueStore s;
  EXPECT_TRUE(s.open(path_));
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  // SQLite looks for a log under the database's name plus "-wal", so under this name the moved
  // file and its log still belong together.
  EXPECT_TRUE(readFile(aside[0].string() + "-wal") == std::string(4096, 'w'));
  s.setInt("Coin", 1);
  EXPECT_EQ(s.keys(), std::vector<std::string>{"Coin"});
}

// One way to make the path impossible to open. arrange runs before open() and puts something in
// the way at the path or above it.
struct UnopenableCase {
  const char* name;
  void (*arrange)(const fs::path& path);
};

void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

class UnopenableStoreTest : public StoreTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableStoreTest, FallsBackToMemoryAndSaysSo) {
  GetParam().arrange(path_);
  engine::LogCapture log;
  KeyValueStore s;
  // The result is false although the store can be used afterwards: it tells whether values will be
  // kept in the file, not whether reads and writes work.
  EXPECT_FALSE(s.open(path_));
  EXPECT_EQ(errorCount(log), 1);
  EXPECT_TRUE(log.contains("in memory")) << (log.lines().empty() ? "" : log.lines()[0].text);
  EXPECT_TRUE(s.inMemory());
  s.setInt("Coin", 4);
  EXPECT_EQ(s.getInt("Coin"), 4);
  EXPECT_TRUE(asideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnopenableStoreTest,
    ::testing::Values(
        // A directory where the file should be: not ours to move, it stays.
        UnopenableCase{"DirectoryAtPath", [](const fs::path& p) { fs::create_directories(p / "keep"); }},
        // A plain file where the parent directory should be.
        UnopenableCase{"FileAtParent", [](const fs::path& p) {
                         fs::create_directories(p.parent_path().parent_path());
                         // The parent is now a plain file, so neither the directory nor the store
                         // inside it can be created.
                         std::ofstream(p.parent_path()) << "in the way";
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, DirectoryInTheWayIsLeftAlone) {
  fs::create_directories(fs::path(path_) / "keep");
  KeyValueStore s;
  s.open(path_);
  // The entry inside is checked, not just the directory, so emptying it or making it anew would
  // fail as well.
  EXPECT_TRUE(fs::is_directory(fs::path(path_) / "keep"));
}

// Someone opened store.db with the sqlite3 shell and typed things in.
TEST_F(StoreTest, HandEditedRowsReadAsDefaultsWithoutCrashing) {
  {
    KeyValueStore s;
    ASSERT_TRUE(s.open(path_));
    s.setInt("Coin", 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // The columns are key, kind and value; below, kind 1 reads as int and kind 2 as float. Each row
  // breaks one expectation: text under an int, a number too large, an unknown kind, a blob, a
  // whole number under a float and a key typed as a number.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE kv SET value = 'lots' WHERE key = 'Coin';"
                         "INSERT INTO kv VALUES ('Big', 1, 5000000000);"
                         "INSERT INTO kv VALUES ('Odd', 9, 1);"
                         "INSERT INTO kv VALUES ('Blob', 3, x'00ff');"
                         "INSERT INTO kv VALUES ('Whole', 2, 3);"
                         "INSERT INTO kv VALUES (12, 1, 12);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(s.getInt("Coin", -1), -1);
  EXPECT_EQ(s.kind("Coin"), Kind::None);
  // The row exists, so hasKey says yes, while kind gives None because the value does not suit the
  // recorded kind.
  EXPECT_TRUE(s.hasKey("Coin"));
  EXPECT_EQ(s.getInt("Big", -1), -1);  // out of 32-bit range
  EXPECT_EQ(s.kind("Odd"), Kind::None);
  EXPECT_EQ(s.getString("Blob", "d"), "d");
  EXPECT_EQ(s.getFloat("Whole"), 3.0f);
  // The key column is TEXT, so SQLite turned the number 12 into "12" on insert.
  EXPECT_EQ(s.getInt("12"), 12);
  // Coin, Big, Odd, Blob, Whole and 12: rows whose values cannot be read are listed too.
  EXPECT_EQ(s.keys().size(), 6u);
  s.setInt("Coin", 8);  // and the game can write over it
  EXPECT_EQ(s.getInt("Coin"), 8);
}

// The game killed mid-write (Android does this all the time): the store opens and holds a value
// that was written, at least the last one whose write had returned.
TEST_F(StoreTest, SurvivesSigkillMidWrite) {
  {
    // Creates the file before the fork and closes it again, since an SQLite connection must not be
    // carried into a child process.
    KeyValueStore s;
    ASSERT_TRUE(s.open(path_));
  }
  int fds[2];
  // The child sends each number through this pipe after its writes have returned, so the parent
  // knows which writes must be in the file.
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    engine::Log::setPrint(false);
    KeyValueStore s;
    // _exit skips the exit handlers and the buffered output copied from the parent, so the child
    // neither prints them again nor goes on into the test runner.
    if (!s.open(path_)) _exit(2);
    for (int i = 1; i < 100000000; ++i) {
      s.setInt("counter", i);
      s.setString("text", std::string(static_cast<size_t>(i % 300), 'a'));
      // The order matters: the number goes out last, so a number that was received stands for a
      // finished write. So few bytes go through a pipe in one piece and the parent never sees half
      // a number.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
  }
  // With the parent's own write end closed, the death of the child shows as end of file at once,
  // not as a 20-second timeout.
  close(fds[1]);

  int last = 0, value = 0;
  // Waits up to timeoutMs for one number. It returns false on timeout, error or end of file, and
  // last moves only when a whole int has arrived.
  auto readOne = [&](int timeoutMs) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    if (read(fds[0], &value, sizeof value) != sizeof value) return false;
    last = value;
    return true;
  };
  // Let it run past a few WAL checkpoints (every ~1000 pages) so the kill can land in one.
  while (last < 3000 && readOne(20000)) {}
  ASSERT_GE(last, 3000) << "child stopped writing";
  // SIGKILL cannot be caught, so the child gets no chance to close its store.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Shows that the child was still running when it was killed and had not left early with code 2
  // or 3.
  EXPECT_TRUE(WIFSIGNALED(status));
  // The child may have been ahead of the parent. Without emptying the pipe, last would be too old
  // and the upper bound below would fail.
  while (readOne(0)) {}
  close(fds[0]);

  engine::LogCapture log;
  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(errorCount(log), 0);
  EXPECT_TRUE(asideFiles().empty());
  int stored = s.getInt("counter");
  // The write that was under way may or may not have committed; nothing older may be lost.
  EXPECT_GE(stored, last);
  // If 3000 was the last number sent, the child may have committed 3001 and died before sending
  // it. It cannot have reached 3002, because 3001 has to be sent first.
  EXPECT_LE(stored, last + 1);
}

// Another process holds the file (a second copy of the game, the sqlite3 shell mid-transaction):
// the file may be perfectly good, so it stays where it is and this run keeps its store in memory.
TEST_F(StoreTest, AFileLockedByAnotherProcessStaysInPlaceAndTheRunUsesMemory) {
  fs::create_directories(fs::path(path_).parent_path());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // Coin is committed, and the exclusive transaction is then left open. This file was never
  // switched to write-ahead logging, so the lock keeps out readers as well as writers.
  ASSERT_EQ(sqlite3_exec(other,
                         "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
                         "INSERT INTO kv VALUES ('Coin', 1, 700);"
                         "BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('Cur_Level', 1, 2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  engine::LogCapture log;
  KeyValueStore s;
  // Set before open(), so that the wait for the lock is short there too.
  s.setBusyTimeout(20);
  EXPECT_FALSE(s.open(path_));
  EXPECT_TRUE(s.inMemory());
  EXPECT_EQ(errorCount(log), 1);
  EXPECT_TRUE(log.contains("keeping the store in memory")) << (log.lines().empty() ? "" : log.lines()[0].text);
  EXPECT_TRUE(asideFiles().empty()) << "nothing is moved aside as corrupt";
  s.setInt("Coin", 1);  // this run's writes stay in memory
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  KeyValueStore later;
  ASSERT_TRUE(later.open(path_));
  // 700 and not 1: the value written during the locked run did not leak into the file, and the
  // other connection's commit came through whole.
  EXPECT_EQ(later.getInt("Coin"), 700);
  EXPECT_EQ(later.getInt("Cur_Level"), 2);
}

// A write that fails says so once, however many follow it; after a write that works, the next
// failure is news again.
TEST_F(StoreTest, AFailingWriteLogsOnceAndAgainAfterALaterSuccess) {
  KeyValueStore s;
  ASSERT_TRUE(s.open(path_));
  s.setBusyTimeout(10);
  s.setInt("Coin", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock without changing anything. In write-ahead mode reading
  // goes on meanwhile, so just the store's writes fail.
  auto lock = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); };
  auto unlock = [&] { ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK); };
  engine::LogCapture log;
  lock();
  s.setInt("Coin", 2);
  s.setInt("Coin", 3);
  s.setString("init", "x");
  // Three failures with two keys and two kinds share one line, so the silence holds for the store
  // as a whole and not for each key.
  EXPECT_EQ(errorCount(log), 1);
  EXPECT_TRUE(log.contains("store: write failed")) << (log.lines().empty() ? "" : log.lines()[0].text);
  unlock();
  s.setInt("Coin", 4);
  EXPECT_EQ(errorCount(log), 1);
  EXPECT_EQ(s.getInt("Coin"), 4);
  lock();
  s.setInt("Coin", 5);
  // The successful write of 4 ended the first run of failures, so this one is logged and the total
  // becomes 2.
  EXPECT_EQ(errorCount(log), 2);
  unlock();
  sqlite3_close(other);
  EXPECT_EQ(s.getInt("Coin"), 4) << "the failed write changed nothing";
}

// The game died with committed writes still in the write-ahead log and a half-written frame at
// its end: the committed values are there, the file is not taken for corrupt.
TEST_F(StoreTest, ATornLogBesideAGoodFileKeepsTheCommittedValues) {
  fs::path copy = dir_ / "copy" / KeyValueStore::kFileName;
  {
    KeyValueStore s;
    ASSERT_TRUE(s.open(path_));
    s.setInt("Coin", 1500);
    s.setString("init", "1");
    s.setInt("Cur_Level", 3);
    // As the disk holds it at this moment, log and all (no checkpoint has run yet).
    ASSERT_TRUE(fs::exists(path_ + "-wal"));
    fs::create_directories(copy.parent_path());
    // Copied while the store is still open, because closing it would move the log into the main
    // file and delete it, leaving nothing to tear.
    fs::copy_file(path_, copy);
    fs::copy_file(path_ + "-wal", copy.string() + "-wal");
  }
  {
    std::ofstream wal(copy.string() + "-wal", std::ios::binary | std::ios::app);
    // A log frame is a 24-byte header plus a whole page, 4120 bytes with 4096-byte pages, so 1000
    // bytes cannot be a complete one. SQLite stops at the last commit with valid checksums and
    // ignores the tail.
    wal << std::string(1000, '\x5a');  // a frame cut short
  }
  engine::LogCapture log;
  KeyValueStore s;
  ASSERT_TRUE(s.open(copy.string()));
  EXPECT_EQ(errorCount(log), 0);
  EXPECT_EQ(s.getInt("Coin"), 1500);
  EXPECT_EQ(s.getString("init"), "1");
  EXPECT_EQ(s.getInt("Cur_Level"), 3);
  // asideFiles() looks beside path_, not beside the copy, so this directory is searched here.
  for (const auto& e : fs::directory_iterator(copy.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

TEST(StoreConsole, AnIntegerBeyond32BitsIsAnErrorAndNothingIsStored) {
  engine::World world;
  // Log printing is a global setting, hence the matching call at the end of the test.
  engine::Log::setPrint(false);
  world.store().openInMemory();
  engine::Console console(world, [&] { world.frame(1.0f / 60.0f); });
  std::vector<std::string> printed;
  console.sink = [&](const std::string& line) { printed.push_back(line); };
  world.store().setInt("Coin", 10);
  EXPECT_FALSE(console.execute("prefs set Coin 99999999999"));
  ASSERT_FALSE(printed.empty());
  EXPECT_NE(printed.back().find("does not fit a 32-bit integer"), std::string::npos) << printed.back();
  // The refused number must not be kept as a float or a string instead; the old 10 stays with its
  // kind.
  EXPECT_EQ(world.store().kind("Coin"), Kind::Int);
  EXPECT_EQ(world.store().getInt("Coin"), 10);
  // One below INT_MIN is refused, and INT_MIN itself on the next line is accepted, which fixes the
  // limit exactly.
  EXPECT_FALSE(console.execute("prefs set Coin -2147483649"));
  EXPECT_TRUE(console.execute("prefs set Coin -2147483648"));
  EXPECT_EQ(world.store().getInt("Coin"), INT_MIN);
  EXPECT_TRUE(console.execute("prefs set Volume 0.5"));
  EXPECT_EQ(world.store().kind("Volume"), Kind::Float);
  // The text starts like a number, but the whole of it has to be one; with the trailing x it is
  // stored as a string.
  EXPECT_TRUE(console.execute("prefs set Name 1e3x"));
  EXPECT_EQ(world.store().kind("Name"), Kind::String);
  engine::Log::setPrint(true);
}

TEST(StoreDefaultDirectory, FollowsXdgDataHomeThenHome) {
  // Copies the value, because the pointer from getenv may not outlive a later setenv. An empty
  // optional means unset, which is different from set but empty.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  };
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* expected;
  };
  // Only an absolute XDG_DATA_HOME is used. A relative, empty or unset one falls back to
  // .local/share under HOME.
  const Case cases[] = {
      {"/data/me", "/data/me/bossrun"},
      {"relative/dir", "/home/player/.local/share/bossrun"},
      {"", "/home/player/.local/share/bossrun"},
      {nullptr, "/home/player/.local/share/bossrun"},
  };
  setenv("HOME", "/home/player", 1);
  for (const auto& c : cases) {
    // setenv needs a real string, so the nullptr case removes the variable instead.
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(KeyValueStore::defaultDirectory(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  // The loop uses EXPECT and not ASSERT, so a failed case still reaches these lines and later
  // tests get their environment back.
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
