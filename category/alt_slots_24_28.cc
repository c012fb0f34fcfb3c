/*
 * Codes factors 24 to 28 of a run as digit strings from its own fields, the run before it, the
 * jockey's ride file and a table of female lines. Each calculator returns nullopt when something
 * it needs is missing from the context or cannot be parsed, and a fixed code when a value is
 * merely absent. Many ranges are compared as two-character text instead of numbers, so blanks and
 * short strings follow character order. Factor27FemaleFamily builds on FemaleLineLookup and
 * depends on its text for a line not found.
 */
#include "category/alt_slots_24_28.h"

#include <array>
#include <optional>
#include <string>

#include "category/calc_support.h"
#include "category/female_line_table.h"
#include "category/jockey_history.h"
#include "category/run_history_calculators.h"
#include "history/expanded_run_record.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace {

// Codes are compared whole, leading zeros included.
constexpr std::string_view kLeadingJockeys[] = {
    "05212", "05339", "05416", "00432", "05302", "05447", "05130", "05472", "00897", "05271",
    "05336", "05395", "05335", "05394", "05471", "05475", "05366", "00891", "00875", "05135",
    "05376", "00974", "05464", "05306", "05377", "00843", "05337", "05115", "05304",
};

// The dam-age class of the last two digits of 100 + the years from the
// dam's birth to the foal's.
constexpr TextBand kDamAgeBands[] = {
    {"03", "06", "05"}, {"07", "08", "07"}, {"09", "10", "09"}, {"11", "12", "11"}};

bool TopTwoRide(std::string_view ride) {
  std::string_view a = FieldBytes(ride, se::kArrivalOrder);
  return a == "01" || a == "02";
}

// The place class of an arrival order.
std::string_view PlaceClass(int32_t arrival) {
  // Arrival 0 and anything above 18 match no class and fall through to "00".
  if (arrival >= 1 && arrival <= 3) return "01";
  if (arrival >= 4 && arrival <= 5) return "02";
  if (arrival >= 6 && arrival <= 11) return "03";
  if (arrival >= 12 && arrival <= 14) return "04";
  if (arrival >= 15 && arrival <= 18) return "05";
  return "00";
}

}  // namespace

std::span<const std::string_view> LeadingJockeys() { return kLeadingJockeys; }

CalcResult Factor24DamAge(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view track = TrackText(run);
  // This is a text comparison: a blank track sorts below "00" and takes this branch instead of
  // failing.
  if (track > "49" || track < "00") {
    return std::string(FieldBytes(run, ex::kRaceNumber)) + "00";
  }
  std::string_view dam_year =
      FieldBytes(run, ex::AncestorSlot(ex::kDamSlot).Inner(ex::kSlotBirthYear));
  // An unknown dam's birth year shares class "15" with ages outside the bands.
  std::string_view c = "15";
  if (dam_year != "0000" && dam_year != "    ") {
    std::optional<int32_t> foal = AsInt16(FieldBytes(run, ex::kBirthYear));
    std::optional<int32_t> dam = AsInt16(dam_year);
    if (!foal || !dam) return std::nullopt;
    // Adding 100 keeps the leading zero of an age below ten: 9 becomes 109 and then "09". A foal
    // of 2018 from a dam of 2008 gives 110, then "10", class "09" and the code "0900".
    std::string t(LastChars(NumberText(int64_t{*foal} + 100 - *dam), 2));
    c = TextBandOf(kDamAgeBands, t, "15");
  }
  return std::string(c) + "00";
}

CalcResult Factor24HorseNumber(const CalcContext& ctx) {
  return std::string(FieldBytes(ctx.current(), ex::kHorseNumber));
}

CalcResult Factor25JockeyAge(const CalcContext& ctx) {
  return JockeyAgeApprenticeOf(ctx.current());
}

// Codes the jockey's top-two percentage over the days up to the race, followed by a flag for the
// jockeys listed above. The race day must occur in his own file; otherwise the rate stays 0.
CalcResult Factor25JockeyForm(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view jockey = FieldBytes(run, ex::kJockeyCode);
  if (ctx.dir == nullptr) return std::nullopt;
  JockeyHistory rides;
  if (!rides.Load(*ctx.dir, jockey).ok()) return std::nullopt;
  // Every ride falls into the class of the current run's track text; the
  // code below splits "22" the other way.
  std::string_view track = TrackText(run);
  int cls = InTextRange(track, "00", "21") ? 0 : (InTextRange(track, "23", "49") ? 1 : 2);
  std::array<int64_t, 3> counted{}, top_two{};
  int64_t r = rides.count();
  // A jockey with a single ride is not searched and keeps rate 0.
  if (r != 1) {
    int64_t s = 0;
    for (int64_t n = 1; n <= r; ++n) {
      std::string_view ride = rides.ride(n);
      if (FieldBytes(ride, race_key::kYear) == FieldBytes(run, ex::kYear) &&
          FieldBytes(ride, race_key::kMonthDay) == FieldBytes(run, ex::kMonthDay)) {
        // The first ride of the day is kept, so his later rides on the same day stay out of the
        // count.
        s = n;
        break;
      }
    }
    if (s != 0) {
      std::optional<int32_t> race_day = RaceDayNumber(run);
      if (!race_day) return std::nullopt;
      // From the jockey's first ride of the race day back over 29 days;
      // the rides of that day count whatever their start.
      for (int64_t n = s; n >= 1; --n) {
        std::string_view ride = rides.ride(n);
        std::optional<int32_t> day = RaceDayNumber(ride);
        if (!day) return std::nullopt;
        // A ride 29 days back counts and one 30 days back ends the walk. Stopping here relies on
        // the rides being in date order.
        if (*race_day - *day >= 30) break;
        ++counted[cls];
        if (TopTwoRide(ride)) ++top_two[cls];
      }
    }
  }
  std::array<std::string, 3> text;
  for (int k = 0; k < 3; ++k) {
    int32_t p = ScaledRate(top_two[k], counted[k], 100);
    // Low rates are pooled and high ones capped: 1 in 20 is 5 and becomes "02", 1 in 3 becomes
    // "25". A rate of 0 stays "00", apart from the low ones.
    if (p >= 1 && p <= 5) p = 2;
    if (p > 25) p = 25;
    text[k] = LastDigits(p, 2);
  }
  std::string flag = "00";
  for (std::string_view leading : kLeadingJockeys) {
    if (jockey == leading) flag = "10";
  }
  int coded = InTextRange(track, "00", "21") ? 0 : (InTextRange(track, "22", "49") ? 1 : 2);
  return text[coded] + flag;
}

