// The whole road, end to end. jvgen writes a small synthetic source,
// quendal downloads it into a fresh data directory, pelmora runs every
// main-window step in data-flow order, then an expanded-history window's
// 計算 and 表示 and the main window's 着差, jvgen --models makes the category
// model from those runs, and a category window runs 抽出 for the three
// surfaces (period 202001), the three factor steps and the three
// categorisation steps; each program runs through its headless driver as
// the user runs it. The checks look at what crosses steps: one cleaned
// record per key; every listed horse, jockey and dam has a file holding
// exactly its records; the blocks filed under a sire or second dam are the
// blocks of its horses, and its rate record stands at its line of the list;
// the female-line file has 13 lines of 6 items per mare; every listed horse
// has an expanded record per run, in order; each extraction list holds
// exactly the horses with a qualifying run; each factor record holds its
// calculators' texts in their field widths; the category lists count the
// factor file and the design files index it; and a second run of the road
// gives the same files.
//
// Programs that are not built, and steps whose module has not landed, are
// skipped with the reason (tests/CMakeLists.txt passes both in).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "category/calculator.h"
#include "category/categorisation_step.h"
#include "category/category_window_state.h"
#include "category/factor_record.h"
#include "category/factor_step.h"
#include "category/master_files.h"
#include "category/speed_keys.h"
#include "category/surface.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "gtest/gtest.h"
#include "history/expanded_run_record.h"
#include "records/layout.h"
#include "records/offsets.h"

extern char** environ;

