// Named stored offsets: the byte ranges of stored records that later steps
// read (0-based offset and width, see StoredField). Each is looked up by name
// in the record's field table, so it cannot drift from the layout; the
// static_asserts pin the offsets that the file formats are known by.
//
// The header and race-key ranges, the same in every record, are in
// records/record_header.h. Use FieldBytes(record, range) to get the bytes.
#ifndef ORVAN_RECORDS_OFFSETS_H_
#define ORVAN_RECORDS_OFFSETS_H_

#include "records/field_table.h"
#include "records/layout.h"
#include "records/record_header.h"

namespace orvan {

// RA: RaceDetailRecord.
namespace ra {
// Binds the lookup to this record's table, so the same name resolves per namespace: "crlf" is at
// 1270 here and at 553 in se. Being consteval, it runs at compile time only and cannot take a name
// known at run time.
consteval StoredField Of(std::string_view name) { return FieldOf(kRaceDetailFields, name); }
inline constexpr StoredField kWeekdayCode = Of("weekday_code");
inline constexpr StoredField kRaceName = Of("race_name");
inline constexpr StoredField kGradeCode = Of("grade_code");
inline constexpr StoredField kGradeCodeBefore = Of("grade_code_before");
// Grade codes through the age condition codes (614-636), copied as one block.
inline constexpr StoredField kRaceConditions{614, 23};
inline constexpr StoredField kRaceTypeCode = Of("race_type_code");
inline constexpr StoredField kRaceSymbolCode = Of("race_symbol_code");
inline constexpr StoredField kWeightTypeCode = Of("weight_type_code");
// An unindexed name of a repeated field covers the whole run, here 15 bytes. A reader has to split
// it in steps of 3.
inline constexpr StoredField kAgeConditionCodes = Of("age_condition_code");  // 5 x 3
inline constexpr StoredField kConditionName = Of("condition_name");
inline constexpr StoredField kDistance = Of("distance");
inline constexpr StoredField kDistanceBefore = Of("distance_before");
inline constexpr StoredField kTrackCode = Of("track_code");
inline constexpr StoredField kTrackCodeBefore = Of("track_code_before");
inline constexpr StoredField kCourseCategory = Of("course_category");
// The four money groups are adjacent: 56 + 40 + 40 + 24 = 160 bytes from 713, which ends at 873,
// where the start time begins.
inline constexpr StoredField kPrizeMoney = Of("prize_money");               // 7 x 8
inline constexpr StoredField kPrizeMoneyBefore = Of("prize_money_before");  // 5 x 8
inline constexpr StoredField kAddedMoney = Of("added_money");               // 5 x 8
inline constexpr StoredField kAddedMoneyBefore = Of("added_money_before");  // 3 x 8
inline constexpr StoredField kStartTime = Of("start_time");
inline constexpr StoredField kRegisteredRunners = Of("registered_runners");
inline constexpr StoredField kStarters = Of("starters");
inline constexpr StoredField kFinishers = Of("finishers");
inline constexpr StoredField kWeatherCode = Of("weather_code");
inline constexpr StoredField kTurfGoing = Of("turf_going");
inline constexpr StoredField kDirtGoing = Of("dirt_going");
// 75 bytes from 890, ending at 965, where the steeplechase mile time starts.
inline constexpr StoredField kLapTimes = Of("lap_time");  // 25 x 3
inline constexpr StoredField kSteepleMileTime = Of("steeple_mile_time");
inline constexpr StoredField kFirst3fTime = Of("first_3f_time");
inline constexpr StoredField kFirst4fTime = Of("first_4f_time");
inline constexpr StoredField kLast3fTime = Of("last_3f_time");
inline constexpr StoredField kLast4fTime = Of("last_4f_time");
// Four groups of 72 bytes make 288, so the range runs from 981 up to 1269 and closes the block
// copied as kRaceBlock.
inline constexpr StoredField kCorners = Of("corner");  // 4 x 72
inline constexpr StoredField kRecordUpdateCategory = Of("record_update_category");
// Distance through the last corner group (697-1268), copied as one block.
inline constexpr StoredField kRaceBlock{697, 572};
// The last two bytes of the record: 1270 + 2 gives the stored length of 1272.
inline constexpr StoredField kCrLf = Of("crlf");

// The grade code offset is also the literal start of kRaceConditions. If the field moves, this
// assert fails and both numbers have to change together.
static_assert(kWeekdayCode.offset == 27 && kGradeCode.offset == 614 && kRaceTypeCode.offset == 616);
// Ties the literal width of kRaceConditions to the table: 614 + 23 = 637 must equal 622 + 5 x 3.
// Without it, a wider code could be cut off when the block is copied.
static_assert(kAgeConditionCodes.offset == 622 &&
              kAgeConditionCodes.end() == kRaceConditions.end());
static_assert(kDistance.offset == 697 && kTrackCode.offset == 705 && kPrizeMoney.offset == 713);
static_assert(kStartTime.offset == 873 && kWeatherCode.offset == 887 && kLapTimes.offset == 890);
static_assert(kSteepleMileTime.offset == 965 && kCorners.offset == 981 && kCrLf.offset == 1270);
// Both ends of the copied block are checked against named fields: 697 + 572 = 1269 = 981 + 288.
// One byte is left between the block and CR LF.
static_assert(kRaceBlock.offset == kDistance.offset && kRaceBlock.end() == kCorners.end());
}  // namespace ra

// SE: RaceRunnerRecord.
namespace se {
// Looks names up in the runner table. Several names also exist in ra with other positions, such as
// prize_money at 365 here and 713 there, so ranges must not be mixed between the two namespaces.
consteval StoredField Of(std::string_view name) { return FieldOf(kRaceRunnerFields, name); }
// The first field after the race key, which covers 11 to 26.
inline constexpr StoredField kBracketNumber = Of("bracket_number");
inline constexpr StoredField kHorseNumber = Of("horse_number");
inline constexpr StoredField kPedigreeNumber = Of("pedigree_number");
inline constexpr StoredField kHorseName = Of("horse_name");
inline constexpr StoredField kHorseSymbolCode = Of("horse_symbol_code");
inline constexpr StoredField kSexCode = Of("sex_code");
inline constexpr StoredField kBreedCode = Of("breed_code");
inline constexpr StoredField kCoatColourCode = Of("coat_colour_code");
inline constexpr StoredField kAge = Of("age");
inline constexpr StoredField kAffiliationCode = Of("affiliation_code");
inline constexpr StoredField kTrainerCode = Of("trainer_code");
inline constexpr StoredField kOwnerCode = Of("owner_code");
inline constexpr StoredField kOwnerName = Of("owner_name");
inline constexpr StoredField kSilks = Of("silks");
inline constexpr StoredField kWeightCarried = Of("weight_carried");
inline constexpr StoredField kWeightCarriedBefore = Of("weight_carried_before");
inline constexpr StoredField kBlinkerCode = Of("blinker_code");
inline constexpr StoredField kJockeyCode = Of("jockey_code");
inline constexpr StoredField kJockeyCodeBefore = Of("jockey_code_before");
inline constexpr StoredField kJockeyShortName = Of("jockey_short_name");
inline constexpr StoredField kApprenticeCode = Of("apprentice_code");
inline constexpr StoredField kBodyWeight = Of("body_weight");
inline constexpr StoredField kBodyWeightChangeSign = Of("body_weight_change_sign");
inline constexpr StoredField kBodyWeightChange = Of("body_weight_change");
inline constexpr StoredField kAbnormalityCode = Of("abnormality_code");
inline constexpr StoredField kArrivalOrder = Of("arrival_order");
inline constexpr StoredField kFinalPlacing = Of("final_placing");
inline constexpr StoredField kDeadHeatCategory = Of("dead_heat_category");
inline constexpr StoredField kDeadHeatCount = Of("dead_heat_count");
inline constexpr StoredField kRunTime = Of("run_time");
inline constexpr StoredField kMarginCode = Of("margin_code");
inline constexpr StoredField kMarginCode2 = Of("margin_code_2");
inline constexpr StoredField kMarginCode3 = Of("margin_code_3");
// Eight bytes from 351, two per corner, ending at 359, where the win odds start.
inline constexpr StoredField kCornerPositions = Of("corner_position");  // 4 x 2
inline constexpr StoredField kWinOdds = Of("win_odds");
inline constexpr StoredField kWinPopularity = Of("win_popularity");
inline constexpr StoredField kPrizeMoney = Of("prize_money");
inline constexpr StoredField kAddedMoney = Of("added_money");
inline constexpr StoredField kLast4fTime = Of("last_4f_time");
inline constexpr StoredField kLast3fTime = Of("last_3f_time");
// Each entry is a 10-byte part followed by a 36-byte part. Three entries take 138 bytes, so 393 +
// 138 = 531 is where the time difference starts.
inline constexpr StoredField kOpponents = Of("opponent");  // 3 x (10 + 36)
inline constexpr StoredField kTimeDifference = Of("time_difference");
inline constexpr StoredField kRecordUpdateCategory = Of("record_update_category");
inline constexpr StoredField kRunningStyle = Of("running_style");
// Jockey code before a change through the last-3-furlong time (301-392).
inline constexpr StoredField kResultBlock{301, 92};
// 553 + 2 gives the record length of 555.
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kBracketNumber.offset == 27 && kHorseNumber.offset == 28);
// The width is pinned along with the offset: 30 + 10 = 40 is where the horse name starts.
static_assert(kPedigreeNumber.offset == 30 && kPedigreeNumber.width == 10);
static_assert(kHorseName.offset == 40 && kSilks.offset == 168 && kWeightCarried.offset == 288);
// The code ends at 301, which is both the start of the jockey code before a change and the start
// of kResultBlock. The current jockey code is therefore not part of that block.
static_assert(kJockeyCode.offset == 296 && kJockeyCode.width == 5);
static_assert(kBodyWeight.offset == 324 && kAbnormalityCode.offset == 331);
static_assert(kArrivalOrder.offset == 332 && kFinalPlacing.offset == 334);
static_assert(kRunTime.offset == 338 && kMarginCode.offset == 342 &&
              kCornerPositions.offset == 351);
static_assert(kWinOdds.offset == 359 && kPrizeMoney.offset == 365 && kLast3fTime.offset == 390);
static_assert(kOpponents.offset == 393 && kTimeDifference.offset == 531 && kCrLf.offset == 553);
// The start is tied to a named field and the end to a number: 301 + 92 = 393, the offset at which
// the opponents are pinned above. The block thus stops right before them.
static_assert(kResultBlock.offset == kJockeyCodeBefore.offset && kResultBlock.end() == 393);
}  // namespace se

