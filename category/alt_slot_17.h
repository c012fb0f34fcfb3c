// Alternative codings of factor 17 ("(17)距離見習"), kept for refits of the
// model; no step calls them.
//
// Three kinds:
// - rate digits from the horse's own earlier runs (records 1 to pos - 1,
//   whatever their abnormality code): the share of top-two or top-three
//   finishes per surface or per surface and distance, in tenths (half to
//   even) or in 25ths. A first run sets the digit of its own class from its
//   own finish instead; a horse with a single run has every digit 0.
// - rate codes from the statistics files: a prefix digit and the sire's or
//   the horse's rate in whole percent, the default "10" when the key is not
//   found or listed as missing.
// - the log code of the trainer's prize money per run, "26" to "36".
#ifndef ORVAN_CATEGORY_ALT_SLOT_17_H_
#define ORVAN_CATEGORY_ALT_SLOT_17_H_

#include "category/calculator.h"

namespace orvan {

CalcResult Factor17SireTopTwoRate(const CalcContext& ctx);
CalcResult Factor17SurfaceTopTwoDigits(const CalcContext& ctx);
CalcResult Factor17SurfaceTopThreeDigits(const CalcContext& ctx);
CalcResult Factor17DistanceTopThreeDigits(const CalcContext& ctx);
CalcResult Factor17SurfaceTopThreeScore(const CalcContext& ctx);
CalcResult Factor17HorseTrackRate(const CalcContext& ctx);
CalcResult Factor17HorseOrSireTrackRate(const CalcContext& ctx);
CalcResult Factor17HorseTopThreeRate(const CalcContext& ctx);
CalcResult Factor17DistanceBandRate(const CalcContext& ctx);
CalcResult Factor17SireTopThreeRate(const CalcContext& ctx);
CalcResult Factor17TrainerPrizeLog(const CalcContext& ctx);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOT_17_H_
