// The categorisation steps of the category window (Command5 "芝カテゴリー化",
// Command6 "ダカテゴリー化", Command7 "障カテゴリー化"): one step per surface
// over the surface's factor file (SIBAITEM202001N2024.dat and the like).
//
// The step empties the window's CategoryTable, counts every factor field of
// the factor file into it and sorts it (category_table.h), then writes six
// comma-separated files into the data directory's root, each created anew
// (S = Siba, Dirt, Shog):
// - SItemCategory202001N2024.dat (CategoryValueList): per factor 1..30 its
//   categories in category order, one quoted value (blanks kept) a line;
// - SItemCategoryCount202001N2024.dat (CategoryCountList): their counts, in
//   the same order;
// - KV7STotalData202001N2024.dat (CategoryHeader): the line N,30, then
//   C(1)..C(30) one a line;
// - KV7SAgariData202001N2024.dat, KV7SPaceData202001N2024.dat and
//   KV7SSohaData202001N2024.dat: the header, then one line per record of
//   the factor file: the target speed of its Agari, Pace or Soha key
//   (target_speed.h; an empty item when the key holds no number) and its
//   thirty category numbers.
// A missing factor file is created empty and gives header-only files. The
// step writes no completion text; the window shows the table in its grid
// (category_grid.h) while the design files are being written.
//
// A factor file that cannot be read, or an output that cannot be created or
// written: the step ends there with a message naming the file and the
// error, and writes nothing after it.
//
// Afterwards the window state holds what reading and indexing the file
// record by record leaves: the record count N, the FactorRecord buffer
// with record N, slot 30, field 30 of record N as the lookup value and
// record N's thirty category numbers as the category row (all unchanged
// where the file has no record).
#ifndef ORVAN_CATEGORY_CATEGORISATION_STEP_H_
#define ORVAN_CATEGORY_CATEGORISATION_STEP_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "category/category_table.h"
#include "category/category_window_state.h"
#include "category/surface.h"
#include "common/load_buffer.h"
#include "common/step.h"

namespace orvan {

// What a categorisation step writes, per surface: the six files (names in
// the data directory's root) and the grid's corner text. It reads the
// surface's factor file (SurfaceDef::factor_file).
struct CategorisationFiles {
  Surface surface;
  std::string_view value_list;   // CategoryValueList
  std::string_view count_list;   // CategoryCountList
  std::string_view total_data;   // CategoryHeader alone
  std::string_view agari_data;   // header, then a line per record
  std::string_view pace_data;    //
  std::string_view soha_data;    //
  std::string_view grid_corner;  // the grid's corner text: "芝IC"
};
const CategorisationFiles& CategorisationFilesOf(Surface s);

// while_writing, when given, runs on the calling thread once the table is
// counted and the lists are written, while the design files are written
// (the window fills its grid then).
StepResult CategorisationStep(const StepContext& ctx, Surface surface, CategoryWindowState* state,
                              CategoryTable* table,
                              const std::function<void()>& while_writing = nullptr);

// IndexItemRecord: for j = 1..30, the window's factor slot := j, its lookup
// value := field j of its FactorRecord buffer, and entry j of its category
// row := FindCategoryIndex of that value (0 when the table lacks it).
void IndexItemRecord(const CategoryTable& table, CategoryWindowState* state);

// The records of a factor file as read: count() by the random-access rule
// (length / 199 rounded half to even), record r (from 0) blank-padded when
// it is the partial last one. Views into data, which must outlive this.
class FactorRecords {
 public:
  explicit FactorRecords(std::string_view data);

  int64_t count() const { return count_; }
  std::string_view record(int64_t r) const {
    return r < whole_
               ? data_.substr(static_cast<size_t>(r) * kFactorRecordLength, kFactorRecordLength)
               : std::string_view(padded_last_);
  }
  std::string_view data() const { return data_; }
  // The records that lie whole in data, back to back.
  int64_t whole() const { return whole_; }
  std::string_view whole_records() const {
    return data_.substr(0, static_cast<size_t>(whole_) * kFactorRecordLength);
  }

