// The horse master step at full scale: 230,000 raw horse records of 200,000
// horses (the last 30,000 sent again), giving about 200,000 cleaned horses,
// 400,000 per-horse files and 200,000 HorseRateRecords.
//
// The step runs on a raw file written beforehand into a temporary data
// directory (ORVAN_BENCH_DIR, default the system's temp folder), on one
// worker thread and on the hardware's. Reported: wall time (best of three,
// after a first run that creates the per-horse files, as every later run
// finds them; the floor likewise), peak memory of the process while the
// step runs (VmHWM, reset before it; getrusage's lifetime maxrss too), and
// the ratio to the I/O floor: a plain single-threaded program that reads
// the raw file and writes the step's output bytes into as many files, in
// the same folders, each emptied first (ratio) or written in place and cut
// to size as the step writes them (ratio_in_place).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "benchmark/benchmark.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"
#include "setup/horse_master.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int kHorses = 200000;
constexpr int kResent = 30000;
constexpr size_t kUm = kHorseMasterRecordLength;

using bench::Digits;

void Put(std::string* r, StoredField f, std::string_view text) {
  std::memcpy(r->data() + f.offset, text.data(), std::min<size_t>(text.size(), f.width));
}

std::string HorseId(int h) { return "20" + Digits(10 + h % 13, 2) + Digits(100000 + h, 6); }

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
    root_ = bench::MakeBenchDir("orvan_um");
    for (const char* d : {"KYOSOBA", "KYOSOBAN", "OPTION1N"}) fs::create_directory(root_ + "/" + d);
    std::mt19937 rng(2106);
    std::string base_record(kUm, ' ');
    for (size_t i = 11; i < kUm - 2; ++i) base_record[i] = static_cast<char>('0' + i % 10);
    Put(&base_record, header::kRecordTypeId, "UM");
    Put(&base_record, um::kCrLf, "\r\n");
    std::string raw;
    raw.reserve(static_cast<size_t>(kHorses + kResent) * kUm);
    for (int k = 0; k < kHorses + kResent; ++k) {
      const int h = k < kHorses ? k : static_cast<int>(rng() % kHorses);
      std::string r = base_record;
      Put(&r, header::kDataCategory, rng() % 50 ? "1" : "0");
      Put(&r, um::kPedigreeNumber, HorseId(h));
      const bool retired = rng() % 4 == 0;
      Put(&r, um::kDeregistrationFlag, retired ? "1" : "0");
      // Placing and running-style counts: small numbers, many zero.
      for (int32_t at = um::kAllCounts.offset; at < um::kRegisteredRaceCount.offset; at += 3) {
        Put(&r, StoredField{at, 3}, Digits(rng() % 3 == 0 ? rng() % 12 : 0, 3));
      }
      Put(&r, um::kFlatEarnedPrize, Digits(rng() % 2 ? rng() % 500000000 : 0, 9));
      Put(&r, um::kSteepleEarnedPrize, Digits(rng() % 10 ? 0 : rng() % 50000000, 9));
      Put(&r, um::kRegisteredRaceCount, Digits(retired && rng() % 2 ? 0 : rng() % 40, 3));
      raw += r;
    }
    bench::WriteHostFile(root_ + "/UM20200101.dat", raw);
  }

  std::string root_;
};

// Every file the step writes, relative to the root.
std::vector<std::string> Outputs(const std::string& root) {
  std::vector<std::string> files = {"UM20200101NEW.dat", "KETTONUM20200101.dat", "KETTOMASSHO.dat",
                                    "OPTION1N/KYOSOBA.dat"};
  for (const char* folder : {"KYOSOBA", "KYOSOBAN"}) {
    for (const auto& e : fs::directory_iterator(root + "/" + folder)) {
      files.push_back(std::string(folder) + "/" + e.path().filename().string());
    }
  }
  return files;
}

void BM_HorseMasterStep(benchmark::State& state) {
  const std::string& root = BenchData::Get().root();
  const int threads = static_cast<int>(state.range(0));
  DataDir dir(root, FileSystem::Default());
  int ticks = 0;
  StepContext ctx{&dir, [&ticks] { ++ticks; }};
  int32_t record_count = 0;
  HorseMasterStep(ctx, &record_count, threads);  // the per-horse files exist from here on
  bench::StepTimes times;
  for (auto _ : state) {
    bench::TimeStepRun(
        state, [&] { return HorseMasterStep(ctx, &record_count, threads); }, &times);
  }

  // The floor over the files the step wrote, measured once for both runs:
  // a first pass creates the files, as the warm-up run did for the step.
  struct Floors {
    double emptied, in_place;
  };
  static const Floors floor = [&] {
    const std::string floor_root = root + "/floor";
    fs::remove_all(floor_root);
    for (const char* d : {"", "/KYOSOBA", "/KYOSOBAN", "/OPTION1N"}) {
      fs::create_directory(floor_root + d);
    }
    // Reads the raw file, then writes the step's output bytes into as many
    // files.
    bench::FloorJob job;
    job.inputs = {root + "/UM20200101.dat"};
    for (const std::string& f : Outputs(root)) {
      job.outputs.push_back(floor_root + "/" + f);
      job.sizes.push_back(fs::file_size(root + "/" + f));
    }
    bench::IoFloor(job);
    Floors f;
    f.emptied = bench::IoFloor(job);
    job.in_place = true;
    f.in_place = bench::IoFloor(job);
    fs::remove_all(floor_root);
    return f;
  }();
  const std::vector<std::string> outputs = Outputs(root);
  uint64_t bytes = 0;
  for (const std::string& f : outputs) bytes += fs::file_size(root + "/" + f);
  const std::string input = root + "/UM20200101.dat";

  bench::ReportStep(state, times, floor.emptied);
  state.counters["horses"] = record_count;
  state.counters["floor_in_place_s"] = floor.in_place;
  state.counters["ratio_in_place"] = times.best / floor.in_place;
  state.counters["maxrss_MiB"] = bench::MaxRssMiB();
  state.counters["files"] = static_cast<double>(outputs.size());
  state.counters["in_MiB"] = static_cast<double>(fs::file_size(input)) / (1 << 20);
  state.counters["out_MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_HorseMasterStep)
    ->ArgName("threads")  // 0: the hardware's
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
