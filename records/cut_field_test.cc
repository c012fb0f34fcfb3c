#include "records/cut_field.h"

#include <climits>
#include <string_view>

#include "gtest/gtest.h"

namespace orvan {
namespace {

struct CutCase {
  int32_t pos;
  int32_t len;
  std::string_view want;
  int32_t want_pos;
};

TEST(CutFieldTest, CutsExistingBytesAndAlwaysAdvances) {
  constexpr std::string_view kBytes = "ABCDEFGH";
  const CutCase cases[] = {
      {1, 3, "ABC", 4},                    // from the first byte
      {4, 5, "DEFGH", 9},                  // ends exactly at the last byte
      {6, 10, "FGH", 16},                  // straddles the end: the bytes that exist
      {9, 2, "", 11},                      // just beyond the end
      {100, 4, "", 104},                   // far beyond
      {3, 0, "", 3},                       // empty width
      {3, -2, "", 1},                      // negative width moves back, cuts nothing
      {0, 3, "AB", 3},                     // position 0: the byte before the record is missing
      {-5, 3, "", -2},                     // wholly before the record
      {INT32_MAX - 1, 10, "", INT32_MAX},  // saturates instead of overflowing
  };
  for (const CutCase& c : cases) {
    int32_t pos = c.pos;
    EXPECT_EQ(CutField(kBytes, &pos, c.len), c.want) << "pos " << c.pos << " len " << c.len;
    EXPECT_EQ(pos, c.want_pos) << "pos " << c.pos << " len " << c.len;
  }
}

TEST(CutFieldTest, KeepsBytesOfASplitTwoByteCharacter) {
  // "馬" in Shift-JIS is 0x94 0x6E; a boundary between its bytes keeps both.
  const std::string_view bytes(
      "A\x94\x6E"
      "B",
      4);
  int32_t pos = 1;
  EXPECT_EQ(CutField(bytes, &pos, 2), std::string_view("A\x94", 2));
  EXPECT_EQ(CutField(bytes, &pos, 2), std::string_view("\x6E"
                                                       "B",
                                                       2));
}

TEST(CutFieldTest, ResultIsAViewIntoTheInput) {
  const std::string_view bytes = "0123456789";
  int32_t pos = 3;
  std::string_view got = CutField(bytes, &pos, 4);
  EXPECT_EQ(got.data(), bytes.data() + 2);
}

}  // namespace
}  // namespace orvan
