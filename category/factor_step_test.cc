/*
 * Runs the factor step on files written into a temporary folder and compares the factor files,
 * messages and window state it leaves. Most tests pass stub calculators, whose texts show which
 * run a field was coded for and what the buffer held at that moment. One test uses the live
 * calculators without master files, and the last one compares the step with a plain
 * single-threaded version on generated horses. The fixture's window state lasts for a whole test,
 * so a second Run there starts from the buffer the first one left.
 */
#include "category/factor_step.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "category/calculator_testing.h"
#include "category/factor_record.h"
#include "category/master_files.h"
#include "category/speed_keys.h"
#include "common/record_file.h"
#include "common/testing/temp_dir.h"
#include "common/text_file.h"

namespace orvan {
namespace {

namespace stdfs = std::filesystem;

// A model row of one slot: its value and Agari, Pace and Soha weights.
struct ModelRow {
  int slot;
  std::string value;
  float agari, pace, soha;
};

// Loads surface s of *model from the rows given (slots in ascending order).
void LoadModel(CategoryModel* model, Surface s, const std::vector<ModelRow>& rows = {}) {
  // File 0 holds one count per slot, zeros included; files 1 to 4 hold the values and the three
  // weights without any slot number. Rows can therefore only be matched to slots through the
  // counts, which is why they must come in slot order: rows of slots 1, 1 and 4 give the counts 2,
  // 0, 0, 1, 0 and so on.
  std::array<std::string, kModelFileCount> files, names;
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    int count = 0;
    for (const ModelRow& r : rows) count += r.slot == k;
    files[0] += std::to_string(count) + "\r\n";
  }
  char number[64];
  for (const ModelRow& r : rows) {
    files[1] += "\"" + r.value + "\"\r\n";
    // Nine significant digits are enough for a float to read back as the same float.
    std::snprintf(number, sizeof number, "%.9g\r\n", r.agari);
    files[2] += number;
    std::snprintf(number, sizeof number, "%.9g\r\n", r.pace);
    files[3] += number;
    std::snprintf(number, sizeof number, "%.9g\r\n", r.soha);
    files[4] += number;
  }
  for (int f = 0; f < kModelFileCount; ++f) names[f] = "model" + std::to_string(f);
  // A failing ASSERT here leaves only LoadModel, not the test that called it; the test goes on
  // with the failure recorded.
  ASSERT_TRUE(model->ParseSurface(s, files, names).ok());
  ASSERT_TRUE(model->loaded(s));
}

// ---- Stub calculators: each writes where it stands, the buffer readers
// keep what they saw.

std::vector<std::string> g_seen_by_17, g_seen_by_29;

// The position in the text tells which run a field was coded for, so a text left over from another
// run can be recognised.
CalcResult StubKey(const CalcContext& c) { return "k" + NumberText(c.pos); }
CalcResult StubSlot(const CalcContext& c) { return "p" + NumberText(c.pos); }
// Run positions repeat from horse to horse; the pedigree number tells the horses apart in the
// written records.
CalcResult StubHorse(const CalcContext& c) {
  return std::string(FieldBytes(c.current(), ex::kPedigreeNumber));
}
// Fails on the second run, when the buffer already holds the first run's "p1" in this field, so a
// missing overwrite would show.
CalcResult StubFailsAt2(const CalcContext& c) {
  if (c.pos == 2) return std::nullopt;
  return StubSlot(c);
}
// Stores a copy, because the step goes on changing the buffer after the call. The global vector
// needs no lock: the step calls the buffer readers only on the thread that called FactorStep, in
// record order.
CalcResult Stub17(const CalcContext& c) {
  g_seen_by_17.emplace_back(c.factor_buffer);
  return "r" + NumberText(c.pos);
}
CalcResult Stub29(const CalcContext& c) {
  g_seen_by_29.emplace_back(c.factor_buffer);
  return "q" + NumberText(c.pos);
}

// Index i is slot + 2, since the three keys take 0 to 2. The list of master files stays empty, so
// the step loads none of them and adds no message about missing ones.
FactorCalculators Stubs() {
  FactorCalculators calcs;
  calcs.fns.fill(StubSlot);
  calcs.fns[0] = calcs.fns[1] = StubKey;
  calcs.fns[2] = nullptr;  // a key that is not there: seven blanks
  calcs.fns[2 + 5] = StubFailsAt2;
  calcs.fns[2 + 17] = Stub17;
  calcs.fns[2 + 21] = StubHorse;
  calcs.fns[2 + 29] = Stub29;
  return calcs;
}

class FactorStepTest : public TempDirTest {
 protected:
  // Prepares what the step demands before it opens its output: the folder of expanded files and a
  // loaded model for the surface. The models have no rows. The two recorded-buffer vectors are
  // globals that outlive the fixture, so they are emptied for every test.
  void SetUp() override {
    TempDirTest::SetUp();
    stdfs::create_directory(P("UMAGOTOEXSETUP"));
    stdfs::create_directory(P("OPTION1N"));
    for (const SurfaceDef& s : kSurfaces) LoadModel(&state_.model, s.surface);
    g_seen_by_17.clear();
    g_seen_by_29.clear();
  }

