// Every file operation of every step, made to fail in turn.
//
// The fixture is a tiny synthetic source (jvgen), downloaded through a
// scripted JV-Link and taken through the road of steps without faults. Each
// step of the table runs on two data directories: the one the road had just
// before the step (first run) and the one after the whole road (a rerun,
// every output of an earlier run present). On each, the driver counts the
// step's file operations, then runs the step once per operation k (all of
// the first 200, a spread over the rest), each time on a fresh copy, with
// operation k failing (EIO, ENOSPC, EACCES in turn), and checks:
// - the completion text is not shown, and a message box is;
// - a message box and the status text name the failing file and the OS error;
// - no file outside the step's declared outputs changed, appeared or went;
// - the step returns (no crash, no exception; the ASan build runs it too).
// A few runs on a disk that stays full (every operation from k on fails)
// check the same, and that a run without faults afterwards gives exactly
// what a clean run gives. All problems of a step are reported in one failure.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "common/data_dir.h"
#include "common/fault_injection_file_system.h"
#include "common/file_system.h"
#include "common/step.h"
#include "download/download_step.h"
#include "download/market_sale_check.h"
#include "history/expanded_run_builder.h"
#include "history/form_orvanexpdsetup2024z.h"
#include "history/run_grid.h"
#include "history/sale_table.h"
#include "history/standard_time.h"
#include "history/winning_margins.h"
#include "jvlink/fake_jvlink.h"
#include "setup/active_horses.h"
#include "setup/breeding_horses.h"
#include "setup/horse_master.h"
#include "setup/jockey_master.h"
#include "setup/people_masters.h"
#include "setup/per_dam.h"
#include "setup/race_cleaning.h"
#include "setup/race_histories.h"
#include "setup/second_dam_stats.h"
#include "setup/sire_stats.h"
#include "tests/fault_injection_category.h"
#include "tools/jvgen.h"

