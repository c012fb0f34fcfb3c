// Fuzz target of the CP932 codec, both ways, on the same input bytes.
//
// Decoding (the input taken as CP932): never throws; the output is valid
// UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), at most
// three bytes per input byte, ASCII passes unchanged, and appending adds
// exactly what the plain call returns. Where the input decodes without a
// U+FFFD (it was valid CP932), encoding the text gives CP932 that decodes to
// the same text; for characters with a single CP932 form (ASCII, half-width
// katakana, JIS X 0208 rows) it gives back the input bytes exactly.
//
// Encoding (the input taken as UTF-8): never throws; the output is valid
// CP932 (decodes without a U+FFFD), holds one character per character or
// invalid byte of the input, and each decodes to the input character, to
// '?', or for the few JIS forms that the codec writes as their CP932 look-
// alike (kOneWay), to that look-alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp932.h"
#include "fuzz/fuzz_check.h"

namespace orvan {
namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Characters of the JIS X 0208 mapping that CP932 codes under another code
// point (wave dash, minus sign, yen sign ...): encoded to the CP932 form,
// which decodes to the second code point.
struct OneWay {
  uint32_t from;
  uint32_t to;
};
constexpr OneWay kOneWay[] = {
    {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00A5, 0x005C}, {0x00AC, 0xFFE2}, {0x2014, 0x2015},
    {0x2016, 0x2225}, {0x203E, 0x007E}, {0x2212, 0xFF0D}, {0x301C, 0xFF5E},
};

bool DecodesAs(uint32_t in, uint32_t out) {
  if (out == in || out == '?') return true;
  for (const OneWay& m : kOneWay) {
    if (m.from == in && m.to == out) return true;
  }
  return false;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0; *cp gets its
// code point. Written from the Unicode table of well-formed sequences, not
// from the codec.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t* cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    lo = c == 0xE0 ? 0xA0 : 0x80;
    hi = c == 0xED ? 0x9F : 0xBF;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    lo = c == 0xF0 ? 0x90 : 0x80;
    hi = c == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (left < n || b(1) < lo || b(1) > hi) return 0;
  uint32_t v = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(k) & 0x3F);
  }
  *cp = v;
  return n;
}

// The code points of s, each invalid byte as kInvalid.
std::vector<uint32_t> CodePoints(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, &cp);
    out.push_back(n == 0 ? kInvalid : cp);
    i += n == 0 ? 1 : n;
  }
  return out;
}

bool ValidUtf8(std::string_view s) {
  for (uint32_t cp : CodePoints(s)) {
    if (cp == kInvalid) return false;
  }
  return true;
}

bool AllAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// True when every character of s (valid CP932) is one that CP932 has only
// one code for: ASCII, half-width katakana, and the JIS X 0208 rows (lead
// bytes 81-84, 88-9F, E0-EA). The NEC row 13 (87), the NEC and IBM
// extensions (ED-EE, FA-FC) and the user area (F0-F9) share characters.
bool SingleFormOnly(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
    const bool jis =
        (c >= 0x81 && c <= 0x84) || (c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEA);
    if (!jis || i + 1 >= s.size()) return false;
    ++i;  // the trail byte
  }
  return true;
}

void CheckDecode(std::string_view x) {
  const std::string text = Cp932ToUtf8(x);
  FUZZ_CHECK(ValidUtf8(text));
  FUZZ_CHECK(text.size() <= 3 * x.size());
  if (AllAscii(x)) FUZZ_CHECK(text == x);
  std::string appended = "prefix";
  AppendCp932ToUtf8(x, &appended);
  FUZZ_CHECK(appended.compare(0, 6, "prefix") == 0 && appended.substr(6) == text);

  if (text.find(kReplacement) != std::string::npos) return;
  const std::string back = Utf8ToCp932(text);
  FUZZ_CHECK(Cp932ToUtf8(back) == text);
  if (SingleFormOnly(x)) FUZZ_CHECK(back == x);
}

void CheckEncode(std::string_view x) {
  const std::string bytes = Utf8ToCp932(x);
  std::string appended = "prefix";
  AppendUtf8ToCp932(x, &appended);
  FUZZ_CHECK(appended.compare(0, 6, "prefix") == 0 && appended.substr(6) == bytes);
  if (ValidUtf8(x) && AllAscii(x)) FUZZ_CHECK(bytes == x);

  const std::string text = Cp932ToUtf8(bytes);
  FUZZ_CHECK(text.find(kReplacement) == std::string::npos);
  const std::vector<uint32_t> in = CodePoints(x);
  const std::vector<uint32_t> out = CodePoints(text);
  FUZZ_CHECK(in.size() == out.size());
  for (size_t k = 0; k < in.size(); ++k) {
    FUZZ_CHECK(DecodesAs(in[k], out[k]));
  }
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view x = orvan::FuzzInput(data, size);
  orvan::CheckDecode(x);
  orvan::CheckEncode(x);
  return 0;
}
