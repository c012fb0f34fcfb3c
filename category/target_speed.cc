#include "category/target_speed.h"

#include <charconv>
#include <cmath>

#include "common/vb_convert.h"

namespace orvan {

namespace {

constexpr int kMaxDigits = 7;

// The digits (no trailing zeros) and the decimal exponent of the first one
// of a value in to_chars' scientific form "-d.ddde+XX".
struct Decimal {
  bool negative = false;
  char digits[kMaxDigits + 12] = {};
  int count = 0;
  int exponent = 0;
};

Decimal Parse(const char* begin, const char* end) {
  Decimal d;
  const char* p = begin;
  if (p < end && *p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.' && d.count < static_cast<int>(sizeof(d.digits))) d.digits[d.count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p + 1 < end && p[1] == '+' ? 1 : 0), end, exponent);
  d.exponent = exponent;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

}  // namespace

bool TargetSpeedOfKey(std::string_view key, float* speed) {
  double value = 0;
  if (vb::CDbl(key, &value) != vb::ConvertResult::kOk) return false;
  const float f = static_cast<float>(value / 100000.0);
  if (!std::isfinite(f)) return false;
  *speed = f;
  return true;
}

void AppendSingleText(float value, std::string* out) {
  if (!std::isfinite(value)) return;
  if (value == 0) {  // -0 too
    out->push_back('0');
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
  Decimal d = Parse(buf, r.ptr);
  if (d.count > kMaxDigits) {
    r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, kMaxDigits - 1);
    d = Parse(buf, r.ptr);
  }
  if (d.negative) out->push_back('-');
  if (d.exponent < 0) {
    out->append("0.");
    out->append(static_cast<size_t>(-d.exponent - 1), '0');
    out->append(d.digits, static_cast<size_t>(d.count));
    return;
  }
  const int whole = d.exponent + 1;  // digits before the point
  if (d.count <= whole) {
    out->append(d.digits, static_cast<size_t>(d.count));
    out->append(static_cast<size_t>(whole - d.count), '0');
    return;
  }
  out->append(d.digits, static_cast<size_t>(whole));
  out->push_back('.');
  out->append(d.digits + whole, static_cast<size_t>(d.count - whole));
}

// Seven digits: the key over 100000 written out digit for digit. Every
// seven-digit key's single reads back from that text, so it is the
// shortest one (the tests hold it against the general path).
char* PutSevenDigitTarget(std::string_view key, char* out) {
  if (key.size() != 7) return nullptr;
  for (char c : key) {
    if (c < '0' || c > '9') return nullptr;
  }
  if (key[0] != '0') *out++ = key[0];
  *out++ = key[1];
  size_t end = 7;
  while (end > 2 && key[end - 1] == '0') --end;
  if (end > 2) {
    *out++ = '.';
    for (size_t i = 2; i < end; ++i) *out++ = key[i];
  }
  return out;
}

void AppendTargetItem(std::string_view key, std::string* out) {
  char text[9];
  if (const char* end = PutSevenDigitTarget(key, text)) {
    out->append(text, static_cast<size_t>(end - text));
    return;
  }
  float speed = 0;
  if (TargetSpeedOfKey(key, &speed)) AppendSingleText(speed, out);
}

}  // namespace orvan
