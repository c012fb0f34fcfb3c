/*
 * Tests the filing of runner records under horse and jockey ids at three levels: IdHistory in
 * memory, the two history steps on a temporary folder, and FileRecordsUnderIds with a set thread
 * count. Runner records are built from Ride values, written as the cleaned runner file next to
 * quoted id lists, and the history files are then compared byte for byte. The last test runs a
 * plain record-by-record filing, LiteralHistoryStep, over the same input and takes its files as
 * the expected result. The filing rule therefore stands here a second time, and a change to the
 * rule has to be made in LiteralFileUnderId as well.
 */
#include "setup/race_histories.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/data_dir.h"
#include "common/fault_injection_file_system.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/vb_convert.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/file_under_id.h"
#include "setup/horse_stats.h"

namespace orvan {
namespace {

namespace stdfs = std::filesystem;

constexpr size_t kLength = kRaceRunnerRecordLength;

// Two rides left at their defaults yield identical records, so a test sets just the fields that
// should differ. Of these fields, make_date, tag and course lie outside both filing identities
// below; changing one of them alone still gives a record of the same identity.
struct Ride {
  std::string make_date = "20240105";
  std::string date = "20240106";  // race year, month and day
  std::string race = "03";
  std::string horse_number = "05";
  std::string pedigree = "2019100001";
  std::string jockey = "01234";
  std::string tag = "A";  // horse name field: tells copies of one identity apart
  std::string course = "05";
};

// The text has to fit the field: then as many bytes go out as come in, and the record keeps its
// length and the offsets behind the field. A shorter text is left-aligned and leaves the rest of
// the field as it was, blank in a fresh record.
void Put(std::string* r, StoredField f, std::string_view text) {
  r->replace(static_cast<size_t>(f.offset), std::min<size_t>(text.size(), f.width), text);
}

// Starts from an all-blank record, so a field not set here reads as blanks and the length is
// kLength whatever the ride holds.
std::string Runner(const Ride& run) {
  std::string r(kLength, ' ');
  Put(&r, header::kRecordTypeId, "SE");
  Put(&r, header::kDataCategory, "7");
  Put(&r, header::kMakeDate, run.make_date);
  Put(&r, race_key::kYear, run.date.substr(0, 4));
  Put(&r, race_key::kMonthDay, run.date.substr(4, 4));
  Put(&r, race_key::kCourseCode, run.course);
  Put(&r, race_key::kRaceNumber, run.race);
  Put(&r, se::kHorseNumber, run.horse_number);
  Put(&r, se::kPedigreeNumber, run.pedigree);
  Put(&r, se::kHorseName, run.tag);
  Put(&r, se::kJockeyCode, run.jockey);
  Put(&r, se::kCrLf, "\r\n");
  return r;
}

// No separator goes in between, because record k is found by position alone, at byte (k - 1) *
// kLength. Only the last record may therefore be shorter than kLength.
std::string Join(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += r;
  return s;
}

// One quoted id per CR LF line. The id is not escaped, which lets a test put a refused id such as
// ../.. into the list as it is.
std::string IdListText(const std::vector<std::string>& ids) {
  std::string s;
  for (const std::string& id : ids) s += "\"" + id + "\"\r\n";
  return s;
}

// The make date is not listed here, yet FilingKey puts its 8 bytes in front, which is why the
// tests cut a key with substr(8) to get the bare identity. The course code is not part of it, so
// runs at two courses that agree in these five fields count as one.
constexpr StoredField kHorseIdentity[] = {race_key::kYear, race_key::kMonthDay,
                                          race_key::kRaceNumber, se::kHorseNumber,
                                          se::kPedigreeNumber};
// Same as the horse identity except for the last field, so the jockey filing tells two runs apart
// by date, race and horse number under one jockey code.
constexpr StoredField kJockeyIdentity[] = {
    race_key::kYear, race_key::kMonthDay, race_key::kRaceNumber, se::kHorseNumber, se::kJockeyCode};

// ---- The filing as the step's rules write it, record by record on disk.

// Opens the history file, reads every stored record, overwrites the first
// one of the same identity whose make date is not newer, else appends.
void LiteralFileUnderId(FileSystem* fs, const std::string& path, std::string_view record,
                        FilingIdentity identity) {
  std::unique_ptr<RecordFile> file;
  ASSERT_TRUE(RecordFile::Open(fs, path, record.size(), &file).ok());
  int64_t count = 0;
  ASSERT_TRUE(file->Count(&count).ok());
  const std::string key = FilingKey(record, identity);
  // With nothing stored there is nothing to compare; record positions count from 1.
  if (count == 0) {
    ASSERT_TRUE(file->Write(1, record).ok());
    ASSERT_TRUE(file->Close().ok());
    return;
  }
  // The keys are read before anything is written, so the search below sees the file as it stood
  // when this record arrived.
  std::vector<std::string> keys;
  for (int64_t q = 1; q <= count; ++q) {
    std::string stored;
    ASSERT_TRUE(file->Read(q, &stored).ok());
    keys.push_back(FilingKey(stored, identity));
  }
  for (int64_t q = 1; q <= count; ++q) {
    const std::string& stored_key = keys[q - 1];
    // Dropping the first 8 bytes leaves the make date out, so a record of another identity is
    // passed over whatever its date.
    if (stored_key.substr(8) != key.substr(8)) continue;
    int32_t new_date = 0, stored_date = 0;
    const bool new_whole = vb::CLng(key.substr(0, 8), &new_date) == vb::ConvertResult::kOk;
    const bool stored_whole =
        vb::CLng(stored_key.substr(0, 8), &stored_date) == vb::ConvertResult::kOk;
    // Only a stored date that is a number and greater than a numeric new date protects the stored
    // record. Stored 20240110 against new 20240105 goes on to the next position; equal dates
    // overwrite, and so does a date such as "2024 1x5" on either side.
    if (!new_whole || !stored_whole || new_date >= stored_date) {
      ASSERT_TRUE(file->Write(q, record).ok());
      ASSERT_TRUE(file->Close().ok());
      return;
    }
  }
  // Reached when no stored record has the identity, or when those that have it are all newer. In
  // the second case the identity then stands in the file more than once.
  ASSERT_TRUE(file->Write(count + 1, record).ok());
  ASSERT_TRUE(file->Close().ok());
}

// Empties every listed file, then compares every runner with every list
// position and files it once per equal position.
void LiteralHistoryStep(const DataDir& dir, std::string_view list_path, std::string_view folder,
                        StoredField id_field, FilingIdentity identity) {
  FileSystem* fs = dir.fs();
  std::vector<std::string> list;
  // If the list cannot be read it stays empty, so no file is wiped and the loop over the runners
  // files nothing.
  if (ReadIdList(fs, dir.Path(list_path), &list).ok()) {
    for (const std::string& id : list) {
      std::string path;
      if (!dir.IdPath(folder, id, ".dat", &path).ok()) continue;
      // Removing and reopening leaves a file of zero bytes, which is what an id without runs
      // keeps. All wiping ends before the first record is filed, so an id listed twice does not
      // lose its runs to the second wipe.
      RemoveFileIfExists(fs, path);
      std::unique_ptr<RecordFile> f;
      ASSERT_TRUE(RecordFile::Open(fs, path, kLength, &f).ok());
      ASSERT_TRUE(f->Close().ok());
    }
  }
  std::unique_ptr<RecordFile> runners;
  ASSERT_TRUE(
      RecordFile::Open(fs, dir.Path("C:\\ORVANPROJECT\\SE20200101NEW.dat"), kLength, &runners)
          .ok());
  int64_t n = 0;
  ASSERT_TRUE(runners->Count(&n).ok());
  for (int64_t k = 1; k <= n; ++k) {
    std::string record;
    ASSERT_TRUE(runners->Read(k, &record).ok());
    const std::string_view id = FieldBytes(record, id_field);
    // An id listed twice files the record twice. The second filing meets the record just stored,
    // whose date is equal or not a number, and overwrites it with itself, so the file ends up the
    // same as with one listing.
    for (const std::string& item : list) {
      if (item != id) continue;
      std::string path;
      if (!dir.IdPath(folder, id, ".dat", &path).ok()) continue;
      LiteralFileUnderId(fs, path, record, identity);
    }
  }
}

// ---- Fixture

void MakeRoot(const std::string& root) {
  stdfs::create_directories(root + "/UMAGOTOSETUP");
  stdfs::create_directories(root + "/KISHUGOTOSETUP");
}

// Gives each test a temporary root of its own with both history folders in it, removed again
// afterwards. The tests name files relative to that root, while the steps reach them through a
// DataDir.
class RaceHistoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::temp_directory_path() / "orvan_rh_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer, and tmpl holds the
    // real name only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    MakeRoot(root_);
  }
  void TearDown() override { stdfs::remove_all(root_); }

