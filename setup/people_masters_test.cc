/*
 * Builds raw master records in memory, writes them to a temporary data folder, runs the whole
 * trainer, breeder and owner step over it and compares the cleaned files, stats files, completion
 * text and count with what the cleaning rule must give. The record builders set the code, make
 * date and category that decide which records are kept, and the stats helpers join the expected
 * stats records with the same builder functions and block offsets the expectations rely on. Each
 * test has its own folder, so no output passes from one test to another.
 */
#include "setup/people_masters.h"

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
using people_test::Master;
using people_test::Put;
using people_test::Row;
using people_test::TempDataDir;

// Takes code, date, category, while Master takes them in the reverse order. All three are string
// views, so a swapped pair would still compile.
std::string Trainer(std::string_view code, std::string_view date, std::string_view category) {
  std::string r = Master(kTrainerMasterRecordLength, "CH", category, date, code);
  Put(&r, ch::kCareerBlock.Inner(jt_block::kDistanceCounts), Row({1, 0, 0, 0, 0, 3}));
  return r;
}

// A breeder (8-byte code) or owner (6-byte code) with `wins` career wins.
std::string Breeder(std::string_view code, std::string_view date, std::string_view category,
                    int wins) {
  std::string r = Master(kBreederMasterRecordLength, "BR", category, date, code);
  // The counts go into the career block because the breeder and owner stats are built from that
  // block's offset. A different number of wins per record therefore shows in the stats which
  // record was chosen.
  Put(&r, br::kCareerBlock.Inner(bo_block::kCounts), Row({wins, 0, 0, 0, 0, 4}));
  return r;
}
std::string Owner(std::string_view code, std::string_view date, std::string_view category,
                  int wins) {
  std::string r = Master(kOwnerMasterRecordLength, "BN", category, date, code);
  Put(&r, bn::kCareerBlock.Inner(bo_block::kCounts), Row({wins, 0, 0, 0, 0, 4}));
  return r;
}

// Order matters: the result is compared byte for byte with the stats file, so the records must be
// passed in cleaned-file order, greatest code first.
std::string BreederStats(std::initializer_list<std::string_view> records) {
  std::string s;
  for (std::string_view r : records) s += BuildBreederOwnerStatsRecord(r, br::kCareerBlock.offset);
  return s;
}
std::string OwnerStats(std::initializer_list<std::string_view> records) {
  std::string s;
  for (std::string_view r : records) s += BuildBreederOwnerStatsRecord(r, bn::kCareerBlock.offset);
  return s;
}

// The context holds only a pointer to data_dir, which therefore has to live until the step
// returns.
StepResult RunStep(const TempDataDir& dir, int32_t* record_count) {
  DataDir data_dir(dir.root(), FileSystem::Default());
  return TrainerBreederOwnerStep(StepContext{&data_dir, {}}, record_count);
}

