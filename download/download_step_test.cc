#include "download/download_step.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/fault_injection_file_system.h"
#include "download/download_testing.h"
#include "jvlink/fake_jvlink.h"

namespace orvan {
namespace {

using download_testing::Opened;
using download_testing::PathFaultFileSystem;
using download_testing::Received;
using download_testing::SteppedProgressDialog;
using download_testing::Stored;

// How the fake logs JVOpen: the seven four-letter kinds run together, the start time and the
// option. The re-open after -403 must log the same text, since both go through CallJVOpen.
constexpr char kOpenCall[] = "JVOpen(TOKURACEDIFNBLDNSLOPYSCHHOSN,20200101000000,3)";
// In kRawRecordFiles order, because one index picks the name here, the layout and the counter. The
// first two letters are the record type. The HS file is left out, as it has no counter.
constexpr const char* kRawNames[] = {"RA20200101.dat", "SE20200101.dat", "UM20200101.dat",
                                     "HN20200101.dat", "KS20200101.dat", "SK20200101.dat",
                                     "CH20200101.dat", "BR20200101.dat", "BN20200101.dat"};

std::string TempRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_download_XXXXXX").string();
  EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
  return tmpl;
}

std::string ReadHost(const std::string& path) {
  std::string s;
  EXPECT_TRUE(FileSystem::Default()->ReadFile(path, &s).ok()) << path;
  return s;
}

// A failed ASSERT returns from this helper alone; the calling test is marked failed but runs on.
void WriteHost(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok()) << path;
  ASSERT_TRUE(f->Append(bytes).ok());
  ASSERT_TRUE(f->Close().ok());
}

// A read script: "RA:a" hands out Received("RA", "a"); "-1", "0", "-502"
// are results without a record; "-403:NAME" names the damaged file.
void Script(FakeJVLink* jv, const std::vector<std::string>& reads) {
  for (const std::string& r : reads) {
    // A leading minus or digit marks a bare result, so a type id must start with neither.
    // "-403:RACE0002.jvd" becomes the code -403 and the name that the step hands to
    // DeleteDownloadedFile.
    if (r[0] == '-' || std::isdigit(static_cast<unsigned char>(r[0]))) {
      const size_t colon = r.find(':');
      jv->AddReadResult(std::stoi(r.substr(0, colon)),
                        colon == std::string::npos ? "" : r.substr(colon + 1));
    } else {
      jv->AddRecord(Received(r.substr(0, 2), r.substr(3)), "RACE0001.jvd");
    }
  }
}

// What the file of type holds after the reads: the stored records of that
// type in arrival order (HS: the received lines).
std::string StoredOf(const std::string& type, const std::vector<std::string>& reads) {
  std::string all;
  for (const std::string& r : reads) {
    // Result codes such as "0" or "-502" match no type and add nothing, so a caller may pass a
    // script whole. HS lines are kept as received because the step does not cut or pad them.
    if (r.rfind(type + ":", 0) == 0)
      all += type == "HS" ? Received("HS", r.substr(3)) : Stored(Received(type, r.substr(3)));
  }
  return all;
}

// The calls of a run but JVRead and DownloadStatus.
std::vector<std::string> OtherCalls(const FakeJVLink& jv) {
  std::vector<std::string> out;
  for (const std::string& c : jv.calls()) {
    if (c != "JVRead" && c != "DownloadStatus") out.push_back(c);
  }
  return out;
}

class DownloadStepTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = TempRoot(); }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Host(const std::string& name) const { return root_ + "/" + name; }

  // What an earlier run left behind.
  void EarlierRun() {
    WriteHost(Host("RA20200101.dat"),
              Stored(Received("RA", "old1")) + Stored(Received("RA", "old2")));
    // KS is a type whose record is rebuilt field by field rather than copied, so both ways of
    // storing meet old data.
    WriteHost(Host("KS20200101.dat"), Stored(Received("KS", "old")));
    WriteHost(Host("HS20200101.dat"), Received("HS", "old"));
  }

  std::string root_;
};

enum class Dialog { kCompletes, kCancelled };

// The nine stored types, two market-sale lines and XX, a type the step drops: fourteen records and
// the end, hence 15 reads.
const std::vector<std::string> kMix = {"RA:r1", "SE:s1", "SE:s2", "UM:u1", "HN:h1",
                                       "KS:k1", "SK:k1", "CH:c1", "BR:b1", "BN:n1",
                                       "HS:m1", "XX:x1", "RA:r2", "HS:m2", "0"};
