/*
 * Runs each calculator over tables of cases: a case builds a horse from a list of runs, codes the
 * last one and compares the whole code string, with kFails standing for no code. RunOn supplies a
 * complete run, of which a case changes a few fields. Tests that need master data write
 * fixed-length records into a temporary directory and read them through MasterFiles. The last test
 * checks the registry entries.
 */
#include "category/alt_slots_03_05.h"

#include <gtest/gtest.h>

#include <string>

#include "category/master_files.h"
#include "category/testing/runs.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;
using testing_runs::StatsRecord;

// Corners count from 1 here and from 0 in Element, so Corner(3) is element 2.
constexpr StoredField Corner(int k) { return ex::kCornerPositions.Element(k - 1, 2); }

// A run on `track` over `distance`, placed `arrival`, corners 05 04 03 02,
// turf going 1, dirt going 1.
ExRun RunOn(std::string_view track, std::string_view distance = "1600",
            std::string_view arrival = "01") {
  // Both placing fields get the same value, so a case that must show which one is read sets them
  // apart, as the run abroad does. The 3F time equals the lap total, a ratio of 1 unless a case
  // changes it.
  ExRun r;
  r.Track(track).Set(ex::kDistance, distance).Set(ex::kArrivalOrder, arrival);
  r.Set(ex::kFinalPlacing, arrival).Set(ex::kAbnormalityCode, "0").Set(ex::kDataCategory, "7");
  r.Set(Corner(1), "05").Set(Corner(2), "04").Set(Corner(3), "03").Set(Corner(4), "02");
  r.Set(ex::kTurfGoing, "1").Set(ex::kDirtGoing, "1").Set(ex::kGradeCode, "C");
  r.Set(ex::kLast3fTime, "345").Set(ex::kLast3fLapTotal, "345");
  r.Set(ex::kFirst4fTime, "470").Set(ex::kLast4fLapTotal, "470");
  return r;
}

struct Case {
  const char* rule;
  std::vector<ExRun> runs;  // the horse's runs; the last one is coded
  std::string code;
};

// Runs are numbered from 1, so the number of runs is the position of the last one. The default
// null masters suits only calculators that read no master file.
void ExpectCodes(Calculator fn, std::span<const Case> cases, MasterFiles* masters = nullptr) {
  for (const Case& c : cases) {
    Horse horse;
    for (const ExRun& r : c.runs) horse.Add(r);
    EXPECT_EQ(CodeOf(fn, horse.At(static_cast<int32_t>(c.runs.size()), masters)), c.code) << c.rule;
  }
}

// The third character is the distance change: 1800 before 1600 gives 2, while 1200 or an equal
// distance gives 1. In the abnormal case the second character is 1, from the abnormal turf run;
// going back to the last normal run would find dirt and give 2.
TEST(AltSlot3Test, Original) {
  const Case kCases[] = {
      {"first run on turf", {RunOn("11")}, "10000000"},
      {"a longer turf run before, placed first",
       {RunOn("11"), RunOn("11", "1800"), RunOn("24")},
       "21222111"},
      {"the run before not placed: nothing after the surface",
       {RunOn("11"), RunOn("11", "1800", "00"), RunOn("24")},
       "20000000"},
      {"no corner positions: nothing after the surface",
       {RunOn("11", "1800")
            .Set(Corner(1), "00")
            .Set(Corner(2), "00")
            .Set(Corner(3), "00")
            .Set(Corner(4), "00"),
        RunOn("23")},
       "20000000"},
      {"record pos - 1 is used even when abnormal",
       {RunOn("24"), RunOn("11", "1800", "12").Set(ex::kAbnormalityCode, "1"), RunOn("11")},
       "11222112"},
      {"track codes 00 to 09 are surface 3; a shorter run before is 1",
       {RunOn("05", "1200", "04"), RunOn("51")},
       "33122112"},
      {"a blank distance before against a real one", {RunOn("11", "    "), RunOn("11")}, kFails},
      {"two equal blank distances are not converted",
       {RunOn("11", "    "), RunOn("11", "    ")},
       "11122111"},
  };
  ExpectCodes(Factor03original, kCases);
}

