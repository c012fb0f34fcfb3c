// The per-dam progeny step and the breeding-horse step at full scale:
// 400,000 cleaned progeny records of 120,000 dams, and 500,000 raw
// breeding-horse records (some sent twice, some deletions) of which about
// four in five are mares whose lines run back through earlier mares.
//
// Each step runs on files written beforehand into a temporary data directory
// (ORVAN_BENCH_DIR, default the system's temp folder). Reported per step:
// wall time, peak memory of the process while the step runs (VmHWM, reset
// before it), and the ratio to the I/O floor: a plain program that reads the
// step's input files and writes the step's output bytes into as many files.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "setup/breeding_horses.h"
#include "setup/per_dam.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int kProgeny = 400000;
constexpr int kDams = 120000;
constexpr int kBreedingHorses = 500000;

std::string Digits(uint64_t v, int width) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%0*llu", width, static_cast<unsigned long long>(v));
  return buf;
}

// A 10-byte id: a leading character and nine digits.
std::string Id(char lead, uint64_t v) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%c%09llu", lead, static_cast<unsigned long long>(v % 1000000000));
  return buf;
}

// Full-width katakana, blank-padded to width.
std::string KanaName(std::mt19937* rng, size_t width) {
  std::string s;
  const size_t chars = 2 + (*rng)() % 8;
  for (size_t i = 0; i < chars && s.size() + 2 <= width; ++i) {
    s += '\x83';
    s += static_cast<char>(0x40 + (*rng)() % 0x56);
  }
  s.resize(width, ' ');
  return s;
}

void Put(std::string* r, size_t offset, std::string_view text) {
  r->replace(offset, text.size(), text);
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  if (!FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok() ||
      !f->WriteAt(0, bytes).ok() || !f->Close().ok()) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    abort();
  }
}

std::string BenchRoot() {
  const char* base = getenv("ORVAN_BENCH_DIR");
  std::string tmpl =
      ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "orvan_dam_XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) abort();
  return tmpl;
}

// ---- Measuring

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