  // Truncating first means a second call for the same name replaces the old content, even where
  // the new bytes are fewer.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(root_ + "/" + name, OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->WriteAt(0, bytes).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  // A file that is missing fails the test here, so comparing the result with "" proves that the
  // file exists and is empty. Absence has to be checked with Exists.
  std::string ReadFile(const std::string& name) const {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(root_ + "/" + name, &s).ok()) << name;
    return s;
  }
  bool Exists(const std::string& name) const { return stdfs::exists(root_ + "/" + name); }

  void WriteRunners(const std::vector<Ride>& runs) {
    std::vector<std::string> records;
    for (const Ride& r : runs) records.push_back(Runner(r));
    WriteFile("SE20200101NEW.dat", Join(records));
  }

  // Builds the DataDir anew for each run, so two runs within one test share only the files on
  // disk. The count starts at 77 so that any write to it would show.
  StepResult RunHorses() {
    DataDir dir(root_, FileSystem::Default());
    StepContext ctx{&dir, nullptr};
    int32_t count = 77;
    StepResult r = HorseHistoryStep(ctx, &count);
    EXPECT_EQ(count, 77);  // RecordCount is not touched
    return r;
  }
  StepResult RunJockeys() {
    DataDir dir(root_, FileSystem::Default());
    StepContext ctx{&dir, nullptr};
    int32_t count = 77;
    StepResult r = JockeyHistoryStep(ctx, &count);
    EXPECT_EQ(count, 77);
    return r;
  }

  std::string root_;
};

