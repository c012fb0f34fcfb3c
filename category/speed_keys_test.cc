/*
 * Checks the three run keys against a table of hand-built records, then the formatting of a bare
 * speed. Each record is blank except for the four fields the keys read, and an expected nullopt
 * means that the key must fail.
 */
#include "category/speed_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// Each text must have exactly its field's width (2, 4, 4 and 3), since replace would otherwise
// change the record's length and shift what follows.
std::string RunOf(std::string_view track, std::string_view distance, std::string_view run_time,
                  std::string_view last3f) {
  std::string r(kExpandedRunRecordLength, ' ');
  r.replace(ex::kTrackCode.offset, 2, track);
  r.replace(ex::kDistance.offset, 4, distance);
  r.replace(ex::kRunTime.offset, 4, run_time);
  r.replace(ex::kLast3fTime.offset, 3, last3f);
  return r;
}

TEST(SpeedKeysTest, WorkedExamplesAndSinglePrecision) {
  struct Case {
    const char* what;
    std::string run;
    CalcResult agari, pace, soha;
  };
  // In the first row 1:34.5 is 945 tenths; less 345 that leaves 600 for 1000 m, so the pace is 60
  // km/h. The row with track code 1a has a final time of 000 to show that the code is checked
  // before the zero shortcut.
  const Case kCases[] = {
      {"turf 1600 m in 1:34.5, last 3F 34.5", RunOf("10", "1600", "1345", "345"), "6260869",
       "6000000", "6095238"},
      {"steeplechase: the final section is 200 m", RunOf("51", "3000", "3000", "130"), "5538461",
       "6035928", "6000000"},
      // 21600 / 303 in single precision is 71.28713, in double 71.2871287...
      {"single precision decides the last digit", RunOf("10", "1200", "1006", "303"), "7128713",
       "7128713", "7128713"},
      {"1200 m in 1:00.8", RunOf("23", "1200", "1008", "345"), "6260869", "8212927", "7105262"},
      {"no final-section time", RunOf("10", "1600", "1345", "   "), "       ", "       ",
       "6095238"},
      {"a final-section time of 0", RunOf("10", "1600", "1345", "000"), "0000000", "0000000",
       "6095238"},
      {"no race time", RunOf("10", "1600", "    ", "345"), "6260869", std::nullopt, "0000000"},
      // A negative speed keeps the last seven characters of its number.
      {"a race time of 0", RunOf("10", "1600", "0000", "345"), "6260869", "-434783", "0000000"},
      {"T equal to a divides by zero", RunOf("10", "1600", "0345", "345"), "6260869", std::nullopt,
       "6695651"},
      {"a track code that is no number", RunOf("1a", "1600", "1345", "000"), std::nullopt,
       std::nullopt, "6095238"},
      {"a time that is no number", RunOf("10", "1600", "13a5", "3x5"), std::nullopt, std::nullopt,
       std::nullopt},
      {"100 km/h and more lose their leading digit", RunOf("10", "1600", "0500", "150"), "4400000",
       "0285714", "1520000"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(AgariKey(c.run), c.agari) << c.what;
    EXPECT_EQ(PaceKey(c.run), c.pace) << c.what;
    EXPECT_EQ(SohaKey(c.run), c.soha) << c.what;
  }
}

// 105.5 becomes 20550000 and loses its first digit; -1 becomes 9900000, already seven characters,
// so nothing is cut.
TEST(SpeedKeysTest, KeyOfASpeed) {
  EXPECT_EQ(SpeedKeyOf(0), "0000000");
  EXPECT_EQ(SpeedKeyOf(105.5f), "0550000");
  EXPECT_EQ(SpeedKeyOf(-1.0f), "9900000");  // below 10000000: its last seven characters
}

}  // namespace
}  // namespace orvan