// HS: MarketSaleRecord (offsets in the line).
namespace hs {
// Looks names up in the sale table. No field of this record is shortened, so these offsets hold
// for the received line as well as for a stored one.
consteval StoredField Of(std::string_view name) { return FieldOf(kMarketSaleFields, name); }
inline constexpr StoredField kPedigreeNumber = Of("pedigree_number");
inline constexpr StoredField kSireBreedingNumber = Of("sire_breeding_number");
inline constexpr StoredField kDamBreedingNumber = Of("dam_breeding_number");
inline constexpr StoredField kBirthYear = Of("birth_year");
inline constexpr StoredField kMarketCode = Of("market_code");
inline constexpr StoredField kOrganiserName = Of("organiser_name");
inline constexpr StoredField kMarketName = Of("market_name");
// Covers the whole 8-byte date, whereas the text index below for the same date refers to its year
// part only.
inline constexpr StoredField kSaleStart = Of("sale_start");
inline constexpr StoredField kSaleEnd = Of("sale_end");
inline constexpr StoredField kAgeAtSale = Of("age_at_sale");
inline constexpr StoredField kPrice = Of("price");
inline constexpr StoredField kCrLf = Of("crlf");

// Index of each text in the result of ParseHS (0-based).
inline constexpr int kPedigreeNumberText = FindField(kMarketSaleFields, "pedigree_number");
inline constexpr int kMarketCodeText = FindField(kMarketSaleFields, "market_code");
inline constexpr int kOrganiserNameText = FindField(kMarketSaleFields, "organiser_name");
inline constexpr int kMarketNameText = FindField(kMarketSaleFields, "market_name");
// The date is split into parts in the table, so its index is that of the year entry and not of one
// 8-character text.
inline constexpr int kSaleStartYearText = FindField(kMarketSaleFields, "sale_start.year");
inline constexpr int kSaleEndYearText = FindField(kMarketSaleFields, "sale_end.year");
inline constexpr int kAgeAtSaleText = FindField(kMarketSaleFields, "age_at_sale");
inline constexpr int kPriceText = FindField(kMarketSaleFields, "price");

static_assert(kPedigreeNumber.offset == 11 && kMarketCode.offset == 45);
static_assert(kOrganiserName.offset == 51 && kMarketName.offset == 91);
// The two dates are adjacent: 171 + 8 = 179, and 179 + 8 = 187 is where the age at sale starts.
static_assert(kSaleStart.offset == 171 && kSaleStart.width == 8 && kSaleEnd.offset == 179);
static_assert(kAgeAtSale.offset == 187 && kPrice.offset == 188 && kCrLf.offset == 198);
// FindField gives a negative index for an unknown name, so these values also prove that both names
// exist. With 21 entries in the table, the price at 19 is the last one before CR LF at 20.
static_assert(kPedigreeNumberText == 5 && kPriceText == 19);
}  // namespace hs