namespace orvan {
namespace {

namespace stdfs = std::filesystem;

using StepFn = std::function<StepResult(const StepContext&, int32_t*)>;

// The folders of the data directory; no step creates one.
constexpr std::string_view kFolders[] = {
    "OPTION1N", "KYOSOBA", "KYOSOBAN",     "SHUBOBA",        "SHUBOBAN",     "HAHA",
    "HAHAN",    "HAHAHAN", "UMAGOTOSETUP", "KISHUGOTOSETUP", "KISHUFUKUSHO", "UMAGOTOEXSETUP",
};

// Small enough that a step does a few hundred file operations, large enough
// that every step has records, ids and per-id files to work on.
JvGenScale TinyScale() {
  JvGenScale s;
  s.races = 8;
  s.horses = 70;
  s.breeding_horses = 180;
  s.progeny = 80;
  s.jockeys = 6;
  s.trainers = 4;
  s.breeders = 4;
  s.owners = 5;
  s.market_sales = 8;
  return s;
}

// One JVRead of the scripted source: a record, or a file switch (-1).
struct SourceRead {
  int32_t result = 0;
  std::string record;
  std::string file_name;
};

// The source records, in the order the component hands them out.
std::vector<SourceRead>& Source() {
  static std::vector<SourceRead> reads;
  return reads;
}

// The download as the window runs it, over a scripted JV-Link that hands
// out the source records: nothing to download first, so no progress dialog.
StepResult DownloadAsStep(const StepContext& ctx, int32_t*) {
  FakeJVLink jv;
  int32_t records = 0;
  for (const SourceRead& r : Source()) {
    if (r.result > 0) {
      jv.AddRecord(r.record, r.file_name);
      ++records;
    } else {
      jv.AddReadResult(r.result, r.file_name);
    }
  }
  jv.AddOpenResult({0, records, 0, "20200101000000"});
  DownloadState state;
  // A small buffer, so a file is written in several operations.
  return DownloadStep(*ctx.dir, &jv, &state, nullptr, 4096);
}

// 計算 as the expanded-history window runs it: over the sale table its load
// read (without faults: the load is a row of its own).
StepResult ExpandedRunAsStep(const StepContext& ctx, int32_t*) {
  SaleTable sales;
  LoadSaleTable(DataDir(ctx.dir->root(), FileSystem::Default()), &sales).ok();
  return ExpandedRunStep(ctx, sales);
}

// 表示 with the window's list left out.
StepResult StandardTimeAsStep(const StepContext& ctx, int32_t*) {
  std::vector<std::string> items;
  return StandardTimeStep(ctx, &items);
}

// A click on the list's first item, as 表示 lists it.
StepResult RunGridAsStep(const StepContext& ctx, int32_t*) {
  std::string list;
  FileSystem::Default()->ReadFile(ctx.dir->root() + "/KETTONUM20200101Q.dat", &list).ok();
  const std::string id = list.substr(1, list.find('"', 1) - 1);
  RunGridTexts grid;
  return FillRunGrid(*ctx.dir, id + "EX.dat", &grid);
}

// A step of the table: how to run it and what it may change. An output
// ending with '/' is a folder of per-id files; the others are files. Paths
// are relative to the data directory.
struct StepCase {
  const char* name;
  StepFn run;
  std::vector<std::string_view> outputs;
  // Writes, where they are missing, inputs that no step of this road makes
  // yet (given the data directory's root).
  std::function<void(const std::string& root)> make_inputs = nullptr;
};

// In the order of the road; each step's inputs are written by those before.
const std::vector<StepCase>& Steps() {
  static std::vector<StepCase> steps = {
      {"DownloadStep",
       DownloadAsStep,
       {"RA20200101.dat", "SE20200101.dat", "UM20200101.dat", "HN20200101.dat", "KS20200101.dat",
        "SK20200101.dat", "CH20200101.dat", "BR20200101.dat", "BN20200101.dat", "HS20200101.dat"}},
      // "HSチェック": reads the market-sale file back and writes nothing.
      {"MarketSaleCheck",
       [](const StepContext& c, int32_t* n) { return MarketSaleCheck(*c.dir, n); },
       {}},
      {"RaceCleaningStep", RaceCleaningStep, {"RA20200101NEW.dat"}},
      {"RunnerCleaningStep", RunnerCleaningStep, {"SE20200101NEW.dat"}},
      {"HorseMasterStep",
       [](const StepContext& c, int32_t* n) { return HorseMasterStep(c, n); },
       {"UM20200101NEW.dat", "KETTONUM20200101.dat", "KETTOMASSHO.dat", "KYOSOBA/", "KYOSOBAN/",
        "OPTION1N/KYOSOBA.dat"}},
      {"JockeyMasterStep",
       JockeyMasterStep,
       {"KS20200101NEW.dat", "KISHUNUM20200101.dat", "KISHUSEISEI.dat"}},
      {"TrainerBreederOwnerStep",
       TrainerBreederOwnerStep,
       {"CH20200101NEW.dat", "BR20200101NEW.dat", "BN20200101NEW.dat", "CHOKYOSEISEI.dat",
        "BREEDERSEISEI.dat", "BANUSISEISEI.dat"}},
      {"HorseHistoryStep", HorseHistoryStep, {"UMAGOTOSETUP/"}},
      {"JockeyHistoryStep", JockeyHistoryStep, {"KISHUGOTOSETUP/"}},
      {"ActiveHorseStep",
       ActiveHorseStep,
       {"KETTONUM20200101Q.dat", "OPTION1N/KYOSOBAA.dat", "KISHUFUKUSHO/", "OPTION1N/DONICHI.dat"}},
      // Before the sire step: both write the dam list, and the per-dam step
      // needs the sire step's.
      {"SecondDamStatsStep",
       SecondDamStatsStep,
       {"SK20200101NEW.dat", "HAHAHANNUM20200101.dat", "HAHA/", "HAHAN/", "OPTION1N/HAHAUMA.dat"}},
      {"SireStatsStep",
       SireStatsStep,
       {"SK20200101NEW.dat", "HAHAHANNUM20200101.dat", "TITIHANNUM20200101.dat", "SHUBOBA/",
        "SHUBOBAN/", "OPTION1N/STALLION.dat"}},
      {"PerDamStep", PerDamStep, {"HAHAHAN/"}},
      {"BreedingHorseStep", BreedingHorseStep, {"HN20200101NEW.dat", "FL20200101.dat"}},
      // The expanded-history window: its load reads the sale file and
      // writes nothing; 計算 creates the history and dam files it lacks.
      {"ExpandedHistoryLoad",
       [](const StepContext& c, int32_t*) {
         SaleTable sales;
         return LoadSaleTableStep(*c.dir, &sales);
       },
       {}},
      {"ExpandedRunStep", ExpandedRunAsStep, {"UMAGOTOEXSETUP/", "UMAGOTOSETUP/", "HAHAHAN/"}},
      {"StandardTimeStep", StandardTimeAsStep, {"KIJUNTIME.dat", "UMAGOTOEXSETUP/"}},
      {"RunGridFill", RunGridAsStep, {"UMAGOTOEXSETUP/"}},
      {"WinningMarginStep", WinningMarginStep, {"UMAGOTOEXSETUP/"}},
  };
  static const bool with_category_steps = [] {
    for (const FaultCase& c : CategoryWindowFaultCases()) {
      steps.push_back({c.name, c.run, c.outputs, c.make_inputs});
    }
    return true;
  }();
  (void)with_category_steps;
  return steps;
}

// Content hashes of every file below root, by relative path.
using TreeHashes = std::map<std::string, uint64_t>;

uint64_t HashFile(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h ^ data.size();
}

TreeHashes HashTree(const std::string& root) {
  TreeHashes hashes;
  for (const auto& e : stdfs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    hashes[stdfs::relative(e.path(), root).generic_string()] = HashFile(e.path());
  }
  return hashes;
}

bool IsOutput(const StepCase* step, const std::string& rel) {
  if (step == nullptr) return false;
  for (std::string_view out : step->outputs) {
    if (out.back() == '/' ? rel.rfind(out, 0) == 0 : rel == out) return true;
  }
  return false;
}

// What differs between two trees outside the outputs of step (everything
// when step is null), one text per file.
std::vector<std::string> Differences(const TreeHashes& before, const TreeHashes& after,
                                     const StepCase* step) {
  std::vector<std::string> changes;
  for (const auto& [rel, hash] : before) {
    if (IsOutput(step, rel)) continue;
    auto it = after.find(rel);
    if (it == after.end()) {
      changes.push_back(rel + " deleted");
    } else if (it->second != hash) {
      changes.push_back(rel + " changed");
    }
  }
  for (const auto& [rel, hash] : after) {
    if (!IsOutput(step, rel) && before.count(rel) == 0) changes.push_back(rel + " created");
  }
  return changes;
}

// A data directory on disk and the hashes of its files.
struct DataDirImage {
  std::string root;
  TreeHashes hashes;
};

// The data directories the steps run on, built once per process by running
// the road once without faults: for step i, the directory just before step
// i (a first run: its outputs not there yet) and the directory after the
// whole road (a rerun: every output of an earlier run there; the step's
// inputs are the same bytes either way, the road being deterministic).
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture f;
    return f;
  }

