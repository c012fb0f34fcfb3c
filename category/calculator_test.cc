/*
 * Checks the calculator support code on small in-memory inputs, from log codes and text readings
 * to factor record fields. The run cases build whole records with MakeRun, load them into
 * HorseRuns and read them back directly or through a CalcContext. The registry case walks the
 * joined list and checks that both lookups lead back to the same entries.
 */
#include "category/calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "category/factor_record.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// A run whose abnormality code is `abnormal` and whose year field tells the
// run apart.
std::string MakeRun(int j, char abnormal = '0') {
  std::string r(kExpandedRunRecordLength, ' ');
  std::string year = std::to_string(2000 + j);
  // Four digits replace four blanks, so the record keeps its length and the later offsets still
  // hold.
  r.replace(ex::kYear.offset, 4, year);
  r[ex::kAbnormalityCode.offset] = abnormal;
  return r;
}

TEST(LogCodeTest, TenLogTenByNaturalLogarithms) {
  struct Case {
    double x;
    std::optional<int32_t> code;
  };
  // 123 gives about 20.9, floored to 20; 0.5 gives about -3.01, floored to -4 rather than cut to
  // -3.
  const Case kCases[] = {
      {10, 10},
      {100, 20},
      {1000, 29},  // one below 30: the product rounds down
      {10000, 40},
      {1e6, 59},
      {123, 20},
      {0.5, -4},
      {1, 0},
      {0, std::nullopt},  // no logarithm of 0 or less
      {-1, std::nullopt},
      {std::nan(""), std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(LogCode(c.x), c.code) << c.x;
}

TEST(PreviousRunTest, ChosenByRecordNumberAndOneAbnormalityCode) {
  struct Case {
    int32_t pos;
    char abnormal_before;  // abnormality code of record pos - 1
    int32_t previous;
  };
  const Case kCases[] = {
      {1, '0', 0},                            // a first run has none
      {2, '0', 1}, {2, '1', 1},               // at 2 it is record 1 whatever it holds
      {3, '0', 2}, {3, '4', 1}, {5, ' ', 3},  // anything but "0" skips one
  };
  for (const Case& c : kCases) {
    std::string file;
    // Records other than pos - 1 carry '1', which shows that one code alone is tested: at pos 3
    // with '4' before it the answer is record 1, though that run is abnormal too.
    for (int j = 1; j <= 5; ++j) file += MakeRun(j, j == c.pos - 1 ? c.abnormal_before : '1');
    HorseRuns runs(file);
    CalcContext ctx;
    ctx.runs = &runs;
    ctx.pos = c.pos;
    EXPECT_EQ(ctx.PreviousRun(), c.previous) << "pos " << c.pos << " code " << c.abnormal_before;
  }
}

TEST(HorseRunsTest, RandomAccessCountAndBlankPaddedLastRecord) {
  std::string two = MakeRun(1) + MakeRun(2);
  // 2.5 records count 2, a partial third record beyond half counts.
  EXPECT_EQ(HorseRuns(two + std::string(kExpandedRunRecordLength / 2, 'x')).count(), 2);
  // Four extra bytes are far below half a record, so they add nothing to the count.
  HorseRuns runs(two + "2003");
  EXPECT_EQ(runs.count(), 2);
  // 1331 of 1341 bytes round up to a third record, whose last 10 bytes must come from the padding.
  HorseRuns partial(two + std::string(kExpandedRunRecordLength - 10, 'x'));
  ASSERT_EQ(partial.count(), 3);
  EXPECT_EQ(partial.record(3).size(), static_cast<size_t>(kExpandedRunRecordLength));
  EXPECT_EQ(partial.record(3).substr(kExpandedRunRecordLength - 10), std::string(10, ' '));
  EXPECT_EQ(partial.record(2), MakeRun(2));
  EXPECT_EQ(partial.record(4), std::string(kExpandedRunRecordLength, ' '));
}

TEST(ReadingsTest, StrictAndLenient) {
  EXPECT_EQ(AsInt16("32767"), 32767);
  EXPECT_EQ(AsInt16("32768"), std::nullopt);  // outside 16 bits fails
  EXPECT_EQ(AsInt16("  "), std::nullopt);     // blanks are no number
  EXPECT_EQ(AsInt32("20200101"), 20200101);
  EXPECT_EQ(AsSingle("345"), 345.0f);
  EXPECT_EQ(AsSingle("3a"), std::nullopt);
  EXPECT_EQ(ValueOf("  "), 0);
  EXPECT_EQ(ValueOf("12ab"), 12);
  EXPECT_EQ(Int(-0.5), -1);
  EXPECT_EQ(NumberText(7), "7");
  EXPECT_EQ(NumberText(-3), "-3");
}

TEST(FactorRecordTest, FieldsLeftAlignedPaddedAndCut) {
  std::string record = NewFactorRecordBuffer();
  PutFactorField(&record, FactorSlotOf(2).field, "1A");
  PutFactorField(&record, FactorSlotOf(4).field, "123456");
  EXPECT_EQ(FactorFieldText(record, 2), "1A         ");
  EXPECT_EQ(FactorFieldText(record, 4), "1234");  // cut to the width
  // Slot 3 was never put, so it still holds the zero bytes of a new buffer, not blanks.
  EXPECT_EQ(FactorFieldText(record, 3), std::string(9, '\0'));
  EXPECT_EQ(FactorSlotOf(30).field.offset, 193);
}

TEST(RegistryTest, NamesAreUniqueAndLiveCalculatorsAreTheSlotTable) {
  std::set<std::string_view> names;
  for (const CalculatorInfo& c : AllCalculators()) {
    EXPECT_TRUE(names.insert(c.name).second) << "two calculators named " << c.name;
    EXPECT_TRUE(c.slot >= 0 && c.slot <= kFactorSlotCount) << c.name;
    EXPECT_NE(c.fn, nullptr) << c.name;
    // Compares addresses, which works because repeated calls of AllCalculators yield the same
    // list.
    EXPECT_EQ(FindCalculator(c.name), &c);
    if (c.live && c.slot > 0) {
      EXPECT_EQ(c.name, FactorSlotOf(c.slot).calculator) << "slot " << c.slot;
      EXPECT_EQ(LiveCalculator(c.slot), &c) << "slot " << c.slot << " has two live calculators";
    }
  }
  EXPECT_NE(FindCalculator("SohaKey"), nullptr);
  EXPECT_EQ(FindCalculator("NoSuchCalculator"), nullptr);
}

}  // namespace
}  // namespace orvan