// UM: HorseMasterRecord.
namespace um {
// Looks names up in the horse master table. Repeated groups come back as one range and are divided
// further by the helpers and row constants of this namespace.
consteval StoredField Of(std::string_view name) { return FieldOf(kHorseMasterFields, name); }
inline constexpr StoredField kPedigreeNumber = Of("pedigree_number");
inline constexpr StoredField kDeregistrationFlag = Of("deregistration_flag");
inline constexpr StoredField kRegistrationDate = Of("registration_date");
inline constexpr StoredField kDeregistrationDate = Of("deregistration_date");
inline constexpr StoredField kBirthDate = Of("birth_date");
// A dotted name selects one part of a grouped field, here the month inside the 8-byte birth date.
inline constexpr StoredField kBirthMonth = Of("birth_date.month");
inline constexpr StoredField kHorseName = Of("horse_name");
inline constexpr StoredField kSexCode = Of("sex_code");
// Pedigree entry e (0 sire, 1 dam, 2 sire's sire, 3 sire's dam, 4 dam's
// sire, 5 second dam, ..., 13 third dam): breeding number (10), name (36).
inline constexpr StoredField kPedigree = Of("pedigree");  // 14 x 46
// 10 bytes of breeding number plus 36 of name. It is the step between entries, so it has to match
// the table; the assert on 14 * 46 below checks the total.
inline constexpr int32_t kPedigreeEntryLength = 46;
// The entry starts at 204 + 46 x e, for example 250 for e = 1. Valid values are 0 to 13: e = 14
// would give 848, which is already the affiliation code.
constexpr StoredField PedigreeEntry(int e) { return kPedigree.Element(e, kPedigreeEntryLength); }
// The number is at the front of the entry, so only the width changes, from 46 to 10.
constexpr StoredField PedigreeBreedingNumber(int e) {
  return StoredField{PedigreeEntry(e).offset, 10};
}
// Skips the 10-byte number. For e = 1 the name covers 260 to 295, and entry 2 starts at 296.
constexpr StoredField PedigreeName(int e) { return StoredField{PedigreeEntry(e).offset + 10, 36}; }
inline constexpr StoredField kSireBreedingNumber = PedigreeBreedingNumber(0);
inline constexpr StoredField kDamBreedingNumber = PedigreeBreedingNumber(1);
inline constexpr StoredField kSiresSireBreedingNumber = PedigreeBreedingNumber(2);
inline constexpr StoredField kSiresDamBreedingNumber = PedigreeBreedingNumber(3);
// Entries go generation by generation, so the parents of entry e are at 2e + 2 and 2e + 3. The dam
// is 1, her dam is 2 x 1 + 3 = 5, and the dam of that one is 2 x 5 + 3 = 13.
inline constexpr StoredField kSecondDamBreedingNumber = PedigreeBreedingNumber(5);
inline constexpr StoredField kThirdDamBreedingNumber = PedigreeBreedingNumber(13);
inline constexpr StoredField kAffiliationCode = Of("affiliation_code");
inline constexpr StoredField kTrainerCode = Of("trainer_code");
inline constexpr StoredField kInvitationRegion = Of("invitation_region");
inline constexpr StoredField kBreederCode = Of("breeder_code");
inline constexpr StoredField kBreederName = Of("breeder_name");
inline constexpr StoredField kProductionPlace = Of("production_place");
inline constexpr StoredField kOwnerCode = Of("owner_code");
// Six amounts of 9 bytes fill 1052 to 1105. The flat earned prize is the fifth, at 1052 + 4 x 9 =
// 1088, and the counts begin at 1106.
inline constexpr StoredField kFlatMainPrize = Of("flat_main_prize");
inline constexpr StoredField kSteepleMainPrize = Of("steeple_main_prize");
inline constexpr StoredField kFlatAddedMoney = Of("flat_added_money");
inline constexpr StoredField kSteepleAddedMoney = Of("steeple_added_money");
inline constexpr StoredField kFlatEarnedPrize = Of("flat_earned_prize");
inline constexpr StoredField kSteepleEarnedPrize = Of("steeple_earned_prize");
// Placing counts: six counts of 3 digits per row (1st-5th, unplaced).
inline constexpr int32_t kPlacingCountWidth = 3;
// Six counts of 3 digits. The value differs from the constant of the same name in jt_block, where
// a count has 6 digits, so a row must be split with the constants of its own namespace.
inline constexpr int32_t kPlacingRowLength = 18;
inline constexpr StoredField kAllCounts = Of("all_counts");
inline constexpr StoredField kJraCounts = Of("jra_counts");
// Rows follow each other without separators: 7 x 18 = 126 bytes from 1142 lead to the going counts
// at 1268, and 12 x 18 = 216 more lead to the distance counts at 1484.
inline constexpr StoredField kTrackCounts = Of("track_counts");                // 7 rows
inline constexpr StoredField kGoingCounts = Of("going_counts");                // 12 rows
inline constexpr StoredField kDistanceCounts = Of("distance_counts");          // 6 rows
// Single counts rather than rows of six: 12 bytes from 1592, ending at 1604, where the registered
// race count starts.
inline constexpr StoredField kRunningStyleCounts = Of("running_style_count");  // 4 x 3
inline constexpr StoredField kRegisteredRaceCount = Of("registered_race_count");
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kPedigreeNumber.offset == 11 && kDeregistrationFlag.offset == 21);
static_assert(kBirthDate.offset == 38 && kBirthDate.width == 8 && kHorseName.offset == 46);
// Checking the total width guards the entry step: if the table gained an entry or a wider name,
// PedigreeEntry would otherwise point into the wrong entry.
static_assert(kSexCode.offset == 200 && kPedigree.offset == 204 && kPedigree.width == 14 * 46);
static_assert(kSireBreedingNumber.offset == 204 && kDamBreedingNumber.offset == 250);
static_assert(kSiresSireBreedingNumber.offset == 296 && kSiresDamBreedingNumber.offset == 342);
// Recomputes the two deepest entries used here: 204 + 5 x 46 = 434 and 204 + 13 x 46 = 802.
static_assert(kSecondDamBreedingNumber.offset == 434 && kThirdDamBreedingNumber.offset == 802);
static_assert(kAffiliationCode.offset == 848 && kInvitationRegion.offset == 862);
static_assert(kBreederCode.offset == 882 && kProductionPlace.offset == 962);
static_assert(kFlatMainPrize.offset == 1052 && kFlatEarnedPrize.offset == 1088);
static_assert(kSteepleEarnedPrize.offset == 1097 && kAllCounts.offset == 1106);
static_assert(kJraCounts.offset == 1124 && kTrackCounts.offset == 1142);
static_assert(kGoingCounts.offset == 1268 && kDistanceCounts.offset == 1484);
static_assert(kRunningStyleCounts.offset == 1592 && kRegisteredRaceCount.offset == 1604);
// The three digits of the registered race count end at 1607, and CR LF brings the record to 1609
// bytes.
static_assert(kCrLf.offset == 1607);
}  // namespace um

