// VB-style number conversions that every step uses on field texts.
//
// - Val: the lenient value of a text. Blanks, tabs and line feeds are dropped
//   wherever they stand; then the longest leading decimal number is taken
//   (optional sign, digits, one '.', an exponent E or D with optional sign);
//   a text that does not begin with a number gives 0. Never fails.
// - CInt / CLng: the strict conversion of a text "taken as a number". Blanks
//   and tabs around the number are allowed; the number itself is an optional
//   sign, digits with at most one '.', and an optional exponent. It is rounded
//   to the nearest whole number, a half to the even neighbour (2.5 -> 2,
//   3.5 -> 4, -2.5 -> -2), and must then lie in the target range:
//   CInt -32768..32767 (VB Integer), CLng -2147483648..2147483647 (VB Long).
//   Failures: kNotANumber (empty, blanks only, any other character, "1 2",
//   a sign or '.' alone) and kOverflow (outside the range after rounding).
//   Hexadecimal (&H), thousands separators and full-width digits are not
//   read: the fields of this system hold ASCII decimal digits.
// - CDbl / CSng: the same strict syntax to a double or a single-precision
//   number, without rounding to a whole number.
// - Str: the decimal text of a whole number with a leading blank when it is
//   not negative (" 5", "-5"), as the completion texts show counts.
//
// Texts are bytes; only ASCII bytes take part in a number.
#ifndef ORVAN_COMMON_VB_CONVERT_H_
#define ORVAN_COMMON_VB_CONVERT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace orvan {
namespace vb {

enum class ConvertResult {
  kOk,
  kNotANumber,  // VB "Type mismatch"
  kOverflow,    // VB "Overflow"
};

// Lenient value (VB Val). Values too large for a double give +/-infinity.
double Val(std::string_view text);

// Strict conversion to a 16-bit whole number (VB CInt). On kOk *value is set
// (and lies in -32768..32767); otherwise *value is left unchanged.
ConvertResult CInt(std::string_view text, int32_t* value);

// Strict conversion to a 32-bit whole number (VB CLng). Same rules.
ConvertResult CLng(std::string_view text, int32_t* value);

// Strict conversion to double (VB CDbl) and single precision (VB CSng): the
// syntax of CInt, no rounding to a whole number; kOverflow when the value
// does not fit the type (single: beyond its largest finite value).
ConvertResult CDbl(std::string_view text, double* value);
ConvertResult CSng(std::string_view text, float* value);

// Val of the text rounded to the nearest whole number (half to even), as a
// 32-bit number: the number conversion of items read back from text files.
// kOverflow when the rounded value does not fit; never kNotANumber (a text
// that does not begin with a number gives 0).
ConvertResult ValToLong(std::string_view text, int32_t* value);

// Nearest whole number, a half to the even neighbour (VB's rounding).
double RoundHalfEven(double x);

// " 5", " 0", "-5": VB Str of a whole number.
std::string Str(int64_t n);

}  // namespace vb
}  // namespace orvan

#endif  // ORVAN_COMMON_VB_CONVERT_H_
