/*
 * Builds jockey, trainer, breeder and owner statistics records from made-up master records and
 * compares them with the expected bytes. A test makes a master string, writes counts and prizes
 * into it at fields found through the shared layout constants, calls a Build function and checks
 * the result at literal offsets, so a shifted output field shows. The hand-made tables pin exact
 * text, while the randomized test recomputes the record from PlacingCount, SixDigitRate and
 * SixDigitCount. That test cannot notice an error inside those three helpers, which is why literal
 * expectations stand beside it. Tests share no mutable state and can run in any order.
 */
#include "setup/people_stats.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <string>

#include "records/layout.h"
#include "records/offsets.h"
#include "setup/horse_stats.h"
#include "setup/people_test_fixtures.h"

namespace orvan {
namespace {

using people_test::Master;
using people_test::Put;
using people_test::Row;

struct Expected {
  // Offsets and widths are in bytes of the finished record. The width must equal the length of the
  // expected text, since a slice of that width is compared with it whole.
  size_t offset, width;
  std::string_view bytes;
  const char* what;
};

// The entries must be listed in ascending record order, because each offset is compared with the
// end of the entry before. The size assertion comes first and leaves this helper on failure, so
// the slicing below never starts beyond the end of a short record.
void ExpectFields(const std::string& rec, size_t length, std::initializer_list<Expected> fields) {
  ASSERT_EQ(rec.size(), length);
  size_t next = 0;
  for (const Expected& f : fields) {
    EXPECT_EQ(f.offset, next) << f.what;  // the table covers the record without gaps
    EXPECT_EQ(rec.substr(f.offset, f.width), f.bytes) << f.what;
    // Continues from the entry's own offset, not from the running total, so one wrong offset in a
    // table is not reported again for every later field.
    next = f.offset + f.width;
  }
  EXPECT_EQ(next, length);
}

// Finds a band the way SurfacePlacings steps through them: start of the block, then the distance
// table, then band times the row length. Bands 0 to 2 are summed as turf and 3 to 5 as dirt. The
// result spans a whole row, so a caller can write six counts at once or pick one with Element.
StoredField DistanceRow(StoredField block, int band) {
  return block.Inner(jt_block::kDistanceCounts)
      .Element(band, jt_block::kPlacingRowLength)
      .Inner({0, jt_block::kPlacingRowLength});
}

// Rows that differ in every block and band, with the unused rows (flat,
// per-course, the steeplechase row of the two yearly blocks) at 999999 so
// that reading one of them by mistake shows.
void FillJtBlocks(std::string* r, StoredField (*block)(int)) {
  // This loop must run before the single writes below, which replace its filler only where a test
  // value is wanted. The career steeplechase row and both career prizes are filled here and then
  // overwritten.
  for (int k = 0; k < 3; ++k) {
    StoredField b = block(k);
    Put(r, b.Inner(jt_block::kFlatCounts), Row({999999, 999999, 999999, 999999, 999999, 999999}));
    for (int i = 0; i < 20; ++i) {
      Put(r, b.Inner(jt_block::kCourseCounts).Element(i, jt_block::kPlacingRowLength),
          Row({999999, 999999, 999999, 999999, 999999, 999999}));
    }
    // Zeroing all six bands lets the writes below name only the bands that matter; the others add
    // nothing to a surface's sums.
    for (int g = 0; g < 6; ++g) Put(r, DistanceRow(b, g), Row({0, 0, 0, 0, 0, 0}));
    Put(r, b.Inner(jt_block::kSteepleCounts), Row({999999, 999999, 999999, 999999, 999999, 0}));
    Put(r, b.Inner(jt_block::kFlatMainPrize), "111111111");
    Put(r, b.Inner(jt_block::kSteepleMainPrize), "222222222");
  }
  // This year: turf 3 top-3, 2 top-2 of 8; dirt 2, 1 of 8.
  Put(r, DistanceRow(block(0), 0), Row({1, 0, 0, 0, 0, 1}));
  // The three turf rows put one 1st, one 2nd and one 3rd place in different bands, so dropping a
  // band changes a rate. Together they give 3 of 8, or "037500", and 2 of 8, or "025000".
  Put(r, DistanceRow(block(0), 1), Row({0, 1, 0, 0, 0, 0}));
  Put(r, DistanceRow(block(0), 2), Row({0, 0, 1, 0, 0, 4}));
  Put(r, DistanceRow(block(0), 3), Row({0, 0, 0, 0, 0, 4}));
  Put(r, DistanceRow(block(0), 4), Row({1, 0, 0, 0, 0, 0}));
  // The 4th place here counts as a run but not towards the top 3: dirt runs are 4 + 1 + 3 = 8,
  // with 2 in the top 3.
  Put(r, DistanceRow(block(0), 5), Row({0, 0, 1, 1, 0, 1}));
  // Last year: turf 2, 1 of 4; dirt 3, 2 of 4.
  Put(r, DistanceRow(block(1), 1), Row({1, 0, 1, 0, 0, 2}));
  Put(r, DistanceRow(block(1), 5), Row({1, 1, 1, 1, 0, 0}));
  // Career: turf 7, 5 of 10; dirt 1, 1 of 4; steeplechase 2, 1 of 4.
  Put(r, DistanceRow(block(2), 0), Row({3, 2, 2, 1, 0, 2}));
  Put(r, DistanceRow(block(2), 4), Row({1, 0, 0, 0, 0, 3}));
  Put(r, block(2).Inner(jt_block::kSteepleCounts), Row({1, 0, 1, 0, 0, 2}));
  Put(r, block(2).Inner(jt_block::kFlatMainPrize), "123456789");
  // The leading zeros matter: the prize is copied as bytes, and passing it through a number would
  // lose them.
  Put(r, block(2).Inner(jt_block::kSteepleMainPrize), "000000012");
}

TEST(JockeyTrainerStatsRecordTest, FieldByFieldForJockeyAndTrainer) {
  struct Kind {
    const char* name;
    int32_t length;
    StoredField (*block)(int);
  };
  const Kind kinds[] = {
      {"jockey", kJockeyMasterRecordLength, [](int k) { return ks::ResultBlock(k); }},
      {"trainer", kTrainerMasterRecordLength, [](int k) { return ch::ResultBlock(k); }},
  };
  // Both kinds share one table of expected values, since only the master's length and the place of
  // its result blocks differ.
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::string r = Master(kind.length, "KS", "1", "20240105", "01234");
    FillJtBlocks(&r, kind.block);
    ExpectFields(BuildJockeyTrainerStatsRecord(r, kind.block(0).offset),
                 kJockeyTrainerStatsRecordLength,
                 {
                     {0, 5, "01234", "code"},
                     {5, 6, "037500", "this year turf top-3"},
                     {11, 6, "025000", "this year dirt top-3"},
                     {17, 6, "050000", "last year turf top-3"},
                     {23, 6, "075000", "last year dirt top-3"},
                     {29, 6, "069999", "career turf top-3 (7 of 10 in single precision)"},
                     {35, 6, "025000", "career dirt top-3"},
                     {41, 6, "050000", "career steeplechase top-3"},
                     {47, 6, "025000", "this year turf top-2"},
                     {53, 6, "012500", "this year dirt top-2"},
                     {59, 6, "025000", "last year turf top-2"},
                     {65, 6, "050000", "last year dirt top-2"},
                     {71, 6, "050000", "career turf top-2"},
                     {77, 6, "025000", "career dirt top-2"},
                     {83, 6, "025000", "career steeplechase top-2"},
                     {89, 9, "123456789", "career flat main prize as stored"},
                     {98, 9, "000000012", "career steeplechase main prize as stored"},
                     {107, 6, "000014", "career turf and dirt runs"},
                     {113, 6, "000004", "career steeplechase runs"},
                     {119, 2, "\r\n", "line end"},
                 });
  }
}

TEST(JockeyTrainerStatsRecordTest, ZeroRunsAndSumsBeyondSixteenBits) {
  std::string r = Master(kJockeyMasterRecordLength, "KS", "1", "20240105", "00001");
  // The slice of 84 bytes is the fourteen rates of six bytes each. With no runs the divisor is 0,
  // and the rate is written as zeros without dividing.
  std::string empty = BuildJockeyTrainerStatsRecord(r, ks::kThisYearBlock.offset);
  // Blank counts are no numbers and count 0: every rate and count is zero.
  EXPECT_EQ(empty.substr(5, 84), std::string(84, '0'));
  EXPECT_EQ(empty.substr(107, 12), "000000000000");

  // 3 x 20000 career turf wins: the sums pass 32767 and are still formed.
  for (int g = 0; g < 3; ++g) {
    // The career dirt bands stay blank and count 0, so the combined run count is 60000 + 0. All
    // runs are wins, so the ratio is 1, written "100000".
    Put(&r, DistanceRow(ks::kCareerBlock, g), Row({20000, 0, 0, 0, 0, 0}));
  }
  Put(&r, ks::kCareerBlock.Inner(jt_block::kSteepleCounts), Row({0, 0, 0, 0, 0, 40000}));
  std::string big = BuildJockeyTrainerStatsRecord(r, ks::kThisYearBlock.offset);
  EXPECT_EQ(big.substr(29, 6), "100000");
  EXPECT_EQ(big.substr(71, 6), "100000");
  EXPECT_EQ(big.substr(41, 6), "000000");
  EXPECT_EQ(big.substr(107, 6), "060000");
  EXPECT_EQ(big.substr(113, 6), "040000");
}

// The rates and counts of many records with counts of every kind (plain
// digits up to 999999, blanks, signs, fractions, letters) against the sums
// of PlacingCount made here, field by field.
TEST(JockeyTrainerStatsRecordTest, EveryFieldMatchesTheSumsOfTheCounts) {
  // Every entry is six characters long, to fill a count exactly, and holds at least one character
  // that is no digit. A single such count makes AddRowDigits refuse its whole surface, so the
  // plain counts beside it are also read one by one.
  const std::string_view odd[] = {"      ", "  12.5", "-00003", "00001A", "   7  ", "+00009"};
  uint64_t seed = 12345;
  // A fixed seed makes each run produce the same records, so a failing record number can be
  // reproduced. The multiplication wraps in unsigned arithmetic, which is well defined, and the
  // high bits are used because the low bits of such a generator repeat quickly.
  auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % n;
  };
  const int32_t first_block = ks::kThisYearBlock.offset;
  for (int rec = 0; rec < 300; ++rec) {
    SCOPED_TRACE(rec);
    std::string r = Master(kJockeyMasterRecordLength, "KS", "1", "20240105", "01234");
    // sums[block][surface][place]: PlacingCount of the rows of a surface.
    int64_t sums[3][3][6] = {};
    for (int k = 0; k < 3; ++k) {
      const StoredField block = ks::ResultBlock(k);
      for (int row = 0; row < 7; ++row) {
        const StoredField f =
            row < 6 ? DistanceRow(block, row) : block.Inner(jt_block::kSteepleCounts);
        for (int c = 0; c < 6; ++c) {
          // Small counts mostly; now and then a large one or one that is no
          // plain number, in some records only.
          std::string count;
          // In every third record a count has a 1 in 40 chance of being odd and 9 in 40 of being
          // drawn from the full range; elsewhere it is 1 and 9 in 400. The rarer setting leaves
          // many surfaces all plain, so both the digit-wise sum and the fallback are exercised.
          const uint64_t kind = next(rec % 3 == 0 ? 40 : 400);
          if (kind == 0) {
            count = odd[next(std::size(odd))];
          } else {
            char digits[16];
            snprintf(digits, sizeof(digits), "%06d",
                     static_cast<int>(kind < 10 ? next(1000000) : next(30)));
            count = digits;
          }
          Put(&r, f.Element(c, 6), count);
          // Rows 0 to 2 go to turf, 3 to 5 to dirt and row 6 to steeplechase, the order of the
          // Surface values.
          sums[k][row < 3 ? 0 : row < 6 ? 1 : 2][c] += PlacingCount(count);
        }
      }
    }
    // Passing 6 for places gives the runs, since the sixth count is the unplaced one.
    auto top = [&](int k, int surface, int places) {
      int64_t t = 0;
      for (int c = 0; c < places; ++c) t += sums[k][surface][c];
      return t;
    };
    std::string expected = "01234";
    // Pairs of block and surface in record order. The yearly steeplechase pairs are absent because
    // the record has no field for them. The list is walked once for the top-3 rates and again for
    // the top-2 rates.
    const int rates[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};
    for (int places : {3, 2}) {
      for (const auto& [k, surface] : rates) {
        expected += SixDigitRate(top(k, surface, places), top(k, surface, 6));
      }
    }
    expected += std::string(FieldBytes(r, ks::kCareerBlock.Inner(jt_block::kFlatMainPrize)));
    expected += std::string(FieldBytes(r, ks::kCareerBlock.Inner(jt_block::kSteepleMainPrize)));
    expected += SixDigitCount(top(2, 0, 6) + top(2, 1, 6));
    expected += SixDigitCount(top(2, 2, 6));
    expected += "\r\n";
    // Comparing the whole record also catches a field written in the wrong place, and the
    // assertion ends the test at the first record that differs.
    ASSERT_EQ(BuildJockeyTrainerStatsRecord(r, first_block), expected);

    // The breeder record from one of the rows.
    std::string b = Master(kBreederMasterRecordLength, "BR", "1", "20240105", "ABCDEF55");
    // The row can be copied unchanged because both layouts hold six counts of six bytes. Odd
    // counts come along with it, so the breeder path meets them too.
    Put(&b, br::kCareerBlock.Inner(bo_block::kCounts),
        FieldBytes(r, DistanceRow(ks::kCareerBlock, rec % 6)));
    int64_t c[6];
    for (int i = 0; i < 6; ++i) {
      c[i] = PlacingCount(FieldBytes(b, br::kCareerBlock.Inner(bo_block::kCounts).Element(i, 6)));
    }
    const int64_t runs = c[0] + c[1] + c[2] + c[3] + c[4] + c[5];
    const std::string bo = BuildBreederOwnerStatsRecord(b, br::kCareerBlock.offset);
    EXPECT_EQ(bo.substr(6, 12),
              SixDigitRate(c[0] + c[1] + c[2], runs) + SixDigitRate(c[0] + c[1], runs));
    EXPECT_EQ(bo.substr(27, 6), SixDigitCount(runs));
  }
}

