#include "category/alt_slot_23.h"

#include <optional>
#include <string>

#include "category/calc_support.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// A sire without a number.
constexpr std::string_view kNoSire = "0000000000";
constexpr std::string_view kNoSireCode = "1111201232";
constexpr std::string_view kDefaultBound = "1600";

// The rows of the lists that are known; the other numbers of the lists
// (150 turf and 200 dirt for the original) were never written down.
constexpr SireBound kOriginal[] = {
    {"11201157", "1100", "1100"}, {"11201667", "1200", "2300"}, {"11200881", "1200", "1800"},
    {"11201768", "2000", "2000"}, {"11201548", "2400", "1100"}, {"11201796", "2500", "2200"},
    {"11201417", "2500", "2000"}, {"11201001", "1200", ""},     {"11200908", "", "1200"},
    {"11201851", "", "1800"},
};
constexpr SireBound kSireDistanceBand[] = {
    {"11201001", "1100", "1100"},
    {"11200908", "", "1800"},
    {"11201851", "", "2000"},
};

std::string_view Sire(std::string_view run) {
  return FieldBytes(run, ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber));
}

// The sire-number code of the band calculators: the band of the run's
// surface ("10" to "22" turf, "23" to "29" dirt, "1" elsewhere), "1" and the
// sire's number; a sire without a number has one code of its own.
std::string SireBandCode(std::span<const SireBound> lists, std::string_view run) {
  std::string_view sire = Sire(run);
  if (sire == kNoSire) return std::string(kNoSireCode);
  std::string_view track = TrackText(run);
  std::string_view distance = FieldBytes(run, ex::kDistance);
  char band = '1';
  if (InTextRange(track, "10", "22")) {
    band = SireBandDigit(lists, true, sire, distance);
  } else if (InTextRange(track, "23", "29")) {
    band = SireBandDigit(lists, false, sire, distance);
  }
  std::string code(1, band);
  code += '1';
  code += sire;
  return code;
}

// Surface class of the going calculator: "00" to "22" 1, "23" and "24" 2,
// anything else 3; class 2 runs on the dirt going, the others on the turf.
int GoingClass(std::string_view run) {
  std::string_view track = TrackText(run);
  if (InTextRange(track, "00", "22")) return 1;
  if (InTextRange(track, "23", "24")) return 2;
  return 3;
}

std::string_view GoingOf(std::string_view run, int going_class) {
  return FieldBytes(run, going_class == 2 ? ex::kDirtGoing : ex::kTurfGoing);
}

// The time lost to the winner, in tenths: "+" and a number, "9" (no gap) 0,
// anything else minus the number; the number read leniently, so no gap text
// fails the code.
float TimeGapValue(std::string_view gap) {
  float n = static_cast<float>(ValueOf(gap.size() > 1 ? gap.substr(1) : ""));
  if (!gap.empty() && gap[0] == '+') return n;
  if (!gap.empty() && gap[0] == '9') return 0;
  return -n;
}

}  // namespace

std::span<const SireBound> OriginalSireBounds() { return kOriginal; }
std::span<const SireBound> SireDistanceBandBounds() { return kSireDistanceBand; }

char SireBandDigit(std::span<const SireBound> lists, bool turf, std::string_view sire,
                   std::string_view distance) {
  std::string_view bound = kDefaultBound;
  for (const SireBound& s : lists) {
    std::string_view b = turf ? s.turf : s.dirt;
    if (!b.empty() && s.sire == sire) {
      bound = b;
      break;
    }
  }
  return InTextRange(distance, "1000", bound) ? '2' : '1';
}

CalcResult Factor23Original(const CalcContext& ctx) {
  return SireBandCode(kOriginal, ctx.current());
}

CalcResult Factor23SireDistanceBand(const CalcContext& ctx) {
  return SireBandCode(kSireDistanceBand, ctx.current());
}

// The band digits code the current run: the run they are given is the one
// coded, whatever a calculator before them left behind.
CalcResult Factor23TurfSireBand(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  return std::string(1, SireBandDigit(kOriginal, true, Sire(run), FieldBytes(run, ex::kDistance)));
}

