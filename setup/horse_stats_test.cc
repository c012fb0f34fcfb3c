/*
 * Checks the horse statistics formats byte for byte, on made-up records and on hand-picked
 * numbers. The block and status tests start from NumberedHorse, whose fields hold their own
 * numbers, send it through the writers or FormHorseStatBlock, and compare the result with text or
 * items worked out separately. The HorseStatsTest fixture supplies a temporary directory, and its
 * Write helper returns the finished file's bytes. Reading is checked by feeding such bytes to
 * ReadStatItems, whose reader keeps its place between calls. The encodings are tested alone first,
 * then at their offsets inside the 228-byte rate record.
 */
#include "setup/horse_stats.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/buffered_writer.h"

namespace orvan {
namespace {

// v must be non-negative and fit in width digits, since the count of zeros is an unsigned
// difference that would wrap. Digits(7, 3) adds two zeros and gives "007".
std::string Digits(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

// Replaces as many bytes as text has, so the record keeps its length and later offsets stay valid.
// The text must end within the record, or the record would grow.
void Put(std::string* rec, size_t offset, std::string_view text) {
  rec->replace(offset, text.size(), text);
}

// A horse master record whose 166 placing and running-style counts (the
// 3-byte fields from offset 1106 to 1603) each hold their own field number
// m = 0..165, so any slip of an offset shows in the block.
std::string NumberedHorse() {
  std::string rec(kStatHorseMasterLength, ' ');
  Put(&rec, 0, "UM7");
  Put(&rec, 11, "2019100001");
  Put(&rec, 21, "1");
  // The last field, m = 165, starts at 1106 + 495 = 1601 and ends at 1603, right before the
  // registered race count at 1604.
  for (int m = 0; m < 166; ++m) Put(&rec, 1106 + 3 * static_cast<size_t>(m), Digits(m, 3));
  Put(&rec, 1052, "111111111");  // main prize, flat
  Put(&rec, 1061, "222222222");  // main prize, steeplechase
  // One earned total is above 0 and the other is 0, so the two earner flags differ and a swap of
  // them would show.
  Put(&rec, 1088, "000012345");  // earned prize, flat
  Put(&rec, 1097, "000000000");  // earned prize, steeplechase
  Put(&rec, 1604, "012");        // registered races
  Put(&rec, 1607, "\r\n");
  return rec;
}

class HorseStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_hs_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in tmpl itself, so dir_ may be taken from tmpl only after this
    // call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // Runs fn on a writer for the named file and returns the bytes read back from disk. The file is
  // opened for appending, so each call in a test needs its own name. The checks are EXPECT because
  // gtest's ASSERT macros cannot stand in a function that returns a value.
  template <typename Fn>
  std::string Write(const std::string& name, Fn fn) {
    std::unique_ptr<BufferedWriter> out;
    EXPECT_TRUE(BufferedWriter::Open(FileSystem::Default(), P(name), OpenMode::kAppend, &out).ok());
    TextFileWriter w(out.get());
    fn(&w);
    // The close must come before the read, as bytes may still sit in the writer's buffer.
    EXPECT_TRUE(out->Close().ok());
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(P(name), &s).ok());
    return s;
  }