const std::vector<std::string> kPlainCalls = {"JVInit(UNKNOWN)", kOpenCall, "SessionClose"};

// Fields left out of a scenario keep the defaults here: no init error, no messages, all reads
// stored and files opened. Designated initializers must follow the declaration order, so a new
// field's place matters.
struct Scenario {
  const char* name;
  int32_t init_result = 0;
  FakeJVLink::OpenResult open;
  std::vector<FakeJVLink::OpenResult> reopens = {};
  std::vector<int32_t> statuses = {};  // download statuses the dialog sees
  Dialog dialog = Dialog::kCompletes;
  std::vector<std::string> reads;
  // The files hold the records of the first stored_reads reads (all when
  // -1); when they are never opened, no raw file exists.
  int stored_reads = -1;
  bool files_opened = true;
  std::vector<std::string> messages = {};
  std::vector<std::string> dialog_messages = {};
  std::vector<std::string> messages_before_dialog = {};  // handed to the dialog
  std::vector<std::string> calls = kPlainCalls;          // but JVRead and DownloadStatus
  // JVReadView calls, which the log lists as JVRead, with the one that ends the loop included:
  // -502 as the fourth read gives 4 and leaves the rest of the script unread.
  int reads_made = 0;
  int32_t download_count = 0;  // DownloadCount afterwards
};

