// Fuzz target of the factor-file reader of the categorisation step
// (CategoriseFactorRecords, AppendDesignLines): the input is a whole factor
// file.
//
// Checked against the literal algorithm, run beside it: the record count by
// the random-access rule, a partial last record blank-padded; for every
// factor, the categories counted by taking the first record not yet
// consumed and consuming every record equal to it, then sorted by the
// partition scheme written out recursively on 1-based positions; each
// record's category number the first category equal to its field text,
// and FindCategoryIndex the same. Every design line is the target item of
// its key and the record's thirty numbers; as many lines as records. The
// reader runs on one to three threads, in pieces of one to seven records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "category/categorisation_step.h"
#include "category/category_table.h"
#include "category/target_speed.h"
#include "common/record_file.h"
#include "fuzz/fuzz_check.h"

namespace orvan {
namespace {

template <typename Key, typename Companion, typename Before>
void LiteralSort(std::vector<Key>& key, std::vector<Companion>& companion, int lo, int hi,
                 Before before) {
  const Key pivot = key[static_cast<size_t>((lo + hi) / 2)];
  int i = lo, j = hi;
  for (;;) {
    while (before(key[static_cast<size_t>(i)], pivot)) ++i;
    while (before(pivot, key[static_cast<size_t>(j)])) --j;
    if (i >= j) break;
    std::swap(key[static_cast<size_t>(i)], key[static_cast<size_t>(j)]);
    std::swap(companion[static_cast<size_t>(i)], companion[static_cast<size_t>(j)]);
    ++i;
    --j;
  }
  if (lo < i - 1) LiteralSort(key, companion, lo, i - 1, before);
  if (j + 1 < hi) LiteralSort(key, companion, j + 1, hi, before);
}

// The categories of field j as the literal algorithm gives them, 1-based.
void LiteralCategories(const FactorRecords& records, int j, std::vector<std::string_view>* values,
                       std::vector<int32_t>* counts) {
  const int64_t n = records.count();
  std::vector<bool> consumed(static_cast<size_t>(n), false);
  values->assign(1, std::string_view());
  counts->assign(1, 0);
  for (;;) {
    int64_t first = 0;
    while (first < n && consumed[static_cast<size_t>(first)]) ++first;
    if (first == n) break;
    const std::string_view value = FactorFieldText(records.record(first), j);
    int32_t count = 0;
    for (int64_t r = 0; r < n; ++r) {
      if (!consumed[static_cast<size_t>(r)] && FactorFieldText(records.record(r), j) == value) {
        ++count;
        consumed[static_cast<size_t>(r)] = true;
      }
    }
    values->push_back(value);
    counts->push_back(count);
  }
  const int c = static_cast<int>(values->size()) - 1;
  if (c < 1) return;
  if (IsValueOrderedSlot(j)) {
    LiteralSort(*values, *counts, 1, c,
                [](std::string_view x, std::string_view y) { return x < y; });
  } else {
    LiteralSort(*counts, *values, 1, c, [](int32_t x, int32_t y) { return x > y; });
  }
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view file = FuzzInput(data, size);
  const FactorRecords records(file);
  const int64_t n = records.count();
  FUZZ_CHECK(n == RecordCountOf(size, kFactorRecordLength));
  for (int64_t r = 0; r < n; ++r) {
    const std::string_view record = records.record(r);
    FUZZ_CHECK(record.size() == kFactorRecordLength);
    const size_t at = static_cast<size_t>(r) * kFactorRecordLength;
    const std::string_view in_file = at < size ? file.substr(at, kFactorRecordLength) : "";
    FUZZ_CHECK(record.substr(0, in_file.size()) == in_file);
    FUZZ_CHECK(record.find_first_not_of(' ', in_file.size()) == std::string_view::npos);
  }

  CategoryTable table;
  CategoryIdRows rows;
  // Pieces of 1 to 7 records, so that pieces are merged.
  FUZZ_CHECK(CategoriseFactorRecords(records, 1 + static_cast<int>(size % 3), &table, &rows,
                                     1 + static_cast<int64_t>(size % 7)));

  std::vector<std::string_view> values;
  std::vector<int32_t> counts;
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    LiteralCategories(records, j, &values, &counts);
    const int32_t c = static_cast<int32_t>(values.size()) - 1;
    FUZZ_CHECK(table.CategoryCount(j) == c);
    for (int32_t k = 1; k <= c; ++k) {
      FUZZ_CHECK(table.Value(j, k) == values[static_cast<size_t>(k)]);
      FUZZ_CHECK(table.Count(j, k) == counts[static_cast<size_t>(k)]);
    }
    for (int64_t r = 0; r < n; ++r) {
      const std::string_view text = FactorFieldText(records.record(r), j);
      int32_t first_equal = 0;
      for (int32_t k = 1; k <= c && first_equal == 0; ++k) {
        if (values[static_cast<size_t>(k)] == text) first_equal = k;
      }
      FUZZ_CHECK(first_equal > 0);
      FUZZ_CHECK(rows.Number(r, j) == first_equal);
      FUZZ_CHECK(table.FindCategoryIndex(j, text) == first_equal);
    }
  }

  std::string agari, pace, soha;
  AppendDesignLines(rows, 0, n, &agari, &pace, &soha);
  size_t at[3] = {0, 0, 0};
  const std::string* texts[3] = {&agari, &pace, &soha};
  const StoredField keys[3] = {kAgariKeyField, kPaceKeyField, kSohaKeyField};
  for (int64_t r = 0; r < n; ++r) {
    std::string tail;
    for (int j = 1; j <= kFactorSlotCount; ++j) tail += "," + std::to_string(rows.Number(r, j));
    tail += "\r\n";
    for (int f = 0; f < 3; ++f) {
      std::string line;
      AppendTargetItem(FieldBytes(records.record(r), keys[f]), &line);
      line += tail;
      FUZZ_CHECK(texts[f]->compare(at[f], line.size(), line) == 0);
      at[f] += line.size();
    }
  }
  for (int f = 0; f < 3; ++f) FUZZ_CHECK(at[f] == texts[f]->size());
  return 0;
}
