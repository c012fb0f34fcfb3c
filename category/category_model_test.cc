/*
 * Writes small models as text, reads them back through ParseSurface or LoadSurface, and asks the
 * result for rows, weights and prediction sums. ModelFiles turns a short list of rows into the
 * five texts, so a case states only the slots it cares about. The tests build their own models and
 * share just the constant kNames, so they do not depend on each other's order. Failure cases also
 * pin what stays readable after a read that stopped halfway.
 */
#include "category/category_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

// A model of one surface as text files: per slot its rows of (value,
// Agari, Pace, Soha weight); slots not named have no rows.
struct Row {
  std::string value;
  // Weights stay text up to the parser, so a case can feed it forms such as 1E1 or a blank-padded
  // 3.
  std::string agari, pace, soha;
};
using SlotRows = std::vector<std::pair<int, std::vector<Row>>>;

// Writes the slots in the order 1 to 30 whatever order they are listed in, and each row at the
// same position in the four row files. Slot 1 with two rows gives a total text of 2 followed by 29
// zeros, and two items in each other text. A slot listed twice keeps its last list.
std::array<std::string, kModelFileCount> ModelFiles(const SlotRows& slots) {
  std::array<std::string, kModelFileCount> f;
  std::vector<const std::vector<Row>*> by_slot(kFactorSlotCount + 1, nullptr);
  for (const auto& [k, rows] : slots) by_slot[k] = &rows;
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    const std::vector<Row>* rows = by_slot[k];
    // A slot without rows still writes its 0: the reader wants thirty counts, and a gap would
    // shift the later ones to wrong slots.
    f[0] += std::to_string(rows ? rows->size() : 0) + "\r\n";
    if (rows == nullptr) continue;
    for (const Row& r : *rows) {
      f[1] += "\"" + r.value + "\"\r\n";
      f[2] += r.agari + "\r\n";
      f[3] += r.pace + "\r\n";
      f[4] += r.soha + "\r\n";
    }
  }
  return f;
}

const std::array<std::string, kModelFileCount> kNames = {"total", "categories", "agari", "pace",
                                                         "soha"};

