// Fuzz target of the female-line reader (FemaleLineTable::Parse): the input
// is a whole FL20200101.dat but its first byte, which sets the size of the
// pieces the reader cuts the file into (1 to 256 bytes, so a small input is
// read in many pieces on several threads).
//
// Checked against the comma-separated reader read literally, 78 items per
// mare while bytes are left: the same mares, every item the same bytes, and
// a failure exactly when a mare was cut short (or blanks were left at the
// end), naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "category/female_line_table.h"
#include "common/text_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  if (size == 0) return 0;
  const size_t piece = 1 + data[0];
  const std::string_view x = FuzzInput(data + 1, size - 1);

  TextFileReader reader;
  reader.Reset(std::string(x), "FL");
  std::vector<std::string> items;
  bool whole = true;
  while (!reader.AtEnd() && whole) {
    for (int i = 0; i < kFemaleLineItemsPerMare; ++i) {
      std::string_view item;
      if (!reader.ReadItem(&item).ok()) {
        whole = false;
        break;
      }
      items.emplace_back(item);
    }
  }

  FemaleLineTable t;
  const Status s = t.Parse(x, "FL", piece);
  FUZZ_CHECK(s.ok() == whole);
  if (!s.ok()) FUZZ_CHECK(s.file() == "FL");
  FUZZ_CHECK(t.mare_count() == static_cast<int32_t>(items.size() / kFemaleLineItemsPerMare));
  size_t k = 0;
  for (int32_t m = 1; m <= t.mare_count(); ++m) {
    for (int g = 0; g < kFemaleLineGenerations; ++g) {
      for (int i = 0; i < kFemaleLineItems; ++i) {
        FUZZ_CHECK(t.Item(m, g, static_cast<FemaleLineItem>(i)) == items[k++]);
      }
    }
  }
  FUZZ_CHECK(t.Item(t.mare_count() + 1, 0, FemaleLineItem::kBreedingNumber).empty());
  return 0;
}
