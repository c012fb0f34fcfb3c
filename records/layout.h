// Record layouts of the ten JV-Data record types, as constexpr field tables.
//
// Each table lists the fields in the order the parser cuts them (groups
// member by member, arrays element by element). Every width is a byte count
// of Shift-JIS text. All types are stored as received except the jockey (KS)
// and trainer (CH) records, whose twelve result-block amounts arrive with 10
// characters and are stored with their first 9; every later field of those
// two records therefore sits one byte lower per dropped character.
//
// The market-sale record (HS) is never stored as a fixed-width record; its
// table gives the 21 texts that ParseHS cuts from a line.
//
// Named stored offsets for the fields that later steps read are in
// records/offsets.h.
#ifndef ORVAN_RECORDS_LAYOUT_H_
#define ORVAN_RECORDS_LAYOUT_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "records/field_table.h"

namespace orvan {

// ---------------------------------------------------------------------------
// Record lengths (stored, and received where it differs).

inline constexpr int32_t kRaceDetailRecordLength = 1272;     // RA
inline constexpr int32_t kRaceRunnerRecordLength = 555;      // SE
inline constexpr int32_t kMarketSaleRecordLength = 200;      // HS, one text line
inline constexpr int32_t kHorseMasterRecordLength = 1609;    // UM
inline constexpr int32_t kBreedingHorseRecordLength = 251;   // HN
inline constexpr int32_t kProgenyRecordLength = 208;         // SK
inline constexpr int32_t kJockeyMasterRecordLength = 4161;   // KS, stored
inline constexpr int32_t kTrainerMasterRecordLength = 3850;  // CH, stored
inline constexpr int32_t kBreederMasterRecordLength = 545;   // BR
inline constexpr int32_t kOwnerMasterRecordLength = 477;     // BN

inline constexpr int32_t kJockeyMasterReceivedLength = 4173;   // KS as received
inline constexpr int32_t kTrainerMasterReceivedLength = 3862;  // CH as received

// Result block of jockey and trainer records (three per record).
inline constexpr int32_t kJtResultBlockLength = 1048;          // stored
inline constexpr int32_t kJtResultBlockReceivedLength = 1052;  // received
// Result block of breeder and owner records (two per record).
inline constexpr int32_t kBoResultBlockLength = 60;

// ---------------------------------------------------------------------------
// Groups used by several records.

namespace layout_parts {

inline constexpr auto kRecordHeader =
    Seq(Field("record_type_id", 2), Field("data_category", 1),
        Group("make_date", Seq(Field("year", 4), Field("month", 2), Field("day", 2))));

inline constexpr auto kDate = Seq(Field("year", 4), Field("month", 2), Field("day", 2));

// The shape of the race key: also the race reference of master records.
inline constexpr auto kRaceRef =
    Seq(Field("year", 4), Field("month_day", 4), Field("course_code", 2), Field("meeting", 2),
        Field("day", 2), Field("race_number", 2));

inline constexpr auto kCrLf = Field("crlf", 2);

// Six placing counts: 1st to 5th place and unplaced.
template <int32_t W>
inline constexpr auto kPlacingCounts = Repeat<6>("", Field("", W));

inline constexpr auto kGradedWin =
    Seq(Group("race", kRaceRef), Field("race_name", 60), Field("short_name_10", 20),
        Field("short_name_6", 12), Field("short_name_3", 6), Field("grade_code", 1),
        Field("starters", 2), Field("winner_pedigree_number", 10), Field("winner_name", 36));

// Jockey and trainer result block: amounts cut with 10, stored with 9.
// Placed on its own too, for offsets inside a block.
inline constexpr auto kJtResultBlock =
    Place(Seq(Field("year", 4), Field("flat_main_prize", 10, 9), Field("steeple_main_prize", 10, 9),
              Field("flat_added_money", 10, 9), Field("steeple_added_money", 10, 9),
              Group("flat_counts", kPlacingCounts<6>), Group("steeple_counts", kPlacingCounts<6>),
              Repeat<20>("course_counts", kPlacingCounts<6>),
              Repeat<6>("distance_counts", kPlacingCounts<6>)));

// Breeder and owner result block, stored as received.
inline constexpr auto kBoResultBlock =
    Place(Seq(Field("year", 4), Field("main_prize", 10), Field("added_money", 10),
              Group("counts", kPlacingCounts<6>)));

}  // namespace layout_parts

// ---------------------------------------------------------------------------
// RA: RaceDetailRecord, 1272 bytes, 113 fields.

inline constexpr auto kRaceDetailFields = Place(Seq(
    layout_parts::kRecordHeader, Group("race_key", layout_parts::kRaceRef),
    Field("weekday_code", 1), Field("special_race_number", 4), Field("race_name", 60),
    Field("race_subtitle", 60), Field("race_name_bracket", 60), Field("race_name_latin", 120),
    Field("race_subtitle_latin", 120), Field("race_name_bracket_latin", 120),
    Field("short_name_10", 20), Field("short_name_6", 12), Field("short_name_3", 6),
    Field("race_name_category", 1), Field("edition_number", 3), Field("grade_code", 1),
    Field("grade_code_before", 1), Field("race_type_code", 2), Field("race_symbol_code", 3),
    Field("weight_type_code", 1), Repeat<5>("age_condition_code", Field("", 3)),
    Field("condition_name", 60), Field("distance", 4), Field("distance_before", 4),
    Field("track_code", 2), Field("track_code_before", 2), Field("course_category", 2),
    Field("course_category_before", 2), Repeat<7>("prize_money", Field("", 8)),
    Repeat<5>("prize_money_before", Field("", 8)), Repeat<5>("added_money", Field("", 8)),
    Repeat<3>("added_money_before", Field("", 8)), Field("start_time", 4),
    Field("start_time_before", 4), Field("registered_runners", 2), Field("starters", 2),
    Field("finishers", 2), Field("weather_code", 1), Field("turf_going", 1), Field("dirt_going", 1),
    Repeat<25>("lap_time", Field("", 3)), Field("steeple_mile_time", 4), Field("first_3f_time", 3),
    Field("first_4f_time", 3), Field("last_3f_time", 3), Field("last_4f_time", 3),
    Repeat<4>("corner", Seq(Field("corner", 1), Field("lap_count", 1), Field("passing_order", 70))),
    Field("record_update_category", 1), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// SE: RaceRunnerRecord, 555 bytes, 76 fields.

inline constexpr auto kRaceRunnerFields = Place(Seq(
    layout_parts::kRecordHeader, Group("race_key", layout_parts::kRaceRef),
    Field("bracket_number", 1), Field("horse_number", 2), Field("pedigree_number", 10),
    Field("horse_name", 36), Field("horse_symbol_code", 2), Field("sex_code", 1),
    Field("breed_code", 1), Field("coat_colour_code", 2), Field("age", 2),
    Field("affiliation_code", 1), Field("trainer_code", 5), Field("trainer_short_name", 8),
    Field("owner_code", 6), Field("owner_name", 64), Field("silks", 60), Field("reserved_1", 60),
    Field("weight_carried", 3), Field("weight_carried_before", 3), Field("blinker_code", 1),
    Field("reserved_2", 1), Field("jockey_code", 5), Field("jockey_code_before", 5),
    Field("jockey_short_name", 8), Field("jockey_short_name_before", 8),
    Field("apprentice_code", 1), Field("apprentice_code_before", 1), Field("body_weight", 3),
    Field("body_weight_change_sign", 1), Field("body_weight_change", 3),
    Field("abnormality_code", 1), Field("arrival_order", 2), Field("final_placing", 2),
    Field("dead_heat_category", 1), Field("dead_heat_count", 1), Field("run_time", 4),
    Field("margin_code", 3), Field("margin_code_2", 3), Field("margin_code_3", 3),
    Repeat<4>("corner_position", Field("", 2)), Field("win_odds", 4), Field("win_popularity", 2),
    Field("prize_money", 8), Field("added_money", 8), Field("reserved_3", 3),
    Field("reserved_4", 3), Field("last_4f_time", 3), Field("last_3f_time", 3),
    Repeat<3>("opponent", Seq(Field("pedigree_number", 10), Field("horse_name", 36))),
    Field("time_difference", 4), Field("record_update_category", 1),
    Field("prediction_category", 1), Field("predicted_run_time", 5),
    Field("prediction_error_plus", 4), Field("prediction_error_minus", 4),
    Field("predicted_placing", 2), Field("running_style", 1), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// HS: MarketSaleRecord, 200 bytes, 21 texts (one line of HS20200101.dat).

inline constexpr auto kMarketSaleFields = Place(
    Seq(layout_parts::kRecordHeader, Field("pedigree_number", 10),
        Field("sire_breeding_number", 10), Field("dam_breeding_number", 10), Field("birth_year", 4),
        Field("market_code", 6), Field("organiser_name", 40), Field("market_name", 80),
        Group("sale_start", layout_parts::kDate), Group("sale_end", layout_parts::kDate),
        Field("age_at_sale", 1), Field("price", 10), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// UM: HorseMasterRecord, 1609 bytes, 236 fields.

inline constexpr auto kHorseMasterFields = Place(
    Seq(layout_parts::kRecordHeader, Field("pedigree_number", 10), Field("deregistration_flag", 1),
        Group("registration_date", layout_parts::kDate),
        Group("deregistration_date", layout_parts::kDate), Group("birth_date", layout_parts::kDate),
        Field("horse_name", 36), Field("horse_name_kana", 36), Field("horse_name_latin", 60),
        Field("stabling_flag", 1), Field("reserved", 19), Field("horse_symbol_code", 2),
        Field("sex_code", 1), Field("breed_code", 1), Field("coat_colour_code", 2),
        // Pedigree order: sire, dam, sire's sire, sire's dam, dam's sire, second
        // dam, then the eight great-grandparents ending with the third dam.
        Repeat<14>("pedigree", Seq(Field("breeding_number", 10), Field("name", 36))),
        Field("affiliation_code", 1), Field("trainer_code", 5), Field("trainer_short_name", 8),
        Field("invitation_region", 20), Field("breeder_code", 8), Field("breeder_name", 72),
        Field("production_place", 20), Field("owner_code", 6), Field("owner_name", 64),
        Field("flat_main_prize", 9), Field("steeple_main_prize", 9), Field("flat_added_money", 9),
        Field("steeple_added_money", 9), Field("flat_earned_prize", 9),
        Field("steeple_earned_prize", 9), Group("all_counts", layout_parts::kPlacingCounts<3>),
        Group("jra_counts", layout_parts::kPlacingCounts<3>),
        Repeat<7>("track_counts", layout_parts::kPlacingCounts<3>),
        Repeat<12>("going_counts", layout_parts::kPlacingCounts<3>),
        Repeat<6>("distance_counts", layout_parts::kPlacingCounts<3>),
        Repeat<4>("running_style_count", Field("", 3)), Field("registered_race_count", 3),
        layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// HN: BreedingHorseRecord, 251 bytes, 22 fields.

inline constexpr auto kBreedingHorseFields = Place(
    Seq(layout_parts::kRecordHeader, Field("breeding_number", 10), Field("reserved_1", 8),
        Field("pedigree_number", 10), Field("reserved_2", 1), Field("name", 36),
        Field("name_kana", 40), Field("name_latin", 80), Field("birth_year", 4),
        Field("sex_code", 1), Field("breed_code", 1), Field("coat_colour_code", 2),
        Field("import_category", 1), Field("import_year", 4), Field("production_place", 20),
        Field("sire_breeding_number", 10), Field("dam_breeding_number", 10), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// SK: ProgenyRecord, 208 bytes, 31 fields.

inline constexpr auto kProgenyFields =
    Place(Seq(layout_parts::kRecordHeader, Field("pedigree_number", 10),
              Group("birth_date", layout_parts::kDate), Field("sex_code", 1),
              Field("breed_code", 1), Field("coat_colour_code", 2), Field("import_category", 1),
              Field("import_year", 4), Field("breeder_code", 8), Field("production_place", 20),
              Repeat<14>("ancestor_breeding_number", Field("", 10)), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// KS: JockeyMasterRecord, stored 4161 bytes (received 4173), 630 fields.

inline constexpr auto kJockeyMasterFields = Place(Seq(
    layout_parts::kRecordHeader, Field("jockey_code", 5), Field("deregistration_flag", 1),
    Group("licence_date", layout_parts::kDate),
    Group("licence_withdrawal_date", layout_parts::kDate), Group("birth_date", layout_parts::kDate),
    Field("jockey_name", 34), Field("reserved", 34), Field("name_kana", 30), Field("short_name", 8),
    Field("name_latin", 80), Field("sex", 1), Field("riding_qualification_code", 1),
    Field("apprentice_code", 1), Field("affiliation_code", 1), Field("invitation_region", 20),
    Field("trainer_code", 5), Field("trainer_short_name", 8),
    // Flat, then steeplechase.
    Repeat<2>("first_ride", Seq(Group("race", layout_parts::kRaceRef), Field("starters", 2),
                                Field("pedigree_number", 10), Field("horse_name", 36),
                                Field("final_placing", 2), Field("abnormality_code", 1))),
    Repeat<2>("first_win", Seq(Group("race", layout_parts::kRaceRef), Field("starters", 2),
                               Field("pedigree_number", 10), Field("horse_name", 36))),
    Repeat<3>("graded_win", layout_parts::kGradedWin),
    // This year, last year, career.
    Repeat<3>("result_block", layout_parts::kJtResultBlock), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// CH: TrainerMasterRecord, stored 3850 bytes (received 3862), 585 fields.

inline constexpr auto kTrainerMasterFields = Place(Seq(
    layout_parts::kRecordHeader, Field("trainer_code", 5), Field("deregistration_flag", 1),
    Group("licence_date", layout_parts::kDate),
    Group("licence_withdrawal_date", layout_parts::kDate), Group("birth_date", layout_parts::kDate),
    Field("trainer_name", 34), Field("name_kana", 30), Field("short_name", 8),
    Field("name_latin", 80), Field("sex", 1), Field("affiliation_code", 1),
    Field("invitation_region", 20), Repeat<3>("graded_win", layout_parts::kGradedWin),
    Repeat<3>("result_block", layout_parts::kJtResultBlock), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// BR: BreederMasterRecord, 545 bytes, 30 fields.

inline constexpr auto kBreederMasterFields = Place(Seq(
    layout_parts::kRecordHeader, Field("breeder_code", 8), Field("name_with_corporate_form", 72),
    Field("name", 72), Field("name_kana", 72), Field("name_latin", 168), Field("address_area", 20),
    // This year, career.
    Repeat<2>("result_block", layout_parts::kBoResultBlock), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// BN: OwnerMasterRecord, 477 bytes, 30 fields.

inline constexpr auto kOwnerMasterFields = Place(
    Seq(layout_parts::kRecordHeader, Field("owner_code", 6), Field("name_with_corporate_form", 64),
        Field("name", 64), Field("name_kana", 50), Field("name_latin", 100), Field("silks", 60),
        // This year, career.
        Repeat<2>("result_block", layout_parts::kBoResultBlock), layout_parts::kCrLf));

// ---------------------------------------------------------------------------
// The ten layouts, by type.

enum class RecordType : uint8_t { kRA, kSE, kHS, kUM, kHN, kSK, kKS, kCH, kBR, kBN };
inline constexpr size_t kRecordTypeCount = 10;

struct RecordLayout {
  RecordType type;
  std::string_view type_id;      // "RA", "SE", ...
  std::string_view record_name;  // "RaceDetailRecord", ...
  std::span<const FieldSpec> fields;
  int32_t received_length;
  int32_t stored_length;
};

inline constexpr std::array<RecordLayout, kRecordTypeCount> kRecordLayouts = {{
    {RecordType::kRA, "RA", "RaceDetailRecord", kRaceDetailFields, kRaceDetailRecordLength,
     kRaceDetailRecordLength},
    {RecordType::kSE, "SE", "RaceRunnerRecord", kRaceRunnerFields, kRaceRunnerRecordLength,
     kRaceRunnerRecordLength},
    {RecordType::kHS, "HS", "MarketSaleRecord", kMarketSaleFields, kMarketSaleRecordLength,
     kMarketSaleRecordLength},
    {RecordType::kUM, "UM", "HorseMasterRecord", kHorseMasterFields, kHorseMasterRecordLength,
     kHorseMasterRecordLength},
    {RecordType::kHN, "HN", "BreedingHorseRecord", kBreedingHorseFields, kBreedingHorseRecordLength,
     kBreedingHorseRecordLength},
    {RecordType::kSK, "SK", "ProgenyRecord", kProgenyFields, kProgenyRecordLength,
     kProgenyRecordLength},
    {RecordType::kKS, "KS", "JockeyMasterRecord", kJockeyMasterFields, kJockeyMasterReceivedLength,
     kJockeyMasterRecordLength},
    {RecordType::kCH, "CH", "TrainerMasterRecord", kTrainerMasterFields,
     kTrainerMasterReceivedLength, kTrainerMasterRecordLength},
    {RecordType::kBR, "BR", "BreederMasterRecord", kBreederMasterFields, kBreederMasterRecordLength,
     kBreederMasterRecordLength},
    {RecordType::kBN, "BN", "OwnerMasterRecord", kOwnerMasterFields, kOwnerMasterRecordLength,
     kOwnerMasterRecordLength},
}};

constexpr const RecordLayout& LayoutOf(RecordType type) {
  return kRecordLayouts[static_cast<size_t>(type)];
}

// The layout whose type id is `type_id` (the first two bytes of a record),
// or nullptr for a type the system does not know.
constexpr const RecordLayout* FindLayout(std::string_view type_id) {
  for (const RecordLayout& layout : kRecordLayouts) {
    if (layout.type_id == type_id) return &layout;
  }
  return nullptr;
}

// Every layout's widths add up to its lengths, and its offsets follow.
constexpr bool LayoutConsistent(const RecordLayout& layout) {
  return SumCutWidths(layout.fields) == layout.received_length &&
         SumStoredWidths(layout.fields) == layout.stored_length &&
         OffsetsConsistent(layout.fields) && layout.fields.back().Name() == "crlf" &&
         LayoutOf(layout.type).type_id == layout.type_id;
}

static_assert(LayoutConsistent(LayoutOf(RecordType::kRA)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kSE)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kHS)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kUM)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kHN)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kSK)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kKS)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kCH)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kBR)));
static_assert(LayoutConsistent(LayoutOf(RecordType::kBN)));

static_assert(kRaceDetailFields.size() == 113);
static_assert(kRaceRunnerFields.size() == 76);
static_assert(kMarketSaleFields.size() == 21);
static_assert(kHorseMasterFields.size() == 236);
static_assert(kBreedingHorseFields.size() == 22);
static_assert(kProgenyFields.size() == 31);
static_assert(kJockeyMasterFields.size() == 630);
static_assert(kTrainerMasterFields.size() == 585);
static_assert(kBreederMasterFields.size() == 30);
static_assert(kOwnerMasterFields.size() == 30);
static_assert(SumStoredWidths(layout_parts::kJtResultBlock) == kJtResultBlockLength);
static_assert(SumCutWidths(layout_parts::kJtResultBlock) == kJtResultBlockReceivedLength);
static_assert(SumStoredWidths(layout_parts::kBoResultBlock) == kBoResultBlockLength);

}  // namespace orvan

#endif  // ORVAN_RECORDS_LAYOUT_H_
