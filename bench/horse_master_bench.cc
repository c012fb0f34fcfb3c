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
#include "setup/horse_master.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int kHorses = 200000;
constexpr int kResent = 30000;
constexpr size_t kUm = kHorseMasterRecordLength;

std::string Digits(uint64_t v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(width) - std::min<size_t>(s.size(), width), '0') + s;
}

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
    const char* base = getenv("ORVAN_BENCH_DIR");
    std::string tmpl =
        ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "orvan_um_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    root_ = tmpl;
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
    std::unique_ptr<File> f;
    if (!FileSystem::Default()->Open(root_ + "/UM20200101.dat", OpenMode::kTruncate, &f).ok() ||
        !f->WriteAt(0, raw).ok() || !f->Close().ok()) {
      abort();
    }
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

// Reads `input` in large reads, then writes sizes[i] bytes into paths[i],
// each file created or emptied, written in large writes, closed. In place:
// written over the old content and cut to size instead of emptied first, as
// the step writes its files.
double IoFloor(const std::string& input, const std::vector<std::string>& paths,
               const std::vector<uint64_t>& sizes, bool in_place) {
  return Seconds([&] {
    std::vector<char> buf(1 << 20, 'x');
    int fd = open(input.c_str(), O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
    for (size_t i = 0; i < paths.size(); ++i) {
      fd = open(paths[i].c_str(), O_WRONLY | O_CREAT | (in_place ? 0 : O_TRUNC), 0644);
      for (uint64_t left = sizes[i]; left > 0;) {
        ssize_t n = write(fd, buf.data(), std::min<uint64_t>(left, buf.size()));
        if (n <= 0) abort();
        left -= static_cast<uint64_t>(n);
      }
      if (in_place && ftruncate(fd, static_cast<off_t>(sizes[i])) != 0) abort();
      close(fd);
    }
  });
}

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
  double best = 1e9, peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    StepResult r;
    const double s = Seconds([&] { r = HorseMasterStep(ctx, &record_count, threads); });
    peak = std::max(peak, PeakMemoryMiB());
    best = std::min(best, s);
    state.SetIterationTime(s);
    if (r.failed) state.SkipWithError(r.text.c_str());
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
    std::vector<std::string> paths;
    std::vector<uint64_t> sizes;
    for (const std::string& f : Outputs(root)) {
      paths.push_back(floor_root + "/" + f);
      sizes.push_back(fs::file_size(root + "/" + f));
    }
    const std::string input = root + "/UM20200101.dat";
    IoFloor(input, paths, sizes, false);
    Floors f;
    f.emptied = IoFloor(input, paths, sizes, false);
    f.in_place = IoFloor(input, paths, sizes, true);
    fs::remove_all(floor_root);
    return f;
  }();
  const std::vector<std::string> outputs = Outputs(root);
  uint64_t bytes = 0;
  for (const std::string& f : outputs) bytes += fs::file_size(root + "/" + f);
  const std::string input = root + "/UM20200101.dat";

  state.counters["horses"] = record_count;
  state.counters["wall_s"] = best;
  state.counters["floor_s"] = floor.emptied;
  state.counters["ratio"] = best / floor.emptied;
  state.counters["floor_in_place_s"] = floor.in_place;
  state.counters["ratio_in_place"] = best / floor.in_place;
  state.counters["peak_MiB"] = peak;
  state.counters["maxrss_MiB"] = MaxRssMiB();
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
