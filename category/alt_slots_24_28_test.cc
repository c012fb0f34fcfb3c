/*
 * Checks the codes of the alternative calculators on runs built in memory, as texts that must
 * match character for character. Most tests walk a table whose rows hold the input, the expected
 * code and the rule it shows, which is printed when the row fails; kFails means that the
 * calculator must give no code. A horse is a list of runs coded at a position counted from 1, so
 * the runs before that position are its history. Jockey rides come from files written for the
 * case, and the female line from a table parsed from text and hung on the context.
 */
#include "category/alt_slots_24_28.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "category/female_line_table.h"
#include "category/testing/master_records.h"
#include "category/testing/runs.h"

namespace orvan {
namespace {

using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;
using testing_runs::MasterDir;
using testing_runs::Ride;

constexpr StoredField kDamYear = ex::AncestorSlot(ex::kDamSlot).Inner(ex::kSlotBirthYear);
constexpr StoredField kThirdDam =
    ex::AncestorSlot(ex::kThirdDamSlot).Inner(ex::kSlotBreedingNumber);

// The horse has this one run and nothing before it, so the helper suits calculators that read the
// current run alone, and it gives the first-run code of those that look back.
std::string CodeAt1(Calculator fn, const ExRun& run) { return CodeOf(fn, Horse({run}).At(1)); }

TEST(AltSlots24To28Test, CurrentRunCodes) {
  // The race number is fixed at 09 to make the track rule visible. A dam of 2010 is 8 years old at
  // a foal of 2018 and would code 0700 on the flat, so 0900 on track 51 can only come from the
  // race number.
  auto dam = [](std::string_view track, std::string_view dam_year,
                std::string_view foal_year = "2018") {
    return ExRun()
        .Track(track)
        .Set(ex::kRaceNumber, "09")
        .Set(ex::kBirthYear, foal_year)
        .Set(kDamYear, dam_year);
  };
  struct Case {
    Calculator fn;
    ExRun run;
    const char* code;
    const char* rule;
  };
  // For the dam, foal year 2018 less dam year 2012 is 6, the upper end of class 05, and 2015 gives
  // 3, its lower end. For the jockey, 2020 less 1995 is 25, and the code is 0, the band 23 and the
  // apprentice code 1.
  const Case kCases[] = {
      {Factor24DamAge, dam("10", "2010"), "0700", "a dam of 8 years: class 07"},
      {Factor24DamAge, dam("10", "2005"), "1500", "13 years: class 15"},
      {Factor24DamAge, dam("10", "2015"), "0500", "3 to 6 years: class 05"},
      {Factor24DamAge, dam("49", "2012"), "0500", "track 49 is flat"},
      {Factor24DamAge, dam("10", "2009"), "0900", "9 and 10 years: class 09"},
      {Factor24DamAge, dam("10", "2006"), "1100", "11 and 12 years: class 11"},
      {Factor24DamAge, dam("10", "2016"), "1500", "2 years: class 15"},
      {Factor24DamAge, dam("10", "0000"), "1500", "no dam year"},
      {Factor24DamAge, dam("10", "    "), "1500", "a blank dam year"},
      {Factor24DamAge, dam("51", "2010"), "0900", "steeplechase: the race number and 00"},
      {Factor24DamAge, dam("  ", "2010"), "0900", "a blank track sorts below \"00\""},
      {Factor24DamAge, dam("10", "20a0"), kFails, "a dam year that is no number"},
      {Factor24DamAge, dam("10", "2010", "    "), kFails, "a birth year that is no number"},
      {Factor24HorseNumber, ExRun().Set(ex::kHorseNumber, "07"), "07", "the horse number"},
      {Factor25AgeCondition, ExRun().Set(ex::kYoungestAgeCondition, "701"), "701", "as stored"},
      {Factor25JockeyAge,
       ExRun().Date("20200201").Set(ex::kJockeyBirthYear, "1995").Set(ex::kApprenticeCode, "1"),
       "0231", "25 years: band 23, then the apprentice code"},
      {Factor25JockeyAge, ExRun().Date("20200201").Set(ex::kJockeyBirthYear, "19a5"), kFails,
       "a jockey birth year that is no number"},
      {Factor28Runners, ExRun().Set(ex::kRegisteredRunners, "06"), "08000", "06 gives 08"},
      {Factor28Runners, ExRun().Set(ex::kRegisteredRunners, "08"), "08000", "08 stays 08"},
      {Factor28Runners, ExRun().Set(ex::kRegisteredRunners, "16"), "16000", "16 stands"},
      {Factor28Runners, ExRun().Set(ex::kRegisteredRunners, "  "), "  000",
       "blanks sort below \"00\" and stand"},
  };
  for (const Case& c : kCases) EXPECT_EQ(CodeAt1(c.fn, c.run), c.code) << c.rule;
}

TEST(AltSlots24To28Test, RacePrize) {
  struct Case {
    const char* prize;
    const char* code;
    const char* rule;
  };
  // The codes fit ten times the decimal logarithm of the prize, rounded down: 50000 gives 46.99
  // and so 46, and 5 gives 6.99 and so 6. That 1000 gives 29 and not 30 fits a quotient of natural
  // logarithms, which falls just short of 3 in double precision; another way to take the logarithm
  // could change this code. The limits 00 and 53 are compared as texts, so the length of the code
  // matters as well as its value.
  const Case kCases[] = {
      {"00050000", "46", "a first prize of 50000"},
      {"05000000", "53", "66 is above 53"},
      {"00001000", "29", "1000 gives 29"},
      {"00000010", "10", "10 gives 10"},
      {"00000000", "53", "no first prize: \"0\" sorts below \"00\""},
      {"00000005", "53", "a one-digit code of 6 sorts above \"53\""},
      {"00000002", "3", "a one-digit code of 3 sorts inside \"00\" to \"53\""},
      {"0000000a", kFails, "a prize that is no number"},
      {"-0000010", kFails, "a prize below 0 has no logarithm"},
  };
  for (const Case& c : kCases) {
    ExRun run = ExRun().Set(ex::kRacePrizeMoney.Element(0, 8), c.prize);
    EXPECT_EQ(CodeAt1(Factor25RacePrize, run), c.code) << c.rule;
  }
}

TEST(AltSlots24To28Test, TheRunBefore) {
  struct Case {
    Calculator fn;
    ExRun prev;
    const char* code;
    const char* rule;
  };
  // Odds are stored in tenths, so 0035 is 3.5, and 1000 / 35 gives the b of the rules below. The
  // code is the odds class, the two characters of the place class and a closing 0: 6, 02 and 0
  // make 6020.
  auto odds = [](std::string_view arrival, std::string_view win_odds) {
    return ExRun().Set(ex::kArrivalOrder, arrival).Set(ex::kWinOdds, win_odds);
  };
  const Case kCases[] = {
      {Factor26TimeGap, ExRun().Set(ex::kTimeGap, "+045"), "0052", "+030 to +050: 45 + 7"},
      {Factor26TimeGap, ExRun().Set(ex::kTimeGap, "+051"), "0099", "beyond +050"},
      {Factor26TimeGap, ExRun().Set(ex::kTimeGap, "-003"), "0004", "a winner by three tenths"},
      {Factor26TimeGap,
       ExRun().Set(ex::kTimeGap, "+000").Set(ex::kArrivalOrder, "02").Set(ex::kMarginCode, "A  "),
       "0007", "no rule of its own for a second place at +000"},
      {Factor27PrevOddsPlace, odds("04", "0035"), "6020",
       "fourth at 3.5: 1000 / 35 = 28.57, odds class 6, place class 02"},
      {Factor27PrevOddsPlace, odds("01", "0010"), "8010", "b = 100: odds class 8"},
      {Factor27PrevOddsPlace, odds("18", "1000"), "1050", "b = 1: class 1; 15th to 18th: 05"},
      {Factor27PrevOddsPlace, odds("19", "0500"), "2000", "b = 2: class 2; 19th: place class 00"},
      {Factor27PrevOddsPlace, odds("04", "0000"), "9000", "no odds"},
      {Factor27PrevOddsPlace, odds("04", "    "), "9000", "blank odds"},
      {Factor27PrevOddsPlace, odds("  ", "0000"), kFails,
       "the arrival order is read first and must be a number"},
      {Factor27PrevOddsPlace, odds("04", "00a5"), kFails, "odds that are no number"},
  };
  for (const Case& c : kCases) {
    // Record pos - 1 whatever its abnormality code.
    ExRun prev = c.prev;
    prev.Set(ex::kAbnormalityCode, "1");
    // Three runs coded at the third, so `prev` is record 2. The first run holds values of its own;
    // a calculator that passed over record 2 for its abnormality code would read those instead.
    Horse horse({ExRun().Set(ex::kTimeGap, "+010").Set(ex::kArrivalOrder, "01"), prev, ExRun()});
    EXPECT_EQ(CodeOf(c.fn, horse.At(3)), c.code) << c.rule;
  }
  // A first run shares the time gap code of a gap beyond +050, but its odds code 0000 keeps it
  // apart from a run before without odds, which gives 9000.
  EXPECT_EQ(CodeAt1(Factor26TimeGap, ExRun()), "0099") << "a first run";
  EXPECT_EQ(CodeAt1(Factor27PrevOddsPlace, ExRun()), "0000") << "a first run";
}

struct DatedRide {
  const char* date;
  const char* arrival;
  int count;
};

TEST(AltSlots24To28Test, JockeyForm) {
  struct Case {
    std::vector<DatedRide> rides;
    const char* jockey;
    const char* track;
    const char* code;
    const char* rule;
  };
  // The first two characters are the coded rate, the last two 10 for a leading jockey and 00 for
  // others. The window for 1 February starts on 3 January, 29 days back. Nine rides that day and
  // the first ride of the race day make 10, so one win is 10 percent; with the five later wins of
  // the race day it would be 6 in 15, or 40 percent.
  const Case kCases[] = {
      {{{"20200201", "01", 1}},
       "00101",
       "10",
       "0000",
       "a file of exactly one ride counts nothing, even a win"},
      {{{"20200201", "01", 1}}, "05212", "10", "0010", "a leading jockey's flag"},
      {{{"20200102", "05", 1}, {"20200103", "05", 9}, {"20200201", "01", 1}},
       "00101",
       "10",
       "1000",
       "29 days back count, 30 do not: 1 in 10"},
      {{{"20200103", "05", 9}, {"20200201", "01", 1}, {"20200201", "01", 5}},
       "00101",
       "10",
       "1000",
       "from the first ride of the race day back: later rides that day do not count"},
      {{{"20200103", "02", 9}, {"20200131", "05", 1}, {"20200202", "01", 3}},
       "00101",
       "10",
       "0000",
       "no ride on the race day: nothing counted"},
      {{{"20200110", "01", 1}, {"20200111", "05", 19}, {"20200201", "05", 1}},
       "00101",
       "23",
       "0200",
       "1 in 21 (4.8 %) rounds to 5, which gives 02"},
      {{{"20200110", "01", 3}, {"20200111", "05", 6}, {"20200201", "05", 1}},
       "00101",
       "51",
       "2500",
       "3 in 10 (30 %) gives 25"},
      {{{"20200110", "01", 1}, {"20200111", "05", 6}, {"20200201", "05", 1}},
       "00101",
       "21",
       "1200",
       "1 in 8 (12.5 %) to the even 12"},
      {{{"20200110", "01", 3}, {"20200201", "01", 1}},
       "00101",
       "22",
       "0000",
       "track 22 counts in the third class but is coded by the second"},
      {{{"20200110", "01", 1}, {"20200120", "05", 15}, {"20200201", "05", 1}},
       "00101",
       "10",
       "0600",
       "1 in 17: 5.9 rounds to 6, which stands"},
      {{{"2020011a", "01", 1}, {"20200201", "05", 1}},
       "00101",
       "10",
       kFails,
       "a ride whose date is no date"},
      {{}, "00999", "10", "0000", "a jockey without a file"},
  };
  for (const Case& c : kCases) {
    MasterDir files;
    std::string rides;
    // The groups go into the file in the order given, oldest first. The order counts, as the first
    // ride of the race day ends the window.
    for (const DatedRide& r : c.rides) {
      for (int i = 0; i < r.count; ++i) rides += Ride(r.date, r.arrival);
    }
    if (!c.rides.empty()) files.PutRides(c.jockey, rides);
    ExRun run = ExRun().Date("20200201").Track(c.track).Set(ex::kJockeyCode, c.jockey);
    EXPECT_EQ(CodeOf(Factor25JockeyForm, Horse({run}).At(1, nullptr, &files.dir())), c.code)
        << c.rule;
    // Looking for the rides of a jockey without a file must not create that file.
    EXPECT_FALSE(files.Exists("C:\\ORVANPROJECT\\KISHUGOTOSETUP\\00999.dat"));
  }
  EXPECT_EQ(LeadingJockeys().size(), 29u);
}

// One mare of FL20200101.dat: her breeding number, then generations 1 to 12
// as (breeding number, name); a generation not given has both empty.
std::string Mare(std::string_view number,
                 std::vector<std::pair<std::string_view, std::string_view>> above) {
  auto line = [](std::string_view b, std::string_view name) {
    return "\"" + std::string(b) + "\",\"" + std::string(name) + "\",\"\",\"\",\"\",\"\"\r\n";
  };
  std::string out = line(number, "M");
  // A mare fills kFemaleLineGenerations lines, her own included, even when few ancestors are
  // given. The missing ones get an empty name and an empty number, so a short list of named
  // ancestors still ends in a nameless generation, one without a number to give.
  for (int g = 1; g < kFemaleLineGenerations; ++g) {
    out += static_cast<size_t>(g) <= above.size() ? line(above[g - 1].first, above[g - 1].second)
                                                  : line("", "");
  }
  return out;
}

TEST(AltSlots24To28Test, FemaleFamily) {
  struct Case {
    std::string file;
    const char* third_dam;
    const char* line;
    const char* family;
    const char* rule;
  };
  // A number that was found follows 11 in the family code, so 1000000004 gives 111000000004; when
  // none is found the code is the fixed 1112010012. The mare with all 12 generations named has no
  // nameless one, and so nothing to replace the earlier result with.
  const Case kCases[] = {
      {Mare("1000000001", {{"1000000002", "A"}}), "1000000009", "00000000", "1112010012",
       "a third dam that is no mare of the table"},
      {Mare("1000000001", {{"1000000002", "A"}, {"1000000003", "B"}, {"1000000004", ""}}),
       "1000000001", "1000000004", "111000000004",
       "a chain of mares: the first generation without a name"},
      {Mare("1000000001", {{"1000000002", ""}, {"1000000003", ""}}), "1000000001", "1000000002",
       "111000000002", "her dam is no mare of the table"},
      {Mare("1000000001", {{"1000000002", "A"}, {"1000000003", "B"}}), "1000000001", "00000000",
       "1112010012", "the first generation without a name has no number either: none found"},
      {Mare("1000000001", {{"1000000002", ""}}) + Mare("1000000001", {{"1000000005", ""}}),
       "1000000001", "1000000005", "111000000005", "a later equal mare replaces the result"},
      {Mare("1000000001", {{"1000000002", ""}}) +
           Mare("1000000001", std::vector<std::pair<std::string_view, std::string_view>>(
                                  12, {"1000000007", "X"})),
       "1000000001", "1000000002", "111000000002",
       "a later equal mare without an empty name leaves it"},
      {"", "1000000001", "00000000", "1112010012", "an empty table"},
  };
  for (const Case& c : kCases) {
    FemaleLineTable lines;
    ASSERT_TRUE(lines.Parse(c.file, "FL20200101.dat").ok()) << c.rule;
    Horse horse({ExRun().Set(kThirdDam, c.third_dam)});
    CalcContext ctx = horse.At(1);
    // The context only points to the table, so `lines` has to outlive both calls below.
    ctx.female_lines = &lines;
    EXPECT_EQ(CodeOf(FemaleLineLookup, ctx), c.line) << c.rule;
    EXPECT_EQ(CodeOf(Factor27FemaleFamily, ctx), c.family) << c.rule;
  }
  // Without the window's table there is nothing to look in.
  EXPECT_EQ(CodeAt1(Factor27FemaleFamily, ExRun().Set(kThirdDam, "1000000001")), kFails);
}

// The registry is searched by these names, so a renamed entry fails here. An entry that is not
// live is an alternative that no step calls.
TEST(AltSlots24To28Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor24DamAge", 24},        {"Factor24HorseNumber", 24},  {"Factor25JockeyAge", 25},
      {"Factor25JockeyForm", 25},    {"Factor25AgeCondition", 25}, {"Factor25RacePrize", 25},
      {"Factor26TimeGap", 26},       {"FemaleLineLookup", 27},     {"Factor27FemaleFamily", 27},
      {"Factor27PrevOddsPlace", 27}, {"Factor28Runners", 28},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
