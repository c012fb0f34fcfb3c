// CutField: the byte-field cutter of the record parsers.
//
// A record text is Shift-JIS bytes; a field is cut as bytes, never decoded,
// so a field boundary inside a two-byte character, or bytes that are not
// valid Shift-JIS, come through unchanged.
#ifndef ORVAN_RECORDS_CUT_FIELD_H_
#define ORVAN_RECORDS_CUT_FIELD_H_

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace orvan {

// Returns the bytes pos .. pos + len - 1 of `bytes` (pos is 1-based) that
// exist: fewer at the end of the record, none when pos lies beyond it. Adds
// len to *pos in every case. The result is a view into `bytes`.
// Positions before the first byte and widths of 0 or less give no bytes of
// the missing part; *pos saturates instead of overflowing.
// Inline: the parsers call it once per field of every record.
inline std::string_view CutField(std::string_view bytes, int32_t* pos, int32_t len) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  const int64_t first = static_cast<int64_t>(*pos) - 1;  // 0-based
  const int64_t start = std::clamp<int64_t>(first, 0, size);
  const int64_t end = std::clamp<int64_t>(first + len, start, size);
  const int64_t next = static_cast<int64_t>(*pos) + len;
  *pos = static_cast<int32_t>(std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  return bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace orvan

#endif  // ORVAN_RECORDS_CUT_FIELD_H_
