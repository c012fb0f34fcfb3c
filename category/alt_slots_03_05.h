// Alternative codings of factor 3 ("(3)前回C1234"), factor 4
// ("(4)性別負担") and factor 5 ("(5)平賞/R"), kept for refits of the model;
// no step calls them.
//
// Slot 3 describes the current run's surface against the record before it
// (record pos - 1, whatever its abnormality code): its surface, distance,
// going, running positions, finish and final-section ratios. Slot 4 bands
// the weight carried, shifted by 300 for fillies and mares. Slot 5 codes
// the prize money per earlier run, a rate of the second dam's family and
// the horse's own prize total.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_03_05_H_
#define ORVAN_CATEGORY_ALT_SLOTS_03_05_H_

#include "category/calculator.h"

namespace orvan {

CalcResult Factor03original(const CalcContext& ctx);
CalcResult Factor03Agari(const CalcContext& ctx);
CalcResult Factor03PrevGoingCorners(const CalcContext& ctx);
CalcResult Factor04WeightSexBand(const CalcContext& ctx);
CalcResult Factor05PrizePerRunLog(const CalcContext& ctx);
CalcResult Factor05SecondDamRateCode(const CalcContext& ctx);
CalcResult Factor05HorsePrizeLog(const CalcContext& ctx);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_03_05_H_
