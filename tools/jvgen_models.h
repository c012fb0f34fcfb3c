// WriteCategoryModel: the fifteen files of the category model (OPTION1N\,
// tag 201401N2018) for a data directory of a synthetic road, standing in
// for the fit that is made outside the system, so that a category window
// opens there and its residual factors vary.
//
// The categories are the factor codes of the directory's own runs: every
// run of a listed horse's expanded file that a factor step of its surface
// would code (track code in the surface's range, course 01 to 10, from
// January 2020 on, a race time) is coded by the live calculators as the
// factor step codes it, and each distinct field text (blanks included)
// becomes a category of its slot, in byte order. The residual slots 17 and
// 29 take their codes "0" to "15". A category's weight for a target is the
// mean target speed of its runs divided by the number of slots that have
// categories, so a record whose codes all lie in the model is predicted
// about its runs' mean speed. Speeds are summed as whole key values, so the
// files are the same bytes for the same directory on any number of
// threads.
#ifndef ORVAN_TOOLS_JVGEN_MODELS_H_
#define ORVAN_TOOLS_JVGEN_MODELS_H_

#include <array>
#include <cstdint>

#include "common/data_dir.h"
#include "common/status.h"

namespace orvan {

struct CategoryModelSummary {
  std::array<int64_t, 3> runs{};        // runs coded, by surface (turf, dirt, steeplechase)
  std::array<int64_t, 3> categories{};  // categories written, by surface
};

// Reads KETTONUM20200101.dat, the expanded run files and the master files
// of dir and writes the fifteen files into its OPTION1N folder (made when
// missing). threads: 0 for one per usable CPU.
Status WriteCategoryModel(const DataDir& dir, int threads, CategoryModelSummary* summary);

}  // namespace orvan

#endif  // ORVAN_TOOLS_JVGEN_MODELS_H_
