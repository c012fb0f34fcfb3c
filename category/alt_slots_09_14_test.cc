/*
 * Runs the calculators of slots 9, 10, 11, 13 and 14 on small made-up horses and compares the code
 * strings they give. In the tables of Case rows, ExpectCodes builds a horse from the row's runs,
 * hands the last run to one calculator and compares the text from CodeOf with the row's code;
 * kFails stands for a calculator that gives no code. The jockey and sire codings also need
 * statistics records, which their tests write to a temporary directory and reach through a
 * MasterFiles object. The last test looks the calculators up by name.
 */
#include "category/alt_slots_09_14.h"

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

constexpr StoredField kSireNumber = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);

// The runs are listed in racing order, because a calculator that looks back takes its earlier
// records from the same list.
struct Case {
  const char* rule;
  std::vector<ExRun> runs;  // the horse's runs; the last one is coded
  std::string code;
};

// Positions count from 1, so the number of runs is also the position of the last one. Each row
// gets a fresh Horse, which keeps its runs out of the next row. masters stays null for codings
// that read nothing but the runs.
void ExpectCodes(Calculator fn, std::span<const Case> cases, MasterFiles* masters = nullptr) {
  for (const Case& c : cases) {
    Horse horse;
    for (const ExRun& r : c.runs) horse.Add(r);
    EXPECT_EQ(CodeOf(fn, horse.At(static_cast<int32_t>(c.runs.size()), masters)), c.code) << c.rule;
  }
}

// The code is the number of earlier runs in three digits, with the first run raised to 1. Position
// 1 would be 000 but is expected as 001, the same as position 2, and position 61 gives 060.
TEST(AltSlot9Test, RunNumber) {
  Horse horse;
  for (int j = 0; j < 61; ++j) horse.Add(ExRun());
  const std::pair<int32_t, const char*> kCases[] = {
      {1, "001"}, {2, "001"}, {3, "002"}, {60, "059"}, {61, "060"}};
  for (const auto& [pos, code] : kCases) {
    EXPECT_EQ(CodeOf(Factor09RunNumber, horse.At(pos)), code) << "pos " << pos;
  }
}

// The carried weight is in tenths of a kilogram, so 550 is 55 kg, while the body weight is in
// whole kilograms. In the rows below, sex code 2 is a filly, 1 a colt and 3 a gelding.
ExRun Weights(std::string_view carried, std::string_view body, std::string_view sex = "1") {
  return ExRun().Set(ex::kWeightCarried, carried).Set(ex::kBodyWeight, body).Set(ex::kSexCode, sex);
}

// The expected ratios fit the carried weight over horse and load together: 55 / (480 + 55) is
// 102.8 per mille, rounded to 103 and taken down to the even 102. With 200 kg the same sum gives
// 215, far above the upper end of 114. A weight of zero settles the code at 100 before either text
// is converted, so "5 0" beside 000 does not fail, while "4 0" beside 550 does.
TEST(AltSlot10And11Test, WeightCodes) {
  const Case kRatio[] = {
      {"55 kg on 480 kg: 103 per mille, to the even 102", {Weights("550", "480")}, "102"},
      {"the same for a filly: no sex part", {Weights("550", "480", "2")}, "102"},
      {"101 per mille codes as 100", {Weights("550", "490")}, "100"},
      {"a light horse is held at 114", {Weights("550", "200")}, "114"},
      {"a heavy one at 96", {Weights("550", "700")}, "096"},
      {"no body weight", {Weights("550", "000")}, "100"},
      {"blank weights", {Weights("   ", "   ")}, "100"},
      {"a positive value that is no number", {Weights("550", "4 0")}, kFails},
      {"not converted when the other weight is 0", {Weights("5 0", "000")}, "100"},
  };
  ExpectCodes(Factor10WeightRatio, kRatio);
  // A gelding codes like a colt, and both stand 30 above a filly: 90 against 60 at 480 kg, and 80
  // against 50 without a weight.
  const Case kBody[] = {
      {"a colt of 480 kg", {Weights("550", "480", "1")}, "90"},
      {"a filly of 480 kg", {Weights("550", "480", "2")}, "60"},
      {"a gelding of 480 kg", {Weights("550", "480", "3")}, "90"},
      {"a colt without a weight", {Weights("550", "000", "1")}, "80"},
      {"a filly without a weight", {Weights("550", "   ", "2")}, "50"},
      {"600 kg is held at 70", {Weights("550", "600", "2")}, "70"},
      {"a weight that is no number", {Weights("550", "4 0", "2")}, kFails},
  };
  ExpectCodes(Factor11SexBodyWeight, kBody);
}

