// The eight master-statistics factor calculators: codes taken from the
// statistics of the run's jockey, trainer, horse or sire, found by a master
// lookup (the first record of the statistics file whose key equals the
// key taken from the current run).
//
// A key that stands for nobody ("00000" or five blanks for a jockey or
// trainer, ten zeros or ten blanks for a horse or sire) and a key that no
// record holds give the calculator's default without further ado. Stored
// numbers are read leniently (a blank rate reads 0); only the current run's
// track code and distance are taken strictly as numbers.
//
// Rate code: a SixDigitRate's value (rate x 100000) / 4000, rounded down:
// 25 x the rate, 0 to 25.
#ifndef ORVAN_CATEGORY_MASTER_STATS_CALCULATORS_H_
#define ORVAN_CATEGORY_MASTER_STATS_CALCULATORS_H_

#include <string_view>

#include "category/calculator.h"
#include "records/field_table.h"

namespace orvan {

CalcResult JockeyRateCode(const CalcContext& ctx);         // 7
CalcResult HorseRateCode(const CalcContext& ctx);          // 8
CalcResult SireEarningsLog(const CalcContext& ctx);        // 13
CalcResult GoingSireRateCode(const CalcContext& ctx);      // 16
CalcResult TrainerRateCode(const CalcContext& ctx);        // 19
CalcResult SirePrizePerStartLog(const CalcContext& ctx);   // 20
CalcResult DistanceSireRateCode(const CalcContext& ctx);   // 23
CalcResult HorsePrizePerStartLog(const CalcContext& ctx);  // 30

// The fields of the statistics records that the calculators read.
namespace stats {
// JockeyTrainerStatsRecord (KISHUSEISEI.dat, CHOKYOSEISEI.dat): career
// top-3 rates.
inline constexpr StoredField kPersonTurfRate{29, 6};
inline constexpr StoredField kPersonDirtRate{35, 6};
inline constexpr StoredField kPersonSteepleRate{41, 6};
// HorseRateRecord (OPTION1N\KYOSOBA.dat).
inline constexpr StoredField kHorseTop3Rate{10, 6};
inline constexpr StoredField kHorseStarts{22, 6};
inline constexpr StoredField kHorseSteepleStarts{28, 6};
inline constexpr StoredField kHorseFlatPrize{34, 9};
inline constexpr StoredField kHorseJumpPrize{43, 9};
// Top-3 rate of statistics group g (1..25).
constexpr StoredField HorseGroupRate(int g) { return {70 + 6 * (g - 1), 6}; }
// StallionRecord (OPTION1N\STALLION.dat): the sire's progeny.
inline constexpr StoredField kSireStarts{34, 6};
inline constexpr StoredField kSireSteepleStarts{40, 6};
inline constexpr StoredField kSireFlatMainPrize{46, 9};
inline constexpr StoredField kSireJumpMainPrize{55, 9};
inline constexpr StoredField kSireFlatEarnedPrize{64, 9};
constexpr StoredField SireGroupRate(int g) { return {82 + 6 * (g - 1), 6}; }
// The statistics groups: 7 steeplechase; 8-11 turf, 12-15 dirt, 16-19
// steeplechase by going 1-4; 20-22 turf and 23-25 dirt by distance.
inline constexpr int kSteepleGroup = 7;
}  // namespace stats

}  // namespace orvan

#endif  // ORVAN_CATEGORY_MASTER_STATS_CALCULATORS_H_