  std::string dir_;
};

TEST(SixDigitRateTest, GoesThroughASinglePrecisionQuotient) {
  struct Case {
    int64_t p, q;
    const char* want;
  };
  // 7/10 in single precision is about 0.69999999, and times 100,000 that is 69999.9988, cut to
  // 69999. The product must therefore be kept wider than single precision, where it would round to
  // 70000. 2/3 gives 066666 and not 066667, which shows cutting instead of rounding, while 3/4 is
  // exact. A q of 0 gives zeros even when p is 5.
  const Case kCases[] = {
      {7, 10, "069999"},    {12, 25, "047999"},     {29, 100, "028999"}, {3, 4, "075000"},
      {1, 3, "033333"},     {2, 3, "066666"},       {1, 1, "100000"},    {3, 3, "100000"},
      {0, 5, "000000"},     {5, 0, "000000"},       {0, 0, "000000"},    {1, 100000, "000000"},
      {1, 50000, "000001"}, {5994, 5994, "100000"},
  };
  for (const Case& c : kCases) EXPECT_EQ(SixDigitRate(c.p, c.q), c.want) << c.p << "/" << c.q;
}

TEST(EncodingsTest, CountsAndAmountsKeepTheirLastDigits) {
  const std::pair<int64_t, const char*> kCounts[] = {{0, "000000"},
                                                     {5994, "005994"},
                                                     {999999, "999999"},
                                                     {1000000, "000000"},
                                                     {1234567, "234567"}};
  for (const auto& [n, want] : kCounts) EXPECT_EQ(SixDigitCount(n), want) << n;
  const std::pair<int64_t, const char*> kAmounts[] = {
      {0, "000000000"},          {12345, "000012345"},      {999999999, "999999999"},
      {1000000005, "000000005"}, {2000000000, "000000000"}, {2147483647, "147483647"},
      {1147483648, "147483648"}};
  for (const auto& [n, want] : kAmounts) EXPECT_EQ(NineDigitAmount(n), want) << n;
}

TEST(EncodingsTest, RunningStyleCodeComparesBackToFront) {
  struct Case {
    int64_t s1, s2, s3, s4;
    const char* want;
  };
  // "1000" and "0000" are different results: 2 over 6 floors to 0 but there are front runs, so the
  // leading 1 stays. 4 over 1 reaches the cap exactly and 18 over 1 is cut to it, and both give
  // "1400".
  const Case kCases[] = {
      {0, 0, 5, 3, "0000  "},                          // no front runs: 0000 whatever the back
      {0, 0, 0, 0, "0000  "}, {2, 1, 3, 4, "1200  "},  // 7 over 3
      {1, 0, 9, 9, "1400  "},                          // 18, capped at 4
      {3, 3, 1, 1, "1000  "},                          // 2 over 6
      {1, 2, 9, 0, "1300  "},                          // exactly 3
      {1, 1, 2, 0, "1100  "}, {1, 0, 4, 0, "1400  "},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RunningStyleCode(c.s1, c.s2, c.s3, c.s4), c.want)
        << c.s1 << "," << c.s2 << "," << c.s3 << "," << c.s4;
  }
}

TEST_F(HorseStatsTest, BlockTakesEveryFieldFromItsOffset) {
  const std::string horse = NumberedHorse();
  std::string bytes = Write("blk.dat", [&](TextFileWriter* w) { WriteHorseStatBlock(w, horse); });

  // Lines 1-25 hold fields 12..161 in order, line 26 the running-style
  // fields 162..165 and the main prizes, lines 27 and 28 fields 0..11.
  std::vector<std::string> item(kStatItemCount + 1);
  // t1 is field 12 and t154 is field 165, the last one; fields 0 to 11 come later, as t157 to
  // t168.
  for (int k = 1; k <= 154; ++k) item[k] = Digits(k + 11, 3);
  item[155] = "111111111";
  item[156] = "222222222";
  for (int k = 157; k <= 168; ++k) item[k] = Digits(k - 157, 3);
  const char* line29[] = {"000", "000", "001", "000", "000012345", "000000000"};
  for (int c = 0; c < 6; ++c) item[169 + c] = line29[c];
  std::string want;
  for (int line = 1; line <= kStatBlockLines; ++line) {
    for (int c = 0; c < 6; ++c) {
      want += (c ? ",\"" : "\"") + item[6 * line - 5 + c] + "\"";
    }
    want += "\r\n";
  }
  EXPECT_EQ(bytes, want);
}

TEST_F(HorseStatsTest, LineTwentyNineIsAlwaysWritten) {
  struct Case {
    const char* flat;
    const char* steeple;
    const char* want;
  };
  const Case kCases[] = {
      {"000012345", "000000000", "\"000\",\"000\",\"001\",\"000\",\"000012345\",\"000000000\"\r\n"},
      {"000000000", "000000005", "\"000\",\"000\",\"000\",\"001\",\"000000000\",\"000000005\"\r\n"},
      // Totals that do not read as above 0 give "000", not a missing line.
      {"-00000005", "         ", "\"000\",\"000\",\"000\",\"000\",\"-00000005\",\"         \"\r\n"},
      {"abcdefghi", "00000000x", "\"000\",\"000\",\"000\",\"000\",\"abcdefghi\",\"00000000x\"\r\n"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    std::string horse = NumberedHorse();
    Put(&horse, 1088, c.flat);
    Put(&horse, 1097, c.steeple);
    // A new name for each case keeps its block from being appended to the one before.
    std::string name = "b" + std::to_string(n++) + ".dat";
    std::string bytes = Write(name, [&](TextFileWriter* w) { WriteHorseStatBlock(w, horse); });
    size_t lines = 0;
    for (size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2)) {
      ++lines;
    }
    EXPECT_EQ(lines, 29u) << c.flat;
    size_t last = bytes.rfind("\r\n", bytes.size() - 3);
    EXPECT_EQ(bytes.substr(last + 2), c.want) << c.flat;
  }
}