// The floor: read every input whole, then write out_sizes[i] bytes into
// out_paths[i], each file created or emptied, written in large writes, closed.
double IoFloor(const std::vector<std::string>& inputs, const std::vector<std::string>& out_paths,
               const std::vector<uint64_t>& out_sizes) {
  return Seconds([&] {
    std::vector<char> buf(1 << 20, 'x');
    for (const std::string& in : inputs) {
      int fd = open(in.c_str(), O_RDONLY);
      while (read(fd, buf.data(), buf.size()) > 0) {
      }
      close(fd);
    }
    for (size_t i = 0; i < out_paths.size(); ++i) {
      int fd = open(out_paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      for (uint64_t left = out_sizes[i]; left > 0;) {
        ssize_t n = write(fd, buf.data(), std::min<uint64_t>(left, buf.size()));
        if (n <= 0) abort();
        left -= static_cast<uint64_t>(n);
      }
      close(fd);
    }
  });
}

// The sizes of the regular files of a folder (or of the given files).
void OutputSizes(const std::vector<std::string>& files, const std::string& floor_dir,
                 std::vector<std::string>* paths, std::vector<uint64_t>* sizes) {
  fs::create_directories(floor_dir);
  for (size_t i = 0; i < files.size(); ++i) {
    paths->push_back(floor_dir + "/" + std::to_string(i) + ".dat");
    sizes->push_back(fs::file_size(files[i]));
  }
}

void Report(benchmark::State& state, double best, double floor, double peak) {
  state.counters["wall_s"] = best;
  state.counters["floor_s"] = floor;
  state.counters["ratio"] = best / floor;
  state.counters["peak_MiB"] = peak;
}

template <typename Step>
void RunStep(benchmark::State& state, const std::string& root, Step step, double* best,
             double* peak) {
  DataDir dir(root, FileSystem::Default());
  StepContext ctx;
  ctx.dir = &dir;
  int ticks = 0;
  ctx.yield = [&ticks] { ++ticks; };  // a window's throttled yield costs about this
  *best = 1e9;
  for (auto _ : state) {
    ResetPeakMemory();
    int32_t record_count = 0;
    StepResult r;
    double s = Seconds([&] { r = step(ctx, &record_count); });
    *peak = std::max(*peak, PeakMemoryMiB());
    *best = std::min(*best, s);
    state.SetIterationTime(s);
    if (r.failed) state.SkipWithError(r.text.c_str());
  }
}

// ---- Per-dam step

void BM_PerDamStep(benchmark::State& state) {
  const std::string root = BenchRoot();
  fs::create_directory(root + "/HAHAHAN");
  std::vector<std::string> dams;
  {
    std::mt19937 rng(103);
    for (int d = 0; d < kDams; ++d) dams.push_back(Id('2', 2000000 + d * 7));
    std::string sk;
    sk.reserve(static_cast<size_t>(kProgeny) * 208);
    for (int k = 0; k < kProgeny; ++k) {
      std::string r(208, ' ');
      Put(&r, 0, "SK1");
      Put(&r, 3, Digits(20240000 + 100 * (1 + rng() % 12) + 1 + rng() % 28, 8));
      const int year = 2017 + k / 80000;
      Put(&r, 11, Digits(year, 4) + Digits(100000 + k, 6));
      Put(&r, 21, Digits(year, 4) + "0415");
      Put(&r, 38, Digits(rng() % 100000000, 8));
      Put(&r, 46, KanaName(&rng, 20));
      for (int a = 0; a < 14; ++a) Put(&r, 66 + 10 * a, Id('1', rng()));
      Put(&r, 76, dams[rng() % kDams]);
      Put(&r, 206, "\r\n");
      sk += r;
    }
    WriteHostFile(root + "/SK20200101NEW.dat", sk);
    std::string list;
    for (const std::string& d : dams) list += "\"" + d + "\"\r\n";
    WriteHostFile(root + "/HAHAHANNUM20200101.dat", list);
  }

  double best = 0, peak = 0;
  RunStep(state, root, PerDamStep, &best, &peak);

  std::vector<std::string> outputs;
  for (const std::string& d : dams) outputs.push_back(root + "/HAHAHAN/" + d + ".dat");
  std::vector<std::string> paths;
  std::vector<uint64_t> sizes;
  OutputSizes(outputs, root + "/floor", &paths, &sizes);
  const std::vector<std::string> inputs = {root + "/HAHAHANNUM20200101.dat",
                                           root + "/SK20200101NEW.dat"};
  IoFloor(inputs, paths, sizes);  // the files exist from here on, as the step's do
  double floor = 1e9;
  for (int i = 0; i < 3; ++i) floor = std::min(floor, IoFloor(inputs, paths, sizes));
  Report(state, best, floor, peak);
  fs::remove_all(root);
}
BENCHMARK(BM_PerDamStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Breeding-horse step

void BM_BreedingHorseStep(benchmark::State& state) {
  const std::string root = BenchRoot();
  {
    std::mt19937 rng(104);
    // Numbers in shuffled order, as the download writes them; horse i's dam
    // is an earlier horse (or, one time in seven, an ancestor not in the
    // file), so lines run deep.
    std::vector<std::string> numbers;
    for (int i = 0; i < kBreedingHorses; ++i) numbers.push_back(Id('1', 100000000 + i * 3));
    std::string raw;
    raw.reserve(static_cast<size_t>(kBreedingHorses) * 251 * 21 / 20);
    auto record = [&](int i, char category) {
      std::string r(251, ' ');
      Put(&r, 0, "HN");
      r[2] = category;
      Put(&r, 3, "20240101");
      Put(&r, 11, numbers[static_cast<size_t>(i)]);
      Put(&r, 29, Digits(2000000000 + rng() % 100000000, 10));
      Put(&r, 40, KanaName(&rng, 36));
      Put(&r, 196, Digits(1980 + rng() % 40, 4));
      r[200] = rng() % 5 == 0 ? '1' : '2';
      Put(&r, 209, KanaName(&rng, 20));
      Put(&r, 229, numbers[rng() % kBreedingHorses]);
      const bool absent = i == 0 || rng() % 7 == 0;
      Put(&r, 239,
          absent ? Id('9', rng())
                 : numbers[static_cast<size_t>(std::max<int>(0, i - 1 - rng() % 20000))]);
      Put(&r, 249, "\r\n");
      return r;
    };
    std::vector<int> order(kBreedingHorses);
    for (int i = 0; i < kBreedingHorses; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) raw += record(i, rng() % 100 == 0 ? '0' : '1');
    // Sent again: one in fifty, as an update.
    for (int k = 0; k < kBreedingHorses / 50; ++k)
      raw += record(static_cast<int>(rng() % kBreedingHorses), '2');
    WriteHostFile(root + "/HN20200101.dat", raw);
  }

  double best = 0, peak = 0;
  RunStep(state, root, BreedingHorseStep, &best, &peak);

  std::vector<std::string> paths;
  std::vector<uint64_t> sizes;
  OutputSizes({root + "/HN20200101NEW.dat", root + "/FL20200101.dat"}, root + "/floor", &paths,
              &sizes);
  const std::vector<std::string> inputs = {root + "/HN20200101.dat"};
  IoFloor(inputs, paths, sizes);
  double floor = 1e9;
  for (int i = 0; i < 3; ++i) floor = std::min(floor, IoFloor(inputs, paths, sizes));
  Report(state, best, floor, peak);
  state.counters["FL_MiB"] = static_cast<double>(sizes[1]) / (1 << 20);
  fs::remove_all(root);
}
BENCHMARK(BM_BreedingHorseStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
