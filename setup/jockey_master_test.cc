/*
 * Runs the whole step against files in a temporary data directory and compares the resulting
 * bytes, count, text and messages. The cases cover a normal rebuild over old output, a missing raw
 * file, a missing directory and one output that cannot be written. Expected statistics come from
 * BuildJockeyTrainerStatsRecord, so they check which records are used and in what order, not the
 * layout of a stats record.
 */
#include "setup/jockey_master.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/layout.h"
#include "records/offsets.h"
#include "setup/people_stats.h"
#include "setup/people_test_fixtures.h"

namespace orvan {
namespace {

using people_test::Join;
using people_test::Put;
using people_test::Row;
using people_test::TempDataDir;

// A different career_wins per record makes records of the same code differ in content as well as
// in date.
std::string Jockey(std::string_view code, std::string_view date, std::string_view category,
                   int career_wins) {
  std::string r = people_test::Master(kJockeyMasterRecordLength, "KS", category, date, code);
  Put(&r, ks::kCareerBlock.Inner(jt_block::kDistanceCounts), Row({career_wins, 0, 0, 0, 0, 1}));
  return r;
}

StepResult RunStep(const TempDataDir& dir, int32_t* record_count) {
  DataDir data_dir(dir.root(), FileSystem::Default());
  return JockeyMasterStep(StepContext{&data_dir, {}}, record_count);
}

// Read from the end, 00777 of 20240105 follows 00777 of 20230101 and is not below it, so the
// one-reading pass gives up and the sorting pass does the work. The filter runs after the newest
// record of a code is chosen: category "0" wins for 00777 and is then dropped, and the older "1"
// record does not take its place. That leaves 01234, 01000 and 00123, hence the count of 3.
TEST(JockeyMasterStepTest, NewestPerCodeListAndStatsInDescendingCodeOrder) {
  TempDataDir dir;
  const std::string older = Jockey("01234", "20231201", "2", 1);
  const std::string c00123 = Jockey("00123", "20240101", "1", 2);
  const std::string newest = Jockey("01234", "20240105", "2", 3);
  const std::string deleted = Jockey("00777", "20240105", "0", 4);
  const std::string c00777 = Jockey("00777", "20230101", "1", 5);
  const std::string c01000 = Jockey("01000", "20240101", "1", 6);
  dir.Write("KS20200101.dat", Join({older, c00123, newest, deleted, c00777, c01000}));
  // An earlier run left more statistics than this one makes.
  dir.Write("KISHUSEISEI.dat", std::string(5 * kJockeyTrainerStatsRecordLength, 'x'));

  int32_t record_count = 99;
  StepResult r = RunStep(dir, &record_count);

  EXPECT_FALSE(r.failed);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.text, "KS(騎手） 終わり  3");
  EXPECT_EQ(record_count, 3);
  EXPECT_EQ(dir.Read("KS20200101NEW.dat"), Join({newest, c01000, c00123}));
  EXPECT_EQ(dir.Read("KISHUNUM20200101.dat"), "\"01234\"\r\n\"01000\"\r\n\"00123\"\r\n");
  const int32_t block0 = ks::kThisYearBlock.offset;
  EXPECT_EQ(dir.Read("KISHUSEISEI.dat"), BuildJockeyTrainerStatsRecord(newest, block0) +
                                             BuildJockeyTrainerStatsRecord(c01000, block0) +
                                             BuildJockeyTrainerStatsRecord(c00123, block0));
}

// Opening the raw file creates it empty, so the step succeeds with zero records: the old cleaned
// file and list are cut to nothing, while the statistics file is removed.
TEST(JockeyMasterStepTest, MissingRawFileEmptiesOutputsAndDeletesStats) {
  TempDataDir dir;
  dir.Write("KS20200101NEW.dat", "old");
  dir.Write("KISHUNUM20200101.dat", "\"00001\"\r\n");
  dir.Write("KISHUSEISEI.dat", "old");
  int32_t record_count = 5;
  StepResult r = RunStep(dir, &record_count);
  EXPECT_EQ(r.text, "KS(騎手） 終わり  0");
  EXPECT_EQ(record_count, 0);
  EXPECT_EQ(dir.Read("KS20200101.dat"), "");
  EXPECT_EQ(dir.Read("KS20200101NEW.dat"), "");
  EXPECT_EQ(dir.Read("KISHUNUM20200101.dat"), "");
  EXPECT_FALSE(dir.Exists("KISHUSEISEI.dat"));
}

// The folder check returns before the count is copied or a file is opened, so the caller's 5 stays
// and the directory is not created.
TEST(JockeyMasterStepTest, MissingDataDirectoryTouchesNothing) {
  TempDataDir dir;
  const std::string missing = dir.Path("nowhere");
  DataDir data_dir(missing, FileSystem::Default());
  int32_t record_count = 5;
  StepResult r = JockeyMasterStep(StepContext{&data_dir, {}}, &record_count);
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(missing), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("終わり"), std::string::npos);
  EXPECT_EQ(record_count, 5);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A single record is already in order and goes through the one-reading pass. The list is written
// before the statistics, so the first message is about the statistics file and both earlier
// outputs are complete.
TEST(JockeyMasterStepTest, FailedStatsFileIsReportedAndTheRestIsWritten) {
  TempDataDir dir;
  const std::string jockey = Jockey("01234", "20240105", "1", 1);
  dir.Write("KS20200101.dat", jockey);
  std::filesystem::create_directory(dir.Path("KISHUSEISEI.dat"));  // cannot be opened as a file
  int32_t record_count = 0;
  StepResult r = RunStep(dir, &record_count);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find(dir.Path("KISHUSEISEI.dat")), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("終わり"), std::string::npos) << r.text;
  EXPECT_EQ(dir.Read("KS20200101NEW.dat"), jockey);
  EXPECT_EQ(dir.Read("KISHUNUM20200101.dat"), "\"01234\"\r\n");
}

}  // namespace
}  // namespace orvan