// HN: BreedingHorseRecord.
namespace hn {
// Looks names up in the breeding horse table, where the pedigree number is at 29 and not at 11:
// the first number after the header is the breeding number.
consteval StoredField Of(std::string_view name) { return FieldOf(kBreedingHorseFields, name); }
inline constexpr StoredField kBreedingNumber = Of("breeding_number");
inline constexpr StoredField kPedigreeNumber = Of("pedigree_number");
inline constexpr StoredField kName = Of("name");
inline constexpr StoredField kBirthYear = Of("birth_year");
inline constexpr StoredField kSexCode = Of("sex_code");
inline constexpr StoredField kProductionPlace = Of("production_place");
inline constexpr StoredField kSireBreedingNumber = Of("sire_breeding_number");
inline constexpr StoredField kDamBreedingNumber = Of("dam_breeding_number");
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kBreedingNumber.offset == 11 && kPedigreeNumber.offset == 29 && kName.offset == 40);
static_assert(kBirthYear.offset == 196 && kSexCode.offset == 200 && kProductionPlace.offset == 209);
// The two parent numbers are adjacent, 10 bytes each: 229, then 239, then CR LF at 249.
static_assert(kSireBreedingNumber.offset == 229 && kDamBreedingNumber.offset == 239);
static_assert(kCrLf.offset == 249);
}  // namespace hn

