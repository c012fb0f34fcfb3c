/*
 * Checks the record layout tables and the named stored ranges against literal numbers, so an edit
 * that shifts a field shows up as a mismatch. One case table drives the first two tests: totals
 * and per-field rules for each record type, then the header ranges they have in common. The next
 * two tests compare named stored ranges and received positions, which part ways in KS and CH after
 * the first shortened amount. The last one cuts sample text with such ranges. The tests share
 * constant data only, so their order does not matter.
 */
#include "records/layout.h"

#include <set>
#include <string>

#include "gtest/gtest.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace {

// Expected totals of one record type. The received length minus the stored length equals
// amounts_cut, because each shortened amount loses one byte: 4173 - 4161 = 12 for KS.
struct LayoutCase {
  RecordType type;
  std::string_view type_id;
  size_t field_count;
  int32_t received;
  int32_t stored;
  int amounts_cut;  // fields stored narrower than cut
};

// The 12 of KS and CH comes from three result blocks with four amounts each. The other records
// keep every width, so their two lengths agree.
constexpr LayoutCase kLayoutCases[] = {
    {RecordType::kRA, "RA", 113, 1272, 1272, 0},  {RecordType::kSE, "SE", 76, 555, 555, 0},
    {RecordType::kHS, "HS", 21, 200, 200, 0},     {RecordType::kUM, "UM", 236, 1609, 1609, 0},
    {RecordType::kHN, "HN", 22, 251, 251, 0},     {RecordType::kSK, "SK", 31, 208, 208, 0},
    {RecordType::kKS, "KS", 630, 4173, 4161, 12}, {RecordType::kCH, "CH", 585, 3862, 3850, 12},
    {RecordType::kBR, "BR", 30, 545, 545, 0},     {RecordType::kBN, "BN", 30, 477, 477, 0},
};

TEST(LayoutTest, CountsWidthsAndLengths) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(std::string(c.type_id));
    const RecordLayout& layout = LayoutOf(c.type);
    EXPECT_EQ(layout.type_id, c.type_id);
    // Compares addresses, not contents: the lookup by id and the lookup by type must lead to the
    // same layout object, not to equal copies.
    EXPECT_EQ(FindLayout(c.type_id), &layout);
    EXPECT_EQ(layout.fields.size(), c.field_count);
    EXPECT_EQ(layout.received_length, c.received);
    EXPECT_EQ(layout.stored_length, c.stored);
    // Summing the widths ties the declared lengths to the table entries, so adding or resizing a
    // field means updating the length as well.
    EXPECT_EQ(SumCutWidths(layout.fields), c.received);
    EXPECT_EQ(SumStoredWidths(layout.fields), c.stored);
    EXPECT_TRUE(OffsetsConsistent(layout.fields));
    EXPECT_EQ(layout.fields.front().Name(), "record_type_id");
    EXPECT_EQ(layout.fields.back().Name(), "crlf");
    // CR LF takes the last two bytes in both forms: for KS 4161 - 2 = 4159 stored and 4173 - 2 =
    // 4171 received.
    EXPECT_EQ(layout.fields.back().stored_offset, c.stored - 2);
    EXPECT_EQ(layout.fields.back().cut_offset, c.received - 2);

    int amounts = 0;
    // Starts empty for each record type: names such as crlf recur across types and need to be
    // unique only within one, where lookup by name relies on it.
    std::set<std::string_view> names;
    for (const FieldSpec& f : layout.fields) {
      EXPECT_GT(f.cut_width, 0) << f.Name();
      EXPECT_TRUE(names.insert(f.Name()).second) << "duplicate name " << f.Name();
      // Widths may differ in one way only, 10 received bytes stored as 9, and only inside a result
      // block. A shortened field anywhere else fails here.
      if (f.stored_width != f.cut_width) {
        ++amounts;
        EXPECT_EQ(f.cut_width, 10) << f.Name();
        EXPECT_EQ(f.stored_width, 9) << f.Name();
        EXPECT_NE(f.Name().find("result_block["), std::string_view::npos) << f.Name();
      }
    }
    EXPECT_EQ(amounts, c.amounts_cut);
  }
  // An id without a layout yields a null pointer, so code that takes the id from input has to test
  // the result before using it.
  EXPECT_EQ(FindLayout("XX"), nullptr);
  EXPECT_EQ(FindLayout(""), nullptr);
}

