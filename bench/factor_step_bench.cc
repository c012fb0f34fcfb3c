// The three factor steps of the category window at full scale: 200,000
// horses with 1,000,000 expanded runs (1 to 9 runs each, 2019 to 2024, 55 %
// turf, 40 % dirt, 5 % steeplechase), the four statistics files (1,000
// jockeys, 500 trainers, 200,000 horses, 3,000 sires), a category model of
// a few hundred values per slot, and the extraction lists of 202001: every
// horse with a run on the surface from January 2020 on.
//
// The inputs are written beforehand into a temporary data directory
// (ORVAN_BENCH_DIR, default the system's temp folder). Reported per step:
// wall time (best of three, measured turn about with the floor), peak memory
// of the process while the step runs (VmHWM, reset before it), and the ratio
// to the I/O floor: a plain single-threaded program that reads the expanded
// files of the listed horses (each as often as it is listed) and writes the
// factor file's bytes.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "benchmark/benchmark.h"
#include "category/category_window_state.h"
#include "category/factor_step.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

// Each horse has 1 to 9 runs, 5 on average, so 200,000 horses give about 1,000,000 runs.
constexpr int kHorses = 200000;
constexpr int kJockeys = 1000;
constexpr int kTrainers = 500;
constexpr int kSires = 3000;
constexpr size_t kEX = kExpandedRunRecordLength;

using bench::Digits;
using bench::WriteHostFile;

// Text longer than the field is cut to its width. Shorter text leaves the rest of the field as it
// was, here mostly the filler digits of the base record, so callers pass text of full width. The
// record must already reach past the field's end.
void Put(std::string* r, StoredField f, std::string_view text) {
  std::copy_n(text.data(), std::min<size_t>(text.size(), static_cast<size_t>(f.width)),
              r->data() + f.offset);
}

// Ten characters: horse 0 is 2015100000 and horse 9 is 2016100009. The last six digits differ for
// every h, so ids, and the file names made from them, do not collide.
std::string HorseId(int h) { return "20" + Digits(15 + h % 8, 2) + Digits(100000 + h, 6); }
std::string JockeyCode(int j) { return Digits(1000 + j * 7, 5); }
std::string TrainerCode(int t) { return Digits(500 + t * 3, 5); }
std::string SireNumber(int s) { return "11" + Digits(40000000 + s * 13, 8); }

// A stored rate (SixDigitRate digits) of about p.
std::string Rate(std::mt19937* rng) { return Digits((*rng)() % 60000, 6); }