namespace orvan {
namespace {

namespace fs = std::filesystem;

#ifndef ORVAN_ROAD_STEPS
#define ORVAN_ROAD_STEPS ""
#endif

// The data directory's folders; no step creates one.
constexpr const char* kFolders[] = {
    "OPTION1N", "KYOSOBA", "KYOSOBAN",     "SHUBOBA",        "SHUBOBAN",     "HAHA",
    "HAHAN",    "HAHAHAN", "UMAGOTOSETUP", "KISHUGOTOSETUP", "KISHUFUKUSHO", "UMAGOTOEXSETUP"};

// How a step's completion text ends: its label, then the count of a file it
// leaves (records of count_length bytes), with the horse master's extra 0
// before it, or the breeding-horse step's mare count after it.
enum class CountForm { kPlain, kZeroFirst, kMaresAfter };

struct RoadStep {
  const char* control;
  const char* module;  // setup/<module>.h
  const char* label;
  const char* count_file;
  size_t count_length;
  CountForm form = CountForm::kPlain;
};

// Data-flow order: cleaning, horse master, jockey master, the other people
// masters, histories, active horses; the second-dam step before the sire
// step, because it rewrites the dam list that the per-dam step reads; then
// the breeding horses.
const RoadStep kRoad[] = {
    {"Command1", "race_cleaning", "RA 終わり", "RA20200101.dat", kRaceDetailRecordLength},
    {"Command2", "race_cleaning", "SE 終わり", "SE20200101.dat", kRaceRunnerRecordLength},
    {"Command3", "horse_master", "UM 終わり", "UM20200101NEW.dat", kHorseMasterRecordLength,
     CountForm::kZeroFirst},
    {"Command12", "jockey_master", "KS(騎手） 終わり", "KS20200101NEW.dat",
     kJockeyMasterRecordLength},
    {"Command14", "people_masters", "CH(調教師） 終わり", "BN20200101NEW.dat",
     kOwnerMasterRecordLength},
    {"Command6", "race_histories", "SE/UM 終わり", "SE20200101NEW.dat", kRaceRunnerRecordLength},
    {"Command15", "race_histories", "SE/KS 終わり", "SE20200101NEW.dat", kRaceRunnerRecordLength},
    {"Command8", "active_horses", "終わり", "OPTION1N/KYOSOBA.dat", 228},
    {"Command4", "second_dam_stats", "SK 終わり", "UM20200101NEW.dat", kHorseMasterRecordLength},
    {"Command5", "sire_stats", "SK 終わり", "UM20200101NEW.dat", kHorseMasterRecordLength},
    {"Command11", "per_dam", "SK/HN 終わり", "SK20200101NEW.dat", kProgenyRecordLength},
    {"Command7", "breeding_horses", "HN 終わり", "HN20200101NEW.dat", kBreedingHorseRecordLength,
     CountForm::kMaresAfter},
};

bool Built(std::string_view module) {
  std::string_view list = ORVAN_ROAD_STEPS;
  while (!list.empty()) {
    size_t comma = list.find(',');
    if (list.substr(0, comma) == module) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

#define SKIP_UNLESS_BUILT(module) \
  if (!Built(module)) GTEST_SKIP() << "the step module setup/" << (module) << ".h is not built yet"

// ---- Files

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every regular file below root, by its path relative to root.
using Snapshot = std::map<std::string, std::string>;

Snapshot TakeSnapshot(const fs::path& root) {
  Snapshot files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadBytes(e.path());
  }
  return files;
}

std::string_view Field(std::string_view record, size_t offset, size_t width) {
  return record.substr(offset, width);
}

// The records of a fixed-length record file (the files here are written
// whole, so a partial record is a fault).
std::vector<std::string_view> Records(const std::string& bytes, size_t length) {
  EXPECT_EQ(bytes.size() % length, 0u) << "a partial record of " << length << " bytes";
  std::vector<std::string_view> records;
  for (size_t at = 0; at + length <= bytes.size(); at += length) {
    records.push_back(std::string_view(bytes).substr(at, length));
  }
  return records;
}

// Lines of a comma-separated text file, each without its CR LF.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find("\r\n");
    EXPECT_NE(end, std::string_view::npos) << "a line without CR LF at the end of the file";
    if (end == std::string_view::npos) break;
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

// The quoted items of one line: "a","b",...; false when the line is not of
// that form (Shift-JIS never has '"' or ',' as a trail byte).
bool QuotedItems(std::string_view line, std::vector<std::string_view>* items) {
  items->clear();
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return false;
  std::string_view inner = line.substr(1, line.size() - 2);
  for (;;) {
    size_t sep = inner.find("\",\"");
    items->push_back(inner.substr(0, sep));
    if (sep == std::string_view::npos) break;
    inner.remove_prefix(sep + 3);
  }
  for (std::string_view item : *items) {
    if (item.find('"') != std::string_view::npos) return false;
  }
  return true;
}

// An IdList: one quoted id per line.
std::vector<std::string> IdListOf(const std::string& bytes) {
  std::vector<std::string> ids;
  std::vector<std::string_view> items;
  for (std::string_view line : Lines(bytes)) {
    EXPECT_TRUE(QuotedItems(line, &items) && items.size() == 1) << "not an id line: " << line;
    if (items.size() == 1) ids.emplace_back(items[0]);
  }
  return ids;
}

// ---- Programs

struct ChildRun {
  int status = -1;  // exit status; -1 when it did not exit
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

// Runs a program with extra environment variables, its output captured.
ChildRun RunChild(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env,
                  const fs::path& scratch) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : env) {
      replaced |= entry.substr(0, name.size() + 1) == name + "=";
    }
    if (!replaced) env_strings.emplace_back(entry);
  }
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = args;
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string out_path = (scratch / "child.out").string();
  const std::string err_path = (scratch / "child.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  ChildRun run;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid) {
      if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
      if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadBytes(out_path);
  run.err = ReadBytes(err_path);
  return run;
}

std::string Describe(const std::string& what, const ChildRun& run) {
  std::string how = run.signal != 0 ? "was ended by signal " + std::to_string(run.signal)
                                    : "ended with status " + std::to_string(run.status);
  return what + " " + how + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

// One road in a folder of its own: the source, the data directory, and the
// JV-Link component's cache and settings (kept out of the user's home).
class Road {
 public:
  explicit Road(fs::path base) : base_(std::move(base)) {}

  fs::path data() const { return base_ / "ORVANPROJECT"; }

  // Generates the source and makes the data directory. Empty on success,
  // else what failed.
  std::string Prepare() {
    fs::create_directories(base_ / "scratch");
    for (const char* folder : kFolders) fs::create_directories(data() / folder);
#ifdef ORVAN_JVGEN_BINARY
    ChildRun run = RunChild({ORVAN_JVGEN_BINARY, "--scale", "small", "--seed", "1", "--out",
                             (base_ / "jvdata").string()},
                            {}, base_ / "scratch");
    if (run.status != 0) return Describe("jvgen", run);
#endif
    return "";
  }

  // quendal --headless --press Command2.
  std::string Download() {
#ifdef ORVAN_QUENDAL_BINARY
    download_ = RunChild({ORVAN_QUENDAL_BINARY, "--headless", "--press", "Command2"}, Env(),
                         base_ / "scratch");
    if (download_.status != 0) return Describe("quendal", download_);
#endif
    return "";
  }

  // pelmora --headless with every built step in data-flow order.
  std::string RunSteps() {
#ifdef ORVAN_PELMORA_BINARY
    std::vector<std::string> args = {ORVAN_PELMORA_BINARY, "--headless"};
    for (const RoadStep& step : kRoad) {
      if (!Built(step.module)) continue;
      args.push_back("--press");
      args.push_back(step.control);
    }
    steps_ = RunChild(args, Env(), base_ / "scratch");
    if (steps_.status != 0) return Describe("pelmora", steps_);
#endif
    return "";
  }

  // The expanded-history window and 着差, as the user runs them after the
  // main-window steps: a new window, 計算, 表示, a click on the first listed
  // horse, then the main window's 着差.
  std::string RunWindow() {
#ifdef ORVAN_PELMORA_BINARY
    if (!Built("active_horses") || !Built("per_dam") || !Built("breeding_horses")) return "";
    std::vector<std::string> active = IdListOf(ReadBytes(data() / "KETTONUM20200101Q.dat"));
    if (active.empty()) return "KETTONUM20200101Q.dat lists nobody";
    window_ =
        RunChild({ORVAN_PELMORA_BINARY, "--headless", "--press", "Command9", "--press",
                  "FormORVANEXPDSETUP2024Z.Command1", "--press", "FormORVANEXPDSETUP2024Z.Command2",
                  "--select", "FormORVANEXPDSETUP2024Z.List1=" + active[0] + "EX.dat", "--press",
                  "Command13"},
                 Env(), base_ / "scratch");
    if (window_.status != 0) return Describe("pelmora (expanded history)", window_);
#endif
    return "";
  }

  // jvgen --models: the category model the window loads, made from the
  // runs 計算 wrote, in place of the fit made outside the system.
  std::string MakeModels() {
#ifdef ORVAN_JVGEN_BINARY
    if (!Built("active_horses") || !Built("per_dam") || !Built("breeding_horses")) return "";
    models_ = RunChild({ORVAN_JVGEN_BINARY, "--models", data().string()}, {}, base_ / "scratch");
    if (models_.status != 0) return Describe("jvgen --models", models_);
#endif
    return "";
  }

  // The category window as the user runs it: a new window; for turf, dirt
  // and steeplechase the period typed (抽出 leaves its completion text in
  // Text1), the surface chosen and 抽出; then the three factor steps and the
  // three categorisation steps.
  std::string RunCategoryWindow() {
#ifdef ORVAN_PELMORA_BINARY
    if (!Built("active_horses") || !Built("per_dam") || !Built("breeding_horses")) return "";
    std::vector<std::string> args = {ORVAN_PELMORA_BINARY, "--headless", "--press", "Command10"};
    auto act = [&](const char* action, std::string_view what) {
      args.push_back(action);
      args.push_back("FormCATEGORYSETUP2024Z." + std::string(what));
    };
    for (const SurfaceDef& s : kSurfaces) {
      act("--type", "Text1=202001");
      act("--press", s.option);
      act("--press", "Command1");
    }
    for (const SurfaceDef& s : kSurfaces) act("--press", s.factor_button);
    for (const SurfaceDef& s : kSurfaces) act("--press", s.categorise_button);
    category_ = RunChild(args, Env(), base_ / "scratch");
    if (category_.status != 0) return Describe("pelmora (category window)", category_);
#endif
    return "";
  }

  std::string RunAll() {
    std::string error = Download();
    if (error.empty()) error = RunSteps();
    if (error.empty()) error = RunWindow();
    if (error.empty()) error = MakeModels();
    return error.empty() ? RunCategoryWindow() : error;
  }

  const ChildRun& download_run() const { return download_; }
  const ChildRun& steps_run() const { return steps_; }
  const ChildRun& window_run() const { return window_; }
  const ChildRun& category_run() const { return category_; }

 private:
  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"ORVANPROJECT_ROOT", data().string()},
            {"JVLINK_SOURCE_DIR", (base_ / "jvdata").string()},
            {"XDG_CACHE_HOME", (base_ / "cache").string()},
            {"XDG_CONFIG_HOME", (base_ / "config").string()},
            {"QT_QPA_PLATFORM", "offscreen"}};
  }

