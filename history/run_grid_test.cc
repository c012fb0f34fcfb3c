/*
 * Checks the run-history grid at two levels: first the functions that turn one record or one list
 * item into text, on records in memory, then the whole click on files in a temporary data
 * directory. The click tests reuse one grid over several fills, so they also show what a later
 * click replaces and what a refused or failed one leaves alone.
 */
#include "history/run_grid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "history/testing/history_fixture.h"

namespace orvan {
namespace {

using namespace testing_history;

TEST(RunGridTest, RowsShowTheirFieldsJoinedAsTheTableSays) {
  // Every byte from a pattern, so each cell shows exactly its own bytes.
  const std::string rec = Patterned(kExpandedRunRecordLength, 3);
  // Cuts the expected cell from the same record, offsets counted from 0: at(27, 13) is bytes 27 to
  // 39. The widest cut here, 72 bytes, is shorter than the 94 bytes within which the pattern does
  // not repeat.
  auto at = [&](size_t offset, size_t width) { return rec.substr(offset, width); };
  struct Case {
    int row;
    const char* caption;
    std::string cell;
  } kCases[] = {
      {1, "レコードスペック", at(0, 2)},
      {6, "枠馬番血統番号", at(27, 13)},
      // Slot 4 (second dam) joined with slot 6 (third dam), in this order.
      {18, "母父馬繁殖番号+父父", at(354, 10) + at(422, 10)},
      {19, "母父馬生年+父父", at(364, 4) + at(432, 4)},
      {20, "母父馬生産地+父父", at(368, 20) + at(436, 20)},
      {32, "予備", at(612, 1) + " " + at(42, 1)},       // and the weekday code
      {47, "入線順位", at(679, 2) + " " + at(740, 4)},  // and the time gap
      {63, "予備", at(728, 3)},
      {89, "同着本賞金5着", at(831, 8)},
      {111, "ハロン毎先頭馬タイム",
       at(960, 3) + "-" + at(963, 3) + "-" + at(966, 3) + "-" + at(969, 3) + "-"},
      {113, "前半4Fラップタイム計", at(1042, 3)},
      {114, "前半3Fラップタイム計", at(1039, 3)},
      {120, "コ周回各馬通貨順位3", at(1267, 72)},
      {121, "第何子", at(40, 2)},
      {128, "取引価格（円）", at(186, 10)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(RunGridCaption(c.row), c.caption);
    EXPECT_EQ(RunGridCell(rec, c.row), c.cell);
  }
  // Four times of 3 bytes, each followed by a hyphen, the last one included: 4 * (3 + 1) = 16.
  EXPECT_EQ(RunGridCell(rec, 111).size(), 16u);
  EXPECT_EQ(RunGridHeader(1), "前 1走");
  EXPECT_EQ(RunGridHeader(12), "前 12走");
}

TEST(RunGridTest, AListItemIsAnIdFollowedByEXdat) {
  struct Case {
    const char* item;
    bool ok;
    const char* id;
  } kCases[] = {
      {"2019100001EX.dat", true, "2019100001"},
      {"EX.dat", false, ""},          // no id
      {"2019100001.dat", false, ""},  // not an expanded run file
      {"2019100001EX.datx", false, ""},
      {"../x/EX.dat", true, "../x/"},  // refused later as a file name
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    // Starts non-empty, so a refused item must clear the id and not merely leave it unset.
    std::string id = "stale";
    EXPECT_EQ(ListItemId(c.item, &id), c.ok);
    EXPECT_EQ(id, c.id);
  }
}

class RunGridFillTest : public HistoryDirTest {
 protected:
  StepResult Fill(const std::string& item, RunGridTexts* grid) {
    return FillRunGrid(Dir(), item, grid);
  }
};

// n records whose race year is the record number.
std::string Runs(int n) {
  std::string all;
  for (int i = 1; i <= n; ++i) {
    std::string r(kExpandedRunRecordLength, ' ');
    // Adding 1000 keeps the year four digits wide: record 3 reads 1003, record 10 reads 1010.
    SetAt(&r, 11, std::to_string(1000 + i));
    all += r;
  }
  return all;
}

TEST_F(RunGridFillTest, TheLatestRunComesFirstOneColumnPerRun) {
  Put("UMAGOTOEXSETUP/2019100001EX.dat", Runs(3));
  Put("UMAGOTOEXSETUP/2019100002EX.dat", Runs(10));
  RunGridTexts grid;
  // The longer history goes first, so the second click has to shrink the grid from 11 to 4 columns
  // with no cell left over.
  ASSERT_FALSE(Fill("2019100002EX.dat", &grid).failed);
  EXPECT_EQ(grid.cols, 11);
  EXPECT_EQ(grid.cell(0, 10), "前 10走");
  // Column 10 of 10 runs holds record 10 + 1 - 10 = 1, the oldest.
  EXPECT_EQ(grid.cell(4, 10).substr(0, 4), "1001");
  ASSERT_FALSE(Fill("2019100001EX.dat", &grid).failed);
  ASSERT_EQ(grid.cols, 4);
  EXPECT_EQ(grid.cells.size(), 129u * 4);
  EXPECT_EQ(grid.cell(0, 0), "");
  EXPECT_EQ(grid.cell(0, 1), "前 1走");
  EXPECT_EQ(grid.cell(0, 3), "前 3走");
  EXPECT_EQ(grid.cell(4, 1).substr(0, 4), "1003");
  EXPECT_EQ(grid.cell(4, 3).substr(0, 4), "1001");
  EXPECT_EQ(grid.cell(7, 0), "馬名");
  EXPECT_EQ(grid.cell(128, 0), "取引価格（円）");

  // A missing file is created empty: the captions alone.
  ASSERT_FALSE(Fill("2019100003EX.dat", &grid).failed);
  EXPECT_EQ(grid.cols, 1);
  EXPECT_EQ(grid.cell(1, 0), "レコードスペック");
  EXPECT_TRUE(std::filesystem::exists(P("UMAGOTOEXSETUP/2019100003EX.dat")));
}

TEST_F(RunGridFillTest, ARefusedItemOrAMissingFolderIsShownAndTheGridKept) {
  RunGridTexts grid;
  // A marker width with no cells behind it: cell() must not be called on this grid, only cols
  // compared.
  grid.cols = 7;
  // The id is "..", which is not empty and so passes ListItemId; the refusal comes from the file
  // name check.
  StepResult r = Fill("..EX.dat", &grid);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(grid.cols, 7);
  std::filesystem::remove_all(P("UMAGOTOEXSETUP"));
  r = Fill("2019100001EX.dat", &grid);
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(P("UMAGOTOEXSETUP")), std::string::npos);
  EXPECT_EQ(grid.cols, 7);
  EXPECT_FALSE(std::filesystem::exists(P("UMAGOTOEXSETUP")));
}

}  // namespace
}  // namespace orvan