// SK: ProgenyRecord.
namespace sk {
// Looks names up in the progeny table, whose pedigree holds numbers without names.
consteval StoredField Of(std::string_view name) { return FieldOf(kProgenyFields, name); }
inline constexpr StoredField kPedigreeNumber = Of("pedigree_number");
inline constexpr StoredField kBirthDate = Of("birth_date");
inline constexpr StoredField kBreederCode = Of("breeder_code");
// Breeding numbers of the 14 ancestors in pedigree order (see um::kPedigree).
inline constexpr StoredField kAncestors = Of("ancestor_breeding_number");  // 14 x 10
// Starts at 66 + 10 x e for e from 0 to 13; e = 14 would give 206, the CR LF. The step is 10 and
// not the 46 of um because no name follows the number.
constexpr StoredField AncestorBreedingNumber(int e) { return kAncestors.Element(e, 10); }
inline constexpr StoredField kSireBreedingNumber = AncestorBreedingNumber(0);
inline constexpr StoredField kDamBreedingNumber = AncestorBreedingNumber(1);
// Index 5 has the same meaning as in um, but the offset is 66 + 5 x 10 = 116.
inline constexpr StoredField kSecondDamBreedingNumber = AncestorBreedingNumber(5);
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kPedigreeNumber.offset == 11 && kBirthDate.offset == 21 && kBreederCode.offset == 38);
static_assert(kSireBreedingNumber.offset == 66 && kDamBreedingNumber.offset == 76);
static_assert(kSecondDamBreedingNumber.offset == 116 && kCrLf.offset == 206);
}  // namespace sk

