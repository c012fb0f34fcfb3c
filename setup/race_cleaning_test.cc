/*
 * Runs the race and runner cleaning steps on record files in a temporary directory and checks the
 * kept records, the returned count and the completion text. Race() and Runner() build blank-filled
 * records, Run() lets a step turn its raw file into its cleaned file, and Kept() reads the short
 * markers back from the result. Tables spell out single rules, fault injection covers failing
 * files, and LiteralCleaning() is a slow reference the steps must match byte for byte. Which
 * record of a repeated key survives depends on how an unstable quicksort leaves equal keys, so the
 * tests pin that order.
 */
#include "setup/race_cleaning.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/fault_injection_file_system.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace {

// Overwrites the start of the field in place, so the record keeps its length and a shorter text
// leaves the rest of the field blank. ASSERT_LE returns from this function only: a text that is
// too long marks the test as failed and leaves the field as it was.
void Put(std::string* rec, StoredField f, std::string_view text) {
  ASSERT_LE(text.size(), static_cast<size_t>(f.width));
  rec->replace(static_cast<size_t>(f.offset), text.size(), text);
}

// A race record of `date` (yyyymmdd) at `course`, race `race`; `marker`
// in its race name tells the records apart.
std::string Race(char category, std::string_view date, std::string_view course,
                 std::string_view race, std::string_view marker, std::string_view meeting = "01") {
  std::string r(kRaceDetailRecordLength, ' ');
  Put(&r, header::kRecordTypeId, "RA");
  Put(&r, header::kDataCategory, std::string(1, category));
  Put(&r, header::kMakeDate, "20240101");
  Put(&r, race_key::kYear, date.substr(0, 4));
  Put(&r, race_key::kMonthDay, date.substr(4, 4));
  Put(&r, race_key::kCourseCode, course);
  Put(&r, race_key::kMeeting, meeting);
  Put(&r, race_key::kDay, "03");
  Put(&r, race_key::kRaceNumber, race);
  Put(&r, ra::kRaceName, marker);
  Put(&r, ra::kCrLf, "\r\n");
  return r;
}

// A runner record; `marker` in its horse name.
std::string Runner(char category, std::string_view date, std::string_view course,
                   std::string_view race, std::string_view horse_number, std::string_view pedigree,
                   std::string_view marker) {
  std::string r(kRaceRunnerRecordLength, ' ');
  Put(&r, header::kRecordTypeId, "SE");
  Put(&r, header::kDataCategory, std::string(1, category));
  Put(&r, header::kMakeDate, "20240101");
  Put(&r, race_key::kYear, date.substr(0, 4));
  Put(&r, race_key::kMonthDay, date.substr(4, 4));
  Put(&r, race_key::kCourseCode, course);
  Put(&r, race_key::kMeeting, "01");
  Put(&r, race_key::kDay, "03");
  Put(&r, race_key::kRaceNumber, race);
  Put(&r, se::kHorseNumber, horse_number);
  Put(&r, se::kPedigreeNumber, pedigree);
  Put(&r, se::kHorseName, marker);
  Put(&r, se::kCrLf, "\r\n");
  return r;
}

std::string Join(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += r;
  return s;
}

// Holds what differs between the two steps, so that Run() and Kept() serve both. `marker` is the
// field Kept() reads to tell which record survived, and `length` is the record size it cuts the
// cleaned file by.
struct StepUnderTest {
  const char* name;
  StepResult (*step)(const StepContext&, int32_t*);
  const char* raw;
  const char* clean;
  size_t length;
  StoredField marker;
  const char* label;
};
const StepUnderTest kRaceStep{
    "race",        RaceCleaningStep, "RA20200101.dat", "RA20200101NEW.dat", kRaceDetailRecordLength,
    ra::kRaceName, "RA 終わり"};
const StepUnderTest kRunnerStep{"runner",
                                RunnerCleaningStep,
                                "SE20200101.dat",
                                "SE20200101NEW.dat",
                                kRaceRunnerRecordLength,
                                se::kHorseName,
                                "SE 終わり"};