// ---- FileUnderId

struct FilingCase {
  const char* name;
  // Make dates of the record already filed and of the one filed after it. They are text, since
  // some cases need a date that does not convert to a number.
  const char* stored_date;
  const char* new_date;
  bool other_identity;  // the new record differs in its race number
  // True when the new record takes the stored one's position, false when it is appended behind it.
  bool overwrites;
};

TEST_F(RaceHistoriesTest, FileUnderIdDateTestAndIdentity) {
  const FilingCase cases[] = {
      {"stored older", "20240101", "20240105", false, true},
      {"stored equal", "20240105", "20240105", false, true},
      {"stored newer", "20240110", "20240105", false, false},
      {"stored date not a number", "2024 1x5", "20240105", false, true},
      {"new date not a number", "20240110", "        ", false, true},
      {"no number, other identity", "20240110", "2024XX05", true, false},
      {"older, other identity", "20240101", "20240105", true, false},
  };
  // Short histories are scanned, long ones indexed: both must agree.
  for (int filler : {0, 40}) {
    for (const FilingCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", filler " + std::to_string(filler));
      std::vector<std::string> records;
      // The fillers carry horse numbers 10 to 49 and the tested pair 05, so no filler shares an
      // identity with the pair or with another filler.
      for (int i = 0; i < filler; ++i) {
        Ride r;
        r.horse_number = std::to_string(10 + i);
        records.push_back(Runner(r));
      }
      Ride stored;
      stored.make_date = c.stored_date;
      stored.tag = "STORED";
      // Copied from the stored ride, so the pair differs in make date and tag, and in the race
      // number only where the case asks for another identity.
      Ride next = stored;
      next.make_date = c.new_date;
      next.tag = "NEW";
      if (c.other_identity) next.race = "04";
      records.push_back(Runner(stored));
      records.push_back(Runner(next));

      IdHistory history(kHorseIdentity);
      for (const std::string& r : records) history.FileUnderId(r);
      // Expects all records but the new one at first. With 40 fillers that is 41 records: an
      // overwrite exchanges the last and leaves 41, an append makes 42.
      std::vector<std::string_view> want(records.begin(), records.end() - 1);
      if (c.overwrites) {
        want.back() = records.back();
      } else {
        want.push_back(records.back());
      }
      EXPECT_EQ(history.records(), want);
    }
  }
}