  fs::path base_;
  ChildRun download_;
  ChildRun steps_;
  ChildRun window_;
  ChildRun models_;
  ChildRun category_;
};

// ---- The fixture: one road per test process, run once.

class RoadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
#if defined(ORVAN_JVGEN_BINARY) && defined(ORVAN_QUENDAL_BINARY) && defined(ORVAN_PELMORA_BINARY)
    std::string pattern = testing::TempDir() + "road_test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      *error_ = "cannot make a temporary folder from " + pattern;
      return;
    }
    base_ = new fs::path(pattern);
    road_ = new Road(*base_ / "first");
    *error_ = road_->Prepare();
    if (error_->empty()) *error_ = road_->RunAll();
    if (error_->empty()) *files_ = TakeSnapshot(road_->data());
    *download_ = road_->download_run();
    *steps_ = road_->steps_run();
    *window_ = road_->window_run();
    *category_ = road_->category_run();
#endif
  }

  static void TearDownTestSuite() {
    if (base_ != nullptr) fs::remove_all(*base_);
    delete road_;
    delete base_;
    road_ = nullptr;
    base_ = nullptr;
  }

  void SetUp() override {
#if !defined(ORVAN_JVGEN_BINARY) || !defined(ORVAN_QUENDAL_BINARY) || !defined(ORVAN_PELMORA_BINARY)
    GTEST_SKIP() << "the road needs the programs jvgen, quendal and pelmora, not all built yet";
#endif
    ASSERT_TRUE(error_->empty()) << *error_;
  }

  // A file the first road left, by its path in the data directory.
  static const std::string& File(const std::string& name) {
    static const std::string kNone;
    auto it = files_->find(name);
    EXPECT_NE(it, files_->end()) << name << " was not written";
    return it == files_->end() ? kNone : it->second;
  }
  static bool Has(const std::string& name) { return files_->count(name) != 0; }

  static fs::path* base_;
  static Road* road_;
  static std::string* error_;
  static Snapshot* files_;
  static ChildRun* download_;  // the first road's programs
  static ChildRun* steps_;
  static ChildRun* window_;
  static ChildRun* category_;
};

fs::path* RoadTest::base_ = nullptr;
Road* RoadTest::road_ = nullptr;
std::string* RoadTest::error_ = new std::string;
Snapshot* RoadTest::files_ = new Snapshot;
ChildRun* RoadTest::download_ = new ChildRun;
ChildRun* RoadTest::steps_ = new ChildRun;
ChildRun* RoadTest::window_ = new ChildRun;
ChildRun* RoadTest::category_ = new ChildRun;

// ---- Completion texts

std::string ExpectedText(const RoadStep& step, const Snapshot& files) {
  auto count_of = [&](const std::string& name, size_t length) {
    auto it = files.find(name);
    return it == files.end() ? 0 : static_cast<int64_t>(it->second.size() / length);
  };
  std::string text = std::string(step.label) + " ";
  if (step.form == CountForm::kZeroFirst) text += " 0";
  text.append(" ").append(std::to_string(count_of(step.count_file, step.count_length)));
  if (step.form == CountForm::kMaresAfter) {
    int64_t mares = 0;
    auto it = files.find("HN20200101NEW.dat");
    if (it != files.end()) {
      for (std::string_view r : Records(it->second, kBreedingHorseRecordLength)) {
        mares += Field(r, 200, 1) == "2";
      }
    }
    text.append(" ").append(std::to_string(mares));
  }
  return text;
}

TEST_F(RoadTest, EveryProgramEndsWithItsCompletionTexts) {
  // The download: its completion text, no message box, and every raw file.
  EXPECT_NE(download_->out.find("ZEMF1SETUP20Z.Text1: 終了\n"), std::string::npos)
      << download_->out;
  for (const char* raw : {"RA", "SE", "UM", "HN", "KS", "SK", "CH", "BR", "BN", "HS"}) {
    EXPECT_FALSE(File(std::string(raw) + "20200101.dat").empty()) << raw << " raw file is empty";
  }
  // The steps: one completion text each, in road order, whose counts are
  // those of the files the road left.
  std::string expected;
  for (const RoadStep& step : kRoad) {
    if (Built(step.module)) expected += "FormPelmora.Text1: " + ExpectedText(step, *files_) + "\n";
  }
  EXPECT_EQ(steps_->out, expected);
}

// ---- One cleaned record per key

// How a cleaning step picks: one record per key in ascending key order
// (KeepOnePerKey), or the newest record per code in descending order
// (KeepNewestPerCode: the code at offset 11, compared on its first
// compare_length characters, the newest being the greatest code and make
// date).
struct KeyPart {
  size_t offset;
  size_t width;
};

struct CleanedFile {
  const char* raw;
  const char* cleaned;
  size_t length;
  std::vector<KeyPart> key;  // one per key: the key; newest per code: {11, code width}
  size_t compare_length;     // newest per code only, else 0
  const char* categories;    // data categories that pass; nullptr: all
  const char* module;
};

