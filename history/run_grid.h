// The run-history grid EXPFG of the expanded-history window: a click on an
// item of List1 (a pedigree number followed by "EX.dat") shows every
// ExpandedRunRecord of that horse's expanded run file (UMAGOTOEXSETUP\, a
// missing file created empty): column k (1..n) holds record n + 1 - k, so
// the latest run comes first, headed "前 k走"; rows 1 to 128 hold the fields
// by the row table in run_grid.cc, captioned in column 0. Cells show the
// record's bytes as they stand (decoded for display only). The grid keeps
// its 129 rows; its column count becomes n + 1, column 0 2000 twips wide
// and the run columns 1500; cell (0, 0) is never written.
//
// An item that is not an id followed by "EX.dat", or whose id is not a safe
// file name, is refused; a missing folder UMAGOTOEXSETUP\ is shown. Then,
// as after a failed read, the grid is left as it was.
#ifndef ORVAN_HISTORY_RUN_GRID_H_
#define ORVAN_HISTORY_RUN_GRID_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/step.h"

namespace orvan {

inline constexpr int kRunGridRows = 129;  // the header row and 128 field rows
inline constexpr int kRunGridDesignedCols = 3;
inline constexpr int kRunGridCaptionWidth = 2000;  // twips
inline constexpr int kRunGridRunWidth = 1500;

// The caption of row 1..128 (UTF-8).
std::string_view RunGridCaption(int row);
// The cell of row 1..128 for one record: its bytes as they stand.
std::string RunGridCell(std::string_view record, int row);
// The header of run column k: "前 k走".
std::string RunGridHeader(int k);

// The id an item of List1 names: the item without its "EX.dat" ending;
// false when it does not end so or the rest is empty.
bool ListItemId(std::string_view item, std::string* id);

// What the grid shows after a click: cols columns, cells[row * cols + col]
// in UTF-8 (cell (0, 0) empty, never written).
struct RunGridTexts {
  int cols = 0;
  std::vector<std::string> cells;
  const std::string& cell(int row, int col) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)];
  }
};

// The click on item: *grid is set when the result has not failed.
StepResult FillRunGrid(const DataDir& dir, std::string_view item, RunGridTexts* grid);

}  // namespace orvan

#endif  // ORVAN_HISTORY_RUN_GRID_H_
