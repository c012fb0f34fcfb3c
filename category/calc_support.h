// Readings and bands that many factor calculators share: text ranges by
// character code, field pieces, the calendar dates of runs and day counts,
// the digits of stored rates, and the small band tables (going, weather,
// odds, weight change, run intervals) that several slots code alike.
//
// Nothing here reads a file. A reading that can fail (a text that must be a
// number, a date that is no date, a division by zero) returns nothing, and
// the calculator then fails.
#ifndef ORVAN_CATEGORY_CALC_SUPPORT_H_
#define ORVAN_CATEGORY_CALC_SUPPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "category/calculator.h"
#include "category/master_files.h"
#include "records/field_table.h"

namespace orvan {

// ---- Texts.

// lo <= text <= hi, comparing byte by byte by character code; a shorter text
// that is the start of a longer one lies below it, so "5" < "51" < "6" and
// two blanks lie below "00".
bool InTextRange(std::string_view text, std::string_view lo, std::string_view hi);
// The first / last n characters of text (all of it when shorter).
std::string_view FirstChars(std::string_view text, size_t n);
std::string_view LastChars(std::string_view text, size_t n);
// The last `width` characters of the text of n + 10^width: n in `width`
// digits for 0 <= n < 10^width ("the last three characters of 7 + 1000").
std::string LastDigits(int64_t n, int width);
// True when text is `n` copies of c ("0000000000", ten blanks).
bool AllOf(std::string_view text, char c);

// ---- The track code of a run (ExpandedRunRecord).

// As stored, two characters, compared as text.
std::string_view TrackText(std::string_view run);
// Taken as a number: strictly, 16-bit.
std::optional<int32_t> TrackNumber(std::string_view run);

// ---- Calendar dates.
//
// A date is formed from its year, month and day texts as "yyyy/mm/dd": each
// part must be ASCII digits only, the year 100 to 9999, the month 1 to 12
// and the day a day of that month (leap years as in the Gregorian calendar).
// Anything else is no date. A date is held as its day number (days since
// 1899-12-30), so differences are calendar days.
std::optional<int32_t> DayNumber(std::string_view year, std::string_view month,
                                 std::string_view day);
// The race date of a run or a ride (year at 11, month and day at 15: the
// same in ExpandedRunRecord and RaceRunnerRecord).
std::optional<int32_t> RaceDayNumber(std::string_view record);
// The birth date of the horse of a run (ExpandedRunRecord 196, 200, 202).
std::optional<int32_t> BirthDayNumber(std::string_view run);
// A count of days reduced to its last four digits: the last four characters
// of the text of d + 10000, as a number. 0..9999 for 0 <= d < 10000; one day
// back gives 9999.
int32_t LastFourDigitsOfDays(int64_t d);
// The day count from one race date to another, so reduced; nothing when
// either date is no date.
std::optional<int32_t> DayCount(std::string_view from_record, std::string_view to_record);
// Int(d / 7 + 0.5): a day count in weeks, to the nearest.
int32_t WeeksOf(int32_t days);

// ---- Stored rates and counts (SixDigitRate, SixDigitCount: Val 0..100000).

// Int(value / 1000): the rate in whole percent (0..100).
std::optional<int32_t> RatePct(std::string_view rate);
// Int(value / 4000): the rate in 25ths (0..25).
std::optional<int32_t> Rate25(std::string_view rate);
// scale * part / total rounded half to even; 0 when total is 0. The rate of
// the earlier runs or rides that the calculators count themselves (scale 25
// for 25ths, 10 for tenths).
int32_t ScaledRate(int64_t part, int64_t total, int32_t scale);

// ---- Master lookups.

// The master lookup of a calculator: the first record of `file` whose key
// equals `key`, empty when none has it or the file is missing; nothing when
// the file cannot be read (or no master files are at hand), and the
// calculator then fails. The keys a calculator lists as missing are its own
// to catch before.
std::optional<std::string_view> MasterRecord(const CalcContext& ctx, MasterFile file,
                                             std::string_view key);

// ---- Band tables shared by several slots.

// Going digit of a going code (芝馬場状態 / ダート馬場状態): "0" and "1" give
// 1, "2" to "4" themselves; any other text 0 (no going group).
int GoingDigit(std::string_view going);
// Weather character: 天候コード "1" to "4" itself, anything else "4".
char WeatherChar(std::string_view weather);
// Odds class of win odds in tenths (単勝オッズ): b = Int(1000 / odds) in
// single precision, the whole part of 100 / the decimal odds; "1" for b 0 to
// 1, "2" for 2 and 3, "3" 4 to 6, "4" 7 to 10, "5" 11 to 20, "6" 21 to 30,
// "7" 31 to 50, "8" any other b. Nothing when the odds are no number or 0.
// Callers catch "0000" and blanks first.
std::optional<char> OddsClass(std::string_view odds);
// The band of a change rate v (weight change per day, + 50) as a text s:
// `floor_band` when s lies from "00" to `floor_top`; else "52" when s lies
// above "51" or below `low`; else s. The comparisons are of texts, so a one-
// or three-digit v lands where its text sorts ("5" stands, "100" takes the
// floor band).
std::string ChangeBand(int64_t v, std::string_view floor_band, std::string_view floor_top,
                       std::string_view low);
// The interval code of three week counts: c the weeks since the run before,
// b and a the two intervals before that (0 when there is none). c of 79 or
// more becomes 78, 52 to 78 become 52, 27 to 51 become 27; a short c (1 to
// 3) after a long b, then after a long a, moves to 28..33, then 34..39
// (band 1: 27 to 51 weeks, band 2: 52 or more). The text is "1020" when c
// is 0, else that of 1000 + 10c ("1010" to "1780").
std::string IntervalWeeksCode(int32_t c, int32_t b, int32_t a);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CALC_SUPPORT_H_
