// The per-horse and per-jockey history steps and the active-horse step at
// full scale: 1,000,000 cleaned runner records of 200,000 horses ridden by
// 1,000 jockeys (200,000 horse history files, 1,000 jockey history files),
// and 200,000 HorseRateRecords.
//
// The steps run on files written beforehand into a temporary data directory
// (ORVAN_BENCH_DIR, default the system's temp folder); the active-horse step
// reads the histories that the history steps wrote. Reported per step: wall
// time (best of three, measured turn about with the floor), peak memory of the process while the
// step runs (VmHWM, reset before it), and the ratio to the I/O floor: a plain single-threaded
// program that reads what the step must read (the history steps: both lists and the runner file;
// the active-horse step: the lists, the last record of every horse history, every jockey history
// and the rate file) and writes the step's output bytes into as many files.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "benchmark/benchmark.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/active_horses.h"
#include "setup/horse_stats.h"
#include "setup/race_histories.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int kRunners = 1000000;
constexpr int kHorses = 200000;
constexpr int kJockeys = 1000;
constexpr size_t kSE = kRaceRunnerRecordLength;

using bench::Digits;
using bench::WriteHostFile;

void Put(std::string* r, StoredField f, std::string_view text) {
  r->replace(static_cast<size_t>(f.offset), std::min<size_t>(text.size(), f.width), text);
}

std::string HorseId(int h) { return "20" + Digits(15 + h % 8, 2) + Digits(100000 + h, 6); }
std::string JockeyCode(int j) { return Digits(1000 + j * 7, 5); }

// The data directory, written once for all three benchmarks.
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
    root_ = bench::MakeBenchDir("orvan_hist");
    for (const char* d : {"UMAGOTOSETUP", "KISHUGOTOSETUP", "KISHUFUKUSHO", "OPTION1N"}) {
      fs::create_directory(root_ + "/" + d);
    }
    std::mt19937 rng(2103);
    // Runner records in date order: about 3,300 race days since 2020, each
    // runner a random horse and jockey. Fields the steps do not read carry
    // digits, so the records weigh what real ones do.
    std::string base_record(kSE, ' ');
    for (size_t i = 11; i < kSE - 2; ++i) base_record[i] = static_cast<char>('0' + i % 10);
    Put(&base_record, header::kRecordTypeId, "SE");
    Put(&base_record, header::kDataCategory, "7");
    Put(&base_record, se::kCrLf, "\r\n");
    std::string se;
    se.reserve(static_cast<size_t>(kRunners) * kSE);
    for (int k = 0; k < kRunners; ++k) {
      const int day = k / 300;
      const int year = 2020 + day / 330, month = 1 + day / 27 % 12, dom = 1 + day % 27;
      const std::string date = Digits(year, 4) + Digits(month, 2) + Digits(dom, 2);
      std::string r = base_record;
      Put(&r, header::kMakeDate, date);
      Put(&r, race_key::kYear, date.substr(0, 4));
      Put(&r, race_key::kMonthDay, date.substr(4));
      Put(&r, race_key::kCourseCode, Digits(1 + k / 150 % 10, 2));
      Put(&r, race_key::kRaceNumber, Digits(1 + k / 18 % 12, 2));
      Put(&r, se::kHorseNumber, Digits(1 + k % 18, 2));
      Put(&r, se::kPedigreeNumber, HorseId(static_cast<int>(rng() % kHorses)));
      Put(&r, se::kJockeyCode, JockeyCode(static_cast<int>(rng() % kJockeys)));
      Put(&r, se::kArrivalOrder, Digits(1 + k % 18, 2));
      se += r;
    }
    WriteHostFile(root_ + "/SE20200101NEW.dat", se);
    std::string horses, rates;
    rates.reserve(static_cast<size_t>(kHorses) * kHorseRateRecordLength);
    for (int h = 0; h < kHorses; ++h) {
      horses += "\"" + HorseId(h) + "\"\r\n";
      std::string rate(kHorseRateRecordLength, '0');
      rate.replace(0, 10, HorseId(h));
      rate.replace(kHorseRateRecordLength - 2, 2, "\r\n");
      rates += rate;
    }
    WriteHostFile(root_ + "/KETTONUM20200101.dat", horses);
    WriteHostFile(root_ + "/OPTION1N/KYOSOBA.dat", rates);
    std::string jockeys;
    for (int j = 0; j < kJockeys; ++j) jockeys += "\"" + JockeyCode(j) + "\"\r\n";
    WriteHostFile(root_ + "/KISHUNUM20200101.dat", jockeys);
  }

  std::string root_;
};

// ---- Measuring

// What the floor reads: whole files, or only the last record of each.
struct FloorInputs {
  std::vector<std::string> whole;
  std::vector<std::string> last_record;  // of 555-byte records
};

