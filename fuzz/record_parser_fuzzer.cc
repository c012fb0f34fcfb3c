// Fuzz target of one record parser and the stored-record builder; the build
// picks the record type with ORVAN_FUZZ_RECORD_TYPE (kRA, kSE, ... kBN).
//
// The input is a received record text of any length and any bytes. Checked
// beyond "no crash":
// - every parsed view lies inside the input and is exactly field k's bytes
//   that exist (cut offset and width of the layout);
// - the built record has exactly the stored length, each stored field is
//   the first bytes of its view blank-padded, and StoreRecord (the run-time
//   layout path) builds the same bytes;
// - for a record of the received length of a type stored as received,
//   build(parse(x)) == x; the input is also padded or cut to that length so
//   that this holds on every run, not only on inputs of the exact length;
// - market-sale lines (HS): a line parses the same with and without its
//   CR LF, and the stored form gets blanks where the CR LF was missing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "records/layout.h"
#include "records/record_parser.h"

namespace orvan {
namespace {

constexpr RecordType kType = RecordType::ORVAN_FUZZ_RECORD_TYPE;
using Parsed = ParsedRecord<kType>;
constexpr const RecordLayout& kLayout = Parsed::kLayout;
constexpr size_t kStored = static_cast<size_t>(kLayout.stored_length);
constexpr size_t kReceived = static_cast<size_t>(kLayout.received_length);

// The type's own parser (a template, so only the matching branch is built).
template <RecordType T>
ParsedRecord<T> ParseAs(std::string_view x) {
  if constexpr (T == RecordType::kRA) {
    return ParseRA(x);
  } else if constexpr (T == RecordType::kSE) {
    return ParseSE(x);
  } else if constexpr (T == RecordType::kHS) {
    return ParseHS(x);
  } else if constexpr (T == RecordType::kUM) {
    return ParseUM(x);
  } else if constexpr (T == RecordType::kHN) {
    return ParseHN(x);
  } else if constexpr (T == RecordType::kSK) {
    return ParseSK(x);
  } else if constexpr (T == RecordType::kKS) {
    return ParseKS(x);
  } else if constexpr (T == RecordType::kCH) {
    return ParseCH(x);
  } else if constexpr (T == RecordType::kBR) {
    return ParseBR(x);
  } else {
    static_assert(T == RecordType::kBN);
    return ParseBN(x);
  }
}

// The bytes of field f that exist in x, as the layout says.
std::string_view Expected(const FieldSpec& f, std::string_view x) {
  const size_t off = static_cast<size_t>(f.cut_offset);
  if (off >= x.size()) return x.substr(x.size(), 0);
  return x.substr(off, static_cast<size_t>(f.cut_width));
}

// Parses and builds x; returns the stored record after checking it.
std::string CheckOne(std::string_view x) {
  const Parsed parsed = ParseAs<kType>(x);
  FUZZ_CHECK(parsed.size() == kLayout.fields.size());
  for (size_t k = 0; k < parsed.size(); ++k) {
    FUZZ_CHECK(ViewInside(parsed[k], x));
    const std::string_view want = Expected(kLayout.fields[k], x);
    FUZZ_CHECK(parsed[k].data() == want.data() && parsed[k].size() == want.size());
  }

  // Into a buffer of exactly the stored length: a write past it is a heap
  // overflow that AddressSanitizer reports.
  std::unique_ptr<char[]> exact(new char[kStored]);
  BuildFileRecord(parsed, exact.get());
  const std::string built(exact.get(), kStored);

  for (size_t k = 0; k < parsed.size(); ++k) {
    const FieldSpec& f = kLayout.fields[k];
    const size_t w = static_cast<size_t>(f.stored_width);
    const std::string_view field = std::string_view(built).substr(f.stored_offset, w);
    const std::string_view kept = parsed[k].substr(0, w);
    FUZZ_CHECK(field.size() == w && field.substr(0, kept.size()) == kept);
    FUZZ_CHECK(field.find_first_not_of(' ', kept.size()) == std::string_view::npos);
  }

  // The reusing forms must not keep bytes of an earlier, longer record.
  static std::string reused;
  BuildFileRecord(parsed, &reused);
  FUZZ_CHECK(reused == built);
  static std::string stored;
  StoreRecord(kLayout, x, &stored);
  FUZZ_CHECK(stored == built);
  if (x.size() > kStored) {
    reused.assign(x);
    stored.assign(x);
  }
  return built;
}

// A record of exactly the received length: stored as received, or (KS, CH)
// with each field cut to its stored width and nothing else changed.
void CheckFitted(std::string_view x) {
  static std::string stored;
  StoreRecord(kLayout, x, &stored);
  if constexpr (kLayout.stored_length == kLayout.received_length) {
    FUZZ_CHECK(stored == x);
  } else {
    FUZZ_CHECK(stored.size() == kStored);
    for (const FieldSpec& f : kLayout.fields) {
      FUZZ_CHECK(std::string_view(stored).substr(f.stored_offset, f.stored_width) ==
                 x.substr(f.cut_offset, f.stored_width));
    }
  }
  static std::string built;
  BuildFileRecord(ParseAs<kType>(x), &built);
  FUZZ_CHECK(built == stored);
}

[[maybe_unused]] void CheckLine(std::string_view x) {
  // A line of its 198 text bytes, without and with its CR LF.
  constexpr size_t kText = kReceived - 2;
  std::string bare(x.substr(0, kText));
  bare.resize(kText, ' ');
  const std::string full = bare + "\r\n";
  const Parsed a = ParseAs<kType>(bare);
  const Parsed b = ParseAs<kType>(full);
  for (size_t k = 0; k + 1 < a.size(); ++k) FUZZ_CHECK(a[k] == b[k]);
  FUZZ_CHECK(a[a.size() - 1].empty());
  FUZZ_CHECK(b[b.size() - 1] == "\r\n");
  FUZZ_CHECK(BuildFileRecord(b) == full);
  FUZZ_CHECK(BuildFileRecord(a) == bare + "  ");
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view x = FuzzInput(data, size);
  const std::string built = CheckOne(x);
  if (kLayout.stored_length == kLayout.received_length && x.size() == kReceived) {
    FUZZ_CHECK(built == x);
  }

  // The same bytes at exactly the received length.
  if (x.size() != kReceived) {
    std::string fitted(x.substr(0, kReceived));
    fitted.resize(kReceived, ' ');
    CheckFitted(fitted);
  }

  // Layout lookup by the record's own type id, as the download picks it.
  FUZZ_CHECK(FindLayout(kLayout.type_id) == &kLayout);
  if (x.substr(0, 2) == kLayout.type_id) FUZZ_CHECK(FindLayout(x.substr(0, 2)) == &kLayout);

  if constexpr (kType == RecordType::kHS) CheckLine(x);
  return 0;
}