// Counts may be negative ("-99999"), and so may the value of a rate or
// count field: a short one keeps its sign in the text, as SixDigitRate and
// SixDigitCount give it.
TEST(JockeyTrainerStatsRecordTest, NegativeValuesKeepTheirSign) {
  std::string r = Master(kJockeyMasterRecordLength, "KS", "1", "20240105", "01234");
  for (int g = 0; g < 6; ++g) Put(&r, DistanceRow(ks::kCareerBlock, g), Row({0, 0, 0, 0, 0, 0}));
  // Career turf runs -1050000; career steeplechase -21 top-3 of 2 runs.
  Put(&r, DistanceRow(ks::kCareerBlock, 0), "-99999-99999-99999-99999-99999-99999");
  Put(&r, DistanceRow(ks::kCareerBlock, 1), "-99999-99999-99999-99999-50010000000");
  // The row sums to -21 + 23 = 2 runs, with -21 in the top 3. The ratio -10.5 scales to -1050000,
  // and adding 1000000 leaves -50000, which is below zero and so takes the path through
  // SixDigitRate.
  Put(&r, ks::kCareerBlock.Inner(jt_block::kSteepleCounts), "-00021000000000000000000000000000023");
  const std::string rec = BuildJockeyTrainerStatsRecord(r, ks::kThisYearBlock.offset);
  EXPECT_EQ(rec.substr(41, 6), "-50000") << "career steeplechase top-3";
  EXPECT_EQ(rec.substr(41, 6), SixDigitRate(-21, 2));
  // The two turf rows add up to -599994 and -450006, so the runs are -1050000 and the field again
  // falls to -50000.
  EXPECT_EQ(rec.substr(107, 6), "-50000") << "career turf and dirt runs";
  EXPECT_EQ(rec.substr(107, 6), SixDigitCount(-1050000));
  EXPECT_EQ(rec.substr(29, 6), SixDigitRate(-599997, -1050000)) << "career turf top-3";
}

