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
// The bands that alternative codings of the same slots use again are
// declared here as data and small functions; the readings shared more
// widely (dates, text ranges, interval weeks) are in calc_support.h.
#ifndef ORVAN_CATEGORY_RUN_HISTORY_CALCULATORS_H_
#define ORVAN_CATEGORY_RUN_HISTORY_CALCULATORS_H_

#include <cstdint>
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

}  // namespace orvan

#endif  // ORVAN_CATEGORY_RUN_HISTORY_CALCULATORS_H_