// The first match in file order whose make date is not newer is replaced, not the closest or the
// oldest. R3 of 20240120 could replace either stored record and takes position 1; R4 of 20240107
// must pass over it and replaces R2 of 20240105.
TEST_F(RaceHistoriesTest, FileUnderIdTakesTheFirstOfTwoMatches) {
  auto rec = [](const char* make_date, const char* tag) {
    Ride r;
    r.make_date = make_date;
    r.tag = tag;
    return Runner(r);
  };
  const std::string r1 = rec("20240110", "R1");  // position 1
  const std::string r2 = rec("20240105", "R2");  // R1 is newer: appended as position 2
  const std::string r3 = rec("20240120", "R3");  // both match: the first, R1, is replaced
  const std::string r4 = rec("20240107", "R4");  // R3 is newer now: R2 is replaced
  for (int filler : {0, 40}) {
    IdHistory history(kHorseIdentity);
    std::vector<std::string> others;
    for (int i = 0; i < filler; ++i) {
      Ride o;
      o.race = std::to_string(10 + i);
      others.push_back(Runner(o));
    }
    for (const std::string& o : others) history.FileUnderId(o);
    for (const std::string* r : {&r1, &r2, &r3}) history.FileUnderId(*r);
    // Three filings leave two records besides the fillers, because R3 replaced R1 instead of being
    // added.
    ASSERT_EQ(history.records().size(), others.size() + 2);
    EXPECT_EQ(history.records()[filler], r3);
    EXPECT_EQ(history.records()[filler + 1], r2);
    history.FileUnderId(r4);
    EXPECT_EQ(history.records()[filler], r3);
    EXPECT_EQ(history.records()[filler + 1], r4);
    history.Clear();
    EXPECT_TRUE(history.records().empty());
  }
}

// ---- The steps

TEST_F(RaceHistoriesTest, HistoriesHoldTheRunsInFileOrder) {
  // The three a rides belong to one horse and b1 to another, while all four share the default
  // jockey, so the same runners split differently by horse and by jockey.
  Ride a1, a2, a3, b1, other;
  a1.date = "20230101";
  a2.date = "20230601";
  a3.date = "20240101";
  b1.pedigree = "2019100002";
  b1.race = "07";
  b1.horse_number = "01";
  other.pedigree = "2019100009";  // not listed
  other.jockey = "09999";
  a1.tag = "A1", a2.tag = "A2", a3.tag = "A3", b1.tag = "B1";
  // One jockey, two rides on one day: race 3 before race 7.
  a3.date = b1.date = "20240101";
  WriteRunners({a1, a2, a3, b1, other});
  WriteFile("KETTONUM20200101.dat", IdListText({"2019100001", "2019100002", "2019100003"}));
  WriteFile("KISHUNUM20200101.dat", IdListText({"01234"}));

  StepResult r = RunHorses();
  EXPECT_FALSE(r.failed) << r.text;
  // The 5 counts every record of the runner file, including the one whose horse is not listed and
  // which is filed nowhere.
  EXPECT_EQ(r.text, "SE/UM 終わり  5");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100001.dat"), Runner(a1) + Runner(a2) + Runner(a3));
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100002.dat"), Runner(b1));
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100003.dat"), "");  // listed, no runs
  EXPECT_FALSE(Exists("UMAGOTOSETUP/2019100009.dat"));

  r = RunJockeys();
  EXPECT_EQ(r.text, "SE/KS 終わり  5");
  EXPECT_EQ(ReadFile("KISHUGOTOSETUP/01234.dat"),
            Runner(a1) + Runner(a2) + Runner(a3) + Runner(b1));
  EXPECT_FALSE(Exists("KISHUGOTOSETUP/09999.dat"));
}

