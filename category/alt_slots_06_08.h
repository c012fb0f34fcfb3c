// Alternative codings of factor 6 ("(6)騎手"), factor 7 ("(7)人気乖離")
// and factor 8 ("(8)馬場状態"), kept for refits of the model; no step
// calls them.
//
// Slot 6 codes the jockey: a rate from the window's jockey table, the code
// itself, his top-3 rate at the course by day; or the race's grade and
// symbols. Slot 7 codes the record before the current run (record pos - 1,
// whatever its abnormality code): its placing, corners, finish and odds.
// Slot 8 codes the going: with the weather, with the sire's or the horse's
// top-3 rate on that going, or the horse's rates by distance and surface.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_06_08_H_
#define ORVAN_CATEGORY_ALT_SLOTS_06_08_H_

#include "category/calculator.h"

namespace orvan {

CalcResult Factor06JockeyTableRate(const CalcContext& ctx);
CalcResult Factor06JockeyCode(const CalcContext& ctx);
CalcResult Factor06JockeyCourseDayRate(const CalcContext& ctx);
CalcResult Factor06GradeSymbolCode(const CalcContext& ctx);
CalcResult Factor07PrevPlacingCorners(const CalcContext& ctx);
CalcResult Factor07PrevFinishCode(const CalcContext& ctx);
CalcResult Factor07PrevOddsPlacing(const CalcContext& ctx);
CalcResult Factor08WeatherGoing(const CalcContext& ctx);
CalcResult Factor08GoingSireRate(const CalcContext& ctx);
CalcResult Factor08GoingHorseRate(const CalcContext& ctx);
CalcResult Factor08DistanceHorseRate(const CalcContext& ctx);
CalcResult Factor08SurfaceTop3Mixed(const CalcContext& ctx);
CalcResult Factor08ActiveHorseRate(const CalcContext& ctx);
CalcResult Factor08SurfaceTop3Rate(const CalcContext& ctx);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_06_08_H_
