/*
 * Rates the current run's jockey, trainer, horse and sire from the statistics files and returns
 * each result as a short category code in text. A calculator takes a key from the run, gets the
 * record through Find, mostly picks a field by track code, and turns its value into a code with
 * RateCode or LogCode. Two outcomes must stay apart: nullopt means that a file or number could not
 * be read and the calculator fails, while an empty record means nobody was found and gives a
 * default code. The functions keep no state between calls.
 */
#include "category/master_stats_calculators.h"

#include <optional>
#include <string>

#include "category/calc_support.h"
#include "category/master_files.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// A field within a field: the breeding number inside the sire's ancestor slot of the run. It is
// the key of every kStallions lookup below.
constexpr StoredField kSireNumber = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);

// The record of the key's first equal record: empty when the key stands for
// nobody (all zeros or all blanks) or no record holds it; nothing when the
// file cannot be read.
std::optional<std::string_view> Find(const CalcContext& ctx, MasterFile file,
                                     std::string_view key) {
  // Answered before the file is touched, so a run that names nobody gets the default code even
  // when the file cannot be read.
  if (AllOf(key, '0') || AllOf(key, ' ')) return std::string_view();
  return MasterRecord(ctx, file, key);
}

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

double Value(std::string_view record, StoredField f) { return ValueOf(FieldBytes(record, f)); }

// A person's career top-3 rate by the surface of the track code: turf up to
// 22, dirt up to dirt_max, steeplechase beyond.
StoredField PersonRate(int32_t track, int32_t dirt_max) {
  // The callers pass different limits: 29 for jockeys, 49 for trainers. Track codes 30 to 49
  // therefore read the steeplechase rate of a jockey but the dirt rate of a trainer.
  if (Within(track, 0, 22)) return stats::kPersonTurfRate;
  if (Within(track, 23, dirt_max)) return stats::kPersonDirtRate;
  return stats::kPersonSteepleRate;
}

// Slot 16: the going read and the groups of goings 1 to 4, by track code.
struct GoingRow {
  int32_t track_min, track_max;
  StoredField going;
  int first_group;
};
constexpr GoingRow kGoingRows[] = {
    {0, 22, ex::kTurfGoing, 8},
    {23, 49, ex::kDirtGoing, 12},
};
// The fallback when no row of kGoingRows holds the track code. Its own track range is not tested.
constexpr GoingRow kSteepleGoing = {0, 0, ex::kTurfGoing, 16};

// Slot 23: the distance bands of the flat surfaces; steeplechase has one.
struct DistanceRow {
  int32_t track_min, track_max;
  int first_group;  // groups of distances 0-1600, 1601-2200, any other
};
constexpr DistanceRow kDistanceRows[] = {{0, 22, 20}, {23, 49, 23}};

// Slot 23's last step: the rate code 0 of every band is one class, and so
// are the rate codes of 10 and more within a band.
struct Remap {
  int32_t from, to;
  std::string_view code;
};
// The ranges do not overlap, so their order does not matter. Band 2 with rate code 0 gives "20"
// and becomes "10"; band 2 with rate code 12 gives "212" and becomes "29". Codes outside the
// ranges stay as they are.
constexpr Remap kDistanceRemaps[] = {
    {0, 0, "10"},     {10, 10, "10"},   {20, 20, "10"},   {30, 30, "10"},
    {110, 130, "19"}, {210, 230, "29"}, {310, 330, "39"},
};

// The rate code of a rate field as text.
CalcResult RateCode(std::string_view record, StoredField rate) {
  std::optional<int32_t> code = Rate25(FieldBytes(record, rate));
  if (!code) return std::nullopt;
  return NumberText(*code);
}

}  // namespace

// The code is "1" followed by the rate code, joined as text and not added; a jockey without a
// record gets "11".
CalcResult JockeyRateCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kJockeyStats, FieldBytes(run, ex::kJockeyCode));
  if (!r) return std::nullopt;
  std::string code = "11";
  if (!r->empty()) {
    std::optional<int32_t> track = TrackNumber(run);
    if (!track) return std::nullopt;
    CalcResult rate = RateCode(*r, PersonRate(*track, 29));
    if (!rate) return std::nullopt;
    code = "1" + *rate;
  }
  std::optional<int32_t> n = AsInt32(code);
  // Rate codes of 10 and more share one class: 7 gives "17" and stays, 10 gives "110" and becomes
  // "19".
  if (!n || *n > 19 || *n < 0) return std::string("19");
  return code;
}

