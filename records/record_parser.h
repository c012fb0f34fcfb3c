// The record parsers and the stored-record builder.
//
// A parser cuts a received record text (Shift-JIS bytes) into one byte view
// per field of its layout (records/layout.h), in layout order, with CutField
// and the received widths. Nothing is trimmed, checked or converted and the
// length is not checked: a short record gives short or empty views, the
// bytes of a long one after its layout are ignored. The views point into the
// input, which must outlive the parsed record; no heap memory is used.
//
// BuildFileRecord copies parsed field k into stored field k: its first w
// bytes (w the stored width), blank-padded to w. For every type but KS and
// CH the stored width is the cut width, so a well-formed record is stored
// byte for byte as received.
#ifndef ORVAN_RECORDS_RECORD_PARSER_H_
#define ORVAN_RECORDS_RECORD_PARSER_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "records/layout.h"

namespace orvan {

template <RecordType T>
struct ParsedRecord {
  static constexpr const RecordLayout& kLayout = LayoutOf(T);
  static constexpr size_t kFieldCount = LayoutOf(T).fields.size();

  // Field k's bytes as cut from the received text.
  std::array<std::string_view, kFieldCount> fields;

  std::string_view operator[](size_t k) const { return fields[k]; }
  size_t size() const { return kFieldCount; }
};

using ParsedRaceDetail = ParsedRecord<RecordType::kRA>;     // 113 fields
using ParsedRaceRunner = ParsedRecord<RecordType::kSE>;     // 76
using ParsedMarketSale = ParsedRecord<RecordType::kHS>;     // 21
using ParsedHorseMaster = ParsedRecord<RecordType::kUM>;    // 236
using ParsedBreedingHorse = ParsedRecord<RecordType::kHN>;  // 22
using ParsedProgeny = ParsedRecord<RecordType::kSK>;        // 31
using ParsedJockeyMaster = ParsedRecord<RecordType::kKS>;   // 630
using ParsedTrainerMaster = ParsedRecord<RecordType::kCH>;  // 585
using ParsedBreederMaster = ParsedRecord<RecordType::kBR>;  // 30
using ParsedOwnerMaster = ParsedRecord<RecordType::kBN>;    // 30

// The parse scheme for any layout: out must hold layout.fields.size() views.
void ParseFields(const RecordLayout& layout, std::string_view record, std::string_view* out);

// The copy into the stored record for any layout: writes exactly
// layout.stored_length bytes to out.
void BuildStoredRecord(const RecordLayout& layout, const std::string_view* fields, char* out);

ParsedRaceDetail ParseRA(std::string_view record);
ParsedRaceRunner ParseSE(std::string_view record);
// One line of HS20200101.dat, with or without its CR LF.
ParsedMarketSale ParseHS(std::string_view line);
ParsedHorseMaster ParseUM(std::string_view record);
ParsedBreedingHorse ParseHN(std::string_view record);
ParsedProgeny ParseSK(std::string_view record);
ParsedJockeyMaster ParseKS(std::string_view record);
ParsedTrainerMaster ParseCH(std::string_view record);
ParsedBreederMaster ParseBR(std::string_view record);
ParsedOwnerMaster ParseBN(std::string_view record);

// Writes the stored record, exactly kLayout.stored_length bytes, to out.
template <RecordType T>
void BuildFileRecord(const ParsedRecord<T>& parsed, char* out) {
  BuildStoredRecord(ParsedRecord<T>::kLayout, parsed.fields.data(), out);
}

// Replaces *out with the stored record (reuses its capacity).
template <RecordType T>
void BuildFileRecord(const ParsedRecord<T>& parsed, std::string* out) {
  out->resize(static_cast<size_t>(ParsedRecord<T>::kLayout.stored_length));
  BuildFileRecord(parsed, out->data());
}

template <RecordType T>
std::string BuildFileRecord(const ParsedRecord<T>& parsed) {
  std::string out;
  BuildFileRecord(parsed, &out);
  return out;
}

// Parse and build in one pass, for callers that pick the layout by the
// record's type id at run time (see FindLayout). Replaces *out with the
// stored record.
void StoreRecord(const RecordLayout& layout, std::string_view record, std::string* out);

}  // namespace orvan

#endif  // ORVAN_RECORDS_RECORD_PARSER_H_