// Builds every input once, on the first Get(), and keeps for each surface the paths that the floor
// has to read.
class BenchData {
 public:
  static BenchData& Get() {
    static BenchData data;
    return data;
  }
  // Runs at normal exit, so the folder also goes when the benchmarks end early on a bad argument.
  // After a full run it is already gone and nothing is left to do.
  ~BenchData() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }
  // The expanded files of each surface's list, in list order.
  const std::vector<std::string>& listed(Surface s) const { return listed_[static_cast<int>(s)]; }

 private:
  BenchData() {
    root_ = bench::MakeBenchDir("orvan_factor");
    for (const char* d : {"UMAGOTOEXSETUP", "OPTION1N"}) fs::create_directory(root_ + "/" + d);
    // A fixed seed gives the same inputs in each run of the program. All the data below draws from
    // this one generator, so adding or dropping a draw changes everything generated after it.
    std::mt19937 rng(1105);
    // Fields no step reads carry digits, so records weigh what real ones do.
    std::string base(kEX, ' ');
    for (size_t i = 43; i < kEX - 2; ++i) base[i] = static_cast<char>('0' + i % 10);
    // The zeros go in first and the record type over them. In the opposite order the zeros would
    // wipe the type.
    Put(&base, ex::kRunHead, std::string(40, '0'));
    Put(&base, ex::kRunHead.Inner({0, 2}), "SE");
    Put(&base, ex::kDataCategory, "7");
    Put(&base, ex::kHorseSymbolCode, "00");
    Put(&base, ex::kWeightCarried, "550");
    Put(&base, ex::kAbnormalityCode, "0");
    Put(&base, ex::kGradeCode, "E");
    Put(&base, ex::kRaceSymbolCode, "A01");
    Put(&base, ex::kCourseCategory, "A ");
    Put(&base, ex::kCrLf, "\r\n");
    std::string lists[kSurfaceCount];
    for (int h = 0; h < kHorses; ++h) {
      const std::string id = HorseId(h);
      // Sire, trainer and sex are likewise drawn once per horse, outside the run loop, so that all
      // runs in a horse's file agree on them.
      const int runs = 1 + static_cast<int>(rng() % 9);
      const int born = 2015 + static_cast<int>(rng() % 5);
      const std::string sire = SireNumber(static_cast<int>(rng() % kSires));
      const std::string trainer = TrainerCode(static_cast<int>(rng() % kTrainers));
      const char sex = static_cast<char>('1' + rng() % 3);
      std::string file;
      bool on[kSurfaceCount] = {};
      int day = static_cast<int>(rng() % 700);
      for (int j = 0; j < runs; ++j) {
        // Runs lie 14 to 103 days apart, so a horse's file is in date order without sorting.
        day += 14 + static_cast<int>(rng() % 90);
        // Twelve months of 28 days make a year of 336, so every date is valid. Day 700 gives year
        // 2019 + 2, month 1 + 25 % 12 = 2 and day 1: 20210201.
        const int year = 2019 + day / 336, month = 1 + day / 28 % 12, dom = 1 + day % 28;
        const int kind = static_cast<int>(rng() % 100);
        // The track code follows from the surface drawn: 10 to 22 for 55 % of runs, 23 to 29 for
        // 40 %, 51 to 59 for the rest. The surface is worked out again from these ranges below, so
        // both places must change together.
        const int track = kind < 55   ? 10 + static_cast<int>(rng() % 13)
                          : kind < 95 ? 23 + static_cast<int>(rng() % 7)
                                      : 51 + static_cast<int>(rng() % 9);
        const int distance = track >= 51 ? 2800 + 200 * static_cast<int>(rng() % 5)
                                         : 1000 + 200 * static_cast<int>(rng() % 12);
        // 1600 m gives 960 tenths of a second. Distances are multiples of 200, so the division
        // leaves no remainder.
        const int tenths = distance * 36 / 60;  // about 60 km/h
        std::string r = base;
        Put(&r, ex::kYear, Digits(year, 4));
        Put(&r, ex::kMonthDay, Digits(month, 2) + Digits(dom, 2));
        Put(&r, ex::kCourseCode, Digits(rng() % 50 == 0 ? 12 : 1 + rng() % 10, 2));
        Put(&r, ex::kHorseNumber, Digits(1 + rng() % 16, 2));
        Put(&r, ex::kPedigreeNumber, id);
        Put(&r, ex::kWeekdayCode, rng() % 2 ? "1" : "2");
        Put(&r, ex::kBirthDate, Digits(born, 4) + Digits(1 + rng() % 6, 2) + "15");
        Put(&r, ex::AncestorSlot(ex::kSireSlot), sire);
        Put(&r, ex::kSexCode, std::string(1, sex));
        Put(&r, ex::kTrainerCode, trainer);
        Put(&r, ex::kJockeyCode, JockeyCode(static_cast<int>(rng() % kJockeys)));
        Put(&r, ex::kJockeyBirthDate, Digits(1970 + rng() % 35, 4) + "0101");
        Put(&r, ex::kApprenticeCode, "0");
        Put(&r, ex::kBodyWeight, Digits(420 + rng() % 100, 3));
        Put(&r, ex::kAbnormalityCode, rng() % 30 == 0 ? "1" : "0");
        Put(&r, ex::kArrivalOrder, Digits(1 + rng() % 16, 2));
        // One digit of minutes, then seconds in tenths: 960 becomes 1 and 360, stored as 1360. The
        // longest distance, 3600 m, gives 3360, so one digit is enough for the minutes.
        Put(&r, ex::kRunTime, Digits(tenths / 600, 1) + Digits(tenths % 600, 3));
        Put(&r, ex::kWinOdds, Digits(12 + rng() % 2000, 4));
        Put(&r, ex::kPrizeMoney, Digits(rng() % 5 == 0 ? rng() % 100000 : 0, 8));
        Put(&r, ex::kLast3fTime, Digits(330 + rng() % 60, 3));
        Put(&r, ex::kTimeGap, "+" + Digits(rng() % 90, 3));
        Put(&r, ex::kDistance, Digits(distance, 4));
        Put(&r, ex::kTrackCode, Digits(track, 2));
        Put(&r, ex::kRegisteredRunners, Digits(8 + rng() % 10, 2));
        Put(&r, ex::kTurfGoing, Digits(1 + rng() % 4, 1));
        Put(&r, ex::kDirtGoing, Digits(1 + rng() % 4, 1));
        file += r;
        const int surface = track <= 22 ? 0 : track <= 29 ? 1 : 2;
        // Earlier runs stay in the horse's file but do not list it. A horse with a turf run in
        // 2019 and a dirt run in 2021 is on the dirt list only.
        if (year >= 2020) on[surface] = true;
      }
      WriteHostFile(root_ + "/UMAGOTOEXSETUP/" + id + "EX.dat", file);
      for (int s = 0; s < kSurfaceCount; ++s) {
        if (!on[s]) continue;
        // The list text and the path vector grow together, so the floor reads the files the step's
        // list names, in the same order. A horse that ran on two surfaces is on both lists, but at
        // most once on each.
        lists[s] += "\"" + id + "\"\r\n";
        listed_[s].push_back(root_ + "/UMAGOTOEXSETUP/" + id + "EX.dat");
      }
    }
    for (const SurfaceDef& s : kSurfaces) {
      WriteHostFile(root_ + "/" + std::string(s.factor_list), lists[static_cast<int>(s.surface)]);
    }
    // Builds n fixed-length records of 121 bytes. Every replace puts in as many characters as it
    // takes out; a code of another length would shift all the fields behind it.
    auto people = [&](int n, std::string (*code)(int)) {
      std::string out;
      for (int k = 0; k < n; ++k) {
        std::string r(121, '0');
        r.replace(0, 5, code(k));
        r.replace(29, 18, Rate(&rng) + Rate(&rng) + Rate(&rng));
        r.replace(119, 2, "\r\n");
        out += r;
      }
      return out;
    };
    WriteHostFile(root_ + "/KISHUSEISEI.dat", people(kJockeys, JockeyCode));
    WriteHostFile(root_ + "/CHOKYOSEISEI.dat", people(kTrainers, TrainerCode));
    std::string horses, sires;
    for (int h = 0; h < kHorses; ++h) {
      std::string r(228, '0');
      // The id comes from the same function as in the run files, so the horses' statistics can be
      // found by it. The sire records below share SireNumber in the same way.
      r.replace(0, 10, HorseId(h));
      r.replace(10, 6, Rate(&rng));
      r.replace(22, 6, Digits(rng() % 30, 6));
      r.replace(34, 9, Digits(rng() % 500000, 9));
      for (int g = 1; g <= 25; ++g) r.replace(70 + 6 * (g - 1), 6, Rate(&rng));
      r.replace(226, 2, "\r\n");
      horses += r;
    }
    for (int s = 0; s < kSires; ++s) {
      std::string r(402, '0');
      r.replace(0, 10, SireNumber(s));
      r.replace(34, 6, Digits(rng() % 3000, 6));
      r.replace(46, 27,
                Digits(rng() % 9000000, 9) + Digits(rng() % 90000, 9) + Digits(rng() % 9000000, 9));
      for (int g = 1; g <= 25; ++g) r.replace(82 + 6 * (g - 1), 6, Rate(&rng));
      r.replace(400, 2, "\r\n");
      sires += r;
    }
    WriteHostFile(root_ + "/OPTION1N/KYOSOBA.dat", horses);
    WriteHostFile(root_ + "/OPTION1N/STALLION.dat", sires);
    // A model of 300 values per slot of each surface: the codes of two-digit
    // numbers, padded to their fields, so that lookups find rows.
    for (const SurfaceDef& s : kSurfaces) {
      std::string total, categories, agari, pace, soha;
      for (int k = 1; k <= kFactorSlotCount; ++k) {
        total += "300\r\n";
        const int width = FactorSlotOf(k).field.width;
        for (int j = 0; j < 300; ++j) {
          std::string v = std::to_string(j);
          // Pads on the right, where the run fields are padded with zeros on the left. A number
          // longer than the field would be cut.
          v.resize(static_cast<size_t>(width), ' ');
          categories += "\"" + v + "\"\r\n";
          agari += "0.5\r\n";
          pace += "0.25\r\n";
          soha += "0.1\r\n";
        }
      }
      const std::string name(s.model_name);
      const std::string dir = root_ + "/OPTION1N/";
      WriteHostFile(dir + "KV7" + name + "TotalData201401N2018.dat", total);
      // Only the category file goes without the KV7 prefix.
      WriteHostFile(dir + name + "ItemCategory201401N2018.dat", categories);
      WriteHostFile(dir + "KV7" + name + "AgariWeightData201401N2018.dat", agari);
      WriteHostFile(dir + "KV7" + name + "PaceWeightData201401N2018.dat", pace);
      WriteHostFile(dir + "KV7" + name + "SohaWeightData201401N2018.dat", soha);
    }
  }

  std::string root_;
  std::vector<std::string> listed_[kSurfaceCount];
};