TEST(CategoryModelTest, RowsAreTheFirstEqualTextsOfTheSlot) {
  CategoryModel m;
  const SlotRows slots = {
      {4, {{"550 ", "1", "2", "3"}, {"560 ", "4", "5", "6"}, {"550 ", "7", "8", "9"}}},
      {17, {{"10  ", "0.5", "1.5", "2.5"}, {"10", "9", "9", "9"}, {"", "1", "1", "1"}}},
      {30, {{std::string("\0\0\0\0", 4), "1E1", "-2", " 3 "}}},
  };
  ASSERT_TRUE(m.ParseSurface(Surface::kDirt, ModelFiles(slots), kNames).ok());
  EXPECT_TRUE(m.loaded(Surface::kDirt));
  EXPECT_FALSE(m.loaded(Surface::kTurf));
  EXPECT_EQ(m.count(Surface::kDirt, 4), 3);
  EXPECT_EQ(m.count(Surface::kDirt, 5), 0);
  EXPECT_EQ(m.value(Surface::kDirt, 4, 2), "560 ");
  // Blanks around the 3 and the exponent in 1E1 must not disturb the reading; both values are
  // exact in single precision, so plain equality holds.
  EXPECT_EQ(m.weight(Surface::kDirt, ModelTarget::kSoha, 30, 1), 3.0f);
  EXPECT_EQ(m.weight(Surface::kDirt, ModelTarget::kAgari, 30, 1), 10.0f);
  struct Case {
    const char* why;
    int k;
    std::string value;
    int32_t row;
  };
  const Case kCases[] = {
      {"duplicate values: the first row", 4, "550 ", 1},
      {"trailing blanks count", 4, "550", 0},
      {"another slot's value", 5, "550 ", 0},
      {"the whole field, blanks included", 17, "10  ", 1},
      {"a shorter text is another value", 17, "10", 2},
      {"the empty text", 17, "", 3},
      {"NUL characters of a new window", 30, std::string("\0\0\0\0", 4), 1},
      {"fewer NULs", 30, std::string("\0\0\0", 3), 0},
      {"slot 0 and 31 hold nothing", 0, "", 0},
      {"slot 31", 31, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(m.CategoryRowOf(Surface::kDirt, c.k, c.value), c.row);
  }
  // The turf tables were never read: a lookup there answers 0 instead of failing, even for a value
  // that dirt holds.
  EXPECT_EQ(m.CategoryRowOf(Surface::kTurf, 4, "550 "), 0);
}

TEST(CategoryModelTest, PredictionSumsInSlotOrderInSinglePrecision) {
  CategoryModel m;
  const SlotRows slots = {
      {1, {{"a", "16777216", "0.1", "1"}}},
      {2, {{"b", "1", "0.2", "1"}}},
      {3, {{"c", "1", "0.3", "1"}}},
  };
  ASSERT_TRUE(m.ParseSurface(Surface::kTurf, ModelFiles(slots), kNames).ok());
  std::string record(kFactorRecordLength, ' ');
  PutFactorField(&record, FactorSlotOf(1).field, "a");
  PutFactorField(&record, FactorSlotOf(2).field, "b");
  PutFactorField(&record, FactorSlotOf(3).field, "c");
  CategoryRowSet rows = m.CategoryRows(Surface::kTurf, record);
  // The fields are whole: "a" is "a" and eight blanks, not in the model.
  EXPECT_EQ(rows[1], 0);
  // The same with the values as whole fields. 2^24 + 1 + 1: each addition
  // rounded to single precision loses both ones.
  CategoryModel whole;
  auto field = [](int k) {
    return std::string(1, char('a' + k - 1)) +
           std::string(static_cast<size_t>(FactorSlotOf(k).field.width - 1), ' ');
  };
  ASSERT_TRUE(whole
                  .ParseSurface(Surface::kTurf,
                                ModelFiles({{1, {{field(1), "16777216", "0.1", "1"}}},
                                            {2, {{field(2), "1", "0.2", "1"}}},
                                            {3, {{field(3), "1", "0.3", "1"}}}}),
                                kNames)
                  .ok());
  rows = whole.CategoryRows(Surface::kTurf, record);
  EXPECT_EQ(rows[1], 1);
  EXPECT_EQ(rows[2], 1);
  EXPECT_EQ(rows[4], 0);
  // Double precision would give 16777218, so this fails if the sum is carried wider and rounded
  // once at the end.
  EXPECT_EQ(whole.Prediction(Surface::kTurf, ModelTarget::kAgari, rows), 16777216.0f);
  // Float addition is not associative, so the expected value is added in slot order to match to
  // the last bit.
  EXPECT_EQ(whole.Prediction(Surface::kTurf, ModelTarget::kPace, rows), (0.1f + 0.2f) + 0.3f);
  // The window's nine sums: only the model surface's changes. Track code
  // 11 is turf; 24 and 49 dirt; 50 and -1 steeplechase.
  const PredictionSums turf = SumSohaWeights(whole, 11, rows);
  EXPECT_EQ(turf, (PredictionSums{3.0f, 0.0f, 0.0f}));
  // Code 49 selects dirt, which this model never read. The row numbers found for turf then point
  // outside an empty table, where a weight is 0.
  EXPECT_EQ(AgariPrediction(whole, 49, rows), (PredictionSums{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ModelSurfaceOf(22), Surface::kTurf);
  EXPECT_EQ(ModelSurfaceOf(23), Surface::kDirt);
  EXPECT_EQ(ModelSurfaceOf(49), Surface::kDirt);
  EXPECT_EQ(ModelSurfaceOf(50), Surface::kSteeplechase);
  EXPECT_EQ(ModelSurfaceOf(-1), Surface::kSteeplechase);
}

// Missing and short files: a failure naming the file; the rows read whole
// stay; no cap on counts.
TEST(CategoryModelTest, FilesThatCannotBeReadWhole) {
  const auto good = ModelFiles({{1, {{"a", "1", "2", "3"}, {"b", "4", "5", "6"}}}});
  struct Case {
    const char* why;
    int file;                 // which file is changed
    std::string contents;     // its new contents
    std::string failed_name;  // "" when it loads
    int32_t rows_kept;        // of slot 1
  };
  // The total text starts with the single character 2, the count of slot 1, so replacing one
  // character changes that count alone.
  std::string total_2_5 = good[0];
  total_2_5.replace(0, 1, "2.5");
  std::string total_neg = good[0];
  total_neg.replace(0, 1, "-2");
  std::string total_text = good[0];
  total_text.replace(0, 1, "\"two\"");
  // A row is kept once its value and all three weights are in. With pace one short, row 1 is
  // complete and stays; with soha empty no row is; a short category file keeps none either, though
  // it holds the value a. 1E39 is past the largest float, about 3.4E38, while x is no number and
  // still loads.
  const Case kCases[] = {
      {"as written", 0, good[0], "", 2},
      {"total: 29 counts", 0, good[0].substr(0, good[0].rfind("0\r\n")), "total", 0},
      {"total: a count of 2.5", 0, total_2_5, "total", 0},
      {"total: a negative count", 0, total_neg, "total", 0},
      {"total: a count that is a text", 0, total_text, "total", 0},
      {"categories: one value short", 1, "\"a\"\r\n", "categories", 0},
      {"pace: one weight short", 3, "2\r\n", "pace", 1},
      {"soha: empty", 4, "", "soha", 0},
      {"agari: a weight beyond single precision", 2, "1\r\n1E39\r\n", "agari", 1},
      {"agari: a weight that is no number reads as its value", 2, "1\r\nx\r\n", "", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto files = good;
    files[c.file] = c.contents;
    CategoryModel m;
    Status s = m.ParseSurface(Surface::kSteeplechase, files, kNames);
    EXPECT_EQ(s.ok(), c.failed_name.empty()) << s.ToString();
    EXPECT_EQ(m.loaded(Surface::kSteeplechase), c.failed_name.empty());
    EXPECT_EQ(m.failed_file(Surface::kSteeplechase), c.failed_name);
    if (!s.ok()) {
      EXPECT_EQ(s.file(), c.failed_name);
    }
    // Even where the total file promises two rows, the count must report those kept, and the
    // lookup in the next check must agree with it.
    EXPECT_EQ(m.count(Surface::kSteeplechase, 1), c.rows_kept);
    EXPECT_EQ(m.CategoryRowOf(Surface::kSteeplechase, 1, "a"), c.rows_kept > 0 ? 1 : 0);
  }
}

TEST(CategoryModelTest, LoadsFromOption1nAndNamesAMissingFile) {
  TempDir tmp;
  std::filesystem::create_directory(tmp.P("OPTION1N"));
  DataDir dir(tmp.path(), FileSystem::Default());
  // 7000 categories in one slot: more than the 6000 rows a table once had.
  std::vector<Row> rows;
  for (int j = 0; j < 7000; ++j) rows.push_back({std::to_string(j), "1", "2", "3"});
  const auto files = ModelFiles({{20, rows}});
  const char* kFiles[] = {"KV7SibaTotalData201401N2018.dat", "SibaItemCategory201401N2018.dat",
                          "KV7SibaAgariWeightData201401N2018.dat",
                          "KV7SibaPaceWeightData201401N2018.dat",
                          "KV7SibaSohaWeightData201401N2018.dat"};
  for (int f = 0; f < kModelFileCount; ++f) {
    EXPECT_EQ(dir.Path(ModelFilePath(Surface::kTurf, static_cast<ModelFile>(f))),
              tmp.P(std::string("OPTION1N/") + kFiles[f]));
    // File 3, the pace weights, is held back so that the first load fails there while the other
    // four are in place.
    if (f != 3) tmp.Put(std::string("OPTION1N/") + kFiles[f], files[f]);
  }
  CategoryModel m;
  Status s = m.LoadSurface(dir, Surface::kTurf);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(m.failed_file(Surface::kTurf), tmp.P("OPTION1N/KV7SibaPaceWeightData201401N2018.dat"));
  tmp.Put(std::string("OPTION1N/") + kFiles[3], files[3]);
  // Loading again into the same model must replace what the failed read left: the count is 7000,
  // not more, and the failed name is cleared.
  ASSERT_TRUE(m.LoadSurface(dir, Surface::kTurf).ok());
  EXPECT_EQ(m.count(Surface::kTurf, 20), 7000);
  EXPECT_EQ(m.CategoryRowOf(Surface::kTurf, 20, "6999"), 7000);
  EXPECT_EQ(m.failed_file(Surface::kTurf), "");
}

}  // namespace
}  // namespace orvan
