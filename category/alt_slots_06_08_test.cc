/*
 * Runs the calculators of slots 6 to 8 over tables of cases, checks the code text or the failure
 * each case expects, and then checks how the calculators are registered. Small builder functions
 * make runs with just the fields a calculator reads; ExpectCodes turns a case's runs into a horse
 * and codes one of them. Tests that need rate tables first write fixed-length records into a
 * temporary directory and then pass a MasterFiles over it, while the others run with none. The
 * expected codes fix the order in which fields are converted, because a bad field fails only if
 * the calculator gets as far as reading it.
 */
#include "category/alt_slots_06_08.h"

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

// Corners count from 1 but elements from 0, so Corner(4) is element 3.
constexpr StoredField Corner(int k) { return ex::kCornerPositions.Element(k - 1, 2); }
constexpr StoredField kSireNumber = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);
// Groups count from 1 and take six bytes each: group 9 starts at 70 + 6 * 8 = 118 and group 17 at
// 166.
constexpr StoredField HorseGroup(int g) { return {70 + 6 * (g - 1), 6}; }
// Same six-byte layout as the horse's groups but starting at 82, so group 8 is at 124 and group 14
// at 160.
constexpr StoredField SireGroup(int g) { return {82 + 6 * (g - 1), 6}; }

// One row of a test table. A row that leaves out pos codes the last run, so the earlier runs serve
// as its history.
struct Case {
  const char* rule;
  std::vector<ExRun> runs;  // the horse's runs
  std::string code;
  int32_t pos = 0;  // the run coded; 0: the last
};

// Calculators that read no master file are tested with masters left null. A mismatch is reported
// with the case's rule and the loop goes on, so one run shows every failing row.
void ExpectCodes(Calculator fn, std::span<const Case> cases, MasterFiles* masters = nullptr) {
  for (const Case& c : cases) {
    // Built anew for each case, so no run carries over into the next one's history.
    Horse horse;
    for (const ExRun& r : c.runs) horse.Add(r);
    // Positions count from 1, which makes the number of runs the position of the last run and
    // leaves 0 free to mean "not given".
    int32_t pos = c.pos != 0 ? c.pos : static_cast<int32_t>(c.runs.size());
    EXPECT_EQ(CodeOf(fn, horse.At(pos, masters)), c.code) << c.rule;
  }
}

// The abnormality code is set to "0" because Factor06JockeyCode puts any replacing code in its
// last character; a case that wants one chains another Set, which overrides this.
ExRun Jockey(std::string_view code, std::string_view track = "11", std::string_view year = "2021") {
  return ExRun()
      .Track(track)
      .Set(ex::kJockeyCode, code)
      .Set(ex::kYear, year)
      .Set(ex::kAbnormalityCode, "0");
}

TEST(AltSlot6Test, JockeyTableAndCode) {
  const Case kTable[] = {
      {"the table is never filled: 000", {Jockey("01014")}, "000"},
      {"on dirt and off the flat too", {Jockey("32767", "51")}, "000"},
      {"a code above 32767 fails the 16-bit conversion", {Jockey("32768")}, kFails},
      {"a code that is no number", {Jockey("0101A")}, kFails},
  };
  ExpectCodes(Factor06JockeyTableRate, kTable);
  // The code is the five-character jockey code plus one character: 1 for the early flat year,
  // otherwise 0, unless an abnormality code takes its place. The third case uses 2005 so that the
  // 3 is seen to win over a 1, not just over a 0.
  const Case kCode[] = {
      {"a turf run of 2021", {Jockey("01014")}, "010140"},
      {"a turf run of 2005", {Jockey("01014", "11", "2005")}, "010141"},
      {"abnormality code 3 replaces the last character",
       {Jockey("01014", "11", "2005").Set(ex::kAbnormalityCode, "3")},
       "010143"},
      {"off the flat in 2005", {Jockey("01014", "51", "2005")}, "010140"},
      {"2009 is not an early year", {Jockey("01014", "11", "2009")}, "010140"},
  };
  ExpectCodes(Factor06JockeyCode, kCode);
  const Case kGrade[] = {
      {"grade, horse symbol and race symbol",
       {ExRun()
            .Set(ex::kGradeCode, "A")
            .Set(ex::kHorseSymbolCode, "03")
            .Set(ex::kRaceSymbolCode, "N01")},
       "A03N01"},
  };
  ExpectCodes(Factor06GradeSymbolCode, kGrade);
}

