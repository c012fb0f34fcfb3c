/*
 * Checks how CategoryTable numbers the distinct texts of a factor field, and that its two sorts
 * leave ties in one exact order. RecordsWith builds the record bytes, TableOf counts and then
 * sorts one factor, and Order reads the texts back by category number. Ids are 0-based in order of
 * first appearance; category numbers are 1-based and follow the sort. The last test runs the two
 * sort functions directly against LiteralSort, a plain reference kept here.
 */
#include "category/category_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvan {
namespace {

// Records whose field j holds texts[r] (blank-padded to its width); the
// other fields blanks.
std::string RecordsWith(int j, const std::vector<std::string>& texts) {
  std::string records;
  for (const std::string& t : texts) {
    std::string r(kFactorRecordLength, ' ');
    // Offset and width come from the slot table, and a text longer than the width is cut: factor
    // 12 keeps three bytes.
    PutFactorField(&r, FactorSlotOf(j).field, t);
    records += r;
  }
  return records;
}

// Counts and sorts field j of the records into a fresh table.
CategoryTable TableOf(int j, const std::vector<std::string>& texts,
                      std::vector<int32_t>* ids = nullptr) {
  CategoryTable table;
  // CountFactor gets only a pointer for the ids, so the vector must already hold one element per
  // record.
  std::vector<int32_t> own(texts.size());
  table.CountFactor(j, RecordsWith(j, texts), static_cast<int64_t>(texts.size()), own.data());
  table.SortFactor(j);
  if (ids != nullptr) *ids = own;
  return table;
}

// The values of factor j in category order, trailing blanks dropped.
std::vector<std::string> Order(const CategoryTable& table, int j) {
  std::vector<std::string> values;
  for (int32_t k = 1; k <= table.CategoryCount(j); ++k) {
    std::string v(table.Value(j, k));
    // An all-blank value gives npos, and npos + 1 wraps to 0, so erase empties it. NUL bytes are
    // not blanks and stay.
    v.erase(v.find_last_not_of(' ') + 1);
    values.push_back(v);
  }
  return values;
}

TEST(CategoryTableTest, CountOrderOfTiesAndValueOrder) {
  struct Case {
    const char* rule;
    int slot;
    std::vector<std::string> file;  // field texts in record order
    std::vector<std::string> order;
  };
  // The swaps of the partition settle ties. With a, b, c, d once each, every key equals the pivot,
  // so the outer and then the inner pair swap to d, c, b, a; positions 1-2 and 3-4 are then sorted
  // alone and swap again, giving c, d, a, b. By value, texts compare as padded bytes: "2 " comes
  // before "25" because a blank is below a digit, and "10" comes before "2".
  const Case kCases[] = {
      {"two equal counts swap", 1, {"a", "b"}, {"b", "a"}},
      {"three equal counts reverse", 1, {"a", "b", "c"}, {"c", "b", "a"}},
      {"four equal counts: the pivot's partition", 1, {"a", "b", "c", "d"}, {"c", "d", "a", "b"}},
      {"counts 5 3 5",
       1,
       {"a", "b", "c", "a", "b", "c", "a", "b", "c", "a", "c", "a", "c"},
       {"c", "a", "b"}},
      {"first appearance, not value, before the sort", 2, {"z", "y", "y"}, {"y", "z"}},
      {"factor 8 by value: blanks before digits",
       8,
       {"5", "3", "25", "2", "19", "10", "0"},
       {"0", "10", "19", "2", "25", "3", "5"}},
      {"factor 12 by value, counts do not matter", 12, {"3", "1", "1", "1", "2"}, {"1", "2", "3"}},
      {"factor 24 by value", 24, {"b", "a"}, {"a", "b"}},
      {"factor 28 by value", 28, {"12", "1", "9"}, {"1", "12", "9"}},
      {"factor 27 by count", 27, {"1", "12", "12"}, {"12", "1"}},
  };
  for (const Case& c : kCases) {
    const CategoryTable table = TableOf(c.slot, c.file);
    EXPECT_EQ(Order(table, c.slot), c.order) << c.rule;
  }
  // kCases[3] is the "counts 5 3 5" row, so a row inserted before it breaks these checks.
  const CategoryTable t = TableOf(1, kCases[3].file);
  EXPECT_EQ(t.Count(1, 1), 5);
  EXPECT_EQ(t.Count(1, 2), 5);
  EXPECT_EQ(t.Count(1, 3), 3);
}

TEST(CategoryTableTest, ValuesAreWholeFieldTextsAndLookupsAreExact) {
  // Field 3 is 9 bytes wide.
  const std::string nul(9, '\0');
  std::vector<int32_t> ids;
  // Seven records make four categories: "" is padded to nine blanks, nine NULs fill the field as a
  // value of their own, and the leading zero keeps "02020" apart from "2020".
  const CategoryTable table = TableOf(3, {"2020", "", nul, "2020", "02020", "", ""}, &ids);
  ASSERT_EQ(table.CategoryCount(3), 4);
  // By count: blanks 3, then "2020" 2; the two of count 1 swap.
  EXPECT_EQ(table.Value(3, 1), "         ");
  EXPECT_EQ(table.Value(3, 2), "2020     ");
  EXPECT_EQ(table.Value(3, 3), "02020    ");
  EXPECT_EQ(table.Value(3, 4), nul);
  EXPECT_EQ(table.Count(3, 1), 3);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 0, 3, 1, 1}));  // first appearance

  EXPECT_EQ(table.FindCategoryIndex(3, "2020     "), 2);
  EXPECT_EQ(table.FindCategoryIndex(3, nul), 4);
  EXPECT_EQ(table.FindCategoryIndex(3, "2020"), 0) << "another length";
  EXPECT_EQ(table.FindCategoryIndex(3, "2021     "), 0);
  // Field 4 is four bytes wide, so the length fits here; the lookup misses because no record was
  // counted for factor 4.
  EXPECT_EQ(table.FindCategoryIndex(4, "2020"), 0) << "another factor";
  for (int32_t id = 0; id < 4; ++id) {
    EXPECT_EQ(table.FindCategoryIndex(3, table.Value(3, table.NumberOfId(3, id))),
              table.NumberOfId(3, id));
  }
}

