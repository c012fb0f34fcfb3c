#include "category/target_speed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvan {
namespace {

std::string TargetOf(std::string_view key) {
  std::string out;
  AppendTargetItem(key, &out);
  return out;
}

TEST(TargetSpeedTest, TextOfAKey) {
  struct Case {
    const char* rule;
    std::string key;
    const char* text;
  };
  const Case kCases[] = {
      {"seven significant digits", "5612345", "56.12345"},
      {"no trailing zeros", "1000000", "10"},
      {"no trailing zeros after the point", "6000000", "60"},
      {"zero", "0000000", "0"},
      {"no exponent for the smallest key", "0000001", "0.00001"},
      {"a leading zero below 1", "0050000", "0.5"},
      {"below 0.001", "0000099", "0.00099"},
      {"the largest key", "9999999", "99.99999"},
      {"single precision: the nearest single reads back as the key", "6260869", "62.60869"},
      {"a negative speed keeps its sign", "-434783", "-4.34783"},
      {"minus zero is zero", "-000000", "0"},
      {"blanks around the number are read", " 12345 ", "0.12345"},
      {"seven blanks: no target", "       ", ""},
      {"NUL characters: no target", std::string(7, '\0'), ""},
      {"no number: no target", "12a4567", ""},
      {"a blank inside: no target", "12 4567", ""},
      {"an exponent is a number", "1E+5   ", "1"},
      {"more than seven digits round to seven", "1.2345678E+5", "1.234568"},
      {"a target too large for a single: no target", "1E+300 ", ""},
      {"large values are written out whole", "1E+30", "10000000000000000000000000"},
  };
  for (const Case& c : kCases) EXPECT_EQ(TargetOf(c.key), c.text) << c.rule << ": " << c.key;
}

TEST(TargetSpeedTest, EveryKeyGivesItsOwnDigits) {
  // A key k is k / 100000 written out: seven digits fit a single here, so
  // the shortest text that reads back is the key's own; the seven-digit
  // keys take a path of their own, which must agree with the single's text.
  // Every 7th key and all of the first 2000.
  for (int k = 0; k <= 9999999; k += (k < 2000 ? 1 : 7)) {
    char key[8];
    std::snprintf(key, sizeof(key), "%07d", k);
    std::string want = std::to_string(k / 100000);
    const int frac = k % 100000;
    if (frac != 0) {
      char digits[8];
      std::snprintf(digits, sizeof(digits), "%05d", frac);
      std::string f(digits);
      f.erase(f.find_last_not_of('0') + 1);
      want += "." + f;
    }
    const std::string got = TargetOf(key);
    ASSERT_EQ(got, want) << key;
    float speed = 0;
    ASSERT_TRUE(TargetSpeedOfKey(key, &speed));
    std::string general;
    AppendSingleText(speed, &general);
    ASSERT_EQ(general, want) << key;
    ASSERT_EQ(std::strtof(got.c_str(), nullptr), static_cast<float>(k / 100000.0)) << key;
  }
}

}  // namespace
}  // namespace orvan