  void PutHorse(const std::string& id, const std::vector<std::string>& runs) {
    Put("UMAGOTOEXSETUP/" + id + "EX.dat", JoinRuns(runs));
  }
  void PutList(Surface s, const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += "\"" + id + "\"\r\n";
    Put(std::string(SurfaceDefOf(s).factor_list), text);
  }
  // Cuts the factor file into records. A size that is no multiple of the record length is reported
  // as a failure, and the incomplete tail is left out of the result.
  std::vector<std::string> Records(Surface s) {
    std::string bytes = Get(std::string(SurfaceDefOf(s).factor_file));
    EXPECT_EQ(bytes.size() % kFactorRecordLength, 0u);
    std::vector<std::string> records;
    for (size_t at = 0; at + kFactorRecordLength <= bytes.size(); at += kFactorRecordLength) {
      records.push_back(bytes.substr(at, kFactorRecordLength));
    }
    return records;
  }
  StepResult Run(Surface s, const FactorCalculators& calcs = Stubs(), int threads = 2) {
    StepContext ctx;
    ctx.dir = &dir_;
    return FactorStep(ctx, s, &state_, calcs, threads);
  }

  DataDir dir_{path(), FileSystem::Default()};
  // Plays the part of the window: factor_buffer, record_counter and factor_list stay here between
  // calls of Run. GoogleTest makes a new fixture for each test, so each test begins with a new
  // window.
  CategoryWindowState state_;
};

// Drops the blanks that pad the field on the right. For an all-blank field find_last_not_of gives
// npos, npos + 1 wraps to 0, and the result is the empty string.
std::string Field(std::string_view record, int slot) {
  std::string text(FactorFieldText(record, slot));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Each case changes a few fields of the default run, which passes all four tests for turf, as the
// first case shows. Dirt and steeplechase cases must therefore also set a track code of their
// surface, or test D would drop the run whatever the case is about.
TEST_F(FactorStepTest, RunsKeptByTheFourTests) {
  struct Case {
    const char* rule;
    Surface surface;
    std::vector<RunField> run;
    bool kept;
  };
  const Surface kTurf = Surface::kTurf, kDirt = Surface::kDirt, kSteeple = Surface::kSteeplechase;
  // The cases sit on both sides of each limit. January 2020 gives 202001, above 202000, while
  // December 2019 gives 201912. A gap of "+059" is read from its second character as 59, below
  // turf's 60; "+060" gives 60 and fails; "-123" gives 123 and fails too, as the sign is skipped.
  const std::vector<Case> kCases = {
      {"A: January 2020 is above 202000", kTurf, {}, true},
      {"A: December 2019 is not", kTurf, {{ex::kYear, "2019"}, {ex::kMonthDay, "1231"}}, false},
      {"A: a year that is no number lets the run pass", kTurf, {{ex::kYear, "20x0"}}, true},
      {"A: no race time (SohaKey 0000000)", kTurf, {{ex::kRunTime, "    "}}, false},
      {"A: a race time of 0", kTurf, {{ex::kRunTime, "0000"}}, false},
      {"A: a SohaKey that cannot be computed lets even 2019 pass",
       kTurf,
       {{ex::kYear, "2019"}, {ex::kRunTime, "1a45"}},
       true},
      {"B: turf +059 is below 6.0 s", kTurf, {{ex::kTimeGap, "+059"}}, true},
      {"B: turf +060 is not", kTurf, {{ex::kTimeGap, "+060"}}, false},
      {"B: the sign is not looked at: -123 is 12.3 s", kTurf, {{ex::kTimeGap, "-123"}}, false},
      {"B: blanks read 0", kTurf, {{ex::kTimeGap, "    "}}, true},
      {"B: dirt +069", kDirt, {{ex::kTimeGap, "+069"}, {ex::kTrackCode, "24"}}, true},
      {"B: dirt +070", kDirt, {{ex::kTimeGap, "+070"}, {ex::kTrackCode, "24"}}, false},
      {"B: steeplechase +099", kSteeple, {{ex::kTimeGap, "+099"}, {ex::kTrackCode, "51"}}, true},
      {"B: steeplechase +100", kSteeple, {{ex::kTimeGap, "+100"}, {ex::kTrackCode, "51"}}, false},
      {"C: course 10", kTurf, {{ex::kCourseCode, "10"}}, true},
      {"C: course 11", kTurf, {{ex::kCourseCode, "11"}}, false},
      {"C: blank course", kTurf, {{ex::kCourseCode, "  "}}, false},
      {"D: track 0 counts as turf", kTurf, {{ex::kTrackCode, "00"}}, true},
      {"D: turf up to 22", kTurf, {{ex::kTrackCode, "22"}}, true},
      {"D: 23 is dirt", kTurf, {{ex::kTrackCode, "23"}}, false},
      {"D: dirt from 23", kDirt, {{ex::kTrackCode, "23"}}, true},
      {"D: dirt up to 29", kDirt, {{ex::kTrackCode, "29"}}, true},
      {"D: 22 is not dirt", kDirt, {{ex::kTrackCode, "22"}}, false},
      {"D: 50 is not steeplechase", kSteeple, {{ex::kTrackCode, "50"}}, false},
      {"D: steeplechase from 51", kSteeple, {{ex::kTrackCode, "51"}}, true},
      {"D: steeplechase up to 59", kSteeple, {{ex::kTrackCode, "59"}}, true},
      {"D: 60 is not", kSteeple, {{ex::kTrackCode, "60"}}, false},
      {"D: a track code that is no number is not stored", kTurf, {{ex::kTrackCode, "1a"}}, false},
      {"D: a blank track code", kTurf, {{ex::kTrackCode, "  "}}, false},
  };
  for (const Case& c : kCases) {
    PutHorse("2017100001", {TestRun(c.run)});
    PutList(c.surface, {"2017100001"});
    // The stub table has no SohaKey calculator, yet test A still works on the real key, because
    // the step's filter calls SohaKey directly and not through the table.
    StepResult r = Run(c.surface);
    // The completion text is expected for dropped runs as well: a factor file without records is
    // no failure.
    EXPECT_EQ(r.text, SurfaceDefOf(c.surface).factor_done) << c.rule;
    EXPECT_EQ(Records(c.surface).size(), c.kept ? 1u : 0u) << c.rule;
  }
}

// The three runs are identical, so differences between the records come from the run position in
// the stub texts and from what the buffer carried over.
TEST_F(FactorStepTest, FieldsFilledInRecordOrderOverTheLiveBuffer) {
  PutHorse("2017100001", {TestRun(), TestRun(), TestRun()});
  PutList(Surface::kTurf, {"2017100001"});
  StepResult r = Run(Surface::kTurf);
  ASSERT_EQ(r.text, "芝終わり");
  std::vector<std::string> records = Records(Surface::kTurf);
  ASSERT_EQ(records.size(), 3u);

  // A new window: the buffer readers of the first record see NUL bytes after
  // their slot.
  ASSERT_EQ(g_seen_by_17.size(), 3u);
  // The recorded buffers are indexed by record below, so one call per kept run is checked first.
  ASSERT_EQ(g_seen_by_29.size(), 3u);
  const StoredField s17 = FactorSlotOf(17).field, s29 = FactorSlotOf(29).field;
  // The range begins at slot 17's own offset: the calculator is called before its text is put, so
  // its own field is still untouched too.
  EXPECT_EQ(g_seen_by_17[0].substr(s17.offset),
            std::string(kFactorRecordLength - s17.offset, '\0'));
  EXPECT_EQ(g_seen_by_29[0].substr(s29.offset),
            std::string(kFactorRecordLength - s29.offset, '\0'));
  for (size_t k = 1; k < 3; ++k) {
    const std::string now = records[k], before = records[k - 1];
    // Slot 17 sees this run's keys and slots 1 to 16, and the last record
    // from its own slot on; slot 29 the same around slot 29.
    EXPECT_EQ(g_seen_by_17[k].substr(0, s17.offset), now.substr(0, s17.offset));
    EXPECT_EQ(g_seen_by_17[k].substr(s17.offset), before.substr(s17.offset));
    EXPECT_EQ(g_seen_by_29[k].substr(0, s29.offset), now.substr(0, s29.offset));
    EXPECT_EQ(g_seen_by_29[k].substr(s29.offset), before.substr(s29.offset));
  }
  // Texts are padded with blanks to the field's width, here "k2" to seven characters.
  EXPECT_EQ(FieldBytes(records[1], kAgariKeyField), "k2     ");
  EXPECT_EQ(FieldBytes(records[1], kSohaKeyField), "       ");  // no calculator: blanks
  EXPECT_EQ(Field(records[1], 17), "r2");
  EXPECT_EQ(Field(records[1], 29), "q2");
  EXPECT_EQ(Field(records[0], 5), "p1");
  // A failing calculator leaves blanks, not the last record's text.
  EXPECT_EQ(FactorFieldText(records[1], 5), "     ");
  EXPECT_EQ(Field(records[2], 5), "p3");
  EXPECT_EQ(records[2].substr(197), "\r\n");
  // The window's buffer keeps the last record after the step; the next step starts from it.
  EXPECT_EQ(state_.factor_buffer, records[2]);
  EXPECT_EQ(state_.record_counter, 3);
}

// Two steps on one window: the first dirt record must see the turf record from slot 17 on, not NUL
// characters.
TEST_F(FactorStepTest, BufferCarriedFromTurfStepIntoDirtStep) {
  PutHorse("2017100001", {TestRun()});
  // Track code 24 brings the run into the dirt range; the default run would be dropped by test D.
  PutHorse("2017100002", {TestRun({{ex::kTrackCode, "24"}, {ex::kPedigreeNumber, "2017100002"}})});
  PutList(Surface::kTurf, {"2017100001"});
  PutList(Surface::kDirt, {"2017100002"});
  ASSERT_EQ(Run(Surface::kTurf).text, "芝終わり");
  const std::string turf = Records(Surface::kTurf).at(0);
  ASSERT_EQ(Run(Surface::kDirt).text, "ダート終わり");
  // One call from the turf step and one from the dirt step, so index 1 below is the dirt record.
  ASSERT_EQ(g_seen_by_17.size(), 2u);
  const StoredField s17 = FactorSlotOf(17).field;
  EXPECT_EQ(g_seen_by_17[1].substr(s17.offset), turf.substr(s17.offset));
  // Slot 21 lies outside the buffer readers and must come from the dirt horse, which shows that
  // the record was newly coded and not just carried over.
  EXPECT_EQ(Field(Records(Surface::kDirt).at(0), 21), "2017100002");
}

TEST_F(FactorStepTest, RecordNumbersWithoutGapsInListOrder) {
  // Runs 2 of A is of 2019; B has no file; A is listed twice; C's id cannot
  // name a file.
  PutHorse("2017100001",
           {TestRun(), TestRun({{ex::kYear, "2019"}}), TestRun({{ex::kMonthDay, "0201"}})});
  PutHorse("2017100003", {TestRun({{ex::kPedigreeNumber, "2017100003"}})});
  PutList(Surface::kTurf, {"2017100001", "2017100002", "2017100001", "../../etc", "2017100003"});
  // Five records take 995 bytes. If the old 5000 bytes were not cut off, the size check in Records
  // would fail, as 5000 is 25 more than a multiple of 199.
  Put("SIBAITEM202001N2024.dat", std::string(5000, 'x'));  // an earlier, longer file
  StepResult r = Run(Surface::kTurf, Stubs(), 1);
  EXPECT_EQ(r.text, "芝終わり");
  // The refused id is the only message: the horse without a file is no failure and is passed over
  // in silence.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("1 id refused"), std::string::npos) << r.messages[0];
  std::vector<std::string> records = Records(Surface::kTurf);
  std::vector<std::string> got;
  for (const std::string& rec : records) got.push_back(Field(rec, 21) + "/" + Field(rec, 1));
  // The number after "p" is the position in the horse's own file, so a dropped run leaves a gap
  // there (1, then 3) but none in the factor file. The records per list item are 2, 0, 2, 0 and 1,
  // five in all.
  EXPECT_EQ(got, (std::vector<std::string>{"2017100001/p1", "2017100001/p3", "2017100001/p1",
                                           "2017100001/p3", "2017100003/p1"}));
  EXPECT_TRUE(stdfs::exists(P("UMAGOTOEXSETUP/2017100002EX.dat")));  // created empty
  EXPECT_EQ(stdfs::file_size(P("UMAGOTOEXSETUP/2017100002EX.dat")), 0u);
  // The window's list keeps the refused id, so its size is that of the list file, not the number
  // of horses coded.
  EXPECT_EQ(state_.factor_list.size(), 5u);
  EXPECT_EQ(state_.record_counter, 5);
}

// The step opens the factor file with truncation before it reads the list, so the old 199 bytes
// are gone even though the list turns out to be missing.
TEST_F(FactorStepTest, MissingListGivesAnEmptyFileAndAMessage) {
  Put("SHOGITEM202001N2024.dat", std::string(199, 'x'));
  StepResult r = Run(Surface::kSteeplechase);
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.text, "障害終わり");
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("SHOG202001N.dat"), std::string::npos) << r.messages[0];
  EXPECT_EQ(stdfs::file_size(P("SHOGITEM202001N2024.dat")), 0u);
  // An empty list is no failure.
  PutList(Surface::kSteeplechase, {});
  EXPECT_EQ(Run(Surface::kSteeplechase).text, "障害終わり");
}