const CleanedFile kCleanedFiles[] = {
    {"RA20200101.dat",
     "RA20200101NEW.dat",
     kRaceDetailRecordLength,
     {{11, 4}, {15, 4}, {19, 2}, {25, 2}},
     0,
     "7BA",
     "race_cleaning"},
    {"SE20200101.dat",
     "SE20200101NEW.dat",
     kRaceRunnerRecordLength,
     {{11, 4}, {15, 4}, {25, 2}, {28, 2}, {30, 10}},
     0,
     "7BA",
     "race_cleaning"},
    {"UM20200101.dat",
     "UM20200101NEW.dat",
     kHorseMasterRecordLength,
     {{11, 10}},
     0,
     "12349",
     "horse_master"},
    {"SK20200101.dat",
     "SK20200101NEW.dat",
     kProgenyRecordLength,
     {{11, 10}},
     0,
     "12",
     "sire_stats"},
    {"HN20200101.dat",
     "HN20200101NEW.dat",
     kBreedingHorseRecordLength,
     {{11, 10}},
     0,
     "12",
     "breeding_horses"},
    {"KS20200101.dat",
     "KS20200101NEW.dat",
     kJockeyMasterRecordLength,
     {{11, 5}},
     5,
     "12",
     "jockey_master"},
    {"CH20200101.dat",
     "CH20200101NEW.dat",
     kTrainerMasterRecordLength,
     {{11, 5}},
     5,
     "12",
     "people_masters"},
    {"BR20200101.dat",
     "BR20200101NEW.dat",
     kBreederMasterRecordLength,
     {{11, 8}},
     6,
     nullptr,
     "people_masters"},
    {"BN20200101.dat",
     "BN20200101NEW.dat",
     kOwnerMasterRecordLength,
     {{11, 6}},
     6,
     nullptr,
     "people_masters"},
};

std::string KeyOf(std::string_view record, const std::vector<KeyPart>& parts) {
  std::string key;
  for (KeyPart p : parts) key.append(Field(record, p.offset, p.width));
  return key;
}

bool Passes(std::string_view record, const char* categories) {
  return categories == nullptr ||
         std::string_view(categories).find(record[2]) != std::string_view::npos;
}

TEST_F(RoadTest, CleanedFilesHoldOneRecordPerKey) {
  for (const CleanedFile& c : kCleanedFiles) {
    if (!Built(c.module)) continue;
    SCOPED_TRACE(c.cleaned);
    const bool newest = c.compare_length != 0;
    // The records the walk may choose for each key: all records of the key,
    // or those of the code's greatest code and make date.
    std::map<std::string, std::vector<std::string_view>> candidates;
    std::map<std::string, std::string> greatest;
    for (std::string_view r : Records(File(c.raw), c.length)) {
      std::string key = KeyOf(r, c.key);
      if (!newest) {
        candidates[key].push_back(r);
        continue;
      }
      std::string group = key.substr(0, c.compare_length);
      std::string sort_key = key + std::string(Field(r, 3, 8));
      auto [it, fresh] = greatest.emplace(group, sort_key);
      if (!fresh && sort_key < it->second) continue;
      if (!fresh && sort_key > it->second) candidates[group].clear();
      it->second = sort_key;
      candidates[group].push_back(r);
    }
    ASSERT_FALSE(candidates.empty()) << "the raw file is empty";

    std::set<std::string> kept;
    std::string previous;
    for (std::string_view r : Records(File(c.cleaned), c.length)) {
      std::string group = KeyOf(r, c.key).substr(0, newest ? c.compare_length : std::string::npos);
      if (!kept.empty()) {
        EXPECT_TRUE(newest ? group < previous : group > previous)
            << "key " << group << " after " << previous << ": not one record per key in order";
      }
      previous = group;
      kept.insert(group);
      auto it = candidates.find(group);
      ASSERT_NE(it, candidates.end()) << "key " << group << " is in no raw record";
      EXPECT_NE(std::find(it->second.begin(), it->second.end(), r), it->second.end())
          << "the record of key " << group << " is not one the cleaning may choose";
      EXPECT_TRUE(Passes(r, c.categories)) << "key " << group << " has data category " << r[2];
    }
    // A key all of whose candidates pass is kept; one none of whose pass is not.
    for (const auto& [group, records] : candidates) {
      size_t pass = std::count_if(records.begin(), records.end(),
                                  [&](std::string_view r) { return Passes(r, c.categories); });
      if (pass == records.size()) {
        EXPECT_TRUE(kept.count(group)) << "key " << group << " lost";
      } else if (pass == 0) {
        EXPECT_FALSE(kept.count(group)) << "key " << group << " kept";
      }
    }
  }
}

// ---- Per-id files: every listed id has a file of exactly its records

struct IdFiles {
  const char* list;    // IdList of the ids
  const char* folder;  // id + ".dat" in it
  const char* source;  // the records filed
  size_t length;
  KeyPart id;  // the id field of a record
  const char* module;
};

const IdFiles kIdFiles[] = {
    {"KETTONUM20200101.dat",
     "UMAGOTOSETUP",
     "SE20200101NEW.dat",
     kRaceRunnerRecordLength,
     {30, 10},
     "race_histories"},
    {"KISHUNUM20200101.dat",
     "KISHUGOTOSETUP",
     "SE20200101NEW.dat",
     kRaceRunnerRecordLength,
     {296, 5},
     "race_histories"},
    // The dam list the sire step leaves, as the second-dam step runs first.
    {"HAHAHANNUM20200101.dat",
     "HAHAHAN",
     "SK20200101NEW.dat",
     kProgenyRecordLength,
     {76, 10},
     "per_dam"},
};

