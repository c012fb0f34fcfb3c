// FemaleLineTable: the female lines of FL20200101.dat, read when a category
// window opens. The file holds 78 items per mare (13 generations, 0 the
// mare up to her 12th dam, of six texts: breeding number, name, birth year,
// birthplace, sire number, dam number), read item by item across its lines.
//
// The file's bytes are kept as they were read, with the place where each
// mare's items begin; an item is read from there when it is asked for (a
// mare is 13 short lines). A file of a few hundred MB costs its own bytes
// and eight bytes per mare, not millions of small strings.
#ifndef ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_
#define ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/load_buffer.h"
#include "common/status.h"

namespace orvan {

inline constexpr int kFemaleLineGenerations = 13;
inline constexpr int kFemaleLineItems = 6;
inline constexpr int kFemaleLineItemsPerMare = kFemaleLineGenerations * kFemaleLineItems;

enum class FemaleLineItem {
  kBreedingNumber = 0,
  kName = 1,
  kBirthYear = 2,
  kBirthplace = 3,
  kSireNumber = 4,
  kDamNumber = 5,
};

class FemaleLineTable {
 public:
  // Reads the file at path (the load event's order: while bytes are left,
  // one more mare of 78 items). A missing file: its NotFound status, no
  // mares. A file that ends inside a mare: Corruption naming the file and
  // the mare; the mares before it are kept.
  Status Load(FileSystem* fs, const std::string& path);
  // The same from a copy of bytes in hand; name is used in the failure. A
  // large file is read in pieces of about piece_bytes on a few threads.
  Status Parse(std::string_view contents, const std::string& name,
               size_t piece_bytes = kPieceBytes);

  int32_t mare_count() const { return static_cast<int32_t>(mare_start_.size()); }
  // Item i of generation g (0..12) of mare m (1..mare_count()); empty
  // outside the table. Safe to call from several threads.
  std::string_view Item(int32_t m, int g, FemaleLineItem i) const;

 private:
  static constexpr size_t kPieceBytes = size_t{8} << 20;
  // Finds the mares in file_.
  Status Index(const std::string& name, size_t piece_bytes);

  LoadBuffer file_;                   // the file's bytes
  std::vector<uint64_t> mare_start_;  // where each mare's first item is read from
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_