TEST_F(DownloadStepTest, Scenarios) {
  // The read count decides whether to read, not how long: 0 stops before the files are opened, -1
  // opens them and closes them empty, and a positive count reads until a result ends the loop.
  // After -403 the session is closed and opened again without emptying the files, so RA:r2 follows
  // RA:r1. A failed download, unlike a cancelled one, still leads to the read. In the scenario
  // without a download the dialog is set to cancel, so showing it by mistake would upset the
  // result.
  const Scenario kScenarios[] = {
      {.name = "normal mix with an unknown type",
       .open = Opened(0, 14, 2),
       .statuses = {1, 2},
       .reads = kMix,
       .reads_made = 15,
       .download_count = 2},
      {.name = "-1 and -403 in the middle",
       .open = Opened(0, 9, 0),
       .reopens = {Opened(0, 5, 1)},
       .reads = {"RA:r1", "SE:s1", "HS:m1", "-1", "UM:u1", "-403:RACE0002.jvd", "RA:r2", "SE:s2",
                 "HS:m2", "UM:u2", "0"},
       .calls = {"JVInit(UNKNOWN)", kOpenCall, "DeleteDownloadedFile(RACE0002.jvd)", "SessionClose",
                 kOpenCall, "SessionClose"},
       .reads_made = 11,
       .download_count = 1},
      {.name = "a read failure keeps what was stored",
       .open = Opened(0, 9, 0),
       .reads = {"RA:r1", "SE:s1", "HS:m1", "-502", "RA:r2", "0"},
       .stored_reads = 4,
       .messages = {"JVReadエラー。 RC=-502"},
       .reads_made = 4},
      {.name = "a failed re-open after -403 ends the read",
       .open = Opened(0, 9, 0),
       .reopens = {Opened(-201, 0, 0)},
       .reads = {"RA:r1", "HS:m1", "-403:RACE0001.jvd", "RA:r2", "0"},
       .stored_reads = 3,
       .messages = {"JVOpenエラー。RC=-201"},
       .calls = {"JVInit(UNKNOWN)", kOpenCall, "DeleteDownloadedFile(RACE0001.jvd)", "SessionClose",
                 kOpenCall, "SessionClose"},
       .reads_made = 3},
      {.name = "a JVInit failure is shown and the step goes on",
       .init_result = -101,
       .open = Opened(0, 3, 0),
       .reads = {"RA:r1", "HS:m1", "0"},
       .messages = {"JVInitエラー。RC=-101"},
       .reads_made = 3},
      {.name = "a JVInit failure is shown before the dialog",
       .init_result = -5,
       .open = Opened(0, 3, 2),
       .statuses = {-1},
       .reads = {"RA:r1", "0"},
       .messages = {"JVInitエラー。RC=-5"},
       .dialog_messages = {"ダウンロード失敗。RC=-1"},
       .messages_before_dialog = {"JVInitエラー。RC=-5"},
       .reads_made = 2,
       .download_count = 2},
      {.name = "a JVOpen failure",
       .open = Opened(-202, 5, 3),
       .reads = {"RA:r1", "0"},
       .stored_reads = 0,
       .files_opened = false,
       .messages = {"JVOpenエラー。RC=-202"},
       .download_count = 3},
      {.name = "nothing to read",
       .open = Opened(0, 0, 0),
       .reads = {"RA:r1", "0"},
       .stored_reads = 0,
       .files_opened = false,
       .messages = {"該当するデータがありません。"}},
      {.name = "no download to wait for: no dialog (it would cancel)",
       .open = Opened(0, 2, 0),
       .dialog = Dialog::kCancelled,
       .reads = {"SE:s1", "0"},
       .reads_made = 2},
      {.name = "cancel",
       .open = Opened(0, 5, 4),
       .statuses = {0, 1},
       .dialog = Dialog::kCancelled,
       .reads = {"RA:r1", "HS:m1", "0"},
       .stored_reads = 0,
       .files_opened = false,
       .calls = {"JVInit(UNKNOWN)", kOpenCall, "DownloadCancel", "SessionClose"},
       .download_count = 4},
      {.name = "a failed download still reads",
       .open = Opened(0, 3, 4),
       .statuses = {1, -502},
       .reads = {"RA:r1", "0"},
       .dialog_messages = {"ダウンロード失敗。RC=-502"},
       .reads_made = 2,
       .download_count = 4},
      {.name = "a negative read count opens and closes the files",
       .open = Opened(0, -1, 0),
       .reads = {"RA:r1", "0"},
       .stored_reads = 0},
  };
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directory(root_);
    EarlierRun();
    FakeJVLink jv;
    jv.AddInitResult(sc.init_result);
    jv.AddOpenResult(sc.open);
    for (const auto& r : sc.reopens) jv.AddOpenResult(r);
    for (int32_t s : sc.statuses) jv.AddStatus(s);
    Script(&jv, sc.reads);
    DownloadState state;
    // Neither a count these scripts produce nor a dialog result the code sets: 7 reveals whether
    // the counters were written, and 5 whether the step reset dialog_result before showing the
    // dialog.
    state.record_counters.fill(7);
    state.dialog_result = 5;
    SteppedProgressDialog dialog(&jv, &state, sc.dialog == Dialog::kCancelled ? 1 : -1);

    DataDir dir(root_, FileSystem::Default());
    StepResult r = DownloadStep(dir, &jv, &state, dialog.Fn());

    // JV-Link errors do not make the step fail; they add messages, and the text stays the same.
    // File errors are what set failed.
    EXPECT_EQ(r.text, "終了");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.messages, sc.messages);
    EXPECT_EQ(dialog.dialog_messages, sc.dialog_messages);
    EXPECT_EQ(dialog.messages_before, sc.messages_before_dialog);
    EXPECT_EQ(OtherCalls(jv), sc.calls);
    EXPECT_EQ(jv.CallCount("JVRead"), static_cast<size_t>(sc.reads_made));
    // Mirrors the conditions in SetupDownload::Open. Only the first open counts: a re-open after
    // -403 may report a file to download, as Opened(0, 5, 1) does, and still shows no dialog.
    EXPECT_EQ(
        dialog.shown,
        sc.open.result >= 0 && sc.open.read_count != 0 && sc.open.download_count != 0 ? 1 : 0);
    if (dialog.shown) {
      EXPECT_EQ(state.dialog_result, sc.dialog == Dialog::kCancelled ? -1 : 0);
    }
    EXPECT_EQ(state.download_count, sc.download_count);

    std::vector<std::string> stored(sc.reads.begin(), sc.stored_reads < 0
                                                          ? sc.reads.end()
                                                          : sc.reads.begin() + sc.stored_reads);
    for (size_t i = 0; i < std::size(kRawNames); ++i) {
      const std::string type = std::string(kRawNames[i]).substr(0, 2);
      SCOPED_TRACE(kRawNames[i]);
      // The earlier run's records never survive.
      ASSERT_EQ(std::filesystem::exists(Host(kRawNames[i])), sc.files_opened);
      // The old files are deleted before JVOpen, but the counters are set only once the files are
      // opened, so a run that stops in between leaves no raw file and the untouched 7.
      if (!sc.files_opened) {
        EXPECT_EQ(state.record_counters[i], 7);
        continue;
      }
      const std::string expected = StoredOf(type, stored);
      EXPECT_EQ(ReadHost(Host(kRawNames[i])), expected);
      // Record n of the type is record n of its file.
      EXPECT_EQ(
          state.record_counters[i],
          static_cast<int32_t>(expected.size() / LayoutOf(kRawRecordFiles[i].type).stored_length));
    }
    // EmptyFiles creates this file even when nothing is read, so it is there in every scenario,
    // empty if no HS record was stored.
    EXPECT_EQ(ReadHost(Host("HS20200101.dat")), StoredOf("HS", stored));
    std::vector<std::string> names;
    ASSERT_TRUE(FileSystem::Default()->ListFiles(root_, &names).ok());
    EXPECT_EQ(names.size(), sc.files_opened ? 10u : 1u);
  }
}

