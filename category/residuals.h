// The residual factors: PaceResidual (slot 17) and AgariResidual (slot 29)
// compare the previous run's speed with what the category model predicts
// for it.
//
// At the first run the code is "10". Otherwise, with the previous run p
// (the calculator contract's choice): the model surface is that of p's
// track code (ModelSurfaceOf); the thirty fields of the FactorRecord buffer
// as they stand when the calculator runs (this run's codes before the
// slot, the codes of the record put into the buffer before from the slot
// on) are looked up in that surface's model and the Pace (Agari) weights
// summed; p := Int(sum), h := the first two characters of p's PaceKey
// (AgariKey), the whole km/h; d := h - p + 10. The code is d when it lies
// in 0..15, else "10".
//
// p and d are 16-bit numbers: a sum or a difference outside -32768..32767
// fails the calculator, as do a track code that is no number, a key that
// cannot be computed or is blank, and a model surface whose files could not
// be read when the window opened.
#ifndef ORVAN_CATEGORY_RESIDUALS_H_
#define ORVAN_CATEGORY_RESIDUALS_H_

#include "category/calculator.h"

namespace orvan {

CalcResult PaceResidual(const CalcContext& ctx);   // slot 17
CalcResult AgariResidual(const CalcContext& ctx);  // slot 29

}  // namespace orvan

#endif  // ORVAN_CATEGORY_RESIDUALS_H_
