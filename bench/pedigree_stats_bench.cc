// The sire step and the second-dam step at full scale: 400,000 raw progeny
// records (200,000 of them the horses of the master, the rest their
// relatives, some sent twice) and 200,000 cleaned horse master records, with
// 12,000 sires (a few with thousands of horses), 150,000 dams and 90,000
// second dams; about one horse in a hundred has a sire or second dam that
// the progeny file does not list.
//
// Each step runs on files written beforehand into a temporary data directory
// (ORVAN_BENCH_DIR, default the system's temp folder), once to warm up and
// then timed. Reported per step: wall time, peak memory of the process while
// the step runs (VmHWM, reset before it), and the ratio to the I/O floor: a
// plain program that reads the step's two input files and writes the
// step's output bytes into as many files.
#include <algorithm>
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
#include "setup/second_dam_stats.h"
#include "setup/sire_stats.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int kHorses = 200000;
constexpr int kProgeny = 400000;
constexpr int kSires = 12000;
constexpr int kDams = 150000;
constexpr int kSecondDams = 90000;

using bench::Digits;
using bench::WriteHostFile;

void Put(std::string* r, StoredField f, std::string_view text) {
  r->replace(static_cast<size_t>(f.offset), text.size(), text);
}

std::string BenchRoot() {
  const std::string tmpl = bench::MakeBenchDir("orvan_pedigree");
  for (const char* f : {"SHUBOBA", "SHUBOBAN", "HAHA", "HAHAN", "OPTION1N"}) {
    fs::create_directory(fs::path(tmpl) / f);
  }
  return tmpl;
}

// ---- Inputs

struct Pedigree {
  std::string horse, sire, dam, second_dam;
};

std::string SireNumber(uint64_t i) { return "11" + Digits(100000 + i, 8); }
std::string DamNumber(uint64_t i) { return "12" + Digits(300000 + i, 8); }
std::string SecondDamNumber(uint64_t i) { return "13" + Digits(500000 + i, 8); }

// A popular few and a long tail, as stud books go.
uint64_t Skewed(std::mt19937_64* rng, uint64_t n) {
  double u = std::uniform_real_distribution<double>(0, 1)(*rng);
  return static_cast<uint64_t>(static_cast<double>(n) * u * u * u) % n;
}

std::string ProgenyRecord(const Pedigree& p, char category, std::mt19937_64* rng) {
  std::string r(kProgenyRecordLength, ' ');
  r.replace(0, 3, std::string("SK") + category);
  r.replace(3, 8, "20240301");
  Put(&r, sk::kPedigreeNumber, p.horse);
  Put(&r, sk::kBirthDate, p.horse.substr(0, 4) + "0415");
  for (int a = 0; a < 14; ++a) {
    Put(&r, sk::AncestorBreedingNumber(a), "1" + Digits((*rng)() % 1000000000, 9));
  }
  Put(&r, sk::kSireBreedingNumber, p.sire);
  Put(&r, sk::kDamBreedingNumber, p.dam);
  Put(&r, sk::kSecondDamBreedingNumber, p.second_dam);
  Put(&r, sk::kCrLf, "\r\n");
  return r;
}

std::string HorseRecord(const Pedigree& p, std::mt19937_64* rng) {
  std::string r(kHorseMasterRecordLength, ' ');
  r.replace(0, 11, "UM120240301");
  Put(&r, um::kPedigreeNumber, p.horse);
  Put(&r, um::kDeregistrationFlag, (*rng)() % 3 == 0 ? "1" : "0");
  Put(&r, um::kSireBreedingNumber, p.sire);
  Put(&r, um::kDamBreedingNumber, p.dam);
  Put(&r, um::kSecondDamBreedingNumber, p.second_dam);
  const uint64_t runs = (*rng)() % 30;
  auto prize = [&] { return Digits(runs == 0 ? 0 : (*rng)() % 200000000, 9); };
  for (StoredField f :
       {um::kFlatMainPrize, um::kSteepleMainPrize, um::kFlatEarnedPrize, um::kSteepleEarnedPrize}) {
    Put(&r, f, prize());
  }
  // Every count field from the all-race placings to the running styles.
  for (int32_t o = um::kAllCounts.offset; o < um::kRegisteredRaceCount.offset; o += 3) {
    Put(&r, StoredField{o, 3}, Digits(runs == 0 ? 0 : (*rng)() % (runs / 3 + 1), 3));
  }
  Put(&r, um::kRegisteredRaceCount, Digits(runs, 3));
  Put(&r, um::kCrLf, "\r\n");
  return r;
}

