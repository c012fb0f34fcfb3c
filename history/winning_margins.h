// 着差, the main window's button Command13: reads the expanded run file
// (UMAGOTOEXSETUP\, a missing file created empty) of every active horse of
// KETTONUM20200101Q.dat, in order, sets RecordCount to each file's record
// count (rounded) in turn, so that it ends with the last listed horse's, and
// gathers every run that crossed the line first (arrival order "01") into
// the winning-margin table: race key (race year, course, meeting, day of
// meeting, race number run together), arrival order and margin code. The
// table lives only while the step runs; the step writes no file and shows
// no text.
//
// A missing KETTONUM20200101Q.dat or folder UMAGOTOEXSETUP\, or a list that
// cannot be read, is shown and nothing is changed (RecordCount included).
// Ids that are not safe file names are refused and counted.
#ifndef ORVAN_HISTORY_WINNING_MARGINS_H_
#define ORVAN_HISTORY_WINNING_MARGINS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/step.h"

namespace orvan {

struct WinningMarginRow {
  std::string race_key;  // 12 bytes
  std::string arrival_order;
  std::string margin_code;
};

// The whole step but the dropping of the table: *rows is the table,
// *record_count is set as the step sets RecordCount.
StepResult ReadWinningMargins(const StepContext& ctx, std::vector<WinningMarginRow>* rows,
                              int32_t* record_count);

// 着差 as the main window runs it.
StepResult WinningMarginStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_HISTORY_WINNING_MARGINS_H_
