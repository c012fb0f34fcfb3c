/*
 * Checks the grid fill on a window whose one control is the grid, with tables made by counting and
 * sorting small made-up factor records. One test looks at shape, captions, padding and order of
 * the cells; the other fills the same grid twice, long and then short, to see that no old rows
 * remain.
 */
#include "category/category_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/window.h"

namespace orvan {
namespace {

constexpr ControlDef kControls[] = {
    {"ItemCategoryFG", ControlKind::kGrid, "", 240, 3600, 6015, 5415},
};
constexpr WindowDef kGridWindow{"FormGridTest", "grid", 6645, 9360, kControls};

class FormGridTest : public Window {
 public:
  // The grid gets its rows and columns here, so a test can fill it as soon as the window is open.
  FormGridTest() : Window(kGridWindow) { ShapeCategoryGrid(Grid("ItemCategoryFG")); }
};

// A table whose factor j holds the texts of texts[j] (one record each;
// the other factors one blank category).
CategoryTable TableOf(const std::vector<std::pair<int, std::vector<std::string>>>& texts) {
  // Starting at 1 gives even an empty list of texts one all-blank record. Otherwise the longest
  // list sets the number of records, and a factor with a shorter list has blank fields in the
  // remaining ones.
  size_t n = 1;
  for (const auto& [j, t] : texts) n = std::max(n, t.size());
  std::string records;
  for (size_t r = 0; r < n; ++r) {
    std::string rec(kFactorRecordLength, ' ');
    for (const auto& [j, t] : texts) {
      if (r < t.size()) PutFactorField(&rec, FactorSlotOf(j).field, t[r]);
    }
    records += rec;
  }
  CategoryTable table;
  std::vector<int32_t> ids(n);
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    table.CountFactor(j, records, static_cast<int64_t>(n), ids.data());
    table.SortFactor(j);
  }
  return table;
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> t;
  // Numbers from 10000 keep every text five bytes long: for n = 5701 they run from 10000 to 15700,
  // all different, so each makes a category of its own.
  for (int i = 0; i < n; ++i) t.push_back(std::to_string(10000 + i));
  return t;
}

class CategoryGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    window_ = Window::Open<FormGridTest>();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { Window::UnloadAll(); }
  GridControl grid() { return window_->Grid("ItemCategoryFG"); }

  FormGridTest* window_ = nullptr;
};

TEST_F(CategoryGridTest, CaptionsRowNumbersAndCells) {
  GridControl g = grid();
  EXPECT_EQ(g.rows(), 5701);
  EXPECT_EQ(g.cols(), 61);
  EXPECT_EQ(g.fixed_rows(), 1);
  EXPECT_EQ(g.fixed_cols(), 1);

  // An empty table: the corner, row numbers and headings, no data cell.
  FillCategoryGrid(g, Surface::kSteeplechase, CategoryTable());
  EXPECT_EQ(g.Text(0, 0), "障IC");
  EXPECT_EQ(g.Text(1, 0), "1");
  EXPECT_EQ(g.Text(5700, 0), "5700");
  EXPECT_EQ(g.Text(0, 1), "(1)年場回日ト");
  EXPECT_EQ(g.Text(0, 2), "(1)n");
  EXPECT_EQ(g.Text(0, 5), "(3)前回C1234");
  EXPECT_EQ(g.Text(0, 59), "(30)前々走馬体重増減");
  EXPECT_EQ(g.Text(0, 60), "(30)n");
  EXPECT_EQ(g.Text(1, 1), "");

  // Factor 30 with 3 categories; values keep their blanks.
  const CategoryTable table = TableOf({{30, {"a", "b", "b", "c", "b"}}});
  FillCategoryGrid(g, Surface::kTurf, table);
  EXPECT_EQ(g.Text(0, 0), "芝IC");
  // The value with the highest count comes first: b occurs three times, while c and a occur once
  // each and c stands before a. The one-letter texts come back padded to the four bytes of the
  // field.
  EXPECT_EQ(g.Text(1, 59), "b   ");
  EXPECT_EQ(g.Text(1, 60), "3");
  EXPECT_EQ(g.Text(2, 59), "c   ");
  EXPECT_EQ(g.Text(3, 59), "a   ");
  EXPECT_EQ(g.Text(3, 60), "1");
  EXPECT_EQ(g.Text(4, 59), "");
  EXPECT_EQ(g.Text(1, 1), "         ") << "factor 1: one blank category of 5 records";
  EXPECT_EQ(g.Text(1, 2), "5");
}

TEST_F(CategoryGridTest, ATurfRunThenADirtRun) {
  GridControl g = grid();
  // Turf: factor 5 with 5701 categories, of which 5700 have rows.
  FillCategoryGrid(g, Surface::kTurf, TableOf({{5, Numbered(5701)}}));
  // All 5701 values have count 1, so the test checks the length of the text in the last row and
  // not which value landed there.
  EXPECT_EQ(g.Text(5700, 9).size(), 5u);
  EXPECT_EQ(g.Text(5700, 10), "1");

  // Dirt: factor 5 with two; the rows below them are cleared.
  FillCategoryGrid(g, Surface::kDirt, TableOf({{5, {"x", "y", "y"}}}));
  EXPECT_EQ(g.Text(0, 0), "ダIC");
  EXPECT_EQ(g.Text(1, 9), "y    ");
  EXPECT_EQ(g.Text(1, 10), "2");
  EXPECT_EQ(g.Text(2, 9), "x    ");
  // Clearing runs down from row 3, so an empty row 5700 shows that it went through to the end of
  // the earlier fill.
  for (int r : {3, 4, 100, 5700}) {
    EXPECT_EQ(g.Text(r, 9), "") << r;
    EXPECT_EQ(g.Text(r, 10), "") << r;
  }
  EXPECT_EQ(g.Text(5700, 0), "5700");
}

}  // namespace
}  // namespace orvan
