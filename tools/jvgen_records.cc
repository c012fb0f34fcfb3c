/*
 * Renders the entities of a world as fixed-width byte records and passes them to a RecordSink,
 * which counts them and may damage them. Field positions are taken from the layout tables at
 * compile time as Cut ranges, and a Rec buffer is filled through those ranges. A master record is
 * filled once and emitted for each version with a new header, while race records are rebuilt for
 * each version. Names are not stored but drawn again from the seed and the entity's index, so
 * records in different files agree on them without any shared state or order of writing.
 */
#include "tools/jvgen_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "records/field_table.h"
#include "records/layout.h"
#include "tools/jvgen_text.h"

namespace orvan {
namespace {

// ---------------------------------------------------------------------------
// Received byte ranges, looked up by name in the layout tables.

struct Cut {
  // Zero-based byte position, counted from the start of the record or, for the ranges of a
  // repeated group, from the start of that group.
  int32_t offset = 0;
  int32_t width = 0;
  // Element n of an array of count equal elements.
  constexpr Cut Elem(int32_t n, int32_t count) const {
    // The width must divide evenly by count, or later elements drift. For the jockey result blocks
    // at offset 1015 with width 3156, element 2 of 3 starts at 1015 + 2 * 1052 = 3119 and is 1052
    // bytes wide.
    return Cut{offset + n * (width / count), width / count};
  }
  // A range given relative to this one.
  constexpr Cut Inner(Cut rel) const { return Cut{offset + rel.offset, rel.width}; }
};

// A group member is the name itself or the name followed by a dot or bracket. Testing the prefix
// alone would let prize_money also take in prize_money_before.
consteval bool IsMember(std::string_view n, std::string_view name) {
  return n == name || (n.size() > name.size() && n.substr(0, name.size()) == name &&
                       (n[name.size()] == '.' || n[name.size()] == '['));
}

// The received range of a field or a whole group.
consteval Cut CutOf(std::span<const FieldSpec> fields, std::string_view name) {
  int first = FindField(fields, name);
  // This runs only at compile time, where reaching the throw stops the build. A misspelt field
  // name therefore never becomes a wrong offset at run time.
  if (first < 0) throw "unknown field name";
  Cut c{fields[static_cast<size_t>(first)].cut_offset, 0};
  // Widths are summed until the first entry that is not a member, so the fields of a group must
  // stand together in the table, and FindField has to give the first of them.
  for (size_t i = static_cast<size_t>(first); i < fields.size() && IsMember(fields[i].Name(), name);
       ++i) {
    c.width += fields[i].cut_width;
  }
  return c;
}

inline constexpr auto kGradedWinFields = Place(layout_parts::kGradedWin);

namespace ra {
// Each namespace binds C to the table of one record type. The same field name, such as race_key or
// sex_code, can then resolve to a different range in each record.
consteval Cut C(std::string_view n) { return CutOf(kRaceDetailFields, n); }
constexpr Cut kKey = C("race_key"), kWeekday = C("weekday_code"),
              kSpecialNumber = C("special_race_number"), kName = C("race_name"),
              kNameLatin = C("race_name_latin"), kShort10 = C("short_name_10"),
              kShort6 = C("short_name_6"), kShort3 = C("short_name_3"),
              kNameCategory = C("race_name_category"), kEdition = C("edition_number"),
              kGrade = C("grade_code"), kGradeBefore = C("grade_code_before"),
              kType = C("race_type_code"), kSymbol = C("race_symbol_code"),
              kWeightType = C("weight_type_code"), kAgeConditions = C("age_condition_code"),
              kCondition = C("condition_name"), kDistance = C("distance"),
              kDistanceBefore = C("distance_before"), kTrack = C("track_code"),
              kTrackBefore = C("track_code_before"), kCourseCategory = C("course_category"),
              kCourseCategoryBefore = C("course_category_before"), kPrize = C("prize_money"),
              kPrizeBefore = C("prize_money_before"), kAdded = C("added_money"),
              kAddedBefore = C("added_money_before"), kStart = C("start_time"),
              kStartBefore = C("start_time_before"), kRegistered = C("registered_runners"),
              kStarters = C("starters"), kFinishers = C("finishers"), kWeather = C("weather_code"),
              kTurfGoing = C("turf_going"), kDirtGoing = C("dirt_going"), kLaps = C("lap_time"),
              kSteepleMile = C("steeple_mile_time"), kFirst3f = C("first_3f_time"),
              kFirst4f = C("first_4f_time"), kLast3f = C("last_3f_time"),
              kLast4f = C("last_4f_time"), kCorners = C("corner"),
              kUpdate = C("record_update_category");
}  // namespace ra

namespace se {
consteval Cut C(std::string_view n) { return CutOf(kRaceRunnerFields, n); }
constexpr Cut kKey = C("race_key"), kBracket = C("bracket_number"), kNumber = C("horse_number"),
              kPedigree = C("pedigree_number"), kName = C("horse_name"),
              kSymbol = C("horse_symbol_code"), kSex = C("sex_code"), kBreed = C("breed_code"),
              kCoat = C("coat_colour_code"), kAge = C("age"), kAffiliation = C("affiliation_code"),
              kTrainer = C("trainer_code"), kTrainerName = C("trainer_short_name"),
              kOwner = C("owner_code"), kOwnerName = C("owner_name"), kSilks = C("silks"),
              kCarried = C("weight_carried"), kCarriedBefore = C("weight_carried_before"),
              kBlinker = C("blinker_code"), kJockey = C("jockey_code"),
              kJockeyBefore = C("jockey_code_before"), kJockeyName = C("jockey_short_name"),
              kApprentice = C("apprentice_code"), kApprenticeBefore = C("apprentice_code_before"),
              kBodyWeight = C("body_weight"), kChangeSign = C("body_weight_change_sign"),
              kChange = C("body_weight_change"), kAbnormality = C("abnormality_code"),
              kArrival = C("arrival_order"), kPlacing = C("final_placing"),
              kDeadHeat = C("dead_heat_category"), kDeadHeatCount = C("dead_heat_count"),
              kTime = C("run_time"), kMargin = C("margin_code"), kMargin2 = C("margin_code_2"),
              kMargin3 = C("margin_code_3"), kCorners = C("corner_position"), kOdds = C("win_odds"),
              kPopularity = C("win_popularity"), kPrize = C("prize_money"),
              kAdded = C("added_money"), kReserved3 = C("reserved_3"), kReserved4 = C("reserved_4"),
              kLast4f = C("last_4f_time"), kLast3f = C("last_3f_time"), kOpponents = C("opponent"),
              kTimeDifference = C("time_difference"), kUpdate = C("record_update_category"),
              kPrediction = C("prediction_category"), kPredictedTime = C("predicted_run_time"),
              kErrorPlus = C("prediction_error_plus"), kErrorMinus = C("prediction_error_minus"),
              kPredictedPlacing = C("predicted_placing"), kStyle = C("running_style");
}  // namespace se

namespace um {
consteval Cut C(std::string_view n) { return CutOf(kHorseMasterFields, n); }
constexpr Cut kPedigree = C("pedigree_number"), kDeregistered = C("deregistration_flag"),
              kRegistration = C("registration_date"), kDeregistration = C("deregistration_date"),
              kBirth = C("birth_date"), kName = C("horse_name"), kKana = C("horse_name_kana"),
              kLatin = C("horse_name_latin"), kStabling = C("stabling_flag"),
              kSymbol = C("horse_symbol_code"), kSex = C("sex_code"), kBreed = C("breed_code"),
              kCoat = C("coat_colour_code"), kAncestors = C("pedigree"),
              kAffiliation = C("affiliation_code"), kTrainer = C("trainer_code"),
              kTrainerName = C("trainer_short_name"), kBreeder = C("breeder_code"),
              kBreederName = C("breeder_name"), kPlace = C("production_place"),
              kOwner = C("owner_code"), kOwnerName = C("owner_name"),
              kFlatMain = C("flat_main_prize"), kSteepleMain = C("steeple_main_prize"),
              kFlatAdded = C("flat_added_money"), kSteepleAdded = C("steeple_added_money"),
              kFlatEarned = C("flat_earned_prize"), kSteepleEarned = C("steeple_earned_prize"),
              kAll = C("all_counts"), kJra = C("jra_counts"), kTrack = C("track_counts"),
              kGoing = C("going_counts"), kDistance = C("distance_counts"),
              kStyles = C("running_style_count"), kRaceCount = C("registered_race_count");
}  // namespace um

namespace hn {
consteval Cut C(std::string_view n) { return CutOf(kBreedingHorseFields, n); }
constexpr Cut kNumber = C("breeding_number"), kPedigree = C("pedigree_number"), kName = C("name"),
              kKana = C("name_kana"), kLatin = C("name_latin"), kBirthYear = C("birth_year"),
              kSex = C("sex_code"), kBreed = C("breed_code"), kCoat = C("coat_colour_code"),
              kImport = C("import_category"), kImportYear = C("import_year"),
              kPlace = C("production_place"), kSire = C("sire_breeding_number"),
              kDam = C("dam_breeding_number");
}  // namespace hn

namespace sk {
consteval Cut C(std::string_view n) { return CutOf(kProgenyFields, n); }
constexpr Cut kPedigree = C("pedigree_number"), kBirth = C("birth_date"), kSex = C("sex_code"),
              kBreed = C("breed_code"), kCoat = C("coat_colour_code"),
              kImport = C("import_category"), kImportYear = C("import_year"),
              kBreeder = C("breeder_code"), kPlace = C("production_place"),
              kAncestors = C("ancestor_breeding_number");
}  // namespace sk

namespace ks {
consteval Cut C(std::string_view n) { return CutOf(kJockeyMasterFields, n); }
constexpr Cut kCode = C("jockey_code"), kDeregistered = C("deregistration_flag"),
              kLicence = C("licence_date"), kWithdrawal = C("licence_withdrawal_date"),
              kBirth = C("birth_date"), kName = C("jockey_name"), kKana = C("name_kana"),
              kShort = C("short_name"), kLatin = C("name_latin"), kSex = C("sex"),
              kQualification = C("riding_qualification_code"), kApprentice = C("apprentice_code"),
              kAffiliation = C("affiliation_code"), kTrainer = C("trainer_code"),
              kTrainerName = C("trainer_short_name"), kFirstRide = C("first_ride"),
              kFirstWin = C("first_win"), kGradedWins = C("graded_win"),
              kBlocks = C("result_block");
}  // namespace ks

namespace ch {
consteval Cut C(std::string_view n) { return CutOf(kTrainerMasterFields, n); }
constexpr Cut kCode = C("trainer_code"), kDeregistered = C("deregistration_flag"),
              kLicence = C("licence_date"), kWithdrawal = C("licence_withdrawal_date"),
              kBirth = C("birth_date"), kName = C("trainer_name"), kKana = C("name_kana"),
              kShort = C("short_name"), kLatin = C("name_latin"), kSex = C("sex"),
              kAffiliation = C("affiliation_code"), kGradedWins = C("graded_win"),
              kBlocks = C("result_block");
}  // namespace ch

namespace br {
consteval Cut C(std::string_view n) { return CutOf(kBreederMasterFields, n); }
constexpr Cut kCode = C("breeder_code"), kNameWithForm = C("name_with_corporate_form"),
              kName = C("name"), kKana = C("name_kana"), kLatin = C("name_latin"),
              kArea = C("address_area"), kBlocks = C("result_block");
}  // namespace br

namespace bn {
consteval Cut C(std::string_view n) { return CutOf(kOwnerMasterFields, n); }
constexpr Cut kCode = C("owner_code"), kNameWithForm = C("name_with_corporate_form"),
              kName = C("name"), kKana = C("name_kana"), kLatin = C("name_latin"),
              kSilks = C("silks"), kBlocks = C("result_block");
}  // namespace bn

namespace hs {
consteval Cut C(std::string_view n) { return CutOf(kMarketSaleFields, n); }
constexpr Cut kPedigree = C("pedigree_number"), kSire = C("sire_breeding_number"),
              kDam = C("dam_breeding_number"), kBirthYear = C("birth_year"),
              kMarket = C("market_code"), kOrganiser = C("organiser_name"),
              kMarketName = C("market_name"), kStart = C("sale_start"), kEnd = C("sale_end"),
              kAge = C("age_at_sale"), kPrice = C("price");
}  // namespace hs

// Inside a jockey / trainer result block (received), a breeder / owner
// result block and a graded-win group.
namespace jt {
// These ranges count from the start of a block, not of the record. They must go through Inner on a
// block's Cut before they reach a Rec; used directly they would overwrite the beginning of the
// record.
consteval Cut C(std::string_view n) { return CutOf(layout_parts::kJtResultBlock, n); }
constexpr Cut kYear = C("year"), kFlatMain = C("flat_main_prize"),
              kSteepleMain = C("steeple_main_prize"), kFlatAdded = C("flat_added_money"),
              kSteepleAdded = C("steeple_added_money"), kFlat = C("flat_counts"),
              kSteeple = C("steeple_counts"), kCourse = C("course_counts"),
              kDistance = C("distance_counts");
}  // namespace jt
namespace bo {
consteval Cut C(std::string_view n) { return CutOf(layout_parts::kBoResultBlock, n); }
constexpr Cut kYear = C("year"), kMain = C("main_prize"), kAdded = C("added_money"),
              kCounts = C("counts");
}  // namespace bo
namespace gw {
consteval Cut C(std::string_view n) { return CutOf(kGradedWinFields, n); }
constexpr Cut kRace = C("race"), kStarters = C("starters"), kWinner = C("winner_pedigree_number");
}  // namespace gw

// First ride (67) and first win (64) groups of a jockey record.
constexpr Cut kGroupRace{0, 16}, kGroupStarters{16, 2}, kGroupPedigree{18, 10},
    kGroupPlacing{64, 2}, kGroupAbnormality{66, 1};

// Ties the computed ranges to fixed positions, so that a change in the layout tables that moves
// them stops the build. The factor 3 is the number of blocks WriteJtBlocks fills.
static_assert(ks::kBlocks.offset == 1015 && ks::kBlocks.width == 3 * 1052);
static_assert(ch::kBlocks.offset == 704 && ch::kBlocks.width == 3 * 1052);
static_assert(um::kAncestors.offset == 204 && se::kJockey.offset == 296);

// ---------------------------------------------------------------------------
// Building one record.

size_t CharLength(unsigned char c) {
  // Lead bytes of two-byte Shift-JIS characters. Half-width katakana, 0xA1 to 0xDF, lie between
  // the two ranges and take one byte, like ASCII.
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
}

// A buffer of fixed length that is filled in place. Start comes first, then the setters, each of
// which overwrites its own range. The setters do not check bounds, so a Cut must come from the
// same record type as the length given to the constructor.
class Rec {
 public:
  // The length includes the CR LF, which Start puts into the last two bytes.
  explicit Rec(int32_t length) : b_(static_cast<size_t>(length), ' ') {}