using Step = std::function<StepResult(const StepContext&, int32_t*)>;

// Runs the step and the floor over the files the step wrote, turn about
// (so both meet the same load of the machine), each after a sync so that
// neither pays for the other's dirty pages; reports the best of each.
void Measure(benchmark::State& state, Step step, const FloorInputs& inputs,
             const std::vector<std::string>& outputs) {
  const std::string& root = BenchData::Get().root();
  DataDir dir(root, FileSystem::Default());
  StepContext ctx;
  ctx.dir = &dir;
  int ticks = 0;
  ctx.yield = [&ticks] { ++ticks; };  // a window's throttled yield costs about this
  const std::string floor_dir = root + "/floor";
  // Reads what the step must read, then writes the step's output bytes into
  // as many files, each created or emptied.
  bench::FloorJob job;
  job.inputs = inputs.whole;
  job.tails = inputs.last_record;
  job.tail_bytes = kSE;
  uint64_t bytes = 0;
  bench::StepTimes times;
  double floor = 1e9;
  for (auto _ : state) {
    sync();
    int32_t record_count = 0;
    bench::TimeStepRun(
        state, [&] { return step(ctx, &record_count); }, &times);

    if (job.outputs.empty()) {
      fs::remove_all(floor_dir);
      fs::create_directory(floor_dir);
      for (size_t i = 0; i < outputs.size(); ++i) {
        job.outputs.push_back(floor_dir + "/" + std::to_string(i) + ".dat");
        job.sizes.push_back(fs::exists(outputs[i]) ? fs::file_size(outputs[i]) : 0);
        bytes += job.sizes.back();
      }
      bench::IoFloor(job);  // the files exist from here on, as the step's do
    }
    sync();
    floor = std::min(floor, bench::IoFloor(job));
  }
  fs::remove_all(floor_dir);

  bench::ReportStep(state, times, floor);
  state.counters["files"] = static_cast<double>(outputs.size());
  state.counters["out_MiB"] = static_cast<double>(bytes) / (1 << 20);
}

std::vector<std::string> HorseFiles(const std::string& root) {
  std::vector<std::string> files;
  for (int h = 0; h < kHorses; ++h) files.push_back(root + "/UMAGOTOSETUP/" + HorseId(h) + ".dat");
  return files;
}

std::vector<std::string> JockeyFiles(const std::string& root, const char* folder) {
  std::vector<std::string> files;
  for (int j = 0; j < kJockeys; ++j) {
    files.push_back(root + "/" + folder + "/" + JockeyCode(j) + ".dat");
  }
  return files;
}

void BM_HorseHistoryStep(benchmark::State& state) {
  const std::string& root = BenchData::Get().root();
  FloorInputs in;
  in.whole = {root + "/KETTONUM20200101.dat", root + "/SE20200101NEW.dat"};
  Measure(state, HorseHistoryStep, in, HorseFiles(root));
}
BENCHMARK(BM_HorseHistoryStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JockeyHistoryStep(benchmark::State& state) {
  const std::string& root = BenchData::Get().root();
  FloorInputs in;
  in.whole = {root + "/KISHUNUM20200101.dat", root + "/SE20200101NEW.dat"};
  Measure(state, JockeyHistoryStep, in, JockeyFiles(root, "KISHUGOTOSETUP"));
}
BENCHMARK(BM_JockeyHistoryStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ActiveHorseStep(benchmark::State& state) {
  const std::string& root = BenchData::Get().root();
  {
    // The histories it reads, whether or not the history benchmarks ran.
    DataDir dir(root, FileSystem::Default());
    StepContext ctx{&dir, nullptr};
    if (!fs::exists(root + "/UMAGOTOSETUP/" + HorseId(0) + ".dat")) HorseHistoryStep(ctx, nullptr);
    if (!fs::exists(root + "/KISHUGOTOSETUP/" + JockeyCode(0) + ".dat")) {
      JockeyHistoryStep(ctx, nullptr);
    }
  }
  FloorInputs in;
  in.whole = {root + "/KETTONUM20200101.dat", root + "/OPTION1N/KYOSOBA.dat",
              root + "/KISHUNUM20200101.dat"};
  for (const std::string& f : JockeyFiles(root, "KISHUGOTOSETUP")) in.whole.push_back(f);
  in.last_record = HorseFiles(root);
  std::vector<std::string> outputs = {root + "/KETTONUM20200101Q.dat",
                                      root + "/OPTION1N/KYOSOBAA.dat",
                                      root + "/OPTION1N/DONICHI.dat"};
  for (const std::string& f : JockeyFiles(root, "KISHUFUKUSHO")) outputs.push_back(f);
  Measure(state, ActiveHorseStep, in, outputs);
}
BENCHMARK(BM_ActiveHorseStep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
