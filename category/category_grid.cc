/*
 * Lays out the category grid and writes a category table into it, one pair of columns per factor.
 * FillCategoryGrid writes the corner and the captions, then copies each factor's values and counts
 * in the table's order and blanks what a longer earlier fill left below. It writes at fixed
 * positions up to the last row and column, so ShapeCategoryGrid has to have sized the grid first.
 */
#include "category/category_grid.h"

#include <algorithm>

#include "category/categorisation_step.h"
#include "common/cp932.h"

namespace orvan {

void ShapeCategoryGrid(GridControl grid) {
  grid.SetRows(kCategoryGridRows);
  grid.SetCols(kCategoryGridCols);
  grid.SetFixedRows(1);
  grid.SetFixedCols(1);
}

std::string CategoryCountHeading(int j) { return "(" + std::to_string(j) + ")n"; }

void ShowCategoryCaptions(GridControl grid) {
  for (int r = 1; r <= kCategoryGridCategoryRows; ++r) grid.SetText(r, 0, std::to_string(r));
  for (int j = 1; j <= kFactorSlotCount; ++j) grid.SetText(0, 2 * j - 1, FactorSlotOf(j).caption);
  for (int j = 1; j <= kFactorSlotCount; ++j) grid.SetText(0, 2 * j, CategoryCountHeading(j));
}

void FillCategoryGrid(GridControl grid, Surface s, const CategoryTable& table) {
  const GridControl::Batch batch(grid);
  grid.SetText(0, 0, CategorisationFilesOf(s).grid_corner);
  ShowCategoryCaptions(grid);
  std::string text;
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    const int value_col = 2 * j - 1, count_col = 2 * j;
    // The cap keeps k inside the grid: 5701 categories fill rows 1 to 5700, and the clearing loop,
    // starting at 5701, does not run.
    const int32_t shown = std::min(table.CategoryCount(j), kCategoryGridCategoryRows);
    for (int32_t k = 1; k <= shown; ++k) {
      text.clear();
      AppendCp932ToUtf8(table.Value(j, k), &text);
      grid.SetText(k, value_col, text);
      grid.SetText(k, count_col, std::to_string(table.Count(j, k)));
    }
    // A filled value cell is never empty (a field is at least 3 bytes), so
    // the rows an earlier fill left end at the first empty one.
    for (int r = shown + 1; r <= kCategoryGridCategoryRows && !grid.Text(r, value_col).empty();
         ++r) {
      grid.SetText(r, value_col, "");
      grid.SetText(r, count_col, "");
    }
  }
}

}  // namespace orvan