// Only "000012" and "999999" are read digit by digit; the other fields go through vb::CLng. A half
// rounds to the even neighbour, so 12.5 gives 12, and a blank between digits or a value beyond 32
// bits gives 0.
TEST(PlacingCountTest, WholeNumbersOrZero) {
  const struct {
    std::string_view field;
    int64_t value;
  } cases[] = {
      {"000012", 12}, {"    12", 12}, {"999999", 999999},        {"  12.5", 12}, {"      ", 0},
      {"00001A", 0},  {"1 2   ", 0},  {"\x82\x50\x82\x51  ", 0}, {"9E+999", 0},  {"-00003", -3},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacingCount(c.field), c.value) << c.field;
}

TEST(BreederOwnerStatsRecordTest, FieldByFieldForBreederAndOwner) {
  struct Kind {
    const char* name;
    int32_t length;
    std::string_view code;
    StoredField this_year, career;
  };
  const Kind kinds[] = {
      {"breeder", kBreederMasterRecordLength, "ABCDEF55", br::kThisYearBlock, br::kCareerBlock},
      {"owner", kOwnerMasterRecordLength, "ABCDEF", bn::kThisYearBlock, bn::kCareerBlock},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::string r = Master(kind.length, "BR", "1", "20240105", kind.code);
    // Filling the yearly block with nines exposes a read from the wrong block: its rates would
    // both differ from the career ones, and its runs would be 54, not 40.
    Put(&r, kind.this_year.Inner(bo_block::kMainPrize), "9999999999");
    Put(&r, kind.this_year.Inner(bo_block::kCounts), Row({9, 9, 9, 9, 9, 9}));
    Put(&r, kind.career.Inner(bo_block::kMainPrize), "1234567890");
    // Top 3 is 4 + 3 + 3 = 10 and top 2 is 7, of 40 runs. In single precision 7/40 lies just below
    // 0.175, so the floor gives 17499, where exact arithmetic would give 17500.
    Put(&r, kind.career.Inner(bo_block::kCounts), Row({4, 3, 3, 5, 5, 20}));
    ExpectFields(BuildBreederOwnerStatsRecord(r, kind.career.offset),
                 kBreederOwnerStatsRecordLength,
                 {
                     {0, 6, "ABCDEF", "code, first six bytes"},
                     {6, 6, "025000", "career top-3 rate (10 of 40)"},
                     {12, 6, "017499", "career top-2 rate (7 of 40 in single precision)"},
                     {18, 9, "123456789", "main prize, tenth byte cut"},
                     {27, 6, "000040", "career runs"},
                     {33, 2, "\r\n", "line end"},
                 });
  }
}

TEST(BreederOwnerStatsRecordTest, NoRunsAndCountsThatAreNoNumbers) {
  std::string r = Master(kOwnerMasterRecordLength, "BN", "1", "20240105", "000042");
  Put(&r, bn::kCareerBlock.Inner(bo_block::kMainPrize), "0000000000");
  Put(&r, bn::kCareerBlock.Inner(bo_block::kCounts), Row({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(BuildBreederOwnerStatsRecord(r, bn::kCareerBlock.offset),
            "000042000000000000000000000000000\r\n");
  // A count that is no number counts 0; the others still count.
  Put(&r, bn::kCareerBlock.Inner(bo_block::kCounts), Row({1, 0, 0, 0, 0, 3}));
  // Replaces the unplaced count of 3, leaving one win in one run. Both rates become "100000"; had
  // the 3 still counted, 1 of 4 would give "025000".
  Put(&r, bn::kCareerBlock.Inner(bo_block::kCounts).Element(5, 6), "  x   ");
  EXPECT_EQ(BuildBreederOwnerStatsRecord(r, bn::kCareerBlock.offset).substr(6, 12), "100000100000");
}

}  // namespace
}  // namespace orvan