class AltSlot6To8MasterTest : public TempDirTest {
 protected:
  // The base class and dir are built before this body runs, so P() already has its directory, and
  // dir is created before the subdirectory exists.
  AltSlot6To8MasterTest() { std::filesystem::create_directories(P("OPTION1N")); }
  DataDir dir{path(), FileSystem::Default()};
};

TEST_F(AltSlot6To8MasterTest, JockeyCourseDayRate) {
  // Course "05" is the sixth of the file's course order.
  Put("OPTION1N/DONICHI.dat",
      StatsRecord(127, "01014", {{{5 + 12 * 5, 6}, "035000"}, {{11 + 12 * 5, 6}, "012500"}}));
  // This file sits at the top of the directory, not under OPTION1N. Its rate of 69.999 shows that
  // the rate is cut to whole percent, not rounded: the code is 169, not 170.
  Put("KISHUSEISEI.dat", StatsRecord(121, "01014", {{{41, 6}, "069999"}}));
  // Takes a pointer to dir, which as a fixture member outlives this local.
  MasterFiles masters(&dir);
  auto at = [](std::string_view course, std::string_view weekday, std::string_view code = "01014",
               std::string_view track = "11") {
    return Jockey(code, track).Set(ex::kCourseCode, course).Set(ex::kWeekdayCode, weekday);
  };
  // The rates have three decimals. On Saturday 035000 is 35 percent behind a leading 1, giving
  // 135; on the other day 012500 is cut to 12 behind a 2, giving 212. The last case pairs jockey
  // 00000 with a blank track: the default "10" would come back if the jockey were checked before
  // the track was converted.
  const Case kCases[] = {
      {"a Saturday flat run at course 05", {at("05", "1")}, "135"},
      {"the same race on a Sunday takes the other-day rate", {at("05", "2")}, "212"},
      {"a course outside the ten", {at("11", "1")}, "10"},
      {"a jockey missing from the course file", {at("05", "1", "09999")}, "10"},
      {"jockey 00000 is not looked up", {at("05", "1", "00000")}, "10"},
      {"steeplechase: the career steeplechase rate", {at("05", "1", "01014", "51")}, "169"},
      {"steeplechase of a jockey missing from KISHUSEISEI", {at("05", "1", "09999", "51")}, "10"},
      {"the track code is taken first", {at("05", "1", "00000", "  ")}, kFails},
  };
  ExpectCodes(Factor06JockeyCourseDayRate, kCases, &masters);
}

// Arrival order and final placing are separate arguments so that a case can make them differ:
// Before("03") leaves the placing at 01, and a code starting with 03 proves that the arrival order
// was read.
ExRun Before(std::string_view arrival, std::string_view placing = "01",
             std::string_view odds = "0035") {
  return ExRun()
      .Set(ex::kArrivalOrder, arrival)
      .Set(ex::kFinalPlacing, placing)
      .Set(ex::kWinOdds, odds)
      .Set(ex::kAbnormalityCode, "0")
      .Set(Corner(3), "05")
      .Set(Corner(4), "12");
}