TEST(TrainerBreederOwnerStepTest, ThreePassesAndTheOwnerCountShown) {
  TempDataDir dir;
  const std::string t_old = Trainer("01001", "20230101", "1");
  const std::string t_new = Trainer("01001", "20240101", "2");
  // The only record of its code, and category "0" fails the trainer filter, so 01002 is missing
  // from both trainer outputs.
  const std::string t_deleted = Trainer("01002", "20240101", "0");
  const std::string t_other = Trainer("00500", "20240101", "1");
  dir.Write("CH20200101.dat", Join({t_old, t_deleted, t_new, t_other}));
  // Codes ending in 00 and 55 are one breeder to the step: 55 is kept.
  const std::string b00 = Breeder("ABCDEF00", "20240301", "1", 1);
  // Older than b00 yet kept: the sort key is the code followed by the date, so ABCDEF55 ranks
  // above ABCDEF00 before any date is looked at.
  const std::string b55 = Breeder("ABCDEF55", "20230101", "1", 2);
  const std::string b_deleted = Breeder("ZZZZZZ01", "20240101", "0", 3);
  dir.Write("BR20200101.dat", Join({b00, b55, b_deleted}));
  const std::string o_old = Owner("000001", "20230101", "1", 1);
  // Category "0" is no obstacle here, as the owner pass has no filter; the newer date alone makes
  // this record replace o_old.
  const std::string o_new = Owner("000001", "20240101", "0", 2);
  const std::string o_other = Owner("000009", "20240101", "1", 3);
  const std::string o_third = Owner("000005", "20240101", "1", 4);
  dir.Write("BN20200101.dat", Join({o_old, o_new, o_other, o_third}));

  int32_t record_count = 0;
  StepResult r = RunStep(dir, &record_count);

  EXPECT_FALSE(r.failed);
  EXPECT_TRUE(r.messages.empty());
  // Four raw owner records hold three codes, so the count shown is 3, that of the kept records and
  // not of the raw ones.
  EXPECT_EQ(r.text, "CH(調教師） 終わり  3");
  EXPECT_EQ(record_count, 3);
  EXPECT_EQ(dir.Read("CH20200101NEW.dat"), Join({t_new, t_other}));
  EXPECT_EQ(dir.Read("CHOKYOSEISEI.dat"),
            BuildJockeyTrainerStatsRecord(t_new, ch::kThisYearBlock.offset) +
                BuildJockeyTrainerStatsRecord(t_other, ch::kThisYearBlock.offset));
  EXPECT_EQ(dir.Read("BR20200101NEW.dat"), Join({b_deleted, b55}));
  const std::string breeder_stats = dir.Read("BREEDERSEISEI.dat");
  EXPECT_EQ(breeder_stats, BreederStats({b_deleted, b55}));
  // The second stats record starts one record length in and belongs to b55; its code is the merged
  // breeder's.
  EXPECT_EQ(breeder_stats.substr(kBreederOwnerStatsRecordLength, 6), "ABCDEF");
  EXPECT_EQ(dir.Read("BN20200101NEW.dat"), Join({o_other, o_third, o_new}));
  EXPECT_EQ(dir.Read("BANUSISEISEI.dat"), OwnerStats({o_other, o_third, o_new}));
}

TEST(TrainerBreederOwnerStepTest, SecondRunWithFewerCodesLeavesNoOldRecords) {
  TempDataDir dir;
  const std::string b1 = Breeder("00000100", "20240101", "1", 1);
  const std::string b2 = Breeder("00000200", "20240101", "1", 2);
  const std::string o1 = Owner("000001", "20240101", "1", 1);
  const std::string o2 = Owner("000002", "20240101", "1", 2);
  const std::string o3 = Owner("000003", "20240101", "1", 3);
  dir.Write("BR20200101.dat", Join({b1, b2}));
  dir.Write("BN20200101.dat", Join({o1, o2, o3}));
  int32_t record_count = 0;
  EXPECT_EQ(RunStep(dir, &record_count).text, "CH(調教師） 終わり  3");

  // The raw files shrink from two breeders to one and from three owners to one. Output written
  // over the old files without cutting them would still end in records of the first run.
  dir.Write("BR20200101.dat", b1);
  dir.Write("BN20200101.dat", o2);
  StepResult r = RunStep(dir, &record_count);
  EXPECT_EQ(r.text, "CH(調教師） 終わり  1");
  EXPECT_EQ(record_count, 1);
  EXPECT_EQ(dir.Read("BR20200101NEW.dat"), b1);
  EXPECT_EQ(dir.Read("BREEDERSEISEI.dat"), BreederStats({b1}));
  EXPECT_EQ(dir.Read("BN20200101NEW.dat"), o2);
  EXPECT_EQ(dir.Read("BANUSISEISEI.dat"), OwnerStats({o2}));
}