TEST_F(FactorStepTest, SurfaceWithoutModelRefusesAndTouchesNothing) {
  CategoryModel empty;
  // SetUp has loaded all three surfaces, so the whole model is replaced and only turf is loaded
  // again, which leaves dirt unloaded.
  state_.model = std::move(empty);
  LoadModel(&state_.model, Surface::kTurf);
  PutList(Surface::kDirt, {"2017100001"});
  Put("DIRTITEM202001N2024.dat", "old");
  StepResult r = Run(Surface::kDirt);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  // The name in the message is put together from the surface's model_name, as no file of the dirt
  // model has been recorded as failed.
  EXPECT_NE(r.messages[0].find("KV7DirtTotalData201401N2018.dat"), std::string::npos)
      << r.messages[0];
  // The model is checked before anything is opened: the old output keeps its bytes and the listed
  // horse's missing file is not created.
  EXPECT_EQ(Get("DIRTITEM202001N2024.dat"), "old");
  EXPECT_FALSE(stdfs::exists(P("UMAGOTOEXSETUP/2017100001EX.dat")));
}

TEST_F(FactorStepTest, MissingFolderRefuses) {
  // The folder is still empty here, which std::filesystem::remove requires of a directory.
  stdfs::remove(P("UMAGOTOEXSETUP"));
  PutList(Surface::kTurf, {"2017100001"});
  StepResult r = Run(Surface::kTurf);
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(stdfs::exists(P("SIBAITEM202001N2024.dat")));
}