CalcResult Factor23DirtSireBand(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  return std::string(1, SireBandDigit(kOriginal, false, Sire(run), FieldBytes(run, ex::kDistance)));
}

CalcResult Factor23SireNumber(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view sire = Sire(run);
  if (sire == kNoSire) {
    return "11000000" + std::string(FieldBytes(run, ex::kHorseNumber));
  }
  return "11" + std::string(sire);
}

CalcResult Factor23GoingTimeShift(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  int cls = GoingClass(run);
  std::string_view going = GoingOf(run, cls);
  float class_sum = 0, going_sum = 0;
  int32_t class_runs = 0, going_runs = 0;
  for (int32_t j = 1; j < ctx.pos; ++j) {
    std::string_view earlier = ctx.run(j);
    if (GoingClass(earlier) != cls) continue;
    float v = TimeGapValue(FieldBytes(earlier, ex::kTimeGap));
    class_sum += v;
    ++class_runs;
    if (GoingOf(earlier, cls) == going) {
      going_sum += v;
      ++going_runs;
    }
  }
  float b = class_runs == 0 ? 0.0f : class_sum / static_cast<float>(class_runs);
  float c = going_runs == 0 ? 0.0f : going_sum / static_cast<float>(going_runs);
  float d = c - b;
  if (b == 0 || c == 0 || going == "1") d = 0;
  if (d > 5) return "100000";
  if (d >= 2.00001f) return "050000";
  if (d >= 0.00001f) return "020000";
  if (d == 0) return "010000";
  if (d >= -2 && d <= -0.00001f) return "005000";
  if (d >= -5 && d <= -2.0001f) return "001000";
  return "000000";
}

CalcResult Factor23GoingSireRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view sire = Sire(run);
  if (sire == kNoSire) return "10";
  std::optional<std::string_view> stallion = MasterRecord(ctx, MasterFile::kStallions, sire);
  if (!stallion) return std::nullopt;
  if (stallion->empty()) return "10";
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  // Going groups: turf 8 to 11, dirt 12 to 15, steeplechase 16 to 19.
  int first_group = 16;
  std::string_view going = FieldBytes(run, ex::kTurfGoing);
  if (*track >= 0 && *track <= 22) {
    first_group = 8;
  } else if (*track >= 23 && *track <= 49) {
    first_group = 12;
    going = FieldBytes(run, ex::kDirtGoing);
  }
  int digit = GoingDigit(going);
  if (digit == 0) return "10";
  int group = first_group + digit - 1;
  std::optional<int32_t> pct = RatePct(FieldBytes(*stallion, StoredField{82 + 6 * (group - 1), 6}));
  if (!pct) return std::nullopt;
  std::string code = NumberText(digit) + NumberText(*pct);
  std::optional<double> v = AsDouble(code);
  if (!v) return std::nullopt;
  // Rates of 9 and of 10 to 30 percent share one code per going ("18",
  // "28", "38", "48").
  for (int g = 1; g <= 4; ++g) {
    if ((*v >= g * 100 + 10 && *v <= g * 100 + 30) || *v == g * 10 + 9) {
      return NumberText(g * 10 + 8);
    }
  }
  return code;
}

std::span<const CalculatorInfo> AltSlot23Calculators() {
  static constexpr CalculatorInfo kTable[] = {
      {23, "Factor23Original", false, Factor23Original},
      {23, "Factor23SireDistanceBand", false, Factor23SireDistanceBand},
      {23, "Factor23SireNumber", false, Factor23SireNumber},
      {23, "Factor23TurfSireBand", false, Factor23TurfSireBand},
      {23, "Factor23DirtSireBand", false, Factor23DirtSireBand},
      {23, "Factor23GoingTimeShift", false, Factor23GoingTimeShift},
      {23, "Factor23GoingSireRate", false, Factor23GoingSireRate},
  };
  return kTable;
}

}  // namespace orvan
