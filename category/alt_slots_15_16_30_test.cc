/*
 * Checks the calculators of slots 15, 16 and 30 against tables of short horse histories and the
 * code each should give. ExpectCodes builds a row's runs into a horse, passes the last position to
 * one calculator and compares the text from CodeOf, with kFails for no code. Two tests also need
 * files: the jockey's rides are found through a DataDir, the owner's record through MasterFiles,
 * and both are written to a temporary directory beforehand. The last test checks the slot and the
 * live flag of each calculator under its registered name.
 */
#include "category/alt_slots_15_16_30.h"

#include <gtest/gtest.h>

#include <string>

#include "category/jockey_history.h"
#include "category/master_files.h"
#include "category/testing/runs.h"
#include "common/testing/temp_dir.h"
#include "records/offsets.h"

namespace orvan {
namespace {

using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;
using testing_runs::StatsRecord;

// Repeats the constant of the calculators' source, which sits in an unnamed namespace there and
// cannot be reached from here.
constexpr StoredField kDamBirthYear = ex::AncestorSlot(ex::kDamSlot).Inner(ex::kSlotBirthYear);

struct Case {
  const char* rule;
  std::vector<ExRun> runs;  // the horse's runs; the last one is coded
  std::string code;
};

// dir is needed by the jockey coding, which gives no code without it, and masters by the owner
// coding. The other codings run with both null. A row that differs is reported with its rule text
// and the remaining rows still run.
void ExpectCodes(Calculator fn, std::span<const Case> cases, MasterFiles* masters = nullptr,
                 const DataDir* dir = nullptr) {
  for (const Case& c : cases) {
    Horse horse;
    for (const ExRun& r : c.runs) horse.Add(r);
    EXPECT_EQ(CodeOf(fn, horse.At(static_cast<int32_t>(c.runs.size()), masters, dir)), c.code)
        << c.rule;
  }
}

// The rows stand on both sides of the year limits. The dam keeps the last three digits of her year
// from 1984 to 1998, so 1995 gives 995, while a foal of 2000 passes through as 000. Over jumps the
// foal's 2017 leaves no trace in the code.
TEST(AltSlot15Test, DamFoalYear) {
  // The calculator takes the first four characters of the birth date, so setting the birth year
  // works only as long as that field covers the same bytes.
  auto years = [](std::string_view dam, std::string_view foal, std::string_view track = "10") {
    return ExRun().Track(track).Set(kDamBirthYear, dam).Set(ex::kBirthYear, foal);
  };
  const Case kCases[] = {
      {"dam 1995, foal 2000", {years("1995", "2000")}, "995000"},
      {"a dam born after 1998 is 998", {years("2005", "2000")}, "998000"},
      {"a dam up to 1983 is 983; a foal up to 1998 is 998", {years("1980", "1998")}, "983998"},
      {"foals of 2002 to 2010 are 001", {years("1990", "2005")}, "990001"},
      {"1999 and later foals pass through", {years("1990", "1999")}, "990999"},
      {"so do foals after 2010", {years("1990", "2017")}, "990017"},
      {"a blank dam year lies below 0000: 998", {years("    ", "2017")}, "998017"},
      {"steeplechase: a dam up to 1975", {years("1970", "2017", "51")}, "197500"},
      {"steeplechase: 1976 to 1996 as they are", {years("1980", "2017", "51")}, "198000"},
      {"steeplechase: later dams", {years("2000", "2017", "51")}, "199600"},
      {"a track code that is no number", {years("1995", "2000", "  ")}, kFails},
  };
  ExpectCodes(Factor15DamFoalYear, kCases);
}

// The weight is in tenths of a kilogram: 550 to 560 is one kilogram more.
ExRun Carrying(std::string_view date, std::string_view carried) {
  return ExRun().Date(date).Set(ex::kWeightCarried, carried);
}

// The quotient is rounded down, not towards zero, which shows on the side of a gain: -10 / 7 =
// -1.43 becomes -2 and gives 48, while 10 / 7 = 1.43 becomes 1 and gives 51. Six kilograms more is
// -60 / 7 = -8.57, thus -9 and 41, which is raised to 46; five less is 50 / 7 = 7.14, thus 57,
// which is lowered to 52.
TEST(AltSlot15Test, CarriedChangeRate) {
  const Case kCases[] = {
      {"first run", {Carrying("20210101", "550")}, "100050"},
      {"1 kg more a week later: Int(-10/7) + 50 = 48",
       {Carrying("20210101", "550"), Carrying("20210108", "560")},
       "100048"},
      {"1 kg less: 51", {Carrying("20210101", "560"), Carrying("20210108", "550")}, "100051"},
      {"5 kg less: 57 gives 52",
       {Carrying("20210101", "600"), Carrying("20210108", "550")},
       "100052"},
      {"6 kg more: 41 gives 46",
       {Carrying("20210101", "520"), Carrying("20210108", "580")},
       "100046"},
      {"no weight before", {Carrying("20210101", "   "), Carrying("20210108", "580")}, "100050"},
      {"the same day divides by zero",
       {Carrying("20210101", "550"), Carrying("20210101", "560")},
       kFails},
      {"the same day without weights does not divide",
       {Carrying("20210101", "000"), Carrying("20210101", "560")},
       "100050"},
      {"a date that is no date",
       {Carrying("20210132", "550"), Carrying("20210101", "560")},
       kFails},
  };
  ExpectCodes(Factor15CarriedChangeRate, kCases);
}

// Popularity 01 on the coded run and 03 on the one before make it visible which of the two was
// read. The row with a blank track has a single run and still gives the month, because the track
// is tested before the position.
TEST(AltSlot15Test, PrevPopularity) {
  auto run = [](std::string_view track, std::string_view popularity) {
    return ExRun().Track(track).Date("20210515").Set(ex::kWinPopularity, popularity);
  };
  const Case kCases[] = {
      {"steeplechase: the month", {run("11", "03"), run("51", "01")}, "05"},
      {"a blank track code lies below 00: the month", {run("  ", "01")}, "05"},
      {"a flat first run", {run("24", "01")}, "00"},
      {"the popularity of the record before", {run("11", "03"), run("24", "01")}, "03"},
  };
  ExpectCodes(Factor15PrevPopularity, kCases);
}

class AltSlot15FilesTest : public TempDirTest {
 protected:
  AltSlot15FilesTest() { std::filesystem::create_directories(P("KISHUGOTOSETUP")); }
  DataDir dir{path(), FileSystem::Default()};
};

// Builds one ride record of blanks with only the date and the arrival order filled in. Both texts
// must be exactly 8 and 2 characters long; a longer or shorter one would change the record's
// length and shift every ride appended after it.
std::string Ride(std::string_view date, std::string_view arrival) {
  std::string r(kJockeyRideLength, ' ');
  r.replace(11, 8, date);
  r.replace(static_cast<size_t>(se::kArrivalOrder.offset), 2, arrival);
  return r;
}

TEST_F(AltSlot15FilesTest, JockeyYearTop2) {
  // Ten rides from 2021-01-01 on within a year, three of them first or
  // second; one the day before, one a year after.
  std::string rides = Ride("20201231", "01");
  // The last date, 31 December 2021, is 364 days after the race and the last one that counts; 1
  // January 2022 is day 365 and falls out. If either winning ride outside the year were counted, 4
  // of 11 would round to 4 and the expected 031 would fail.
  const char* kDates[] = {"20210101", "20210201", "20210301", "20210401", "20210501",
                          "20210601", "20210701", "20210801", "20210901", "20211231"};
  // The second of the three good rides is a second place, so the test also fails if winners alone
  // are counted.
  for (int k = 0; k < 10; ++k) rides += Ride(kDates[k], k < 3 ? (k == 1 ? "02" : "01") : "05");
  rides += Ride("20220101", "01");
  Put("KISHUGOTOSETUP/01014.dat", rides);
  std::string most;
  for (int k = 0; k < 10; ++k) most += Ride(kDates[k], k < 8 ? "01" : "09");
  Put("KISHUGOTOSETUP/01015.dat", most);
  Put("KISHUGOTOSETUP/01016.dat", Ride("20210101", "01") + Ride("20210102", "03") +
                                      Ride("20210103", "04") + Ride("20210104", "05"));
  // The first ride is valid and the second has a blank inside its date, which shows that one
  // unreadable ride is enough to lose the code.
  Put("KISHUGOTOSETUP/01017.dat", Ride("20210101", "01") + Ride("2021 102", "01"));
  // A directory under the file's name exists but cannot be read as a file, which separates a read
  // error from a jockey who simply has no file.
  std::filesystem::create_directories(P("KISHUGOTOSETUP/01018.dat"));
  auto run = [](std::string_view jockey, std::string_view track) {
    return ExRun().Track(track).Date("20210101").Set(ex::kJockeyCode, jockey);
  };
  // An earlier run gives the horse two runs. With one run the calculator leaves all digits at 0,
  // and the rates in the rows below would not show.
  const ExRun earlier = ExRun().Date("20201201");
  const Case kCases[] = {
      {"turf: 3 of 10 rides from the race day on", {earlier, run("01014", "11")}, "031"},
      {"dirt: the same rides in the dirt group", {earlier, run("01014", "24")}, "031"},
      {"track 22 counts in group 3 and codes as dirt", {earlier, run("01014", "22")}, "001"},
      {"steeplechase: D(3), D(2), D(1)", {earlier, run("01014", "51")}, "300"},
      {"8 of 10 is held at 5", {earlier, run("01015", "11")}, "051"},
      {"1 of 4 is 2.5, to the even 2", {earlier, run("01016", "11")}, "021"},
      {"a horse with a single run", {run("01014", "11")}, "001"},
      {"a jockey without a file", {earlier, run("09999", "11")}, "001"},
      {"a code the id helper refuses counts as no rides", {earlier, run("../01", "11")}, "001"},
      {"a ride whose date is no date", {earlier, run("01017", "11")}, kFails},
      {"a file that cannot be read", {earlier, run("01018", "11")}, kFails},
  };
  ExpectCodes(Factor15JockeyYearTop2, kCases, nullptr, &dir);
  // Looking up a jockey without a file must not leave an empty one behind.
  EXPECT_FALSE(std::filesystem::exists(P("KISHUGOTOSETUP/09999.dat")));
}

// The six digits hold the percentage with three decimals, so 069999 reads as 69 and 005000 as 5.
// The code stops at 8, and the blank key has a record of its own with 3 percent to prove that
// blanks are looked up and not treated as a missing owner.
TEST_F(AltSlot15FilesTest, OwnerRate) {
  constexpr StoredField kRate{6, 6};
  Put("BANUSISEISEI.dat", StatsRecord(35, "000001", {{kRate, "069999"}}) +
                              StatsRecord(35, "000002", {{kRate, "005000"}}) +
                              StatsRecord(35, "      ", {{kRate, "003000"}}));
  MasterFiles masters(&dir);
  auto owner = [](std::string_view code) { return ExRun().Set(ex::kOwnerCode, code); };
  const Case kCases[] = {
      {"69 percent is above 8", {owner("000001")}, "8"},
      {"5 percent", {owner("000002")}, "5"},
      {"an owner missing from the file", {owner("000009")}, "0"},
      {"blanks count as an owner too", {owner("      ")}, "3"},
  };
  ExpectCodes(Factor15OwnerRate, kCases, &masters);
}

// The course defaults to 05, so a row that names 06 is one that changes course.
ExRun Weighing(std::string_view date, std::string_view weight, std::string_view course = "05") {
  return ExRun().Date(date).Set(ex::kBodyWeight, weight).Set(ex::kCourseCode, course);
}

TEST(AltSlot16And30Test, WeightChangeRates) {
  const ExRun w480 = Weighing("20210101", "480");
  const Case kSlot16[] = {
      {"first run", {w480}, "1250"},
      {"10 kg down in 28 days at another course: 51",
       {w480, Weighing("20210129", "470", "06")},
       "1251"},
      {"no weight before, another course",
       {Weighing("20210101", "   "), Weighing("20210129", "470", "06")},
       "1250"},
      {"20 kg up in 14 days: 45 gives 47",
       {Weighing("20210101", "460"), Weighing("20210115", "480")},
       "1147"},
      {"30 kg down in a week: 62 gives 52",
       {Weighing("20210101", "500"), Weighing("20210108", "470")},
       "1152"},
      {"a three-digit 460 sorts between 46 and 51 and stands",
       {Weighing("20210101", "900"), Weighing("20210104", "490")},
       "11460"},
      {"the same day divides by zero", {w480, Weighing("20210101", "470")}, kFails},
      {"the same day without a weight does not", {w480, Weighing("20210101", "000")}, "1150"},
  };
  ExpectCodes(Factor16WeightChangeRate, kSlot16);
  // The same histories as above, repeated where this rule differs: the course flag stays 1, and
  // 460 is no longer kept. The zero-day failure is shared by both rules.
  const Case kSlot16b[] = {
      {"first run", {w480}, "1250"},
      {"another course still flags 1", {w480, Weighing("20210129", "470", "06")}, "1151"},
      {"a low end of 47: 460 lies below it and gives 52",
       {Weighing("20210101", "900"), Weighing("20210104", "490")},
       "1152"},
      {"the same day divides by zero", {w480, Weighing("20210101", "470")}, kFails},
  };
  ExpectCodes(Factor16WeightChangeRate2, kSlot16b);
  // The change lies between the two records before the last one, so three runs are needed before
  // anything is calculated. In the row with 470 kg after 14 days, 30 / 14 = 2.14 gives 52,
  // although the coded run has no weight at all. In the last row the bad date belongs to the older
  // of the two compared records.
  const Case kSlot30[] = {
      {"first run", {w480}, "1250"},
      {"second run", {w480, Weighing("20210115", "470")}, "1250"},
      {"480 then 470 14 days later, one course: 52",
       {w480, Weighing("20210115", "470"), Weighing("20210201", "   ")},
       "1152"},
      {"the current run's weight plays no part; another course",
       {w480, Weighing("20210129", "470", "06"), Weighing("20210201", "400")},
       "1251"},
      {"the same day gives 50 instead of dividing",
       {w480, Weighing("20210101", "470"), Weighing("20210201", "470")},
       "1150"},
      {"a date that is no date", {Weighing("2021 101", "480"), w480, w480}, kFails},
  };
  ExpectCodes(WeightChangeRateCode, kSlot30);
}

TEST(AltSlot16Test, SymbolWeatherGoing) {
  const Case kSymbol[] = {
      {"the horse symbol as stored", {ExRun().Set(ex::kHorseSymbolCode, "03")}, "03"}};
  ExpectCodes(Factor16HorseSymbol, kSymbol);
  // The turf going is 1 and the dirt going 3, so the second digit of the code shows which field
  // was read.
  auto going = [](std::string_view track) {
    return ExRun()
        .Track(track)
        .Set(ex::kWeatherCode, "2")
        .Set(ex::kTurfGoing, "1")
        .Set(ex::kDirtGoing, "3");
  };
  const Case kWeather[] = {
      {"dirt: weather and dirt going", {going("24")}, "23"},
      {"turf: the turf going", {going("11")}, "21"},
      {"track 49 is no dirt here", {going("49")}, "21"},
  };
  ExpectCodes(Factor16WeatherGoing, kWeather);
}

TEST(AltSlots15To16And30Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor15DamFoalYear", 15},       {"Factor15CarriedChangeRate", 15},
      {"Factor15PrevPopularity", 15},    {"Factor15JockeyYearTop2", 15},
      {"Factor15OwnerRate", 15},         {"Factor16WeightChangeRate", 16},
      {"Factor16WeightChangeRate2", 16}, {"Factor16HorseSymbol", 16},
      {"Factor16WeatherGoing", 16},      {"WeightChangeRateCode", 30},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // A null result must end the test here, because the next lines read through the pointer.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