TEST_F(FactorStepTest, MissingMasterFilesAreNamedAfterTheCompletionText) {
  // One coded record is needed: with a record counter of 0 the step leaves out the messages about
  // missing statistics.
  PutHorse("2017100001", {TestRun()});
  PutList(Surface::kTurf, {"2017100001"});
  StepResult r = Run(Surface::kTurf, LiveFactorCalculators());
  EXPECT_EQ(r.text, "芝終わり");
  std::string all;
  // The messages are joined, so the test does not depend on the order in which the files are
  // named.
  for (const std::string& m : r.messages) all += m + "\n";
  for (std::string_view f :
       {"KISHUSEISEI.dat", "CHOKYOSEISEI.dat", "KYOSOBA.dat", "STALLION.dat"}) {
    EXPECT_NE(all.find(f), std::string::npos) << f << " in " << all;
  }
  const std::string record = Records(Surface::kTurf).at(0);
  EXPECT_EQ(Field(record, 7), "11");  // the jockey default
  EXPECT_EQ(Field(record, 1), "2020");
  EXPECT_FALSE(stdfs::exists(P("KISHUSEISEI.dat")));  // looked up, not created
}

TEST_F(FactorStepTest, UnreadableExpandedFileIsAFailure) {
  PutHorse("2017100001", {TestRun()});
  // A directory under the file's name exists but cannot be read as a file, so the step reports a
  // failure instead of creating an empty file. It is listed first, so the record of the second
  // horse shows that the step went on.
  stdfs::create_directory(P("UMAGOTOEXSETUP/2017100002EX.dat"));
  PutList(Surface::kTurf, {"2017100002", "2017100001"});
  StepResult r = Run(Surface::kTurf);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("2017100002EX.dat"), std::string::npos) << r.messages[0];
  EXPECT_EQ(Records(Surface::kTurf).size(), 1u);  // the other horse still coded
}

