/*
 * Checks the codes by tables of cases: a row builds run records, asks for the code at one position
 * and names the text expected, or a failure. Records start from the defaults of TestRun and
 * override only the fields a rule depends on, so many expected codes also contain default values.
 * CheckAll runs the rows of one calculator through Calc. The last two tests call the shared
 * helpers directly and compare the calculator table with the lookup by slot.
 */
#include "category/run_history_calculators.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "category/calculator_testing.h"

namespace orvan {
namespace {

// Converts to an empty optional in the code column, so a row that must fail reads differently from
// one that expects a text.
constexpr std::nullopt_t kFails = std::nullopt;

// One row: the rule it shows, the horse's runs, the position coded and the
// code (kFails: the calculator fails).
struct Case {
  // Printed when the row does not match, as the only hint to which row of a table it was.
  const char* rule;
  std::vector<std::string> runs;
  // Counted from 1, so the first record of runs is position 1; runs may hold records after it.
  int32_t pos;
  std::optional<std::string> code;
};

void CheckAll(Calculator fn, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. Comparing optionals
    // covers both the text and the failure case.
    EXPECT_EQ(Calc(fn, c.runs, c.pos), c.code) << c.rule;
  }
}

// Builds a run on a given date and then overwrites further fields in place. As many bytes are
// replaced as the new text has, so the fields behind keep their offsets; a text shorter than its
// field would leave the old tail standing.
std::string On(std::string_view year, std::string_view month_day,
               std::initializer_list<RunField> more = {}) {
  std::string r = TestRun({{ex::kYear, year}, {ex::kMonthDay, month_day}});
  for (const RunField& f : more) r.replace(f.field.offset, f.text.size(), f.text);
  return r;
}

// The default run. The expected codes below rely on its fields, among them race date 5 January
// 2020, course "05", track "11", bracket "3", grade "E" and distance "1600".
const std::string kRun = TestRun();
// Differs from the default run only in its abnormality code. Put just before the current run, it
// shows whether a calculator steps back to the record before it.
const std::string kAbnormal = TestRun({{ex::kAbnormalityCode, "1"}});

TEST(RunHistoryTest, Slot1RaceYear) {
  CheckAll(RaceYear, {{"the race year", {TestRun({{ex::kYear, "2021"}})}, 1, "2021"}});
}

TEST(RunHistoryTest, Slot2CourseDayPost) {
  // The pieces can be read off the results. "110710" is course 1, weekday 1, horse number 07 and
  // the fixed "10"; "51318" is course 5, weekday 1, bracket 3 and "18", where weekday and bracket
  // are defaults.
  CheckAll(
      CourseDayPost,
      {
          {"track 10: horse number and 10",
           {TestRun({{ex::kCourseCode, "01"}, {ex::kTrackCode, "10"}, {ex::kHorseNumber, "07"}})},
           1,
           "110710"},
          {"course 10 gives A; weekday 2 kept; track 11: bracket and track",
           {TestRun({{ex::kCourseCode, "10"}, {ex::kWeekdayCode, "2"}})},
           1,
           "A2311"},
          {"another course gives B; weekday 5 gives 3; track 21 reads 17",
           {TestRun({{ex::kCourseCode, "12"}, {ex::kWeekdayCode, "5"}, {ex::kTrackCode, "21"}})},
           1,
           "B3317"},
          {"track 22 reads 18", {TestRun({{ex::kTrackCode, "22"}})}, 1, "51318"},
          {"dirt: bracket alone", {TestRun({{ex::kTrackCode, "24"}})}, 1, "513"},
          {"steeplechase: course, track, day", {TestRun({{ex::kTrackCode, "51"}})}, 1, "5511"},
          {"a weekday code that is no number fails",
           {TestRun({{ex::kWeekdayCode, " "}})},
           1,
           kFails},
      });
}

TEST(RunHistoryTest, Slot3PrevGradeSurfaceDistance) {
  // Grade "A" differs from the default "E", so a code starting with "A" proves that this record
  // was the one read.
  const std::string p = TestRun({{ex::kGradeCode, "A"}});
  // The current run is 1600 m unless a row changes it, so a previous 1400 gives "2" and a previous
  // 2000 gives "1". The last two rows fix the choice of record: position 2 takes record 1 even if
  // it is abnormal, while position 3 skips an abnormal record 2.
  CheckAll(
      PrevGradeSurfaceDistance,
      {
          {"first run: youngest-age condition, 0, 1", {kRun}, 1, "70101"},
          {"first run over 5000 m", {TestRun({{ex::kDistance, "5200"}})}, 1, "70102"},
          {"grade, turf, same distance", {p, kRun}, 2, "A1D"},
          {"blank grade kept", {TestRun({{ex::kGradeCode, " "}}), kRun}, 2, " 1D"},
          {"dirt 23/24 give 2", {TestRun({{ex::kTrackCode, "24"}}), kRun}, 2, "E2D"},
          {"track 25 is class 3", {TestRun({{ex::kTrackCode, "25"}}), kRun}, 2, "E3D"},
          {"abroad (B) replaces the class", {TestRun({{ex::kDataCategory, "B"}}), kRun}, 2, "EBD"},
          {"local (A) replaces the class", {TestRun({{ex::kDataCategory, "A"}}), kRun}, 2, "EAD"},
          {"longer now gives 2", {TestRun({{ex::kDistance, "1400"}}), kRun}, 2, "E12"},
          {"shorter now gives 1", {TestRun({{ex::kDistance, "2000"}}), kRun}, 2, "E11"},
          {"equal value, other text: not D",
           {TestRun({{ex::kDistance, " 160"}}), TestRun({{ex::kDistance, "0160"}})},
           2,
           "E11"},
          {"at 2, record 1 even when abnormal",
           {TestRun({{ex::kGradeCode, "A"}, {ex::kAbnormalityCode, "1"}}), kRun},
           2,
           "A1D"},
          {"after an abnormal run: record pos-2", {p, kAbnormal, kRun}, 3, "A1D"},
      });
}

TEST(RunHistoryTest, Slot4And27SimpleCopies) {
  // Both calculators copy stored text, so the zeros in "0304" must survive; reading the fields as
  // numbers would lose them.
  EXPECT_EQ(Calc(WeightCarried, {kRun}, 1), "550");
  EXPECT_EQ(Calc(MeetingDayCode, {TestRun({{ex::kMeeting, "03"}, {ex::kDayOfMeeting, "04"}})}, 1),
            "0304");
}

TEST(RunHistoryTest, Slot5PrizeLog) {
  auto prize = [](std::string_view p, std::string_view abnormal = "0") {
    return TestRun({{ex::kPrizeMoney, p}, {ex::kAbnormalityCode, abnormal}});
  };
  // Prizes of 20 and 30 sum to 50, whose log code is 16. In the row expecting "20" the huge prize
  // belongs to the current run, so only the 100 before it counts. 1000 must give "29", not "30".
  CheckAll(PrizeLog,
           {
               {"first run", {prize("00009999")}, 1, "00"},
               {"no earlier prize", {prize("00000000"), kRun}, 2, "00"},
               {"a sum of 1 (log code 0) as no prize", {prize("00000001"), kRun}, 2, "00"},
               {"1000 gives 29", {prize("00001000"), kRun}, 2, "29"},
               {"every earlier run summed, abnormal ones too",
                {prize("00000020"), prize("00000030", "1"), kRun},
                3,
                "16"},
               {"the current and later runs not summed",
                {prize("00000100"), prize("09999999"), kRun},
                2,
                "20"},
               {"just below 10^6.7", {prize("05011872"), kRun}, 2, "66"},
               {"10^6.7 and more give 66", {prize("05011873"), kRun}, 2, "66"},
               {"an earlier prize that is no number fails", {prize("        "), kRun}, 2, kFails},
           });
}

TEST(RunHistoryTest, Slot6RaceSymbolCode) {
  // The three-character "N2x" shows that only the first two characters take part. With the default
  // track 11 the same symbol stays "N2", so the change hangs on tracks 23 and 24.
  CheckAll(RaceSymbolCode,
           {
               {"first two characters", {kRun}, 1, "A0"},
               {"N2 on dirt 23 reads N0",
                {TestRun({{ex::kRaceSymbolCode, "N2x"}, {ex::kTrackCode, "23"}})},
                1,
                "N0"},
               {"N2 on dirt 24 reads N0",
                {TestRun({{ex::kRaceSymbolCode, "N2x"}, {ex::kTrackCode, "24"}})},
                1,
                "N0"},
               {"N2 on turf stays", {TestRun({{ex::kRaceSymbolCode, "N2x"}})}, 1, "N2"},
           });
}

TEST(RunHistoryTest, Slot9RunNumberCode) {
  // Identical records are enough, as the code depends on the position alone; 61 of them reach one
  // past the limit of 60.
  std::vector<std::string> runs(61, kRun);
  CheckAll(RunNumberCode, {
                              {"first", runs, 1, "001"},
                              {"second shares 001", runs, 2, "001"},
                              {"third", runs, 3, "002"},
                              {"60th", runs, 60, "059"},
                              {"beyond 60", runs, 61, "060"},
                          });
}

TEST(RunHistoryTest, Slot10WeightRatioSexCode) {
  auto run = [](std::string_view carried, std::string_view body, std::string_view sex) {
    return std::vector<std::string>{
        TestRun({{ex::kWeightCarried, carried}, {ex::kBodyWeight, body}, {ex::kSexCode, sex}})};
  };
  // 51 kg on 454 kg is 51 / 505, about 101 per mille; halving and doubling makes it 100, and the
  // added 200 is then taken back. 60 kg on 400 kg is about 130 and is cut to 114, while 48 kg on
  // 600 kg is about 74 and is raised to 96, padded to "096".
  CheckAll(WeightRatioSexCode,
           {
               {"55 kg on 480 kg: 103 per mille, even 102", run("550", "480", "1"), 1, "102"},
               {"a mare adds 200", run("550", "480", "2"), 1, "302"},
               {"a gelding adds nothing", run("550", "480", "3"), 1, "102"},
               {"clipped at 114", run("600", "400", "1"), 1, "114"},
               {"clipped at 96", run("480", "600", "1"), 1, "096"},
               {"a mare at 100 reads as unknown", run("500", "450", "2"), 1, "100"},
               {"a mare at 101 reads as unknown", run("510", "454", "2"), 1, "100"},
               {"no body weight: 100", run("550", "000", "1"), 1, "100"},
               {"no body weight, mare: 100 too", run("550", "000", "2"), 1, "100"},
               {"a positive value that is no number fails", run("550", "4a0", "1"), 1, kFails},
           });
}

TEST(RunHistoryTest, Slot11BodyWeightCode) {
  auto run = [](std::string_view body) {
    return std::vector<std::string>{TestRun({{ex::kBodyWeight, body}})};
  };
  // 415 / 8 is 51.875, whose floor 51 falls to 50; 570 / 8 is 71.25, whose floor 71 falls to 70.
  // "4x0" still has a positive lenient value, so it reaches the strict reading and fails there.
  CheckAll(BodyWeightCode, {
                               {"no weight (0) gives 50", run("000"), 1, "50"},
                               {"blank reads 0", run("   "), 1, "50"},
                               {"51 and below give 50", run("415"), 1, "50"},
                               {"480 / 8", run("480"), 1, "60"},
                               {"71 and above give 70", run("570"), 1, "70"},
                               {"a positive value that is no number fails", run("4x0"), 1, kFails},
                           });
}

TEST(RunHistoryTest, Slot12SexAgeCode) {
  auto run = [](std::string_view born, std::string_view sex, std::string_view track = "11") {
    return std::vector<std::string>{
        TestRun({{ex::kBirthDate, born}, {ex::kSexCode, sex}, {ex::kTrackCode, track}})};
  };
  // Ages run up to the default race date. 10 April 2017 is 1000 days earlier, which rounds to 33
  // months and so to "334" for sex 3. 1 January 1990 is 10961 days earlier; its last four digits
  // leave 961 days, or 32 months, hence "132". 1 January 2014 gives 73 months, and 73 / 3 + 29 =
  // 53.
  CheckAll(SexAgeCode, {
                           {"1040 days: 35 months", run("20170301", "1"), 1, "135"},
                           {"a mare", run("20170301", "2"), 1, "235"},
                           {"any other sex is 3", run("20170301", "4"), 1, "335"},
                           {"a gelding of 33 months reads 334", run("20170410", "3"), 1, "334"},
                           {"a gelding of 27 months reads 334", run("20181201", "3"), 1, "334"},
                           {"young horses clipped at 27 months", run("20181201", "1"), 1, "127"},
                           {"above 42 months in thirds: 73 -> 53", run("20140101", "1"), 1, "153"},
                           {"clipped at 90 -> 59", run("20120601", "1"), 1, "159"},
                           {"days reduced to four digits", run("19900101", "1"), 1, "132"},
                           {"steeplechase clipped at 40", run("20170301", "1", "51"), 1, "140"},
                           {"a birth date that is no date fails", run("20170230", "1"), 1, kFails},
                           {"an unknown birth date fails", run("00000000", "1"), 1, kFails},
                       });
}

TEST(RunHistoryTest, Slot14IntervalCode) {
  // The default course is "05", so this run a week before the default date can only produce flag
  // "2".
  const std::string other_course = On("2019", "1229", {{ex::kCourseCode, "06"}});
  // Dates are whole weeks apart to make the counts easy to check: 8 December 2019 is 28 days
  // before the default race date. In the row with 2 weeks after 50, c, b and a are 2, 50 and 52.
  // With an abnormal record 3, c is counted from 22 December and is 2, b is 0 and a is 51.
  CheckAll(
      IntervalCode,
      {
          {"first run", {kRun}, 1, "21020"},
          {"second run: 4 weeks, flag 2 on the same course",
           {On("2019", "1208"), kRun},
           2,
           "21040"},
          {"same date", {kRun, kRun}, 2, "21020"},
          {"83 weeks give 78", {On("2018", "0603"), kRun}, 2, "21780"},
          {"60 weeks give 52", {On("2018", "1111"), kRun}, 2, "21520"},
          {"30 weeks give 27", {On("2019", "0609"), kRun}, 2, "21270"},
          {"an earlier date: a negative count is huge", {On("2020", "0112"), kRun}, 2, "21780"},
          {"a date that is no date fails", {On("2019", "1332"), kRun}, 2, kFails},
          {"third run: 3 weeks after a 28-week break",
           {On("2019", "0602"), On("2019", "1215"), kRun},
           3,
           "21320"},
          {"third run: record 2 whatever its abnormality code",
           {On("2019", "0602"), On("2019", "1215", {{ex::kAbnormalityCode, "1"}}), kRun},
           3,
           "21320"},
          {"fourth run: 2 weeks after 50, same course",
           {On("2018", "0107"), On("2019", "0106"), On("2019", "1222"), kRun},
           4,
           "11300"},
          {"fourth run: a break of 52 weeks is band 2",
           {On("2018", "0107"), On("2018", "1223"), On("2019", "1222"), kRun},
           4,
           "11310"},
          {"fourth run: the interval before that",
           {On("2018", "1230"), On("2019", "1222"), On("2019", "1229"), kRun},
           4,
           "11340"},
          {"fourth run after an abnormal run: from pos-2, b is 0",
           {On("2018", "1230"), On("2019", "1222"),
            On("2019", "1229", {{ex::kAbnormalityCode, "1"}}), kRun},
           4,
           "11360"},
          {"fourth run: previous run on another course",
           {On("2018", "1230"), On("2019", "1222"), other_course, kRun},
           4,
           "21340"},
      });
}

TEST(RunHistoryTest, Slot15PrevOddsLog) {
  auto odds = [](std::string_view o) { return TestRun({{ex::kWinOdds, o}}); };
  // "0000" and "00a0" both have the value 0, but only the first is an accepted text, so the second
  // fails. "0999" stays just under three powers of ten and gives 29; it is found behind an
  // abnormal run at position 3.
  CheckAll(PrevOddsLog,
           {
               {"first run", {kRun}, 1, "10"},
               {"0000", {odds("0000"), kRun}, 2, "10"},
               {"blank", {odds("    "), kRun}, 2, "10"},
               {"0123 gives 20", {odds("0123"), kRun}, 2, "20"},
               {"after an abnormal run: record pos-2", {odds("0999"), kAbnormal, kRun}, 3, "29"},
               {"a value of 0 has no logarithm", {odds("00a0"), kRun}, 2, kFails},
           });
}

TEST(RunHistoryTest, Slot18JockeyAgeApprenticeCode) {
  auto run = [](std::string_view born, std::string_view apprentice = "0") {
    return std::vector<std::string>{
        TestRun({{ex::kJockeyBirthDate, born}, {ex::kApprenticeCode, apprentice}})};
  };
  // With race year 2020, birth year 1995 gives 125, then "25", which is the top of the band coded
  // "23"; the apprentice code "1" completes "0231". Year 0000 gives 2120, and its last two digits
  // "20" fall in the youngest band.
  CheckAll(JockeyAgeApprenticeCode,
           {
               {"25 years: 23", run("19950101", "1"), 1, "0231"},
               {"20 years: 20", run("20000101"), 1, "0200"},
               {"35 years: 33", run("19850101"), 1, "0330"},
               {"40 years: 38", run("19800101"), 1, "0380"},
               {"50 years: 43", run("19700101"), 1, "0430"},
               {"unknown birth year 0000: 120 years read as 20", run("00000000"), 1, "0200"},
               {"a birth year that is no number fails", run("    0101"), 1, kFails},
           });
}

TEST(RunHistoryTest, Slots21To25ByTrackCode) {
  const std::string steeple = TestRun({{ex::kTrackCode, "51"}});
  // Adds one field to a run on track 51, so the rows below reach the branches taken outside the
  // flat track ranges.
  auto steeple_with = [](RunField f) { return TestRun({{ex::kTrackCode, "51"}, f}); };
  // Tracks 24 and 25 stand on the two sides of the limit. The race number 11 in the first code is
  // a default.
  CheckAll(RaceNumberGradeCode,
           {
               {"flat: race number and grade", {TestRun({{ex::kTrackCode, "24"}})}, 1, "11E"},
               {"otherwise grade alone", {TestRun({{ex::kTrackCode, "25"}})}, 1, "E"},
           });
  // The blank at the end of "1600A " belongs to the stored two-character course class and must be
  // kept. For track 51, 2850 lies strictly between 2800 and 3000 and gets a class of its own.
  CheckAll(DistanceCourseCode,
           {
               {"flat: distance and course class", {kRun}, 1, "1600A "},
               {"up to 2800", {steeple_with({ex::kDistance, "2800"})}, 1, "2800"},
               {"below 3000", {steeple_with({ex::kDistance, "2850"})}, 1, "2900"},
               {"3000 to 3500", {steeple_with({ex::kDistance, "3000"})}, 1, "3500"},
               {"above 3500", {steeple_with({ex::kDistance, "3600"})}, 1, "4000"},
               {"a distance that is no number fails",
                {steeple_with({ex::kDistance, "abcd"})},
                1,
                kFails},
           });
  // The flat and steeplechase rows use the same number 07, so they show that only the flat code
  // carries the extra "1".
  CheckAll(
      HorseNumberCode,
      {
          {"flat: horse number and 1", {TestRun({{ex::kHorseNumber, "07"}})}, 1, "071"},
          {"steeplechase: up to 14 kept", {steeple_with({ex::kHorseNumber, "07"})}, 1, "07"},
          {"steeplechase: above 14 reads 14", {steeple_with({ex::kHorseNumber, "15"})}, 1, "14"},
          {"a horse number that is no number fails",
           {steeple_with({ex::kHorseNumber, "ab"})},
           1,
           kFails},
      });
  CheckAll(HorseSymbolCode,
           {
               {"a symbol kept", {TestRun({{ex::kHorseSymbolCode, "03"}})}, 1, "03"},
               {"no symbol: birth month and 1", {kRun}, 1, "031"},
           });
  EXPECT_EQ(Calc(HorseNumberCode, {steeple}, 1), "05");
}

TEST(RunHistoryTest, Slot26PrevTimeGapCode) {
  // One stored gap, the arrival order that goes with it, and the expected code. The arrival
  // matters only for "+000", which therefore appears twice.
  struct Gap {
    std::string_view gap;
    std::string_view arrival;
    std::string_view code;
  };
  // The rows sit at the edges of the bands. "-123" checks the inside of the wide text range from
  // "-010" to "-998", "+051" lies one past the last computed gap, and " 001" matches no band
  // because a blank sorts before the signs.
  const Gap kGaps[] = {
      {"0000", "03", "0099"}, {"    ", "03", "0099"}, {"+999", "03", "0099"},
      {"-999", "03", "0099"}, {"9999", "03", "0099"}, {"-000", "01", "0001"},
      {"-001", "01", "0002"}, {"-002", "01", "0003"}, {"-003", "01", "0004"},
      {"-004", "01", "0004"}, {"-005", "01", "0005"}, {"-009", "01", "0005"},
      {"-010", "01", "0006"}, {"-123", "01", "0006"}, {"-998", "01", "0006"},
      {"+000", "02", "+A  "},  // second at no gap: its margin code as stored
      {"+000", "03", "0007"}, {"+001", "03", "0008"}, {"+029", "03", "0036"},
      {"+030", "03", "0037"}, {"+050", "03", "0057"}, {"+051", "03", "0099"},
      {"+100", "03", "0099"}, {" 001", "03", "0099"},
  };
  for (const Gap& g : kGaps) {
    // The gap is stored in record 1 and read at position 2, so the row covers the choice of the
    // run and the second-place rule as well as the bands.
    std::string p = TestRun({{ex::kTimeGap, g.gap}, {ex::kArrivalOrder, g.arrival}});
    EXPECT_EQ(Calc(PrevTimeGapCode, {p, kRun}, 2), std::string(g.code))
        << "gap \"" << g.gap << "\" arrival " << g.arrival;
  }
  // The abnormal record at position 2 is passed over, so the code comes from "-001" in record 1.
  CheckAll(PrevTimeGapCode,
           {
               {"first run", {kRun}, 1, "0099"},
               {"after an abnormal run: record pos-2",
                {TestRun({{ex::kTimeGap, "-001"}}), TestRun({{ex::kAbnormalityCode, "1"}}), kRun},
                3,
                "0002"},
           });
}

TEST(RunHistoryTest, Slot28RunnersCode) {
  auto run = [](std::string_view track, std::string_view runners) {
    return std::vector<std::string>{
        TestRun({{ex::kTrackCode, track}, {ex::kRegisteredRunners, runners}})};
  };
  // 16 runners are kept on track 29 but read "14" on track 51. "2 " lies within "00" to "29" as
  // text, because a blank sorts before "9", although it is not a proper two-digit track code.
  CheckAll(RunnersCode, {
                            {"flat: up to 08 read 08", run("11", "05"), 1, "08"},
                            {"flat: more kept", run("29", "16"), 1, "16"},
                            {"steeplechase: up to 08 read 08", run("51", "08"), 1, "08"},
                            {"steeplechase: 09 to 14 kept", run("51", "12"), 1, "12"},
                            {"steeplechase: more read 14", run("51", "16"), 1, "14"},
                            {"track code by text: 2 blank is below 29", run("2 ", "16"), 1, "16"},
                        });
}

TEST(RunHistoryTest, SharedBands) {
  EXPECT_EQ(TextBandOf(kJockeyAgeBands, "5", kJockeyAgeOtherwise), "43");  // "5" is above "40"
  EXPECT_EQ(TimeGapCode("+000"), "0007");  // without the second-place rule
  // The helper takes the odds text alone, with no run or position: 45 has a log code of 16.
  EXPECT_EQ(OddsLogCode("0045"), "16");
}

TEST(RunHistoryTest, RegistryListsTheTwentyLiveCalculators) {
  // The count has to be changed together with the table when a slot is added or taken out.
  EXPECT_EQ(RunHistoryCalculators().size(), 20u);
  for (const CalculatorInfo& c : RunHistoryCalculators()) {
    EXPECT_TRUE(c.live) << c.name;
    // ASSERT stops the test here, since the next line dereferences the pointer. Comparing the
    // function as well catches a slot number that leads to another calculator.
    ASSERT_NE(LiveCalculator(c.slot), nullptr) << c.name;
    EXPECT_EQ(LiveCalculator(c.slot)->fn, c.fn) << c.name;
  }
}

}  // namespace
}  // namespace orvan