TEST(AltSlot7Test, RecordBefore) {
  const ExRun turf = ExRun().Track("11");
  const ExRun steeple = ExRun().Track("51");
  // The arrival order is followed by one digit each for corners 3 and 4. Position 05 gives 5, 07
  // gives 6, and both 12 and 00 give 7, which is also the digit used when there is no earlier run
  // or the current run is on track 51. In the last case the abnormal run, 04, is coded rather than
  // the normal one before it.
  const Case kCorners[] = {
      {"first run", {turf}, "0077"},
      {"placed 03, corners 05 and 12, a turf run", {Before("03"), turf}, "0357"},
      {"a current run on track 51", {Before("03"), steeple}, "0377"},
      {"corners 00 and 07", {Before("10").Set(Corner(3), "00").Set(Corner(4), "07"), turf}, "1076"},
      {"record pos - 1 even when abnormal",
       {Before("01"), Before("04").Set(ex::kAbnormalityCode, "1"), turf},
       "0457"},
  };
  ExpectCodes(Factor07PrevPlacingCorners, kCorners);
  // Two digits of placing, with 13 for whatever lies outside 00 to 12, then the abnormality code
  // as the last character. A first run and a placing of 00 share the code 00000.
  const Case kFinish[] = {
      {"first run", {turf}, "00000"},
      {"placed 15", {Before("15", "15"), turf}, "13000"},
      {"placed 12 with abnormality code 1",
       {Before("12", "12").Set(ex::kAbnormalityCode, "1"), turf},
       "12001"},
      {"placing 00", {Before("00", "00"), turf}, "00000"},
      {"a blank placing lies outside 01 to 12", {Before("  ", "  "), turf}, "13000"},
  };
  ExpectCodes(Factor07PrevFinishCode, kFinish);
  // The code is a digit for the odds, two digits for the arrival order and a closing 0: b = 28
  // gives 6, so second place is 6020. Missing odds give 9000, but the arrival order is converted
  // before that, so a blank one fails even with odds 0000.
  const Case kOdds[] = {
      {"first run", {turf}, "9000"},
      {"placed 02 at 3.5: b = 28", {Before("02"), turf}, "6020"},
      {"placed 12: p is 09", {Before("12"), turf}, "6090"},
      {"odds 0000", {Before("02", "02", "0000"), turf}, "9000"},
      {"blank odds", {Before("02", "02", "    "), turf}, "9000"},
      {"odds of 100.0: b = 10", {Before("08", "08", "1000"), turf}, "1080"},
      {"an arrival order that is no number, whatever the odds",
       {Before("  ", "02", "0000"), turf},
       kFails},
      {"odds that are no number", {Before("02", "02", "3.x5"), turf}, kFails},
  };
  ExpectCodes(Factor07PrevOddsPlacing, kOdds);
}

// Both goings are set on every run, so a case that gives them different values shows which one the
// calculator chose.
ExRun Going(std::string_view track, std::string_view turf, std::string_view dirt = "1",
            std::string_view weather = "1") {
  return ExRun()
      .Track(track)
      .Set(ex::kTurfGoing, turf)
      .Set(ex::kDirtGoing, dirt)
      .Set(ex::kWeatherCode, weather);
}

TEST(AltSlot8Test, WeatherGoing) {
  // Weather, going, then 00. Weather 6 is coded as 4, while 2 and 3 stay as they are. Track 50 is
  // past the flat codes yet still reads the turf going: 4 is expected, not the dirt's 3.
  const Case kCases[] = {
      {"weather 6 on dirt going 3", {Going("24", "1", "3", "6")}, "4300"},
      {"turf takes the turf going", {Going("11", "2", "3", "2")}, "2200"},
      {"track 50 takes the turf going", {Going("50", "4", "3", "3")}, "3400"},
      {"a track code that is no number", {Going("  ", "1")}, kFails},
  };
  ExpectCodes(Factor08WeatherGoing, kCases);
}

