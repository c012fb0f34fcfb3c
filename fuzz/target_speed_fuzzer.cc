// Fuzz target of the target-speed text of the design files (target_speed.h).
//
// The input is taken as a key text, and its first four bytes (when there
// are four) as the bits of a single. Checked for both: a text is an
// optional '-', digits, and a '.' with more digits only when they do not
// end in 0; no exponent, no leading zero but the one before a point, at
// most seven significant digits. It reads back as the single itself when
// the shortest text that does takes seven digits or fewer, and otherwise
// lies within half a unit of its seventh digit. A key gives a text exactly
// when vb::CDbl reads it and the target is a finite single, and then the
// target's text.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "category/target_speed.h"
#include "common/vb_convert.h"
#include "fuzz/fuzz_check.h"

namespace orvan {
namespace {

// Digits from the first nonzero one to the last (zeros that only place the
// point do not count).
int SignificantDigits(std::string_view digits) {
  const size_t first = digits.find_first_not_of("0.");
  if (first == std::string_view::npos) return 0;
  const size_t last = digits.find_last_not_of("0.");
  int n = 0;
  for (size_t i = first; i <= last; ++i) n += digits[i] != '.';
  return n;
}

void CheckText(float value, const std::string& text) {
  FUZZ_CHECK(!text.empty());
  std::string_view t = text;
  if (t[0] == '-') t.remove_prefix(1);
  FUZZ_CHECK(!t.empty() && t.find_first_not_of("0123456789.") == std::string_view::npos);
  const size_t point = t.find('.');
  if (point != std::string_view::npos) {
    FUZZ_CHECK(point > 0 && point + 1 < t.size() &&
               t.find('.', point + 1) == std::string_view::npos);
    FUZZ_CHECK(t.back() != '0');
    FUZZ_CHECK(point == 1 || t[0] != '0');
  } else {
    FUZZ_CHECK(t.size() == 1 || t[0] != '0');
  }
  if (value == 0) {
    FUZZ_CHECK(text == "0");
    return;
  }
  FUZZ_CHECK((text[0] == '-') == (value < 0));
  FUZZ_CHECK(SignificantDigits(t) <= 7);

  char shortest[64];
  auto r =
      std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific);
  const std::string_view s(shortest, static_cast<size_t>(r.ptr - shortest));
  const std::string_view mantissa = s.substr(0, s.find('e'));
  const double back = std::strtod(text.c_str(), nullptr);
  if (SignificantDigits(mantissa) <= 7) {
    FUZZ_CHECK(static_cast<float>(back) == value);
  } else {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(double{value}))) - 6);
    FUZZ_CHECK(std::fabs(back - double{value}) <= unit * 0.5000001);
  }
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view key = FuzzInput(data, size);

  std::string item = "kept";
  AppendTargetItem(key, &item);
  float speed = 0;
  double read = 0;
  const bool has = TargetSpeedOfKey(key, &speed);
  const bool number = vb::CDbl(key, &read) == vb::ConvertResult::kOk;
  FUZZ_CHECK(!has || number);
  if (number) {
    const float want = static_cast<float>(read / 100000.0);
    FUZZ_CHECK(has == std::isfinite(want));
    if (has) FUZZ_CHECK(speed == want || (std::isnan(speed) && std::isnan(want)));
  }
  FUZZ_CHECK(item.compare(0, 4, "kept") == 0);
  if (!has) {
    FUZZ_CHECK(item == "kept");
  } else {
    CheckText(speed, item.substr(4));
  }

  if (size >= 4) {
    float bits;
    std::memcpy(&bits, data, sizeof(bits));
    std::string text;
    AppendSingleText(bits, &text);
    if (std::isfinite(bits)) {
      CheckText(bits, text);
    } else {
      FUZZ_CHECK(text.empty());
    }
  }
  return 0;
}