  const std::string& error() const { return error_; }
  const DataDirImage& Before(size_t step, bool rerun) const {
    return rerun ? after_road_ : before_[step];
  }

  std::string NewRunDir() const { return home_ + "/run" + std::to_string(runs_++); }

  // Makes path a fresh copy of image. now holds the hashes of what path
  // holds (empty: unknown): only files that differ are copied again, which
  // keeps a few hundred runs per step cheap.
  static void Restore(const DataDirImage& image, const std::string& path, const TreeHashes& now) {
    if (now.empty()) {
      stdfs::remove_all(path);
      stdfs::copy(image.root, path, stdfs::copy_options::recursive);
      return;
    }
    for (const auto& [rel, hash] : now) {
      auto it = image.hashes.find(rel);
      if (it == image.hashes.end()) {
        stdfs::remove(path + "/" + rel);
      } else if (it->second != hash) {
        stdfs::copy_file(image.root + "/" + rel, path + "/" + rel,
                         stdfs::copy_options::overwrite_existing);
      }
    }
    for (const auto& [rel, hash] : image.hashes) {
      if (now.count(rel) == 0) stdfs::copy_file(image.root + "/" + rel, path + "/" + rel);
    }
  }

  ~Fixture() {
    if (!home_.empty()) stdfs::remove_all(home_);
  }

 private:
  Fixture() {
    std::string tmpl = (stdfs::temp_directory_path() / "orvan_faults_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      error_ = "mkdtemp failed";
      return;
    }
    home_ = tmpl;
    error_ = Build();
  }