// The base class sets up the temporary path before dir is constructed from it; the constructor
// body then adds the OPTION1N folder that the sire test writes into. dir outlives the MasterFiles
// objects in the test bodies, which are given its address.
class AltSlot13MasterTest : public TempDirTest {
 protected:
  AltSlot13MasterTest() { std::filesystem::create_directories(P("OPTION1N")); }
  DataDir dir{path(), FileSystem::Default()};
};

// The four fields follow one another without a gap: 89 + 9 = 98, 98 + 9 = 107 and 107 + 6 = 113.
// The texts written to them below have 9 digits for prizes and 6 for runs to match.
constexpr StoredField kFlatPrize{89, 9}, kSteeplePrize{98, 9}, kFlatRuns{107, 6},
    kSteepleRuns{113, 6};

std::string JockeyStats(std::string_view code, std::string_view flat_prize,
                        std::string_view flat_runs, std::string_view steeple_prize = "000000000",
                        std::string_view steeple_runs = "000000") {
  return StatsRecord(121, code,
                     {{kFlatPrize, flat_prize},
                      {kFlatRuns, flat_runs},
                      {kSteeplePrize, steeple_prize},
                      {kSteepleRuns, steeple_runs}});
}

// Track 11 selects the flat prize and runs of the jockey's record, 51 the steeplechase pair.
ExRun Jockey(std::string_view code, std::string_view track = "11") {
  return ExRun().Track(track).Set(ex::kJockeyCode, code);
}

// Both codings start from ten times the decimal logarithm of the prize per run, rounded down: 100
// gives 20, and 0.35 gives -4.56, thus -5. Exactly 1000 is expected as 29 and not 30, so another
// way of computing the logarithm can change this row.
TEST_F(AltSlot13MasterTest, JockeyPrizeCodes) {
  Put("KISHUSEISEI.dat",
      JockeyStats("00001", "000100000", "000100", "000001000", "000010") +  // 1000; 100
          JockeyStats("00002", "000001000", "000010") +                     // 100
          JockeyStats("00003", "000000035", "000100") +                     // 0.35
          JockeyStats("00004", "001000000", "000100") +                     // 10^4
          JockeyStats("00005", "000001000", "000000"));                     // no runs
  MasterFiles masters(&dir);
  // The result ends between 27 and 35. The number is held as text, which is why -5 lands at the
  // upper end and not at the lower one. A missing jockey gets the same 27 as a low prize.
  const Case kPerRun[] = {
      {"a flat prize of 1000 per run: log code 29 stays", {Jockey("00001")}, "29"},
      {"steeplechase: 100 per run, 20, is raised to 27", {Jockey("00001", "51")}, "27"},
      {"log code 20 is raised to 27", {Jockey("00002")}, "27"},
      {"log code -5 is 95 as text, which becomes 35", {Jockey("00003")}, "35"},
      {"log code 40 is lowered to 35", {Jockey("00004")}, "35"},
      {"no runs: 00, then 27", {Jockey("00005")}, "27"},
      {"a jockey missing from the file", {Jockey("00009")}, "27"},
      {"jockey 00000 is not looked up", {Jockey("00000")}, "27"},
      {"nor five blanks", {Jockey("     ")}, "27"},
      {"the track code is taken first", {Jockey("00000", "  ")}, kFails},
  };
  ExpectCodes(Factor13JockeyPrizePerRunLog, kPerRun, &masters);
  // No range is applied here, so 20 and -5 come out unchanged. The length tells two cases apart: a
  // jockey missing from the file gives a single 0, while one without runs, or jockey 00000, gives
  // 00.
  const Case kLog[] = {
      {"1000 per run: log code 29", {Jockey("00001")}, "29"},
      {"steeplechase above 29 as text", {Jockey("00001", "51")}, "20"},
      {"a blank track code lies below 00: steeplechase", {Jockey("00001", "  ")}, "20"},
      {"log code -5 as it is", {Jockey("00003")}, "-5"},
      {"no runs", {Jockey("00005")}, "00"},
      {"a jockey missing from the file", {Jockey("00009")}, "0"},
      {"jockey 00000", {Jockey("00000")}, "00"},
      {"five blanks are looked up and missing", {Jockey("     ")}, "0"},
  };
  ExpectCodes(Factor13JockeyPrizeLog, kLog, &masters);
}