TEST(AltSlot3Test, Agari) {
  // Builds the run before the coded one. The sixth character of the code is the band of l3 / r3,
  // and 0.97 and 1.03 lie on band edges, so arithmetic in another precision can move those two
  // cases to the neighbouring band.
  auto ratio = [](std::string_view l3, std::string_view r3) {
    return RunOn("11").Set(ex::kLast3fTime, l3).Set(ex::kLast3fLapTotal, r3);
  };
  const Case kCases[] = {
      {"first run on dirt", {RunOn("24")}, "22101222"},
      {"equal ratios band 2; same going 0", {RunOn("11"), RunOn("11")}, "11101221"},
      {"a steeplechase's 3F time counts three times: 375/360 band 4",
       {RunOn("54").Set(ex::kLast3fTime, "125").Set(ex::kLast3fLapTotal, "360"), RunOn("11")},
       "13101421"},
      {"a lap total of 000 gives the ratio 1",
       {RunOn("54").Set(ex::kLast3fTime, "125").Set(ex::kLast3fLapTotal, "000"), RunOn("11")},
       "13101221"},
      {"103/100 in single precision is 1.03 itself: band 3",
       {ratio("103", "100"), RunOn("11")},
       "11101321"},
      {"97/100 in single precision reaches 0.97: band 1",
       {ratio("097", "100"), RunOn("11")},
       "11101121"},
      {"96/100 lies below: band 0", {ratio("096", "100"), RunOn("11")}, "11101021"},
      {"999 counts as no time", {ratio("999", "100"), RunOn("11")}, "11101221"},
      {"another going before; placed fourth",
       {RunOn("11", "1600", "04").Set(ex::kTurfGoing, "2"), RunOn("11")},
       "11112222"},
      {"a time that is no number", {ratio("1 2", "100"), RunOn("11")}, kFails},
  };
  ExpectCodes(Factor03Agari, kCases);
}

TEST(AltSlot3Test, PrevGoingCorners) {
  // The fourth character is the distance change, 0 when the earlier distance is 0000. In that case
  // the current distance is blank and must not fail, so the earlier one has to be tested before
  // any conversion. The last three characters class the third corner, the fourth corner and the
  // placing.
  const Case kCases[] = {
      {"first run", {RunOn("24")}, "200000000"},
      {"a shorter turf run before, same going", {RunOn("11", "1400"), RunOn("11")}, "11C111111"},
      {"abroad: the letter, and the final placing",
       {RunOn("11", "1800", "02").Set(ex::kDataCategory, "A").Set(ex::kArrivalOrder, "00"),
        RunOn("23")},
       "2AC211111"},
      {"a distance of 0000 before: no change class and no conversion",
       {RunOn("11", "0000"), RunOn("11", "    ")},
       "11C011111"},
      {"corners 06 and 00 class 2; placed 05 class 2",
       {RunOn("11", "1600", "05").Set(Corner(3), "06").Set(Corner(4), "00"), RunOn("11")},
       "11C111222"},
      {"placed 07 class 3; a blank grade stays",
       {RunOn("24", "1600", "07").Set(ex::kGradeCode, " "), RunOn("24").Set(ex::kDirtGoing, "4")},
       "22 121113"},
      {"a distance that is no number", {RunOn("11", "16a0"), RunOn("11")}, kFails},
  };
  ExpectCodes(Factor03PrevGoingCorners, kCases);
}

TEST(AltSlot4Test, WeightSexBand) {
  // Weights are in tenths of a kilogram. A filly's 560 becomes 860 and joins band 560; her 540
  // becomes 840, which no band replaces, and the closing 0 makes 8400. The addition needs a
  // number, so a blank weight fails for a filly but passes as text for a colt.
  auto carrying = [](std::string_view sex, std::string_view weight) {
    return ExRun().Set(ex::kSexCode, sex).Set(ex::kWeightCarried, weight);
  };
  const Case kCases[] = {
      {"a colt carrying 57 kg", {carrying("1", "570")}, "5700"},
      {"a filly's 56 kg joins the colts' 56 kg (860)", {carrying("2", "560")}, "5600"},
      {"a filly's 57 kg is 870 and bands to 850", {carrying("2", "570")}, "8500"},
      {"a gelding's 62 kg bands to 58", {carrying("3", "620")}, "5800"},
      {"a code the table does not list stands", {carrying("2", "540")}, "8400"},
      {"a filly's weight must be a number", {carrying("2", "   ")}, kFails},
      {"a colt's weight is not converted", {carrying("1", "   ")}, "   0"},
  };
  ExpectCodes(Factor04WeightSexBand, kCases);
}