  std::string Build() {
    const std::string source = home_ + "/source";
    stdfs::create_directories(source);
    JvGenOptions o;
    o.scale = TinyScale();
    o.seed = 10;
    o.out_dir = source;
    o.threads = 1;
    JvGenSummary summary;
    Status s = GenerateJVData(o, FileSystem::Default(), &summary);
    if (!s.ok()) return "jvgen: " + s.ToString();
    if (std::string e = LoadSource(source); !e.empty()) return e;

    const std::string root = home_ + "/ORVANPROJECT";
    for (std::string_view f : kFolders) stdfs::create_directories(root + "/" + std::string(f));
    DataDir dir(root, FileSystem::Default());
    StepContext ctx;
    ctx.dir = &dir;
    for (size_t i = 0; i < Steps().size(); ++i) {
      if (Steps()[i].make_inputs) Steps()[i].make_inputs(root);
      const std::string image = home_ + "/before" + std::to_string(i);
      stdfs::copy(root, image, stdfs::copy_options::recursive);
      before_.push_back({image, HashTree(image)});
      int32_t count = 0;
      StepResult r = Steps()[i].run(ctx, &count);
      if (r.failed || !r.messages.empty()) {
        return std::string(Steps()[i].name) + " failed on the fixture: " + r.text;
      }
    }
    after_road_ = {root, HashTree(root)};
    return {};
  }

  // The files of the seven kinds in name order, as the component serves
  // them: records up to and including their LF, a file switch between files.
  std::string LoadSource(const std::string& source) {
    constexpr std::string_view kKinds[] = {"TOKU", "RACE", "DIFN", "BLDN", "SLOP", "YSCH", "HOSN"};
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(source)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (std::none_of(std::begin(kKinds), std::end(kKinds),
                       [&](std::string_view k) { return name.rfind(k, 0) == 0; })) {
        continue;
      }
      std::string bytes;
      Status s = FileSystem::Default()->ReadFile(source + "/" + name, &bytes);
      if (!s.ok()) return "source: " + s.ToString();
      if (!Source().empty()) Source().push_back({-1, {}, name});
      for (size_t pos = 0; pos < bytes.size();) {
        size_t end = bytes.find('\n', pos);
        end = end == std::string::npos ? bytes.size() : end + 1;
        std::string record = bytes.substr(pos, end - pos);
        pos = end;
        const int32_t len = static_cast<int32_t>(record.size());
        Source().push_back({len, std::move(record), name});
      }
    }
    return {};
  }

  std::string home_;
  std::string error_;
  std::vector<DataDirImage> before_;
  DataDirImage after_road_;
  mutable int runs_ = 0;
};

// n operations spread evenly over 1..count, the last one included (all of
// them when there are fewer).
std::vector<uint64_t> SpreadOver(uint64_t count, uint64_t n) {
  std::vector<uint64_t> ops;
  for (uint64_t i = 1; i <= std::min(n, count); ++i) ops.push_back(count * i / std::min(n, count));
  ops.erase(std::unique(ops.begin(), ops.end()), ops.end());
  return ops;
}

// Operations 1..count, or all of the first kHead and an even spread over
// the rest (the last one included) when there are many.
std::vector<uint64_t> OperationsToFail(uint64_t count) {
  constexpr uint64_t kHead = 200, kSpread = 100;
  std::vector<uint64_t> ops;
  for (uint64_t k = 1; k <= count && k <= kHead; ++k) ops.push_back(k);
  if (count <= kHead + kSpread) {
    for (uint64_t k = kHead + 1; k <= count; ++k) ops.push_back(k);
  } else {
    for (uint64_t k : SpreadOver(count - kHead, kSpread)) ops.push_back(kHead + k);
  }
  return ops;
}

constexpr uint64_t kFullDiskRuns = 12;

constexpr int kErrors[] = {EIO, ENOSPC, EACCES};

std::string ErrorName(int e) { return e == EIO ? "EIO" : e == ENOSPC ? "ENOSPC" : "EACCES"; }

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) {
    s.replace(p, from.size(), to);
  }
  return s;
}

std::string Quoted(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "\"" : ", \"") + t + "\"";
  return "[" + out + "]";
}

struct InjectionReport {
  uint64_t operations = 0;  // file operations of a run without a fault
  size_t injected = 0;      // runs with one failing operation
  size_t full_disk = 0;     // runs with every operation from one on failing
  std::vector<std::string> problems;
};