TEST(TrainerBreederOwnerStepTest, MissingRawFiles) {
  TempDataDir dir;
  for (const char* name : {"CH20200101NEW.dat", "CHOKYOSEISEI.dat", "BR20200101NEW.dat",
                           "BREEDERSEISEI.dat", "BN20200101NEW.dat", "BANUSISEISEI.dat"}) {
    dir.Write(name, "old");
  }
  // Starts at a value no pass can produce here, so the 0 below shows that an empty owner file
  // still sets the count.
  int32_t record_count = 8;
  StepResult r = RunStep(dir, &record_count);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "CH(調教師） 終わり  0");
  EXPECT_EQ(record_count, 0);
  for (const char* name : {"CH20200101.dat", "BR20200101.dat", "BN20200101.dat"}) {
    EXPECT_EQ(dir.Read(name), "") << name;  // created empty
  }
  // The trainer pass has create_when_empty off, so with no record to write the old stats file is
  // gone, while the breeder and owner ones stay as empty files.
  EXPECT_FALSE(dir.Exists("CHOKYOSEISEI.dat"));  // opened only for a record
  for (const char* name : {"CH20200101NEW.dat", "BR20200101NEW.dat", "BREEDERSEISEI.dat",
                           "BN20200101NEW.dat", "BANUSISEISEI.dat"}) {
    EXPECT_EQ(dir.Read(name), "") << name;
  }
}

TEST(TrainerBreederOwnerStepTest, UnreadableRawFileIsReportedAndItsOutputsKept) {
  TempDataDir dir;
  std::filesystem::create_directory(dir.Path("BR20200101.dat"));  // cannot be read as a file
  dir.Write("BR20200101NEW.dat", "earlier");
  dir.Write("BREEDERSEISEI.dat", "earlier");
  const std::string owner = Owner("000001", "20240101", "1", 1);
  dir.Write("BN20200101.dat", owner);
  int32_t record_count = 0;
  StepResult r = RunStep(dir, &record_count);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find(dir.Path("BR20200101.dat")), std::string::npos) << r.messages[0];
  // The trainer raw file is missing too, but that counts as an empty file and not as a failure, so
  // only the breeder pass adds to the number.
  EXPECT_NE(r.messages[0].find("(1 failure)"), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("終わり"), std::string::npos) << r.text;
  EXPECT_EQ(dir.Read("BR20200101NEW.dat"), "earlier");
  // The pass returns as soon as cleaning fails, before it would rewrite the stats file, so both
  // breeder outputs still belong together.
  EXPECT_EQ(dir.Read("BREEDERSEISEI.dat"), "earlier");
  EXPECT_EQ(dir.Read("BN20200101NEW.dat"), owner);  // the owner pass still ran
  EXPECT_EQ(record_count, 1);
}

TEST(TrainerBreederOwnerStepTest, FailuresOfSeveralPassesReportTheEarliestPass) {
  TempDataDir dir;
  // The passes run side by side; the report must not depend on which ends first.
  std::filesystem::create_directory(dir.Path("BN20200101.dat"));
  std::filesystem::create_directory(dir.Path("CH20200101.dat"));
  dir.Write("BR20200101.dat", Breeder("00000100", "20240101", "1", 1));
  int32_t record_count = 0;
  StepResult r = RunStep(dir, &record_count);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find(dir.Path("CH20200101.dat")), std::string::npos) << r.messages[0];
  // The owner failure adds to the number, but the file named is that of the trainer pass, whose
  // result is taken first.
  EXPECT_NE(r.messages[0].find("(2 failures)"), std::string::npos) << r.messages[0];
  // The count moves on only for passes that ran: trainer failed, breeder sets 1, owner failed and
  // leaves it at 1.
  EXPECT_EQ(record_count, 1);  // the breeder count, the last pass that ran
}

TEST(TrainerBreederOwnerStepTest, MissingDataDirectoryTouchesNothing) {
  TempDataDir dir;
  const std::string missing = dir.Path("nowhere");
  DataDir data_dir(missing, FileSystem::Default());
  int32_t record_count = 4;
  StepResult r = TrainerBreederOwnerStep(StepContext{&data_dir, {}}, &record_count);
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(missing), std::string::npos) << r.messages[0];
  // The folder check returns before any pass starts and before the count is stored, so the
  // caller's value stays.
  EXPECT_EQ(record_count, 4);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace orvan
