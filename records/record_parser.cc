// The parse scheme and the stored-record copy: see record_parser.h.
#include "records/record_parser.h"

#include <cstring>

#include "records/cut_field.h"

namespace orvan {
namespace {

// Stored field: the first `width` bytes of the field, blank-padded.
inline void CopyPadded(std::string_view text, int32_t width, char* out) {
  const size_t w = static_cast<size_t>(width);
  const size_t n = text.size() < w ? text.size() : w;
  // The guard is needed because an empty view may hold a null pointer, which memcpy must not be
  // given even for zero bytes. With width 10 and 5 bytes of text, 5 bytes are copied and 5 blanks
  // follow.
  if (n > 0) std::memcpy(out, text.data(), n);
  if (n < w) std::memset(out + n, ' ', w - n);
}

template <RecordType T>
ParsedRecord<T> Parse(std::string_view record) {
  ParsedRecord<T> parsed;
  ParseFields(ParsedRecord<T>::kLayout, record, parsed.fields.data());
  return parsed;
}

}  // namespace

void ParseFields(const RecordLayout& layout, std::string_view record, std::string_view* out) {
  // The position counts from 1 and is carried from one cut to the next, so fields have to be cut
  // in layout order.
  int32_t pos = 1;
  for (const FieldSpec& f : layout.fields) *out++ = CutField(record, &pos, f.cut_width);
}

void BuildStoredRecord(const RecordLayout& layout, const std::string_view* fields, char* out) {
  for (const FieldSpec& f : layout.fields) {
    CopyPadded(*fields++, f.stored_width, out);
    // The output moves by the stored width, not by the length of the view, so a short or empty
    // field still fills its place and later fields keep their offsets.
    out += f.stored_width;
  }
}

void StoreRecord(const RecordLayout& layout, std::string_view record, std::string* out) {
  // The resize comes before any cut, so record must not point into *out. Old contents need no
  // clearing, since the stored fields overwrite the full length.
  out->resize(static_cast<size_t>(layout.stored_length));
  char* dst = out->data();
  // Input and output advance separately: pos by cut widths, dst by stored widths. They drift apart
  // where a 10-byte amount is stored in 9.
  int32_t pos = 1;
  for (const FieldSpec& f : layout.fields) {
    CopyPadded(CutField(record, &pos, f.cut_width), f.stored_width, dst);
    dst += f.stored_width;
  }
}

ParsedRaceDetail ParseRA(std::string_view record) { return Parse<RecordType::kRA>(record); }
ParsedRaceRunner ParseSE(std::string_view record) { return Parse<RecordType::kSE>(record); }
ParsedMarketSale ParseHS(std::string_view line) { return Parse<RecordType::kHS>(line); }
ParsedHorseMaster ParseUM(std::string_view record) { return Parse<RecordType::kUM>(record); }
ParsedBreedingHorse ParseHN(std::string_view record) { return Parse<RecordType::kHN>(record); }
ParsedProgeny ParseSK(std::string_view record) { return Parse<RecordType::kSK>(record); }
ParsedJockeyMaster ParseKS(std::string_view record) { return Parse<RecordType::kKS>(record); }
ParsedTrainerMaster ParseCH(std::string_view record) { return Parse<RecordType::kCH>(record); }
ParsedBreederMaster ParseBR(std::string_view record) { return Parse<RecordType::kBR>(record); }
ParsedOwnerMaster ParseBN(std::string_view record) { return Parse<RecordType::kBN>(record); }

}  // namespace orvan