TEST_F(HorseStatsTest, ItemsReadBackAsTheyWereFormed) {
  std::string first = NumberedHorse();
  // Every byte is the character 0, so the numbers read as 0 and both earner flags are "000". The
  // expected items are therefore a zeroed StatItems.
  std::string second(kStatHorseMasterLength, '0');  // a horse without runs
  Write("blocks.dat", [&](TextFileWriter* w) {
    WriteHorseStatBlock(w, first);
    WriteHorseStatBlock(w, second);
  });
  std::string padded;
  StatItems want_first = StatItemsOf(FormHorseStatBlock(first, &padded));
  EXPECT_EQ(want_first[0], 12);           // t1
  EXPECT_EQ(want_first[154], 111111111);  // t155
  EXPECT_EQ(want_first[156], 0);          // t157 = field 0
  EXPECT_EQ(want_first[170], 1);          // t171, the flat earner flag
  EXPECT_EQ(want_first[172], 12345);      // t173

  TextFileReader r;
  ASSERT_TRUE(r.Open(FileSystem::Default(), P("blocks.dat")).ok());
  StatItems got;
  ASSERT_TRUE(ReadStatItems(&r, &got).ok());
  EXPECT_EQ(got, want_first);
  // The second call goes on where the first stopped. It meets the second horse's t1 only if the
  // first call took exactly 174 items.
  ASSERT_TRUE(ReadStatItems(&r, &got).ok());
  EXPECT_EQ(got, StatItems{});
  EXPECT_TRUE(r.AtEnd());
  Status s = ReadStatItems(&r, &got);
  EXPECT_EQ(s.code(), Status::Code::kCorruption);
  EXPECT_EQ(s.file(), P("blocks.dat"));
}

TEST_F(HorseStatsTest, APartlyReadableBlockKeepsTheItemsBeforeTheEnd) {
  TextFileReader r;
  r.Reset("\"001\",\"002\",\"003\"\r\n", "HAHA/x.dat");
  StatItems got;
  // The 9s show that the items after the failure are set to 0 and not just left alone.
  got.fill(9);
  EXPECT_FALSE(ReadStatItems(&r, &got).ok());
  StatItems want{};
  want[0] = 1;
  want[1] = 2;
  want[2] = 3;
  EXPECT_EQ(got, want);
}

TEST_F(HorseStatsTest, ShortRecordsReadAsBlankPadded) {
  // The cut keeps t1, field 12 at offset 1142, but drops the race count at 1604, so the status is
  // the flag and three blanks.
  std::string horse = NumberedHorse().substr(0, 1500);
  // padded must live as long as block, whose views point into it for a short record.
  std::string padded;
  HorseStatBlock block = FormHorseStatBlock(horse, &padded);
  EXPECT_EQ(block.items[0], "012");
  EXPECT_EQ(block.items[150], "   ");  // t151 at offset 1592, beyond the bytes
  EXPECT_EQ(HorseStatus(horse), "1   ");
}

TEST_F(HorseStatsTest, StatusEntriesAndTotals) {
  std::string status = Write("KETTOMASSHO.dat",
                             [](TextFileWriter* w) { WriteHorseStatusEntry(w, NumberedHorse()); });
  EXPECT_EQ(status, "\"2019100001\",\"1012\"\r\n");

  StatItems t{};
  for (int k = 0; k < kStatItemCount; ++k) t[static_cast<size_t>(k)] = k * 1000;
  // A negative last item checks that the minus sign survives both writing and reading back.
  t[173] = -5;
  std::string totals = Write("totals.dat", [&](TextFileWriter* w) { WriteHorseStatTotals(w, t); });
  EXPECT_EQ(totals.substr(0, 15), "0\r\n1000\r\n2000\r\n");
  // The leading CR LF in the expected text makes sure that 172000 is a whole line and not the end
  // of a longer number.
  EXPECT_EQ(totals.substr(totals.size() - 14), "\r\n172000\r\n-5\r\n");
  TextFileReader r;
  r.Reset(totals, "totals.dat");
  StatItems back;
  ASSERT_TRUE(ReadStatItems(&r, &back).ok());
  EXPECT_EQ(back, t);
}