void WriteInputs(const std::string& root) {
  std::mt19937_64 rng(3101);
  auto pedigree = [&](const std::string& horse) {
    uint64_t dam = rng() % kDams;
    return Pedigree{horse, SireNumber(Skewed(&rng, kSires)), DamNumber(dam),
                    SecondDamNumber(dam * 7919 % kSecondDams)};
  };
  std::vector<Pedigree> horses;
  for (int h = 0; h < kHorses; ++h) {
    horses.push_back(pedigree("20" + Digits(17 + h / 40000, 2) + Digits(100000 + h, 6)));
  }
  std::string sk;
  sk.reserve(static_cast<size_t>(kProgeny) * kProgenyRecordLength);
  for (int k = 0; k < kProgeny; ++k) {
    // Horses of the master (some sent twice, a few under another category),
    // then relatives that never raced.
    const char category = rng() % 50 == 0 ? '3' : '1';
    if (k < kHorses) {
      sk += ProgenyRecord(horses[static_cast<size_t>(k)], category, &rng);
    } else if (k % 20 == 0) {
      sk += ProgenyRecord(horses[rng() % kHorses], '2', &rng);
    } else {
      sk += ProgenyRecord(pedigree("19" + Digits(10000000 + k, 8)), category, &rng);
    }
  }
  WriteHostFile(root + "/SK20200101.dat", sk);
  sk = {};

  std::string um;
  um.reserve(static_cast<size_t>(kHorses) * kHorseMasterRecordLength);
  for (size_t h = 0; h < horses.size(); ++h) {
    Pedigree p = horses[h];
    if (h % 100 == 7) p.sire = "14" + Digits(h, 8);        // not in the progeny file
    if (h % 100 == 9) p.second_dam = "15" + Digits(h, 8);  // the same for the second dam
    um += HorseRecord(p, &rng);
  }
  WriteHostFile(root + "/UM20200101NEW.dat", um);
}

// ---- Measuring

// The step's outputs: its single files and every file of its folders.
void Outputs(const std::string& root, std::initializer_list<const char*> files,
             std::initializer_list<const char*> folders, std::vector<std::string>* out) {
  for (const char* f : files) out->push_back(root + "/" + f);
  for (const char* folder : folders) {
    for (const auto& e : fs::directory_iterator(root + "/" + folder)) out->push_back(e.path());
  }
}

using StepFn = StepResult (*)(const StepContext&, int32_t*);

void BM_FamilyStep(benchmark::State& state, StepFn step, std::initializer_list<const char*> files,
                   std::initializer_list<const char*> folders) {
  const std::string root = BenchRoot();
  WriteInputs(root);
  DataDir dir(root, FileSystem::Default());
  const StepContext ctx{&dir, {}};
  int32_t record_count = 0;
  StepResult warm = step(ctx, &record_count);  // the per-id files exist from here on
  if (warm.failed) state.SkipWithError(warm.text.c_str());

  bench::StepTimes times;
  for (auto _ : state) {
    bench::TimeStepRun(
        state, [&] { return step(ctx, &record_count); }, &times);
  }

  std::vector<std::string> outputs;
  Outputs(root, files, folders, &outputs);
  const std::string floor_dir = root + "/floor";
  fs::create_directory(floor_dir);
  // Reads the step's two input files whole, then writes the step's output
  // bytes into as many files, each created or emptied.
  bench::FloorJob job;
  job.inputs = {root + "/SK20200101.dat", root + "/UM20200101NEW.dat"};
  uint64_t bytes = 0;
  for (size_t i = 0; i < outputs.size(); ++i) {
    job.outputs.push_back(floor_dir + "/" + std::to_string(i) + ".dat");
    job.sizes.push_back(fs::file_size(outputs[i]));
    bytes += job.sizes.back();
  }
  bench::IoFloor(job);  // create the files, as the warm-up run did
  double floor = 1e9;
  for (int i = 0; i < 3; ++i) floor = std::min(floor, bench::IoFloor(job));

  bench::ReportStep(state, times, floor);
  state.counters["out_files"] = static_cast<double>(outputs.size());
  state.counters["out_MiB"] = static_cast<double>(bytes) / (1 << 20);
  fs::remove_all(root);
}

void BM_SireStatsStep(benchmark::State& state) {
  BM_FamilyStep(state, SireStatsStep,
                {"SK20200101NEW.dat", "HAHAHANNUM20200101.dat", "TITIHANNUM20200101.dat",
                 "OPTION1N/STALLION.dat"},
                {"SHUBOBA", "SHUBOBAN"});
}

void BM_SecondDamStatsStep(benchmark::State& state) {
  BM_FamilyStep(state, SecondDamStatsStep,
                {"SK20200101NEW.dat", "HAHAHANNUM20200101.dat", "OPTION1N/HAHAUMA.dat"},
                {"HAHA", "HAHAN"});
}

BENCHMARK(BM_SireStatsStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondDamStatsStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