 private:
  std::string_view data_;
  int64_t count_ = 0;
  int64_t whole_ = 0;
  std::string padded_last_;
};

// Each record's thirty category numbers and its three speed keys. The file
// is counted in pieces of consecutive records, each on a table of its own,
// and the pieces merged in file order; a record keeps the ids of its
// piece's table, one row of thirty per record, and each piece a table from
// those ids to numbers. A piece holds at most kMaxPieceRecords records, so
// its ids fit 16 bits.
class CategoryIdRows {
 public:
  static constexpr int64_t kMaxPieceRecords = 65535;
  // AgariKey, PaceKey and SohaKey, as the record holds them.
  static constexpr size_t kKeyBytes = 21;

  // Rows and keys for count records in pieces of piece_records (at most
  // kMaxPieceRecords), uninitialised; false when the memory cannot be had.
  bool Reset(int64_t count, int64_t piece_records);

  int64_t count() const { return count_; }
  int64_t piece_records() const { return piece_records_; }
  size_t pieces() const { return numbers_.size() / kFactorSlotCount; }
  uint16_t* row(int64_t r) { return ids() + static_cast<size_t>(r) * kFactorSlotCount; }
  const uint16_t* row(int64_t r) const { return ids() + static_cast<size_t>(r) * kFactorSlotCount; }
  char* keys(int64_t r) { return keys_.data() + static_cast<size_t>(r) * kKeyBytes; }
  const char* keys(int64_t r) const { return keys_.data() + static_cast<size_t>(r) * kKeyBytes; }
  // Piece p's category numbers of factor j (1..30) by the piece's ids.
  std::vector<int32_t>& numbers(size_t p, int j) {
    return numbers_[p * kFactorSlotCount + static_cast<size_t>(j - 1)];
  }
  // Piece p's number tables, factor 1 first.
  const std::vector<int32_t>* numbers_of_piece(size_t p) const {
    return numbers_.data() + p * kFactorSlotCount;
  }
  // The same as design-line items: ",n" in the low bytes and its length in
  // the top byte, 0 for a number of more than six digits.
  std::vector<uint64_t>& items(size_t p, int j) {
    return items_[p * kFactorSlotCount + static_cast<size_t>(j - 1)];
  }
  const std::vector<uint64_t>* items_of_piece(size_t p) const {
    return items_.data() + p * kFactorSlotCount;
  }
  // The category number of factor j of record r.
  int32_t Number(int64_t r, int j) const {
    const size_t p = static_cast<size_t>(r / piece_records_);
    return numbers_of_piece(p)[j - 1][row(r)[j - 1]];
  }

 private:
  uint16_t* ids() { return reinterpret_cast<uint16_t*>(ids_.data()); }
  const uint16_t* ids() const { return reinterpret_cast<const uint16_t*>(ids_.data()); }

  LoadBuffer ids_;
  LoadBuffer keys_;
  int64_t count_ = 0;
  int64_t piece_records_ = 1;
  std::vector<std::vector<int32_t>> numbers_;  // [piece * 30 + j - 1][id]
  std::vector<std::vector<uint64_t>> items_;   // likewise
};

// Empties *table, counts and sorts the records into it and gives each
// record's category numbers and keys. threads 0: one per usable CPU;
// piece_records 0: one piece per thread (tests choose smaller ones). False
// (the table empty) when the memory for the rows cannot be had.
bool CategoriseFactorRecords(const FactorRecords& records, int threads, CategoryTable* table,
                             CategoryIdRows* rows, int64_t piece_records = 0);

// Appends the design-file lines of records first .. first + count - 1 to
// the Agari, Pace and Soha texts: the record's target speed, then its
// thirty category numbers.
void AppendDesignLines(const CategoryIdRows& rows, int64_t first, int64_t count, std::string* agari,
                       std::string* pace, std::string* soha);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORISATION_STEP_H_
