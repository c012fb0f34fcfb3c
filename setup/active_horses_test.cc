/*
 * Runs the steps on small data files in a temporary directory and compares the files they leave,
 * byte for byte, with expected ones. Free helpers build both sides: fixed-length ride records and
 * quoted id lists as input, rate records and count lines as expected output. The fixture gives
 * each test a fresh directory with the required folders, and RunStep runs the full step on it and
 * records how often it yielded. DayClass is tested directly, without files.
 */
#include "setup/active_horses.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/data_dir.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/horse_stats.h"

namespace orvan {
namespace {

namespace stdfs = std::filesystem;

// The defaults describe a placed Saturday ride of an active horse, so a test names only the fields
// it is about. Designated initializers must follow the order of declaration here.
struct Ride {
  std::string date = "20240106";  // year, month, day of the race (a Saturday)
  std::string course = "05";
  std::string arrival = "01";
  std::string pedigree = "2019100001";
  std::string jockey = "01234";
};

// Replaces as many bytes as it writes, so the record keeps its length. Longer text is cut to the
// field, and shorter text leaves the old bytes behind it: "P5" in a blank record reads back as
// "P5" and eight blanks.
void Put(std::string* r, StoredField f, std::string_view text) {
  r->replace(static_cast<size_t>(f.offset), std::min<size_t>(text.size(), f.width), text);
}

// Starts from blanks, so fields not set here hold blanks rather than zero bytes.
std::string Runner(const Ride& ride) {
  std::string r(kRaceRunnerRecordLength, ' ');
  Put(&r, header::kRecordTypeId, "SE");
  Put(&r, header::kDataCategory, "7");
  Put(&r, header::kMakeDate, "20240110");
  Put(&r, race_key::kYear, ride.date.substr(0, 4));
  Put(&r, race_key::kMonthDay, ride.date.substr(4));
  Put(&r, race_key::kCourseCode, ride.course);
  Put(&r, race_key::kRaceNumber, "01");
  Put(&r, se::kPedigreeNumber, ride.pedigree);
  Put(&r, se::kJockeyCode, ride.jockey);
  Put(&r, se::kArrivalOrder, ride.arrival);
  Put(&r, se::kCrLf, "\r\n");
  return r;
}

std::string Runners(const std::vector<Ride>& rides) {
  std::string s;
  for (const Ride& r : rides) s += Runner(r);
  return s;
}

// Serves both as the input lists and as the expected content of the list the step writes.
std::string IdListText(const std::vector<std::string>& ids) {
  std::string s;
  for (const std::string& id : ids) s += "\"" + id + "\"\r\n";
  return s;
}

// The fill character tells records apart, so a comparison shows which input record was copied and
// in what order.
std::string RateRecord(const std::string& id, char fill) {
  std::string r(kHorseRateRecordLength, fill);
  r.replace(0, 10, (id + std::string(10, ' ')).substr(0, 10));
  r.replace(226, 2, "\r\n");
  return r;
}

// A CourseDayPlaceRecord with every rate "000000" but those given, by the
// field offset.
std::string DayRecord(const std::string& code, std::vector<std::pair<int, std::string>> rates) {
  // 120 zeros are the 20 rates of six digits. The code is not padded here, so a caller must pass
  // all five characters, as in "7    ".
  std::string r = code + std::string(120, '0') + "\r\n";
  // An offset is 5 + 12 * place + 6 for the other-day rate: course 10 stands at place 9, so its
  // other-day rate is at 5 + 108 + 6 = 119.
  for (auto& [offset, rate] : rates) r.replace(static_cast<size_t>(offset), 6, rate);
  return r;
}

// 20 CoursePlaceCounts lines with zero counts but those given:
// {course, day class, placed, unplaced}.
std::string CountLines(std::vector<std::array<int, 4>> counts) {
  std::string s;
  for (int c = 1; c <= 10; ++c) {
    for (int k = 1; k <= 2; ++k) {
      int placed = 0, unplaced = 0;
      for (auto& x : counts) {
        if (x[0] == c && x[1] == k) placed = x[2], unplaced = x[3];
      }
      s += std::to_string(c) + "," + std::to_string(k) + "," + std::to_string(placed) + "," +
           std::to_string(unplaced) + "\r\n";
    }
  }
  return s;
}

// Each test has a directory of its own, so no test sees the files of another.
class ActiveHorsesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters in place, so the string must be
    // writable and is copied to root_ only afterwards.
    std::string tmpl = (stdfs::temp_directory_path() / "orvan_ah_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // The step refuses to start unless all four exist; MissingFolderTouchesNothing removes one of
    // them.
    for (const char* d : {"UMAGOTOSETUP", "KISHUGOTOSETUP", "KISHUFUKUSHO", "OPTION1N"}) {
      stdfs::create_directories(root_ + "/" + d);
    }
  }
  void TearDown() override { stdfs::remove_all(root_); }

