// The breeding-horse step (button "HN（繁殖）", Command7) and the female-line
// table.
//
// 1. HN20200101.dat is cleaned into the master HN20200101NEW.dat: the raw
//    records sorted by breeding number (SortKeysAscending), the first record
//    of each run of equal numbers kept when its data category is "1" or "2".
// 2. Every mare of the master (sex code "2") is a row of the
//    FemaleLineTable, in master order. Level 0 is the mare, level L her L-th
//    dam up to level 12. A level whose number belongs to a row takes that
//    row's six columns; the first level whose number belongs to no row keeps
//    the number alone and every level above it is empty. Level 12 never has
//    more than its number.
// 3. FL20200101.dat: per row, 13 FemaleLineEntry lines (levels 0 to 12), each
//    the six columns as quoted texts: breeding number, name, birth year,
//    birthplace, sire's and dam's breeding numbers. Cells keep their field
//    bytes as read, blanks included; an empty cell is "".
//
// The completion text is "HN 終わり", N (the master's record count) as the
// completion texts write counts, a blank and the number of mares.
#ifndef ORVAN_SETUP_BREEDING_HORSES_H_
#define ORVAN_SETUP_BREEDING_HORSES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/load_buffer.h"
#include "common/record_file.h"
#include "common/status.h"
#include "common/step.h"

namespace orvan {

inline constexpr int kFemaleLineLevels = 13;  // the mare and her 12 dams
inline constexpr int kFemaleLineColumns = 6;

// One line of FL20200101.dat: the six cells of one level of one row.
struct FemaleLineEntry {
  std::array<std::string_view, kFemaleLineColumns> cells;
};

// The entry as one comma-separated text line (six quoted items, CR LF):
// its size in bytes, formatted at out (returns the end), appended to out.
size_t FemaleLineEntrySize(const FemaleLineEntry& entry);
char* FormatFemaleLineEntry(const FemaleLineEntry& entry, char* out);
void AppendFemaleLineEntry(const FemaleLineEntry& entry, std::string* out);

// The six columns of breeding-horse records, packed: slot s holds one
// record's column bytes, kSize of them, each cell at its full width, at
// s * kStride (two cache lines a slot). The female lines are formatted from
// these, far fewer bytes to fetch at random than the records.
class FemaleLineColumns {
 public:
  static constexpr size_t kSize = 90;
  static constexpr size_t kStride = 96;

  // Whether a record reaches past every column (only those are packed).
  static bool Fits(std::string_view record);

  // Room for slots 0 .. slots - 1, uninitialised; false when the memory
  // cannot be had.
  bool Reset(size_t slots);
  // Slot s := the columns of record, which Fits.
  void Put(size_t s, const char* record);
  const char* slot(size_t s) const { return bytes_.data() + s * kStride; }

 private:
  LoadBuffer bytes_;
};

// The main window's female-line table; the category window has one of its
// own (category/female_line_table.h), read back from the file this one
// writes.
namespace main_window {

class FemaleLineTable {
 public:
  // mares: the rows, breeding-horse records in master order. The records
  // must outlive the table. A number is found in the first row bearing it.
  explicit FemaleLineTable(const std::vector<std::string_view>& mares);
  // The same with row m the record packed in slot slots[m] of columns,
  // which must outlive the table.
  FemaleLineTable(const FemaleLineColumns& columns, std::vector<int32_t> slots);
  // The table may point into itself.
  FemaleLineTable(const FemaleLineTable&) = delete;
  FemaleLineTable& operator=(const FemaleLineTable&) = delete;

  int32_t row_count() const { return row_count_; }
  // Level 0..12 of row m (0-based); views into the mares' records.
  FemaleLineEntry Entry(int32_t m, int level) const;
  // The 13 lines of row m, levels 0 to 12.
  void AppendRowLines(int32_t m, std::string* out) const;
  // The lines of rows begin .. end - 1 formatted at out, which has room
  // for (end - begin) * max_row_size() bytes; returns their end.
  char* FormatRows(int32_t begin, int32_t end, char* out) const;
  static size_t max_row_size();

 private:
  FemaleLineEntry OwnEntry(int32_t m) const;     // row m's six columns
  FemaleLineEntry NumberEntry(int32_t m) const;  // row m's dam number alone
  // rows[L] is the row found at level L (rows[0] = m), or -1 from the first
  // level not found on.
  void Chain(int32_t m, std::array<int32_t, kFemaleLineLevels>* rows) const;
  FemaleLineEntry EntryOf(const std::array<int32_t, kFemaleLineLevels>& rows, int level) const;
  const char* SlotOf(int32_t m) const {
    return columns_->slot(static_cast<size_t>(slots_[static_cast<size_t>(m)]));
  }
  // Finds every row's dam row; own_of(m) and dam_of(m) are row m's number
  // and dam number.
  template <typename NumberOf, typename DamOf>
  void Build(NumberOf own_of, DamOf dam_of);
  void BuildFromColumns();

  int32_t row_count_ = 0;
  // Rows of records that all reach past every column are packed (columns_,
  // slots_); otherwise the rows are the records themselves (mares_).
  const FemaleLineColumns* columns_ = nullptr;
  std::vector<int32_t> slots_;
  FemaleLineColumns own_columns_;  // the packed rows of the first constructor
  std::vector<std::string_view> mares_;
  std::unique_ptr<int32_t[]> dam_row_;  // row of each mare's dam number, -1 if none
};

}  // namespace main_window

// Writes FL20200101.dat's content for every row of the table to path:
// over the old bytes from offset 0, then cut where the new content ends (a
// file that already holds data is not emptied page by page first). Rows are
// formatted in slices by up to `threads` workers (0 = a few, by the CPUs the
// process may run on), each writing its own slices, in row order.
Status WriteFemaleLineFile(FileSystem* fs, const std::string& path,
                           const main_window::FemaleLineTable& table, int threads = 0);

// *record_count := N, the master's record count (the raw count while the
// master is built).
StepResult BreedingHorseStep(const StepContext& ctx, int32_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_BREEDING_HORSES_H_