TEST_F(RaceHistoriesTest, ListedFilesAreWipedAndOthersLeftAlone) {
  Ride a;
  WriteRunners({a});
  // Longer than the result on purpose: the new history is one record, so if the file were only
  // written over from its start, two records of x would remain.
  WriteFile("UMAGOTOSETUP/2019100001.dat", std::string(3 * kLength, 'x'));
  WriteFile("UMAGOTOSETUP/2019100002.dat", std::string(2 * kLength, 'y'));
  WriteFile("UMAGOTOSETUP/2019100005.dat", "unlisted");
  // Listed twice: its run still stands once.
  WriteFile("KETTONUM20200101.dat", IdListText({"2019100001", "2019100002", "2019100001"}));

  StepResult r = RunHorses();
  EXPECT_EQ(r.text, "SE/UM 終わり  1");
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100001.dat"), Runner(a));
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100002.dat"), "");
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100005.dat"), "unlisted");
}

TEST_F(RaceHistoriesTest, RefusedIdsAreSkippedAndReported) {
  Ride good, bad;
  // The same text stands in the id list below, so this runner does match a listed id and only the
  // refusal of the name keeps it from being filed.
  bad.jockey = "../..";
  good.tag = "G";
  WriteRunners({good, bad});
  WriteFile("KISHUNUM20200101.dat", IdListText({"../..", "01234", "", "0\\12"}));
  StepResult r = RunJockeys();
  // A runner with a refused id still counts, so both records show.
  EXPECT_EQ(r.text, "SE/KS 終わり  2");
  // The refused ids are gathered into one message in list order, not one message each; the
  // backslash of the fourth id appears as \x5C.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0],
            "3 ids refused as file names (only letters, digits and blanks): \"../..\", \"\", "
            "\"0\\x5C12\"");
  EXPECT_EQ(ReadFile("KISHUGOTOSETUP/01234.dat"), Runner(good));
  std::vector<std::string> names;
  for (const auto& e : stdfs::recursive_directory_iterator(root_)) names.push_back(e.path());
  EXPECT_EQ(names.size(), 5u);  // two folders, the list, the runners, one history
}

TEST_F(RaceHistoriesTest, MissingInputs) {
  // No list: a failure naming it, no history touched, the runners still read.
  WriteRunners({Ride{}});
  WriteFile("UMAGOTOSETUP/2019100001.dat", "old");
  StepResult r = RunHorses();
  // The unreadable list fails the step, and since no id is known then, the existing history must
  // keep its old bytes.
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("KETTONUM20200101.dat"), std::string::npos) << r.messages[0];
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100001.dat"), "old");

  // No runner file: created empty, the listed files emptied, count 0.
  stdfs::remove(root_ + "/SE20200101NEW.dat");
  WriteFile("KETTONUM20200101.dat", IdListText({"2019100001"}));
  r = RunHorses();
  // Unlike a missing list, a missing runner file is no failure.
  EXPECT_FALSE(r.failed) << r.text;
  EXPECT_EQ(r.text, "SE/UM 終わり  0");
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100001.dat"), "");
  EXPECT_EQ(ReadFile("SE20200101NEW.dat"), "");
}

TEST_F(RaceHistoriesTest, MissingFolderTouchesNothing) {
  stdfs::remove_all(root_ + "/KISHUGOTOSETUP");
  // The list is there, so the folder is the only thing that can stop the step. The runner file,
  // which a run otherwise creates when it is missing, must not appear either: the folder check
  // comes before any file is opened for writing.
  WriteFile("KISHUNUM20200101.dat", IdListText({"01234"}));
  StepResult r = RunJockeys();
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("KISHUGOTOSETUP"), std::string::npos) << r.messages[0];
  EXPECT_FALSE(Exists("SE20200101NEW.dat"));
  EXPECT_FALSE(Exists("KISHUGOTOSETUP"));
}

