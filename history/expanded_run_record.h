// ExpandedRunRecord: one past run of one horse, joined with its race, the
// horse master, six ancestors, the jockey, the foal ordinal and the market
// sale; 1341 bytes, one record per run in the horse's expanded run file
// UMAGOTOEXSETUP\ + pedigree number + "EX.dat" (record j from run j of the
// horse's history file). Every field is a byte copy of its source field of
// the same width; only the foal ordinal and the sale defaults are made here.
//
// Blocks (offset, bytes):
//     0  40 run head (runner record 0-39)
//    40   2 foal ordinal          42   1 weekday code (race 27)
//    43 153 sale block            196  56 horse block (horse master)
//   252 238 seven AncestorSlots of 34 bytes (slot 3 unset)
//   490  36 horse name           526   1 unset byte
//   527  91 runner block          618  30 jockey block (jockey master)
//   648  92 result block          740   4 time gap (runner 531)
//   744  23 race conditions (race 614-636)
//   767 572 race block (race 697-1268)
//  1339   2 CR LF
#ifndef ORVAN_HISTORY_EXPANDED_RUN_RECORD_H_
#define ORVAN_HISTORY_EXPANDED_RUN_RECORD_H_

#include <cstdint>

#include "records/field_table.h"

namespace orvan {

// Includes the closing CR LF, so a file of n runs has n x 1341 bytes and the third record starts
// at byte 2682.
inline constexpr int32_t kExpandedRunRecordLength = 1341;
// 10 + 4 + 20, the widths in kAncestorSlot. AncestorSlot steps by this constant while the table
// steps by the fields; the asserts on the slots below keep the two equal.
inline constexpr int32_t kAncestorSlotLength = 34;
// Counts the unset slot too. Without it, everything from slot 4 to the end of the record would
// move by 34 bytes.
inline constexpr int32_t kAncestorSlotCount = 7;

namespace expanded_layout {

// A group can be named whole or by part: "birth_date" is the eight bytes from 196,
// "birth_date.month" the two at 200.
inline constexpr auto kDate = Seq(Field("year", 4), Field("month", 2), Field("day", 2));

// Breeding number, birth year and birthplace of one ancestor.
inline constexpr auto kAncestorSlot =
    Seq(Field("breeding_number", 10), Field("birth_year", 4), Field("birthplace", 20));

}  // namespace expanded_layout

// The order fixes the offsets, each field starting where the one before it ends. Type 2, category
// 1 and date 8 put race_key at 11; its 16 bytes and the 1 + 2 after them put pedigree_number at
// 30. A field added or widened shifts all that follow, and files written before the change no
// longer fit the table. Parts of a Repeat with an empty name are reached by index, through
// Element.
inline constexpr auto kExpandedRunFields = Place(Seq(
    // Run head: runner record bytes 0-39.
    Field("record_type_id", 2), Field("data_category", 1),
    Group("make_date", expanded_layout::kDate),
    Group("race_key", Seq(Field("year", 4), Field("month_day", 4), Field("course_code", 2),
                          Field("meeting", 2), Field("day", 2), Field("race_number", 2))),
    Field("bracket_number", 1), Field("horse_number", 2), Field("pedigree_number", 10),
    Field("foal_ordinal", 2), Field("weekday_code", 1),
    // Sale block.
    Field("market_code", 6), Field("organiser_name", 40), Field("market_name", 80),
    Field("sale_start", 8), Field("sale_end", 8), Field("age_at_sale", 1), Field("price", 10),
    // Horse block.
    Group("birth_date", expanded_layout::kDate), Field("invitation_region", 20),
    Field("breeder_code", 8), Field("birthplace", 20),
    // Slots 1 sire, 2 dam, 3 unset, 4 second dam, 5 sire's sire, 6 third dam,
    // 7 sire's dam.
    Repeat<kAncestorSlotCount>("ancestor", expanded_layout::kAncestorSlot), Field("horse_name", 36),
    Field("unset", 1),
    // Runner block.
    Field("horse_symbol_code", 2), Field("sex_code", 1), Field("breed_code", 1),
    Field("coat_colour_code", 2), Field("affiliation_code", 1), Field("trainer_code", 5),
    Field("owner_code", 6), Field("silks", 60), Field("weight_carried", 3),
    Field("weight_carried_before", 3), Field("blinker_code", 1), Field("reserved_1", 1),
    Field("jockey_code", 5),
    // Jockey block.
    Group("jockey_birth_date", expanded_layout::kDate), Field("jockey_sex", 1),
    Field("jockey_invitation_region", 20), Field("riding_qualification", 1),
    // Result block.
    Field("jockey_code_before", 5), Field("jockey_short_name", 8),
    Field("jockey_short_name_before", 8), Field("apprentice_code", 1),
    Field("apprentice_code_before", 1), Field("body_weight", 3),
    Field("body_weight_change_sign", 1), Field("body_weight_change", 3),
    Field("abnormality_code", 1), Field("arrival_order", 2), Field("final_placing", 2),
    Field("dead_heat_category", 1), Field("dead_heat_count", 1), Field("run_time", 4),
    Field("margin_code", 3), Field("margin_code_2", 3), Field("margin_code_3", 3),
    Repeat<4>("corner_position", Field("", 2)), Field("win_odds", 4), Field("win_popularity", 2),
    Field("prize_money", 8), Field("added_money", 8), Field("reserved_2", 3),
    Field("reserved_3", 3), Field("last_4f_time", 3), Field("last_3f_time", 3),
    Field("time_gap", 4),
    // Race conditions: race record bytes 614-636.
    Field("grade_code", 1), Field("grade_code_before", 1), Field("race_type_code", 2),
    Field("race_symbol_code", 3), Field("weight_type_code", 1),
    Repeat<5>("age_condition_code", Field("", 3)),
    // Race block: race record bytes 697-1268.
    Field("distance", 4), Field("distance_before", 4), Field("track_code", 2),
    Field("track_code_before", 2), Field("course_category", 2), Field("course_category_before", 2),
    Repeat<7>("prize_money_race", Field("", 8)), Repeat<5>("prize_money_race_before", Field("", 8)),
    Repeat<5>("added_money_race", Field("", 8)), Repeat<3>("added_money_race_before", Field("", 8)),
    Field("start_time", 4), Field("start_time_before", 4), Field("registered_runners", 2),
    Field("starters", 2), Field("finishers", 2), Field("weather_code", 1), Field("turf_going", 1),
    Field("dirt_going", 1), Repeat<25>("lap_time", Field("", 3)), Field("steeple_mile_time", 4),
    Field("first_3f_time", 3), Field("first_4f_time", 3), Field("last_3f_lap_total", 3),
    Field("last_4f_lap_total", 3),
    Repeat<4>("corner", Seq(Field("corner", 1), Field("lap_count", 1), Field("passing_order", 70))),
    Field("crlf", 2)));

// Catches a change that alters the total. Two changes that cancel out, one field wider and another
// narrower, pass here and are left to the offset asserts at the end of ex.
static_assert(SumStoredWidths(kExpandedRunFields) == kExpandedRunRecordLength);

// Named ranges of the fields that the steps and calculators read.
namespace ex {
// consteval forces each lookup to happen while compiling: the ranges below are plain constants,
// and a lookup that yields no constant stops the build.
consteval StoredField Of(std::string_view name) { return FieldOf(kExpandedRunFields, name); }

// A block spans several fields and has no name in the table, so its offset and width are written
// as numbers; the asserts below tie them to the fields at its ends. Within the head, offsets are
// the same as in the runner record.
inline constexpr StoredField kRunHead{0, 40};
inline constexpr StoredField kDataCategory = Of("data_category");
inline constexpr StoredField kYear = Of("race_key.year");
// Unlike the dates, the race key holds month and day as one text: "0212" is 12 February.
inline constexpr StoredField kMonthDay = Of("race_key.month_day");
inline constexpr StoredField kCourseCode = Of("race_key.course_code");
inline constexpr StoredField kMeeting = Of("race_key.meeting");
inline constexpr StoredField kDayOfMeeting = Of("race_key.day");
inline constexpr StoredField kRaceNumber = Of("race_key.race_number");
inline constexpr StoredField kBracketNumber = Of("bracket_number");
inline constexpr StoredField kHorseNumber = Of("horse_number");
// The number carried by the run itself. It can differ from the one in the file's name when a run
// is filed under another horse.
inline constexpr StoredField kPedigreeNumber = Of("pedigree_number");
// Text that can be two blanks, so a reader that turns it into a number has to allow for that.
inline constexpr StoredField kFoalOrdinal = Of("foal_ordinal");
// A race value that sits among the horse's: it can change from record to record, while the ordinal
// before it and the sale, horse and ancestor bytes after it repeat through the file.
inline constexpr StoredField kWeekdayCode = Of("weekday_code");

// 6 + 40 + 80 + 8 + 8 + 1 + 10 = 153, the same seven fields in the same order as bytes 45-197 of a
// sale line.
inline constexpr StoredField kSaleBlock{43, 153};
inline constexpr StoredField kMarketCode = Of("market_code");
inline constexpr StoredField kOrganiserName = Of("organiser_name");
inline constexpr StoredField kMarketName = Of("market_name");
inline constexpr StoredField kSaleStart = Of("sale_start");
inline constexpr StoredField kSaleEnd = Of("sale_end");
inline constexpr StoredField kAgeAtSale = Of("age_at_sale");
inline constexpr StoredField kPrice = Of("price");

// 8 + 20 + 8 + 20 = 56. These come from one master record and are blank together when the horse is
// not found.
inline constexpr StoredField kHorseBlock{196, 56};
inline constexpr StoredField kBirthDate = Of("birth_date");
inline constexpr StoredField kBirthYear = Of("birth_date.year");
inline constexpr StoredField kBirthMonth = Of("birth_date.month");
inline constexpr StoredField kBirthDay = Of("birth_date.day");
inline constexpr StoredField kInvitationRegion = Of("invitation_region");
inline constexpr StoredField kBreederCode = Of("breeder_code");
inline constexpr StoredField kBirthplace = Of("birthplace");

// AncestorSlot k (1..7); its fields relative to the slot.
inline constexpr StoredField kAncestors = Of("ancestor");
// Slots count from 1, elements from 0: slot 4 is element 3, at 252 + 3 x 34 = 354. k must stay
// within 1 to 7; 8 would give 490, where the horse name begins.
constexpr StoredField AncestorSlot(int k) { return kAncestors.Element(k - 1, kAncestorSlotLength); }
// These count from the start of a slot, not of the record, so they apply to the 34 bytes already
// cut out. In the record, the birth year of slot 5 is at 388 + 10 = 398.
inline constexpr StoredField kSlotBreedingNumber{0, 10};
inline constexpr StoredField kSlotBirthYear{10, 4};
inline constexpr StoredField kSlotBirthplace{14, 20};
// Slot numbers do not follow the order of the pedigree entries in the horse master. Slots 1, 2, 4,
// 5, 6 and 7 take entries 0, 1, 5, 2, 13 and 3.
inline constexpr int kSireSlot = 1;
inline constexpr int kDamSlot = 2;
// Holds zero bytes, where an ancestor that was not found leaves blanks.
inline constexpr int kUnsetSlot = 3;
inline constexpr int kSecondDamSlot = 4;
inline constexpr int kSiresSireSlot = 5;
inline constexpr int kThirdDamSlot = 6;
inline constexpr int kSiresDamSlot = 7;

inline constexpr StoredField kHorseName = Of("horse_name");
// A zero byte that still counts in the layout: 490 + 36 + 1 = 527, the start of the runner block.
inline constexpr StoredField kUnsetByte = Of("unset");

// Ends with the jockey code, so the key of the jockey lookup stands right before the values found
// by it.
inline constexpr StoredField kRunnerBlock{527, 91};
inline constexpr StoredField kHorseSymbolCode = Of("horse_symbol_code");
inline constexpr StoredField kSexCode = Of("sex_code");
inline constexpr StoredField kBreedCode = Of("breed_code");
inline constexpr StoredField kCoatColourCode = Of("coat_colour_code");
inline constexpr StoredField kAffiliationCode = Of("affiliation_code");
inline constexpr StoredField kTrainerCode = Of("trainer_code");
inline constexpr StoredField kOwnerCode = Of("owner_code");
inline constexpr StoredField kSilks = Of("silks");
inline constexpr StoredField kWeightCarried = Of("weight_carried");
inline constexpr StoredField kWeightCarriedBefore = Of("weight_carried_before");
inline constexpr StoredField kBlinkerCode = Of("blinker_code");
inline constexpr StoredField kJockeyCode = Of("jockey_code");

// 8 + 1 + 20 + 1 = 30. In the jockey master these lie apart, at 33, 227, 228 and 231, so no single
// copy can fill the block.
inline constexpr StoredField kJockeyBlock{618, 30};
inline constexpr StoredField kJockeyBirthDate = Of("jockey_birth_date");
inline constexpr StoredField kJockeyBirthYear = Of("jockey_birth_date.year");
inline constexpr StoredField kJockeySex = Of("jockey_sex");
inline constexpr StoredField kJockeyInvitationRegion = Of("jockey_invitation_region");
inline constexpr StoredField kRidingQualification = Of("riding_qualification");

// Stops at 739, just before the time gap, which has a source place of its own in the runner record
// and is therefore a range by itself.
inline constexpr StoredField kResultBlock{648, 92};
inline constexpr StoredField kJockeyCodeBefore = Of("jockey_code_before");
inline constexpr StoredField kJockeyShortName = Of("jockey_short_name");
inline constexpr StoredField kApprenticeCode = Of("apprentice_code");
inline constexpr StoredField kApprenticeCodeBefore = Of("apprentice_code_before");
inline constexpr StoredField kBodyWeight = Of("body_weight");
// The change in body weight takes two fields: this one byte at 674 and the three bytes at 675.
// Reading the second alone loses the sign.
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
// Position i, counted from 0, is Element(i, 2): the last one is at 698 + 3 x 2 = 704, right before
// the odds at 706.
inline constexpr StoredField kCornerPositions = Of("corner_position");  // 4 x 2
inline constexpr StoredField kWinOdds = Of("win_odds");
inline constexpr StoredField kWinPopularity = Of("win_popularity");
inline constexpr StoredField kPrizeMoney = Of("prize_money");
inline constexpr StoredField kAddedMoney = Of("added_money");
// The 4f time comes first here, at 734, and the 3f time at 737. The race block has its totals the
// other way round, 3f at 1045 and 4f at 1048.
inline constexpr StoredField kLast4fTime = Of("last_4f_time");
inline constexpr StoredField kLast3fTime = Of("last_3f_time");
inline constexpr StoredField kTimeGap = Of("time_gap");

// Race bytes 614-636 moved by 130: the grade code goes from 614 to 744.
inline constexpr StoredField kRaceConditions{744, 23};
inline constexpr StoredField kGradeCode = Of("grade_code");
inline constexpr StoredField kGradeCodeBefore = Of("grade_code_before");
inline constexpr StoredField kRaceTypeCode = Of("race_type_code");
inline constexpr StoredField kRaceSymbolCode = Of("race_symbol_code");
inline constexpr StoredField kWeightTypeCode = Of("weight_type_code");
// Age conditions: two-year-olds, three, four, five and older, youngest age.
inline constexpr StoredField kAgeConditionCodes = Of("age_condition_code");  // 5 x 3
// The fifth code has index 4: 752 + 4 x 3 = 764.
inline constexpr StoredField kYoungestAgeCondition = kAgeConditionCodes.Element(4, 3);

// Race bytes 697-1268 moved by 70, in one unbroken piece: the track code goes from 705 to 775.
inline constexpr StoredField kRaceBlock{767, 572};
inline constexpr StoredField kDistance = Of("distance");
inline constexpr StoredField kDistanceBefore = Of("distance_before");
inline constexpr StoredField kTrackCode = Of("track_code");
inline constexpr StoredField kTrackCodeBefore = Of("track_code_before");
inline constexpr StoredField kCourseCategory = Of("course_category");
// The lists differ in length: seven prizes but five earlier ones, five added amounts but three
// earlier ones. An index that is valid in one can run past the end of its counterpart into the
// next field.
inline constexpr StoredField kRacePrizeMoney = Of("prize_money_race");               // 7 x 8
inline constexpr StoredField kRacePrizeMoneyBefore = Of("prize_money_race_before");  // 5 x 8
inline constexpr StoredField kRaceAddedMoney = Of("added_money_race");               // 5 x 8
inline constexpr StoredField kRaceAddedMoneyBefore = Of("added_money_race_before");  // 3 x 8
inline constexpr StoredField kStartTime = Of("start_time");
inline constexpr StoredField kRegisteredRunners = Of("registered_runners");
inline constexpr StoredField kStarters = Of("starters");
inline constexpr StoredField kFinishers = Of("finishers");
inline constexpr StoredField kWeatherCode = Of("weather_code");
inline constexpr StoredField kTurfGoing = Of("turf_going");
inline constexpr StoredField kDirtGoing = Of("dirt_going");
// 25 x 3 = 75 bytes, from 960 to 1034.
inline constexpr StoredField kLapTimes = Of("lap_time");  // 25 x 3
inline constexpr StoredField kSteepleMileTime = Of("steeple_mile_time");
inline constexpr StoredField kFirst3fTime = Of("first_3f_time");
inline constexpr StoredField kFirst4fTime = Of("first_4f_time");
inline constexpr StoredField kLast3fLapTotal = Of("last_3f_lap_total");
inline constexpr StoredField kLast4fLapTotal = Of("last_4f_lap_total");
// Each corner is 1 + 1 + 70 bytes, so the passing order of the second one starts at 1051 + 72 + 2
// = 1125.
inline constexpr StoredField kCorners = Of("corner");  // 4 x 72
inline constexpr StoredField kCrLf = Of("crlf");

// Every block boundary where the record's description puts it.
static_assert(kRunHead.end() == kFoalOrdinal.offset && kPedigreeNumber.end() == 40);
static_assert(kFoalOrdinal.offset == 40 && kWeekdayCode.offset == 42);
static_assert(kSaleBlock.offset == kMarketCode.offset && kSaleBlock.end() == kPrice.end());
// Checks places inside the block as well as its ends. A byte moved from organiser_name to
// market_name would keep the 153 and the record length, but market_name would start at 88.
static_assert(kOrganiserName.offset == 49 && kMarketName.offset == 89 && kSaleStart.offset == 169);
static_assert(kSaleEnd.offset == 177 && kAgeAtSale.offset == 185 && kPrice.offset == 186);
static_assert(kHorseBlock.offset == kBirthDate.offset && kHorseBlock.end() == kBirthplace.end());
static_assert(kBirthMonth.offset == 200 && kInvitationRegion.offset == 204 &&
              kBreederCode.offset == 224 && kBirthplace.offset == 232);
static_assert(kAncestors.offset == 252 && kAncestors.width == 238);
// 252 + 2 x 34 = 320 for slot 3. The end of slot 7 must meet the horse name, which ties
// AncestorSlot's step to the widths in the table.
static_assert(AncestorSlot(3).offset == 320 && AncestorSlot(4).offset == 354 &&
              AncestorSlot(6).offset == 422 && AncestorSlot(7).end() == kHorseName.offset);
static_assert(kHorseName.offset == 490 && kUnsetByte.offset == 526);
static_assert(kRunnerBlock.offset == kHorseSymbolCode.offset &&
              kRunnerBlock.end() == kJockeyCode.end());
static_assert(kOwnerCode.offset == 539 && kSilks.offset == 545 && kWeightCarried.offset == 605 &&
              kJockeyCode.offset == 613);
static_assert(kJockeyBlock.offset == kJockeyBirthDate.offset &&
              kJockeyBlock.end() == kRidingQualification.end());
static_assert(kJockeySex.offset == 626 && kRidingQualification.offset == 647);
static_assert(kResultBlock.offset == kJockeyCodeBefore.offset &&
              kResultBlock.end() == kLast3fTime.end());
static_assert(kApprenticeCode.offset == 669 && kBodyWeight.offset == 671 &&
              kAbnormalityCode.offset == 678 && kArrivalOrder.offset == 679);
static_assert(kRunTime.offset == 685 && kMarginCode.offset == 689 && kWinOdds.offset == 706 &&
              kPrizeMoney.offset == 712 && kLast3fTime.offset == 737);
// The time gap must close the space between the result block and the race conditions exactly,
// since it belongs to neither.
static_assert(kTimeGap.offset == 740 && kTimeGap.end() == kRaceConditions.offset);
static_assert(kRaceConditions.offset == kGradeCode.offset &&
              kRaceConditions.end() == kAgeConditionCodes.end());
static_assert(kRaceSymbolCode.offset == 748 && kYoungestAgeCondition.offset == 764);
static_assert(kRaceBlock.offset == kDistance.offset && kRaceBlock.end() == kCorners.end());
// The money lists run on without a gap: 783 + 56 = 839, + 40 = 879, + 40 = 919, and the last 24
// bytes lead to the start time at 943.
static_assert(kTrackCode.offset == 775 && kCourseCategory.offset == 779 &&
              kRacePrizeMoney.offset == 783 && kRacePrizeMoneyBefore.offset == 839 &&
              kRaceAddedMoney.offset == 879 && kRaceAddedMoneyBefore.offset == 919);
static_assert(kStartTime.offset == 943 && kRegisteredRunners.offset == 951 &&
              kWeatherCode.offset == 957 && kLapTimes.offset == 960);
static_assert(kSteepleMileTime.offset == 1035 && kLast4fLapTotal.offset == 1048 &&
              kCorners.offset == 1051);
// The line end must be the last two bytes, or the next record of the file would start at the wrong
// place.
static_assert(kCrLf.offset == 1339 && kCrLf.end() == kExpandedRunRecordLength);
}  // namespace ex

}  // namespace orvan

#endif  // ORVAN_HISTORY_EXPANDED_RUN_RECORD_H_