// The horse number is fixed at 12, which makes it easy to spot as the last two digits of the
// steeplechase code 03412.
ExRun Day(std::string_view track, std::string_view date, std::string_view course,
          std::string_view meeting, std::string_view day) {
  return ExRun()
      .Track(track)
      .Date(date)
      .Set(ex::kCourseCode, course)
      .Set(ex::kMeeting, meeting)
      .Set(ex::kDayOfMeeting, day)
      .Set(ex::kHorseNumber, "12");
}

TEST(AltSlot13Test, DayCodes) {
  const Case kDayMonth[] = {
      {"turf: day of meeting, month, 0", {Day("11", "20210515", "05", "02", "03")}, "03050"},
      {"steeplechase: day, meeting's last digit, horse number",
       {Day("51", "20210515", "05", "04", "03")},
       "03412"},
      {"a blank track code lies below 00", {Day("  ", "20210515", "05", "04", "03")}, "03412"},
  };
  ExpectCodes(Factor13DayMonthCode, kDayMonth);
  // For a listed meeting the code is the day plus an offset, in two digits held at 17, followed by
  // 0001. A listed course with an unlisted meeting has 00 in that place, and a year or course
  // without a row drops the two digits altogether, which leaves 0001. A blank track code fails
  // here, although the coding above takes it as a steeplechase.
  const Case kConsecutive[] = {
      {"a year after 2013 has no row", {Day("11", "20140515", "02", "04", "03")}, "0001"},
      {"2013 course 02 meeting 04: 3 + 18 = 21, held at 17",
       {Day("11", "20130515", "02", "04", "03")},
       "170001"},
      {"2007 course 01 does not list meeting 03",
       {Day("24", "20070515", "01", "03", "03")},
       "000001"},
      {"2007 course 01 meeting 02: 5 + 8", {Day("24", "20070515", "01", "02", "05")}, "130001"},
      {"2008 course 01: 8 for every meeting but 01",
       {Day("11", "20080515", "01", "05", "02")},
       "100001"},
      {"2011 course 09 meeting 04: 12 + 4 = 16 stays",
       {Day("11", "20110515", "09", "04", "12")},
       "160001"},
      {"a course without a row", {Day("11", "20130515", "05", "04", "03")}, "0001"},
      {"steeplechase: day, meeting's last digit, horse number",
       {Day("51", "20130515", "02", "04", "03")},
       "03412"},
      {"a blank day of a listed meeting", {Day("11", "20130515", "02", "04", "  ")}, kFails},
      {"an unlisted meeting reads no day", {Day("11", "20130515", "02", "05", "  ")}, "000001"},
      {"a track code that is no number", {Day("  ", "20130515", "02", "04", "03")}, kFails},
  };
  ExpectCodes(Factor13ConsecutiveDayCode, kConsecutive);
}

