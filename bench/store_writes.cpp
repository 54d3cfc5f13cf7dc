// 10,000 setInt writes to a file store, each its own committed transaction, as the game does when
// it pays coins. The FULL-sync reference runs the same statement through raw SQLite with
// synchronous=FULL, to show what the store's NORMAL setting saves.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWrites = 10000;

// Owns a fresh directory for one benchmark call and deletes it with everything inside on
// destruction. Declare it before whatever opens files in it: locals are destroyed in reverse
// order, so the store goes first and the directory last.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "bossrun-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer; tmpl
    // then holds the real path.
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~TempDir() { fs::remove_all(path); }
};

void BM_StoreSetInt10k_SameKey(benchmark::State& state) {
  TempDir dir;
  engine::KeyValueStore store;
  store.open((dir.path / engine::KeyValueStore::kFileName).string());
  // Keeps rising across iterations, so a write never repeats the value already stored.
  int v = 0;
  for (auto _ : state)
    for (int i = 0; i < kWrites; ++i) store.setInt("Coin", ++v);
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_StoreSetInt10k_SameKey)->Unit(benchmark::kMillisecond);

void BM_StoreSetInt10k_DistinctKeys(benchmark::State& state) {
  TempDir dir;
  engine::KeyValueStore store;
  store.open((dir.path / engine::KeyValueStore::kFileName).string());
  // Keys are built before the timed loop, so string formatting stays out of the result. The first
  // iteration meets new keys, later ones existing keys: key0 gets 1, then 10001.
  std::string keys[kWrites];
  for (int i = 0; i < kWrites; ++i) keys[i] = "key" + std::to_string(i);
  int v = 0;
  for (auto _ : state)
    for (int i = 0; i < kWrites; ++i) store.setInt(keys[i], ++v);
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_StoreSetInt10k_DistinctKeys)->Unit(benchmark::kMillisecond);

void BM_StoreGetInt10k(benchmark::State& state) {
  TempDir dir;
  engine::KeyValueStore store;
  store.open((dir.path / engine::KeyValueStore::kFileName).string());
  store.setInt("Coin", 1500);
  long sum = 0;
  for (auto _ : state)
    for (int i = 0; i < kWrites; ++i) sum += store.getInt("Coin");
  // Uses the sum, so the compiler can't drop the reads as dead code.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_StoreGetInt10k)->Unit(benchmark::kMillisecond);

void BM_ReferenceFullSync10k(benchmark::State& state) {
  TempDir dir;
  sqlite3* db = nullptr;
  sqlite3_open((dir.path / "full.db").c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO kv (key, kind, value) VALUES ('Coin', 1, ?1)"
                     " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                     -1, &s, nullptr);
  int v = 0;
  for (auto _ : state)
    for (int i = 0; i < kWrites; ++i) {
      // No BEGIN is open, so each step commits by itself. The reset must come before the next
      // bind, which SQLite refuses on a statement still in mid-run.
      sqlite3_bind_int(s, 1, ++v);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
  state.SetItemsProcessed(state.iterations() * kWrites);
  // Finalize comes first: sqlite3_close refuses to close a connection that still has prepared
  // statements.
  sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_ReferenceFullSync10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
