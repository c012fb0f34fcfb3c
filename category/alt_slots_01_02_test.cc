/*
 * Pins the slot 1 and slot 2 codes through tables of cases, each joining one run to the text its
 * calculator must give. RunAt supplies a run with ordinary fields, a case overrides the few that
 * matter, and ExpectCodes puts that run alone on a horse and compares. Many cases sit on either
 * side of a limit, such as the last day of a span and the day after. Blank fields show which
 * inputs are converted: where a field is read as a number the case expects kFails, elsewhere the
 * blank is harmless. The last test looks the calculators up by name in the registry.
 */
#include "category/alt_slots_01_02.h"

#include <gtest/gtest.h>

#include <string>

#include "category/testing/runs.h"

namespace orvan {
namespace {

using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;

// A run at `course` on `track` on `date`, meeting 03, day 08, race 11,
// bracket 5, horse 07, a Saturday, 1800 m, course class "A ", of a horse
// born in March.
ExRun RunAt(std::string_view track, std::string_view course = "05",
            std::string_view date = "20210410") {
  // Returned by value, so a case can chain further Set calls onto its own run without touching
  // another case. Expected texts below rely on these defaults; changing one here changes many
  // codes.
  ExRun r;
  r.Track(track).Set(ex::kCourseCode, course).Date(date);
  r.Set(ex::kMeeting, "03").Set(ex::kDayOfMeeting, "08").Set(ex::kRaceNumber, "11");
  r.Set(ex::kBracketNumber, "5").Set(ex::kHorseNumber, "07").Set(ex::kWeekdayCode, "1");
  r.Set(ex::kDistance, "1800").Set(ex::kCourseCategory, "A ").Set(ex::kBirthMonth, "03");
  return r;
}

// One row of a table. `code` is the exact text, blanks included; kFails stands for a calculator
// that answers nothing, and "" for one that answers with an empty text.
struct Case {
  // Printed when the comparison fails, to tell which row of the table broke.
  const char* rule;
  Calculator fn;
  ExRun run;
  std::string code;
};

void ExpectCodes(std::span<const Case> cases) {
  for (const Case& c : cases) {
    // One run is enough because these calculators read only the current run, here position 1.
    Horse horse{c.run};
    // EXPECT lets the loop go on after a mismatch, so one run of the test reports each broken row.
    EXPECT_EQ(CodeOf(c.fn, horse.At(1)), c.code) << c.rule;
  }
}

TEST(AltSlot1Test, DateAndMeetingCodes) {
  // The moved meetings need both date and meeting set, because the table key is made from year,
  // month and meeting: 20090905 with "02" gives "09090200". Tracks 11 and 22 are moved and 24 is
  // not. The blank track codes show the difference between text and number tests:
  // Factor01MonthMeeting still gives a code, Factor01YearMonthMeeting fails.
  const Case kCases[] = {
      {"dirt: month, meeting, 0000", Factor01MonthMeeting,
       RunAt("24", "05", "20210410").Set(ex::kMeeting, "02"), "04020000"},
      {"steeplechase: the year and nine blanks", Factor01MonthMeeting, RunAt("54"),
       "2021         "},
      {"a blank track code lies below \"00\" and fails nothing", Factor01MonthMeeting, RunAt("  "),
       "2021         "},
      {"29 is still flat", Factor01MonthMeeting, RunAt("29"), "04030000"},
      {"flat: the meeting and nine blanks", Factor01MeetingYearMonth, RunAt("11"), "03         "},
      {"steeplechase: year, month, 0000", Factor01MeetingYearMonth, RunAt("51"), "2021040000"},
      {"turf meeting 02 of September 2009 belongs to August", Factor01YearMonthMeeting,
       RunAt("11", "05", "20090905").Set(ex::kMeeting, "02"), "09080200"},
      {"on dirt it is not moved", Factor01YearMonthMeeting,
       RunAt("24", "05", "20090905").Set(ex::kMeeting, "02"), "09090200"},
      {"turf meeting 04 of August 2013 belongs to September", Factor01YearMonthMeeting,
       RunAt("22", "05", "20130810").Set(ex::kMeeting, "04"), "13090400"},
      {"any other turf code stands", Factor01YearMonthMeeting, RunAt("11"), "21040300"},
      {"steeplechase: year and 0000", Factor01YearMonthMeeting, RunAt("51"), "20210000"},
      {"a track code that is no number", Factor01YearMonthMeeting, RunAt("  "), kFails},
  };
  ExpectCodes(kCases);
}

TEST(AltSlot1Test, RaceNumberDayBothCalculators) {
  // RunAt's default birth month is March, which gives "0300"; December and a blank month are the
  // two ways to reach "0600" without being June.
  const ExRun kBornDecember = RunAt("51").Set(ex::kBirthMonth, "12");
  const ExRun kBirthMonthBlank = RunAt("51").Set(ex::kBirthMonth, "  ");
  // Both names go through the same rows, so a change that made the second differ from the first
  // would show here.
  for (Calculator fn : {Factor01RaceNumberDay, Factor01RaceNumberDay2}) {
    // Built anew in each pass because every row holds the function under test.
    const Case kCases[] = {
        {"flat: race number and day of meeting", fn, RunAt("11"), "1108"},
        {"track 49 is still flat", fn, RunAt("49"), "1108"},
        {"steeplechase: the birth month and 00", fn, RunAt("51"), "0300"},
        {"born after June: 0600", fn, kBornDecember, "0600"},
        {"a blank month lies below \"00\": 0600", fn, kBirthMonthBlank, "0600"},
        {"a track code that is no number", fn, RunAt("1x"), kFails},
    };
    ExpectCodes(kCases);
  }
}

TEST(AltSlot2Test, CourseDayBracketBand) {
  // "A1211" reads as course A, day 1, band 2 for bracket 5, track 11. Brackets 4, 5 and 0 test
  // both edges of band 1. A blank bracket appears twice: on track 11, where it is converted and
  // fails, and on track 52, where the code leaves it out.
  const Case kCases[] = {
      {"course 10 is A; bracket 5 band 2; turf keeps its code", Factor02CourseDayBracketBand,
       RunAt("11", "10"), "A1211"},
      {"steeplechase: course, track code, day", Factor02CourseDayBracketBand, RunAt("52", "10"),
       "A521"},
      {"bracket 1 to 4 band 1", Factor02CourseDayBracketBand,
       RunAt("12").Set(ex::kBracketNumber, "4"), "51112"},
      {"bracket 0 band 2", Factor02CourseDayBracketBand, RunAt("12").Set(ex::kBracketNumber, "0"),
       "51212"},
      {"weekday code 5 gives 3", Factor02CourseDayBracketBand,
       RunAt("17").Set(ex::kWeekdayCode, "5"), "53217"},
      {"track 21 codes as 17", Factor02CourseDayBracketBand, RunAt("21"), "51217"},
      {"track 22 codes as 18", Factor02CourseDayBracketBand, RunAt("22"), "51218"},
      {"dirt: three characters", Factor02CourseDayBracketBand, RunAt("25"), "512"},
      {"track 13 takes the last row", Factor02CourseDayBracketBand, RunAt("13"), "5131"},
      {"a course outside 01 to 10 is B", Factor02CourseDayBracketBand, RunAt("25", "11"), "B12"},
      {"a weekday code that is no number", Factor02CourseDayBracketBand,
       RunAt("52").Set(ex::kWeekdayCode, " "), kFails},
      {"a blank bracket where it is read", Factor02CourseDayBracketBand,
       RunAt("11").Set(ex::kBracketNumber, " "), kFails},
      {"a blank bracket of the last row is not read", Factor02CourseDayBracketBand,
       RunAt("52").Set(ex::kBracketNumber, " "), "5521"},
  };
  ExpectCodes(kCases);
}

TEST(AltSlot2Test, CourseDayDistance) {
  // The next row has the same fields except the course, so the longer "422118A 3" against "52218A
  // 3" shows the form used only at course "04" on track 11.
  const ExRun kWorked = RunAt("11", "04").Set(ex::kWeekdayCode, "2");
  // Bracket 5 falls in class 2 and bracket 7 in class 3, which gives "51318A 3" on track 12. With
  // a blank bracket, track 12 fails but track 10 keeps the blank: "51 A 3". Where an expected code
  // is written as two adjacent literals, the language joins them into one text.
  const Case kCases[] = {
      {"course 04 on track 11: bracket class before the weekday and a 1", Factor02CourseDayDistance,
       kWorked, "422118A 3"},
      {"the same run at course 05", Factor02CourseDayDistance,
       RunAt("11", "05").Set(ex::kWeekdayCode, "2"), "52218A 3"},
      {"track 10: the bracket as stored", Factor02CourseDayDistance, RunAt("10"), "515A 3"},
      {"track 18: a 1 after the course", Factor02CourseDayDistance, RunAt("18"), "511218A 3"},
      {"bracket 3 class 1, bracket 7 class 3", Factor02CourseDayDistance,
       RunAt("12").Set(ex::kBracketNumber, "7"), "51318A 3"},
      {"dirt: bracket, distance, meeting, weekday", Factor02CourseDayDistance, RunAt("23"),
       "55180003"
       "1"},
      {"any other: course, three digits of distance, track", Factor02CourseDayDistance, RunAt("52"),
       "518052"},
      {"track 22 takes the last row", Factor02CourseDayDistance, RunAt("22"), "518022"},
      {"a blank bracket on track 12", Factor02CourseDayDistance,
       RunAt("12").Set(ex::kBracketNumber, " "), kFails},
      {"a blank bracket on track 10 is not converted", Factor02CourseDayDistance,
       RunAt("10").Set(ex::kBracketNumber, " "), "51 A 3"},
      {"a track code that is no number", Factor02CourseDayDistance, RunAt("x1"), kFails},
  };
  ExpectCodes(kCases);
}

TEST(AltSlot2Test, CoursePeriodHorseNumber) {
  Calculator fn = Factor02CoursePeriodHorseNumber;
  // Spans include their last day, which the pairs check: 20100101 against 20100102 at course 05,
  // and 20110531 against 20110601 on track 10. A date of eight blanks shows whether the date is
  // read at all: course 02 on turf and course 01 on dirt still give codes, course 03 on turf
  // fails. The two steeplechase rows reach the same text by different branches.
  const Case kCases[] = {
      {"course 05 on 20100101 only is period 1", fn, RunAt("11", "05", "20100101"), "1051107A "},
      {"one day later period 2", fn, RunAt("11", "05", "20100102"), "2051107A "},
      {"course 03 is period 2 on any date", fn, RunAt("11", "03", "20100101"), "2031107A "},
      {"course 03 still reads the date", fn, RunAt("11", "03", "        "), kFails},
      {"courses 01 and 02 are period 1 and read no date", fn, RunAt("12", "02", "        "),
       "1021207A "},
      {"course 07 up to 20120302", fn, RunAt("11", "07", "20120302"), "1071107A "},
      {"course 09 from 2008 to May 2009", fn, RunAt("11", "09", "20090531"), "1091107A "},
      {"course 06 over 3600 m codes track 17", fn, RunAt("11", "06").Set(ex::kDistance, "3600"),
       "2061707A "},
      {"a turf course outside 01 to 10 has no code", fn, RunAt("11", "11"), ""},
      {"track 10 to May 2011 at any course", fn, RunAt("10", "11", "20110531"), "1111007A "},
      {"track 10 from June 2011", fn, RunAt("10", "11", "20110601"), "2111007A "},
      {"dirt 03 over 1150 m is coded as course 06 track 25", fn,
       RunAt("24", "03").Set(ex::kDistance, "1150"), "1062507"},
      {"dirt 05 over 1600 m as course 07 track 25, period 2", fn,
       RunAt("24", "05").Set(ex::kDistance, "1600"), "2072507"},
      {"dirt 09 over 2000 m track 25", fn, RunAt("24", "09").Set(ex::kDistance, "2000"), "1092507"},
      {"dirt 07 over 1400 m by date", fn, RunAt("24", "07", "20120303").Set(ex::kDistance, "1400"),
       "2072507"},
      {"dirt 07 over another distance keeps its track", fn, RunAt("24", "07", "20100101"),
       "1072407"},
      {"dirt 07 reads the date", fn, RunAt("24", "07", "2010 101"), kFails},
      {"any other dirt run", fn, RunAt("24", "01", "        "), "1012407"},
      {"steeplechase over 4250 m", fn, RunAt("51", "05").Set(ex::kDistance, "4250"),
       "30528800"
       "52"},
      {"steeplechase over 2880 m on track 52 gives the same text", fn,
       RunAt("52", "05").Set(ex::kDistance, "2880"),
       "30528800"
       "52"},
      {"a track code that is no number", fn, RunAt("  "), kFails},
  };
  ExpectCodes(kCases);
}

TEST(AltSlot2Test, CoursePeriodDistance) {
  Calculator fn = Factor02CoursePeriodDistance;
  // Course 09 on turf steps through its three periods: 20061201 gives 1, 20061202 gives 2 and
  // 20090601 gives 3. Dirt at course 07 on 20070101 gives 2 because its spans leave 2007 open.
  // Course 02 is fixed at period 1 yet fails on a blank date, unlike in the horse-number code. A
  // blank track text does not fail here, since this calculator never converts the track.
  const Case kCases[] = {
      {"course 01 over 1000 m: distance part 33", fn,
       RunAt("11", "01", "        ").Set(ex::kDistance, "1000").Set(ex::kHorseNumber, "03"),
       "1013311"
       "03A "},
      {"over 1200 m the distance's first two digits", fn,
       RunAt("11", "01").Set(ex::kDistance, "1200").Set(ex::kHorseNumber, "03"),
       "1011211"
       "03A "},
      {"course 02 is period 1 but reads the date", fn, RunAt("11", "02", "        "), kFails},
      {"course 09 to 20061201 period 1", fn, RunAt("11", "09", "20061201"),
       "1091811"
       "07A "},
      {"from 20061202 period 2", fn, RunAt("11", "09", "20061202"),
       "2091811"
       "07A "},
      {"after May 2009 period 3", fn, RunAt("11", "09", "20090601"),
       "3091811"
       "07A "},
      {"course 08 through 2007", fn, RunAt("11", "08", "20071231"),
       "1081811"
       "07A "},
      {"a turf course outside 01 to 10 has no code", fn, RunAt("11", "12"), ""},
      {"track text 10 at any course", fn, RunAt("10", "12", "20080601"),
       "1121810"
       "07A "},
      {"track text 10 outside its spans", fn, RunAt("10", "12", "20071231"),
       "2121810"
       "07A "},
      {"dirt 07 in 2007 period 2", fn, RunAt("23", "07", "20070101"), "2071823071"},
      {"dirt 09 to 20061201 period 1", fn, RunAt("23", "09", "20061201"), "1091823071"},
      {"dirt elsewhere period 1", fn, RunAt("23", "05", "20200101"), "1051823071"},
      {"dirt at course 01 reads no date", fn, RunAt("23", "01", "        "), "1011823071"},
      {"dirt at course 05 reads the date", fn, RunAt("23", "05", "        "), kFails},
      {"steeplechase over 4260 m", fn, RunAt("58", "09").Set(ex::kDistance, "4260"),
       "30928800"
       "52"},
      {"a blank track text takes the steeplechase rule", fn, RunAt("  "), "30518000  "},
  };
  ExpectCodes(kCases);
}

TEST(AltSlots1To2Test, InTheRegistryAsAlternatives) {
  // Names as registered, with the slot each must have. A calculator missing from its table or
  // entered under another slot fails here even if its codes are right.
  const std::pair<const char*, int> kNames[] = {
      {"Factor01MonthMeeting", 1},         {"Factor01MeetingYearMonth", 1},
      {"Factor01YearMonthMeeting", 1},     {"Factor01RaceNumberDay", 1},
      {"Factor01RaceNumberDay2", 1},       {"Factor02CourseDayBracketBand", 2},
      {"Factor02CourseDayDistance", 2},    {"Factor02CoursePeriodHorseNumber", 2},
      {"Factor02CoursePeriodDistance", 2},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // ASSERT ends the test at a name that is not found, because the lines below read through the
    // pointer.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    // An entry marked live would fail here; these are meant to stay alternatives.
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
