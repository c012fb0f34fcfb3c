// Fuzz target of the run-time record path: FindLayout picks the layout by
// the record's first two bytes, as the download does, and StoreRecord
// parses and builds in one pass.
//
// Checked: FindLayout finds a layout exactly for the ten known type ids and
// the layout found carries that id; the stored record has exactly the
// layout's stored length and equals ParseFields + BuildStoredRecord (the
// two-pass path) with every view inside the input; a record of the
// received length of a type stored as received comes out unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "records/layout.h"
#include "records/record_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view x = FuzzInput(data, size);
  const std::string_view type_id = x.substr(0, 2);
  const RecordLayout* layout = FindLayout(type_id);
  bool known = false;
  for (const RecordLayout& l : kRecordLayouts) known = known || l.type_id == type_id;
  FUZZ_CHECK((layout != nullptr) == known);
  if (layout == nullptr) return 0;
  FUZZ_CHECK(layout->type_id == type_id);
  FUZZ_CHECK(&LayoutOf(layout->type) == layout);

  // Kept across inputs, so capacity left by a longer record is reused.
  static std::string stored;
  StoreRecord(*layout, x, &stored);
  FUZZ_CHECK(stored.size() == static_cast<size_t>(layout->stored_length));

  std::vector<std::string_view> fields(layout->fields.size());
  ParseFields(*layout, x, fields.data());
  for (std::string_view f : fields) FUZZ_CHECK(ViewInside(f, x));
  const size_t n = static_cast<size_t>(layout->stored_length);
  std::unique_ptr<char[]> exact(new char[n]);
  BuildStoredRecord(*layout, fields.data(), exact.get());
  FUZZ_CHECK(stored == std::string_view(exact.get(), n));

  if (layout->stored_length == layout->received_length &&
      x.size() == static_cast<size_t>(layout->received_length)) {
    FUZZ_CHECK(stored == x);
  }
  return 0;
}