ExRun Prize(std::string_view prize, std::string_view track = "11") {
  return ExRun().Track(track).Set(ex::kPrizeMoney, prize);
}

// The code is ten times the decimal logarithm of the mean prize over the earlier runs, cut to a
// whole number and banded: 60000 from one run is 47.78, so 47, then 48 on the flat. The coded
// run's own prize does not count. Without any prize, the number of earlier runs is coded from
// three up to five.
TEST(AltSlot5Test, PrizePerRunLog) {
  const ExRun none = Prize("00000000");
  const Case kCases[] = {
      {"first run", {Prize("00100000")}, "00000"},
      {"no prize in three earlier runs", {none, none, none, none}, "00003"},
      {"no prize in one or two: 00000", {none, none, Prize("00000000", "51")}, "00000"},
      {"no prize in five or more: 00005", {none, none, none, none, none, none}, "00005"},
      {"a mean of 10000 is log code 40", {Prize("00010000"), Prize("00000000", "51")}, "00040"},
      {"a low mean is raised to 25, which turf codes as 30",
       {Prize("00000100"), Prize("00000000", "11")},
       "00030"},
      {"raised to 25 stays off the flat", {Prize("00000100"), Prize("00000000", "51")}, "00025"},
      {"47 becomes 48 on the flat", {Prize("00060000"), none}, "00048"},
      {"a mean of 10^6 is lowered to 50, 49 off the flat",
       {Prize("01000000"), Prize("00000000", "52")},
       "00049"},
      {"an earlier prize that is no number", {Prize("0000 100"), none}, kFails},
      {"a track code that is no number", {none, Prize("00000000", "  ")}, kFails},
  };
  ExpectCodes(Factor05PrizePerRunLog, kCases);
  // Prize sums past the 32-bit range fail.
  Horse rich;
  // Coding run 22 sums 21 earlier prizes, 2099999979, which fits a signed 32-bit number; run 23
  // sums 22 of them, 2199999978, which is above 2147483647.
  for (int j = 0; j < 23; ++j) rich.Add(Prize("99999999"));
  EXPECT_EQ(CodeOf(Factor05PrizePerRunLog, rich.At(22)), "00050");
  EXPECT_EQ(CodeOf(Factor05PrizePerRunLog, rich.At(23)), kFails);
}

// The directory must exist before a test puts a file into it. As a member, dir outlives the
// MasterFiles that each test builds on its address.
class AltSlot5MasterTest : public TempDirTest {
 protected:
  AltSlot5MasterTest() { std::filesystem::create_directories(P("OPTION1N")); }
  DataDir dir{path(), FileSystem::Default()};
};

constexpr StoredField kSecondDamNumber =
    ex::AncestorSlot(ex::kSecondDamSlot).Inner(ex::kSlotBreedingNumber);
// Rates are six digits with three implied decimals, so 035000 is 35 percent.
constexpr StoredField kDamTop3{14, 6};
constexpr StoredField kDamSteeple{116, 6};

// A rate is cut to whole 25ths and put after a 1: 35 percent is 8.75, so 18. The record with the
// key 00000000 holds the same 35 percent, so looking up ten zeros would show as 18 instead of 10.
TEST_F(AltSlot5MasterTest, SecondDamRateCode) {
  Put("OPTION1N/HAHAUMA.dat",
      StatsRecord(400, "00000000", {{kDamTop3, "035000"}}) +
          StatsRecord(400, "12345678", {{kDamTop3, "035000"}, {kDamSteeple, "100000"}}) +
          StatsRecord(400, "22222222", {{kDamTop3, "000000"}}) +
          StatsRecord(400, "33333333", {{kDamTop3, "007999"}}));
  MasterFiles masters(&dir);
  auto dam = [](std::string_view number, std::string_view track = "11") {
    return ExRun().Track(track).Set(kSecondDamNumber, number);
  };
  const Case kCases[] = {
      {"the 8-character key finds the 10-character number; 8.75 25ths give 18",
       {dam("1234567890")},
       "18"},
      {"off the flat the steeplechase rate: 125 becomes 19", {dam("1234567899", "51")}, "19"},
      {"a rate of 0 gives 10", {dam("2222222200")}, "10"},
      {"one 25th gives 11, which becomes 19", {dam("3333333300")}, "11"},
      {"ten zeros are not looked up (a key of zeros is in the file)", {dam("0000000000")}, "10"},
      {"ten blanks are not looked up", {dam("          ")}, "10"},
      {"a second dam missing from the file", {dam("9999999999")}, "10"},
      {"the track code is converted before anything", {dam("          ", "  ")}, kFails},
  };
  ExpectCodes(Factor05SecondDamRateCode, kCases, &masters);
}

