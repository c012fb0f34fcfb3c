// The trainer, breeder and owner master step (Command14, "CH/BR/BN") of the
// main window: three passes in this order, each cleaning its raw master file
// with KeepNewestPerCode and writing one stats record per cleaned record.
//
// | pass    | raw -> cleaned                  | code, compared | filter      | stats file        |
// | trainer | CH20200101.dat -> ...NEW.dat    | 5, 5           | category 1/2| CHOKYOSEISEI.dat  |
// | breeder | BR20200101.dat -> ...NEW.dat    | 8, 6           | none        | BREEDERSEISEI.dat |
// | owner   | BN20200101.dat -> ...NEW.dat    | 6, 6           | none        | BANUSISEISEI.dat  |
//
// Trainers get a JockeyTrainerStatsRecord, breeders and owners a
// BreederOwnerStatsRecord. Every output is rebuilt from scratch, the
// breeder and owner cleaned files included, so no record of an earlier run
// is left behind the new ones. RecordCount ends as the record count of
// BN20200101NEW.dat, shown in the completion text "CH(調教師） 終わり".
#ifndef ORVAN_SETUP_PEOPLE_MASTERS_H_
#define ORVAN_SETUP_PEOPLE_MASTERS_H_

#include <cstdint>

#include "common/step.h"

namespace orvan {

StepResult TrainerBreederOwnerStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_PEOPLE_MASTERS_H_
