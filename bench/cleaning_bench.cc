// The race and runner cleaning steps at full scale: 50,000 raw race records
// and 1,000,000 raw runner records in download order (day by day, course by
// course, race by race), 5% of them sent again at the end (the same keys,
// final results where the first copy was not).
//
// The steps run on files written beforehand into a temporary data directory
// (ORVAN_BENCH_DIR, default the system's temp folder). Reported per step:
// wall time (best of three), peak memory of the process while the step runs
// (VmHWM, reset before it; getrusage's maxrss is the process's lifetime
// peak and is printed too), and the ratio to the I/O floor: a plain
// single-threaded program that reads the raw file and writes the cleaned
// file's bytes into one file, emptied first (ratio) or written in place and
// cut to size as the step writes it (ratio_in_place).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "benchmark/benchmark.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"
#include "setup/race_cleaning.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int kRaces = 50000;
constexpr int kRunners = 1000000;
constexpr int kRunnersPerRace = kRunners / kRaces;  // 20

using bench::Digits;
using bench::WriteHostFile;

void Put(std::string* r, StoredField f, std::string_view text) {
  std::memcpy(r->data() + f.offset, text.data(), std::min<size_t>(text.size(), f.width));
}

// A record of the given length whose fields carry digits, so that it weighs
// what a real one does.
std::string BaseRecord(size_t length, std::string_view type) {
  std::string r(length, ' ');
  for (size_t i = 11; i < length - 2; ++i) r[i] = static_cast<char>('0' + i % 10);
  r.replace(0, 2, type);
  r.replace(length - 2, 2, "\r\n");
  return r;
}

// Race r's key fields: 12 races a course, 3 courses a day, 2 days a week.
struct RaceAt {
  std::string date, course, number;
};
RaceAt RaceOf(int r) {
  const int day = r / 36;
  const int year = 2020 + day / 110, month = 1 + day / 9 % 12, dom = 1 + day % 9 * 3;
  return {Digits(year, 4) + Digits(month, 2) + Digits(dom, 2), Digits(1 + r / 12 % 10, 2),
          Digits(1 + r % 12, 2)};
}

void SetRaceKey(std::string* rec, const RaceAt& at) {
  Put(rec, race_key::kYear, at.date.substr(0, 4));
  Put(rec, race_key::kMonthDay, at.date.substr(4));
  Put(rec, race_key::kCourseCode, at.course);
  Put(rec, race_key::kMeeting, "01");
  Put(rec, race_key::kDay, "01");
  Put(rec, race_key::kRaceNumber, at.number);
}

class BenchData {
 public:
  static BenchData& Get() {
    static BenchData data;
    return data;
  }
  ~BenchData() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  BenchData() {
    root_ = bench::MakeBenchDir("orvan_clean");
    std::mt19937 rng(2101);
    const int fresh_races = kRaces - kRaces / 20;
    {
      const std::string base_record = BaseRecord(kRaceDetailRecordLength, "RA");
      std::string ra;
      ra.reserve(static_cast<size_t>(kRaces) * kRaceDetailRecordLength);
      for (int i = 0; i < kRaces; ++i) {
        const bool resent = i >= fresh_races;
        std::string r = base_record;
        Put(&r, header::kDataCategory, resent ? "7" : (rng() % 10 ? "7" : "2"));
        SetRaceKey(&r, RaceOf(resent ? static_cast<int>(rng() % fresh_races) : i));
        ra += r;
      }
      WriteHostFile(root_ + "/RA20200101.dat", ra);
    }
    // Runners, written in slices so that the process's memory stays that of
    // the steps.
    const std::string base_record = BaseRecord(kRaceRunnerRecordLength, "SE");
    const int fresh = kRunners - kRunners / 20;
    std::unique_ptr<File> f;
    if (!FileSystem::Default()->Open(root_ + "/SE20200101.dat", OpenMode::kTruncate, &f).ok()) {
      abort();
    }
    std::string slice;
    for (int k = 0; k < kRunners; ++k) {
      const bool resent = k >= fresh;
      const int runner = resent ? static_cast<int>(rng() % fresh) : k;
      std::string r = base_record;
      Put(&r, header::kDataCategory, resent ? "7" : (rng() % 20 ? "7" : "A"));
      SetRaceKey(&r, RaceOf(runner / kRunnersPerRace));
      Put(&r, se::kHorseNumber, Digits(1 + runner % kRunnersPerRace, 2));
      Put(&r, se::kPedigreeNumber, "20" + Digits(15 + runner % 8, 2) + Digits(runner % 200000, 6));
      slice += r;
      if (slice.size() >= (64 << 20) || k + 1 == kRunners) {
        if (!f->Append(slice).ok()) abort();
        slice.clear();
      }
    }
    if (!f->Close().ok()) abort();
  }

  std::string root_;
};

using Step = StepResult (*)(const StepContext&, int32_t*);

void Measure(benchmark::State& state, Step step, const char* raw, const char* clean) {
  const std::string& root = BenchData::Get().root();
  DataDir dir(root, FileSystem::Default());
  StepContext ctx{&dir, {}};
  bench::StepTimes times;
  int32_t record_count = 0;
  for (auto _ : state) {
    bench::TimeStepRun(
        state, [&] { return step(ctx, &record_count); }, &times);
  }
  const uint64_t out_bytes = fs::file_size(root + "/" + clean);
  const std::string floor_file = root + "/floor.dat";
  // Reads the raw file, then writes the cleaned file's bytes into one file.
  bench::FloorJob job;
  job.inputs = {root + "/" + raw};
  job.outputs = {floor_file};
  job.sizes = {out_bytes};
  bench::FloorJob in_place = job;
  in_place.in_place = true;
  bench::IoFloor(job);  // the file exists from here on
  double floor = 1e9, floor_in_place = 1e9;
  for (int i = 0; i < 3; ++i) {
    floor = std::min(floor, bench::IoFloor(job));
    floor_in_place = std::min(floor_in_place, bench::IoFloor(in_place));
  }
  fs::remove(floor_file);

  bench::ReportStep(state, times, floor);
  state.counters["records"] = record_count;
  state.counters["floor_in_place_s"] = floor_in_place;
  state.counters["ratio_in_place"] = times.best / floor_in_place;
  state.counters["maxrss_MiB"] = bench::MaxRssMiB();
  state.counters["in_MiB"] = static_cast<double>(fs::file_size(root + "/" + raw)) / (1 << 20);
  state.counters["out_MiB"] = static_cast<double>(out_bytes) / (1 << 20);
}

void BM_RaceCleaningStep(benchmark::State& state) {
  Measure(state, RaceCleaningStep, "RA20200101.dat", "RA20200101NEW.dat");
}
BENCHMARK(BM_RaceCleaningStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RunnerCleaningStep(benchmark::State& state) {
  Measure(state, RunnerCleaningStep, "SE20200101.dat", "SE20200101NEW.dat");
}
BENCHMARK(BM_RunnerCleaningStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