  // Replaces an existing file whole. A failed assertion here leaves only this helper, not the
  // calling test.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(root_ + "/" + name, OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->WriteAt(0, bytes).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  // Uses EXPECT because ASSERT needs a void function; the name in the message tells which file
  // could not be read.
  std::string ReadFile(const std::string& name) const {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(root_ + "/" + name, &s).ok()) << name;
    return s;
  }
  bool Exists(const std::string& name) const { return stdfs::exists(root_ + "/" + name); }

  StepResult RunStep(int32_t* record_count) {
    DataDir dir(root_, FileSystem::Default());
    int yields = 0;
    // The callback counts into a local by reference, so the context must not outlive this call.
    StepContext ctx{&dir, [&] { ++yields; }};
    StepResult r = ActiveHorseStep(ctx, record_count);
    yields_ = yields;
    return r;
  }

  std::string root_;
  int yields_ = 0;
};

// The pair 2004-12-31 and 2005-01-01 crosses a year end, where January is reckoned to the previous
// March-based year. Several impossible dates are chosen so that carrying them over into the next
// month would give class 2 and fail the test.
TEST(DayClassTest, SaturdaysAndInvalidDatesAreClassOne) {
  struct Case {
    const char *year, *month, *day;
    int day_class;
  } cases[] = {
      {"2024", "01", "06", 1},  // Saturday
      {"2024", "01", "07", 2},  // Sunday
      {"2024", "01", "08", 2},  // Monday
      {"2020", "02", "29", 1},  // a leap day that is a Saturday
      {"2024", "02", "29", 2},  // a leap day that is a Thursday
      {"2023", "02", "29", 1},  // no such day (not 1 March, a Wednesday)
      {"1900", "02", "29", 1},  // 1900 was a common year
      {"2000", "02", "29", 2},  // 2000 was not: a Tuesday
      {"2024", "13", "01", 1},  // no month 13 (not January 2025, a Wednesday)
      {"2024", "04", "31", 1},  // no 31 April (not 1 May, a Wednesday)
      {"2024", "00", "10", 1}, {"2024", "01", "00", 1}, {"    ", "01", "08", 1},
      {"2024", "0x", "08", 1}, {"2004", "12", "31", 2},  // a Friday
      {"2005", "01", "01", 1},                           // a Saturday
  };
  for (const Case& c : cases) {
    // The date is printed because one loop checks all cases and goes on after a failure.
    EXPECT_EQ(DayClass(c.year, c.month, c.day), c.day_class)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST_F(ActiveHorsesTest, ActiveHorsesAreThoseWhoseLastRunIsFrom2000On) {
  // H000000001 stands in the list twice and must come out twice, in the new list and in the rate
  // copies. "../H00007" would lead out of the history folder and must be refused.
  WriteFile("KETTONUM20200101.dat",
            IdListText({"H000000001", "H000000002", "H000000003", "H000000004", "H000000005",
                        "H000000006", "../H00007", "H000000001"}));
  WriteFile("UMAGOTOSETUP/H000000001.dat",
            Runners({{.date = "19990101"}, {.date = "20000101", .pedigree = "P000000001"}}));
  // Only the last run counts, whatever came before it.
  WriteFile("UMAGOTOSETUP/H000000002.dat",
            Runners({{.date = "20050101"}, {.date = "19991231", .pedigree = "P000000002"}}));
  WriteFile("UMAGOTOSETUP/H000000003.dat", "");  // no runs; H000000004 has no file
  // "20X4" is no whole number, so this horse is listed without a comparison of years.
  WriteFile("UMAGOTOSETUP/H000000005.dat", Runners({{.date = "20X40101", .pedigree = "P5"}}));
  WriteFile("UMAGOTOSETUP/H000000006.dat", Runners({{.date = "20240101", .pedigree = "P6"}}));
  WriteFile("KISHUNUM20200101.dat", "");
  // The order differs from that of the active list, so the expected copies show which of the two
  // orders is followed. P000000009 is not listed and must be left out.
  WriteFile("OPTION1N/KYOSOBA.dat", RateRecord("P6", 'a') + RateRecord("P000000001", 'b') +
                                        RateRecord("P000000009", 'c') + RateRecord("P5", 'd'));

  // A start value no count can have, so the check below proves that the step sets it.
  int32_t count = -5;
  StepResult r = RunStep(&count);
  // The listed value is the pedigree number in the last record, in list
  // order; a year that is no number lists the horse.
  EXPECT_EQ(ReadFile("KETTONUM20200101Q.dat"),
            IdListText({"P000000001", "P5        ", "P6        ", "P000000001"}));
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/H000000004.dat"), "");  // created empty
  // The refused id must create a file neither outside the history folder nor under its bare name
  // inside it.
  EXPECT_FALSE(Exists("H00007.dat"));
  EXPECT_FALSE(Exists("UMAGOTOSETUP/H00007.dat"));
  // The copies follow KYOSOBA.dat's order, one per equal list entry.
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBAA.dat"),
            RateRecord("P6", 'a') + RateRecord("P000000001", 'b') + RateRecord("P000000001", 'b') +
                RateRecord("P5", 'd'));
  // The records of KYOSOBA.dat are counted, the one not copied included.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(r.text, "終わり  4");
  ASSERT_EQ(r.messages.size(), 1u);  // the refused id only
  EXPECT_NE(r.messages[0].find("1 id refused"), std::string::npos) << r.messages[0];
  // The list has eight entries and the refused one yields too. Only a lower bound is checked,
  // which leaves room for further yields while the workers run.
  EXPECT_GE(yields_, 8);  // once per listed horse
}

TEST_F(ActiveHorsesTest, NoActiveHorseLeavesNoRateCopies) {
  WriteFile("KETTONUM20200101.dat", IdListText({"H000000001"}));
  WriteFile("UMAGOTOSETUP/H000000001.dat", Runners({{.date = "19990101"}}));
  WriteFile("KISHUNUM20200101.dat", "");
  // The first record bears the id of the inactive horse, so it would be copied if the filter let
  // that horse through.
  WriteFile("OPTION1N/KYOSOBA.dat", RateRecord("H000000001", 'a') + RateRecord("X", 'b'));
  // Old content in both outputs shows that the list is emptied while the copies are removed
  // altogether.
  WriteFile("OPTION1N/KYOSOBAA.dat", "old copies");
  WriteFile("KETTONUM20200101Q.dat", "old list");
  int32_t count = 0;
  StepResult r = RunStep(&count);
  // Both input records count although neither is copied.
  EXPECT_EQ(r.text, "終わり  2");
  EXPECT_EQ(ReadFile("KETTONUM20200101Q.dat"), "");
  EXPECT_FALSE(Exists("OPTION1N/KYOSOBAA.dat"));
}

TEST_F(ActiveHorsesTest, JockeyCourseAndDayRates) {
  WriteFile("KETTONUM20200101.dat", "");
  // Two ordinary codes, one that is refused for its slash, and one shorter than five characters
  // that must be padded in its record.
  WriteFile("KISHUNUM20200101.dat", IdListText({"01234", "00007", "0/9", "7"}));
  WriteFile("KISHUGOTOSETUP/01234.dat",
            Runners({
                {.date = "20030104", .course = "05", .arrival = "09"},  // behind the stop: not read
                {.date = "20040103", .course = "05", .arrival = "01"},  // the stop, still counted
                {.date = "20240106", .course = "00", .arrival = "01"},  // no course
                {.date = "20240106", .course = "11", .arrival = "01"},
                {.date = "20240106", .course = " 5", .arrival = "01"},
                {.date = "20240106", .course = "06", .arrival = "  "},  // no number: neither
                {.date = "20240106", .course = "06", .arrival = "00"},  // unplaced
                {.date = "20240106", .course = "06", .arrival = "04"},
                {.date = "20240106", .course = "06", .arrival = "03"},  // placed
                {.date = "20241306", .course = "01", .arrival = "02"},  // no date: day class 1
                {.date = "20230229", .course = "01", .arrival = "05"},
                {.date = "20240107", .course = "10", .arrival = "01"},  // Sunday
                {.date = "20240108", .course = "10", .arrival = "02"},  // Monday
                {.date = "20240109", .course = "10", .arrival = "09"},
            }));
  // A year that is not a number ends the scan after its own ride.
  WriteFile("KISHUGOTOSETUP/00007.dat",
            Runners({{.date = "20240106", .course = "02"},
                     {.date = "2O240106", .course = "02", .arrival = "03"},
                     {.date = "20240106", .course = "02", .arrival = "07"}}));
  // Ten old records against a list of four: bytes left over at the end would make the comparison
  // fail.
  WriteFile("OPTION1N/DONICHI.dat", std::string(10 * kCourseDayPlaceRecordLength, 'z'));

  int32_t count = 9;
  StepResult r = RunStep(&count);
  EXPECT_EQ(count, 0);  // KYOSOBA.dat created empty
  // Course 05 in the fields at 65 and 71, course 06 at 53 and 59.
  const std::string jockey1 = DayRecord("01234", {{5, "050000"},    // course 01 Saturday: 1 of 2
                                                  {53, "033333"},   // course 06 Saturday: 1 of 3
                                                  {65, "100000"},   // course 05: the 2004 ride
                                                  {119, "066666"}}  // course 10 other days
  );
  // Read from the end: arrival 07 is unplaced, then the ride with the unreadable year is placed,
  // falls into day class 1 and ends the scan. The oldest ride is not reached, so the rate is 1 of
  // 2.
  const std::string jockey2 = DayRecord("00007", {{17, "050000"}});
  const std::string jockey4 = DayRecord("7    ", {});  // no rides: its file is created
  // A refused code gets blanks over the whole length, with no code and no line end.
  const std::string refused(kCourseDayPlaceRecordLength, ' ');
  // DONICHI.dat holds exactly the list's records: the old ones are gone.
  EXPECT_EQ(ReadFile("OPTION1N/DONICHI.dat"), jockey1 + jockey2 + refused + jockey4);
  // Course 6 has arrival 03 placed and 00 and 04 unplaced, while the blank arrival counts nowhere.
  // Course 10 has 01 and 02 placed and 09 unplaced, all in day class 2.
  EXPECT_EQ(ReadFile("KISHUFUKUSHO/01234.dat"),
            CountLines({{1, 1, 1, 1}, {5, 1, 1, 0}, {6, 1, 1, 2}, {10, 2, 2, 1}}));
  EXPECT_EQ(ReadFile("KISHUFUKUSHO/00007.dat"), CountLines({{2, 1, 1, 1}}));
  // A jockey without rides still gets all 20 lines, with zeros.
  EXPECT_EQ(ReadFile("KISHUFUKUSHO/7.dat"), CountLines({}));
  EXPECT_EQ(ReadFile("KISHUGOTOSETUP/7.dat"), "");
  EXPECT_EQ(r.text, "終わり  0");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("1 id refused"), std::string::npos);

  // A shorter list next time: the file is as long as the list.
  WriteFile("KISHUNUM20200101.dat", IdListText({"00007"}));
  RunStep(&count);
  // Only the files are compared after the second run. One record must remain of the four written
  // before.
  EXPECT_EQ(ReadFile("OPTION1N/DONICHI.dat"), jockey2);
}

