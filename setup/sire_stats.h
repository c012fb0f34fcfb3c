// The sire step (button "SK（父産駒）", Command5): family statistics by sire.
//
// Besides the cleaned progeny file it writes the dam list
// HAHAHANNUM20200101.dat (every distinct dam number of SK20200101.dat) and
// the sire list TITIHANNUM20200101.dat; each horse's HorseStatBlock goes to
// SHUBOBA\ + its sire number (offset 204 of the horse master) + ".dat", the
// sums of a listed sire to SHUBOBAN\, and record k of OPTION1N\STALLION.dat
// (402-byte StallionRecord) belongs to line k of the sire list. The
// second-dam step writes its own list to HAHAHANNUM20200101.dat, so the
// per-dam step finds dams there only when this step ran after it.
//
// Completion text "SK 終わり" with the horse master's record count.
#ifndef ORVAN_SETUP_SIRE_STATS_H_
#define ORVAN_SETUP_SIRE_STATS_H_

#include <cstdint>

#include "common/step.h"
#include "setup/family_stats.h"

namespace orvan {

extern const FamilySettings kSireFamilies;

StepResult SireStatsStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_SIRE_STATS_H_
