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
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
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

using bench::Digits;
using bench::WriteHostFile;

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

std::string BenchRoot() { return bench::MakeBenchDir("orvan_dam"); }

// ---- Measuring

// The floor over the step's output files: reads every input whole, then
// writes as many bytes as each output holds into a file of floor_dir, each
// created or emptied; once to create the files, as the step's exist, then
// the best of three.
double Floor(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
             const std::string& floor_dir, std::vector<uint64_t>* sizes) {
  bench::FloorJob job;
  job.inputs = inputs;
  fs::create_directories(floor_dir);
  for (size_t i = 0; i < outputs.size(); ++i) {
    job.outputs.push_back(floor_dir + "/" + std::to_string(i) + ".dat");
    job.sizes.push_back(fs::file_size(outputs[i]));
  }
  bench::IoFloor(job);
  double floor = 1e9;
  for (int i = 0; i < 3; ++i) floor = std::min(floor, bench::IoFloor(job));
  *sizes = job.sizes;
  return floor;
}

template <typename Step>
void RunStep(benchmark::State& state, const std::string& root, Step step, bench::StepTimes* times) {
  DataDir dir(root, FileSystem::Default());
  StepContext ctx;
  ctx.dir = &dir;
  int ticks = 0;
  ctx.yield = [&ticks] { ++ticks; };  // a window's throttled yield costs about this
  for (auto _ : state) {
    int32_t record_count = 0;
    bench::TimeStepRun(
        state, [&] { return step(ctx, &record_count); }, times);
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

  bench::StepTimes times;
  RunStep(state, root, PerDamStep, &times);

  std::vector<std::string> outputs;
  for (const std::string& d : dams) outputs.push_back(root + "/HAHAHAN/" + d + ".dat");
  std::vector<uint64_t> sizes;
  const double floor = Floor({root + "/HAHAHANNUM20200101.dat", root + "/SK20200101NEW.dat"},
                             outputs, root + "/floor", &sizes);
  bench::ReportStep(state, times, floor);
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

  bench::StepTimes times;
  RunStep(state, root, BreedingHorseStep, &times);

  std::vector<uint64_t> sizes;
  const double floor =
      Floor({root + "/HN20200101.dat"}, {root + "/HN20200101NEW.dat", root + "/FL20200101.dat"},
            root + "/floor", &sizes);
  bench::ReportStep(state, times, floor);
  state.counters["FL_MiB"] = static_cast<double>(sizes[1]) / (1 << 20);
  fs::remove_all(root);
}
BENCHMARK(BM_BreedingHorseStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