// Times the step and the floor in turn, so that a change in the machine's load touches both, and
// reports the best of each.
void BM_FactorStep(benchmark::State& state) {
  const Surface surface = static_cast<Surface>(state.range(0));
  const SurfaceDef& def = SurfaceDefOf(surface);
  BenchData& data = BenchData::Get();
  DataDir dir(data.root(), FileSystem::Default());
  CategoryWindowState window;
  for (const SurfaceDef& s : kSurfaces) {
    // An error set here keeps the loop below from running, so nothing is timed without a model.
    if (!window.model.LoadSurface(dir, s.surface).ok()) state.SkipWithError("model");
  }
  StepContext ctx;
  ctx.dir = &dir;
  int ticks = 0;
  // The callback holds a reference to a local, so ctx must not be used after this function
  // returns.
  ctx.yield = [&ticks] { ++ticks; };
  const std::string output = data.root() + "/" + std::string(def.factor_file);
  const std::string floor_dir = data.root() + "/floor";
  bench::FloorJob job;
  job.inputs = data.listed(surface);
  bench::StepTimes times;
  double floor = 1e9;
  for (auto _ : state) {
    // Flushes what the setup or the last floor run wrote, so that its write-back is not charged to
    // the step. The sync before the floor does the same for the step's output.
    sync();
    bench::TimeStepRun(
        state, [&] { return FactorStep(ctx, surface, &window); }, &times);
    // The output's size is known only once the step has run, so the first pass completes the job.
    // The floor run here is not timed into the result; it creates the file, and the measured runs
    // all overwrite an existing one.
    if (job.outputs.empty()) {
      fs::remove_all(floor_dir);
      fs::create_directory(floor_dir);
      job.outputs.push_back(floor_dir + "/0.dat");
      job.sizes.push_back(fs::file_size(output));
      bench::IoFloor(job);
    }
    sync();
    floor = std::min(floor, bench::IoFloor(job));
  }
  fs::remove_all(floor_dir);
  bench::ReportStep(state, times, floor);
  state.counters["horses"] = static_cast<double>(job.inputs.size());
  // The output's bytes divided by 199 per record; 0 when the loop never ran and no size was taken.
  state.counters["records"] = static_cast<double>(job.sizes.empty() ? 0 : job.sizes[0] / 199);
}
// The argument is the Surface value. With manual time only the step's own seconds count, not the
// syncs and floor runs in the loop.
BENCHMARK(BM_FactorStep)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

int main(int argc, char** argv) {
  // Get() is evaluated before the call, so all inputs are written before the command line is read,
  // even if the filter then selects no benchmark.
  return orvan::bench::RunBenchmarksAndRemove(argc, argv, orvan::BenchData::Get().root());
}
