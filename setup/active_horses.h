// The active-horse and jockey course and day step of the main window
// (Command8, "血統Q、騎手"), in three phases:
//
// 1. KETTONUM20200101Q.dat: the horses of KETTONUM20200101.dat whose latest
//    run (the last record of UMAGOTOSETUP\<id>.dat) is from 2000 or later,
//    listed by the pedigree number of that record (a year that is not a
//    whole number lists the horse).
// 2. OPTION1N\KYOSOBAA.dat: the HorseRateRecords of OPTION1N\KYOSOBA.dat
//    whose horse id stands in that list, in KYOSOBA.dat order, one copy per
//    equal list entry; absent when none matches. RecordCount := the record
//    count of KYOSOBA.dat.
// 3. For each jockey n of KISHUNUM20200101.dat, its rides (the file
//    KISHUGOTOSETUP\<code>.dat, newest first, down to the first ride of
//    2004 or earlier) counted by course 01..10, day class (DayClass) and
//    outcome (arrival order 1..3 placed, any other number unplaced, no
//    number neither): the counts to KISHUFUKUSHO\<code>.dat
//    (CoursePlaceCounts, 20 lines of course, day class, placed, unplaced),
//    the place rates to record n of OPTION1N\DONICHI.dat, which is emptied
//    first (CourseDayPlaceRecord).
//
// CourseDayPlaceRecord, 127 bytes: the code (5, blank-padded), then for the
// courses 01 02 03 04 06 05 07 08 09 10 (05 and 06 swapped, as the file has
// always had them) the Saturday and the other-day rate, each a SixDigitRate
// of placed over counted rides; CR LF.
#ifndef ORVAN_SETUP_ACTIVE_HORSES_H_
#define ORVAN_SETUP_ACTIVE_HORSES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/step.h"

namespace orvan {

inline constexpr size_t kCourseDayPlaceRecordLength = 127;

// The whole step; sets *record_count (phase 2) and ends with "終わり".
StepResult ActiveHorseStep(const StepContext& ctx, int32_t* record_count);

// Phase 1 alone (no control runs it). Shows no text: on success the result's
// text is empty and nothing is to be shown; RecordCount is not touched.
StepResult RebuildQualifiedList(const StepContext& ctx);

// The day class of a race date (4-byte year, 2-byte month, 2-byte day, each
// read as a whole number): 1 for a Saturday and for a text that is no real
// calendar date (month 13, 29 February of a common year), 2 otherwise.
int DayClass(std::string_view year, std::string_view month, std::string_view day);

}  // namespace orvan

#endif  // ORVAN_SETUP_ACTIVE_HORSES_H_