// Inside a stored result block of a jockey or trainer record (1048 bytes).
namespace jt_block {
// Looks names up in the table of a single block, so the results count from the start of that
// block. To address a record, pass them to Inner of a block range from ks or ch.
consteval StoredField Of(std::string_view name) {
  return FieldOf(layout_parts::kJtResultBlock, name);
}
inline constexpr StoredField kYear = Of("year");
inline constexpr StoredField kFlatMainPrize = Of("flat_main_prize");        // 9, stored
inline constexpr StoredField kSteepleMainPrize = Of("steeple_main_prize");  // 9, stored
inline constexpr StoredField kFlatAddedMoney = Of("flat_added_money");
inline constexpr StoredField kSteepleAddedMoney = Of("steeple_added_money");
// Placing counts: six counts of 6 digits per row (1st-5th, unplaced).
inline constexpr int32_t kPlacingCountWidth = 6;
// Six counts of 6 digits, twice the length of a row in um.
inline constexpr int32_t kPlacingRowLength = 36;
inline constexpr StoredField kFlatCounts = Of("flat_counts");
inline constexpr StoredField kSteepleCounts = Of("steeple_counts");
// 20 x 36 = 720 bytes from 112, ending at 832, where the distance counts start.
inline constexpr StoredField kCourseCounts = Of("course_counts");      // 20 rows
inline constexpr StoredField kDistanceCounts = Of("distance_counts");  // 6 rows: 3 turf, 3 dirt

// The width of 9 pins the stored form. The received amount has 10 bytes, and with that width each
// later offset in the block would be off.
static_assert(kFlatMainPrize.offset == 4 && kFlatMainPrize.width == 9);
static_assert(kSteepleMainPrize.offset == 13 && kFlatAddedMoney.offset == 22);
// Four amounts of 9 bytes follow the 4-byte year: 4 + 36 = 40 is where the first row of counts
// starts.
static_assert(kSteepleAddedMoney.offset == 31 && kFlatCounts.offset == 40);
static_assert(kSteepleCounts.offset == 76 && kCourseCounts.offset == 112);
// The last field must end exactly at the block length, 832 + 216 = 1048. ks and ch use that length
// as the step between blocks, so a mismatch would shift the second and third block.
static_assert(kDistanceCounts.offset == 832 && kDistanceCounts.end() == kJtResultBlockLength);
}  // namespace jt_block

