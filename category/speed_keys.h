// Speed keys: three speeds of one run, each coded as a 7-character text.
// AgariKey is the speed over the final section, PaceKey over the race
// before it, SohaKey over the whole race, in km/h.
//
// A speed v is a single-precision number; its key is the last seven
// characters of the decimal text of 10000000 + floor(100000 * v), the
// product formed exactly from v. For 0 <= v < 100 that is 100000 * v as
// seven digits with leading zeros; a speed of 100 km/h or more loses its
// leading digit. AgariKey and PaceKey are seven blanks for a run without a
// final-section time.
//
// Every step of the arithmetic is rounded to single precision. A field read
// as a number must be one (strictly); otherwise, and on a division by zero,
// the key fails.
//
// The keys code the run they are given: the current run in the factor step,
// the previous run in the residuals.
#ifndef ORVAN_CATEGORY_SPEED_KEYS_H_
#define ORVAN_CATEGORY_SPEED_KEYS_H_

#include <string_view>

#include "category/calculator.h"

namespace orvan {

// The key of a speed v (no failure below 2^63 km/h).
CalcResult SpeedKeyOf(float v);

// run: an ExpandedRunRecord.
CalcResult AgariKey(std::string_view run);
CalcResult PaceKey(std::string_view run);
CalcResult SohaKey(std::string_view run);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_SPEED_KEYS_H_
