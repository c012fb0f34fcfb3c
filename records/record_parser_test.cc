#include "records/record_parser.h"

#include <random>
#include <string>

#include "gtest/gtest.h"
#include "records/offsets.h"

namespace orvan {
namespace {

constexpr RecordType kAllTypes[] = {
    RecordType::kRA, RecordType::kSE, RecordType::kHS, RecordType::kUM, RecordType::kHN,
    RecordType::kSK, RecordType::kKS, RecordType::kCH, RecordType::kBR, RecordType::kBN};

// A received record: the type id, then every byte value 0x00-0xFF at random
// (full-width characters, split ones and bytes that are not Shift-JIS at
// all), then CR LF. Record texts are bytes, so all of it must survive.
std::string RandomRecord(const RecordLayout& layout, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string r(static_cast<size_t>(layout.received_length), '\0');
  for (char& c : r) c = static_cast<char>(rng() & 0xFF);
  r.replace(0, 2, layout.type_id);
  r.replace(r.size() - 2, 2, "\r\n");
  return r;
}

// What the stored record must be, computed from the table by hand: each
// field's received bytes that exist, cut or blank-padded to the stored width.
std::string ExpectedStored(const RecordLayout& layout, std::string_view received) {
  std::string out;
  for (const FieldSpec& f : layout.fields) {
    std::string field;
    if (static_cast<size_t>(f.cut_offset) < received.size()) {
      field = std::string(received.substr(f.cut_offset, f.cut_width));
    }
    field.resize(static_cast<size_t>(f.stored_width), ' ');
    out += field;
  }
  return out;
}

// Parses with the type's own parser and builds; also checks that each view
// is the field's bytes inside the input.
template <RecordType T, typename Parser>
std::string ParseAndBuild(Parser parse, std::string_view received) {
  const ParsedRecord<T> parsed = parse(received);
  const RecordLayout& layout = LayoutOf(T);
  for (size_t k = 0; k < parsed.size(); ++k) {
    const FieldSpec& f = layout.fields[k];
    std::string_view want;
    if (static_cast<size_t>(f.cut_offset) < received.size()) {
      want = received.substr(f.cut_offset, f.cut_width);
    }
    EXPECT_EQ(parsed[k], want) << layout.type_id << " field " << f.Name();
    if (!parsed[k].empty()) {
      EXPECT_EQ(parsed[k].data(), received.data() + f.cut_offset) << f.Name();
    }
  }
  std::string built = BuildFileRecord(parsed);
  std::string via_buffer(built.size(), 'x');
  BuildFileRecord(parsed, via_buffer.data());
  EXPECT_EQ(via_buffer, built);
  std::string via_store;
  StoreRecord(layout, received, &via_store);
  EXPECT_EQ(via_store, built);
  return built;
}

std::string ParseAndBuild(RecordType type, std::string_view received) {
  switch (type) {
    case RecordType::kRA:
      return ParseAndBuild<RecordType::kRA>(ParseRA, received);
    case RecordType::kSE:
      return ParseAndBuild<RecordType::kSE>(ParseSE, received);
    case RecordType::kHS:
      return ParseAndBuild<RecordType::kHS>(ParseHS, received);
    case RecordType::kUM:
      return ParseAndBuild<RecordType::kUM>(ParseUM, received);
    case RecordType::kHN:
      return ParseAndBuild<RecordType::kHN>(ParseHN, received);
    case RecordType::kSK:
      return ParseAndBuild<RecordType::kSK>(ParseSK, received);
    case RecordType::kKS:
      return ParseAndBuild<RecordType::kKS>(ParseKS, received);
    case RecordType::kCH:
      return ParseAndBuild<RecordType::kCH>(ParseCH, received);
    case RecordType::kBR:
      return ParseAndBuild<RecordType::kBR>(ParseBR, received);
    case RecordType::kBN:
      return ParseAndBuild<RecordType::kBN>(ParseBN, received);
  }
  return {};
}

TEST(RecordParserTest, WellFormedRecordsAreStoredByteForByte) {
  for (RecordType type : kAllTypes) {
    const RecordLayout& layout = LayoutOf(type);
    if (layout.stored_length != layout.received_length) continue;  // KS, CH below
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const std::string received = RandomRecord(layout, seed);
      EXPECT_EQ(ParseAndBuild(type, received), received) << layout.type_id << " seed " << seed;
    }
  }
}

TEST(RecordParserTest, JockeyAndTrainerKeepTheFirstNineAmountCharacters) {
  for (RecordType type : {RecordType::kKS, RecordType::kCH}) {
    const RecordLayout& layout = LayoutOf(type);
    std::string received = RandomRecord(layout, 7);
    const std::string stored = ParseAndBuild(type, received);
    ASSERT_EQ(stored.size(), static_cast<size_t>(layout.stored_length));
    EXPECT_EQ(stored, ExpectedStored(layout, received)) << layout.type_id;
    EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
  }
  // The flat main prize of the first block arrives as 0000000125 at 1019 and
  // is stored as 000000012; the next amount, received at 1029, is at 1028.
  std::string ks = RandomRecord(LayoutOf(RecordType::kKS), 8);
  ks.replace(1019, 10, "0000000125");
  ks.replace(1029, 10, "0000004567");
  const std::string stored = BuildFileRecord(ParseKS(ks));
  EXPECT_EQ(stored.substr(1019, 9), "000000012");
  EXPECT_EQ(stored.substr(1028, 9), "000000456");
  EXPECT_EQ(stored.substr(0, 1019), ks.substr(0, 1019));
  EXPECT_EQ(stored.substr(ks::kCareerBlock.offset, 4), ks.substr(3119, 4));  // career year
  EXPECT_EQ(stored.substr(ks::kCrLf.offset), "\r\n");
}

struct LengthCase {
  RecordType type;
  int32_t length;  // bytes of the received text that exist
};

TEST(RecordParserTest, ShortAndLongRecords) {
  const LengthCase cases[] = {
      {RecordType::kSE, 0},    {RecordType::kSE, 1},    {RecordType::kSE, 35},
      {RecordType::kSE, 553},  {RecordType::kSE, 554},  {RecordType::kRA, 700},
      {RecordType::kUM, 1000}, {RecordType::kKS, 1024}, {RecordType::kKS, 4172},
      {RecordType::kCH, 2810}, {RecordType::kHN, 250},  {RecordType::kBN, 300},
  };
  for (const LengthCase& c : cases) {
    const RecordLayout& layout = LayoutOf(c.type);
    const std::string received = RandomRecord(layout, 11).substr(0, c.length);
    const std::string stored = ParseAndBuild(c.type, received);
    ASSERT_EQ(stored.size(), static_cast<size_t>(layout.stored_length));
    // Fields beyond the end are blanks, the straddling one is padded.
    EXPECT_EQ(stored, ExpectedStored(layout, received)) << layout.type_id << " length " << c.length;
    EXPECT_EQ(stored.substr(stored.size() - 2),
              c.length >= layout.received_length - 1 ? std::string("\r ") : std::string("  "));
  }
  // The straddling field keeps the bytes that exist: the pedigree number of
  // a runner record cut after 5 of its 10 bytes.
  const std::string se = RandomRecord(LayoutOf(RecordType::kSE), 12);
  const std::string stored = BuildFileRecord(ParseSE(se.substr(0, 35)));
  EXPECT_EQ(stored.substr(30, 10), se.substr(30, 5) + "     ");
  EXPECT_EQ(stored.substr(40), std::string(555 - 40, ' '));

  // A long record: the bytes after the layout are ignored.
  for (RecordType type : kAllTypes) {
    const RecordLayout& layout = LayoutOf(type);
    const std::string received = RandomRecord(layout, 13);
    EXPECT_EQ(ParseAndBuild(type, received + "TAIL\r\nMORE"), ParseAndBuild(type, received))
        << layout.type_id;
  }
}

TEST(RecordParserTest, ShiftJisTextsSurviveAsBytes) {
  std::string se = RandomRecord(LayoutOf(RecordType::kSE), 21);
  // 18 full-width characters fill the 36-byte horse name exactly.
  std::string name;
  for (int i = 0; i < 18; ++i) name += "\x83\x41";  // ア
  se.replace(se::kHorseName.offset, 36, name);
  EXPECT_EQ(BuildFileRecord(ParseSE(se)).substr(se::kHorseName.offset, 36), name);
  // 10 full-width characters and 16 blanks come out as they went in.
  name = std::string("\x83\x5c", 2);  // ソ, trail byte 0x5C
  for (int i = 1; i < 10; ++i) name += "\x94\x6E";
  name += std::string(16, ' ');
  se.replace(se::kHorseName.offset, 36, name);
  EXPECT_EQ(BuildFileRecord(ParseSE(se)).substr(se::kHorseName.offset, 36), name);
  // A two-byte character split by a field boundary, a lone lead byte, bytes
  // that begin no Shift-JIS character, and NUL.
  se.replace(se::kHorseName.end() - 1, 2, "\x82\xA0");  // lead ends the name
  se.replace(se::kOwnerName.offset, 8, std::string("\x80\xA0\xFD\xFE\xFF\x00\x81\x20", 8));
  const ParsedRaceRunner parsed = ParseSE(se);
  EXPECT_EQ(parsed[FindField(kRaceRunnerFields, "horse_name")].back(), '\x82');
  EXPECT_EQ(parsed[FindField(kRaceRunnerFields, "horse_symbol_code")].front(), '\xA0');
  EXPECT_EQ(BuildFileRecord(parsed), se);
}

TEST(RecordParserTest, MarketSaleLines) {
  const std::string line =
      std::string("HS1") + "20240515" + "2021105678" + "1120001234" + "2019100045" + "2021" +
      "000123" + std::string("\x96\x6B\x8A\x43\x93\xB9", 6) + std::string(34, ' ') +
      std::string(80, 'M') + "20240710" + "20240712" + "3" + "0012345000" + "\r\n";
  ASSERT_EQ(line.size(), 200u);
  EXPECT_EQ(ParseAndBuild(RecordType::kHS, line), line);
  const std::string market_name(80, 'M');
  const ParsedMarketSale with_end = ParseHS(line);
  const std::string_view expected[21] = {"HS",
                                         "1",
                                         "2024",
                                         "05",
                                         "15",
                                         "2021105678",
                                         "1120001234",
                                         "2019100045",
                                         "2021",
                                         "000123",
                                         std::string_view(line).substr(51, 40),
                                         market_name,
                                         "2024",
                                         "07",
                                         "10",
                                         "2024",
                                         "07",
                                         "12",
                                         "3",
                                         "0012345000",
                                         "\r\n"};
  for (size_t k = 0; k < 21; ++k) EXPECT_EQ(with_end[k], expected[k]) << "text " << k + 1;
  EXPECT_EQ(with_end[hs::kPedigreeNumberText], "2021105678");
  EXPECT_EQ(with_end[hs::kPriceText], "0012345000");

  // Read back without its line end: the 21st text is empty, the rest unchanged.
  const ParsedMarketSale without_end = ParseHS(std::string_view(line).substr(0, 198));
  for (size_t k = 0; k < 20; ++k) EXPECT_EQ(without_end[k], with_end[k]) << "text " << k + 1;
  EXPECT_EQ(without_end[20], "");
  // A line cut inside the market name, and an empty line.
  const ParsedMarketSale short_line = ParseHS(std::string_view(line).substr(0, 100));
  EXPECT_EQ(short_line[11], std::string(9, 'M'));
  EXPECT_EQ(short_line[12], "");
  for (std::string_view text : ParseHS("").fields) EXPECT_EQ(text, "");
}

TEST(RecordParserTest, StoreRecordByTypeId) {
  for (RecordType type : kAllTypes) {
    const RecordLayout& layout = LayoutOf(type);
    const std::string received = RandomRecord(layout, 31);
    const RecordLayout* found = FindLayout(RecordHeader::Of(received).record_type_id);
    ASSERT_NE(found, nullptr);
    std::string stored = "old contents that must go";
    StoreRecord(*found, received, &stored);
    EXPECT_EQ(stored, ExpectedStored(layout, received)) << layout.type_id;
  }
}

}  // namespace
}  // namespace orvan
