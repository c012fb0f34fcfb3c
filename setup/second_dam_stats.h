// The second-dam step (button "SK（母母産駒）", Command4): family statistics
// by second dam, the dam's dam (offset 116 of a progeny record, 434 of a
// horse master record).
//
// It writes the distinct second-dam numbers of SK20200101.dat to
// HAHAHANNUM20200101.dat, in place of the dam list the sire step keeps
// there; each horse's HorseStatBlock goes to HAHA\ + its second-dam number +
// ".dat", the sums of a listed second dam to HAHAN\, and record k of
// OPTION1N\HAHAUMA.dat (400-byte SecondDamRecord, keyed by the first 8 bytes
// of the number) belongs to line k of the list. The file is emptied first.
//
// Completion text "SK 終わり" with the horse master's record count.
#ifndef ORVAN_SETUP_SECOND_DAM_STATS_H_
#define ORVAN_SETUP_SECOND_DAM_STATS_H_

#include <cstdint>

#include "common/step.h"
#include "setup/family_stats.h"

namespace orvan {

extern const FamilySettings kSecondDamFamilies;

StepResult SecondDamStatsStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_SECOND_DAM_STATS_H_
