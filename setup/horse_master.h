// The horse master step of the main window (Command3, "UM(競走馬)") and the
// list rebuild that no button runs.
//
// HorseMasterStep:
// 1. Cleaning: UM20200101.dat -> UM20200101NEW.dat, one record per pedigree
//    number (the first of each run of equal numbers after SortKeysAscending),
//    written only when its data category is 1, 2, 3, 4 or 9. RecordCount :=
//    the raw record count n.
// 2. KETTONUM20200101.dat: the IdList of the cleaned horses, in cleaned
//    order, without the horses deregistered ("1") with a registered race
//    count of "000"; the step yields once for each horse left out.
//    RecordCount := the cleaned count m.
// 3. KETTOMASSHO.dat: one HorseStatusEntry per cleaned horse, every one.
// 4. Per cleaned horse r: KYOSOBA\<pedigree number>.dat (its HorseStatBlock),
//    KYOSOBAN\<pedigree number>.dat (its HorseStatTotals) and record r of
//    OPTION1N\KYOSOBA.dat (its HorseRateRecord). KYOSOBA.dat is written anew,
//    so it holds exactly m records. Per-horse files of horses no longer
//    cleaned stay as they were.
// 5. "UM 終わり", a blank, " 0" (a number that nothing sets) and m with its
//    leading blank: "UM 終わり  0 3".
//
// RebuildNumberLists: KISHUNUM20200101.dat from KS20200101NEW.dat (one
// jockey code per record, in file order), then KETTONUM20200101.dat from
// UM20200101NEW.dat by rule 2 above; RecordCount := m; "KISHUNUM 終わり  m".
#ifndef ORVAN_SETUP_HORSE_MASTER_H_
#define ORVAN_SETUP_HORSE_MASTER_H_

#include <cstdint>

#include "common/step.h"

namespace orvan {

StepResult HorseMasterStep(const StepContext& ctx, int32_t* record_count);

// The same with a chosen number of worker threads for the per-horse files
// (0: the hardware's). The outputs do not depend on it.
StepResult HorseMasterStep(const StepContext& ctx, int32_t* record_count, int threads);

StepResult RebuildNumberLists(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_HORSE_MASTER_H_
