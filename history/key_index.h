// KeyIndex: the rows of a table by an exact text key, for lookups that
// must give what a full scan in row order gives: the last row of a key, or
// all its rows in order. Rows are numbered from 1 and added in ascending
// order; the keys are views that must outlive the index. Open addressing
// over one array, so a table of hundreds of thousands of rows is indexed
// without an allocation per key.
#ifndef ORVAN_HISTORY_KEY_INDEX_H_
#define ORVAN_HISTORY_KEY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvan {

class KeyIndex {
 public:
  // Empties the index, sized for about `rows` rows.
  void Reset(size_t rows);

  // Adds row n under key (n above every row added before); true when the
  // key is new.
  bool Add(std::string_view key, uint32_t n);

  // The first and the last row of key, 0 when there is none.
  uint32_t First(std::string_view key) const;
  uint32_t Last(std::string_view key) const;
  // The row after n with n's key, 0 after the last.
  uint32_t Next(uint32_t n) const { return n < next_.size() ? next_[n] : 0; }

  size_t keys() const { return keys_; }

 private:
  struct Slot {
    std::string_view key;
    uint32_t first = 0;  // 0: an empty slot
    uint32_t last = 0;
  };
  static uint64_t Hash(std::string_view key);
  const Slot* Find(std::string_view key) const;
  void Grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  size_t keys_ = 0;
  std::vector<uint32_t> next_;  // by row; filled once a key repeats
};

}  // namespace orvan

#endif  // ORVAN_HISTORY_KEY_INDEX_H_