TEST_F(DownloadStepTest, ASecondRunReplacesTheFirst) {
  DataDir dir(root_, FileSystem::Default());
  // One state for both runs, as the window keeps it: the first leaves RA at 2 and SE at 1, and the
  // second has to bring them to 1 and 0.
  DownloadState state;
  const std::vector<std::vector<std::string>> runs = {
      {"RA:a1", "RA:a2", "SE:a1", "HS:a1", "HS:a2", "0"}, {"RA:b1", "HS:b1", "0"}};
  for (const auto& reads : runs) {
    FakeJVLink jv;
    jv.AddOpenResult(Opened(0, 3, 0));
    Script(&jv, reads);
    StepResult r = DownloadStep(dir, &jv, &state, nullptr);
    EXPECT_EQ(r.text, "終了");
  }
  EXPECT_EQ(ReadHost(Host("RA20200101.dat")), StoredOf("RA", runs[1]));
  EXPECT_EQ(ReadHost(Host("SE20200101.dat")), "");
  EXPECT_EQ(ReadHost(Host("HS20200101.dat")), StoredOf("HS", runs[1]));
  EXPECT_EQ(state.record_counters[0], 1);
  EXPECT_EQ(state.record_counters[1], 0);
}

TEST_F(DownloadStepTest, AMissingDataDirectoryTouchesNothing) {
  const std::string missing = root_ + "/gone";
  DataDir dir(missing, FileSystem::Default());
  FakeJVLink jv;
  jv.AddOpenResult(Opened(0, 3, 0));
  Script(&jv, {"RA:r1", "0"});
  DownloadState state;
  StepResult r = DownloadStep(dir, &jv, &state, nullptr);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(missing), std::string::npos) << r.messages[0];
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.text.find("終了"), std::string::npos);
  EXPECT_TRUE(jv.calls().empty());
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// File failures during the read: the failing file takes no more records,
// every other file gets all of its own, the session is closed, and the
// first failure is named instead of "終了".
TEST_F(DownloadStepTest, FileFailuresDuringTheReadAreNamedAndTheReadGoesOn) {
  struct Case {
    const char* name;
    PathFaultFileSystem::Op op;
    const char* file;
    int os_error;
    uint64_t after_bytes = 0;  // bytes the disk takes before it is full
    size_t buffer = 1 << 20;   // write buffer of each file
    const char* error_text;
    int kept;  // records the failing file keeps; its counter says the same
  };
  const std::vector<std::string> reads = {"RA:r1", "SE:s1", "HS:m1", "SE:s2",
                                          "RA:r2", "HS:m2", "UM:u1", "0"};
  const size_t kOneRecord = 1;  // each record is written when it comes
  const Case kCases[] = {
      {.name = "a full disk at the first record of a file",
       .op = PathFaultFileSystem::kWrite,
       .file = "SE",
       .os_error = ENOSPC,
       .buffer = kOneRecord,
       .error_text = "No space left on device",
       .kept = 0},
      {.name = "a full disk at the second record",
       .op = PathFaultFileSystem::kWrite,
       .file = "SE",
       .os_error = ENOSPC,
       .after_bytes = 555,
       .buffer = kOneRecord,
       .error_text = "No space left on device",
       .kept = 1},
      {.name = "a full disk seen when the files close: the whole buffer is lost",
       .op = PathFaultFileSystem::kWrite,
       .file = "SE",
       .os_error = ENOSPC,
       .error_text = "No space left on device",
       .kept = 0},
      {.name = "a market-sale file that cannot be opened for appending",
       .op = PathFaultFileSystem::kOpenAppend,
       .file = "HS",
       .os_error = EACCES,
       .error_text = "Permission denied",
       .kept = 0},
      {.name = "a full disk at a market-sale line",
       .op = PathFaultFileSystem::kWrite,
       .file = "HS",
       .os_error = ENOSPC,
       .after_bytes = 200,
       .buffer = kOneRecord,
       .error_text = "No space left on device",
       .kept = 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directory(root_);
    const std::string failing = std::string(c.file) + "20200101.dat";
    PathFaultFileSystem fs(FileSystem::Default());
    fs.Fail(c.op, "/" + failing, c.os_error, c.after_bytes);
    DataDir dir(root_, &fs);
    FakeJVLink jv;
    jv.AddOpenResult(Opened(0, 7, 0));
    Script(&jv, reads);
    DownloadState state;
    StepResult r = DownloadStep(dir, &jv, &state, nullptr, c.buffer);

    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(Host(failing) + ": " + c.error_text), std::string::npos)
        << r.messages[0];
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.text.find("終了"), std::string::npos);
    EXPECT_NE(r.text.find(c.error_text), std::string::npos) << r.text;
    EXPECT_EQ(jv.CallCount("JVRead"), reads.size());
    EXPECT_EQ(jv.calls().back(), "SessionClose");
    for (const std::string type : {"RA", "SE", "UM", "HS"}) {
      SCOPED_TRACE(type);
      std::vector<std::string> kept;
      for (const std::string& rd : reads) {
        if (rd.rfind(type + ":", 0) == 0) kept.push_back(rd);
      }
      if (type == c.file) kept.resize(static_cast<size_t>(c.kept));
      EXPECT_EQ(ReadHost(Host(type + "20200101.dat")), StoredOf(type, kept));
      if (const int idx = RawRecordFileIndex(type); idx >= 0) {
        EXPECT_EQ(state.record_counters[static_cast<size_t>(idx)], static_cast<int>(kept.size()));
      }
    }
  }
}

