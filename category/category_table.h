// CategoryTable: the categories of one factor file, the table a category
// window keeps from its last categorisation run and shows in its grid.
//
// For each factor j (1..30) a category is one distinct text of field j,
// taken whole at the field's width, blanks and NUL characters included; its
// count is the number of records whose field j holds exactly that text. The
// categories of a factor are numbered 1..C(j) in their sorted order: the
// value-ordered factors (ValueOrderedSlots) by value ascending, byte by
// byte, the others by count descending, each by the partition scheme below
// from the order of first appearance in the file. The scheme is not stable,
// so the order of equal counts it gives is part of the result.
//
// There is no cap on the number of categories: a factor holds as many as
// its file has texts, and every factor is sorted whole.
//
// Counting goes through one hash map per factor, whose ids are the order
// of first appearance; the category number of a text is looked up in the
// same map.
#ifndef ORVAN_CATEGORY_CATEGORY_TABLE_H_
#define ORVAN_CATEGORY_CATEGORY_TABLE_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "category/factor_record.h"

namespace orvan {

// Factors 8 "(8)馬場状態", 12 "(12)馬齢", 24 "(24)騎手年齢" and 28 "(28)開催月":
// sorted by value; every other factor by count.
inline constexpr std::array<int, 4> kValueOrderedSlots = {8, 12, 24, 28};
bool IsValueOrderedSlot(int j);

// The partition scheme both sorts use, on positions lo..hi (0-based,
// inclusive) of keys, every move of a key moving the companion at the same
// position with it: pivot a copy of the key at (lo + hi) / 2; i from lo up
// past keys before the pivot, j from hi down past keys the pivot is before;
// stop when i >= j, else swap and step both; then lo..i-1 and j+1..hi the
// same way. The two ranges are disjoint, so the order they are done in does
// not matter; an explicit stack keeps deep partitions off the call stack.
template <typename Key, typename Companion, typename Before>
void SortByPartitionScheme(std::span<Key> keys, std::span<Companion> companions, int64_t lo,
                           int64_t hi, Before before) {
  if (lo >= hi) return;
  std::vector<std::pair<int64_t, int64_t>> ranges{{lo, hi}};
  while (!ranges.empty()) {
    const auto [l, h] = ranges.back();
    ranges.pop_back();
    const Key pivot = keys[static_cast<size_t>((l + h) / 2)];
    int64_t i = l, j = h;
    for (;;) {
      while (before(keys[static_cast<size_t>(i)], pivot)) ++i;
      while (before(pivot, keys[static_cast<size_t>(j)])) --j;
      if (i >= j) break;
      std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
      std::swap(companions[static_cast<size_t>(i)], companions[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
    if (j + 1 < h) ranges.emplace_back(j + 1, h);
    if (l < i - 1) ranges.emplace_back(l, i - 1);
  }
}

// Ascending by value, compared byte by byte.
template <typename Companion>
void SortCategoriesByValue(std::span<std::string_view> keys, std::span<Companion> companions,
                           int64_t lo, int64_t hi) {
  SortByPartitionScheme(keys, companions, lo, hi,
                        [](std::string_view x, std::string_view y) { return x < y; });
}

// Descending by count.
template <typename Companion>
void SortCategoriesByCount(std::span<int32_t> keys, std::span<Companion> companions, int64_t lo,
                           int64_t hi) {
  SortByPartitionScheme(keys, companions, lo, hi, [](int32_t x, int32_t y) { return x > y; });
}

class CategoryTable {
 public:
  CategoryTable();

  // No categories, no counts, for every factor.
  void Clear();

  // C(j): the number of categories of factor j (1..30).
  int32_t CategoryCount(int j) const { return factor(j).count(); }
  // Category k (1..C(j)) of factor j: its value (the field's width) and count.
  std::string_view Value(int j, int32_t k) const;
  int32_t Count(int j, int32_t k) const;
  // FindCategoryIndex: the number of the category of factor j whose value
  // is exactly text (same length, same bytes); 0 when there is none.
  int32_t FindCategoryIndex(int j, std::string_view text) const;

  // ---- Building, as the categorisation step does it.

  // Counts field j of the first count records of records (back to back,
  // kFactorRecordLength bytes each) into factor j, after the records
  // counted into it before, and puts record r's category id (the order of
  // first appearance, from 0) into ids[r * stride]. Id is int32_t or, where
  // the factor holds at most 65536 texts, uint16_t. Different factors may
  // be counted on several threads at once.
  template <typename Id>
  void CountFactor(int j, std::string_view records, int64_t count, Id* ids, size_t stride = 1);
  // Adds the categories of factor j of part (counted over records that
  // follow those counted here) after this table's, in part's order, their
  // counts to those of equal values here; part's id k becomes (*ids)[k].
  // Counting a file in pieces and merging the pieces in file order gives
  // the categories, counts and first-appearance order of counting it whole.
  void MergeFactor(int j, const CategoryTable& part, std::vector<int32_t>* ids);
  // Puts the categories of factor j into their sorted order.
  void SortFactor(int j);
  // The category number of first-appearance id of factor j, once sorted.
  int32_t NumberOfId(int j, int32_t id) const { return factor(j).number[static_cast<size_t>(id)]; }
  // The count of first-appearance id of factor j.
  int32_t CountOfId(int j, int32_t id) const { return factor(j).counts[static_cast<size_t>(id)]; }

 private:
  // A value packed into 12 bytes, zero-padded beyond the field's width:
  // every value of one factor has the same width, so packing loses nothing.
  struct Key {
    uint64_t lo = 0;
    uint32_t hi = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  static constexpr size_t kKeyBytes = 12;
  static Key Pack(std::string_view value);

  // Open addressing, linear probing; id -1 marks a free slot. 16 bytes, so
  // that a map of a few thousand values stays in the cache.
  struct Slot {
    uint64_t lo = 0;
    uint32_t hi = 0;
    int32_t id = -1;
  };

  struct Factor {
    size_t width = 0;
    std::string values;           // by id, width bytes each
    std::vector<Key> keys;        // by id, the values packed
    std::vector<int32_t> counts;  // by id
    std::vector<int32_t> order;   // category number - 1 -> id
    std::vector<int32_t> number;  // id -> category number
    std::vector<Slot> slots;      // the hash map: value -> id
    size_t mask = 0;              // slots.size() - 1
    int shift = 64;               // 64 - log2(slots.size())

    int32_t count() const { return static_cast<int32_t>(counts.size()); }
    std::string_view value_of_id(int32_t id) const {
      return std::string_view(values).substr(static_cast<size_t>(id) * width, width);
    }
    // The id of value (key = Pack(value)), -1 when absent.
    int32_t Find(const Key& key) const;
    // The id of value, added (count 0) when absent: its first slot checked
    // inline, anything more (a collision, a new value) out of line, so the
    // count's loop stays short.
    int32_t FindOrAdd(Key key, std::string_view value);
    int32_t FindOrAddBeyondFirstSlot(Key key, std::string_view value);
    int32_t Add(size_t slot, const Key& key, std::string_view value);
    void Grow();
  };

  const Factor& factor(int j) const { return factors_[static_cast<size_t>(j - 1)]; }
  Factor& factor(int j) { return factors_[static_cast<size_t>(j - 1)]; }

  std::array<Factor, kFactorSlotCount> factors_;
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORY_TABLE_H_
