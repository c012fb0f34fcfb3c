// The jockey master step and the trainer, breeder and owner step at full
// scale: 1,000 jockeys, 1,000 trainers, 20,000 breeders (some of them under
// two 8-byte codes) and 40,000 owners, each sent in one to three versions
// and shuffled, as the download leaves them. The raw files are built once
// from records made in memory, in a temporary data directory.
//
// Each step benchmark reports its mean wall time per run, the mean I/O
// floor (a plain program that reads the step's input files whole and writes
// its output bytes into as many files, timed right after each run), their
// ratio (and that of the best times), and the peak memory of one run of the
// step in a child process. ORVAN_BENCH_KEEP_DIR names a folder to build
// the data directory in and keep afterwards.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "benchmark/benchmark.h"
#include "common/data_dir.h"
#include "common/step.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/jockey_master.h"
#include "setup/people_masters.h"

namespace orvan {
namespace {

constexpr int kJockeys = 1000;
constexpr int kTrainers = 1000;
constexpr int kBreeders = 20000;
constexpr int kOwners = 40000;

void Put(std::string* r, StoredField f, std::string_view text) {
  r->replace(static_cast<size_t>(f.offset), std::min(text.size(), static_cast<size_t>(f.width)),
             text);
}

std::string Digits(uint64_t v, int width) {
  std::string s(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0 && v > 0; --i, v /= 10) s[static_cast<size_t>(i)] += v % 10;
  return s;
}

std::string Header(int32_t length, std::string_view type, char category, int date_index,
                   std::string_view code) {
  std::string r(static_cast<size_t>(length), ' ');
  r.replace(0, 2, type);
  r[2] = category;
  // A make date from 2020 on; versions of one code get different dates,
  // but now and then the same one.
  int year = 2020 + date_index / 12, month = 1 + date_index % 12;
  r.replace(3, 8, Digits(static_cast<uint64_t>(year * 10000 + month * 100 + 1), 8));
  r.replace(11, code.size(), code);
  r.replace(r.size() - 2, 2, "\r\n");
  return r;
}

void FillPlacings(std::string* r, StoredField row, std::mt19937* rng, int max) {
  for (int c = 0; c < 6; ++c) {
    Put(r, row.Element(c, 6), Digits((*rng)() % static_cast<unsigned>(max), 6));
  }
}

std::string JtRecord(int32_t length, std::string_view type, StoredField (*block)(int), char cat,
                     int date, std::string_view code, std::mt19937* rng) {
  std::string r = Header(length, type, cat, date, code);
  for (int k = 0; k < 3; ++k) {
    StoredField b = block(k);
    Put(&r, b.Inner(jt_block::kFlatMainPrize), Digits((*rng)() % 1000000000u, 9));
    Put(&r, b.Inner(jt_block::kSteepleMainPrize), Digits((*rng)() % 1000000u, 9));
    FillPlacings(&r, b.Inner(jt_block::kSteepleCounts), rng, 20);
    for (int g = 0; g < 6; ++g) {
      FillPlacings(&r, b.Inner(jt_block::kDistanceCounts).Element(g, 36), rng, 200);
    }
  }
  return r;
}

std::string BoRecord(int32_t length, std::string_view type, StoredField career, char cat, int date,
                     std::string_view code, std::mt19937* rng) {
  std::string r = Header(length, type, cat, date, code);
  Put(&r, career.Inner(bo_block::kMainPrize), Digits((*rng)() % 4000000000u, 10));
  FillPlacings(&r, career.Inner(bo_block::kCounts), rng, 500);
  return r;
}

// One to three versions of each of n codes, shuffled; the newest version of
// every twentieth code is a deletion (data category 0).
template <typename Make>
std::string RawFile(int n, uint32_t seed, Make make) {
  std::mt19937 rng(seed);
  std::vector<std::string> records;
  for (int i = 0; i < n; ++i) {
    int versions = 1 + i % 3;
    for (int v = 0; v < versions; ++v) {
      bool newest = v == versions - 1;
      char cat = newest && i % 20 == 7 ? '0' : (v % 2 ? '2' : '1');
      int date = (v * 17 + i) % 60 + (v == 2 && i % 9 == 0 ? -17 : 0);
      records.push_back(make(i, cat, std::max(date, 0), &rng));
    }
  }
  std::shuffle(records.begin(), records.end(), rng);
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  return bytes;
}

struct Fixture {
  std::string root;
  bool keep = false;
  std::vector<std::string> jockey_inputs{"KS20200101.dat"};
  std::vector<std::string> jockey_outputs{"KS20200101NEW.dat", "KISHUNUM20200101.dat",
                                          "KISHUSEISEI.dat"};
  std::vector<std::string> people_inputs{"CH20200101.dat", "BR20200101.dat", "BN20200101.dat"};
  std::vector<std::string> people_outputs{"CH20200101NEW.dat", "CHOKYOSEISEI.dat",
                                          "BR20200101NEW.dat", "BREEDERSEISEI.dat",
                                          "BN20200101NEW.dat", "BANUSISEISEI.dat"};

