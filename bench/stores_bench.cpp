// Cost of one preference write (one transaction on store.db) and of one read.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/Stores.h"

namespace {

namespace fs = std::filesystem;

/// A temporary data folder for the whole run, removed at exit.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "dh_stores_bench_XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    dh::DataFolder::Set(path);
  }
  ~BenchFolder() {
    dh::Stores::Close();
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

void UseBenchFolder() { static BenchFolder folder; }

void BM_PreferenceStoreSetInt(benchmark::State& state) {
  UseBenchFolder();
  int32_t value = 0;
  for (auto _ : state) dh::Preferences::SetInt("Money", ++value);
}
BENCHMARK(BM_PreferenceStoreSetInt);

void BM_PreferenceStoreGetInt(benchmark::State& state) {
  UseBenchFolder();
  dh::Preferences::SetInt("Money", 100);
  for (auto _ : state) benchmark::DoNotOptimize(dh::Preferences::GetInt("Money", 0));
}
BENCHMARK(BM_PreferenceStoreGetInt);

}  // namespace