CalcResult Factor25AgeCondition(const CalcContext& ctx) {
  return std::string(FieldBytes(ctx.current(), ex::kYoungestAgeCondition));
}

CalcResult Factor25RacePrize(const CalcContext& ctx) {
  std::optional<int32_t> x = AsInt32(FieldBytes(ctx.current(), ex::kRacePrizeMoney.Element(0, 8)));
  if (!x) return std::nullopt;
  // A race without first prize keeps "0", which the last step turns into
  // "53" with the codes above 53.
  std::string code = "0";
  if (*x != 0) {
    std::optional<int32_t> log = LogCode(*x);
    if (!log) return std::nullopt;
    code = NumberText(*log);
  }
  // As text, "0" sorts before "00" because it is shorter, which is how a race without first prize
  // reaches this return.
  if (code < "00" || code > "53") return "53";
  return code;
}

CalcResult Factor26TimeGap(const CalcContext& ctx) {
  // The first run has no run before it to read.
  if (ctx.pos <= 1) return "0099";
  return TimeGapCode(FieldBytes(ctx.run(ctx.pos - 1), ex::kTimeGap));
}

// Finds the mare numbered as the horse's third dam and follows her line back to the first
// generation without a name, whose number is the result.
CalcResult FemaleLineLookup(const CalcContext& ctx) {
  if (ctx.female_lines == nullptr) return std::nullopt;
  const FemaleLineTable& lines = *ctx.female_lines;
  std::string_view third_dam =
      FieldBytes(ctx.current(), ex::AncestorSlot(ex::kThirdDamSlot).Inner(ex::kSlotBreedingNumber));
  std::string_view v;
  for (int32_t m = 1; m <= lines.mare_count(); ++m) {
    if (lines.Item(m, 0, FemaleLineItem::kBreedingNumber) != third_dam) continue;
    for (int g = 1; g < kFemaleLineGenerations; ++g) {
      if (lines.Item(m, g, FemaleLineItem::kName).empty()) {
        v = lines.Item(m, g, FemaleLineItem::kBreedingNumber);
        // Leaves only the loop over generations. The search through the mares goes on, so if a
        // number occurs twice the later entry decides.
        break;
      }
    }
  }
  if (v.empty()) return "00000000";
  return std::string(v);
}

CalcResult Factor27FemaleFamily(const CalcContext& ctx) {
  CalcResult line = FemaleLineLookup(ctx);
  if (!line) return std::nullopt;
  std::string code = "11" + *line;
  // The eight zeros that FemaleLineLookup returns for no line are recognised here behind the "11",
  // so both texts must change together.
  if (code == "1100000000") return "1112010012";
  return code;
}

CalcResult Factor27PrevOddsPlace(const CalcContext& ctx) {
  if (ctx.pos <= 1) return "0000";
  std::string_view prev = ctx.run(ctx.pos - 1);
  // The arrival is parsed before the odds are looked at, so a malformed one fails the code even
  // when the odds are missing.
  std::optional<int32_t> arrival = AsInt16(FieldBytes(prev, ex::kArrivalOrder));
  if (!arrival) return std::nullopt;
  std::string_view odds = FieldBytes(prev, ex::kWinOdds);
  if (odds == "0000" || odds == "    ") return "9000";
  std::optional<char> odds_class = OddsClass(odds);
  if (!odds_class) return std::nullopt;
  // The odds class comes first, then the place and "0": arrival 12 adds "04", so the code ends in
  // "040".
  return std::string(1, *odds_class) + std::string(PlaceClass(*arrival)) + "0";
}

CalcResult Factor28Runners(const CalcContext& ctx) {
  std::string_view runners = FieldBytes(ctx.current(), ex::kRegisteredRunners);
  // Fields of "00" to "08" runners share "08000", while "12" gives "12000". A blank field sorts
  // below "00" and is kept as it is.
  return std::string(runners > "08" || runners < "00" ? runners : "08") + "000";
}

std::span<const CalculatorInfo> AltSlots24To28Calculators() {
  static constexpr CalculatorInfo kTable[] = {
      {24, "Factor24DamAge", false, Factor24DamAge},
      {24, "Factor24HorseNumber", false, Factor24HorseNumber},
      {25, "Factor25JockeyAge", false, Factor25JockeyAge},
      {25, "Factor25JockeyForm", false, Factor25JockeyForm},
      {25, "Factor25AgeCondition", false, Factor25AgeCondition},
      {25, "Factor25RacePrize", false, Factor25RacePrize},
      {26, "Factor26TimeGap", false, Factor26TimeGap},
      {27, "FemaleLineLookup", false, FemaleLineLookup},
      {27, "Factor27FemaleFamily", false, Factor27FemaleFamily},
      {27, "Factor27PrevOddsPlace", false, Factor27PrevOddsPlace},
      {28, "Factor28Runners", false, Factor28Runners},
  };
  return kTable;
}

}  // namespace orvan
