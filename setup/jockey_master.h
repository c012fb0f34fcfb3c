// The jockey master step (Command12, "KS(騎手）") of the main window.
//
// From KS20200101.dat (raw jockey records) it rebuilds, in this order:
// - KS20200101NEW.dat: the newest record of each jockey code whose data
//   category is "1" or "2" (KeepNewestPerCode, code 5 bytes compared whole),
//   in descending code order;
// - KISHUNUM20200101.dat: the IdList of their codes, line n for record n;
// - KISHUSEISEI.dat: one JockeyTrainerStatsRecord per record, record n for
//   record n (left deleted when there is no jockey).
// RecordCount ends as the record count of KS20200101NEW.dat, shown in the
// completion text "KS(騎手） 終わり".
#ifndef ORVAN_SETUP_JOCKEY_MASTER_H_
#define ORVAN_SETUP_JOCKEY_MASTER_H_

#include <cstdint>

#include "common/step.h"

namespace orvan {

StepResult JockeyMasterStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_JOCKEY_MASTER_H_
