// Alternative codings of factors 18 ("(18)生産者"), 19 ("(19)調教師"), 20
// ("(20)父馬") and 22 ("(22)第何子"), kept for refits of the model; no step
// calls them. Slot 21 has none.
//
// They code the breeder and owner (their codes, or their top-three rates
// from BREEDERSEISEI.dat and BANUSISEISEI.dat), the trainer (his code, or
// his rate from the window's trainer table), the sire's line (the third
// dam's or the sire's sire's number, the log code of the sire's progeny
// prize), the jockey's top-two rate over his own rides, the sale, country
// and birth month, and the time gap of the run two before. A code longer
// than its slot's field is returned whole.
#ifndef ORVAN_CATEGORY_ALT_SLOTS_18_22_H_
#define ORVAN_CATEGORY_ALT_SLOTS_18_22_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "category/calculator.h"

namespace orvan {

CalcResult Factor18BreederCode(const CalcContext& ctx);
CalcResult Factor18BreederOwnerRate(const CalcContext& ctx);
CalcResult Factor19TrainerCode(const CalcContext& ctx);
CalcResult Factor19TrainerTableRate(const CalcContext& ctx);
CalcResult Factor20ThirdDamCode(const CalcContext& ctx);
CalcResult Factor20SireSireCode(const CalcContext& ctx);
CalcResult Factor20JockeyTop2Rate(const CalcContext& ctx);
CalcResult Factor20JockeyRecentTop2Rate(const CalcContext& ctx);
CalcResult Factor20SirePrizeLog(const CalcContext& ctx);
CalcResult Factor22SaleCountryCode(const CalcContext& ctx);
CalcResult Factor22ori2(const CalcContext& ctx);
CalcResult Factor22TimeGapTwoBack(const CalcContext& ctx);

// TrainerStatsTable: the window's table of trainers' counts, rows 0 to 2000
// of 43 columns: column 0 a trainer code as a number, columns 1 to 42 seven
// groups of six counts (1st to 5th and unplaced), group g in columns 6g - 5
// to 6g. Nothing in the system fills it, so every window's table is all 0
// and Factor19TrainerTableRate codes every trainer "000". Rows not held
// read as 0.
struct TrainerStatsTable {
  static constexpr int kRows = 2001;
  static constexpr int kColumns = 43;
  std::vector<std::array<int32_t, kColumns>> rows;
};

// The code of Factor19TrainerTableRate over a given table.
CalcResult TrainerTableRateCode(const TrainerStatsTable& table, std::string_view run);

// Replacement pairs of the sire-line codes, written for ten-character codes
// of "1" or "2", "1" and an 8-digit breeding number. The codes are twelve
// characters long and are matched whole, so no pair ever applies.
struct CodeReplacement {
  std::string_view from;
  std::string_view to;
};
std::span<const CodeReplacement> ThirdDamReplacements();
std::span<const CodeReplacement> SireSireReplacements();

}  // namespace orvan

#endif  // ORVAN_CATEGORY_ALT_SLOTS_18_22_H_
