// Alternative codings of factor 15 ("(15)負担増減"), factor 16
// ("(16)馬体重増減") and factor 30 ("(30)前々走馬体重増減"), kept for
// refits of the model; no step calls them.
//
// Slot 15 codes the dam's and the foal's birth years, the change of the
// weight carried per day, the popularity of the record before, the
// jockey's top-two rate over the year from the race on, and the owner's
// top-3 rate. Slot 16 codes the change of the body weight per day, the
// horse symbol, the weather and going. Slot 30 codes the body-weight change
// between the two records before the current run. Records pos - 1 and
// pos - 2 are taken as they stand, whatever their abnormality code.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_15_16_30_H_
#define ORVAN_CATEGORY_ALT_SLOTS_15_16_30_H_

#include "category/calculator.h"

namespace orvan {

CalcResult Factor15DamFoalYear(const CalcContext& ctx);
CalcResult Factor15CarriedChangeRate(const CalcContext& ctx);
CalcResult Factor15PrevPopularity(const CalcContext& ctx);
// Reads the jockey's rides (KISHUGOTOSETUP\, through ctx.dir).
CalcResult Factor15JockeyYearTop2(const CalcContext& ctx);
CalcResult Factor15OwnerRate(const CalcContext& ctx);
CalcResult Factor16WeightChangeRate(const CalcContext& ctx);
CalcResult Factor16WeightChangeRate2(const CalcContext& ctx);
CalcResult Factor16HorseSymbol(const CalcContext& ctx);
CalcResult Factor16WeatherGoing(const CalcContext& ctx);
CalcResult WeightChangeRateCode(const CalcContext& ctx);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_15_16_30_H_