// Gives each test a directory of its own. The helpers build their paths from root_ at the time of
// the call, so a test can redirect them by changing root_, but must put it back for TearDown() to
// delete the right directory.
class CleaningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_clean_XXXXXX").string();
    // mkdtemp writes the generated name over the X's in this buffer, so root_ can be set only
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string P(const std::string& name) const { return root_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(P(name), OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->Append(bytes).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  std::string ReadFile(const std::string& name) {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(P(name), &s).ok()) << name;
    return s;
  }

  // `fs` reaches the step alone. WriteFile() and ReadFile() stay on the default file system, so
  // preparing and checking files does not use up operations that a fault-injecting `fs` counts.
  StepResult Run(const StepUnderTest& t, int32_t* count, FileSystem* fs = FileSystem::Default()) {
    DataDir dir(root_, fs);
    StepContext ctx{&dir, {}};
    return t.step(ctx, count);
  }

  // The markers of the cleaned file's records, in order.
  std::vector<std::string> Kept(const StepUnderTest& t) {
    std::string bytes = ReadFile(t.clean);
    EXPECT_EQ(bytes.size() % t.length, 0u);
    std::vector<std::string> markers;
    for (size_t at = 0; at + t.length <= bytes.size(); at += t.length) {
      std::string m = bytes.substr(at + static_cast<size_t>(t.marker.offset), 8);
      // For a marker that is all blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so
      // the erase leaves an empty string.
      m.erase(m.find_last_not_of(' ') + 1);
      markers.push_back(m);
    }
    return markers;
  }

  std::string root_;
};

using Markers = std::vector<std::string>;

