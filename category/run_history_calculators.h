// The twenty run-history factor calculators: codes taken from the horse's
// expanded runs alone (the current run, the previous run and, for PrizeLog
// and IntervalCode, earlier runs). They read no master file.
//
// Codes are texts and are categorised as exact texts, so every character
// below is part of the design: "7" and "07" are two categories. Numbers
// become text without a leading blank; a text taken as a number is read
// strictly (a text that is no number fails the calculator), the value of a
// text leniently; Int is the floor; text ranges compare by character code.
//
// The bands and date rules that alternative codings of the same slots use
// again are declared here as data and small functions.
#ifndef ORVAN_CATEGORY_RUN_HISTORY_CALCULATORS_H_
#define ORVAN_CATEGORY_RUN_HISTORY_CALCULATORS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "category/calculator.h"

namespace orvan {

// ---- The calculators, by slot.

CalcResult RaceYear(const CalcContext& ctx);                  // 1
CalcResult CourseDayPost(const CalcContext& ctx);             // 2
CalcResult PrevGradeSurfaceDistance(const CalcContext& ctx);  // 3
CalcResult WeightCarried(const CalcContext& ctx);             // 4
CalcResult PrizeLog(const CalcContext& ctx);                  // 5
CalcResult RaceSymbolCode(const CalcContext& ctx);            // 6
CalcResult RunNumberCode(const CalcContext& ctx);             // 9
CalcResult WeightRatioSexCode(const CalcContext& ctx);        // 10
CalcResult BodyWeightCode(const CalcContext& ctx);            // 11
CalcResult SexAgeCode(const CalcContext& ctx);                // 12
CalcResult IntervalCode(const CalcContext& ctx);              // 14
CalcResult PrevOddsLog(const CalcContext& ctx);               // 15
CalcResult JockeyAgeApprenticeCode(const CalcContext& ctx);   // 18
CalcResult RaceNumberGradeCode(const CalcContext& ctx);       // 21
CalcResult DistanceCourseCode(const CalcContext& ctx);        // 22
CalcResult HorseNumberCode(const CalcContext& ctx);           // 24
CalcResult HorseSymbolCode(const CalcContext& ctx);           // 25
CalcResult PrevTimeGapCode(const CalcContext& ctx);           // 26
CalcResult MeetingDayCode(const CalcContext& ctx);            // 27
CalcResult RunnersCode(const CalcContext& ctx);               // 28

// ---- Shared bands.

// Texts from `from` to `to` (by character code, both included) give `code`.
struct TextBand {
  std::string_view from;
  std::string_view to;
  std::string_view code;
};

// The code of the first band that holds text; `otherwise` when none does.
std::string_view TextBandOf(std::span<const TextBand> bands, std::string_view text,
                            std::string_view otherwise);

// The jockey's age class of slot 18: t is the last two characters of the
// text of race year - jockey birth year + 100.
inline constexpr TextBand kJockeyAgeBands[] = {
    {"00", "20", "20"}, {"21", "25", "23"}, {"26", "30", "28"},
    {"31", "35", "33"}, {"36", "40", "38"},
};
inline constexpr std::string_view kJockeyAgeOtherwise = "43";

// "0", the age class and the apprentice code of a run (slot 18): the race
// year and the first four characters of the jockey's birth date, each taken
// as a 16-bit number.
CalcResult JockeyAgeApprenticeOf(std::string_view run);

// The time-gap classes of slot 26 that need no arithmetic, in the order
// they are tried. A gap t matching none of them: "+000" to "+029" give
// "00" and the two digits of t's number + 7; "+030" to "+050" give "00"
// and the last two characters of t as a number + 7; anything else "0099".
inline constexpr TextBand kTimeGapBands[] = {
    {"0000", "0000", "0099"}, {"    ", "    ", "0099"}, {"+999", "+999", "0099"},
    {"-999", "-999", "0099"}, {"9999", "9999", "0099"}, {"-000", "-000", "0001"},
    {"-001", "-001", "0002"}, {"-002", "-002", "0003"}, {"-003", "-004", "0004"},
    {"-005", "-009", "0005"}, {"-010", "-998", "0006"},
};
inline constexpr std::string_view kTimeGapOtherwise = "0099";

// The code of a time gap (4 characters: a sign and three digits) without
// the second-place rule, so "+000" gives "0007".
CalcResult TimeGapCode(std::string_view time_gap);
// The slot-26 code of one run: "+000" of a run second across the line is
// "+" and its margin code as stored; any other gap as TimeGapCode.
CalcResult TimeGapCodeOfRun(std::string_view run);

// The slot-15 code of a win-odds text: "0000" and four blanks give "10";
// any other text the log code of its value (a value of 0 fails).
CalcResult OddsLogCode(std::string_view odds);

// ---- Dates and intervals.

// The day number of a date given as year, month and day texts, as the date
// conversion reads "year/month/day": each part a whole number, a year below
// 100 windowed (0-29 into 2000-2029, 30-99 into 1900-1999), and a real
// calendar date of the years 100 to 9999; nothing otherwise.
std::optional<int64_t> DayNumber(std::string_view year, std::string_view month,
                                 std::string_view day);
// The race date of a run as a day number.
std::optional<int64_t> RaceDayNumber(std::string_view run);
// A day count reduced to its last four digits: the last four characters of
// the text of d + 10000, as a number (so -3 gives 9997).
int32_t LastFourDigits(int64_t d);
// weeks(x to y): Int(D / 7 + 0.5), D the reduced calendar days from run x's
// race date to run y's; nothing when a date is not a real date.
std::optional<int32_t> WeeksBetween(std::string_view from_run, std::string_view to_run);
// Steps 2 to 6 of slot 14: the course flag g, then the week count c banded
// and joined with the bands of the two intervals before it (b, a).
std::string IntervalText(std::string_view g, int32_t c, int32_t b, int32_t a);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_RUN_HISTORY_CALCULATORS_H_
