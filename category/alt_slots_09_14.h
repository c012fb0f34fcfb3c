// Alternative codings of factors 9 ("(9)累積R数"), 10 ("(10)性別負担率"),
// 11 ("(11)性別馬体重"), 13 ("(13)連対率父馬齢") and 14 ("(14)競走間隔"),
// kept for refits of the model; no step calls them. Slot 12 has none.
//
// Slot 9 numbers the run; slot 10 codes the weight carried per body weight
// without the sex, slot 11 the body weight with it; slot 13 codes the
// jockey's prize per run, the day of meeting with the month or the day
// within a run of consecutive meetings, the sire's prize per earning foal;
// slot 14 the weeks since the last runs, taken as they stand.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_09_14_H_
#define ORVAN_CATEGORY_ALT_SLOTS_09_14_H_

#include "category/calculator.h"

namespace orvan {

CalcResult Factor09RunNumber(const CalcContext& ctx);
CalcResult Factor10WeightRatio(const CalcContext& ctx);
CalcResult Factor11SexBodyWeight(const CalcContext& ctx);
CalcResult Factor13JockeyPrizePerRunLog(const CalcContext& ctx);
CalcResult Factor13DayMonthCode(const CalcContext& ctx);
CalcResult Factor13ConsecutiveDayCode(const CalcContext& ctx);
CalcResult Factor13SireEarnerPrizeLog(const CalcContext& ctx);
CalcResult Factor13JockeyPrizeLog(const CalcContext& ctx);
CalcResult Factor14IntervalWeeks(const CalcContext& ctx);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_09_14_H_