TEST(CategoryTableTest, NoCapOnCategories) {
  // Every factor takes all its texts and is sorted whole, 5700 and 6000
  // being no limit: counts 1 + (i % 5) make the count sort move them all.
  for (int distinct : {5700, 5701, 6000, 6001, 20000}) {
    std::vector<std::string> file;
    for (int i = 0; i < distinct; ++i) {
      // Text i goes in 1 + i % 5 times: 100000 once, 100004 five times, 100005 once again. Six
      // digits fit the 9-byte field, so no two texts are cut to the same value.
      for (int c = 0; c <= i % 5; ++c) file.push_back(std::to_string(100000 + i));
    }
    const CategoryTable table = TableOf(1, file);
    ASSERT_EQ(table.CategoryCount(1), distinct);
    int64_t sum = 0;
    for (int32_t k = 1; k <= distinct; ++k) {
      sum += table.Count(1, k);
      if (k > 1) {
        ASSERT_GE(table.Count(1, k - 1), table.Count(1, k)) << distinct << " at " << k;
      }
      ASSERT_EQ(table.FindCategoryIndex(1, table.Value(1, k)), k);
    }
    EXPECT_EQ(sum, static_cast<int64_t>(file.size()));
  }
}

TEST(CategoryTableTest, ClearEmptiesEveryFactor) {
  CategoryTable table = TableOf(5, {"1", "2"});
  table.Clear();
  for (int j = 1; j <= kFactorSlotCount; ++j) EXPECT_EQ(table.CategoryCount(j), 0);
  // The text has the field's full five bytes, so 0 comes from the emptied table and not from a
  // wrong length.
  EXPECT_EQ(table.FindCategoryIndex(5, "1    "), 0);
}

