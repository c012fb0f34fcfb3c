/*
 * Checks the conversions against tables of texts paired with the result each must give. The
 * conversions that fill a 32-bit target share one row type and one helper, which also checks that
 * a failure leaves the target alone; the other functions are compared directly. The tests share no
 * state, so their order does not matter. Rows on an exact half or just either side of a limit are
 * the ones that catch a change in rounding or range checks.
 */
#include "common/vb_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvan {
namespace vb {
namespace {

TEST(ValTest, TakesTheLeadingNumberAndIgnoresBlanks) {
  struct Case {
    std::string text;
    double want;
  };
  // Blanks vanish before the number is read, so "- 5" gives -5, while the strict conversions
  // reject "1 2". Reading stops at the first character that cannot continue the number: "3.4.5"
  // ends at its second point and gives 3.4. The last two rows are too small for a double and must
  // give 0.
  const Case kCases[] = {
      {"", 0},
      {"123", 123},
      {"000012345", 12345},
      {"  12 3 ", 123},  // blanks inside a number do not count
      {"\t7\n", 7},
      {"12abc", 12},
      {"abc", 0},
      {"   ", 0},
      {"-5", -5},
      {"- 5", -5},
      {"+5", 5},
      {"--5", 0},
      {"-", 0},
      {".", 0},
      {"1.5", 1.5},
      {".5", 0.5},
      {"3.4.5", 3.4},
      {"1e3", 1000},
      {"1D2", 100},
      {"2E-1", 0.2},
      {"1e", 1},  // an exponent without digits is not part of the number
      {"1e+x", 1},
      {"1,000", 1},
      {"\x82\x50", 0},  // a full-width digit is no digit
      {"12345678901234567890", 12345678901234567890.0},
      {"1e-400", 0},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       0},
  };
  for (const Case& c : kCases) EXPECT_DOUBLE_EQ(Val(c.text), c.want) << "[" << c.text << "]";
  // Compared exactly, because EXPECT_DOUBLE_EQ allows a few units in the last place and would take
  // the largest finite double for infinity.
  EXPECT_EQ(Val("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Val("-1e400"), -std::numeric_limits<double>::infinity());
}

// A row for a conversion with a 32-bit target; failing rows carry a 0 in value that is not looked
// at.
struct StrictCase {
  std::string text;
  ConvertResult result;
  int32_t value;  // when kOk
};

void ExpectStrict(ConvertResult (*convert)(std::string_view, int32_t*), const StrictCase& c) {
  // No row expects -777, so a kOk that never wrote the target is caught as well as a failure that
  // did.
  int32_t v = -777;
  EXPECT_EQ(convert(c.text, &v), c.result) << "[" << c.text << "]";
  if (c.result == ConvertResult::kOk) {
    EXPECT_EQ(v, c.value) << "[" << c.text << "]";
  } else {
    EXPECT_EQ(v, -777) << "a failed conversion leaves the target alone: [" << c.text << "]";
  }
}

TEST(CIntTest, ConvertsStrictlyToSixteenBits) {
  const ConvertResult ok = ConvertResult::kOk;
  const ConvertResult nan = ConvertResult::kNotANumber;
  const ConvertResult over = ConvertResult::kOverflow;
  // The range applies after rounding: 32767.5 lies halfway between 32767 and 32768, goes to the
  // even 32768 and overflows, while -32768.5 goes to the even -32768 and fits. Twenty digits are
  // still a number, so they give kOverflow, not kNotANumber.
  const StrictCase kCases[] = {
      {"123", ok, 123},       {"007", ok, 7},         {" 12 ", ok, 12},
      {"\t-3\t", ok, -3},     {"+7", ok, 7},          {"1e3", ok, 1000},
      {"2.5", ok, 2},  // halves go to the even neighbour
      {"3.5", ok, 4},         {"-2.5", ok, -2},       {"-3.5", ok, -4},
      {"2.51", ok, 3},        {".5", ok, 0},          {"32767", ok, 32767},
      {"32767.4", ok, 32767}, {"32767.5", over, 0},  // rounds to 32768
      {"32768", over, 0},     {"-32768", ok, -32768}, {"-32768.5", ok, -32768},
      {"-32769", over, 0},    {"1e5", over, 0},       {"99999999999999999999", over, 0},
      {"", nan, 0},           {"   ", nan, 0},        {"abc", nan, 0},
      {"12a", nan, 0},        {"1 2", nan, 0},        {"-", nan, 0},
      {".", nan, 0},          {"1e", nan, 0},         {"1,000", nan, 0},
      {"&H10", nan, 0},       {"\x82\x50", nan, 0},
  };
  for (const StrictCase& c : kCases) ExpectStrict(&CInt, c);
}

TEST(CLngTest, ConvertsStrictlyToThirtyTwoBits) {
  const ConvertResult ok = ConvertResult::kOk;
  const ConvertResult nan = ConvertResult::kNotANumber;
  const ConvertResult over = ConvertResult::kOverflow;
  // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit a
  // 32-bit int before the minus applies.
  const StrictCase kCases[] = {
      {"32768", ok, 32768},
      {"000012345", ok, 12345},
      {"999999999", ok, 999999999},
      {"2147483647", ok, 2147483647},
      {"2147483647.5", over, 0},
      {"2147483648", over, 0},
      {"-2147483648", ok, -2147483647 - 1},
      {"-2147483649", over, 0},
      {"4.5", ok, 4},
      {"         ", nan, 0},
      {"12 34", nan, 0},
  };
  for (const StrictCase& c : kCases) ExpectStrict(&CLng, c);
}

TEST(CSngCDblTest, ConvertStrictlyWithoutRounding) {
  struct Case {
    const char* text;
    ConvertResult result;
    double value;
  };
  const ConvertResult ok = ConvertResult::kOk;
  const ConvertResult nan = ConvertResult::kNotANumber;
  const ConvertResult over = ConvertResult::kOverflow;
  // The texts of the single-precision column are also the double ones,
  // except where the types differ.
  const Case kSingle[] = {
      {"345", ok, 345},   {" 0.1 ", ok, static_cast<float>(0.1)},
      {"-2.5", ok, -2.5}, {"1e38", ok, static_cast<float>(1e38)},
      {"1e39", over, 0},  // beyond the largest single
      {"", nan, 0},       {"   ", nan, 0},
      {"12a", nan, 0},    {"1 2", nan, 0},
  };
  for (const Case& c : kSingle) {
    float f = -7;
    EXPECT_EQ(CSng(c.text, &f), c.result) << c.text;
    // On failure the target must still hold the -7 it started with.
    float want = c.result == ok ? static_cast<float>(c.value) : -7.0f;
    EXPECT_EQ(f, want) << c.text;
  }
  double d = -7;
  EXPECT_EQ(CDbl("1e39", &d), ok);
  // The value that overflowed CSng fits a double. The exact comparison with 0.1 below would also
  // fail if the value had passed through a float.
  EXPECT_EQ(d, 1e39);
  EXPECT_EQ(CDbl(" 0.1", &d), ok);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(CDbl("1e999", &d), over);
  EXPECT_EQ(CDbl("abc", &d), nan);
}

TEST(ValToLongTest, RoundsTheLenientValue) {
  // Texts that CInt and CLng refuse succeed here: "7.5x" reads as 7.5 and rounds to the even 8,
  // and blanks give 0. For "1e400" Val gives infinity, which must end as kOverflow.
  const StrictCase kCases[] = {
      {"000012345", ConvertResult::kOk, 12345},
      {"   ", ConvertResult::kOk, 0},
      {"abc", ConvertResult::kOk, 0},
      {"2.5", ConvertResult::kOk, 2},
      {"7.5x", ConvertResult::kOk, 8},
      {"-001", ConvertResult::kOk, -1},
      {"2147483647", ConvertResult::kOk, 2147483647},
      {"2147483648", ConvertResult::kOverflow, 0},
      {"1e400", ConvertResult::kOverflow, 0},
  };
  for (const StrictCase& c : kCases) ExpectStrict(&ValToLong, c);
}

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  // -0.5 may come back as negative zero, since that compares equal to 0. 1e15 + 0.5 is still exact
  // in a double, so it is a true half and goes to the even 1e15.
  const double kCases[][2] = {{0.5, 0},   {1.5, 2},          {2.5, 2},    {-0.5, 0},
                              {-1.5, -2}, {2.4999, 2},       {2.5001, 3}, {-2.5001, -3},
                              {7, 7},     {1e15 + 0.5, 1e15}};
  for (const auto& c : kCases) EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
}

TEST(StrTest, NonNegativeNumbersGetALeadingBlank) {
  EXPECT_EQ(Str(0), " 0");
  EXPECT_EQ(Str(5), " 5");
  EXPECT_EQ(Str(1000000), " 1000000");
  EXPECT_EQ(Str(-5), "-5");
  // The lowest int64_t has no positive counterpart, so its digits cannot be had by negating it in
  // the same type.
  EXPECT_EQ(Str(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

}  // namespace
}  // namespace vb
}  // namespace orvan