TEST_F(RoadTest, EveryListedIdHasAFileOfExactlyItsRecords) {
  for (const IdFiles& f : kIdFiles) {
    if (!Built(f.module)) continue;
    SCOPED_TRACE(f.folder);
    std::map<std::string, std::string, std::less<>> expected;
    for (std::string_view r : Records(File(f.source), f.length)) {
      expected[std::string(Field(r, f.id.offset, f.id.width))].append(r);
    }
    std::vector<std::string> ids = IdListOf(File(f.list));
    ASSERT_FALSE(ids.empty()) << f.list << " lists nobody";
    size_t filed = 0;
    for (const std::string& id : ids) {
      const std::string name = std::string(f.folder) + "/" + id + ".dat";
      if (!IsSafeId(id)) {
        EXPECT_FALSE(Has(name)) << "a file for the refused id " << id;
        continue;
      }
      ASSERT_TRUE(Has(name)) << "no file for listed id " << id;
      auto it = expected.find(id);
      const std::string& want = it == expected.end() ? std::string() : it->second;
      EXPECT_TRUE(File(name) == want) << name << " holds " << File(name).size() / f.length
                                      << " records, not its " << want.size() / f.length;
      filed += File(name).size() / f.length;
    }
    EXPECT_GT(filed, 0u) << "no listed id has a record";
  }
}

// ---- The expanded runs: one record per run, joined with its race

TEST_F(RoadTest, ExpandedHistoryWindowAndWinningMarginsEndAsTheyShould) {
  SKIP_UNLESS_BUILT("breeding_horses");
  // 計算 and 表示 end with their text; the grid and 着差 show nothing.
  EXPECT_EQ(window_->out,
            "FormORVANEXPDSETUP2024Z.Text1: 終わり\nFormORVANEXPDSETUP2024Z.Text1: 終わり\n");
  // Data since 2020 has no run of 2001 to 2008: no standard-time sample.
  EXPECT_TRUE(Has("KIJUNTIME.dat"));
  EXPECT_EQ(File("KIJUNTIME.dat"), "");
}

TEST_F(RoadTest, EveryListedHorseHasAnExpandedRecordPerRunJoinedWithItsRace) {
  SKIP_UNLESS_BUILT("breeding_horses");
  std::map<std::string, std::string_view> races;  // by course, date, race number; the last wins
  for (std::string_view r : Records(File("RA20200101NEW.dat"), kRaceDetailRecordLength)) {
    races[std::string(Field(r, 19, 2)) + std::string(Field(r, 11, 8)) +
          std::string(Field(r, 25, 2))] = r;
  }
  size_t runs = 0, joined = 0;
  std::set<std::string> files;  // one expanded file per listed horse, none else
  for (const std::string& id : IdListOf(File("KETTONUM20200101.dat"))) {
    if (!IsSafeId(id)) continue;
    files.insert("UMAGOTOEXSETUP/" + id + "EX.dat");
    std::vector<std::string_view> history =
        Records(File("UMAGOTOSETUP/" + id + ".dat"), kRaceRunnerRecordLength);
    std::vector<std::string_view> expanded =
        Records(File("UMAGOTOEXSETUP/" + id + "EX.dat"), kExpandedRunRecordLength);
    ASSERT_EQ(expanded.size(), history.size()) << id;
    for (size_t j = 0; j < history.size(); ++j) {
      SCOPED_TRACE(id + " run " + std::to_string(j + 1));
      EXPECT_EQ(Field(expanded[j], 0, 40), Field(history[j], 0, 40));
      EXPECT_EQ(Field(expanded[j], 490, 36), Field(history[j], 40, 36));
      EXPECT_EQ(Field(expanded[j], 648, 92), Field(history[j], 301, 92));
      EXPECT_EQ(Field(expanded[j], 1339, 2), "\r\n");
      auto race =
          races.find(std::string(Field(history[j], 19, 2)) + std::string(Field(history[j], 11, 8)) +
                     std::string(Field(history[j], 25, 2)));
      if (race != races.end()) {
        EXPECT_EQ(Field(expanded[j], 767, 572), Field(race->second, 697, 572));
        ++joined;
      } else {
        EXPECT_EQ(Field(expanded[j], 767, 572), std::string(572, ' ')) << "no race, blanks";
      }
      // The foal ordinal and the horse part are the same in every record.
      EXPECT_EQ(Field(expanded[j], 40, 2), Field(expanded[0], 40, 2));
      EXPECT_EQ(Field(expanded[j], 43, 447), Field(expanded[0], 43, 447));
      ++runs;
    }
  }
  EXPECT_GT(runs, 0u);
  EXPECT_GT(joined, 0u) << "no run finds its race";
  for (const auto& [name, bytes] : *files_) {
    if (name.rfind("UMAGOTOEXSETUP/", 0) == 0) {
      EXPECT_TRUE(files.count(name)) << name << ": no listed horse's file";
    }
  }
}

// ---- The category window: extraction lists, factor files, category and
// design files

TEST_F(RoadTest, CategoryWindowEndsWithItsCompletionTexts) {
  SKIP_UNLESS_BUILT("breeding_horses");
  // Three 抽出, the three factor steps; the categorisation steps write none.
  std::string expected;
  for (int k = 0; k < kSurfaceCount; ++k) expected += "FormCATEGORYSETUP2024Z.Text1: 終わり\n";
  for (const SurfaceDef& s : kSurfaces) {
    expected += "FormCATEGORYSETUP2024Z.Text1: " + std::string(s.factor_done) + "\n";
  }
  EXPECT_EQ(category_->out, expected);
}

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tests 抽出 and the factor steps share: a course "01" to "10" and a
// track code of the surface (the source writes both as digits or blanks;
// a blank track code is the run of a race that was not found).
bool AtCourseOnSurface(std::string_view run, const SurfaceDef& s) {
  const std::string_view course = FieldBytes(run, ex::kCourseCode);
  const std::string_view track = FieldBytes(run, ex::kTrackCode);
  if (!Digits(course) || !Digits(track)) return false;
  const int c = std::stoi(std::string(course)), t = std::stoi(std::string(track));
  return c >= 1 && c <= 10 && t >= s.track_min && t <= s.track_max;
}

// The run's year and month as a number, when they are digits.
std::optional<int> MonthOf(std::string_view run) {
  const std::string month =
      std::string(FieldBytes(run, ex::kYear)) + std::string(FieldBytes(run, ex::kMonthDay), 0, 2);
  if (!Digits(month)) return std::nullopt;
  return std::stoi(month);
}

