/*
 * Runs the second-dam step, alone and next to the sire step, on a small data directory and checks
 * the files left behind. Both steps have the same signature, so RunStep can take either one. Two
 * files are written by both: the number list, where the last step to run decides the content, and
 * the cleaned progeny file, which comes out the same from either.
 */
#include "setup/second_dam_stats.h"

#include <gtest/gtest.h>

#include "setup/family_stats_testing.h"
#include "setup/sire_stats.h"

namespace orvan {
namespace {

using testing_family::FamilyDir;
using testing_family::Horse;

using StepFn = StepResult (*)(const StepContext&, int32_t*);

StepResult RunStep(const FamilyDir& d, StepFn step) {
  DataDir dir = d.dir();
  int32_t count = 0;
  return step(StepContext{&dir, {}}, &count);
}

class SecondDamStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.WriteProgeny({
        {"1", "H000000001", "S000000001", "D000000001", "G000000012"},
        {"1", "H000000002", "S000000001", "D000000002", "G000000011"},
        {"4", "H000000003", "S000000002", "D000000003", "G000000020"},  // listed all the same
        {"1", "H000000004", "S000000002", "D000000001", "G000000012"},
    });
    // H000000003 is absent here, and its progeny record alone names G000000020, which makes that
    // number a listed second dam without horses.
    d_.WriteHorses({
        {"H000000001", "S000000001", "G000000011", 1},
        {"H000000002", "S000000001", "G000000012", 2},
        {"H000000004", "S000000002", "G000000012", 4},
    });
  }
  FamilyDir d_;
};

TEST_F(SecondDamStatsTest, ListsSecondDamsAndKeysRecordsByTheirFirstEightBytes) {
  StepResult r = RunStep(d_, SecondDamStatsStep);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "SK 終わり  3");
  EXPECT_EQ(r.text, "SK \xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A  3");
  // The progeny records give 12, 11, 20, 12; the list is ascending and holds the repeated number
  // once.
  EXPECT_EQ(d_.Read("HAHAHANNUM20200101.dat"),
            "\"G000000011\"\r\n\"G000000012\"\r\n\"G000000020\"\r\n");
  std::string records = d_.Read("OPTION1N/HAHAUMA.dat");
  ASSERT_EQ(records.size(), 3 * kSecondDamRecordLength);
  // All three share the key "G0000000"; only the order tells them apart.
  for (size_t k = 0; k < 3; ++k)
    EXPECT_EQ(records.substr(k * kSecondDamRecordLength, 8), "G0000000");
  // G000000011 has one horse and G000000012 has two, so records with equal keys still differ.
  EXPECT_NE(records.substr(0, kSecondDamRecordLength),
            records.substr(kSecondDamRecordLength, kSecondDamRecordLength));
  // The one without horses holds zeros.
  EXPECT_EQ(records.substr(2 * kSecondDamRecordLength),
            BuildSecondDamRecord("G000000020", FamilyTotals{}));
  EXPECT_EQ(d_.Read("HAHA/G000000020.dat"), "");
}

TEST_F(SecondDamStatsTest, TheRecordFileIsEmptiedFirst) {
  // Nine old records against three new ones: without the emptying, six would remain at the end.
  d_.Write("OPTION1N/HAHAUMA.dat", std::string(9 * kSecondDamRecordLength, 'x'));
  RunStep(d_, SecondDamStatsStep);
  EXPECT_EQ(d_.Read("OPTION1N/HAHAUMA.dat").size(), 3 * kSecondDamRecordLength);
  // With no progeny nothing is listed, and the old record file is gone rather than left at zero
  // length.
  d_.Write("SK20200101.dat", "");
  RunStep(d_, SecondDamStatsStep);
  EXPECT_FALSE(d_.Exists("OPTION1N/HAHAUMA.dat"));
}

TEST_F(SecondDamStatsTest, TheSharedDamListHoldsWhatTheLastOfTheTwoStepsWrote) {
  const std::string kDams = "\"D000000001\"\r\n\"D000000002\"\r\n\"D000000003\"\r\n";
  const std::string kSecondDams = "\"G000000011\"\r\n\"G000000012\"\r\n\"G000000020\"\r\n";
  struct Case {
    std::vector<StepFn> order;
    // Refers to one of the two strings above, which outlive the table.
    const std::string& want;
  };
  // The second-dam step runs before the sire step (the per-dam step then
  // finds dams) or after the per-dam step; run last, it leaves second dams.
  const Case kCases[] = {
      {{SecondDamStatsStep, SireStatsStep}, kDams},
      {{SireStatsStep, SecondDamStatsStep}, kSecondDams},
      {{SireStatsStep}, kDams},
      {{SecondDamStatsStep}, kSecondDams},
  };
  for (const Case& c : kCases) {
    // A fresh directory per case keeps a list from an earlier order out of the next comparison.
    FamilyDir d;
    d.Write("SK20200101.dat", d_.Read("SK20200101.dat"));
    d.Write("UM20200101NEW.dat", d_.Read("UM20200101NEW.dat"));
    for (StepFn step : c.order) RunStep(d, step);
    EXPECT_EQ(d.Read("HAHAHANNUM20200101.dat"), c.want) << c.order.size();
  }
}

TEST_F(SecondDamStatsTest, BothStepsCleanTheProgenyFileAlike) {
  RunStep(d_, SireStatsStep);
  std::string by_sire = d_.Read("SK20200101NEW.dat");
  RunStep(d_, SecondDamStatsStep);
  EXPECT_EQ(d_.Read("SK20200101NEW.dat"), by_sire);
  // Of the four records, the one of category 4 drops out.
  EXPECT_EQ(by_sire.size(), 3 * kProgenyRecordLength);
}

}  // namespace
}  // namespace orvan