// Inside a result block of a breeder or owner record (60 bytes).
namespace bo_block {
// These ranges are written as numbers and compared with the block table below, so a change to
// either side alone stops the build. They too count from the start of a block.
inline constexpr StoredField kYear{0, 4};
// 10 bytes wide, unlike the 9 of the stored amounts in jt_block: breeder and owner amounts are not
// shortened.
inline constexpr StoredField kMainPrize{4, 10};
inline constexpr StoredField kAddedMoney{14, 10};
inline constexpr int32_t kPlacingCountWidth = 6;
// One row of six counts with 6 digits each; 24 + 36 = 60 ends the block.
inline constexpr StoredField kCounts{24, 36};

static_assert(kYear == FieldOf(layout_parts::kBoResultBlock, "year"));
static_assert(kMainPrize == FieldOf(layout_parts::kBoResultBlock, "main_prize"));
static_assert(kAddedMoney == FieldOf(layout_parts::kBoResultBlock, "added_money"));
static_assert(kCounts == FieldOf(layout_parts::kBoResultBlock, "counts"));
}  // namespace bo_block

// KS: JockeyMasterRecord (stored offsets).
namespace ks {
// Yields stored offsets. In a received line they hold only up to the first amount; from the
// steeplechase prize on, the received position is higher, 1029 against 1028.
consteval StoredField Of(std::string_view name) { return FieldOf(kJockeyMasterFields, name); }
inline constexpr StoredField kJockeyCode = Of("jockey_code");
inline constexpr StoredField kDeregistrationFlag = Of("deregistration_flag");
inline constexpr StoredField kBirthDate = Of("birth_date");
inline constexpr StoredField kJockeyName = Of("jockey_name");
inline constexpr StoredField kShortName = Of("short_name");
inline constexpr StoredField kSex = Of("sex");
inline constexpr StoredField kRidingQualificationCode = Of("riding_qualification_code");
inline constexpr StoredField kApprenticeCode = Of("apprentice_code");
inline constexpr StoredField kAffiliationCode = Of("affiliation_code");
inline constexpr StoredField kInvitationRegion = Of("invitation_region");
inline constexpr StoredField kTrainerCode = Of("trainer_code");
// Result blocks k = 0 this year, 1 last year, 2 career; fields inside them
// in jt_block.
inline constexpr StoredField kResultBlocks = Of("result_block");
// The block starts at 1015 + 1048 x k, so k = 2 gives 3111. k must be 0 to 2, as 3 would point at
// CR LF.
constexpr StoredField ResultBlock(int k) { return kResultBlocks.Element(k, kJtResultBlockLength); }
inline constexpr StoredField kThisYearBlock = ResultBlock(0);
inline constexpr StoredField kLastYearBlock = ResultBlock(1);
inline constexpr StoredField kCareerBlock = ResultBlock(2);
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kJockeyCode.offset == 11 && kJockeyCode.width == 5 && kBirthDate.offset == 33);
static_assert(kSex.offset == 227 && kRidingQualificationCode.offset == 228);
// The 20 bytes of the region end at 251, where the trainer code starts.
static_assert(kInvitationRegion.offset == 231 && kTrainerCode.offset == 251);
static_assert(kThisYearBlock.offset == 1015 && kLastYearBlock.offset == 2063);
static_assert(kCareerBlock.offset == 3111 && kCrLf.offset == 4159);
// Inner adds the start of the block to the offset inside it: 1015 + 4 = 1019, and 1015 + 13 = 1028
// for the next assert.
static_assert(kThisYearBlock.Inner(jt_block::kFlatMainPrize).offset == 1019);
static_assert(kThisYearBlock.Inner(jt_block::kSteepleMainPrize).offset == 1028);
}  // namespace ks