// Two equal keys come out of the sort reversed: with i = 1, j = 2 and the first key as pivot
// neither index moves, the two are swapped and the loop ends, so record 2 stands first. The record
// is picked before its category is looked at. In the second case a2 is picked and then dropped for
// category 1, and a1 does not take its place although it would pass.
TEST_F(CleaningTest, RaceStepKeepsTheFirstOfEachKeyThatPasses) {
  struct Case {
    const char* what;
    std::vector<std::string> raw;
    Markers kept;
  };
  const Case kCases[] = {
      {"two records of one key: the sort puts record 2 first",
       {Race('7', "20200105", "06", "01", "a1"), Race('7', "20200105", "06", "01", "a2")},
       {"a2"}},
      {"the chosen record fails the filter: nothing for its key",
       {Race('7', "20200105", "06", "01", "a1"), Race('1', "20200105", "06", "01", "a2"),
        Race('7', "20200106", "06", "01", "b1")},
       {"b1"}},
      {"categories 7, B and A pass; ascending date, course, race",
       {Race('7', "20200201", "05", "11", "c7"), Race('B', "20200201", "05", "02", "cB"),
        Race('A', "20200201", "04", "11", "cA"), Race('1', "20200131", "05", "11", "c1"),
        Race('2', "20200131", "05", "12", "c2"), Race('9', "20200130", "05", "12", "c9"),
        Race('0', "20200130", "05", "01", "c0"), Race(' ', "20200130", "05", "02", "c_")},
       {"cA", "cB", "c7"}},
      {"meeting and day are not part of the key",
       {Race('7', "20200105", "06", "01", "d1", "01"),
        Race('7', "20200105", "06", "01", "d2", "02"),
        Race('7', "20200105", "06", "02", "d3", "02")},
       {"d2", "d3"}},
      {"one record", {Race('A', "20200105", "06", "01", "e1")}, {"e1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(kRaceStep.raw, Join(c.raw));
    // No case expects -1, so a step that leaves the count alone is caught.
    int32_t count = -1;
    StepResult r = Run(kRaceStep, &count);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(Kept(kRaceStep), c.kept);
    // The count shown is the raw count, even when records were dropped.
    EXPECT_EQ(count, static_cast<int32_t>(c.raw.size()));
    EXPECT_EQ(r.text, CompletionText("RA 終わり", count));
  }
}

// The same swap seen from the other end: two equal keys end up in the order 2, 1, so the last of
// the key is record 1. Keys compare by date, race number, horse number and pedigree number. That
// puts p6h1 (horse 01, pedigree ending in 2) before p5h1 (horse 01, ending in 4), though it comes
// from another course and later in the raw file.
TEST_F(CleaningTest, RunnerStepKeepsTheLastOfEachKeyThatPasses) {
  struct Case {
    const char* what;
    std::vector<std::string> raw;
    Markers kept;
  };
  const Case kCases[] = {
      {"two records of one key: the sort puts record 1 last",
       {Runner('7', "20200105", "06", "01", "03", "2017100001", "a1"),
        Runner('7', "20200105", "06", "01", "03", "2017100001", "a2")},
       {"a1"}},
      {"the chosen record fails the filter: nothing for its key",
       {Runner('1', "20200105", "06", "01", "03", "2017100001", "a1"),
        Runner('7', "20200105", "06", "01", "03", "2017100001", "a2")},
       {}},
      {"the course is not part of the key",
       {Runner('7', "20200105", "06", "01", "03", "2017100001", "b1"),
        Runner('7', "20200105", "09", "01", "03", "2017100001", "b2")},
       {"b1"}},
      {"two courses' races of one number interleave by horse and pedigree number",
       {Runner('7', "20200105", "05", "11", "01", "2017100004", "p5h1"),
        Runner('7', "20200105", "05", "11", "02", "2017100001", "p5h2"),
        Runner('7', "20200105", "06", "11", "01", "2017100002", "p6h1"),
        Runner('7', "20200105", "06", "11", "02", "2017100003", "p6h2"),
        Runner('B', "20200104", "06", "12", "16", "2017100009", "sat")},
       {"sat", "p6h1", "p5h1", "p5h2", "p6h2"}},
      {"categories 7, B and A pass",
       {Runner('9', "20200105", "06", "01", "01", "2017100001", "c9"),
        Runner('A', "20200105", "06", "01", "02", "2017100001", "cA"),
        Runner('2', "20200105", "06", "01", "03", "2017100001", "c2"),
        Runner('7', "20200105", "06", "01", "04", "2017100001", "c7")},
       {"cA", "c7"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(kRunnerStep.raw, Join(c.raw));
    int32_t count = -1;
    StepResult r = Run(kRunnerStep, &count);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(Kept(kRunnerStep), c.kept);
    EXPECT_EQ(count, static_cast<int32_t>(c.raw.size()));
    EXPECT_EQ(r.text, CompletionText("SE 終わり", count));
  }
}

// The expected texts spell the UTF-8 bytes as escapes, so they do not depend on how this source
// file is encoded. The numbers are raw counts: of the five races only three are kept (one of the
// repeated key, c and e), and of the two runners one.
TEST_F(CleaningTest, CompletionTextsByteForByte) {
  WriteFile(kRaceStep.raw,
            Join({Race('7', "20200105", "06", "01", "a"), Race('7', "20200105", "06", "01", "b"),
                  Race('7', "20200105", "06", "02", "c"), Race('1', "20200105", "06", "03", "d"),
                  Race('7', "20200105", "06", "04", "e")}));
  WriteFile(kRunnerStep.raw, Join({Runner('7', "20200105", "06", "01", "01", "2017100001", "a"),
                                   Runner('7', "20200105", "06", "01", "01", "2017100001", "b")}));
  int32_t count = 0;
  EXPECT_EQ(Run(kRaceStep, &count).text, "RA \xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A  5");
  EXPECT_EQ(Run(kRunnerStep, &count).text, "SE \xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A  2");
}

// The cleaned file starts out with two records of x's, so the test fails if the step leaves an
// older result behind when there is nothing to keep. Each round removes the raw file first,
// because the step itself creates it and would otherwise leave it for the next round.
TEST_F(CleaningTest, EmptyOrMissingRawFileGivesAnEmptyCleanedFile) {
  for (const StepUnderTest* t : {&kRaceStep, &kRunnerStep}) {
    for (bool missing : {true, false}) {
      SCOPED_TRACE(std::string(t->name) + (missing ? " missing" : " empty"));
      std::filesystem::remove(P(t->raw));
      if (!missing) WriteFile(t->raw, "");
      WriteFile(t->clean, std::string(t->length * 2, 'x'));  // an earlier run's records
      int32_t count = 42;
      StepResult r = Run(*t, &count);
      EXPECT_FALSE(r.failed);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(r.text, std::string(t->label) + "  0");
      EXPECT_EQ(ReadFile(t->clean), "");
      // Opening the raw file for random access creates it.
      EXPECT_EQ(ReadFile(t->raw), "");
    }
  }
}

// With 555-byte records the second one is cut to 555 / 2 + 1 = 278 bytes, just over half, so 833 /
// 555 rounds up to 2. Category and key fields lie in the part that remains, so the record passes
// the filter. Its line end is cut off and comes back as blanks.
TEST_F(CleaningTest, PartialLastRecordIsBlankPadded) {
  // 1.5 records count 2 (half to even); the half record reads blank-padded.
  std::string second = Runner('7', "20200105", "06", "02", "01", "2017100001", "b");
  WriteFile(kRunnerStep.raw, Runner('7', "20200105", "06", "01", "01", "2017100001", "a") +
                                 second.substr(0, kRaceRunnerRecordLength / 2 + 1));
  int32_t count = 0;
  EXPECT_EQ(Run(kRunnerStep, &count).text, "SE 終わり  2");
  std::string padded = second.substr(0, kRaceRunnerRecordLength / 2 + 1);
  padded.resize(kRaceRunnerRecordLength, ' ');
  EXPECT_EQ(ReadFile(kRunnerStep.clean).substr(kRaceRunnerRecordLength), padded);
}

TEST_F(CleaningTest, MissingDataDirectoryTouchesNothing) {
  const std::string root = root_;
  // Run() builds its DataDir from root_, so this sends both steps to a directory that does not
  // exist.
  root_ += "/absent";
  for (const StepUnderTest* t : {&kRaceStep, &kRunnerStep}) {
    SCOPED_TRACE(t->name);
    int32_t count = 7;
    StepResult r = Run(*t, &count);
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(root_), std::string::npos) << r.messages[0];
    EXPECT_EQ(r.text.find("終わり"), std::string::npos);
    EXPECT_EQ(count, 7);
  }
  EXPECT_FALSE(std::filesystem::exists(root_));
  root_ = root;
}

// The operation numbers follow the order in which the step touches its files, so a change in that
// order means revising this table. Up to the opening of the cleaned file a failure leaves the
// earlier result intact; once that file is open, a failed read or write leaves it empty instead of
// half old and half new.
TEST_F(CleaningTest, FileFailuresAreReportedAndLoseNothing) {
  FaultInjectionFileSystem fs(FileSystem::Default());
  const std::string earlier(kRaceRunnerRecordLength, 'x');
  struct Case {
    const char* what;
    uint64_t op;  // the failing file operation, counted from the start of the step
    int error;
    const char* failing_file;
    bool cleaned_kept;  // the earlier cleaned file is still there; else it is empty
  };
  const Case kCases[] = {
      // The raw file is opened, measured and read for the keys (ops 1-3),
      // the cleaned file opened (4), the kept records read (5) and written
      // (6), the cleaned file cut and closed, the raw file closed.
      {"raw file cannot be opened", 1, EIO, "SE20200101.dat", true},
      {"raw file unreadable", 3, EIO, "SE20200101.dat", true},
      {"cleaned file cannot be opened", 4, EACCES, "SE20200101NEW.dat", true},
      {"raw file unreadable for the kept records", 5, EIO, "SE20200101.dat", false},
      {"disk full while writing", 6, ENOSPC, "SE20200101NEW.dat", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(kRunnerStep.raw, Runner('7', "20200105", "06", "01", "01", "2017100001", "a"));
    WriteFile(kRunnerStep.clean, earlier);
    // One file system serves all cases, so its state from the previous case has to go before the
    // next fault is set.
    fs.Reset();
    fs.FailAt(c.op, c.error);
    int32_t count = 9;
    StepResult r = Run(kRunnerStep, &count, &fs);
    // Confirms that the numbered operation really hit the intended file, so a shifted operation
    // count shows up here and not as a puzzling message mismatch.
    EXPECT_NE(fs.last_injected().find(c.failing_file), std::string::npos) << fs.last_injected();
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(c.failing_file), std::string::npos) << r.messages[0];
    EXPECT_NE(r.messages[0].find("1 failure"), std::string::npos) << r.messages[0];
    EXPECT_EQ(r.text.find("終わり"), std::string::npos) << r.text;
    // Nothing of the earlier run stays behind a write that failed.
    EXPECT_EQ(ReadFile(kRunnerStep.clean), c.cleaned_kept ? earlier : "");
  }
}

// ---- The literal procedure: the window's recursive quicksort over a key
// array with an empty element 0, the walk, and one record read and written
// at a time.

void LiteralSort(std::vector<std::string>& keys, std::vector<int>& numbers, int lo, int hi) {
  // A copy, not a reference: the swaps below can move the middle element, and the comparisons must
  // go on against the value chosen at the start.
  const std::string pivot = keys[static_cast<size_t>((lo + hi) / 2)];
  int i = lo;
  int j = hi;
  // The scans need no bounds check. The pivot stops them in the first round, and after a swap the
  // exchanged elements do: the one moved right is not less than the pivot, the one moved left not
  // greater. Both scans also stop on equal keys, which is why equal keys are swapped and the sort
  // is not stable.
  for (;;) {
    while (keys[static_cast<size_t>(i)] < pivot) ++i;
    while (keys[static_cast<size_t>(j)] > pivot) --j;
    if (i >= j) break;
    // Keys and record numbers move together, so numbers[i] still names the raw record that keys[i]
    // came from.
    std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
    std::swap(numbers[static_cast<size_t>(i)], numbers[static_cast<size_t>(j)]);
    ++i;
    --j;
  }
  if (lo < i - 1) LiteralSort(keys, numbers, lo, i - 1);
  if (hi > j + 1) LiteralSort(keys, numbers, j + 1, hi);
}

// Concatenates the key fields of each record, sorts keys and record numbers together, then picks
// one record per run of equal keys and filters it by category. With `first_variant` it takes the
// first of each run, as the race step does, otherwise the last, as the runner step does. A partial
// last record is not handled: the division drops it.
std::string LiteralCleaning(const std::string& raw, size_t length,
                            const std::vector<StoredField>& key_fields, bool first_variant) {
  const int n = static_cast<int>(raw.size() / length);
  auto record = [&](int i) { return raw.substr(static_cast<size_t>(i - 1) * length, length); };
  // Records count from 1. Element 0 stays an empty key that differs from every real one, so the
  // first-of-run walk also takes the record at position 1.
  std::vector<std::string> keys(static_cast<size_t>(n) + 1);
  std::vector<int> numbers(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    for (const StoredField& f : key_fields) {
      keys[static_cast<size_t>(i)] +=
          record(i).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
    }
    numbers[static_cast<size_t>(i)] = i;
  }
  // With no records the range would be 1 to 0, and the sort would read keys[1] of an array that
  // holds only element 0.
  if (n > 0) LiteralSort(keys, numbers, 1, n);
  std::string out;
  auto take = [&](int r) {
    std::string rec = record(r);
    char category = rec[2];
    if (category == '7' || category == 'B' || category == 'A') out += rec;
  };
  // The first variant compares positions 0 to n - 1 with their successor and takes the successor,
  // the start of a new run. The other compares positions 1 to n and takes the position itself, the
  // end of its run; testing i == n first keeps it from reading past the last key.
  for (int i = first_variant ? 0 : 1; first_variant ? i < n : i <= n; ++i) {
    if (first_variant) {
      if (keys[static_cast<size_t>(i)] != keys[static_cast<size_t>(i) + 1]) {
        take(numbers[static_cast<size_t>(i) + 1]);
      }
    } else if (i == n || keys[static_cast<size_t>(i)] != keys[static_cast<size_t>(i) + 1]) {
      take(numbers[static_cast<size_t>(i)]);
    }
  }
  return out;
}

TEST_F(CleaningTest, BothStepsMatchTheLiteralProcedure) {
  std::mt19937 rng(6);
  const char kCategories[] = "7BA1290";
  // A plain remainder is used on the fixed-seed generator, and pick(7) below covers the seven
  // categories without the terminating null.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto two = [](int v) {
    return std::string(1, static_cast<char>('0' + v / 10)) + char('0' + v % 10);
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // A small key space, so that most keys repeat.
    std::vector<std::string> races, runners;
    // Rounds have 50, 200, 350 and 500 records. There are only 2 * 3 * 4 = 24 race keys and 2 * 3
    // * 4 * 3 = 72 runner keys, as the course does not count for runners, so long runs of equal
    // keys test the sort's order thoroughly.
    const int n = 50 + 150 * round;
    for (int i = 0; i < n; ++i) {
      const std::string date = "2020010" + std::to_string(4 + pick(2));
      const char category = kCategories[pick(7)];
      const std::string marker = std::to_string(i);
      races.push_back(
          Race(category, date, two(5 + pick(3)), two(1 + pick(4)), marker, two(1 + pick(2))));
      runners.push_back(Runner(category, date, two(5 + pick(3)), two(1 + pick(3)), two(1 + pick(4)),
                               "201710000" + std::to_string(pick(3)), marker));
    }
    WriteFile(kRaceStep.raw, Join(races));
    WriteFile(kRunnerStep.raw, Join(runners));
    int32_t count = 0;
    EXPECT_FALSE(Run(kRaceStep, &count).failed);
    EXPECT_FALSE(Run(kRunnerStep, &count).failed);
    // The key fields are given as plain offsets and widths, so the reference does not follow a
    // change in the race_key constants. The race key skips bytes 21 to 24, and the runner key also
    // leaves out the two course bytes at 19.
    EXPECT_EQ(ReadFile(kRaceStep.clean),
              LiteralCleaning(Join(races), kRaceDetailRecordLength,
                              {{11, 4}, {15, 4}, {19, 2}, {25, 2}}, true));
    EXPECT_EQ(ReadFile(kRunnerStep.clean),
              LiteralCleaning(Join(runners), kRaceRunnerRecordLength,
                              {{11, 4}, {15, 4}, {25, 2}, {28, 2}, {30, 10}}, false));
  }
}

// A raw file large enough to be read by several threads: the kept records
// are gathered in many pieces, written by several threads at once.
TEST_F(CleaningTest, RaceStepOfALargeRawFileMatchesTheLiteralProcedure) {
  std::mt19937 rng(9);
  const char kCategories[] = "7BA12";
  auto two = [](int v) {
    return std::string(1, static_cast<char>('0' + v / 10)) + char('0' + v % 10);
  };
  std::vector<std::string> races;
  // 32 MiB and more; most keys once, some repeated.
  for (int i = 0; i < 27000; ++i) {
    // The values 0 to 2999 become months 1 + day / 250 = 1 to 12 and days 1 to 28, so 336 dates.
    // With 10 courses and 12 races that makes 40320 possible keys for 27000 records.
    const int day = static_cast<int>(rng() % 3000);
    races.push_back(Race(kCategories[rng() % 5], "2020" + two(1 + day / 250) + two(1 + day % 28),
                         two(1 + static_cast<int>(rng() % 10)),
                         two(1 + static_cast<int>(rng() % 12)), std::to_string(i)));
  }
  const std::string raw = Join(races);
  // Guards the purpose of the test: if the race record became shorter than 1243 bytes, 27000 of
  // them would no longer reach 32 MiB.
  ASSERT_GE(raw.size(), size_t{32} << 20);
  WriteFile(kRaceStep.raw, raw);
  int32_t count = 0;
  EXPECT_FALSE(Run(kRaceStep, &count).failed);
  EXPECT_EQ(count, 27000);
  // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both multi-megabyte strings on a
  // mismatch.
  EXPECT_TRUE(ReadFile(kRaceStep.clean) == LiteralCleaning(raw, kRaceDetailRecordLength,
                                                           {{11, 4}, {15, 4}, {19, 2}, {25, 2}},
                                                           true));
}

}  // namespace
}  // namespace orvan
