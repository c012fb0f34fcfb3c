// The per-dam progeny step (button "SK/HN", Command11): files every cleaned
// progeny record of SK20200101NEW.dat under its dam, one random-access file
// of whole 208-byte ProgenyRecords per dam of the dam list
// HAHAHANNUM20200101.dat, in HAHAHAN\ (dam number + ".dat"). A record's
// position in its dam's file is the foal's place among her foals in horse-id
// order; the expanded-history window takes it as the foal ordinal.
//
// Filing is FileUnderId with the make date and the horse id as filing key.
// Every listed dam's file is rebuilt (a dam without foals gets an empty
// file); files of unlisted mares stay as they are. RecordCount is neither
// set nor shown; the completion text shows the cleaned progeny file's count.
// A missing dam list is a reported failure (nothing is filed); a missing
// cleaned progeny file is created empty and counts 0. Dam numbers that are
// not safe file names are refused, counted and skipped.
#ifndef ORVAN_SETUP_PER_DAM_H_
#define ORVAN_SETUP_PER_DAM_H_

#include <cstdint>

#include "common/step.h"

namespace orvan {

// record_count is left alone.
StepResult PerDamStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_PER_DAM_H_