// The ten files the step writes, in the order it tries them.
std::vector<std::string> WrittenNames() {
  std::vector<std::string> names(std::begin(kRawNames), std::end(kRawNames));
  names.push_back("HS20200101.dat");
  return names;
}

// Two records of every type the step keeps, mixed, and one it drops.
const std::vector<std::string> kTwoOfEach = {"RA:r1", "SE:s1", "UM:u1", "HN:h1", "KS:k1", "SK:k1",
                                             "CH:c1", "BR:b1", "BN:n1", "HS:m1", "XX:x1", "BN:n2",
                                             "BR:b2", "CH:c2", "SK:k2", "KS:k2", "HN:h2", "UM:u2",
                                             "SE:s2", "RA:r2", "HS:m2", "0"};

std::map<std::string, std::string> Contents(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    files[e.path().filename().string()] = ReadHost(e.path().string());
  }
  return files;
}

// The number of the n-th operation of the log that is one of ops on path
// (0 when there is none).
uint64_t OperationNumber(const std::vector<std::string>& log, std::vector<std::string> ops,
                         const std::string& path, int n) {
  for (size_t i = 0; i < log.size(); ++i) {
    for (const std::string& op : ops) {
      if (log[i] == op + " " + path && --n == 0) return i + 1;
    }
  }
  return 0;
}

// One download of kTwoOfEach through fs, each record written when it comes.
StepResult RunTwoOfEach(const DataDir& dir, FakeJVLink* jv, DownloadState* state) {
  jv->AddOpenResult(Opened(0, 21, 0));
  Script(jv, kTwoOfEach);
  return DownloadStep(dir, jv, state, nullptr, /*write_buffer_size=*/1);
}

// Each of the ten files that cannot be opened for writing stops the step
// before it deletes anything: JV-Link is not called, the directory stays
// byte for byte as it was (a file the try created is gone again), and the
// message names the file and the cause.
TEST_F(DownloadStepTest, AnUnwritableFileStopsTheStepBeforeAnythingIsDeleted) {
  for (const bool earlier_run : {true, false}) {
    for (const std::string& name : WrittenNames()) {
      SCOPED_TRACE(name + (earlier_run ? " after an earlier run" : " in an empty directory"));
      auto lay = [&] {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directory(root_);
        if (earlier_run) EarlierRun();
      };
      FaultInjectionFileSystem fs(FileSystem::Default());
      DataDir dir(root_, &fs);
      // A run without a fault finds the number of the file's first open.
      lay();
      fs.KeepLog(true);
      {
        FakeJVLink jv;
        DownloadState state;
        RunTwoOfEach(dir, &jv, &state);
      }
      const uint64_t open = OperationNumber(fs.log(), {"open"}, Host(name), 1);
      ASSERT_NE(open, 0u);

      lay();
      const std::map<std::string, std::string> before = Contents(root_);
      fs.Reset();
      fs.FailAt(open, EACCES);
      FakeJVLink jv;
      DownloadState state;
      StepResult r = RunTwoOfEach(dir, &jv, &state);
      EXPECT_EQ(fs.injected(), 1u);
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_NE(r.messages[0].find(Host(name) + ": Permission denied"), std::string::npos)
          << r.messages[0];
      EXPECT_TRUE(r.failed);
      EXPECT_EQ(r.text.find("終了"), std::string::npos);
      EXPECT_NE(r.text.find(Host(name)), std::string::npos) << r.text;
      EXPECT_TRUE(jv.calls().empty());
      EXPECT_EQ(Contents(root_), before);
    }
  }
}