// Item values for BuildHorseRateRecord, tk at index k - 1.
struct Items {
  StatItems t{};
  // first is an item number counted from 1: Set(37, ...) with six values fills t37 to t42, indexes
  // 36 to 41. Nothing checks the range, so the values must end by t174. Returning *this lets calls
  // be chained.
  Items& Set(int first, std::initializer_list<int32_t> values) {
    int k = first;
    for (int32_t v : values) t[static_cast<size_t>(k++ - 1)] = v;
    return *this;
  }
};

TEST(HorseRateRecordTest, AHorseWithoutRunsHasZeroRates) {
  std::string rec = BuildHorseRateRecord("12345", StatItems{});
  ASSERT_EQ(rec.size(), kHorseRateRecordLength);
  std::string want = "12345     ";
  // With the 10-byte number and the 8 bytes at the end, the lengths add up to 10 + 24 + 36 + 150 +
  // 8 = 228.
  want += std::string(4 * 6, '0') + std::string(4 * 9, '0') + std::string(25 * 6, '0');
  want += "0000  \r\n";
  EXPECT_EQ(rec, want);
}

TEST(HorseRateRecordTest, FieldsStandAtTheirOffsets) {
  Items it;
  // Group g starts at item 6g - 5 and its rate stands at offset 70 + 6(g - 1), so group 7 is t37
  // and offset 106. The rate is the first three items over the sum of all six, here 3 of 4.
  it.Set(1, {1, 2, 0, 0, 0, 1})        // group 1: 3 of 4
      .Set(37, {7, 0, 0, 0, 0, 3})     // group 7, steeplechase: 7 of 10
      .Set(145, {1, 0, 0, 0, 0, 0})    // group 25: 1 of 1
      .Set(151, {2, 1, 3, 4, 123, 0})  // running style, main prizes
      .Set(157, {1, 1, 1, 1, 0, 0})    // overall: 3 of 4
      .Set(163, {0, 0, 0, 0, 0, 0})    // no JRA runs
      .Set(169, {0, 0, 1, 0, 1000000005, 999999999});
  // The number is three bytes too long on purpose: it must be cut to 10 so that the rate at offset
  // 10 is not moved.
  std::string rec = BuildHorseRateRecord("2019100001XYZ", it.t);
  ASSERT_EQ(rec.size(), kHorseRateRecordLength);
  struct Field {
    size_t offset;
    const char* want;
  };
  const Field kFields[] = {
      {0, "2019100001"}, {10, "075000"},    {16, "000000"},    {22, "000000"},
      {28, "000010"},    {34, "000000123"}, {43, "000000000"}, {52, "000000005"},
      {61, "999999999"}, {70, "075000"},    {76, "000000"},    {106, "069999"},
      {112, "000000"},   {214, "100000"},   {220, "1200  "},   {226, "\r\n"},
  };
  for (const Field& f : kFields) {
    EXPECT_EQ(rec.substr(f.offset, std::string_view(f.want).size()), f.want)
        << "offset " << f.offset;
  }
}

TEST(HorseRateRecordTest, EqualsTheRecordOfTheItemsReadBack) {
  // Building from the items just formed gives what reading the block back
  // would give.
  std::string horse = NumberedHorse();
  std::string padded;
  HorseStatBlock block = FormHorseStatBlock(horse, &padded);
  std::string text;
  for (int line = 0; line < kStatBlockLines; ++line) {
    // items is one contiguous array, so i[0] to i[5] are the six items of this line, counted from
    // 0.
    const std::string_view* i = &block.items[static_cast<size_t>(6 * line)];
    AppendTextLine(&text, {i[0], i[1], i[2], i[3], i[4], i[5]});
  }
  TextFileReader r;
  r.Reset(text, "KYOSOBA/2019100001.dat");
  StatItems read_back;
  ASSERT_TRUE(ReadStatItems(&r, &read_back).ok());
  EXPECT_EQ(BuildHorseRateRecord("2019100001", StatItemsOf(block)),
            BuildHorseRateRecord("2019100001", read_back));
}

}  // namespace
}  // namespace orvan