// A run that lists its horse for 抽出 of the period 202001: January 2020 or
// later (a month that is no number does not qualify).
bool QualifiesFrom202001(std::string_view run, const SurfaceDef& s) {
  const std::optional<int> month = MonthOf(run);
  return AtCourseOnSurface(run, s) && month && *month >= 202001;
}

// A run that the surface's factor step codes: from January 2020 on with a
// race time (a month or SohaKey that cannot be read lets the run pass),
// less than the surface's limit behind the winner (the sign not looked at).
bool CodedByFactorStep(std::string_view run, const SurfaceDef& s) {
  const std::optional<int> month = MonthOf(run);
  const CalcResult soha = SohaKey(run);
  const bool from_202001 = !month || !soha || (*month >= 202001 && *soha != "0000000");
  return from_202001 && ValueOf(FieldBytes(run, ex::kTimeGap).substr(1)) < s.time_gap_limit &&
         AtCourseOnSurface(run, s);
}

TEST_F(RoadTest, EveryExtractionListHoldsTheHorsesWithAQualifyingRunInListOrder) {
  SKIP_UNLESS_BUILT("breeding_horses");
  const std::vector<std::string> horses = IdListOf(File("KETTONUM20200101.dat"));
  for (const SurfaceDef& s : kSurfaces) {
    SCOPED_TRACE(s.factor_list);
    std::vector<std::string> expected;
    for (const std::string& id : horses) {
      if (!IsSafeId(id)) continue;
      for (std::string_view r :
           Records(File("UMAGOTOEXSETUP/" + id + "EX.dat"), kExpandedRunRecordLength)) {
        if (QualifiesFrom202001(r, s)) {
          expected.push_back(id);
          break;
        }
      }
    }
    EXPECT_FALSE(expected.empty()) << "no horse ran on the surface";
    EXPECT_EQ(IdListOf(File(std::string(s.factor_list))), expected);
  }
}

// The widths of a factor record's fields, in the order the factor step's
// calculators fill them: the Agari, Pace and Soha keys, then slots 1 to 30;
// CR LF follows.
constexpr size_t kFactorWidths[] = {7, 7, 7, 9, 11, 9,  4,  5, 6,  5, 4, 3, 3, 4, 3, 6, 6,
                                    6, 4, 4, 6, 5,  10, 10, 5, 10, 6, 4, 4, 8, 6, 6, 4};
constexpr size_t kFactorCrLf = 197;

size_t FactorOffset(size_t i) {
  size_t offset = 0;
  for (size_t k = 0; k < i; ++k) offset += kFactorWidths[k];
  return offset;
}

// Field i of a factor record: 0 to 2 the keys, 2 + j slot j.
std::string_view FactorField(std::string_view record, size_t i) {
  return record.substr(FactorOffset(i), kFactorWidths[i]);
}

TEST_F(RoadTest, EveryFactorRecordHoldsItsCalculatorsTextsInTheirFieldWidths) {
  SKIP_UNLESS_BUILT("breeding_horses");
  ASSERT_EQ(FactorOffset(std::size(kFactorWidths)), kFactorCrLf);
  // The factor files as one buffer filled calculator by calculator writes
  // them, over the window's tables and the road's master files: the three
  // surfaces in road order, each listed horse's coded runs in file order.
  // A text stands left-aligned in its field, blank-padded or cut to the
  // width; a failing calculator leaves blanks. Slots 17 and 29 read the
  // buffer: the fields after their own still hold the record before (NUL
  // characters in a new window).
  DataDir dir(road_->data().string(), FileSystem::Default());
  CategoryWindowState state;
  EXPECT_TRUE(LoadCategoryWindow(dir, &state).empty()) << "the window's tables do not load";
  MasterFiles masters(&dir);
  const FactorCalculators calculators = LiveFactorCalculators();
  std::string buffer(kFactorRecordLength, '\0');
  for (const SurfaceDef& s : kSurfaces) {
    SCOPED_TRACE(s.factor_file);
    std::vector<std::string_view> records =
        Records(File(std::string(s.factor_file)), kFactorRecordLength);
    size_t r = 0;
    for (const std::string& id : IdListOf(File(std::string(s.factor_list)))) {
      HorseRuns runs(File("UMAGOTOEXSETUP/" + id + "EX.dat"));
      for (int32_t pos = 1; pos <= runs.count(); ++pos) {
        if (!CodedByFactorStep(runs.record(pos), s)) continue;
        for (size_t i = 0; i < std::size(kFactorWidths); ++i) {
          CalcContext ctx;
          ctx.runs = &runs;
          ctx.pos = pos;
          ctx.factor_buffer = buffer;
          ctx.masters = &masters;
          ctx.model = &state.model;
          ctx.female_lines = &state.female_lines;
          ctx.dir = &dir;
          std::string text = calculators.fns[i] ? calculators.fns[i](ctx).value_or("") : "";
          text.resize(kFactorWidths[i], ' ');
          buffer.replace(FactorOffset(i), kFactorWidths[i], text);
        }
        ASSERT_LT(r, records.size()) << "no record for " << id << " run " << pos;
        const std::string_view got = records[r++];
        for (size_t i = 0; i < std::size(kFactorWidths); ++i) {
          EXPECT_EQ(FactorField(got, i), FactorField(buffer, i))
              << "record " << r << " (" << id << " run " << pos << "), calculator " << i + 1;
        }
        // A key is seven digits, or seven blanks when the run has no
        // final-section time (or the key fails).
        for (size_t i = 0; i < 3; ++i) {
          const std::string_view key = FactorField(got, i);
          EXPECT_TRUE(Digits(key) || key == "       ") << "record " << r << ": " << key;
        }
        EXPECT_EQ(got.substr(kFactorCrLf), "\r\n") << "record " << r;
      }
    }
    EXPECT_GT(r, 0u) << "no run coded";
    EXPECT_EQ(r, records.size()) << "records past the coded runs";
  }
}

// The comma-separated items of a line of bare numbers.
std::vector<std::string_view> Items(std::string_view line) {
  std::vector<std::string_view> items;
  for (;;) {
    size_t comma = line.find(',');
    items.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    line.remove_prefix(comma + 1);
  }
}