TEST_F(AltSlot6To8MasterTest, GoingSireRate) {
  Put("OPTION1N/STALLION.dat",
      StatsRecord(402, "1000000001", {{SireGroup(8), "009500"}}) +
          StatsRecord(402, "1000000002", {{SireGroup(8), "025000"}}) +
          StatsRecord(402, "1000000003", {{SireGroup(8), "031000"}, {SireGroup(14), "004000"}}));
  MasterFiles masters(&dir);
  auto sire = [](std::string_view number, ExRun r) { return r.Set(kSireNumber, number); };
  // A leading digit for the going is followed by the whole percent: 31.000 in group 8 gives 131,
  // and 4.000 in group 14 gives 34. 9.500 is cut to 9 and makes 19, which joins 18, as does 125.
  // Turf goings 0 and 1 both read group 8. Here the sire number is checked before the track, so
  // ten zeros with a blank track give the default instead of failing.
  const Case kCases[] = {
      {"19 joins 18", {sire("1000000001", Going("11", "1"))}, "18"},
      {"125 joins 18", {sire("1000000002", Going("11", "0"))}, "18"},
      {"131 stays", {sire("1000000003", Going("11", "1"))}, "131"},
      {"dirt going 3 takes group 14", {sire("1000000003", Going("24", "1", "3"))}, "34"},
      {"a going outside 0 to 4 keeps the default", {sire("1000000003", Going("11", "5"))}, "10"},
      {"steeplechase: weather, turf going, 00",
       {sire("1000000003", Going("51", "2", "1", "3"))},
       "3200"},
      {"a blank steeplechase going is no number", {sire("1000000003", Going("51", " "))}, kFails},
      {"a sire missing from the file", {sire("1000000009", Going("11", "1"))}, "10"},
      {"ten zeros are not looked up, nor the track converted",
       {sire("0000000000", Going("  ", "1"))},
       "10"},
      {"a track code that is no number", {sire("1000000003", Going("1x", "1"))}, kFails},
  };
  ExpectCodes(Factor08GoingSireRate, kCases, &masters);
}

TEST_F(AltSlot6To8MasterTest, HorseRates) {
  Put("OPTION1N/KYOSOBA.dat",
      StatsRecord(228, "2000000001", {{HorseGroup(17), "050000"}, {HorseGroup(9), "090000"}}));
  // Group 9 differs from the 090000 in KYOSOBA, so reading the wrong file on the flat would show
  // 90 instead of 12. The record for ten zeros has an overall rate of 100.000, which would turn
  // Factor08ActiveHorseRate's expected "10" into 125 if that number were looked up.
  Put("OPTION1N/KYOSOBAA.dat", StatsRecord(228, "2000000001",
                                           {{HorseGroup(9), "012000"},
                                            {HorseGroup(15), "004000"},
                                            {HorseGroup(21), "003999"},
                                            {HorseGroup(22), "100000"},
                                            {HorseGroup(23), "008000"},
                                            {{10, 6}, "040000"},
                                            {HorseGroup(7), "020000"}}) +
                                   StatsRecord(228, "0000000000", {{{10, 6}, "100000"}}));
  MasterFiles masters(&dir);
  auto horse = [](std::string_view number, ExRun r) { return r.Set(ex::kPedigreeNumber, number); };
  // The going leads and the whole percent follows: going 2 with 12.000 gives 212. Ten zeros give
  // 20, a rate of 0 on going 2, which differs from the default "10" and so shows that the lookup
  // took place.
  const Case kGoing[] = {
      {"turf going 2: active file, group 9", {horse("2000000001", Going("11", "2"))}, "212"},
      {"dirt going 4: group 15", {horse("2000000001", Going("24", "1", "4"))}, "44"},
      {"steeplechase: KYOSOBA, turf going 2, group 17",
       {horse("2000000001", Going("51", "2"))},
       "250"},
      {"ten blanks off the flat", {horse("          ", Going("51", "2"))}, "11"},
      {"ten blanks on the flat", {horse("          ", Going("11", "2"))}, "10"},
      {"ten zeros are looked up", {horse("0000000000", Going("11", "2"))}, "20"},
      {"a going outside 0 to 4", {horse("2000000001", Going("11", "9"))}, "10"},
      {"a horse missing from the file", {horse("2000000009", Going("11", "2"))}, "10"},
  };
  ExpectCodes(Factor08GoingHorseRate, kGoing, &masters);
  auto distance = [&](std::string_view d, std::string_view track = "11") {
    return horse("2000000001", Going(track, "1").Set(ex::kDistance, d));
  };
  // Rates are coded in 25ths, that is, percent divided by 4 and cut: 100.000 gives 25 behind a 3,
  // and 8.000 gives 2 behind a 1. 3.999 falls just short of one 25th, so 2000 m would give 20 and
  // ends as 10. The blank distance of the steeplechase case does no harm because the distance is
  // not converted there.
  const Case kDistance[] = {
      {"2000 m turf below 1/25 is 20, which becomes 10", {distance("2000")}, "10"},
      {"2201 m turf: group 22", {distance("2201")}, "325"},
      {"1600 m dirt: group 23", {distance("1600", "23")}, "12"},
      {"steeplechase: group 7", {distance("    ", "51")}, "15"},
      {"ten zeros are not looked up", {horse("0000000000", Going("51", "1"))}, "11"},
      {"a distance that is no number", {distance("16 0")}, kFails},
  };
  ExpectCodes(Factor08DistanceHorseRate, kDistance, &masters);
  // An overall rate of 40.000 is 10 of 25 parts, giving 110; the steeplechase rate of 20.000 is 5
  // parts, giving 15.
  const Case kActive[] = {
      {"flat: the overall rate in 25ths", {horse("2000000001", Going("24", "1"))}, "110"},
      {"steeplechase: group 7", {horse("2000000001", Going("52", "1"))}, "15"},
      {"ten zeros are not looked up", {horse("0000000000", Going("11", "1"))}, "10"},
      {"missing from the file", {horse("2000000002", Going("52", "1"))}, "10"},
  };
  ExpectCodes(Factor08ActiveHorseRate, kActive, &masters);
}