// Runs the step on a fresh copy of the fixture without a fault, then once
// per chosen operation with that operation failing, and collects every
// problem found.
InjectionReport InjectFailures(const StepCase& step, const DataDirImage& image) {
  InjectionReport report;
  const Fixture& fixture = Fixture::Get();
  FaultInjectionFileSystem fi(FileSystem::Default());
  const std::string run = fixture.NewRunDir();
  DataDir dir(run, &fi);
  StepContext ctx;
  ctx.dir = &dir;

  // Without a fault: the operation count and the completion text.
  Fixture::Restore(image, run, {});
  fi.Reset();
  int32_t record_count = 0;
  const StepResult clean = step.run(ctx, &record_count);
  report.operations = fi.count();
  TreeHashes now = HashTree(run);
  const TreeHashes clean_tree = now;
  if (clean.failed || !clean.messages.empty() || report.operations == 0) {
    report.problems.push_back("without a fault: \"" + clean.text + "\", " +
                              std::to_string(report.operations) + " operations");
    return report;
  }
  for (const std::string& c : Differences(image.hashes, now, &step)) {
    report.problems.push_back("without a fault: " + c);
  }

  // ORVAN_FAULTS_VERBOSE=1 prints every injection and the status text it led to.
  const bool verbose = getenv("ORVAN_FAULTS_VERBOSE") != nullptr;
  for (uint64_t k : OperationsToFail(report.operations)) {
    ++report.injected;
    const int error = kErrors[k % 3];
    Fixture::Restore(image, run, now);
    fi.Reset();
    fi.FailAt(k, error);
    record_count = 0;
    StepResult r;
    std::string threw;
    try {
      r = step.run(ctx, &record_count);
    } catch (const std::exception& e) {
      threw = e.what();
    } catch (...) {
      threw = "?";
    }
    now = HashTree(run);
    const std::string injected = fi.last_injected();
    const std::string where = "op " + std::to_string(k) + " (" + Replace(injected, run, "<root>") +
                              ", " + ErrorName(error) + "): ";
    auto problem = [&](const std::string& what) {
      report.problems.push_back(where + Replace(what, run, "<root>"));
    };
    if (verbose) std::cout << step.name << " " << where << Replace(r.text, run, "<root>") << "\n";
    if (!threw.empty()) problem("threw " + threw);
    if (fi.injected() != 1) {
      problem("not reached (" + std::to_string(fi.count()) + " operations)");
      continue;
    }
    if (!r.failed && r.text == clean.text) problem("completion text shown: \"" + r.text + "\"");
    // "write /path": a message box and the status text must name /path and
    // the OS error.
    const std::string file = injected.substr(injected.find(' ') + 1);
    const std::string reason = std::error_code(error, std::generic_category()).message();
    auto names = [&](const std::string& text) {
      return text.find(file) != std::string::npos && text.find(reason) != std::string::npos;
    };
    if (r.messages.empty()) {
      problem("no message box; status text \"" + r.text + "\"");
    } else if (std::none_of(r.messages.begin(), r.messages.end(), names)) {
      problem("no message box names the file and \"" + reason + "\": " + Quoted(r.messages));
    }
    if (!names(r.text)) problem("the status text does not show the failure: \"" + r.text + "\"");
    const std::vector<std::string> changes = Differences(image.hashes, now, &step);
    if (!changes.empty()) problem("changed outside its outputs: " + Quoted(changes));
  }

  // A disk that stays full: every operation from k on fails. The step must
  // still end, and name a failing file and the error. Once there is room
  // again, a run without a fault must give what a clean run gives: nothing
  // the failed run left behind may leak into it.
  const std::string full = std::error_code(ENOSPC, std::generic_category()).message();
  for (uint64_t k : SpreadOver(report.operations, kFullDiskRuns)) {
    ++report.full_disk;
    Fixture::Restore(image, run, now);
    fi.Reset();
    fi.FailFrom(k, ENOSPC);
    StepResult r;
    try {
      r = step.run(ctx, &record_count);
    } catch (...) {
      r.text = "threw";
    }
    now = HashTree(run);
    const std::string where = "ops " + std::to_string(k) + ".. (ENOSPC): ";
    auto problem = [&](const std::string& what) {
      report.problems.push_back(where + Replace(what, run, "<root>"));
    };
    if (r.text == "threw") problem("threw");
    if (!r.failed && r.text == clean.text) problem("completion text shown: \"" + r.text + "\"");
    const bool named = std::any_of(r.messages.begin(), r.messages.end(), [&](const auto& m) {
      return m.find(run + "/") != std::string::npos && m.find(full) != std::string::npos;
    });
    if (!named) problem("no message box names a file and \"" + full + "\": " + Quoted(r.messages));
    const std::vector<std::string> changes = Differences(image.hashes, now, &step);
    if (!changes.empty()) problem("changed outside its outputs: " + Quoted(changes));

    fi.Reset();
    r = step.run(ctx, &record_count);
    now = HashTree(run);
    if (r.failed || r.text != clean.text) problem("the run after it: \"" + r.text + "\"");
    const std::vector<std::string> diffs = Differences(clean_tree, now, nullptr);
    if (!diffs.empty()) problem("the run after it differs from a clean run: " + Quoted(diffs));
  }
  stdfs::remove_all(run);
  return report;
}

