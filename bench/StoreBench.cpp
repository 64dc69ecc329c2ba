// The cost of opening the store, whose full integrity check reads every page
// (and checks every index against its table) before the game trusts a value.
// The real profile is a bot play's: 12 keys in three 4 KB pages.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/log/Log.h"
#include "platform/storage/SqliteKeyValueStore.h"

namespace curb::bench {
namespace {

namespace fs = std::filesystem;

// A closed store at a fresh path holding the profile, plus `extra` keys of 40 bytes each.
fs::path MakeProfile(int extra) {
  const fs::path dir = fs::temp_directory_path() / ("curbside-bench-store-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(extra));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "store.db";
  auto store = SqliteKeyValueStore::Open(file);
  store->SetString("lang", "zh");
  for (const char* key : {"Money", "Level", "guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4",
                          "superPropOpening", "VisitorRefreshNum", "VehicleRefreshNum", "VipParckingNum", "ReviveNum"})
    store->SetInt(key, 1);
  for (int i = 0; i < extra; ++i) store->SetString("extra" + std::to_string(i), std::string(40, 'x'));
  return file;
}

// The whole open: integrity check, schema check, reading every value, statements.
void BM_StoreOpen(benchmark::State& state) {
  const fs::path file = MakeProfile(static_cast<int>(state.range(0)));
  LogCapture quiet;
  for (auto _ : state) {
    auto store = SqliteKeyValueStore::Open(file);
    benchmark::DoNotOptimize(store.get());
  }
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_StoreOpen)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The check alone on an open connection, full against quick (which skips the index against table comparison).
void BM_StoreCheck(benchmark::State& state, const char* pragma) {
  const fs::path file = MakeProfile(static_cast<int>(state.range(0)));
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  fs::remove_all(file.parent_path());
}
BENCHMARK_CAPTURE(BM_StoreCheck, integrity_check, "PRAGMA integrity_check")
    ->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StoreCheck, quick_check, "PRAGMA quick_check")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace curb::bench