TEST_F(RaceHistoriesTest, AFailingWriteIsReportedAndTheRestWritten) {
  Ride a, b;
  b.pedigree = "2019100002";
  WriteRunners({a, b});
  WriteFile("KETTONUM20200101.dat", IdListText({"2019100001", "2019100002"}));
  stdfs::create_directories(root_ + "/UMAGOTOSETUP/2019100001.dat");  // a folder: open fails
  StepResult r = RunHorses();
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("2019100001.dat"), std::string::npos) << r.messages[0];
  // The plain completion text must not show when a history could not be written.
  EXPECT_NE(r.text, "SE/UM 終わり  2");
  // The failure at the first horse must not end the step, so the second horse's file is complete.
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/2019100002.dat"), Runner(b));
}

TEST_F(RaceHistoriesTest, AFailingRunnerReadIsReported) {
  WriteRunners({Ride{}});
  WriteFile("KETTONUM20200101.dat", IdListText({"2019100001"}));
  FaultInjectionFileSystem faulty(FileSystem::Default());
  DataDir dir(root_, &faulty);
  StepContext ctx{&dir, nullptr};
  // Fail every read of the runner file, whichever operation does it.
  for (uint64_t n = 1; n < 10; ++n) {
    // Resetting before each run makes injected() speak for that run alone; n then moves the fault
    // to the next operation.
    faulty.Reset();
    faulty.FailAt(n, EIO);
    StepResult r = HorseHistoryStep(ctx, nullptr);
    // Nothing was injected, so the step made fewer than n operations that can fail, and a larger n
    // would add no new case.
    if (faulty.injected() == 0) break;
    EXPECT_TRUE(r.failed) << "operation " << n << ": " << faulty.last_injected();
    // This is the system's own text for EIO, which the step has to carry through to its completion
    // text.
    EXPECT_NE(r.text.find("Input/output error"), std::string::npos) << r.text;
  }
}

// A runner file of many megabytes is read by several threads into one
// buffer; every byte must land where it belongs, the partial last record
// blank-padded.
TEST_F(RaceHistoriesTest, ALargeRunnerFileIsFiledWhole) {
  constexpr int kRecords = 20000, kHorses = 100;
  std::vector<std::string> ids, records;
  for (int h = 0; h < kHorses; ++h) ids.push_back("20191" + std::to_string(10000 + h));
  std::map<std::string, std::string> want;
  for (int k = 0; k < kRecords; ++k) {
    Ride r;
    // 7 and 100 have no common factor, so every block of 100 records names each horse once, in
    // scattered order; each horse gets 200 of the 20000 runs.
    r.pedigree = ids[(k * 7) % kHorses];
    // The date text changes once per block of 100, from 20241000 to 20241199, so no horse has two
    // runs with one date and nothing is replaced. It only has to be unique and need not be a
    // calendar day.
    r.date = "2024" + std::to_string(1000 + k / 100);  // unique identities
    r.race = std::to_string(10 + k % 90);
    r.tag = std::to_string(k);
    records.push_back(Runner(r));
  }
  // Cuts 200 bytes off the end of the file, line end included, so the last record is partial.
  records.back().resize(kLength - 200);
  for (const std::string& r : records) {
    std::string padded = r;
    padded.resize(kLength, ' ');
    // Appending in file order builds the expected history directly, which holds only because no
    // identity repeats.
    want[std::string(FieldBytes(padded, se::kPedigreeNumber))] += padded;
  }
  WriteFile("SE20200101NEW.dat", Join(records));
  WriteFile("KETTONUM20200101.dat", IdListText(ids));
  StepResult r = RunHorses();
  EXPECT_EQ(r.text, "SE/UM 終わり  20000");
  for (const std::string& id : ids) {
    // Compares inside EXPECT_TRUE so that a mismatch prints the id and not two texts of about
    // 111,000 bytes.
    EXPECT_TRUE(ReadFile("UMAGOTOSETUP/" + id + ".dat") == want[id]) << id;
  }
}

// ---- The fast filing against the literal one

struct Fixture {
  std::vector<std::string> horse_list;
  std::vector<std::string> jockey_list;
  std::vector<std::string> runners;
};

