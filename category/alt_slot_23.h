// Alternative codings of factor 23 ("(23)馬記号"), kept for refits of the
// model; no step calls them.
//
// Five code the sire: a band digit from hard-coded sire lists (the upper
// distance bound of the first list that holds the sire, "1600" for a sire
// on none) joined with "1" and the sire's breeding number, the band digit
// alone, or "11" and the number. Two code the going: how much more time the
// horse lost to the winners on the current going than on its surface class
// in all, and the sire's top-three rate on the going.
//
// The lists hold 8-digit breeding numbers and are matched whole against the
// 10-character 父馬繁殖番号, as the master lookups match sire numbers, so no
// sire is found on them and every run takes the bound "1600". They are kept
// as data for the day the numbers are written in full.
#ifndef ORVAN_CATEGORY_ALT_SLOT_23_H_
#define ORVAN_CATEGORY_ALT_SLOT_23_H_

#include <span>
#include <string_view>

#include "category/calculator.h"

namespace orvan {

CalcResult Factor23Original(const CalcContext& ctx);
CalcResult Factor23SireDistanceBand(const CalcContext& ctx);
CalcResult Factor23SireNumber(const CalcContext& ctx);
CalcResult Factor23TurfSireBand(const CalcContext& ctx);
CalcResult Factor23DirtSireBand(const CalcContext& ctx);
CalcResult Factor23GoingTimeShift(const CalcContext& ctx);
CalcResult Factor23GoingSireRate(const CalcContext& ctx);

// One sire of a band calculator's lists: its number as the list holds it
// and the bound of the first turf and the first dirt list that holds it
// (empty when on none).
struct SireBound {
  std::string_view sire;
  std::string_view turf;
  std::string_view dirt;
};

// The lists of Factor23Original (whose turf and dirt lists the two band
// digits use too) and of Factor23SireDistanceBand.
std::span<const SireBound> OriginalSireBounds();
std::span<const SireBound> SireDistanceBandBounds();

// "2" when the distance text lies from "1000" to the sire's bound on the
// turf (or dirt) lists, "1" otherwise.
char SireBandDigit(std::span<const SireBound> lists, bool turf, std::string_view sire,
                   std::string_view distance);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOT_23_H_
