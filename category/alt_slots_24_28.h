// Alternative codings of factors 24 to 28 ("(24)騎手年齢", "(25)母年齢",
// "(26)ブリンカー", "(27)馬主コード", "(28)開催月"), kept for refits of the
// model; no step calls them.
//
// They code the dam's age at the foal's birth, the horse number, the
// jockey's age and his form over the 30 days up to the race, the race's age
// condition and first prize, the time gap and the odds and placing of the
// run before (record pos - 1 whatever its abnormality code), the female
// family above the third dam, and the registered runners.
//
// FemaleLineLookup finds, among the mares of the window's female-line table
// that are the run's third dam, the first generation above her whose name
// the table leaves empty (an ancestor that is not herself a mare of the
// table) and gives her breeding number; a later equal mare replaces an
// earlier one's result, and none gives "00000000".
#ifndef ORVAN_CATEGORY_ALT_SLOTS_24_28_H_
#define ORVAN_CATEGORY_ALT_SLOTS_24_28_H_

#include <span>
#include <string_view>

#include "category/calculator.h"

namespace orvan {

CalcResult Factor24DamAge(const CalcContext& ctx);
CalcResult Factor24HorseNumber(const CalcContext& ctx);
CalcResult Factor25JockeyAge(const CalcContext& ctx);
CalcResult Factor25JockeyForm(const CalcContext& ctx);
CalcResult Factor25AgeCondition(const CalcContext& ctx);
CalcResult Factor25RacePrize(const CalcContext& ctx);
CalcResult Factor26TimeGap(const CalcContext& ctx);
CalcResult FemaleLineLookup(const CalcContext& ctx);
CalcResult Factor27FemaleFamily(const CalcContext& ctx);
CalcResult Factor27PrevOddsPlace(const CalcContext& ctx);
CalcResult Factor28Runners(const CalcContext& ctx);

// The leading jockeys whose rides Factor25JockeyForm flags.
std::span<const std::string_view> LeadingJockeys();

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_24_28_H_