// Runners of 12 horses and 4 jockeys with repeated identities under old,
// equal, newer and broken make dates, lists with repeats, refused and
// unknown ids, and one partial last record.
Fixture MakeFixture() {
  Fixture f;
  // The seed is fixed and unsigned arithmetic wraps, so every run of the test files the same 400
  // records.
  uint32_t seed = 12345;
  auto next = [&](uint32_t m) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % m;
  };
  const char* dates[] = {"20240101", "20240105", "20240110", "2024 1 5", "        "};
  for (int i = 0; i < 400; ++i) {
    Ride r;
    r.make_date = dates[next(5)];
    r.date = "2024" + std::string(next(2) ? "01" : "02") + (next(2) ? "06" : "07");
    r.race = "0" + std::to_string(1 + next(3));
    r.horse_number = "0" + std::to_string(1 + next(3));
    // Horse ids run from 2019100010 to 2019100021. With few dates, races and horse numbers to draw
    // from, identities repeat, above all under the jockeys: 36 combinations for each code.
    r.pedigree = "20191000" + std::to_string(10 + next(12));
    r.jockey = "0100" + std::to_string(next(5));
    r.tag = "T" + std::to_string(i);
    // Five runners (0, 97, 194, 291 and 388) get a code with a slash, which is listed too but
    // refused as a file name.
    if (i % 97 == 0) r.jockey = "0/1 0";
    f.runners.push_back(Runner(r));
  }
  f.runners.back().resize(300);  // partial last record, read blank-padded
  // Lists 14 ids while the runners use 12, so the last two must end up as empty files.
  for (int h = 10; h < 24; ++h) f.horse_list.push_back("20191000" + std::to_string(h));
  f.horse_list.push_back("2019100012");
  f.horse_list.push_back("..");
  f.jockey_list = {"01000", "01001", "01001", "0/1 0", "01003", "09999", "0100"};
  return f;
}