// CH: TrainerMasterRecord (stored offsets).
namespace ch {
// Yields stored offsets of the trainer table. The blocks have the same inside as in ks, so
// jt_block applies here too, only from another start.
consteval StoredField Of(std::string_view name) { return FieldOf(kTrainerMasterFields, name); }
inline constexpr StoredField kTrainerCode = Of("trainer_code");
inline constexpr StoredField kDeregistrationFlag = Of("deregistration_flag");
inline constexpr StoredField kTrainerName = Of("trainer_name");
inline constexpr StoredField kResultBlocks = Of("result_block");
// Starts at 704 + 1048 x k for k from 0 to 2: 704, 1752 and 2800. The third block ends at 3848,
// the CR LF.
constexpr StoredField ResultBlock(int k) { return kResultBlocks.Element(k, kJtResultBlockLength); }
inline constexpr StoredField kThisYearBlock = ResultBlock(0);
inline constexpr StoredField kLastYearBlock = ResultBlock(1);
inline constexpr StoredField kCareerBlock = ResultBlock(2);
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kTrainerCode.offset == 11 && kTrainerName.offset == 41);
static_assert(kThisYearBlock.offset == 704 && kLastYearBlock.offset == 1752);
static_assert(kCareerBlock.offset == 2800 && kCrLf.offset == 3848);
}  // namespace ch

// BR: BreederMasterRecord.
namespace br {
// Looks names up in the breeder table; ranges inside its result blocks come from bo_block, not
// jt_block.
consteval StoredField Of(std::string_view name) { return FieldOf(kBreederMasterFields, name); }
inline constexpr StoredField kBreederCode = Of("breeder_code");
inline constexpr StoredField kName = Of("name");
inline constexpr StoredField kResultBlocks = Of("result_block");
// Starts at 423 + 60 x k. There are two blocks, so k is 0 or 1, and 2 would give 543, the CR LF.
constexpr StoredField ResultBlock(int k) { return kResultBlocks.Element(k, kBoResultBlockLength); }
inline constexpr StoredField kThisYearBlock = ResultBlock(0);
// The career block has index 1 here, while in ks and ch index 1 is last year and the career is 2.
inline constexpr StoredField kCareerBlock = ResultBlock(1);
inline constexpr StoredField kCrLf = Of("crlf");

static_assert(kBreederCode.offset == 11 && kBreederCode.width == 8);
static_assert(kThisYearBlock.offset == 423 && kCareerBlock.offset == 483 && kCrLf.offset == 543);
}  // namespace br

// BN: OwnerMasterRecord.
namespace bn {
// Looks names up in the owner table. Its blocks have the same form as those in br but start 68
// bytes earlier, so a block range of one record must not be used on the other.
consteval StoredField Of(std::string_view name) { return FieldOf(kOwnerMasterFields, name); }
inline constexpr StoredField kOwnerCode = Of("owner_code");
inline constexpr StoredField kName = Of("name");
inline constexpr StoredField kSilks = Of("silks");
inline constexpr StoredField kResultBlocks = Of("result_block");
// Starts at 355 + 60 x k for k of 0 or 1, with the career again at index 1.
constexpr StoredField ResultBlock(int k) { return kResultBlocks.Element(k, kBoResultBlockLength); }
inline constexpr StoredField kThisYearBlock = ResultBlock(0);
inline constexpr StoredField kCareerBlock = ResultBlock(1);
inline constexpr StoredField kCrLf = Of("crlf");

// The owner code is 6 bytes wide, against 8 for the breeder code at the same offset. The silks end
// at 295 + 60 = 355, where the first result block starts.
static_assert(kOwnerCode.offset == 11 && kOwnerCode.width == 6 && kSilks.offset == 295);
static_assert(kThisYearBlock.offset == 355 && kCareerBlock.offset == 415 && kCrLf.offset == 475);
}  // namespace bn

}  // namespace orvan

#endif  // ORVAN_RECORDS_OFFSETS_H_
