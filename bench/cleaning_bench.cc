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
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

std::string Digits(uint64_t v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(width) - std::min<size_t>(s.size(), width), '0') + s;
}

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

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  if (!FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok() ||
      !f->WriteAt(0, bytes).ok() || !f->Close().ok()) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    abort();
  }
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
    const char* base = getenv("ORVAN_BENCH_DIR");
    std::string tmpl =
        ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "orvan_clean_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    root_ = tmpl;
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

double Seconds(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double MaxRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Reads `input` in large reads, then writes `size` bytes into `output`,
// emptied first, or in place: over the old content and cut to size, as the
// step writes the cleaned file.
double IoFloor(const std::string& input, const std::string& output, uint64_t size, bool in_place) {
  return Seconds([&] {
    std::vector<char> buf(1 << 20, 'x');
    int fd = open(input.c_str(), O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
    fd = open(output.c_str(), O_WRONLY | O_CREAT | (in_place ? 0 : O_TRUNC), 0644);
    for (uint64_t left = size; left > 0;) {
      ssize_t n = write(fd, buf.data(), std::min<uint64_t>(left, buf.size()));
      if (n <= 0) abort();
      left -= static_cast<uint64_t>(n);
    }
    if (in_place && ftruncate(fd, static_cast<off_t>(size)) != 0) abort();
    close(fd);
  });
}

using Step = StepResult (*)(const StepContext&, int32_t*);

void Measure(benchmark::State& state, Step step, const char* raw, const char* clean) {
  const std::string& root = BenchData::Get().root();
  DataDir dir(root, FileSystem::Default());
  StepContext ctx{&dir, {}};
  double best = 1e9, peak = 0;
  int32_t record_count = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    StepResult r;
    const double s = Seconds([&] { r = step(ctx, &record_count); });
    peak = std::max(peak, PeakMemoryMiB());
    best = std::min(best, s);
    state.SetIterationTime(s);
    if (r.failed) state.SkipWithError(r.text.c_str());
  }
  const uint64_t out_bytes = fs::file_size(root + "/" + clean);
  const std::string floor_file = root + "/floor.dat";
  IoFloor(root + "/" + raw, floor_file, out_bytes, false);  // the file exists from here on
  double floor = 1e9, floor_in_place = 1e9;
  for (int i = 0; i < 3; ++i) {
    floor = std::min(floor, IoFloor(root + "/" + raw, floor_file, out_bytes, false));
    floor_in_place =
        std::min(floor_in_place, IoFloor(root + "/" + raw, floor_file, out_bytes, true));
  }
  fs::remove(floor_file);

  state.counters["records"] = record_count;
  state.counters["wall_s"] = best;
  state.counters["floor_s"] = floor;
  state.counters["ratio"] = best / floor;
  state.counters["floor_in_place_s"] = floor_in_place;
  state.counters["ratio_in_place"] = best / floor_in_place;
  state.counters["peak_MiB"] = peak;
  state.counters["maxrss_MiB"] = MaxRssMiB();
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