// (index into Steps(), rerun): the step on the first run's data directory,
// or on one that holds every output of an earlier run.
class FaultInjectionTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(FaultInjectionTest, EveryFailingOperationIsReportedAndTouchesOnlyOutputs) {
  const auto [index, rerun] = GetParam();
  const StepCase& step = Steps()[index];
  ASSERT_EQ(Fixture::Get().error(), "");
  const InjectionReport report = InjectFailures(step, Fixture::Get().Before(index, rerun));
  std::cout << "[ faults   ] " << step.name << (rerun ? " (rerun)" : " (first run)") << ": "
            << report.operations << " file operations, " << report.injected
            << " injected failures, " << report.full_disk << " runs on a disk that stays full\n";
  RecordProperty("operations", static_cast<int>(report.operations));
  RecordProperty("injected", static_cast<int>(report.injected));
  RecordProperty("full_disk", static_cast<int>(report.full_disk));
  std::string all;
  for (const std::string& p : report.problems) all += "  " + p + "\n";
  EXPECT_TRUE(report.problems.empty())
      << step.name << ": " << report.problems.size() << " problems in "
      << report.injected + report.full_disk << " runs with failing operations:\n"
      << all;
}

// The driver itself: a step that swallows every failure, shows its
// completion text and, when its write fails, "cleans up" a file it does not
// own must be caught at every operation.
StepResult CarelessStep(const StepContext& ctx, int32_t*) {
  FileSystem* fs = ctx.dir->fs();
  std::string races;
  fs->ReadFile(ctx.dir->Path("C:\\ORVANPROJECT\\RA20200101.dat"), &races).ok();
  std::unique_ptr<File> out;
  if (fs->Open(ctx.dir->Path("C:\\ORVANPROJECT\\RA20200101NEW.dat"), OpenMode::kTruncate, &out)
          .ok()) {
    if (!out->WriteAt(0, races).ok()) {
      std::unique_ptr<File> other;
      if (fs->Open(ctx.dir->Path("C:\\ORVANPROJECT\\KETTONUM20200101.dat"), OpenMode::kTruncate,
                   &other)
              .ok()) {
        other->Close().ok();
      }
    }
    out->Close().ok();
  }
  return FinishStep(StepFailures(), CompletionText("RA 終わり", 1));
}

TEST(FaultInjectionDriverTest, CatchesACarelessStep) {
  ASSERT_EQ(Fixture::Get().error(), "");
  const StepCase careless{"CarelessStep", CarelessStep, {"RA20200101NEW.dat"}};
  // On a data directory of a whole road, so there is a file to spoil.
  const InjectionReport report = InjectFailures(careless, Fixture::Get().Before(1, true));
  EXPECT_EQ(report.operations, 4u);  // read, open, write, close
  EXPECT_EQ(report.injected, 4u);
  EXPECT_EQ(report.full_disk, 4u);
  auto count = [&](std::string_view what) {
    return std::count_if(report.problems.begin(), report.problems.end(),
                         [&](const std::string& p) { return p.find(what) != std::string::npos; });
  };
  // Every run shows the completion text and no message box...
  EXPECT_EQ(count("completion text shown"), 8);
  EXPECT_EQ(count("no message box"), 8);
  // ...and the failed write empties a file of another step.
  EXPECT_EQ(count("op 3 (write <root>/RA20200101NEW.dat, EIO): changed outside its outputs: "
                  "[\"KETTONUM20200101.dat changed\"]"),
            1);
  EXPECT_EQ(count("the status text does not show the failure"), 4);
  EXPECT_EQ(report.problems.size(), 21u);
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultInjectionTest,
                         ::testing::Combine(::testing::Range<size_t>(0, Steps().size()),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
                           return std::string(Steps()[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_Rerun" : "_FirstRun");
                         });

}  // namespace
}  // namespace orvan