// Every record begins with the header; RA and SE carry the race key at 11.
TEST(LayoutTest, HeaderAndRaceKeyFields) {
  for (const LayoutCase& c : kLayoutCases) {
    const auto fields = LayoutOf(c.type).fields;
    EXPECT_EQ(FieldOf(fields, "data_category"), header::kDataCategory) << c.type_id;
    EXPECT_EQ(FieldOf(fields, "make_date"), header::kMakeDate) << c.type_id;
  }
  // The explicit spans give both list elements one type, which the deduction of the braced list
  // needs.
  for (const auto fields : {std::span<const FieldSpec>(kRaceDetailFields),
                            std::span<const FieldSpec>(kRaceRunnerFields)}) {
    EXPECT_EQ(FieldOf(fields, "race_key"), race_key::kWhole);
    EXPECT_EQ(FieldOf(fields, "race_key.year"), race_key::kYear);
    EXPECT_EQ(FieldOf(fields, "race_key.month_day"), race_key::kMonthDay);
    EXPECT_EQ(FieldOf(fields, "race_key.course_code"), race_key::kCourseCode);
    EXPECT_EQ(FieldOf(fields, "race_key.meeting"), race_key::kMeeting);
    EXPECT_EQ(FieldOf(fields, "race_key.day"), race_key::kDay);
    EXPECT_EQ(FieldOf(fields, "race_key.race_number"), race_key::kRaceNumber);
  }
}

struct OffsetCase {
  const char* what;
  StoredField got;
  int32_t offset;
  int32_t width;
};

// The stored offsets later steps rely on, as the file formats give them.
TEST(LayoutTest, NamedStoredOffsets) {
  // Rows labelled "block" and the BR/BN prize count from the start of a result block, the others
  // from the start of the record.
  const OffsetCase cases[] = {
      {"KS this-year flat main prize", ks::kThisYearBlock.Inner(jt_block::kFlatMainPrize), 1019, 9},
      {"KS this-year steeplechase main prize",
       ks::kThisYearBlock.Inner(jt_block::kSteepleMainPrize), 1028, 9},
      {"KS last-year block", ks::kLastYearBlock, 2063, 1048},
      {"KS career block", ks::kCareerBlock, 3111, 1048},
      {"KS CR LF", ks::kCrLf, 4159, 2},
      {"KS jockey code", ks::kJockeyCode, 11, 5},
      {"KS birth date", ks::kBirthDate, 33, 8},
      {"KS invitation region", ks::kInvitationRegion, 231, 20},
      {"CH this-year block", ch::kThisYearBlock, 704, 1048},
      {"CH last-year block", ch::kLastYearBlock, 1752, 1048},
      {"CH career block", ch::kCareerBlock, 2800, 1048},
      {"CH CR LF", ch::kCrLf, 3848, 2},
      {"block distance counts", jt_block::kDistanceCounts, 832, 216},
      {"block steeplechase counts", jt_block::kSteepleCounts, 76, 36},
      {"UM sire", um::kSireBreedingNumber, 204, 10},
      {"UM dam", um::kDamBreedingNumber, 250, 10},
      {"UM second dam", um::kSecondDamBreedingNumber, 434, 10},
      {"UM third dam", um::kThirdDamBreedingNumber, 802, 10},
      {"UM deregistration flag", um::kDeregistrationFlag, 21, 1},
      {"UM flat earned prize", um::kFlatEarnedPrize, 1088, 9},
      {"UM steeplechase earned prize", um::kSteepleEarnedPrize, 1097, 9},
      {"UM registered race count", um::kRegisteredRaceCount, 1604, 3},
      {"UM CR LF", um::kCrLf, 1607, 2},
      {"SK second dam", sk::kSecondDamBreedingNumber, 116, 10},
      {"SK sire", sk::kSireBreedingNumber, 66, 10},
      {"SK dam", sk::kDamBreedingNumber, 76, 10},
      {"HN dam", hn::kDamBreedingNumber, 239, 10},
      {"BN silks", bn::kSilks, 295, 60},
      {"BN career block", bn::kCareerBlock, 415, 60},
      {"BR career block", br::kCareerBlock, 483, 60},
      {"BR/BN main prize", bo_block::kMainPrize, 4, 10},
      {"SE pedigree number", se::kPedigreeNumber, 30, 10},
      {"SE jockey code", se::kJockeyCode, 296, 5},
      {"SE arrival order", se::kArrivalOrder, 332, 2},
      {"SE time difference", se::kTimeDifference, 531, 4},
      {"SE CR LF", se::kCrLf, 553, 2},
      {"RA distance", ra::kDistance, 697, 4},
      {"RA track code", ra::kTrackCode, 705, 2},
      {"RA CR LF", ra::kCrLf, 1270, 2},
      {"HS price", hs::kPrice, 188, 10},
  };
  for (const OffsetCase& c : cases) {
    EXPECT_EQ(c.got.offset, c.offset) << c.what;
    EXPECT_EQ(c.got.width, c.width) << c.what;
  }
}

