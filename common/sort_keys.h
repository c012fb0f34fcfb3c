// The sort pair and the cleaning walk of the main window's steps.
//
// A cleaning step builds a KeyArray over a raw file of n records: positions
// 0..n, key i the key text of record i and record number i = i. Position 0 is
// never filled and compares as the empty text. Every key of one array has the
// same width in bytes. Keys compare byte by byte (unsigned), no locale and no
// case folding; the keys of this system are ASCII digits and letters, so this
// is also their character-code order.
//
// SortKeysAscending / SortKeysDescending are the window's quicksort (middle
// pivot, both scans stop on keys equal to the pivot). It is not stable and
// the cleaning steps depend on exactly which of several equal keys ends up
// first, so the partition steps are kept as they are; only the recursion is
// replaced by an explicit stack. The two sub-ranges of a partition never
// overlap, so large ones are sorted on separate threads: the result is the
// same array, whatever the number of threads.
//
// KeepOnePerKey walks a sorted array and keeps one record per run of equal
// keys: the first or the last of the run.
#ifndef ORVAN_COMMON_SORT_KEYS_H_
#define ORVAN_COMMON_SORT_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffered_writer.h"
#include "common/load_buffer.h"
#include "common/record_file.h"
#include "common/status.h"
#include "common/step_failures.h"

namespace orvan {

// The key array and the record-number array, moved together by the sort.
// Keys are held inline, width bytes each, so a sort of a million keys touches
// memory in order and allocates nothing per comparison.
class KeyArray {
 public:
  // Positions 0..n; every key blank; record number i = i (0 at position 0).
  // A large array is filled by a few threads, so its fresh pages are
  // faulted in side by side.
  KeyArray(size_t width, int32_t n);
  KeyArray(const KeyArray& other);
  KeyArray& operator=(const KeyArray& other);
  KeyArray(KeyArray&& other) noexcept = default;
  KeyArray& operator=(KeyArray&& other) noexcept = default;

  int32_t size() const { return n_; }  // n: the last position
  size_t width() const { return width_; }

  // Key i := key, cut or blank-padded to width(). 1 <= i <= n.
  void SetKey(int32_t i, std::string_view key);
  // The width() bytes of key i, to fill in place. 1 <= i <= n.
  char* mutable_key(int32_t i) { return keys_.data() + static_cast<size_t>(i) * width_; }
  // Key i; position 0 gives the empty text.
  std::string_view key(int32_t i) const {
    if (i == 0) return {};
    return std::string_view(keys_.data() + static_cast<size_t>(i) * width_, width_);
  }

  int32_t record_number(int32_t i) const { return numbers()[static_cast<size_t>(i)]; }
  void set_record_number(int32_t i, int32_t r) { numbers()[static_cast<size_t>(i)] = r; }

  // Exchanges key and record number of positions a and b (both >= 1).
  void Swap(int32_t a, int32_t b);

 private:
  friend struct KeyArrayInternals;  // the sort (sort_keys.cc)

  int32_t* numbers() { return reinterpret_cast<int32_t*>(record_numbers_.data()); }
  const int32_t* numbers() const {
    return reinterpret_cast<const int32_t*>(record_numbers_.data());
  }

  size_t width_;
  int32_t n_;
  // Not zero-filled first (load_buffer.h): the constructor fills them.
  LoadBuffer keys_;            // (n + 1) * width bytes and a few spare; position 0 unused
  LoadBuffer record_numbers_;  // n + 1 int32_t
};

// Sorts positions lo..hi (1 <= lo; hi <= keys->size()) into ascending order.
// A range of fewer than two positions is left as it is. A large range is
// sorted by up to one thread per hardware thread.
void SortKeysAscending(KeyArray* keys, int32_t lo, int32_t hi);
// The same with the two scan tests reversed: descending order.
void SortKeysDescending(KeyArray* keys, int32_t lo, int32_t hi);
// The same on up to `threads` threads (0: one per hardware thread, 1: the
// calling thread only). The result does not depend on it.
void SortKeysAscending(KeyArray* keys, int32_t lo, int32_t hi, int threads);
void SortKeysDescending(KeyArray* keys, int32_t lo, int32_t hi, int threads);

enum class KeepVariant {
  kFirstRecord,  // the record at the first position of each run of equal keys
  kLastRecord,   // the record at the last position of each run
};

// Compare the whole key (the default of ChooseOnePerKey / KeepOnePerKey).
inline constexpr size_t kWholeKey = static_cast<size_t>(-1);

// The record numbers the walk chooses over sorted positions 1..n, one per run
// of equal keys, in position order. Two neighbouring keys belong to one run
// when their first compare_length bytes agree (the whole key by default; a
// shorter length serves the newest-per-code cleaning). n = 0 gives none.
std::vector<int32_t> ChooseOnePerKey(const KeyArray& keys, KeepVariant variant,
                                     size_t compare_length = kWholeKey);

// Reads record `record_number` of the source into *record.
using ReadRecordFn = std::function<Status(int32_t record_number, std::string* record)>;
// The step's filter on a chosen record.
using RecordFilterFn = std::function<bool(std::string_view record)>;
// Writes `record` as record `target_number` of the target (1, 2, 3 ...).
using WriteRecordFn = std::function<Status(int32_t target_number, std::string_view record)>;

// The cleaning walk: each chosen record (ChooseOnePerKey) is read and tested
// by the filter; one that passes is written as the next record of the target,
// numbered from 1 without gaps. A chosen record that fails the filter leaves
// nothing for its run (no other record of the run is tried). Returns the
// number of records written.
//
// A read or write that fails is noted in *failures and skipped; the walk goes
// on with the next run. A failed read writes nothing for its run, and a
// failed write takes no number, so the target still has no gaps.
int32_t KeepOnePerKey(const KeyArray& keys, KeepVariant variant, const ReadRecordFn& read,
                      const RecordFilterFn& filter, const WriteRecordFn& write,
                      StepFailures* failures, size_t compare_length = kWholeKey);

// The same walk from a source loaded whole to a target written in order
// through a buffered writer (the step empties the target first). Records are
// source.record_length() bytes. A write failure is kept by the writer and
// shows in its Close(); the count is then the number of records handed to it.
int32_t KeepOnePerKey(const KeyArray& keys, KeepVariant variant, const RecordFileView& source,
                      const RecordFilterFn& filter, BufferedWriter* target,
                      size_t compare_length = kWholeKey);

}  // namespace orvan

#endif  // ORVAN_COMMON_SORT_KEYS_H_