  std::string P(const std::string& name) const { return root + "/" + name; }
};

void WriteWhole(const std::string& path, std::string_view bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  fclose(f);
}

const Fixture& TheFixture() {
  static const Fixture fx = [] {
    Fixture f;
    if (const char* keep = getenv("ORVAN_BENCH_KEEP_DIR"); keep != nullptr && *keep != 0) {
      f.root = keep;  // kept afterwards, to look at the files
      f.keep = true;
      std::filesystem::create_directories(f.root);
    } else {
      std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_people_bench_XXXXXX");
      if (mkdtemp(tmpl.data()) == nullptr) abort();
      f.root = tmpl;
    }
    std::filesystem::create_directory(f.P("floor"));
    auto code = [](int i, int width) { return Digits(static_cast<uint64_t>(i) * 7 + 3, width); };
    WriteWhole(f.P("KS20200101.dat"), RawFile(kJockeys, 1, [&](int i, char c, int d, auto* rng) {
                 return JtRecord(
                     kJockeyMasterRecordLength, "KS", [](int k) { return ks::ResultBlock(k); }, c,
                     d, code(i, 5), rng);
               }));
    WriteWhole(f.P("CH20200101.dat"), RawFile(kTrainers, 2, [&](int i, char c, int d, auto* rng) {
                 return JtRecord(
                     kTrainerMasterRecordLength, "CH", [](int k) { return ch::ResultBlock(k); }, c,
                     d, code(i, 5), rng);
               }));
    // Every tenth breeder also appears under a second code of the same six
    // leading bytes.
    WriteWhole(f.P("BR20200101.dat"), RawFile(kBreeders, 3, [&](int i, char c, int d, auto* rng) {
                 std::string br = code(i, 6) + (i % 10 == 0 && d % 2 ? "55" : "00");
                 return BoRecord(kBreederMasterRecordLength, "BR", br::kCareerBlock, c, d, br, rng);
               }));
    WriteWhole(f.P("BN20200101.dat"), RawFile(kOwners, 4, [&](int i, char c, int d, auto* rng) {
                 return BoRecord(kOwnerMasterRecordLength, "BN", bn::kCareerBlock, c, d, code(i, 6),
                                 rng);
               }));
    return f;
  }();
  return fx;
}

uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The plain program: read each input whole into a buffer of its own, write
// the step's output sizes into as many files, in 1 MiB writes from the last
// input's bytes. Returns the seconds it took; *bytes is what it read and
// wrote.
double IoFloor(const Fixture& fx, const std::vector<std::string>& inputs,
               const std::vector<uint64_t>& output_sizes, uint64_t* bytes) {
  bench::FloorJob job;
  job.hold_inputs = true;
  *bytes = 0;
  for (const std::string& name : inputs) {
    job.inputs.push_back(fx.P(name));
    *bytes += SizeOf(fx.P(name));
  }
  for (size_t i = 0; i < output_sizes.size(); ++i) {
    job.outputs.push_back(fx.P("floor/out" + std::to_string(i)));
    *bytes += output_sizes[i];
  }
  job.sizes = output_sizes;
  return bench::IoFloor(job);
}

// The body of the child that measures a step's peak memory: runs one step
// ("jockey", "people" or "none") on the data directory at root, then prints
// the peak resident memory of this process (VmHWM, kB). Returns the exit
// status.
int RunOneStep(const std::string& which, const std::string& root) {
  DataDir dir(root, FileSystem::Default());
  int32_t count = 0;
  StepContext ctx{&dir, {}};
  bool failed = false;
  if (which == "jockey") failed = JockeyMasterStep(ctx, &count).failed;
  if (which == "people") failed = TrainerBreederOwnerStep(ctx, &count).failed;
  if (const long kib = bench::PeakMemoryKiB(); kib >= 0) printf("%ld\n", kib);
  return failed ? 1 : 0;
}

constexpr char kPeakChildFlag[] = "--peak-child";

// Peak resident memory (MiB) of one run of the step in a fresh process,
// less that of a fresh process that runs nothing.
double PeakMiB(const Fixture& fx, const std::string& which) {
  auto child_peak = [&](const std::string& step) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return -1.0;
    exe[n] = '\0';
    std::string command =
        "'" + std::string(exe) + "' " + kPeakChildFlag + " " + step + " '" + fx.root + "'";
    FILE* child = popen(command.c_str(), "r");
    long kb = -1;
    if (child == nullptr || fscanf(child, "%ld", &kb) != 1) kb = -1;
    if (child != nullptr && pclose(child) != 0) kb = -1;
    return static_cast<double>(kb) / 1024.0;
  };
  double base = child_peak("none");
  double peak = child_peak(which);
  return peak < 0 || base < 0 ? -1 : peak - base;
}

template <typename Step>
void RunStepBenchmark(benchmark::State& state, Step step, const std::string& which,
                      const std::vector<std::string>& inputs,
                      const std::vector<std::string>& outputs) {
  const Fixture& fx = TheFixture();
  DataDir dir(fx.root, FileSystem::Default());
  double step_sum = 0, floor_sum = 0, best_step = 1e9, best_floor = 1e9;
  uint64_t io_bytes = 0;
  int32_t count = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    StepResult r = step(StepContext{&dir, {}}, &count);
    double t = bench::Since(start);
    if (r.failed) {
      state.SkipWithError(r.text.c_str());
      return;
    }
    state.SetIterationTime(t);
    std::vector<uint64_t> sizes;
    for (const std::string& name : outputs) sizes.push_back(SizeOf(fx.P(name)));
    double floor = IoFloor(fx, inputs, sizes, &io_bytes);
    step_sum += t;
    floor_sum += floor;
    best_step = std::min(best_step, t);
    best_floor = std::min(best_floor, floor);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["records"] = count;
  state.counters["io_MiB"] = static_cast<double>(io_bytes) / (1 << 20);
  state.counters["step_ms"] = step_sum / n * 1e3;
  state.counters["floor_ms"] = floor_sum / n * 1e3;
  state.counters["ratio"] = step_sum / floor_sum;  // mean over mean
  state.counters["best_ratio"] = best_step / best_floor;
  state.counters["peak_MiB"] = PeakMiB(fx, which);
}

void BM_JockeyMasterStep(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  RunStepBenchmark(state, JockeyMasterStep, "jockey", fx.jockey_inputs, fx.jockey_outputs);
}
BENCHMARK(BM_JockeyMasterStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_TrainerBreederOwnerStep(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  RunStepBenchmark(state, TrainerBreederOwnerStep, "people", fx.people_inputs, fx.people_outputs);
}
BENCHMARK(BM_TrainerBreederOwnerStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace orvan

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == orvan::kPeakChildFlag) {
    return orvan::RunOneStep(argv[2], argv[3]);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!orvan::TheFixture().keep) std::filesystem::remove_all(orvan::TheFixture().root);
  return 0;
}