// Received positions of the jockey and trainer records, where the dropped
// amount characters make them differ from the stored ones.
TEST(LayoutTest, ReceivedOffsetsOfJockeyAndTrainer) {
  // FindField reports an unknown name with a negative index. Returning -1 then avoids indexing
  // with it and makes the comparison fail, as no real position is negative.
  auto cut_at = [](std::span<const FieldSpec> fields, std::string_view name) {
    int i = FindField(fields, name);
    return i < 0 ? -1 : fields[i].cut_offset;
  };
  EXPECT_EQ(cut_at(kJockeyMasterFields, "result_block[0].flat_main_prize"), 1019);
  // One more than the stored 1028, because the flat prize before it is one byte longer when
  // received. A whole block is four bytes longer, hence 1015 + 1052 = 2067 for the next one.
  EXPECT_EQ(cut_at(kJockeyMasterFields, "result_block[0].steeple_main_prize"), 1029);
  EXPECT_EQ(cut_at(kJockeyMasterFields, "result_block[1]"), 2067);
  EXPECT_EQ(cut_at(kJockeyMasterFields, "result_block[2]"), 3119);
  EXPECT_EQ(cut_at(kJockeyMasterFields, "crlf"), 4171);
  // Equal to the stored offset: nothing ahead of the first block is shortened. From there the
  // received step is 1052 bytes, giving 1756, 2808 and 3860.
  EXPECT_EQ(cut_at(kTrainerMasterFields, "result_block[0]"), 704);
  EXPECT_EQ(cut_at(kTrainerMasterFields, "result_block[1]"), 1756);
  EXPECT_EQ(cut_at(kTrainerMasterFields, "result_block[2]"), 2808);
  EXPECT_EQ(cut_at(kTrainerMasterFields, "crlf"), 3860);
}

TEST(LayoutTest, FieldBytesOfShortRecords) {
  // Fifteen bytes, so the last valid offset is 14. The month and day start at 15 and give empty
  // text, while {13, 4} is clipped to the two bytes that exist.
  constexpr std::string_view kRecord = "SE7202401011234";
  EXPECT_EQ(FieldBytes(kRecord, header::kMakeDate), "20240101");
  EXPECT_EQ(FieldBytes(kRecord, race_key::kYear), "1234");
  EXPECT_EQ(FieldBytes(kRecord, race_key::kMonthDay), "");   // wholly beyond the end
  EXPECT_EQ(FieldBytes(kRecord, StoredField{13, 4}), "34");  // straddles the end
  const RecordHeader h = RecordHeader::Of(kRecord);
  EXPECT_EQ(h.record_type_id, "SE");
  EXPECT_EQ(h.data_category, "7");
  EXPECT_EQ(h.make_date, "20240101");
  // The first literal is the 11-byte header; the 16 key bytes after it fill offsets 11 to 26.
  const RaceKey k = RaceKey::Of(
      "RA720240101"
      "2024"
      "0106"
      "06"
      "01"
      "02"
      "11");
  EXPECT_EQ(k.year, "2024");
  EXPECT_EQ(k.month_day, "0106");
  EXPECT_EQ(k.course_code, "06");
  EXPECT_EQ(k.meeting, "01");
  EXPECT_EQ(k.day, "02");
  EXPECT_EQ(k.race_number, "11");
}

}  // namespace
}  // namespace orvan
