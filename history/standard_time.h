// 表示, the button Command2 of the expanded-history window: for every
// active horse of KETTONUM20200101Q.dat, in order, the list item
// id + "EX.dat", and one StandardTimeSample per record of its expanded run
// file (UMAGOTOEXSETUP\, a missing file created empty) that passes the five
// filters; KIJUNTIME.dat is rewritten with the samples, in list and record
// order. Ends with "終わり".
//
// The filters, texts compared byte by byte: youngest-age condition (764, 3)
// "005" to "100"; distance (767, 4) 1200, 1600, 1700, 1800 or 2000; course
// (19, 2) "01" to "10"; race year (11, 4) "2001" to "2008"; age, the race
// year less the birth year (196, 4), both strict 16-bit numbers, 3 or 4 (a
// birth year that is not such a number fails).
//
// StandardTimeSample: one line of ten quoted items: race year, age (bare
// digits), course, track code, distance, run time, youngest-age condition,
// weather, turf going, dirt going, each field as stored.
//
// A missing KETTONUM20200101Q.dat or folder UMAGOTOEXSETUP\ is shown and
// nothing is changed; so is a list that cannot be read. Ids that are not
// safe file names are refused, counted and not listed.
#ifndef ORVAN_HISTORY_STANDARD_TIME_H_
#define ORVAN_HISTORY_STANDARD_TIME_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/step.h"

namespace orvan {

// Appends the record's sample line to *out when it passes the filters.
bool AppendStandardTimeSample(std::string_view record, std::string* out);

// 表示; the list items (UTF-8) are appended to *list_items.
StepResult StandardTimeStep(const StepContext& ctx, std::vector<std::string>* list_items);

}  // namespace orvan

#endif  // ORVAN_HISTORY_STANDARD_TIME_H_