// Neither the horse list nor the jockey list exists here, but the rate file does, so phase 2 still
// has something to count.
TEST_F(ActiveHorsesTest, MissingListsAreReportedAndTheRestBuilt) {
  WriteFile("KETTONUM20200101Q.dat", "old");
  WriteFile("OPTION1N/DONICHI.dat", "old");
  WriteFile("OPTION1N/KYOSOBA.dat", RateRecord("P1", 'a'));
  int32_t count = 3;
  StepResult r = RunStep(&count);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  // The horse list is named first because its phase runs first.
  EXPECT_NE(r.messages[0].find("KETTONUM20200101.dat"), std::string::npos) << r.messages[0];
  // One failure for each missing list; the empty active list that phase 2 reads back is not a
  // failure.
  EXPECT_NE(r.messages[0].find("2 failures"), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("終わり"), std::string::npos) << r.text;
  // The count comes from phase 2, which runs in spite of the failure before it.
  EXPECT_EQ(count, 1);
  // Both outputs are emptied before their lists are read, so the old content is gone although the
  // lists are missing.
  EXPECT_EQ(ReadFile("KETTONUM20200101Q.dat"), "");
  EXPECT_EQ(ReadFile("OPTION1N/DONICHI.dat"), "");
}

TEST_F(ActiveHorsesTest, MissingFolderTouchesNothing) {
  // This folder is needed only by the last phase, yet its absence must keep the first two from
  // starting.
  stdfs::remove_all(root_ + "/KISHUFUKUSHO");
  WriteFile("KETTONUM20200101Q.dat", "old");
  WriteFile("OPTION1N/KYOSOBAA.dat", "old");
  int32_t count = 3;
  StepResult r = RunStep(&count);
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("KISHUFUKUSHO"), std::string::npos) << r.messages[0];
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ReadFile("KETTONUM20200101Q.dat"), "old");
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBAA.dat"), "old");
  // Phase 2 would have created this file empty, so its absence shows that the phase did not run.
  EXPECT_FALSE(Exists("OPTION1N/KYOSOBA.dat"));
}

TEST_F(ActiveHorsesTest, RebuildQualifiedListDoesPhaseOneAlone) {
  // The second horse has no history file, which counts as no runs and not as a failure: the file
  // is created empty and no message appears.
  WriteFile("KETTONUM20200101.dat", IdListText({"H000000001", "H000000002"}));
  WriteFile("UMAGOTOSETUP/H000000001.dat", Runners({{.date = "20210101"}}));
  WriteFile("OPTION1N/KYOSOBAA.dat", "old");
  DataDir dir(root_, FileSystem::Default());
  int yields = 0;
  StepResult r = RebuildQualifiedList(StepContext{&dir, [&] { ++yields; }});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_GE(yields, 2);
  // The list holds the pedigree number of the ride, here the default one, and not the id the
  // history file is named after.
  EXPECT_EQ(ReadFile("KETTONUM20200101Q.dat"), IdListText({"2019100001"}));
  EXPECT_EQ(ReadFile("UMAGOTOSETUP/H000000002.dat"), "");
  // The old rate copies and the absent DONICHI.dat show that phases 2 and 3 did not run.
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBAA.dat"), "old");
  EXPECT_FALSE(Exists("OPTION1N/DONICHI.dat"));
}

}  // namespace
}  // namespace orvan