ExRun Placed(std::string_view track, std::string_view arrival) {
  return ExRun().Track(track).Set(ex::kArrivalOrder, arrival);
}

TEST(AltSlot8Test, SurfaceTop3) {
  // Arrival 02 counts as a top-3 finish and 05 does not.
  const ExRun turf2 = Placed("11", "02"), turf5 = Placed("11", "05");
  // The run being coded is left out of its own rate when it has earlier runs: in the fifth case
  // the winning third run is not counted, and one of two gives 12.5, rounded to the even 12. One
  // of one would be 25 parts but is coded as 20. The first run of a horse with more runs is coded
  // from itself, unlike a horse's single run.
  const Case kMixed[] = {
      {"second run on turf after a turf second", {turf2, Placed("11", "09")}, "200"},
      {"on dirt after it: the turf code shows", {turf2, Placed("24", "09")}, "001"},
      {"a single run", {turf2}, "000"},
      {"a first run placed, of a horse with more runs", {turf2, turf5}, "200", 1},
      {"one top-3 in two turf runs: 12.5 to the even 12",
       {turf2, turf5, Placed("11", "01")},
       "120"},
      {"steeplechase: its own code, never mixed",
       {Placed("51", "01"), turf2, Placed("52", "09")},
       "200"},
      {"an earlier track code that is no number", {Placed("  ", "01"), turf2}, kFails},
  };
  ExpectCodes(Factor08SurfaceTop3Mixed, kMixed);
  // Shares its first cases with the mixed table; they part on dirt after a turf run, where this
  // calculator gives 000 and does not fall back on the turf code. Three of four is 18.75 parts,
  // rounded to 19.
  const Case kRate[] = {
      {"second run on turf after a turf second", {turf2, Placed("11", "09")}, "200"},
      {"on dirt after it", {turf2, Placed("24", "09")}, "000"},
      {"a single run", {turf2}, "000"},
      {"three of four dirt runs placed: 18.75 to 19",
       {Placed("24", "01"), Placed("24", "02"), Placed("24", "03"), Placed("24", "04"),
        Placed("24", "09")},
       "190"},
  };
  ExpectCodes(Factor08SurfaceTop3Rate, kRate);
}

// Ties each name to its slot and to live being false, so renaming a calculator, moving it or
// making it live must be matched here.
TEST(AltSlots6To8Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor06JockeyTableRate", 6},     {"Factor06JockeyCode", 6},
      {"Factor06JockeyCourseDayRate", 6}, {"Factor06GradeSymbolCode", 6},
      {"Factor07PrevPlacingCorners", 7},  {"Factor07PrevFinishCode", 7},
      {"Factor07PrevOddsPlacing", 7},     {"Factor08WeatherGoing", 8},
      {"Factor08GoingSireRate", 8},       {"Factor08GoingHorseRate", 8},
      {"Factor08DistanceHorseRate", 8},   {"Factor08SurfaceTop3Mixed", 8},
      {"Factor08ActiveHorseRate", 8},     {"Factor08SurfaceTop3Rate", 8},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // Stops the test on an unknown name, because the checks below dereference c.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