TEST(RaceHistoriesEquivalenceTest, FastFilingMatchesTheLiteralFiling) {
  const Fixture f = MakeFixture();
  std::string base = (stdfs::temp_directory_path() / "orvan_rhq_XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  // Lays out the same starting folder for the literal run and for each fast run, so any difference
  // afterwards comes from the filing.
  auto prepare = [&](const std::string& root) {
    MakeRoot(root);
    FileSystem* fs = FileSystem::Default();
    auto put = [&](const std::string& name, const std::string& bytes) {
      std::unique_ptr<File> file;
      ASSERT_TRUE(fs->Open(root + "/" + name, OpenMode::kTruncate, &file).ok());
      ASSERT_TRUE(file->WriteAt(0, bytes).ok());
      ASSERT_TRUE(file->Close().ok());
    };
    put("SE20200101NEW.dat", Join(f.runners));
    put("KETTONUM20200101.dat", IdListText(f.horse_list));
    put("KISHUNUM20200101.dat", IdListText(f.jockey_list));
    // The first file is listed and must lose its stale bytes; the second is not listed and must
    // come through unchanged in every folder.
    put("UMAGOTOSETUP/2019100010.dat", "stale");
    put("UMAGOTOSETUP/2019100099.dat", "unlisted");
  };
  const std::string literal = base + "/literal";
  prepare(literal);
  DataDir literal_dir(literal, FileSystem::Default());
  LiteralHistoryStep(literal_dir, "C:\\ORVANPROJECT\\KETTONUM20200101.dat",
                     "C:\\ORVANPROJECT\\UMAGOTOSETUP\\", se::kPedigreeNumber, kHorseIdentity);
  LiteralHistoryStep(literal_dir, "C:\\ORVANPROJECT\\KISHUNUM20200101.dat",
                     "C:\\ORVANPROJECT\\KISHUGOTOSETUP\\", se::kJockeyCode, kJockeyIdentity);

  // The steps as the window runs them, with a yield (the window thread
  // waits), and the filing pass on one and on three threads.
  int run = 0;
  // Here -1 only selects the branch that calls the two steps; 1 and 3 are handed to
  // FileRecordsUnderIds as its thread count. Each run gets a new folder, as the files of an
  // earlier run could hide a missing write.
  for (int threads : {-1, 1, 3}) {
    const std::string fast = base + "/fast" + std::to_string(run++);
    prepare(fast);
    DataDir dir(fast, FileSystem::Default());
    int yields = 0;
    StepContext ctx{&dir, [&] { ++yields; }};
    if (threads < 0) {
      EXPECT_FALSE(HorseHistoryStep(ctx, nullptr).failed);
      EXPECT_FALSE(JockeyHistoryStep(ctx, nullptr).failed);
      EXPECT_GE(yields, 2 * 400);  // once per runner record at least
    } else {
      ctx.yield = nullptr;
      for (int step = 0; step < 2; ++step) {
        IdFilingJob job;
        job.list_path = step == 0 ? "C:\\ORVANPROJECT\\KETTONUM20200101.dat"
                                  : "C:\\ORVANPROJECT\\KISHUNUM20200101.dat";
        job.records_path = "C:\\ORVANPROJECT\\SE20200101NEW.dat";
        job.record_length = kLength;
        job.id_field = step == 0 ? se::kPedigreeNumber : se::kJockeyCode;
        // Has to be the identity that the literal run used for the same list, or the two filings
        // would match records by different rules.
        job.identity = step == 0 ? FilingIdentity(kHorseIdentity) : FilingIdentity(kJockeyIdentity);
        job.folder =
            step == 0 ? "C:\\ORVANPROJECT\\UMAGOTOSETUP\\" : "C:\\ORVANPROJECT\\KISHUGOTOSETUP\\";
        job.threads = threads;
        StepFailures failures;
        int64_t n = 0;
        FileRecordsUnderIds(ctx, job, &failures, &n);
        // Both lists hold an id that is refused as a file name, and that alone must not count as a
        // failure.
        EXPECT_TRUE(failures.ok()) << failures.Message();
        EXPECT_EQ(n, 400);
      }
    }
    for (const char* folder : {"UMAGOTOSETUP", "KISHUGOTOSETUP"}) {
      std::map<std::string, std::string> want, got;
      for (auto [root, files] : {std::pair{literal, &want}, std::pair{fast, &got}}) {
        for (const auto& e : stdfs::directory_iterator(root + "/" + folder)) {
          std::string bytes;
          ASSERT_TRUE(FileSystem::Default()->ReadFile(e.path(), &bytes).ok());
          (*files)[e.path().filename()] = bytes;
        }
      }
      // Equal counts together with every wanted name being found below rule out extra files in the
      // fast folder.
      EXPECT_EQ(got.size(), want.size()) << folder;
      for (const auto& [name, bytes] : want) {
        EXPECT_TRUE(got.count(name) && got[name] == bytes)
            << folder << "/" << name << " differs (" << bytes.size() / kLength << " records)";
      }
    }
  }
  // The fixture is worth its name: some filings replaced a stored record,
  // and some identities stand twice, behind a newer record of their own.
  size_t filed = 0, stored = 0, repeated = 0;
  for (const std::string& r : f.runners) {
    // Counts a runner once even though one jockey code is listed twice.
    filed += std::count(f.jockey_list.begin(), f.jockey_list.end(),
                        std::string(FieldBytes(r, se::kJockeyCode))) > 0;
  }
  for (const auto& e : stdfs::directory_iterator(literal + "/KISHUGOTOSETUP")) {
    RecordFileView view;
    ASSERT_TRUE(view.Load(FileSystem::Default(), e.path(), kLength).ok());
    std::map<std::string, int> identities;
    for (int64_t k = 1; k <= view.count(); ++k) {
      std::string key = FilingKey(view.record(k), kJockeyIdentity).substr(8);
      // Adds one when an identity is seen for the second time and nothing at later sightings, so
      // it counts repeated identities and not surplus records.
      repeated += ++identities[key] == 2;
    }
    stored += static_cast<size_t>(view.count());
  }
  // Fewer stored than filed records means that some filings overwrote one. Without this and the
  // next check, the comparison could pass on data that never reaches those two paths.
  EXPECT_LT(stored, filed);
  EXPECT_GT(repeated, 0u);
  stdfs::remove_all(base);
}

}  // namespace
}  // namespace orvan