// The code is the whole part of the decimal logarithm of the prize per earner: 50000 / 10 = 5000
// and 5000 / 5 = 1000 both give 3, and 20 / 1 gives 1. Over jumps only the divisor changes, so
// 5000 / 2 = 2500 gives 3 again.
TEST_F(AltSlot13MasterTest, SireEarnerPrizeLog) {
  constexpr StoredField kFlatEarners{22, 6}, kJumpEarners{28, 6}, kEarned{64, 9};
  Put("OPTION1N/STALLION.dat",
      StatsRecord(402, "1000000001",
                  {{kFlatEarners, "000010"}, {kJumpEarners, "000000"}, {kEarned, "000050000"}}) +
          StatsRecord(
              402, "1000000002",
              {{kFlatEarners, "000005"}, {kJumpEarners, "000002"}, {kEarned, "000005000"}}) +
          StatsRecord(402, "0000000000", {{kFlatEarners, "000001"}, {kEarned, "000000020"}}));
  MasterFiles masters(&dir);
  auto sire = [](std::string_view number, std::string_view track = "11") {
    return ExRun().Track(track).Set(kSireNumber, number);
  };
  // The sire is looked up before the track code is converted, so a blank track code fails for a
  // sire in the file and goes unnoticed for a missing one.
  const Case kCases[] = {
      {"5000 per earning foal: the decimal logarithm's whole part 3", {sire("1000000001")}, "3"},
      {"exactly 1000 per earner gives 3", {sire("1000000002")}, "3"},
      {"over jumps: the flat prize per jump earner", {sire("1000000002", "51")}, "3"},
      {"no jump earners", {sire("1000000001", "51")}, "00"},
      {"ten zeros are looked up too", {sire("0000000000")}, "1"},
      {"a sire missing from the file, track not converted", {sire("1000000009", "  ")}, "00"},
      {"a found sire with a track code that is no number", {sire("1000000001", "  ")}, kFails},
  };
  ExpectCodes(Factor13SireEarnerPrizeLog, kCases, &masters);
}

// The dates lie whole weeks apart: 210 days from 1 January to 29 July 2020, then 14 days twice.
// The same two-week gap gives 1300 right after the long break and 1360 one run later, so the code
// depends on earlier gaps as well as on the last one.
TEST(AltSlot14Test, IntervalWeeks) {
  auto on = [](std::string_view date) { return ExRun().Date(date).Set(ex::kAbnormalityCode, "1"); };
  const ExRun first = on("20200101"), thirty_weeks = on("20200729"), two_more = on("20200812");
  const Case kCases[] = {
      {"first run", {first}, "1020"},
      {"30 weeks after the first run: 27", {first, thirty_weeks}, "1270"},
      {"2 weeks after a 30-week break: 30", {first, thirty_weeks, two_more}, "1300"},
      {"abnormal runs count as they stand; 2 weeks after 2 weeks after 30",
       {first, thirty_weeks, two_more, on("20200826")},
       "1360"},
      {"the same day", {first, on("20200101")}, "1020"},
      {"a date that is no date", {on("20200230"), first}, kFails},
  };
  ExpectCodes(Factor14IntervalWeeks, kCases);
}

TEST(AltSlots9To14Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor09RunNumber", 9},           {"Factor10WeightRatio", 10},
      {"Factor11SexBodyWeight", 11},      {"Factor13JockeyPrizePerRunLog", 13},
      {"Factor13DayMonthCode", 13},       {"Factor13ConsecutiveDayCode", 13},
      {"Factor13SireEarnerPrizeLog", 13}, {"Factor13JockeyPrizeLog", 13},
      {"Factor14IntervalWeeks", 14},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // ASSERT ends the test at an unknown name, before the null pointer would be read in the next
    // lines.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
