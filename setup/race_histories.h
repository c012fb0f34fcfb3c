// The per-horse and per-jockey race history steps of the main window.
//
// HorseHistoryStep ("SE/UM", Command6) files every runner record of
// SE20200101NEW.dat under its pedigree number, one history file per horse
// of KETTONUM20200101.dat in UMAGOTOSETUP\; JockeyHistoryStep ("SE/KS",
// Command15) under its jockey code, one file per jockey of
// KISHUNUM20200101.dat in KISHUGOTOSETUP\. A history file is a random-access
// file of whole 555-byte runner records in the order of the cleaned runner
// file, filed by FileUnderId (setup/file_under_id.h) with the filing key
// make date, year, month and day, race number, horse number and the id.
//
// Every listed id's file is written anew (a listed id without runs keeps an
// empty file); files of ids not in the list are left alone. The completion
// text shows the record count of the cleaned runner file; RecordCount is
// not touched.
#ifndef ORVAN_SETUP_RACE_HISTORIES_H_
#define ORVAN_SETUP_RACE_HISTORIES_H_

#include <cstdint>

#include "common/step.h"

namespace orvan {

StepResult HorseHistoryStep(const StepContext& ctx, int32_t* record_count);
StepResult JockeyHistoryStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_RACE_HISTORIES_H_
