// Alternative codings of factor 29 ("(29)1着タイム差") and factor 30
// ("(30)前々走馬体重増減"), kept for refits of the model; no step calls them.
//
// Most code the run before the current one, record pos - 1 whatever its
// abnormality code: its time gap to the winner in bands, the ratio of its
// final section to its first three furlongs, of its two speed keys, of its
// last furlong to its first (the lap ratio), or of its time after the
// leader's first three furlongs to the winner's; each with the surface
// classes of both runs. Two code the current run alone: the birth month
// and sex, and the breeder's top-three rate. Codes compare as texts, exactly
// as stored; the time gap's sign is part of its text.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_29_30_H_
#define ORVAN_CATEGORY_ALT_SLOTS_29_30_H_

#include <string>
#include <string_view>

#include "category/calculator.h"

namespace orvan {

CalcResult Factor29TimeGapBand(const CalcContext& ctx);
CalcResult Factor29FinalRatio(const CalcContext& ctx);
CalcResult Factor29AgariPaceRatio(const CalcContext& ctx);
CalcResult Factor29PlaceLapRatio(const CalcContext& ctx);
CalcResult Factor29SurfaceLapRatio(const CalcContext& ctx);
CalcResult Factor30BirthMonthSex(const CalcContext& ctx);
CalcResult Factor30SurfaceFinalRatio(const CalcContext& ctx);
CalcResult Factor30SurfaceTimeRatio(const CalcContext& ctx);
CalcResult Factor30BreederRate(const CalcContext& ctx);

// The lap ratio L of a run: its last furlong (the last lap before the first
// "000") per its first (lap 0, with a quarter or half of lap 1 on the
// distances that start inside a furlong), as the last four characters of
// the nearest whole number to 1000 + 100 x last / first. "1000" for no ratio
// and for a ratio of exactly 100; "1075" to "1090" give "1090".
CalcResult LapRatio(std::string_view run);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_29_30_H_