TEST_F(RoadTest, CategoryListsCountTheFactorFileAndTheDesignFilesIndexIt) {
  SKIP_UNLESS_BUILT("breeding_horses");
  for (const SurfaceDef& s : kSurfaces) {
    const CategorisationFiles& out = CategorisationFilesOf(s.surface);
    SCOPED_TRACE(out.total_data);
    std::vector<std::string_view> records =
        Records(File(std::string(s.factor_file)), kFactorRecordLength);
    // The header: N,30 and each factor's category count.
    std::vector<std::string_view> header = Lines(File(std::string(out.total_data)));
    ASSERT_EQ(header.size(), 31u);
    EXPECT_EQ(header[0], std::to_string(records.size()) + ",30");
    std::vector<std::string_view> values = Lines(File(std::string(out.value_list)));
    std::vector<std::string_view> counts = Lines(File(std::string(out.count_list)));
    ASSERT_EQ(counts.size(), values.size());
    // Factor j's categories stand at first[j] .. first[j] + C(j) - 1 of the
    // lists; each value is distinct, its count is the number of records
    // that hold it, and a factor's counts add up to N.
    std::array<size_t, kFactorSlotCount + 2> first{};
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      ASSERT_TRUE(Digits(header[j])) << header[j];
      first[j + 1] = first[j] + std::stoul(std::string(header[j]));
    }
    ASSERT_EQ(first[kFactorSlotCount + 1], values.size())
        << "the lists hold the counted categories";
    std::vector<std::string_view> items;
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      std::map<std::string_view, int64_t> held;
      for (std::string_view r : records) ++held[FactorField(r, 2 + j)];
      std::map<std::string_view, int64_t> listed;
      for (size_t at = first[j]; at < first[j + 1]; ++at) {
        ASSERT_TRUE(QuotedItems(values[at], &items) && items.size() == 1) << values[at];
        EXPECT_TRUE(listed.emplace(items[0], std::stoll(std::string(counts[at]))).second)
            << "factor " << j << " lists " << items[0] << " twice";
      }
      int64_t sum = 0;
      for (const auto& [value, count] : listed) sum += count;
      EXPECT_EQ(sum, static_cast<int64_t>(records.size())) << "factor " << j << "'s counts";
      EXPECT_EQ(listed, held) << "factor " << j;
    }
    // A design file: the header, then per record its target speed and the
    // category numbers of its thirty fields.
    for (std::string_view name : {out.agari_data, out.pace_data, out.soha_data}) {
      SCOPED_TRACE(name);
      const size_t key = name == out.agari_data ? 0 : name == out.pace_data ? 1 : 2;
      std::vector<std::string_view> lines = Lines(File(std::string(name)));
      ASSERT_EQ(lines.size(), 31 + records.size());
      EXPECT_TRUE(std::equal(header.begin(), header.end(), lines.begin()));
      for (size_t r = 0; r < records.size(); ++r) {
        std::vector<std::string_view> row = Items(lines[31 + r]);
        ASSERT_EQ(row.size(), 31u) << "line " << 32 + r;
        const std::string_view k = FactorField(records[r], key);
        if (Digits(k)) {
          const double want = std::stod(std::string(k)) / 100000;
          EXPECT_NEAR(std::stod(std::string(row[0])), want, 1e-6 * std::max(1.0, want))
              << "record " << r + 1 << " key " << k;
        } else {
          EXPECT_EQ(row[0], "") << "record " << r + 1 << " has no key";
        }
        for (int j = 1; j <= kFactorSlotCount; ++j) {
          ASSERT_TRUE(Digits(row[j])) << "line " << 32 + r << " item " << j + 1;
          const size_t index = std::stoul(std::string(row[j]));
          ASSERT_TRUE(index >= 1 && first[j] + index <= first[j + 1])
              << "record " << r + 1 << " factor " << j << ": no category " << index;
          ASSERT_TRUE(QuotedItems(values[first[j] + index - 1], &items));
          EXPECT_EQ(items[0], FactorField(records[r], 2 + j))
              << "record " << r + 1 << " factor " << j << ": category " << index;
        }
      }
    }
  }
}

// ---- Sires and second dams: blocks, sums and rate records

// The second-dam numbers the second-dam step lists: every distinct number of
// the raw progeny records, ascending.
std::vector<std::string> SecondDamNumbers(const std::string& raw_progeny) {
  std::set<std::string> numbers;
  for (std::string_view r : Records(raw_progeny, kProgenyRecordLength)) {
    numbers.emplace(Field(r, 116, 10));
  }
  return {numbers.begin(), numbers.end()};
}

struct Family {
  const char* what;
  const char* list;    // its IdList; nullptr: the second-dam numbers
  const char* blocks;  // folder of the HorseStatBlocks of its horses
  const char* totals;  // folder of the HorseStatTotals
  size_t horse_field;  // offset of its number in the horse master record
  const char* rates;   // its rate file
  size_t rate_length;  // a rate record: key, ..., CR LF
  size_t key_width;    // leading characters of the number in the key
  const char* module;
};

const Family kFamilies[] = {
    {"sire", "TITIHANNUM20200101.dat", "SHUBOBA", "SHUBOBAN", 204, "OPTION1N/STALLION.dat", 402, 10,
     "sire_stats"},
    {"second dam", nullptr, "HAHA", "HAHAN", 434, "OPTION1N/HAHAUMA.dat", 400, 8,
     "second_dam_stats"},
};

// The item values of a file of blocks (6 quoted numbers a line), summed
// item by item; false when an item is not a plain number or a sum leaves
// the 32-bit range, whose handling is left open.
bool SumBlocks(const std::string& blocks, std::vector<int64_t>* sums) {
  sums->assign(174, 0);
  std::vector<std::string_view> items;
  size_t item = 0;
  for (std::string_view line : Lines(blocks)) {
    if (!QuotedItems(line, &items) || items.size() != 6) return false;
    for (std::string_view text : items) {
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      int64_t v = 0;
      if (!text.empty()) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) return false;
      }
      (*sums)[item] += v;
      if ((*sums)[item] > INT32_MAX || (*sums)[item] < INT32_MIN) return false;
      item = (item + 1) % 174;
    }
  }
  return true;
}

