// The category grid ItemCategoryFG of the category window: the table of the
// window's last categorisation run, one pair of columns per factor.
//
// 5701 rows and 61 columns, row 0 and column 0 fixed. Cell (0, 0) names the
// surface of the last run ("芝IC", "ダIC", "障IC"); column 0 holds the row
// numbers 1..5700; for factor j column 2j - 1 holds the values of its
// categories 1..5700 (the field texts, blanks kept) under the slot's
// caption, column 2j their counts under "(j)n". Categories past 5700 have
// no row: they are in the files but not in the grid.
//
// A fill also clears, in each factor's two columns, the rows below its new
// category count that an earlier run of the window filled, so no category
// of another surface or file stands under the new corner text.
#ifndef ORVAN_CATEGORY_CATEGORY_GRID_H_
#define ORVAN_CATEGORY_CATEGORY_GRID_H_

#include <string>

#include "category/category_table.h"
#include "category/surface.h"
#include "ui/control_handles.h"

namespace orvan {

inline constexpr int kCategoryGridRows = 5701;
inline constexpr int kCategoryGridCols = 61;
inline constexpr int kCategoryGridCategoryRows = kCategoryGridRows - 1;

// The grid as designed: rows, columns, the fixed row and column.
void ShapeCategoryGrid(GridControl grid);

// "(j)n": the count heading of factor j.
std::string CategoryCountHeading(int j);

// The row numbers and the sixty column headings.
void ShowCategoryCaptions(GridControl grid);

// The fill that ends a categorisation run of surface s.
void FillCategoryGrid(GridControl grid, Surface s, const CategoryTable& table);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORY_GRID_H_
