/*
 * Turns fields of a horse's runs into short code strings for slots 15, 16 and 30, and gives
 * nullopt when a date or number it needs cannot be read. The calculators keep no state between
 * calls: each works from the run at ctx.pos, the one or two records before it, or both. Two also
 * read files, the jockey's rides through ctx.dir and the owner's statistics through MasterRecord.
 * The three body-weight codings share WeightChange and differ in the rule and the pair of runs
 * they pass.
 */
#include "category/alt_slots_15_16_30.h"

#include <algorithm>
#include <array>
#include <string>

#include "category/calc_support.h"
#include "category/jockey_history.h"
#include "category/master_files.h"
#include "history/expanded_run_record.h"
#include "records/offsets.h"

namespace orvan {
namespace {

std::string_view Field(std::string_view run, StoredField f) { return FieldBytes(run, f); }

constexpr StoredField kDamBirthYear = ex::AncestorSlot(ex::kDamSlot).Inner(ex::kSlotBirthYear);
// BreederOwnerStatsRecord: the career top-3 rate behind the 6-character key.
inline constexpr StoredField kOwnerTop3Rate{6, 6};

// ---- Body-weight change of a later run A against an earlier run B.

struct WeightChangeRule {
  bool zero_days_fail;  // a day count of 0 divides by zero, else band "50"
  bool course_flag;     // "1" for the same course, "2" for another; else always "1"
  // Lower end of the texts that are kept as they are. The comparison is by text, so a value of 460
  // stays 460 with a low end of 46, but falls outside with 47 and becomes 52.
  std::string_view low;
};
constexpr WeightChangeRule kWeightChange{false, true, "46"};   // slot 30
constexpr WeightChangeRule kWeightChange16{true, true, "46"};  // slot 16
// Codes for a pair of runs begin with 11 under this rule, so 1250 marks a first run.
constexpr WeightChangeRule kWeightChange16b{true, false, "47"};

// The value is three times the weight lost per day, rounded down, plus 50, so a loss lies above 50
// and a gain below. From 480 to 470 kg in 14 days, 30 / 14 = 2.14 gives 52. From 460 to 480 kg in
// 14 days, -60 / 14 = -4.29 gives 45, which ChangeBand turns into 47.
CalcResult WeightChange(std::string_view a, std::string_view b, const WeightChangeRule& rule) {
  // The dates are checked before the weights, so an unreadable date gives no code even where a
  // missing weight would have led to band 50.
  std::optional<int32_t> d = DayCount(b, a);
  if (!d) return std::nullopt;
  std::string_view wa = Field(a, ex::kBodyWeight), wb = Field(b, ex::kBodyWeight);
  std::string band = "50";
  // Past this condition a day count of 0 is possible only under a rule that fails on it, and the
  // next line returns before the division.
  if (ValueOf(wb) > 0 && ValueOf(wa) > 0 && (*d != 0 || rule.zero_days_fail)) {
    if (*d == 0) return std::nullopt;
    // A positive ValueOf does not promise that the text converts, so both conversions are checked
    // again.
    std::optional<int32_t> kg_a = AsInt16(wa), kg_b = AsInt16(wb);
    if (!kg_a || !kg_b) return std::nullopt;
    int64_t v = static_cast<int64_t>(Int(3.0 * (*kg_b - *kg_a) / *d)) + 50;
    band = ChangeBand(v, "47", "46", rule.low);
  }
  bool same_course = Field(a, ex::kCourseCode) == Field(b, ex::kCourseCode);
  return std::string(!rule.course_flag || same_course ? "11" : "12") + band;
}

// ---- Jockey's top-two digits.

// Rides counted by group: 1 for track texts "00" to "21", 2 for "23" to
// "49", 3 for any other ("22" among them).
int RideGroup(std::string_view t) {
  if (InTextRange(t, "00", "21")) return 1;
  if (InTextRange(t, "23", "49")) return 2;
  return 3;
}

// The digits arrive held at 5, so the bands are 0 to 1, 2 to 3 and 4 to 5.
char DigitBand(int32_t d) { return d <= 1 ? '1' : d <= 3 ? '2' : '3'; }

}  // namespace

// On tracks 0 to 49 both years count: dam 1980 and foal 2005 give 983001. On other tracks the
// dam's year alone is coded, held between 1975 and 1996. Years are compared as text, so a blank
// dam year matches no range and takes the last value, 998 or 199600.
CalcResult Factor15DamFoalYear(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view y = Field(run, kDamBirthYear);
  std::string_view h = FirstChars(Field(run, ex::kBirthDate), 4);
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if (*track >= 0 && *track <= 49) {
    std::string dam = InTextRange(y, "0000", "1983")   ? "983"
                      : InTextRange(y, "1984", "1998") ? std::string(LastChars(y, 3))
                                                       : "998";
    // The years 1999 to 2001 and those after 2010 keep their last three digits, so 2001 shares 001
    // with the merged years 2002 to 2010.
    std::string foal = InTextRange(h, "0000", "1998")   ? "998"
                       : InTextRange(h, "2002", "2010") ? "001"
                                                        : std::string(LastChars(h, 3));
    return dam + foal;
  }
  if (InTextRange(y, "0000", "1975")) return std::string("197500");
  if (InTextRange(y, "1976", "1996")) return std::string(y) + "00";
  return std::string("199600");
}

// Works like WeightChange without the factor of 3, on weights in tenths of a kilogram. From 550 to
// 560 in 7 days, -10 / 7 = -1.43 is rounded down to -2 and gives 48.
CalcResult Factor15CarriedChangeRate(const CalcContext& ctx) {
  if (ctx.pos <= 1) return std::string("100050");
  std::string_view now = ctx.current(), before = ctx.run(ctx.pos - 1);
  std::optional<int32_t> d = DayCount(before, now);
  if (!d) return std::nullopt;
  std::string_view cn = Field(now, ex::kWeightCarried), cb = Field(before, ex::kWeightCarried);
  std::string band = "50";
  if (ValueOf(cb) > 0 && ValueOf(cn) > 0) {
    if (*d == 0) return std::nullopt;  // a division by zero
    std::optional<int32_t> n = AsInt16(cn), b = AsInt16(cb);
    if (!n || !b) return std::nullopt;
    int64_t v = static_cast<int64_t>(Int(static_cast<double>(*b - *n) / *d)) + 50;
    band = ChangeBand(v, "46", "45", "46");
  }
  return "1000" + band;
}

CalcResult Factor15PrevPopularity(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view t = TrackText(run);
  // The track is tested before the position, so a first run over jumps also gives its month and
  // not 00.
  if (t > "24" || t < "00") return std::string(FirstChars(Field(run, ex::kMonthDay), 2));
  if (ctx.pos <= 1) return std::string("00");
  return std::string(Field(ctx.run(ctx.pos - 1), ex::kWinPopularity));
}

// All counted rides go into the group of the current run's track, whatever track they were on, so
// the other two digits stay 0. With 3 top-two places in 10 rides, turf gives 0, the digit 3 and
// band 1 of the empty group, thus 031; a steeplechase shows the three digits bare, thus 300.
CalcResult Factor15JockeyYearTop2(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  if (ctx.dir == nullptr) return std::nullopt;
  JockeyHistory rides;
  if (!rides.Load(*ctx.dir, Field(run, ex::kJockeyCode)).ok()) return std::nullopt;
  if (rides.count() > 32767) return std::nullopt;  // a 16-bit record count
  std::string_view t = TrackText(run);
  int group = RideGroup(t);
  std::array<int64_t, 4> count{}, top2{};
  for (int64_t n = 1; n <= rides.count(); ++n) {
    std::string_view ride = rides.ride(n);
    // The days run from the race to the ride. No test for a negative value follows, so leaving out
    // rides before the race day rests on what DayCount gives for such a pair.
    std::optional<int32_t> days = DayCount(run, ride);
    if (!days) return std::nullopt;
    // The race day and the 364 days after it, as the reduced count sees them.
    if (*days >= 365) continue;
    ++count[static_cast<size_t>(group)];
    std::string_view arrival = FieldBytes(ride, se::kArrivalOrder);
    if (arrival == "01" || arrival == "02") ++top2[static_cast<size_t>(group)];
  }
  std::array<int32_t, 4> digit{};
  // A horse with a single run codes as if the jockey had no rides, but the file has been read by
  // now, so a failed load still gives no code.
  if (ctx.run_count() != 1) {
    for (size_t g = 1; g <= 3; ++g) digit[g] = std::min(ScaledRate(top2[g], count[g], 10), 5);
  }
  auto ch = [](int32_t d) { return static_cast<char>('0' + d); };
  if (InTextRange(t, "00", "21")) return std::string{'0', ch(digit[1]), DigitBand(digit[2])};
  // Track 22 is counted in group 3 but laid out here, where both digits are then 0, which gives
  // 001.
  if (InTextRange(t, "22", "49")) return std::string{'0', ch(digit[2]), DigitBand(digit[1])};
  return std::string{ch(digit[3]), ch(digit[2]), ch(digit[1])};
}

CalcResult Factor15OwnerRate(const CalcContext& ctx) {
  std::optional<std::string_view> record =
      MasterRecord(ctx, MasterFile::kOwnerStats, Field(ctx.current(), ex::kOwnerCode));
  if (!record) return std::nullopt;
  // An owner who is not in the file shares the code 0 with a rate of 0 percent.
  if (record->empty()) return std::string("0");
  std::optional<int32_t> pct = RatePct(FieldBytes(*record, kOwnerTop3Rate));
  if (!pct) return std::nullopt;
  if (*pct < 0 || *pct > 8) return std::string("8");
  return NumberText(*pct);
}

CalcResult Factor16WeightChangeRate(const CalcContext& ctx) {
  if (ctx.pos <= 1) return std::string("1250");
  return WeightChange(ctx.current(), ctx.run(ctx.pos - 1), kWeightChange16);
}

CalcResult Factor16WeightChangeRate2(const CalcContext& ctx) {
  if (ctx.pos <= 1) return std::string("1250");
  return WeightChange(ctx.current(), ctx.run(ctx.pos - 1), kWeightChange16b);
}

CalcResult Factor16HorseSymbol(const CalcContext& ctx) {
  return std::string(Field(ctx.current(), ex::kHorseSymbolCode));
}

CalcResult Factor16WeatherGoing(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  bool dirt = InTextRange(TrackText(run), "23", "29");
  return std::string(Field(run, ex::kWeatherCode)) +
         std::string(Field(run, dirt ? ex::kDirtGoing : ex::kTurfGoing));
}

// The current run only fixes the position; its own weight, date and course play no part.
CalcResult WeightChangeRateCode(const CalcContext& ctx) {
  if (ctx.pos <= 2) return std::string("1250");
  return WeightChange(ctx.run(ctx.pos - 1), ctx.run(ctx.pos - 2), kWeightChange);
}

namespace {

constexpr CalculatorInfo kCalculators[] = {
    {15, "Factor15DamFoalYear", false, Factor15DamFoalYear},
    {15, "Factor15CarriedChangeRate", false, Factor15CarriedChangeRate},
    {15, "Factor15PrevPopularity", false, Factor15PrevPopularity},
    {15, "Factor15JockeyYearTop2", false, Factor15JockeyYearTop2},
    {15, "Factor15OwnerRate", false, Factor15OwnerRate},
    {16, "Factor16WeightChangeRate", false, Factor16WeightChangeRate},
    {16, "Factor16WeightChangeRate2", false, Factor16WeightChangeRate2},
    {16, "Factor16HorseSymbol", false, Factor16HorseSymbol},
    {16, "Factor16WeatherGoing", false, Factor16WeatherGoing},
    {30, "WeightChangeRateCode", false, WeightChangeRateCode},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run of the program.
std::span<const CalculatorInfo> AltSlots15To16And30Calculators() { return kCalculators; }

}  // namespace orvan
