/*
 * Overwrites the full width of one field in place, so a shorter text leaves nothing of the
 * previous one behind.
 */
#include "category/factor_record.h"

#include <algorithm>

namespace orvan {

void PutFactorField(std::string* record, StoredField f, std::string_view text) {
  size_t width = static_cast<size_t>(f.width);
  size_t n = std::min(text.size(), width);
  char* out = record->data() + f.offset;
  std::copy_n(text.data(), n, out);
  std::fill(out + n, out + width, ' ');
}

}  // namespace orvan
