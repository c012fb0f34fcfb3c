// FemaleLineTable: the female lines of FL20200101.dat, read when a category
// window opens. The file holds 78 items per mare (13 generations, 0 the
// mare up to her 12th dam, of six texts: breeding number, name, birth year,
// birthplace, sire number, dam number), read item by item across its lines.
//
// The texts of all mares lie back to back in one buffer, with the end of
// each item kept per mare, so a file of a few hundred MB costs one buffer
// and four bytes per item rather than millions of small strings.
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
  // The same from bytes in hand; name is used in the failure. A large
  // file is read in pieces of about piece_bytes on a few threads.
  Status Parse(std::string_view contents, const std::string& name,
               size_t piece_bytes = size_t{8} << 20);

  int32_t mare_count() const { return static_cast<int32_t>(mare_start_.size()); }
  // Item i of generation g (0..12) of mare m (1..mare_count()).
  std::string_view Item(int32_t m, int g, FemaleLineItem i) const;

 private:
  void Clear();

  LoadBuffer text_;                   // every item's text, back to back
  std::vector<uint64_t> mare_start_;  // offset in text_ of each mare's first item
  std::vector<uint32_t> item_end_;    // 78 per mare: item ends relative to the mare's start
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_
