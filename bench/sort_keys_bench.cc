// The sort pair on 1,000,000 runner keys of 20 bytes (race date 8, race
// number 2, pedigree number 10), in three orders: as the download writes the
// raw file (date by date, course by course, with a tail of resent records),
// already sorted, and shuffled. Reports the time of one sort.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "common/sort_keys.h"

namespace orvan {
namespace {

constexpr int32_t kKeys = 1000000;
constexpr size_t kWidth = 20;

// Keys in download order: each racing day holds three courses of twelve
// races of 8 to 18 runners; the race key has no course, so the courses of
// one day interleave. The last 5% are records sent again (the same keys).
std::vector<std::string> DownloadOrder() {
  std::mt19937 rng(20200101);
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  const int32_t fresh = kKeys - kKeys / 20;
  // Saturdays and Sundays from 2020-01-04 on.
  std::chrono::sys_days saturday = std::chrono::sys_days{std::chrono::year{2020} / 1 / 4};
  for (int d = 0; static_cast<int32_t>(keys.size()) < fresh; ++d) {
    std::chrono::year_month_day ymd{saturday + std::chrono::days{7 * (d / 2) + d % 2}};
    char date[16];
    snprintf(date, sizeof(date), "%04d%02u%02u", static_cast<int>(ymd.year()),
             static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    for (int course = 0; course < 3; ++course) {
      for (int race = 1; race <= 12; ++race) {
        int runners = 8 + static_cast<int>(rng() % 11);
        for (int h = 0; h < runners && static_cast<int32_t>(keys.size()) < fresh; ++h) {
          char key[32];
          snprintf(key, sizeof(key), "%s%02d%04d%06u", date, race,
                   2016 + static_cast<int>(rng() % 6), static_cast<unsigned>(rng() % 1000000));
          keys.emplace_back(key, kWidth);
        }
      }
    }
  }
  while (static_cast<int32_t>(keys.size()) < kKeys) keys.push_back(keys[rng() % fresh]);
  return keys;
}

KeyArray ToArray(const std::vector<std::string>& keys) {
  KeyArray a(kWidth, static_cast<int32_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) a.SetKey(static_cast<int32_t>(i + 1), keys[i]);
  return a;
}

enum Order { kDownload, kSorted, kShuffled };

const KeyArray& Prepared(Order order) {
  static const std::vector<KeyArray> arrays = [] {
    std::vector<std::string> keys = DownloadOrder();
    std::vector<KeyArray> out;
    out.push_back(ToArray(keys));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    out.push_back(ToArray(sorted));
    std::vector<std::string> shuffled = keys;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    out.push_back(ToArray(shuffled));
    return out;
  }();
  return arrays[order];
}

void BM_SortKeysAscending(benchmark::State& state) {
  const KeyArray& source = Prepared(static_cast<Order>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    KeyArray a = source;
    state.ResumeTiming();
    SortKeysAscending(&a, 1, a.size());
    benchmark::DoNotOptimize(a.record_number(1));
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SortKeysAscending)
    ->ArgName("order")  // 0 download, 1 sorted, 2 shuffled
    ->Arg(kDownload)
    ->Arg(kSorted)
    ->Arg(kShuffled)
    ->Unit(benchmark::kMillisecond);

void BM_SortKeysDescending(benchmark::State& state) {
  const KeyArray& source = Prepared(kDownload);
  for (auto _ : state) {
    state.PauseTiming();
    KeyArray a = source;
    state.ResumeTiming();
    SortKeysDescending(&a, 1, a.size());
    benchmark::DoNotOptimize(a.record_number(1));
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SortKeysDescending)->Unit(benchmark::kMillisecond);

void BM_ChooseOnePerKey(benchmark::State& state) {
  KeyArray a = Prepared(kDownload);
  SortKeysAscending(&a, 1, a.size());
  for (auto _ : state) {
    std::vector<int32_t> chosen = ChooseOnePerKey(a, KeepVariant::kLastRecord);
    benchmark::DoNotOptimize(chosen.data());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ChooseOnePerKey)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