// A write of one of the ten files that fails in the middle of the read
// costs that file its later records only: the read goes on, and every other
// file is byte for byte what a clean run writes.
TEST_F(DownloadStepTest, AWriteThatFailsMidReadLeavesTheOtherFilesWhole) {
  FaultInjectionFileSystem fs(FileSystem::Default());
  DataDir dir(root_, &fs);
  fs.KeepLog(true);
  FakeJVLink clean_jv;
  DownloadState clean_state;
  ASSERT_EQ(RunTwoOfEach(dir, &clean_jv, &clean_state).text, "終了");
  const std::vector<std::string> log = fs.log();
  const std::map<std::string, std::string> clean = Contents(root_);
  ASSERT_EQ(clean.size(), 10u);

  for (const std::string& name : WrittenNames()) {
    SCOPED_TRACE(name);
    // The second record's write: the first reached the file.
    const uint64_t second = OperationNumber(log, {"write", "append"}, Host(name), 2);
    ASSERT_NE(second, 0u);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directory(root_);
    fs.Reset();
    fs.FailAt(second, ENOSPC);
    FakeJVLink jv;
    DownloadState state;
    StepResult r = RunTwoOfEach(dir, &jv, &state);

    EXPECT_EQ(fs.injected(), 1u);
    EXPECT_EQ(jv.CallCount("JVRead"), clean_jv.CallCount("JVRead"));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(Host(name) + ": No space left on device (1 failure)"),
              std::string::npos)
        << r.messages[0];
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.text.find("終了"), std::string::npos);
    const std::map<std::string, std::string> now = Contents(root_);
    for (const auto& [file, bytes] : clean) {
      SCOPED_TRACE(file);
      ASSERT_EQ(now.count(file), 1u);
      if (file != name) {
        EXPECT_EQ(now.at(file), bytes);
        continue;
      }
      // Its first record alone (one of two, the same length).
      EXPECT_EQ(now.at(file), bytes.substr(0, bytes.size() / 2));
    }
    for (size_t i = 0; i < std::size(kRawNames); ++i) {
      EXPECT_EQ(state.record_counters[i], name == kRawNames[i] ? 1 : 2) << kRawNames[i];
    }
  }
}

// When a raw file cannot be deleted its old records stay, the new ones
// follow them, and the step says so instead of "終了".
TEST_F(DownloadStepTest, AFileThatCannotBeDeletedKeepsItsRecordsFirst) {
  EarlierRun();
  PathFaultFileSystem fs(FileSystem::Default());
  // Just the deletion fails; opening the file for appending still works, which lets the new
  // records land behind the old ones.
  fs.Fail(PathFaultFileSystem::kDelete, "/RA20200101.dat", EACCES);
  DataDir dir(root_, &fs);
  FakeJVLink jv;
  jv.AddOpenResult(Opened(0, 3, 0));
  Script(&jv, {"RA:r1", "KS:k1", "RA:r2", "0"});
  DownloadState state;
  StepResult r = DownloadStep(dir, &jv, &state, nullptr);
  EXPECT_EQ(ReadHost(Host("RA20200101.dat")),
            Stored(Received("RA", "old1")) + Stored(Received("RA", "old2")) +
                Stored(Received("RA", "r1")) + Stored(Received("RA", "r2")));
  // ReadAll starts the counter at the two records the file already holds, and the two new ones
  // bring it to 4.
  EXPECT_EQ(state.record_counters[0], 4);
  EXPECT_EQ(ReadHost(Host("KS20200101.dat")), Stored(Received("KS", "k1")));
  EXPECT_EQ(jv.CallCount("JVRead"), 4u);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(Host("RA20200101.dat") + ": Permission denied"), std::string::npos)
      << r.messages[0];
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace orvan