// An absent file must give the same code as an unknown second dam, and the lookup must not create
// it; the fixture makes only the directory.
TEST_F(AltSlot5MasterTest, SecondDamFileMissing) {
  MasterFiles masters(&dir);
  Horse horse{ExRun().Track("11").Set(kSecondDamNumber, "1234567890")};
  EXPECT_EQ(CodeOf(Factor05SecondDamRateCode, horse.At(1, &masters)), "10");
  EXPECT_FALSE(std::filesystem::exists(P("OPTION1N/HAHAUMA.dat")));
}

// The code is ten times the decimal logarithm of the prize sum, cut down: 5000 is 36.99, so 36.
// The powers 1000 and 10^6 are expected as 29 and 59, so a change in how the logarithm is computed
// shows here. The first horse has a steeplechase prize but no such starts, and its 00 shows that
// starts are tested too.
TEST_F(AltSlot5MasterTest, HorsePrizeLog) {
  constexpr StoredField kStarts{22, 6}, kSteepleStarts{28, 6}, kFlatPrize{34, 9}, kJumpPrize{43, 9};
  Put("OPTION1N/KYOSOBA.dat", StatsRecord(228, "1111111111",
                                          {{kStarts, "000010"},
                                           {kFlatPrize, "000005000"},
                                           {kSteepleStarts, "000000"},
                                           {kJumpPrize, "000100000"}}) +
                                  StatsRecord(228, "2222222222",
                                              {{kStarts, "000000"},
                                               {kFlatPrize, "000005000"},
                                               {kSteepleStarts, "000003"},
                                               {kJumpPrize, "000000000"}}) +
                                  StatsRecord(228, "3333333333",
                                              {{kStarts, "000003"},
                                               {kFlatPrize, "001000000"},
                                               {kSteepleStarts, "000003"},
                                               {kJumpPrize, "000001000"}}));
  MasterFiles masters(&dir);
  auto horse = [](std::string_view number, std::string_view track = "11") {
    return ExRun().Track(track).Set(ex::kPedigreeNumber, number);
  };
  const Case kCases[] = {
      {"a flat prize sum of 5000 is log code 36", {horse("1111111111")}, "36"},
      {"off the flat no steeplechase starts: 00", {horse("1111111111", "51")}, "00"},
      {"no JRA starts: 00", {horse("2222222222")}, "00"},
      {"a steeplechase prize of 0: 00", {horse("2222222222", "52")}, "00"},
      {"10^6 is log code 59", {horse("3333333333")}, "59"},
      {"1000 is log code 29", {horse("3333333333", "51")}, "29"},
      {"a horse missing from the file", {horse("9999999999")}, "10"},
      {"ten zeros are not looked up", {horse("0000000000")}, "10"},
      {"the track code is converted before anything", {horse("0000000000", "  ")}, kFails},
      {"a track code that is no number", {horse("1111111111", "x ")}, kFails},
  };
  ExpectCodes(Factor05HorsePrizeLog, kCases, &masters);
}

TEST(AltSlots3To5Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor03original", 3},      {"Factor03Agari", 3},          {"Factor03PrevGoingCorners", 3},
      {"Factor04WeightSexBand", 4}, {"Factor05PrizePerRunLog", 5}, {"Factor05SecondDamRateCode", 5},
      {"Factor05HorsePrizeLog", 5},
  };
  // ASSERT_NE ends the test at an unknown name because the next checks read through the pointer;
  // the EXPECT checks let the loop go on.
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
