// 抽出 (Command1 of the category window): the extraction list of one
// surface and period, "SIBA", "DIRT" or "SHOG" + the period + "N.dat" in
// the data directory, one quoted pedigree number a line, in the order of
// the window's horse list, each horse once: the horses whose expanded run
// file holds a run on the surface's track codes (turf 0-22, dirt 23-29,
// steeplechase 51-59), at a course "01" to "10", in or after the period's
// month.
//
// The surface is the option button set; with none set, that of the last
// extraction of the window. The step refuses, touching no file, while the
// horse list could not be read when the window opened, while no surface was
// ever chosen, and when Text1 is not a period of six ASCII digits (a
// completion text left there is no period). A run whose track code is
// blank, or whose track code or year and month are not numbers, does not
// qualify. A listed horse's missing expanded run file is created empty, as
// a random-access open does. The list is rebuilt whole by each extraction
// of its surface and period and stays open while it is written; the
// expanded files are read on a few threads, and only up to the first run
// that qualifies.
#ifndef ORVAN_CATEGORY_EXTRACTION_H_
#define ORVAN_CATEGORY_EXTRACTION_H_

#include <string_view>

#include "category/category_window_state.h"
#include "common/step.h"

namespace orvan {

// period: the text of Text1; option: 1, 2 or 3 for the option button set,
// 0 when none is. Returns "終わり" for Text1, or the messages of a refusal
// (no text then) or of a failure.
StepResult ExtractionStep(const StepContext& ctx, CategoryWindowState* state,
                          std::string_view period, int option);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_EXTRACTION_H_
