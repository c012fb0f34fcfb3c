#include "common/vb_convert.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orvan {
namespace vb {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest decimal number at the start of s (sign, digits, one
// '.', exponent with 'E'/'e'/'D'/'d'), 0 when s does not begin with one.
// *mantissa_digits counts the digits before the exponent.
size_t NumberPrefix(std::string_view s, size_t* mantissa_digits) {
  size_t i = 0;
  *mantissa_digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && IsDigit(s[i])) ++i, ++*mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++*mantissa_digits;
  }
  if (*mantissa_digits == 0) return 0;
  // An exponent counts only when digits follow it.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t e = i + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    size_t digits_at = e;
    while (e < s.size() && IsDigit(s[e])) ++e;
    if (e > digits_at) i = e;
  }
  return i;
}

// Parses a number as NumberPrefix found it. from_chars knows neither a '+'
// sign nor a 'D' exponent, so both are mapped first.
double ParseNumber(std::string_view number) {
  char small[64] = {};
  std::string large;
  char* buf = small;
  if (number.size() > sizeof(small)) {
    large.resize(number.size());
    buf = large.data();
  }
  size_t n = 0;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    if (i == 0 && c == '+') continue;
    if (c == 'D' || c == 'd') c = 'e';
    buf[n++] = c;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(buf, buf + n, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large gives infinity, too small gives 0: decide by the decimal
    // exponent of the first significant digit.
    std::string_view s(buf, n);
    bool negative = !s.empty() && s[0] == '-';
    int64_t magnitude = 0;  // digits before the point, less zeros after it
    bool seen_point = false, seen_digit = false;
    size_t i = negative ? 1 : 0;
    for (; i < s.size() && s[i] != 'e'; ++i) {
      if (s[i] == '.') {
        seen_point = true;
      } else if (s[i] != '0' || seen_digit) {
        seen_digit = true;
        if (!seen_point) ++magnitude;
      } else if (seen_point) {
        --magnitude;
      }
    }
    int64_t exponent = 0;
    if (i < s.size()) {
      bool exp_negative = i + 1 < s.size() && s[i + 1] == '-';
      for (size_t k = i + 1; k < s.size(); ++k) {
        if (IsDigit(s[k]) && exponent < 100000) exponent = exponent * 10 + (s[k] - '0');
      }
      if (exp_negative) exponent = -exponent;
    }
    if (magnitude + exponent <= 0) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  return value;
}

// Whole-number fast path: up to 15 plain digits convert exactly.
bool SmallDigits(std::string_view s, double* value) {
  if (s.empty() || s.size() > 15) return false;
  int64_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  *value = static_cast<double>(v);
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number a whole text stands for, blanks and tabs around it allowed.
bool StrictValue(std::string_view text, double* value) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view body = text.substr(b, e - b);
  if (SmallDigits(body, value)) return true;
  size_t digits;
  size_t len = NumberPrefix(body, &digits);
  if (len == 0 || len != body.size()) return false;
  *value = ParseNumber(body);
  return true;
}

ConvertResult Strict(std::string_view text, double lo, double hi, int32_t* value) {
  double v;
  if (!StrictValue(text, &v)) return ConvertResult::kNotANumber;
  double r = RoundHalfEven(v);
  if (!(r >= lo && r <= hi)) return ConvertResult::kOverflow;
  *value = static_cast<int32_t>(r);
  return ConvertResult::kOk;
}

}  // namespace

double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

double Val(std::string_view text) {
  double fast;
  if (SmallDigits(text, &fast)) return fast;
  // Blanks, tabs and line feeds do not count, wherever they stand.
  char small[64] = {};
  std::string large;
  char* buf = small;
  if (text.size() > sizeof(small)) {
    large.resize(text.size());
    buf = large.data();
  }
  size_t n = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    buf[n++] = c;
  }
  std::string_view compact(buf, n);
  size_t digits;
  size_t len = NumberPrefix(compact, &digits);
  if (len == 0) return 0;
  return ParseNumber(compact.substr(0, len));
}

ConvertResult CInt(std::string_view text, int32_t* value) {
  return Strict(text, -32768.0, 32767.0, value);
}

ConvertResult CLng(std::string_view text, int32_t* value) {
  return Strict(text, -2147483648.0, 2147483647.0, value);
}

ConvertResult CDbl(std::string_view text, double* value) {
  double v;
  if (!StrictValue(text, &v)) return ConvertResult::kNotANumber;
  if (!std::isfinite(v)) return ConvertResult::kOverflow;
  *value = v;
  return ConvertResult::kOk;
}

ConvertResult CSng(std::string_view text, float* value) {
  double v;
  if (!StrictValue(text, &v)) return ConvertResult::kNotANumber;
  float f = static_cast<float>(v);
  if (!std::isfinite(f)) return ConvertResult::kOverflow;
  *value = f;
  return ConvertResult::kOk;
}

ConvertResult ValToLong(std::string_view text, int32_t* value) {
  double r = RoundHalfEven(Val(text));
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return ConvertResult::kOverflow;
  *value = static_cast<int32_t>(r);
  return ConvertResult::kOk;
}

std::string Str(int64_t n) {
  std::string s = std::to_string(n);
  if (n >= 0) s.insert(s.begin(), ' ');
  return s;
}

}  // namespace vb
}  // namespace orvan