// The rate code is returned without a leading digit, so a horse without a record shares "10" with
// a rate code of 10.
CalcResult HorseRateCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kHorseRates, FieldBytes(run, ex::kPedigreeNumber));
  if (!r) return std::nullopt;
  if (r->empty()) return std::string("10");
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  StoredField rate =
      Within(*track, 0, 49) ? stats::kHorseTop3Rate : stats::HorseGroupRate(stats::kSteepleGroup);
  return RateCode(*r, rate);
}

CalcResult SireEarningsLog(const CalcContext& ctx) {
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kStallions, FieldBytes(ctx.current(), kSireNumber));
  if (!r) return std::nullopt;
  if (r->empty()) return std::string("00");
  double earned = Value(*r, stats::kSireFlatEarnedPrize);
  // No earnings is settled before LogCode is called and shares "00" with a sire that has no
  // record.
  if (earned == 0) return std::string("00");
  std::optional<int32_t> code = LogCode(earned);
  if (!code) return std::nullopt;
  return NumberText(*code);
}

// The code is the going digit followed by the sire's rate code on that going. On track 24 with
// dirt going "3", k is 2, the group is 12 + 2 = 14, and a rate code of 8 gives "38".
CalcResult GoingSireRateCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kStallions, FieldBytes(run, kSireNumber));
  if (!r) return std::nullopt;
  if (r->empty()) return std::string("10");
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  const GoingRow* row = &kSteepleGoing;
  for (const GoingRow& g : kGoingRows) {
    if (Within(*track, g.track_min, g.track_max)) row = &g;
  }
  std::string_view going = FieldBytes(run, row->going);
  int k;  // going 1 to 4 as 0 to 3; going "0" counts as going 1
  if (going == "0" || going == "1") {
    k = 0;
  } else if (going == "2" || going == "3" || going == "4") {
    k = going[0] - '1';
  } else {
    // Any other going falls into the class of an unknown sire, which is also the code of going 1
    // with rate code 0.
    return std::string("10");
  }
  CalcResult rate = RateCode(*r, stats::SireGroupRate(row->first_group + k));
  if (!rate) return std::nullopt;
  return NumberText(k + 1) + *rate;
}

CalcResult TrainerRateCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kTrainerStats, FieldBytes(run, ex::kTrainerCode));
  if (!r) return std::nullopt;
  if (r->empty()) return std::string("10");
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  CalcResult rate = RateCode(*r, PersonRate(*track, 49));
  if (!rate) return std::nullopt;
  std::string code = "1" + *rate;
  std::optional<int32_t> n = AsInt32(code);
  // Rate codes above 10 are capped, not folded into 19 as for jockeys: 9 gives "19", 10 gives
  // "110", and 12 gives "112", which becomes "110".
  if (n && *n > 110) return std::string("110");
  return code;
}

CalcResult SirePrizePerStartLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kStallions, FieldBytes(run, kSireNumber));
  if (!r) return std::nullopt;
  std::string code = "0";
  if (!r->empty()) {
    std::optional<int32_t> track = TrackNumber(run);
    if (!track) return std::nullopt;
    // Flat ends at track code 29 here but at 49 in HorsePrizePerStartLog, so the two tests are not
    // interchangeable.
    const bool flat = Within(*track, 0, 29);
    double prize = Value(*r, flat ? stats::kSireFlatMainPrize : stats::kSireJumpMainPrize);
    double starts = Value(*r, flat ? stats::kSireStarts : stats::kSireSteepleStarts);
    // The first test guards the division. With no starts or no prize the code stays "0", as for a
    // sire without a record.
    if (starts != 0 && prize / starts != 0) {
      std::optional<int32_t> a = LogCode(prize / starts);
      if (!a) return std::nullopt;
      code = NumberText(*a);
    }
  }
  std::optional<int32_t> n = AsInt32(code);
  // The low range starts at 1 so that "0" keeps its own class. A code of 12 becomes "25", 30
  // stays, and 50 becomes "46".
  if (n && Within(*n, 1, 24)) return std::string("25");
  if (n && *n > 46) return std::string("46");
  return code;
}