TEST_F(RoadTest, SiresAndSecondDamsHaveTheirHorsesBlocksAndARateRecordAtTheirLine) {
  for (const Family& f : kFamilies) {
    if (!Built(f.module) || !Built("horse_master")) continue;
    SCOPED_TRACE(f.what);
    std::vector<std::string> list =
        f.list != nullptr ? IdListOf(File(f.list)) : SecondDamNumbers(File("SK20200101.dat"));
    ASSERT_FALSE(list.empty());
    // The blocks of a family are the horse master step's blocks of its
    // horses, in horse master order.
    std::map<std::string, std::string, std::less<>> blocks;
    for (std::string_view horse : Records(File("UM20200101NEW.dat"), kHorseMasterRecordLength)) {
      std::string pedigree(Field(horse, 11, 10));
      if (!IsSafeId(pedigree)) continue;
      blocks[std::string(Field(horse, f.horse_field, 10))] += File("KYOSOBA/" + pedigree + ".dat");
    }
    std::vector<std::string_view> rates = Records(File(f.rates), f.rate_length);
    ASSERT_EQ(rates.size(), list.size()) << f.rates << ": one record per line of the list";
    size_t with_horses = 0;
    for (size_t k = 0; k < list.size(); ++k) {
      const std::string& id = list[k];
      EXPECT_EQ(Field(rates[k], 0, f.key_width), id.substr(0, f.key_width)) << "record " << k + 1;
      EXPECT_EQ(Field(rates[k], f.rate_length - 2, 2), "\r\n") << "record " << k + 1;
      if (!IsSafeId(id)) continue;
      auto it = blocks.find(id);
      const std::string& want = it == blocks.end() ? std::string() : it->second;
      const std::string& got = File(std::string(f.blocks) + "/" + id + ".dat");
      EXPECT_TRUE(got == want) << id << ": " << Lines(got).size() / 29 << " blocks, not "
                               << Lines(want).size() / 29;
      with_horses += !want.empty();
      std::vector<int64_t> sums;
      std::vector<std::string_view> totals = Lines(File(std::string(f.totals) + "/" + id + ".dat"));
      ASSERT_EQ(totals.size(), 174u) << id;
      if (!SumBlocks(got, &sums)) continue;
      for (size_t i = 0; i < 174; ++i) {
        EXPECT_EQ(totals[i], std::to_string(sums[i])) << id << " item " << i + 1;
      }
    }
    EXPECT_GT(with_horses, 0u) << "no listed " << f.what << " has a horse";
  }
}

// ---- The female lines

TEST_F(RoadTest, FemaleLineFileHolds13LinesOf6ItemsPerMare) {
  SKIP_UNLESS_BUILT("breeding_horses");
  std::vector<std::string_view> mares;
  for (std::string_view r : Records(File("HN20200101NEW.dat"), kBreedingHorseRecordLength)) {
    if (Field(r, 200, 1) == "2") mares.push_back(r);
  }
  ASSERT_FALSE(mares.empty()) << "the breeding-horse master has no mare";
  std::vector<std::string_view> lines = Lines(File("FL20200101.dat"));
  ASSERT_EQ(lines.size(), 13 * mares.size());
  // A mare's own line holds her fields, the next one starts with her dam.
  const KeyPart own[] = {{11, 10}, {40, 36}, {196, 4}, {209, 20}, {229, 10}, {239, 10}};
  std::vector<std::string_view> items;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(QuotedItems(lines[i], &items) && items.size() == 6)
        << "line " << i + 1 << " is not 6 quoted items: " << lines[i];
    std::string_view mare = mares[i / 13];
    if (i % 13 == 0) {
      for (size_t c = 0; c < 6; ++c) {
        EXPECT_EQ(items[c], Field(mare, own[c].offset, own[c].width)) << "line " << i + 1;
      }
    } else if (i % 13 == 1) {
      EXPECT_EQ(items[0], Field(mare, 239, 10)) << "line " << i + 1;
    }
  }
}

// ---- A second run

// Every file of the road, from the raw files to the design files, is
// written again from the same inputs; the programs say the same.
TEST_F(RoadTest, SecondRunGivesTheSameFiles) {
  std::string error = road_->RunAll();
  ASSERT_TRUE(error.empty()) << error;
  Snapshot second = TakeSnapshot(road_->data());
  EXPECT_EQ(road_->steps_run().out, steps_->out);
  EXPECT_EQ(road_->window_run().out, window_->out);
  EXPECT_EQ(road_->category_run().out, category_->out);

  // The block files of numbers that some horse carries but the list lacks
  // are appended to and never emptied, so they hold each block twice now.
  std::set<std::string> growing;
  auto add_unlisted = [&](const char* folder, const std::vector<std::string>& list) {
    std::set<std::string> listed(list.begin(), list.end());
    for (const auto& [name, bytes] : *files_) {
      std::string prefix = std::string(folder) + "/";
      if (name.rfind(prefix, 0) != 0) continue;
      std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
      if (!listed.count(id)) growing.insert(name);
    }
  };
  if (Built("sire_stats")) add_unlisted("SHUBOBA", IdListOf(File("TITIHANNUM20200101.dat")));
  if (Built("second_dam_stats")) add_unlisted("HAHA", SecondDamNumbers(File("SK20200101.dat")));

  for (const auto& [name, bytes] : *files_) {
    auto it = second.find(name);
    ASSERT_NE(it, second.end()) << name << " is gone after the second run";
    if (growing.count(name)) {
      EXPECT_TRUE(it->second == bytes + bytes) << name << " did not take its blocks once more";
    } else {
      EXPECT_TRUE(it->second == bytes) << name << " differs after the second run";
    }
  }
  for (const auto& [name, bytes] : second) {
    EXPECT_TRUE(files_->count(name)) << name << " is new after the second run";
  }
}

}  // namespace
}  // namespace orvan