  // Blanks, then the header and the line end.
  void Start(const char* type_id, char category, int32_t make_day) {
    // Blanking the whole buffer lets one Rec be reused for many records without keeping text from
    // the last one, and it means that a field no setter touches is sent as spaces.
    std::fill(b_.begin(), b_.end(), ' ');
    b_[0] = type_id[0];
    b_[1] = type_id[1];
    Header(category, make_day);
    b_[b_.size() - 2] = '\r';
    b_[b_.size() - 1] = '\n';
  }
  // Changes only bytes 2 to 10, the category and the make date. EmitVersions depends on this to
  // send the same body under several headers; the body begins at byte 11.
  void Header(char category, int32_t make_day) {
    b_[2] = category;
    Date(Cut{3, 8}, make_day);
  }
  // Left-aligned and blank-padded; never cuts a two-byte character.
  void Text(Cut c, std::string_view s) {
    // Counts whole characters that fit before copying. Three two-byte characters in a width of 5
    // give n = 4: two are copied, the third is dropped and one blank fills the rest. Half a
    // character would make the field invalid Shift-JIS.
    size_t n = 0;
    while (n < s.size()) {
      size_t len = CharLength(static_cast<unsigned char>(s[n]));
      if (n + len > static_cast<size_t>(c.width)) break;
      n += len;
    }
    char* p = &b_[static_cast<size_t>(c.offset)];
    std::memcpy(p, s.data(), n);
    std::memset(p + n, ' ', static_cast<size_t>(c.width) - n);
  }
  // Zero-padded decimal digits (the last width digits).
  void Num(Cut c, uint64_t v) {
    // Filled from the right. In a width of 3, 7 becomes 007 and 12345 becomes 345, without an
    // error, so callers cap a value where losing the high digits would matter.
    for (int32_t i = c.width - 1; i >= 0; --i) {
      b_[static_cast<size_t>(c.offset + i)] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  }
  void Zeros(Cut c) {
    std::memset(&b_[static_cast<size_t>(c.offset)], '0', static_cast<size_t>(c.width));
  }
  // Writes the first byte of the range only; in a wider field the remaining bytes keep what they
  // had.
  void Char(Cut c, char ch) { b_[static_cast<size_t>(c.offset)] = ch; }
  void Date(Cut c, int32_t day) {
    int32_t y, m, d;
    CivilFromDays(day, &y, &m, &d);
    // Writes eight digits, yyyymmdd, from the offset on and ignores the width of the Cut, so the
    // field must have room for eight.
    Num(Cut{c.offset, 4}, static_cast<uint64_t>(y));
    Num(Cut{c.offset + 4, 2}, static_cast<uint64_t>(m));
    Num(Cut{c.offset + 6, 2}, static_cast<uint64_t>(d));
  }
  void Counts(Cut group, const uint32_t c[6]) {
    // The six counts follow the order of Slot: first to fifth place, then unplaced.
    for (int k = 0; k < 6; ++k) Num(group.Elem(k, 6), c[k]);
  }
  // The view points into the buffer and changes with the next setter. RecordSink::Add copies the
  // bytes, which is why the buffer can be refilled straight after it.
  std::string_view view() const { return b_; }

 private:
  std::string b_;
};

// Each number selects its own random stream, so extra draws for one kind of record leave the
// others alone. The values take part in the seeding: append new names at the end, since one
// inserted in the middle renumbers the rest and changes their data for the same seed.
enum Stream : uint64_t {
  kHorseNameStream = 1,
  kHnNameStream,
  kJockeyStream,
  kTrainerStream,
  kBreederStream,
  kOwnerStream,
  kRaceStream,
  kUmStream,
  kHnStream,
  kSkStream,
  kSaleStream,
  kDroppedStream,
};

std::string Digits(uint64_t v, int width) {
  std::string s(static_cast<size_t>(width), '0');
  // Works like Rec::Num: padded with zeros on the left, and digits beyond the width are dropped
  // from the front.
  for (int i = width - 1; i >= 0; --i) {
    s[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return s;
}

int32_t Year(int32_t day) {
  int32_t y, m, d;
  CivilFromDays(day, &y, &m, &d);
  return y;
}

// A make date: up to max_back days before the setup, after 2020-01-01.
int32_t MakeDay(const JvGenWorld& w, Rng* rng, int32_t max_back) {
  // With a setup day 100 days after 2020-01-01, span is 100 and at most 99 days are taken off, so
  // the earliest result is 2020-01-02. If the setup day is no later than that start, the outer max
  // leaves the setup day itself.
  const int32_t span = w.setup_day - DaysFromCivil(2020, 1, 1);
  return w.setup_day - rng->Between(0, std::max(0, std::min(max_back, span - 1)));
}

const JvGenTexts& T() { return JvGenTexts::Get(); }

NameForms JockeyName(const JvGenWorld& w, uint32_t j) {
  // A new generator on each call gives the same name for the same seed and index, so the SE record
  // and the KS master agree without a table of names. The other name functions below work the same
  // way.
  Rng rng = StreamRng(w.seed, kJockeyStream, j);
  return PersonName(&rng);
}
NameForms TrainerName(const JvGenWorld& w, uint32_t t) {
  Rng rng = StreamRng(w.seed, kTrainerStream, t);
  return PersonName(&rng);
}
// Breeder: a farm or a person; *plain the name without its corporate form.
NameForms BreederName(const JvGenWorld& w, uint32_t b, std::string* plain) {
  Rng rng = StreamRng(w.seed, kBreederStream, b);
  // Three in ten breeders are persons, who have no corporate form, so plain and full name are
  // equal. For the others CompanyName fills in plain.
  if (rng.Chance(0.3)) {
    NameForms p = PersonName(&rng);
    *plain = p.full;
    return p;
  }
  return CompanyName(&rng, plain);
}
NameForms OwnerName(const JvGenWorld& w, uint32_t o, std::string* plain, std::string* silks) {
  // The silks are drawn before the name from the same generator. Both follow from this order, and
  // every caller gets both, so race records and owner masters show the same pair.
  Rng rng = StreamRng(w.seed, kOwnerStream, o);
  *silks = SilksText(&rng);
  if (rng.Chance(0.5)) {
    NameForms p = PersonName(&rng);
    *plain = p.full;
    return p;
  }
  return CompanyName(&rng, plain);
}
NameForms HorseNames(const JvGenWorld& w, uint32_t h) {
  Rng rng = StreamRng(w.seed, kHorseNameStream, h);
  return HorseName(&rng);
}
NameForms HnNames(const JvGenWorld& w, uint32_t i) {
  Rng rng = StreamRng(w.seed, kHnNameStream, i);
  return HorseName(&rng);
}

// Production place of a domestic horse, fixed by the breeder.
const std::string& PlaceOfBreeder(const JvGenWorld& w, uint32_t breeder) {
  const auto& places = T().production_places;
  // Hashed from the breeder instead of stored, so the horse master and the progeny record give the
  // same place. The list must not be empty, and changing its length moves existing breeders to
  // other places.
  return places[MixIds(w.seed, 0x504C, breeder) % places.size()];
}

// Placing slot 0..5 (1st .. 5th, unplaced) of a run.
int Slot(const Run& run) { return run.placing >= 1 && run.placing <= 5 ? run.placing - 1 : 5; }

bool IsFlat(const Race& r) { return r.surface != kJump; }

// Track group of a horse record: turf straight, right, left; dirt
// straight, right, left; steeplechase.
int TrackGroup(const Race& r) {
  // Returns an index into Totals::track, 0 to 6. On turf, code 10 is group 0, codes from 17 up are
  // group 1 and the rest group 2. On dirt, 29 is group 3, and otherwise even codes go to 4 and odd
  // ones to 5, so 24 gives 4 and 23 gives 5.
  if (r.surface == kJump) return 6;
  const int t = r.track_code;
  if (r.surface == kTurf) return t == 10 ? 0 : t >= 17 ? 1 : 2;
  return t == 29 ? 3 : (t % 2 == 0) ? 4 : 5;
}

// Distance band 0..5 (three turf, three dirt); -1 for steeplechases.
int DistanceBand(const Race& r) {
  // Has to come before the formula below, which would give a steeplechase a band outside the six
  // of Totals::distance.
  if (r.surface == kJump) return -1;
  int band = r.distance <= 1600 ? 0 : r.distance <= 2200 ? 1 : 2;
  // A distance of 1800 is in the middle band, so on the surface with value 1 the result is 1 * 3 +
  // 1 = 4.
  return r.surface * 3 + band;
}

// "mSSt" of a time in tenths of a second.
uint64_t TimeDigits(uint32_t tenths) {
  // 945 tenths are 1 minute 34.5 seconds: 945 / 600 gives 1000, the remaining 345 / 10 gives 34 *
  // 10, and the last digit 5, so the result is 1345. Written as a plain number, the tenths would
  // be misread.
  return (tenths / 600) * 1000 + (tenths % 600 / 10) * 10 + tenths % 10;
}

const char* MarginCode(uint32_t tenths) {
  static constexpr const char* kCodes[] = {"H  ", "K  ", "12 ", "34 ", "1  ", "1  ",
                                           "112", "112", "2  ", "2  ", "3  "};
  // Gaps of 0 to 10 tenths index the table directly. Beyond it, 15 gives the code with 4, 25 the
  // code with 5, and 30 or more Z. Each code is padded to three characters.
  if (tenths < std::size(kCodes)) return kCodes[tenths];
  return tenths < 20 ? "4  " : tenths < 30 ? "5  " : "Z  ";
}

// ---------------------------------------------------------------------------
// Race day: every race's versions (RA, then SE in horse-number order).

// Versions before the last one: entries, the field, running results.
constexpr const char* kEarlyVersions[] = {"12",  "25",  "26",  "15", "125",
                                          "126", "245", "345", "256"};

// Builds the 16 digits that join the RA, SE and HR records of a race. Race 11 on 5 May 2024 at
// course 5, meeting 2, day 4 becomes 2024, 0505, 05, 02, 04 and 11, joined as 2024050505020411.
std::string RaceKeyText(const Race& r) {
  int32_t y, m, d;
  CivilFromDays(r.day, &y, &m, &d);
  return Digits(static_cast<uint64_t>(y), 4) + Digits(static_cast<uint64_t>(m * 100 + d), 4) +
         Digits(r.course, 2) + Digits(r.meeting, 2) + Digits(r.meeting_day, 2) +
         Digits(r.race_number, 2);
}

// Fills the body only; the caller must have called Start with the header of this version. Result
// fields are first set to their empty form and overwritten at the end, so a version without
// results leaves through the early return with a complete record.
void WriteRA(const JvGenWorld& w, const Race& r, const std::vector<const Run*>& by_number,
             bool results, Rec* rec) {
  const JvGenTexts& t = T();
  rec->Text(ra::kKey, RaceKeyText(r));
  rec->Char(ra::kWeekday, Weekday(r.day) == 6 ? '1' : Weekday(r.day) == 0 ? '2' : '3');
  const bool named = r.grade != ' ';
  // Word 12 with suffix 3 gives 1000 + 120 + 3 = 1123. The numbers stay distinct only while
  // suffixes are below 10. Races without a grade get zero and blank name fields.
  rec->Num(ra::kSpecialNumber, named ? 1000u + r.name_word * 10u + r.name_suffix : 0u);
  if (named) {
    std::string name =
        t.course_names[r.course - 1u] + t.race_words[r.name_word] + t.race_suffixes[r.name_suffix];
    rec->Text(ra::kName, name);
    rec->Text(ra::kNameLatin, "Race " + std::to_string(r.name_word) + " Stakes");
    rec->Text(ra::kShort10, name);
    rec->Text(ra::kShort6, t.race_words[r.name_word]);
    rec->Text(ra::kShort3, t.race_words[r.name_word]);
  }
  rec->Char(ra::kNameCategory, named ? '1' : '0');
  rec->Num(ra::kEdition, r.grade >= 'A' && r.grade <= 'C' ? 10u + r.name_word : 0u);
  rec->Char(ra::kGrade, r.grade);
  rec->Char(ra::kGradeBefore, ' ');
  static constexpr uint8_t kTypes[] = {11, 11, 12, 12, 13, 13, 13, 14, 12, 18};
  // Indexed by the race's condition, which must be below 10.
  rec->Num(ra::kType, kTypes[r.condition]);
  rec->Zeros(ra::kSymbol);
  rec->Char(ra::kWeightType, r.grade == 'A' ? '3' : '4');
  rec->Zeros(ra::kAgeConditions);
  rec->Text(ra::kCondition, t.condition_names[r.condition]);
  rec->Num(ra::kDistance, r.distance);
  rec->Zeros(ra::kDistanceBefore);
  rec->Num(ra::kTrack, r.track_code);
  rec->Zeros(ra::kTrackBefore);
  rec->Zeros(ra::kCourseCategory);
  rec->Zeros(ra::kCourseCategoryBefore);
  static constexpr uint32_t kShare[] = {100, 40, 25, 15, 10, 0, 0};
  for (int k = 0; k < 7; ++k) {
    // Shares are percentages, multiplied in 64 bits before the division. A first prize of 1500
    // gives 1500, 600, 375, 225 and 150, then two zeros.
    rec->Num(ra::kPrize.Elem(k, 7), static_cast<uint64_t>(r.first_prize) * kShare[k] / 100);
  }
  rec->Zeros(ra::kPrizeBefore);
  rec->Zeros(ra::kAdded);
  rec->Zeros(ra::kAddedBefore);
  // The first race starts at 9:50 and the others follow every 30 minutes. Race 11 is at 590 + 300
  // = 890 minutes, which the next line writes as 14 * 100 + 50 = 1450.
  const int minutes = 9 * 60 + 50 + 30 * (r.race_number - 1);
  rec->Num(ra::kStart, static_cast<uint64_t>(minutes / 60 * 100 + minutes % 60));
  rec->Zeros(ra::kStartBefore);
  rec->Num(ra::kRegistered, r.runners);
  uint32_t finishers = 0;
  const Run* winner = nullptr;
  for (const Run* run : by_number) {
    // A placing of 0 marks a runner that did not finish.
    finishers += run->placing > 0;
    if (run->placing == 1) winner = run;
  }
  // The world already knows the outcome, so starters and finishers are held back as zeros until a
  // version with results.
  rec->Num(ra::kStarters, results ? r.runners : 0u);
  rec->Num(ra::kFinishers, results ? finishers : 0u);
  rec->Char(ra::kWeather, static_cast<char>('0' + r.weather));
  // The going is written for one surface only. Steeplechases use the turf field, and the other
  // field stays 0.
  rec->Char(ra::kTurfGoing, r.surface != kDirt ? static_cast<char>('0' + r.going) : '0');
  rec->Char(ra::kDirtGoing, r.surface == kDirt ? static_cast<char>('0' + r.going) : '0');
  rec->Zeros(ra::kLaps);
  rec->Zeros(ra::kSteepleMile);
  rec->Zeros(ra::kFirst3f);
  rec->Zeros(ra::kFirst4f);
  rec->Zeros(ra::kLast3f);
  rec->Zeros(ra::kLast4f);
  for (int c = 0; c < 4; ++c) {
    Cut g = ra::kCorners.Elem(c, 4);
    rec->Char(Cut{g.offset, 1}, '0');
    rec->Char(Cut{g.offset + 1, 1}, '0');
  }
  rec->Char(ra::kUpdate, '0');
  // Everything below reads the winner, so a race in which nobody has placing 1 keeps the zeros
  // written above.
  if (!results || winner == nullptr) return;
  if (IsFlat(r)) {
    // One lap time for each 200 of distance. Over 1600 with a winning time of 960 tenths there are
    // 8 laps of 120: the first is written as 125, the last as 117, and the first-3f time as 368.
    // The max avoids a division by zero on distances below 200.
    const int laps = r.distance / 200;
    const uint32_t per_lap = winner->time / static_cast<uint32_t>(std::max(1, laps));
    for (int k = 0; k < laps && k < 25; ++k) {
      rec->Num(ra::kLaps.Elem(k, 25), per_lap + (k == 0 ? 5 : 0) - (k == laps - 1 ? 3 : 0));
    }
    rec->Num(ra::kFirst3f, per_lap * 3 + 8);
    rec->Num(ra::kFirst4f, per_lap * 4 + 8);
  } else {
    // Scales the winning time to a distance of 1600. For 2000 tenths over 3000 that is 1066
    // tenths, written as 1466 by TimeDigits.
    rec->Num(ra::kSteepleMile, TimeDigits(winner->time * 1600u / r.distance));
  }
  rec->Num(ra::kLast3f, winner->last_3f);
  rec->Num(ra::kLast4f, winner->last_3f + 120u);
  // Races up to 1200 have only the last two corner groups filled; the first two keep their zeros.
  const int first_corner = r.distance <= 1200 ? 2 : 0;
  for (int c = first_corner; c < 4; ++c) {
    // Each corner has its own order, so a copy is sorted and by_number stays in horse-number order
    // for the caller's SE loop.
    std::vector<const Run*> order = by_number;
    std::sort(order.begin(), order.end(),
              [c](const Run* a, const Run* b) { return a->corners[c] < b->corners[c]; });
    std::string text;
    for (const Run* run : order) {
      if (!text.empty()) text += ',';
      text += std::to_string(run->horse_number);
    }
    Cut g = ra::kCorners.Elem(c, 4);
    rec->Char(Cut{g.offset, 1}, static_cast<char>('1' + c));
    rec->Char(Cut{g.offset + 1, 1}, '1');
    // Eighteen runners need 9 + 18 digits and 17 commas, 44 bytes, so the list fits the 70 bytes
    // after the two leading digits. Text would cut a longer one.
    rec->Text(Cut{g.offset + 2, 70}, text);
  }
}

// Start must have been called first. winner and second may be null. run has to be the element
// inside w.runs and not a copy, because the opponent is compared with it by address further down.
void WriteSE(const JvGenWorld& w, const Race& r, const Run& run, const Run* winner,
             const Run* second, bool results, Rec* rec) {
  const Horse& h = w.horses[run.horse];
  rec->Text(se::kKey, RaceKeyText(r));
  rec->Num(se::kBracket, run.bracket);
  rec->Num(se::kNumber, run.horse_number);
  rec->Text(se::kPedigree, HorsePedigreeNumber(w, run.horse));
  rec->Text(se::kName, HorseNameOf(w, run.horse));
  rec->Zeros(se::kSymbol);
  rec->Char(se::kSex, static_cast<char>('0' + h.sex));
  rec->Char(se::kBreed, '1');
  rec->Num(se::kCoat, h.coat);
  // Age goes by calendar year: a horse born in 2020 is 3 in every race of 2023, whatever its
  // birthday.
  rec->Num(se::kAge, static_cast<uint64_t>(Year(r.day) - h.birth_year));
  // Derived from the trainer's index by parity. The UM, KS and CH records use the same rule, so a
  // change here has to be made there too.
  rec->Char(se::kAffiliation, h.trainer % 2 == 0 ? '1' : '2');
  rec->Text(se::kTrainer, TrainerCode(h.trainer));
  rec->Text(se::kTrainerName, ShortName(TrainerName(w, h.trainer).full));
  rec->Text(se::kOwner, OwnerCode(h.owner));
  std::string plain, silks;
  rec->Text(se::kOwnerName, OwnerName(w, h.owner, &plain, &silks).full);
  rec->Text(se::kSilks, silks);
  rec->Num(se::kCarried, run.weight_carried);
  rec->Zeros(se::kCarriedBefore);
  rec->Char(se::kBlinker, run.horse % 7 == 0 ? '1' : '0');
  rec->Text(se::kJockey, JockeyCode(run.jockey));
  rec->Zeros(se::kJockeyBefore);
  rec->Text(se::kJockeyName, ShortName(JockeyName(w, run.jockey).full));
  // The same rule as in AppendJockey, which keeps race records and jockey masters in agreement.
  rec->Char(se::kApprentice, run.jockey % 13 == 0 ? '3' : '0');
  rec->Char(se::kApprenticeBefore, '0');
  rec->Zeros(se::kDeadHeat);
  rec->Zeros(se::kDeadHeatCount);
  rec->Zeros(se::kReserved3);
  rec->Zeros(se::kReserved4);
  rec->Char(se::kUpdate, '0');
  rec->Char(se::kPrediction, '0');
  rec->Zeros(se::kPredictedTime);
  rec->Zeros(se::kErrorPlus);
  rec->Zeros(se::kErrorMinus);
  rec->Zeros(se::kPredictedPlacing);
  rec->Zeros(se::kPrize);
  rec->Zeros(se::kAdded);
  // Each of the three entries is a 10-byte pedigree number and a 36-byte name. Zeros and blanks
  // mean no opponent; only the first entry can be filled later.
  for (int k = 0; k < 3; ++k) {
    Cut g = se::kOpponents.Elem(k, 3);
    rec->Zeros(Cut{g.offset, 10});
    rec->Text(Cut{g.offset + 10, 36}, "");
  }
  // run already carries the simulated outcome, so every result field has to be emptied here.
  // Leaving one out would show the result in a version made before the race.
  if (!results) {
    rec->Zeros(se::kBodyWeight);
    rec->Char(se::kChangeSign, ' ');
    rec->Zeros(se::kChange);
    rec->Char(se::kAbnormality, '0');
    for (Cut c : {se::kArrival, se::kPlacing, se::kTime, se::kCorners, se::kOdds, se::kPopularity,
                  se::kLast4f, se::kLast3f, se::kTimeDifference}) {
      rec->Zeros(c);
    }
    rec->Text(se::kMargin, "");
    rec->Text(se::kMargin2, "");
    rec->Text(se::kMargin3, "");
    rec->Char(se::kStyle, '0');
    return;
  }
  rec->Num(se::kBodyWeight, run.body_weight);
  rec->Char(se::kChangeSign, run.body_weight_change > 0   ? '+'
                             : run.body_weight_change < 0 ? '-'
                                                          : ' ');
  // The sign has its own field, so only the magnitude goes here: a change of -4 is written as a
  // minus sign there and 4 here. A negative number passed to Num would wrap.
  rec->Num(se::kChange, static_cast<uint64_t>(std::abs(run.body_weight_change)));
  rec->Char(se::kAbnormality, static_cast<char>('0' + run.abnormality));
  rec->Num(se::kArrival, run.placing);
  rec->Num(se::kPlacing, run.placing);
  // A runner that did not finish gets a zero time and a blank margin instead of whatever the run
  // holds.
  rec->Num(se::kTime, run.placing > 0 ? TimeDigits(run.time) : 0u);
  rec->Text(se::kMargin, run.placing > 0 ? MarginCode(run.margin) : "");
  rec->Text(se::kMargin2, "");
  rec->Text(se::kMargin3, "");
  for (int c = 0; c < 4; ++c) rec->Num(se::kCorners.Elem(c, 4), run.corners[c]);
  rec->Num(se::kOdds, run.odds);
  rec->Num(se::kPopularity, run.popularity);
  rec->Num(se::kPrize, run.prize);
  rec->Num(se::kLast3f, run.placing > 0 ? run.last_3f : 0u);
  rec->Num(se::kLast4f, run.placing > 0 ? run.last_3f + 118u : 0u);
  // The winner is paired with the runner-up and everyone else with the winner. If the winner has
  // no runner-up, second is null and the entry keeps its zeros.
  const Run* opponent = run.placing == 1 ? second : winner;
  if (opponent != nullptr && opponent != &run) {
    Cut g = se::kOpponents.Elem(0, 3);
    rec->Text(Cut{g.offset, 10}, HorsePedigreeNumber(w, opponent->horse));
    rec->Text(Cut{g.offset + 10, 36}, HorseNameOf(w, opponent->horse));
  }
  // The winner's value is its own margin with a minus sign, the others' the time behind the winner
  // with a plus sign. 952 tenths against 945 gives +007. The cap at 999 matters because Digits
  // would turn 1003 into 003. A placed runner's time must not be below the winner's, as the
  // subtraction is unsigned.
  if (run.placing == 0 || winner == nullptr) {
    rec->Zeros(se::kTimeDifference);
  } else if (run.placing == 1) {
    rec->Text(se::kTimeDifference, "-" + Digits(std::min<uint32_t>(run.margin, 999), 3));
  } else {
    rec->Text(se::kTimeDifference,
              "+" + Digits(std::min<uint32_t>(run.time - winner->time, 999u), 3));
  }
  rec->Char(se::kStyle, static_cast<char>('0' + run.style));
}

// Aggregates of runs for the master records.
struct Totals {
  // The last dimension is the slot of the run, so each row is one group of six counts as
  // Rec::Counts writes it.
  uint32_t all[6] = {}, jra[6] = {}, track[7][6] = {}, going[12][6] = {}, distance[6][6] = {};
  uint32_t flat[6] = {}, steeple[6] = {}, course[20][6] = {};
  uint32_t styles[4] = {};
  uint64_t flat_prize = 0, steeple_prize = 0;
  uint32_t races = 0;

  void Add(const Race& r, const Run& run) {
    const int s = Slot(run);
    ++races;
    ++all[s];
    // Races that end in another category still count in all, so jra can be smaller.
    if (r.final_category == '7') ++jra[s];
    ++track[TrackGroup(r)][s];
    // Four goings for each surface: surface 1 with going 2 adds to row 1 * 4 + 1 = 5. The going
    // must lie between 1 and 4, or the run lands in another surface's row.
    ++going[r.surface * 4 + (r.going - 1)][s];
    int band = DistanceBand(r);
    // Steeplechases have no band, so the distance rows can add up to less than all.
    if (band >= 0) ++distance[band][s];
    if (IsFlat(r)) {
      ++flat[s];
      // Two rows for each course, the one for dirt second: course 3 on dirt is row 2 * 2 + 1 = 5.
      // The 20 rows hold courses 1 to 10.
      ++course[(r.course - 1) * 2 + (r.surface == kDirt)][s];
      flat_prize += run.prize;
    } else {
      ++steeple[s];
      steeple_prize += run.prize;
    }
    // A style outside 1 to 4 is left out of the style counts, though the run still counts
    // elsewhere.
    if (run.style >= 1 && run.style <= 4) ++styles[run.style - 1];
  }
};

// Totals of the runs in index entry id; year 0 takes every year.
Totals Total(const JvGenWorld& w, const RunIndex& index, uint32_t id, int32_t year) {
  Totals t;
  // The runs of entry id are those from begin[id] up to begin[id + 1], so begin needs one entry
  // more than there are ids. Equal bounds mean no runs, and all totals stay zero.
  for (uint32_t k = index.begin[id]; k < index.begin[id + 1]; ++k) {
    const Run& run = w.runs[index.runs[k]];
    const Race& r = w.races[run.race];
    // Horse, jockey, trainer, breeder and owner totals all pass through this test, so they agree
    // on which races count.
    if (!w.counts_in_results(r)) continue;
    if (year != 0 && Year(r.day) != year) continue;
    t.Add(r, run);
  }
  return t;
}

// block is the range of a single result block, already picked with Elem, and every field is placed
// relative to it. Added money is not generated and is written as zeros.
void WriteJtBlock(Rec* rec, Cut block, int32_t year, const Totals& t) {
  rec->Num(block.Inner(jt::kYear), static_cast<uint64_t>(year));
  rec->Num(block.Inner(jt::kFlatMain), t.flat_prize);
  rec->Num(block.Inner(jt::kSteepleMain), t.steeple_prize);
  rec->Zeros(block.Inner(jt::kFlatAdded));
  rec->Zeros(block.Inner(jt::kSteepleAdded));
  rec->Counts(block.Inner(jt::kFlat), t.flat);
  rec->Counts(block.Inner(jt::kSteeple), t.steeple);
  for (int g = 0; g < 20; ++g) rec->Counts(block.Inner(jt::kCourse).Elem(g, 20), t.course[g]);
  for (int g = 0; g < 6; ++g) rec->Counts(block.Inner(jt::kDistance).Elem(g, 6), t.distance[g]);
}

void WriteBoBlock(Rec* rec, Cut block, int32_t year, const Totals& t) {
  rec->Num(block.Inner(bo::kYear), static_cast<uint64_t>(year));
  // This block has no separate steeplechase field, so both prize sums go into one.
  rec->Num(block.Inner(bo::kMain), t.flat_prize + t.steeple_prize);
  rec->Zeros(block.Inner(bo::kAdded));
  rec->Counts(block.Inner(bo::kCounts), t.all);
}

// Three result blocks: this year, last year, career.
void WriteJtBlocks(const JvGenWorld& w, const RunIndex& index, uint32_t id, Cut blocks, Rec* rec) {
  // The 0 serves twice: Total takes it as every year, and the block's year field then reads as
  // zeros for the career block.
  const int32_t years[3] = {w.this_year, w.this_year - 1, 0};
  for (int k = 0; k < 3; ++k) {
    WriteJtBlock(rec, blocks.Elem(k, 3), years[k], Total(w, index, id, years[k]));
  }
}

// No graded wins are generated. The numeric parts of the three groups are zeros, and the rest
// keeps the blanks from Start.
void WriteGradedWins(Rec* rec, Cut wins) {
  for (int k = 0; k < 3; ++k) {
    Cut g = wins.Elem(k, 3);
    rec->Zeros(g.Inner(gw::kRace));
    rec->Zeros(g.Inner(gw::kStarters));
    rec->Zeros(g.Inner(gw::kWinner));
    rec->Char(Cut{g.offset + 114, 1}, ' ');
  }
}

// A master record and its repetitions: an older one of another category
// before it and, now and then, a newer one after it.
struct Versions {
  // A null character in the two optional categories below means no such version. That is not the
  // character '0', which is a real category and appears in some of the lists passed to
  // DrawVersions.
  char category;
  int32_t make_day;
  char older_category = 0;  // 0: none
  int32_t older_day = 0;
  char newer_category = 0;
  int32_t newer_day = 0;
};

// older and newer are the chances of an extra version. A category list may be empty only when its
// chance is 0, as AppendBreeder and AppendOwner do for newer, because nothing can be picked from
// it.
Versions DrawVersions(const JvGenWorld& w, Rng* rng, const char* categories, double older,
                      const char* older_categories, double newer, const char* newer_categories) {
  Versions v;
  // Repeated letters are weights: in 1112223349, categories 1 and 2 each come up three times in
  // ten, 3 twice, and 4 and 9 once.
  v.category = categories[rng->Below(static_cast<uint32_t>(std::strlen(categories)))];
  v.make_day = MakeDay(w, rng, 400);
  if (rng->Chance(older)) {
    v.older_category =
        older_categories[rng->Below(static_cast<uint32_t>(std::strlen(older_categories)))];
    const int32_t first = DaysFromCivil(2020, 1, 1);
    // At least one day before the current version and not before 2020-01-01. With a make day 10
    // days after that date, the draw is 0 to 9 and the result lies 10 to 1 days back.
    v.older_day =
        v.make_day - 1 - rng->Between(0, std::max(0, std::min(1500, v.make_day - first - 1)));
  }
  if (rng->Chance(newer)) {
    v.newer_category =
        newer_categories[rng->Below(static_cast<uint32_t>(std::strlen(newer_categories)))];
    // At least one day later and otherwise not past the setup day. If the current version is made
    // on the setup day itself, the newer one falls on the day after.
    v.newer_day =
        v.make_day + rng->Between(1, std::max(1, std::min(400, w.setup_day - v.make_day)));
  }
  return v;
}

// Sends the versions in order of make date, all with the same body. The category and date that the
// caller gave to Start are replaced here and never reach the sink.
void EmitVersions(const Versions& v, Rec* rec, RecordSink* sink) {
  if (v.older_category != 0) {
    rec->Header(v.older_category, v.older_day);
    sink->Add(rec->view());
  }
  rec->Header(v.category, v.make_day);
  sink->Add(rec->view());
  if (v.newer_category != 0) {
    rec->Header(v.newer_category, v.newer_day);
    sink->Add(rec->view());
  }
}

}  // namespace

// ---------------------------------------------------------------------------

RecordSink::RecordSink(std::string* out, uint64_t seed, uint64_t stream, double damage_rate)
    : out_(out), rng_(MixIds(seed, 0x44414D41ull, stream)), damage_rate_(damage_rate) {}

void RecordSink::Add(std::string_view record) {
  // Counted before any damage, under the first two bytes, so the counts include the damaged
  // records.
  ++records_[std::string(record.substr(0, 2))];
  // With a rate of 0 nothing is drawn. Records under 16 bytes stay whole, because the cuts below
  // need room between the 11-byte header and the line end.
  if (damage_rate_ <= 0 || !rng_.Chance(damage_rate_) || record.size() < 16) {
    out_->append(record);
    return;
  }
  ++damaged_;
  const size_t body = record.size() - 2;  // without CR LF
  switch (rng_.Below(3)) {
    case 0:  // cut short
      // Keeps the whole header and loses at least one byte. A record of 100 bytes has a body of
      // 98, of which 11 to 97 are kept.
      out_->append(
          record.substr(0, static_cast<size_t>(rng_.Between(11, static_cast<int32_t>(body) - 1))));
      break;
    case 1:  // longer
      out_->append(record.substr(0, body));
      out_->append(static_cast<size_t>(rng_.Between(1, 40)), '9');
      break;
    default: {  // bytes that are not Shift-JIS, inside the record
      std::string r(record.substr(0, body));
      static constexpr const char* kBad[] = {"\xFD", "\xFF", "\x81\x7F", "\xA0"};
      const char* bad = kBad[rng_.Below(4)];
      // Starts after the header and replaces as many bytes as it inserts, so the length stays
      // right and only the content is bad. The margin of 3 leaves room for the two-byte sequence.
      size_t pos = static_cast<size_t>(rng_.Between(11, static_cast<int32_t>(body) - 3));
      r.replace(pos, std::strlen(bad), bad);
      out_->append(r);
    }
  }
  // Each kind of damage above drops the line end, and it is put back here so that the damage does
  // not spread into the next record.
  out_->append("\r\n");
}

std::string PedigreeNumber(int32_t birth_year, uint32_t serial) {
  // Ten digits: birth year 2019 and serial 42 give 2019100042. The fixed 1 keeps these apart from
  // the numbers with a 2 in that place in AppendBreedingHorse. Serials must stay below 100000 to
  // be distinct.
  return Digits(static_cast<uint64_t>(birth_year), 4) + "1" + Digits(serial, 5);
}

std::string HorsePedigreeNumber(const JvGenWorld& w, uint32_t horse) {
  const Horse& h = w.horses[horse];
  return PedigreeNumber(h.birth_year, h.pedigree_seq);
}

std::string FoalPedigreeNumber(const JvGenWorld& w, uint32_t foal) {
  const Foal& f = w.foals[foal];
  return PedigreeNumber(f.birth_year, f.pedigree_seq);
}

std::string BreedingNumber(const JvGenWorld& w, uint32_t i) {
  // The prefix shows the sex, and the index plus one makes the number unique: entry 0 with sex 1
  // is 1100000001.
  return (w.hn[i].sex == 1 ? "11" : "12") + Digits(i + 1u, 8);
}

// Index 0 becomes 01000. Trainers use the same numbers, so a code identifies someone only together
// with the field it stands in.
std::string JockeyCode(uint32_t j) { return Digits(1000u + j, 5); }
std::string TrainerCode(uint32_t t) { return Digits(1000u + t, 5); }
std::string BreederCode(const JvGenWorld& w, uint32_t b) {
  return Digits(w.breeder_code6[b], 6) + Digits(w.breeder_suffix[b], 2);
}
std::string OwnerCode(uint32_t o) { return Digits(100000u + o, 6); }

std::string HorseNameOf(const JvGenWorld& w, uint32_t horse) { return HorseNames(w, horse).full; }
std::string BreedingHorseNameOf(const JvGenWorld& w, uint32_t i) { return HnNames(w, i).full; }

void AncestorsOf(const JvGenWorld& w, uint32_t sire, uint32_t dam, uint32_t out[14]) {
  // An unknown parent carries through: the parents of kNoOne are kNoOne, and hn is not read at
  // that index.
  auto sire_of = [&](uint32_t i) { return i == kNoOne ? kNoOne : w.hn[i].sire; };
  auto dam_of = [&](uint32_t i) { return i == kNoOne ? kNoOne : w.hn[i].dam; };
  out[0] = sire;
  out[1] = dam;
  out[2] = sire_of(sire);
  out[3] = dam_of(sire);
  out[4] = sire_of(dam);
  out[5] = dam_of(dam);
  // Slots 2 to 5 hold the grandparents, and each fills a pair of great-grandparents: slot 2 fills
  // 6 and 7, slot 5 fills 12 and 13. Callers write the slots in this order as the record's
  // ancestor list.
  for (int k = 0; k < 4; ++k) {
    out[6 + 2 * k] = sire_of(out[2 + k]);
    out[7 + 2 * k] = dam_of(out[2 + k]);
  }
}

void AppendRaceDay(const JvGenWorld& w, size_t day, RecordSink* sink) {
  Rec ra_rec(kRaceDetailRecordLength);
  Rec se_rec(kRaceRunnerRecordLength);
  // 400 bytes are the 11-byte header, the 16-byte key, 371 bytes of digits and the CR LF.
  Rec hr_rec(400);
  std::vector<const Run*> by_number;
  for (uint32_t ri = w.day_begin[day]; ri < w.day_begin[day + 1]; ++ri) {
    const Race& r = w.races[ri];
    Rng rng = StreamRng(w.seed, kRaceStream, ri);
    by_number.clear();
    const Run* winner = nullptr;
    const Run* second = nullptr;
    // The runs of a race stand together in w.runs. Pointers to them are kept rather than copies,
    // which WriteSE needs for its comparison by address.
    for (uint32_t k = 0; k < r.runners; ++k) {
      const Run* run = &w.runs[r.first_run + k];
      by_number.push_back(run);
      if (run->placing == 1) winner = run;
      if (run->placing == 2) second = run;
    }
    std::sort(by_number.begin(), by_number.end(),
              [](const Run* a, const Run* b) { return a->horse_number < b->horse_number; });
    // The versions of a race are a string of categories in the order written. The early part 245
    // with a final 7 gives 2, 4, 5, 7, and races 13, 53, 93 and so on get a 0 at the end.
    std::string versions = kEarlyVersions[rng.Below(std::size(kEarlyVersions))];
    versions += r.final_category;
    if (ri % 40 == 13) versions += '0';  // withdrawn afterwards
    for (size_t v = 0; v < versions.size(); ++v) {
      const char cat = versions[v];
      const bool last = v + 1 == versions.size();
      // Category 1 is dated four days before the race, 2 two days before, and 3 to 6 on the day.
      // The next two lines move the final categories to two days after and the withdrawal to 30
      // days after.
      int32_t make_day = cat == '1' ? r.day - 4 : cat == '2' ? r.day - 2 : r.day;
      if (cat == '7' || cat == 'A' || cat == 'B' || cat == '9') make_day = r.day + 2;
      if (cat == '0') make_day = r.day + 30;
      // Categories 3 to 7, A and B carry results. 1, 2, 9 and 0 do not, so their runner records
      // show entries only.
      const bool results = cat >= '3' && cat <= '7' ? true : cat == 'A' || cat == 'B';
      ra_rec.Start("RA", cat, make_day);
      WriteRA(w, r, by_number, results, &ra_rec);
      sink->Add(ra_rec.view());
      for (const Run* run : by_number) {
        se_rec.Start("SE", cat, make_day);
        WriteSE(w, r, *run, winner, second, results, &se_rec);
        sink->Add(se_rec.view());
      }
      // HR follows the last version only. A withdrawn race ends in 0, which has no results, and
      // therefore gets no HR at all.
      if (last && results) {
        hr_rec.Start("HR", cat, make_day);
        hr_rec.Text(Cut{11, 16}, RaceKeyText(r));
        hr_rec.Zeros(Cut{27, 371});
        if (winner != nullptr) hr_rec.Num(Cut{27, 2}, winner->horse_number);
        sink->Add(hr_rec.view());
      }
    }
  }
}

void AppendHorseMaster(const JvGenWorld& w, uint32_t hi, RecordSink* sink) {
  const Horse& h = w.horses[hi];
  Rng rng = StreamRng(w.seed, kUmStream, hi);
  Rec rec(kHorseMasterRecordLength);
  rec.Start("UM", '1', w.setup_day);
  const NameForms name = HorseNames(w, hi);
  rec.Text(um::kPedigree, HorsePedigreeNumber(w, hi));
  rec.Char(um::kDeregistered, h.deregistered ? '1' : '0');
  rec.Date(um::kRegistration, DaysFromCivil(h.birth_year + 2, 1, 10) + rng.Between(0, 200));
  if (h.deregistered) {
    rec.Date(um::kDeregistration, h.deregistration_day);
  } else {
    rec.Zeros(um::kDeregistration);
  }
  rec.Date(um::kBirth, DaysFromCivil(h.birth_year, h.birth_month, h.birth_day));
  rec.Text(um::kName, name.full);
  rec.Text(um::kKana, name.half);
  rec.Text(um::kLatin, name.latin);
  rec.Char(um::kStabling, h.deregistered ? '0' : '1');
  rec.Num(um::kSymbol, rng.Chance(0.05) ? 1u : 0u);
  rec.Char(um::kSex, static_cast<char>('0' + h.sex));
  rec.Char(um::kBreed, '1');
  rec.Num(um::kCoat, h.coat);
  uint32_t anc[14];
  AncestorsOf(w, h.sire, h.dam, anc);
  // Each entry is a 10-byte number and a 36-byte name. All 14 ancestors must exist, since kNoOne
  // is not checked for here, so a horse's parents and grandparents must have known parents.
  for (int k = 0; k < 14; ++k) {
    Cut e = um::kAncestors.Elem(k, 14);
    rec.Text(Cut{e.offset, 10}, BreedingNumber(w, anc[k]));
    rec.Text(Cut{e.offset + 10, 36}, BreedingHorseNameOf(w, anc[k]));
  }
  rec.Char(um::kAffiliation, h.trainer % 2 == 0 ? '1' : '2');
  rec.Text(um::kTrainer, TrainerCode(h.trainer));
  rec.Text(um::kTrainerName, ShortName(TrainerName(w, h.trainer).full));
  std::string plain, silks;
  rec.Text(um::kBreeder, BreederCode(w, h.breeder));
  rec.Text(um::kBreederName, BreederName(w, h.breeder, &plain).full);
  rec.Text(um::kPlace, PlaceOfBreeder(w, h.breeder));
  rec.Text(um::kOwner, OwnerCode(h.owner));
  rec.Text(um::kOwnerName, OwnerName(w, h.owner, &plain, &silks).full);
  // Year 0 takes the whole career, and the prize and count fields below all come from this one
  // pass over the horse's runs.
  const Totals t = Total(w, w.by_horse, hi, 0);
  rec.Num(um::kFlatMain, t.flat_prize);
  rec.Num(um::kSteepleMain, t.steeple_prize);
  rec.Zeros(um::kFlatAdded);
  rec.Zeros(um::kSteepleAdded);
  rec.Num(um::kFlatEarned, t.flat_prize);
  rec.Num(um::kSteepleEarned, t.steeple_prize);
  rec.Counts(um::kAll, t.all);
  rec.Counts(um::kJra, t.jra);
  for (int g = 0; g < 7; ++g) rec.Counts(um::kTrack.Elem(g, 7), t.track[g]);
  for (int g = 0; g < 12; ++g) rec.Counts(um::kGoing.Elem(g, 12), t.going[g]);
  for (int g = 0; g < 6; ++g) rec.Counts(um::kDistance.Elem(g, 6), t.distance[g]);
  for (int k = 0; k < 4; ++k) rec.Num(um::kStyles.Elem(k, 4), t.styles[k]);
  // The cap keeps a longer career from being written as its low digits only; 1003 in three digits
  // would read 003.
  rec.Num(um::kRaceCount, std::min<uint32_t>(t.races, 999));
  EmitVersions(DrawVersions(w, &rng, "1112223349", 0.08, "12", 0.04, "2349"), &rec, sink);
  // One horse in 500 on average is withdrawn. That record comes after the versions above and
  // repeats the full body under category 0.
  if (rng.Chance(0.002)) {  // withdrawn by the data provider
    rec.Header('0', w.setup_day);
    sink->Add(rec.view());
  }
}

void AppendBreedingHorse(const JvGenWorld& w, uint32_t i, RecordSink* sink) {
  const BreedingHorse& b = w.hn[i];
  Rng rng = StreamRng(w.seed, kHnStream, i);
  const JvGenTexts& t = T();
  Rec rec(kBreedingHorseRecordLength);
  rec.Start("HN", '1', w.setup_day);
  const NameForms name = HnNames(w, i);
  rec.Text(hn::kNumber, BreedingNumber(w, i));
  // A sequence of 0 means that the horse has no pedigree number, and the field keeps its blanks.
  if (b.pedigree_seq != 0)
    rec.Text(hn::kPedigree, Digits(b.birth_year, 4) + "2" + Digits(b.pedigree_seq, 5));
  rec.Text(hn::kName, name.full);
  rec.Text(hn::kKana, name.half);
  rec.Text(hn::kLatin, name.latin);
  rec.Num(hn::kBirthYear, b.birth_year);
  rec.Char(hn::kSex, static_cast<char>('0' + b.sex));
  rec.Char(hn::kBreed, '1');
  rec.Num(hn::kCoat, static_cast<uint64_t>(rng.Between(1, 11)));
  rec.Char(hn::kImport, b.imported ? '1' : '0');
  // The year is drawn only for imported horses, so the draws after it differ between the two cases
  // but stay the same for a given entry.
  rec.Num(hn::kImportYear,
          b.imported ? b.birth_year + static_cast<uint32_t>(rng.Between(1, 5)) : 0u);
  rec.Text(hn::kPlace,
           b.imported
               ? t.countries[rng.Below(static_cast<uint32_t>(t.countries.size()))]
               : t.production_places[rng.Below(static_cast<uint32_t>(t.production_places.size()))]);
  if (b.generation == 0) {
    // The oldest horses' parents are unknown: blank or all zeros.
    if (b.zero_parents) {
      rec.Zeros(hn::kSire);
      rec.Zeros(hn::kDam);
    }
  } else {
    rec.Text(hn::kSire, BreedingNumber(w, b.sire));
    rec.Text(hn::kDam, BreedingNumber(w, b.dam));
  }
  EmitVersions(DrawVersions(w, &rng, "1112", 0.03, "1230", 0.01, "2"), &rec, sink);
}

void AppendProgeny(const JvGenWorld& w, uint32_t p, RecordSink* sink) {
  Rng rng = StreamRng(w.seed, kSkStream, p);
  Rec rec(kProgenyRecordLength);
  rec.Start("SK", '1', w.setup_day);
  uint32_t sire, dam, breeder;
  int32_t birth;
  uint8_t sex;
  std::string pedigree;
  // One index covers both lists, horses first. With 1000 horses, 999 is the last horse and 1000 is
  // foal 0. MakeTasks passes the sum of both sizes as the count.
  if (p < w.horses.size()) {
    const Horse& h = w.horses[p];
    sire = h.sire, dam = h.dam, breeder = h.breeder, sex = h.sex;
    birth = DaysFromCivil(h.birth_year, h.birth_month, h.birth_day);
    pedigree = HorsePedigreeNumber(w, p);
  } else {
    const Foal& f = w.foals[p - w.horses.size()];
    sire = f.sire, dam = f.dam, breeder = f.breeder, sex = f.sex;
    birth = DaysFromCivil(f.birth_year, f.birth_month, f.birth_day);
    pedigree = FoalPedigreeNumber(w, p - static_cast<uint32_t>(w.horses.size()));
  }
  rec.Text(sk::kPedigree, pedigree);
  rec.Date(sk::kBirth, birth);
  // Sex 3 is written as 1 here, while the horse master keeps the 3.
  rec.Char(sk::kSex, static_cast<char>('0' + (sex == 3 ? 1 : sex)));
  rec.Char(sk::kBreed, '1');
  rec.Num(sk::kCoat, static_cast<uint64_t>(rng.Between(1, 11)));
  rec.Char(sk::kImport, '0');
  rec.Zeros(sk::kImportYear);
  rec.Text(sk::kBreeder, BreederCode(w, breeder));
  rec.Text(sk::kPlace, PlaceOfBreeder(w, breeder));
  uint32_t anc[14];
  AncestorsOf(w, sire, dam, anc);
  for (int k = 0; k < 14; ++k) rec.Text(sk::kAncestors.Elem(k, 14), BreedingNumber(w, anc[k]));
  EmitVersions(DrawVersions(w, &rng, "1112", 0.03, "1230", 0.01, "2"), &rec, sink);
}

void AppendJockey(const JvGenWorld& w, uint32_t j, RecordSink* sink) {
  // The extra 1 selects a stream apart from the one JockeyName uses for the same jockey. Draws can
  // be added here without changing the name that other records show.
  Rng rng = StreamRng(w.seed, kJockeyStream, j, 1);
  Rec rec(kJockeyMasterReceivedLength);
  rec.Start("KS", '1', w.setup_day);
  const NameForms name = JockeyName(w, j);
  const bool retired = rng.Chance(0.1);
  // Days stop at 28 so that every month and year drawn gives a real date.
  const int32_t born =
      DaysFromCivil(rng.Between(1965, 2004), rng.Between(1, 12), rng.Between(1, 28));
  rec.Text(ks::kCode, JockeyCode(j));
  rec.Char(ks::kDeregistered, retired ? '1' : '0');
  rec.Date(ks::kLicence, born + 365 * 18 + rng.Between(0, 700));
  if (retired) {
    rec.Date(ks::kWithdrawal, w.setup_day - rng.Between(0, 300));
  } else {
    rec.Zeros(ks::kWithdrawal);
  }
  rec.Date(ks::kBirth, born);
  rec.Text(ks::kName, name.full);
  rec.Text(ks::kKana, name.half);
  rec.Text(ks::kShort, ShortName(name.full));
  rec.Text(ks::kLatin, name.latin);
  rec.Char(ks::kSex, j % 17 == 0 ? '2' : '1');
  rec.Char(ks::kQualification, '0');
  rec.Char(ks::kApprentice, j % 13 == 0 ? '3' : '0');
  const uint32_t trainer = w.jockey_trainer[j];
  rec.Char(ks::kAffiliation, trainer % 2 == 0 ? '1' : '2');
  rec.Text(ks::kTrainer, TrainerCode(trainer));
  rec.Text(ks::kTrainerName, ShortName(TrainerName(w, trainer).full));
  // Two groups each for first ride and first win, left empty. The win group is shorter and ends
  // before the placing and abnormality bytes, so those are written for the ride only; in a win
  // group they would hit the bytes after it.
  for (int k = 0; k < 2; ++k) {
    Cut ride = ks::kFirstRide.Elem(k, 2);
    rec.Zeros(ride.Inner(kGroupRace));
    rec.Zeros(ride.Inner(kGroupStarters));
    rec.Zeros(ride.Inner(kGroupPedigree));
    rec.Zeros(ride.Inner(kGroupPlacing));
    rec.Char(ride.Inner(kGroupAbnormality), '0');
    Cut win = ks::kFirstWin.Elem(k, 2);
    rec.Zeros(win.Inner(kGroupRace));
    rec.Zeros(win.Inner(kGroupStarters));
    rec.Zeros(win.Inner(kGroupPedigree));
  }
  WriteGradedWins(&rec, ks::kGradedWins);
  WriteJtBlocks(w, w.by_jockey, j, ks::kBlocks, &rec);
  EmitVersions(DrawVersions(w, &rng, "12", 0.2, "1", 0.01, "0"), &rec, sink);
}

void AppendTrainer(const JvGenWorld& w, uint32_t t, RecordSink* sink) {
  Rng rng = StreamRng(w.seed, kTrainerStream, t, 1);
  Rec rec(kTrainerMasterReceivedLength);
  rec.Start("CH", '1', w.setup_day);
  const NameForms name = TrainerName(w, t);
  const bool retired = rng.Chance(0.08);
  const int32_t born =
      DaysFromCivil(rng.Between(1950, 1990), rng.Between(1, 12), rng.Between(1, 28));
  rec.Text(ch::kCode, TrainerCode(t));
  rec.Char(ch::kDeregistered, retired ? '1' : '0');
  rec.Date(ch::kLicence, born + 365 * 30 + rng.Between(0, 3000));
  if (retired) {
    rec.Date(ch::kWithdrawal, w.setup_day - rng.Between(0, 300));
  } else {
    rec.Zeros(ch::kWithdrawal);
  }
  rec.Date(ch::kBirth, born);
  rec.Text(ch::kName, name.full);
  rec.Text(ch::kKana, name.half);
  rec.Text(ch::kShort, ShortName(name.full));
  rec.Text(ch::kLatin, name.latin);
  rec.Char(ch::kSex, '1');
  rec.Char(ch::kAffiliation, t % 2 == 0 ? '1' : '2');
  WriteGradedWins(&rec, ch::kGradedWins);
  WriteJtBlocks(w, w.by_trainer, t, ch::kBlocks, &rec);
  EmitVersions(DrawVersions(w, &rng, "12", 0.2, "1", 0.01, "0"), &rec, sink);
}

void AppendBreeder(const JvGenWorld& w, uint32_t b, RecordSink* sink) {
  Rng rng = StreamRng(w.seed, kBreederStream, b, 1);
  const JvGenTexts& t = T();
  Rec rec(kBreederMasterRecordLength);
  rec.Start("BR", '1', w.setup_day);
  std::string plain;
  const NameForms name = BreederName(w, b, &plain);
  rec.Text(br::kCode, BreederCode(w, b));
  rec.Text(br::kNameWithForm, name.full);
  rec.Text(br::kName, plain);
  rec.Text(br::kKana, name.half);
  rec.Text(br::kLatin, name.latin);
  rec.Text(br::kArea, t.regions[rng.Below(static_cast<uint32_t>(t.regions.size()))]);
  // Breeders and owners have two blocks where jockeys have three: this year, then the career with
  // year 0.
  WriteBoBlock(&rec, br::kBlocks.Elem(0, 2), w.this_year, Total(w, w.by_breeder, b, w.this_year));
  WriteBoBlock(&rec, br::kBlocks.Elem(1, 2), 0, Total(w, w.by_breeder, b, 0));
  EmitVersions(DrawVersions(w, &rng, "12", 0.1, "10", 0.0, ""), &rec, sink);
}

void AppendOwner(const JvGenWorld& w, uint32_t o, RecordSink* sink) {
  Rng rng = StreamRng(w.seed, kOwnerStream, o, 1);
  Rec rec(kOwnerMasterRecordLength);
  rec.Start("BN", '1', w.setup_day);
  std::string plain, silks;
  const NameForms name = OwnerName(w, o, &plain, &silks);
  rec.Text(bn::kCode, OwnerCode(o));
  rec.Text(bn::kNameWithForm, name.full);
  rec.Text(bn::kName, plain);
  rec.Text(bn::kKana, name.half);
  rec.Text(bn::kLatin, name.latin);
  rec.Text(bn::kSilks, silks);
  WriteBoBlock(&rec, bn::kBlocks.Elem(0, 2), w.this_year, Total(w, w.by_owner, o, w.this_year));
  WriteBoBlock(&rec, bn::kBlocks.Elem(1, 2), 0, Total(w, w.by_owner, o, 0));
  EmitVersions(DrawVersions(w, &rng, "12", 0.1, "10", 0.0, ""), &rec, sink);
}

void AppendSale(const JvGenWorld& w, uint32_t si, RecordSink* sink) {
  const Sale& s = w.sales[si];
  const Horse& h = w.horses[s.horse];
  const JvGenTexts& t = T();
  Rng rng = StreamRng(w.seed, kSaleStream, si);
  Rec rec(kMarketSaleRecordLength);
  // A sale has a single version, so the make date drawn here is the one sent, unlike in the master
  // records.
  rec.Start("HS", '1', MakeDay(w, &rng, 1000));
  rec.Text(hs::kPedigree, HorsePedigreeNumber(w, s.horse));
  rec.Text(hs::kSire, BreedingNumber(w, h.sire));
  rec.Text(hs::kDam, BreedingNumber(w, h.dam));
  rec.Num(hs::kBirthYear, h.birth_year);
  // Year, market and a fixed 1 share one number: market index 2 in 2021 gives 210000 + 300 + 1 =
  // 210301.
  rec.Num(hs::kMarket, (s.year % 100u) * 10000u + (s.market + 1u) * 100u + 1u);
  static constexpr uint8_t kOrganiserOf[] = {0, 0, 1, 1, 2, 3};
  // Six markets share four organisers, so the market index must be below 6.
  rec.Text(hs::kOrganiser, t.organisers[kOrganiserOf[s.market]]);
  rec.Text(hs::kMarketName, t.markets[s.market] + FullWidthNumber(s.year));
  rec.Date(hs::kStart, DaysFromCivil(s.year, s.month, s.first_day));
  // The end date is the last day of the sale: three days from the 10th end on the 12th, and a
  // one-day sale ends on its start date.
  rec.Date(hs::kEnd, DaysFromCivil(s.year, s.month, s.first_day + s.days - 1));
  rec.Char(hs::kAge, static_cast<char>('0' + s.age));
  // The price is held in units of ten thousand, so 850 is written as 8500000. The cast makes the
  // multiplication 64 bits wide.
  rec.Num(hs::kPrice, static_cast<uint64_t>(s.price) * 10000u);
  sink->Add(rec.view());
}

void AppendDropped(const JvGenWorld& w, std::string_view type_id, uint32_t i, RecordSink* sink) {
  struct Shape {
    const char* type;
    int32_t length;
  };
  static constexpr Shape kShapes[] = {{"TK", 320}, {"RC", 501}, {"BT", 120},
                                      {"HC", 60},  {"YS", 380}, {"O1", 200}};
  // The length for a type that is not in the table.
  int32_t length = 100;
  for (const Shape& s : kShapes) {
    if (type_id == s.type) length = s.length;
  }
  // The two letters of the type go into the seeding, so record i of one type does not repeat the
  // digits of record i of another.
  Rng rng = StreamRng(w.seed, kDroppedStream, MixIds(0, type_id[0], type_id[1]), i);
  Rec rec(length);
  // Start reads a plain character pointer, and a string_view need not end in a null character,
  // hence the copy.
  const char type[3] = {type_id[0], type_id[1], 0};
  rec.Start(type, '1', MakeDay(w, &rng, 2000));
  rec.Num(Cut{11, 10}, i);
  // Fills the body with blocks of eight random digits that end before the CR LF. At length 60 the
  // blocks start at 21, 29, 37 and 45; one at 53 would reach 61, past the limit of 58, so bytes 53
  // to 57 stay blank.
  for (int32_t k = 21; k + 8 <= length - 2; k += 8) rec.Num(Cut{k, 8}, rng.Below(100000000));
  sink->Add(rec.view());
}

}  // namespace orvan