// ---- The step against the literal algorithm: every calculator reading the
// horse's file and opening the master files anew, one run and one
// calculator after the other over one buffer.

class Lcg {
 public:
  // Returns a number from 0 to n - 1; n must not be 0. The state wraps modulo 2^64, which is
  // defined for unsigned numbers. The shift keeps the upper 31 bits, because the low bits of such
  // a generator repeat after short periods.
  uint32_t Next(uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33) % n;
  }
  std::string Pick(std::initializer_list<std::string_view> texts) {
    return std::string(texts.begin()[Next(static_cast<uint32_t>(texts.size()))]);
  }
  // Pads with zeros on the left: width 3 and a draw of 45 give "045". A longer number is returned
  // uncut and would shift the fields after it, so below must not exceed 10 to the power of width.
  std::string Digits(int width, uint32_t below) {
    std::string t = std::to_string(Next(below));
    return std::string(static_cast<size_t>(width) - std::min(t.size(), size_t(width)), '0') + t;
  }

 private:
  // A fixed seed, so a failure can be repeated.
  uint64_t state_ = 20200105;
};

// Returns the factor file the step should write, built without threads or kept data. The four
// tests are written out here a second time, but SohaKey, the number parsers and the calculators
// are the step's own, so a match speaks for order, buffer contents and loading, not for the codes
// themselves. The buffer is the caller's and carries over from one surface to the next.
std::string LiteralFactorFile(const DataDir& dir, Surface s, const CategoryWindowState& state,
                              std::string* buffer) {
  const SurfaceDef& def = SurfaceDefOf(s);
  FileSystem* fs = dir.fs();
  TextFileReader list;
  std::string out;
  if (!list.Open(fs, dir.Path(std::string("C:\\ORVANPROJECT\\") + std::string(def.factor_list)))
           .ok()) {
    return out;
  }
  while (!list.AtEnd()) {
    std::string_view id;
    EXPECT_TRUE(list.ReadItem(&id).ok());
    std::unique_ptr<RecordFile> file;
    // The open is expected to succeed for listed horses without a file as well.
    EXPECT_TRUE(RecordFile::Open(
                    fs, dir.Path("C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\" + std::string(id) + "EX.dat"),
                    kExpandedRunRecordLength, &file)
                    .ok());
    int64_t n = 0;
    EXPECT_TRUE(file->Count(&n).ok());
    for (int32_t pos = 1; pos <= n; ++pos) {
      std::string run;
      EXPECT_TRUE(file->Read(pos, &run).ok());
      // The year takes the four characters from offset 11, so the month is the two at offset 15.
      std::optional<int32_t> month =
          AsInt32(std::string(FieldBytes(run, ex::kYear)) + std::string(run.substr(15, 2)));
      CalcResult soha = SohaKey(run);
      // The step's test A turned round: a month or SohaKey that cannot be evaluated lets the run
      // pass.
      bool a = !month || !soha || (*month > 202000 && *soha != "0000000");
      // Offset 741 is the second character of the time gap, just after the sign.
      bool b = ValueOf(run.substr(741, 3)) < def.time_gap_limit;
      std::string course(FieldBytes(run, ex::kCourseCode));
      // Text order equals number order for the two-digit codes used here: "12" is above "10" and
      // is dropped.
      bool c = course.size() == 2 && course >= "01" && course <= "10" &&
               (course[0] == '0' || course == "10");
      std::optional<int32_t> track = AsInt16(FieldBytes(run, ex::kTrackCode));
      bool d = track && *track >= def.track_min && *track <= def.track_max;
      if (!(a && b && c && d)) continue;
      FactorCalculators calcs = LiveFactorCalculators();
      for (int i = 0; i < kFactorCalculatorCount; ++i) {
        std::string bytes, r;
        for (int64_t j = 1; j <= n; ++j) {
          EXPECT_TRUE(file->Read(j, &r).ok());
          bytes += r;
        }
        // The calculator gets the horse's whole file and a position, not just the current run.
        HorseRuns runs(bytes);
        // A new object for every calculator, so nothing loaded for one lookup can reach the next.
        MasterFiles masters(&dir);
        CalcContext ctx;
        ctx.runs = &runs;
        ctx.pos = pos;
        // Every calculator is shown the live buffer here, while the step gives it only to slots 17
        // and 29. The files agree only as long as no other calculator reads it.
        ctx.factor_buffer = *buffer;
        ctx.masters = &masters;
        ctx.model = &state.model;
        ctx.female_lines = &state.female_lines;
        ctx.dir = &dir;
        CalcResult text = calcs.fns[i] ? calcs.fns[i](ctx) : std::nullopt;
        StoredField f = i == 0   ? kAgariKeyField
                        : i == 1 ? kPaceKeyField
                        : i == 2 ? kSohaKeyField
                                 : FactorSlotOf(i - 2).field;
        // Putting each text before the next calculator runs is what lets slot 17 see this run's
        // earlier fields and the last record's later ones.
        PutFactorField(buffer, f, text ? *text : std::string());
      }
      buffer->replace(197, 2, "\r\n");
      out += *buffer;
    }
  }
  return out;
}

TEST_F(FactorStepTest, SameFilesAsTheLiteralAlgorithm) {
  Lcg rng;
  // Only 01001 and 01003 get a jockey record below, only 02001 a trainer record and only the first
  // two sires a stallion record, so lookups that find nothing are covered too.
  const std::vector<std::string> jockeys = {"01001", "01002", "01003", "00000", "01004"};
  const std::vector<std::string> trainers = {"02001", "02002", "     "};
  const std::vector<std::string> sires = {"3000000001", "3000000002", "0000000000", "3000000003"};
  std::vector<std::string> ids;
  for (int h = 0; h < 14; ++h) {
    char id[16];
    std::snprintf(id, sizeof id, "20171%05d", h);
    ids.push_back(id);
    // Horses 6 and 13 stay in the list without a file.
    if (h % 7 == 6) continue;  // no file
    std::vector<std::string> runs;
    const int n = 1 + static_cast<int>(rng.Next(9));
    int day = 0;
    for (int j = 0; j < n; ++j) {
      // The day count only grows, so year and month never go back from run to run, though the day
      // of the month may. A count of 400 gives 2019 + 1 = 2020, month 1 + 40 / 30 = 2 and day 1 +
      // 8 = 9. Counts below 360 fall in 2019, which test A drops.
      day += 7 + static_cast<int>(rng.Next(120));
      int year = 2019 + day / 360, month = 1 + (day % 360) / 30, dom = 1 + day % 28;
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, dom);
      // The codes cover all three surfaces, so one horse's file can give records to several factor
      // files.
      const std::string track = rng.Pick({"11", "17", "22", "23", "24", "51", "00", "10", "29"});
      runs.push_back(TestRun({
          {ex::kPedigreeNumber, id},
          {ex::kYear, std::string_view(date, 4)},
          {ex::kMonthDay, std::string_view(date + 4, 4)},
          {ex::kTrackCode, track},
          {ex::kCourseCode, rng.Pick({"05", "06", "10", "01", "12"})},
          {ex::kAbnormalityCode, rng.Pick({"0", "0", "0", "1"})},
          {ex::kTimeGap, rng.Pick({"+005", "+000", "-003", "+031", "    ", "+058", "+072"})},
          {ex::kArrivalOrder, rng.Pick({"01", "02", "05"})},
          {ex::kWinOdds, rng.Pick({"0045", "0000", "0123", "1999"})},
          {ex::kPrizeMoney, rng.Pick({"00000000", "00001000", "00520000"})},
          {ex::kJockeyCode, jockeys[rng.Next(5)]},
          {ex::kTrainerCode, trainers[rng.Next(3)]},
          {kTestSireNumber, sires[rng.Next(4)]},
          {ex::kLast3fTime, rng.Pick({"345", "360", "   ", "128"})},
          {ex::kRunTime, rng.Pick({"1345", "2001", "1100", "0000"})},
          {ex::kDistance, rng.Pick({"1600", "2000", "1200", "3000"})},
          {ex::kBodyWeight, rng.Digits(3, 600)},
          {ex::kTurfGoing, rng.Pick({"1", "2", "3", "4", " "})},
          {ex::kDirtGoing, rng.Pick({"1", "2", "3", "4"})},
      }));
    }
    PutHorse(id, runs);
  }
  // Masters with duplicate keys; the first is the one found.
  std::string jockey_file, trainer_file, horse_file, sire_file;
  // Six digits from 000000 to 100000, the full width of a rate field.
  auto rate = [&] { return rng.Digits(6, 100001); };
  // The second pass writes the same keys with newly drawn rates, so a lookup that took the later
  // record would generally give other codes.
  for (int copy = 0; copy < 2; ++copy) {
    for (const std::string& j : {std::string("01001"), std::string("01003")}) {
      std::string r(121, ' ');
      r.replace(0, 5, j);
      r.replace(29, 18, rate() + rate() + rate());
      jockey_file += r;
    }
    std::string t(121, ' ');
    t.replace(0, 5, "02001");
    t.replace(29, 18, rate() + rate() + rate());
    trainer_file += t;
    // Every second horse gets a record; the others exercise the lookup that finds none.
    for (size_t h = 0; h < ids.size(); h += 2) {
      std::string r(228, ' ');
      r.replace(0, 10, ids[h]);
      r.replace(10, 6, rate());
      r.replace(
          22, 30,
          rng.Digits(6, 40) + rng.Digits(6, 9) + rng.Digits(9, 900000) + rng.Digits(9, 90000));
      // The 25th rate ends at 70 + 144 + 6 = 220, inside the 228-byte record. A replace past the
      // end would lengthen the record and shift those after it.
      for (int g = 1; g <= 25; ++g) r.replace(70 + 6 * (g - 1), 6, rate());
      horse_file += r;
    }
    for (const std::string& s : {sires[0], sires[1]}) {
      std::string r(402, ' ');
      r.replace(0, 10, s);
      r.replace(34, 39,
                rng.Digits(6, 900) + rng.Digits(6, 90) + rng.Digits(9, 9000000) +
                    rng.Digits(9, 900000) + rng.Digits(9, 9000000));
      for (int g = 1; g <= 25; ++g) r.replace(82 + 6 * (g - 1), 6, rate());
      sire_file += r;
    }
  }
  Put("KISHUSEISEI.dat", jockey_file);
  Put("CHOKYOSEISEI.dat", trainer_file);
  Put("OPTION1N/KYOSOBA.dat", horse_file);
  Put("OPTION1N/STALLION.dat", sire_file);
  // A model in which some of the codes weigh, so the residuals vary.
  for (const SurfaceDef& s : kSurfaces) {
    LoadModel(&state_.model, s.surface,
              {{1, "2020     ", 50, 40, 1},
               {1, "2019     ", 45, 38, 1},
               {4, "550 ", 5, 8, 1},
               {9, "001", 3, 7, 1},
               {9, "002", 2, 6.5f, 1},
               {17, "10  ", 1, 1, 1},
               {26, "0099", 2, 3, 1},
               {29, "10    ", 2, 1, 1}});
  }
  // More items than one batch of horses, so the buffer crosses batches.
  std::vector<std::string> list;
  // 5 and 14 have no common factor, so any 14 items in a row name every horse once, and
  // neighbouring items are different horses. The buffer is thus handed from one horse to another
  // all along the list.
  for (int k = 0; k < 600; ++k) list.push_back(ids[(k * 5) % ids.size()]);
  for (const SurfaceDef& s : kSurfaces) PutList(s.surface, list);

  // One buffer for the three surfaces, just as the step keeps using the one in state_; a new one
  // per surface would differ in the residuals of the first record.
  std::string literal_buffer = NewFactorRecordBuffer();
  std::set<std::string> residuals[2];  // the codes of slots 17 and 29 written
  for (const SurfaceDef& s : kSurfaces) {
    std::string expected = LiteralFactorFile(dir_, s.surface, state_, &literal_buffer);
    StepResult r = Run(s.surface, LiveFactorCalculators(), 4);
    EXPECT_EQ(r.text, s.factor_done);
    std::string got = Get(std::string(s.factor_file));
    // Guards against a comparison that succeeds because hardly a run was kept.
    EXPECT_GT(expected.size(), 50u * kFactorRecordLength) << s.factor_file;
    // Compared as a bool, so a failure prints the record counts and not two whole files.
    EXPECT_TRUE(got == expected) << s.factor_file << ": " << got.size() / 199 << " records, "
                                 << expected.size() / 199 << " expected";
    // Stops at the first differing record, since the buffer can carry one difference into the
    // records after it. Offset 398 is reported as record 3.
    for (size_t at = 0; at < std::min(got.size(), expected.size()); at += 199) {
      if (got.compare(at, 199, expected, at, 199) != 0) {
        ADD_FAILURE() << "record " << at / 199 + 1 << "\n got " << got.substr(at, 197) << "\nwant "
                      << expected.substr(at, 197);
        break;
      }
    }
    EXPECT_EQ(state_.factor_buffer, literal_buffer);
    for (size_t at = 0; at + 199 <= got.size(); at += 199) {
      residuals[0].insert(Field(got.substr(at, 199), 17));
      residuals[1].insert(Field(got.substr(at, 199), 29));
    }
  }
  // The fixture reaches the residuals' computed codes, not only "10" and the
  // blanks of a previous run without a final-section time.
  for (std::set<std::string>& codes : residuals) {
    codes.erase("10");
    codes.erase("");
    EXPECT_FALSE(codes.empty());
  }
}

}  // namespace
}  // namespace orvan