CalcResult DistanceSireRateCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kStallions, FieldBytes(run, kSireNumber));
  if (!r) return std::nullopt;
  std::string code = "10";
  if (!r->empty()) {
    std::optional<int32_t> track = TrackNumber(run);
    std::optional<double> distance = AsDouble(FieldBytes(run, ex::kDistance));
    if (!track || !distance) return std::nullopt;
    // These values stand for steeplechase, where no row matches: band 1 whatever the distance,
    // with the steeplechase group.
    int band = 1;
    int group = stats::kSteepleGroup;
    for (const DistanceRow& d : kDistanceRows) {
      if (!Within(*track, d.track_min, d.track_max)) continue;
      band = (*distance >= 0 && *distance <= 1600)      ? 1
             : (*distance >= 1601 && *distance <= 2200) ? 2
                                                        : 3;
      // Track 24 over 1800 gives band 2 and group 23 + 2 - 1 = 24.
      group = d.first_group + band - 1;
    }
    CalcResult rate = RateCode(*r, stats::SireGroupRate(group));
    if (!rate) return std::nullopt;
    code = NumberText(band) + *rate;
  }
  std::optional<int32_t> n = AsInt32(code);
  for (const Remap& m : kDistanceRemaps) {
    if (n && Within(*n, m.from, m.to)) return std::string(m.code);
  }
  return code;
}

CalcResult HorsePrizePerStartLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> r =
      Find(ctx, MasterFile::kHorseRates, FieldBytes(run, ex::kPedigreeNumber));
  if (!r) return std::nullopt;
  // Read before the record is tested, since the limits at the end need to know the surface even
  // for a horse without a record.
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  const bool flat = Within(*track, 0, 49);
  std::string code = "10";
  if (!r->empty()) {
    double prize = Value(*r, flat ? stats::kHorseFlatPrize : stats::kHorseJumpPrize);
    double starts = Value(*r, flat ? stats::kHorseStarts : stats::kHorseSteepleStarts);
    // Marks a known horse without prize or starts; the run count replaces it below. An unknown
    // horse keeps "10".
    code = "00";
    if (starts != 0 && prize / starts != 0) {
      std::optional<int32_t> a = LogCode(prize / starts);
      if (!a) return std::nullopt;
      // Adding 100 and keeping the last two digits pads with a zero: 7 becomes 107 and then "07",
      // 34 becomes "34".
      std::string text = NumberText(int64_t{*a} + 100);
      code = text.size() > 2 ? text.substr(text.size() - 2) : text;
    }
  }
  // No prize yet: the horse is told by how many runs it has behind it.
  if (code == "00") code = ctx.pos < 20 ? NumberText(ctx.pos) : std::string("19");
  // Must follow the run-count step, because those counts are limited too: a steeplechase horse at
  // position 2 has code "2" and ends as "19".
  if (!flat) {
    std::optional<int32_t> n = AsInt32(code);
    if (n && *n < 3) return std::string("19");
    if (n && *n > 53) return std::string("53");
  }
  return code;
}

namespace {

// The first number is the slot that the calculator fills. A calculator is handed out by
// MasterStatsCalculators only if it has a row here.
constexpr CalculatorInfo kMasterStats[] = {
    {7, "JockeyRateCode", true, JockeyRateCode},
    {8, "HorseRateCode", true, HorseRateCode},
    {13, "SireEarningsLog", true, SireEarningsLog},
    {16, "GoingSireRateCode", true, GoingSireRateCode},
    {19, "TrainerRateCode", true, TrainerRateCode},
    {20, "SirePrizePerStartLog", true, SirePrizePerStartLog},
    {23, "DistanceSireRateCode", true, DistanceSireRateCode},
    {30, "HorsePrizePerStartLog", true, HorsePrizePerStartLog},
};

}  // namespace

// The span points into a table of static lifetime, so callers may keep it.
std::span<const CalculatorInfo> MasterStatsCalculators() { return kMasterStats; }

}  // namespace orvan