// The scheme as written: 1-based positions, recursion, the pivot a copy of
// the key at (lo + hi) \ 2.
template <typename Key, typename Before>
void LiteralSort(std::vector<Key>& key, std::vector<int>& companion, int lo, int hi,
                 Before before) {
  // This has to be a copy: the swaps below can move the middle key, and a reference would then
  // compare against another value.
  const Key pivot = key[static_cast<size_t>((lo + hi) / 2)];
  int i = lo, j = hi;
  // Both scans stop at keys equal to the pivot, so equal keys are swapped too. Two tied entries
  // therefore come out reversed: i = 1 and j = 2 swap, then cross to 2 and 1.
  for (;;) {
    while (before(key[static_cast<size_t>(i)], pivot)) i = i + 1;
    while (before(pivot, key[static_cast<size_t>(j)])) j = j - 1;
    if (i >= j) break;
    std::swap(key[static_cast<size_t>(i)], key[static_cast<size_t>(j)]);
    std::swap(companion[static_cast<size_t>(i)], companion[static_cast<size_t>(j)]);
    i = i + 1;
    j = j - 1;
  }
  // If i and j met on one position, that key is already in place and belongs to neither part.
  if (lo < i - 1) LiteralSort(key, companion, lo, i - 1, before);
  if (j + 1 < hi) LiteralSort(key, companion, j + 1, hi, before);
}

TEST(CategoryTableTest, SortsMatchTheLiteralSchemeOnRandomArrays) {
  // The fixed seed draws the same arrays in each run, so a failing round can be repeated.
  std::mt19937 rng(19);
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + static_cast<int>(rng() % (round < 2000 ? 12 : 400));
    const int spread = 1 + static_cast<int>(rng() % 6);  // few distinct keys: many ties
    std::vector<int32_t> counts(static_cast<size_t>(n));
    std::vector<std::string> texts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      counts[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % spread);
      texts[static_cast<size_t>(i)] = {static_cast<char>('0' + rng() % spread), ' '};
    }
    // Each companion starts as its own index and so shows where an entry came from. Comparing
    // companions catches a different order among equal keys, which the keys alone would hide.
    std::vector<int> companions(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) companions[static_cast<size_t>(i)] = i;

    // 1-based copies for the literal scheme.
    std::vector<int32_t> lit_counts{0};
    lit_counts.insert(lit_counts.end(), counts.begin(), counts.end());
    std::vector<std::string_view> lit_texts{""};
    // These views point into texts, which must stay unchanged until the last comparison; the sorts
    // swap only the views.
    lit_texts.insert(lit_texts.end(), texts.begin(), texts.end());
    std::vector<int> lit_by_count{-1}, lit_by_value{-1};
    lit_by_count.insert(lit_by_count.end(), companions.begin(), companions.end());
    lit_by_value = lit_by_count;
    LiteralSort(lit_counts, lit_by_count, 1, n, [](int32_t x, int32_t y) { return x > y; });
    LiteralSort(lit_texts, lit_by_value, 1, n,
                [](std::string_view x, std::string_view y) { return x < y; });

    std::vector<int> by_count = companions, by_value = companions;
    std::vector<std::string_view> views(texts.begin(), texts.end());
    SortCategoriesByCount<int>(counts, by_count, 0, n - 1);
    SortCategoriesByValue<int>(views, by_value, 0, n - 1);
    ASSERT_EQ(std::vector<int>(lit_by_count.begin() + 1, lit_by_count.end()), by_count)
        << "round " << round;
    ASSERT_EQ(std::vector<int>(lit_by_value.begin() + 1, lit_by_value.end()), by_value)
        << "round " << round;
    // SortCategoriesByCount sorts counts in place, so the keys are compared as well.
    ASSERT_EQ(std::vector<int32_t>(lit_counts.begin() + 1, lit_counts.end()), counts);
  }
}

}  // namespace
}  // namespace orvan
