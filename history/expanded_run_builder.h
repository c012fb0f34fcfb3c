// The expanded run builder: the step behind the button "計算" of the
// expanded-history window. For every horse of KETTONUM20200101.dat it
// rebuilds UMAGOTOEXSETUP\ + pedigree number + "EX.dat": one
// ExpandedRunRecord per run of the horse's history file UMAGOTOSETUP\ +
// pedigree number + ".dat", in order (an empty file for a horse without
// runs; a missing history file is created empty).
//
// Lookups, each an exact comparison of fixed-width texts, the last match
// winning:
// - the horse key: the pedigree number of the horse's first run at a course
//   "01" to "10", or of its last run when none is;
// - the horse master (UM20200101NEW.dat, whole records) by the horse key:
//   birth date, invitation region, breeder code, birthplace and the foal
//   ordinal; each of the six ancestors (sire, dam, second dam, sire's sire,
//   third dam, sire's dam) in the breeding-horse master (HN20200101NEW.dat,
//   whole records) by its breeding number;
// - the sale table (loaded when the window opened) by the horse key; the
//   defaults when the horse has no sale line;
// - per run, the race (RA20200101NEW.dat, the rounded record count) by
//   course code, year, month and day and race number (meeting and day left
//   out); when it is found, the jockey (KS20200101NEW.dat, rounded count) by
//   the run's jockey code.
// A lookup that finds nothing leaves blanks: the horse's values, ordinal and
// ancestors are blank when the horse key is not in the horse master, an
// ancestor's triple when its number is not in the breeding-horse master,
// the race values, weekday code and jockey values when the race is not
// found, the jockey values when the jockey is not.
//
// FoalOrdinal: for every horse master record, the position of the horse's
// pedigree number in its dam's file HAHAHAN\ + dam's breeding number + ".dat"
// (the last matching record of the rounded count, a missing file created
// empty) as the last two digits of position + 100: "00" when the horse is not
// there; two blanks when the folder HAHAHAN\ is missing or the file cannot
// be read.
//
// Before it touches anything the step checks that KETTONUM20200101.dat, the
// four masters and the folders UMAGOTOEXSETUP\ and UMAGOTOSETUP\ exist. Ids
// and dam numbers that are not safe file names are refused and counted.
// File failures are collected and reported at the end; the step goes on.
// Horses are built on worker threads, each file written once from memory;
// the window thread yields meanwhile.
#ifndef ORVAN_HISTORY_EXPANDED_RUN_BUILDER_H_
#define ORVAN_HISTORY_EXPANDED_RUN_BUILDER_H_

#include <cstdint>
#include <string>

#include "common/step.h"
#include "history/sale_table.h"

namespace orvan {

// FoalOrdinal's text for record c of the dam's file (0: not in it).
std::string FoalOrdinalText(int64_t c);

// "計算"; ends with "終わり".
StepResult ExpandedRunStep(const StepContext& ctx, const SaleTable& sales);

}  // namespace orvan

#endif  // ORVAN_HISTORY_EXPANDED_RUN_BUILDER_H_
