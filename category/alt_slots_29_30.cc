/*
 * Codes mostly the run before the current one as short texts. The calculators that look back first
 * answer a horse's first run without touching an earlier record, then read the fields, turn
 * sections, laps or speeds into a ratio, narrow it to a range and put surface classes or a placing
 * in front. A field that should be a number and is not gives no code at all, while a missing ratio
 * still gives a valid code. The functions share no state; the table at the end names them for the
 * registry.
 */
#include "category/alt_slots_29_30.h"

#include <cmath>
#include <optional>

#include "category/calc_support.h"
#include "category/run_history_calculators.h"
#include "category/speed_keys.h"
#include "common/vb_convert.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// Time gap bands of Factor29TimeGapBand, in the order they are tried.
constexpr TextBand kTimeGapBands29[] = {
    {"0000", "0000", "016"}, {"    ", "    ", "016"}, {"+999", "+999", "016"},
    {"-999", "-999", "016"}, {"9999", "9999", "016"}, {"-000", "-000", "001"},
    {"-001", "-001", "002"}, {"-002", "-002", "003"}, {"-003", "-004", "004"},
    {"-005", "-009", "005"}, {"-010", "-099", "006"}, {"+000", "+000", "007"},
    {"+001", "+001", "008"}, {"+002", "+002", "009"}, {"+003", "+003", "010"},
    {"+004", "+004", "011"}, {"+005", "+005", "012"}, {"+006", "+010", "013"},
    {"+011", "+020", "014"}, {"+021", "+099", "015"},
};

// The distances whose first lap is a whole furlong and a half.
constexpr std::string_view kHalfFurlongStarts[] = {"1300", "1500", "1700", "1900", "2100",
                                                   "2300", "2500", "2700", "2900", "3500"};

// The speed keys that say "no speed": the ratio of two keys is not taken.
constexpr std::string_view kNoSpeedKeys[] = {"       ", "", "0000000", "0", "9999999", "0720720"};

// Class A: the track code as a number, 0 to 22 turf, 23 to 49 dirt.
std::optional<char> ClassA(std::string_view run) {
  // A track code that is no number gives no class here, while the two text classes below still
  // place it: 1a sorts between 10 and 22 and so counts as turf there.
  std::optional<int32_t> t = TrackNumber(run);
  if (!t) return std::nullopt;
  if (*t >= 0 && *t <= 22) return '1';
  if (*t >= 23 && *t <= 49) return '2';
  return '3';
}

// Class B: the track code as text, "00" to "22" turf, "23" to "29" dirt.
char ClassB(std::string_view run) {
  // Codes 30 to 49 fall to class 3 here, unlike in the two other classings, so the three cannot
  // stand in for one another.
  std::string_view t = TrackText(run);
  if (InTextRange(t, "00", "22")) return '1';
  if (InTextRange(t, "23", "29")) return '2';
  return '3';
}

// Class C: the track code as text, "10" to "22" turf, "23" to "49" dirt;
// "00" to "09" count with the others.
char ClassC(std::string_view run) {
  std::string_view t = TrackText(run);
  if (InTextRange(t, "10", "22")) return '1';
  if (InTextRange(t, "23", "49")) return '2';
  return '3';
}

// A run without the leader's first three furlongs.
bool NoFirstThreeFurlongs(std::string_view run) {
  // Callers ask this before FinalPerFirst, which would divide by 999 as if it were a time and give
  // no result for 000 or blanks.
  std::string_view f = FieldBytes(run, ex::kFirst3fTime);
  return f == "999" || f == "000" || f == "   ";
}

// The nearest whole number to 100 x the final section / the first three
// furlongs of the run, both read as double-precision numbers.
std::optional<double> FinalPerFirst(std::string_view run) {
  std::optional<double> last = AsDouble(FieldBytes(run, ex::kLast3fTime));
  std::optional<double> first = AsDouble(FieldBytes(run, ex::kFirst3fTime));
  if (!last || !first || *first == 0) return std::nullopt;
  // Multiplying before dividing keeps a half exact: 173 * 100 / 200 is 86.5, which goes to the
  // even 86.
  return vb::RoundHalfEven(*last * 100 / *first);
}

std::string_view Lap(std::string_view run, int k) {
  return FieldBytes(run, ex::kLapTimes.Element(k, 3));
}

}  // namespace

// Takes the first lap, topped up with part of the second where `share` says so, and divides it
// into the last one. At 1300 m with laps 060, 120 and 126 the first furlong is 60 + 0.5 * 120 =
// 120, and 126 * 100 / 120 gives 1105.
CalcResult LapRatio(std::string_view run) {
  std::string_view distance = FieldBytes(run, ex::kDistance);
  std::optional<int32_t> lap0 = AsInt16(Lap(run, 0));
  if (!lap0) return std::nullopt;
  double share = 0;
  if (distance == "1150") {
    share = 0.25;
  } else {
    for (std::string_view d : kHalfFurlongStarts) {
      if (distance == d) share = 0.5;
    }
  }
  double first = *lap0;
  if (share != 0) {
    std::optional<int32_t> lap1 = AsInt16(Lap(run, 1));
    if (!lap1) return std::nullopt;
    first = vb::RoundHalfEven(*lap0 + share * *lap1);
  }
  std::string ratio = "1100";
  if (first != 0) {
    int32_t last = 0;
    // The lap before the first 000 is the last one run. When none of laps 1 to 24 is 000, `last`
    // stays 0 and there is no ratio.
    for (int i = 1; i <= 24; ++i) {
      if (Lap(run, i) == "000") {
        std::optional<int32_t> l = AsInt16(Lap(run, i - 1));
        if (!l) return std::nullopt;
        last = *l;
        break;
      }
    }
    if (last != 0) {
      // The 1000 added gives ratios below 100 four characters as well, so 74 becomes 1074 and the
      // text ranges compare equal lengths. As it is even, it does not change which way a half is
      // rounded.
      double v = vb::RoundHalfEven(last * 100.0 / first + 1000);
      ratio = std::string(LastChars(NumberText(static_cast<int64_t>(v)), 4));
    }
  }
  // A ratio of 100 and no ratio at all share "1000".
  if (ratio == "1100") ratio = "1000";
  if (InTextRange(ratio, "1075", "1090")) ratio = "1090";
  return ratio;
}

CalcResult Factor29TimeGapBand(const CalcContext& ctx) {
  if (ctx.pos <= 1) return "0016";
  std::string_view gap = FieldBytes(ctx.run(ctx.pos - 1), ex::kTimeGap);
  return "0" + std::string(TextBandOf(kTimeGapBands29, gap, "016"));
}

CalcResult Factor29FinalRatio(const CalcContext& ctx) {
  // Seven characters against the six of the other codes, so a first run stays apart from a run
  // before without a ratio, 000000.
  if (ctx.pos <= 1) return "0000001";
  std::string_view prev = ctx.run(ctx.pos - 1);
  std::optional<char> r = ClassA(prev);
  if (!r) return std::nullopt;
  std::string q = "000";
  if (!NoFirstThreeFurlongs(prev)) {
    std::optional<double> f = FinalPerFirst(prev);
    if (!f) return std::nullopt;
    if (*f < 85) {
      q = "085";
    } else if (*f > 135) {
      q = "135";
    } else {
      q = LastDigits(static_cast<int64_t>(*f), 3);
    }
  }
  // A ratio of exactly 100 and no ratio share one code.
  if (q == "000" || q == "100") return "000000";
  return std::string(1, *r) + q + "01";
}

CalcResult Factor29AgariPaceRatio(const CalcContext& ctx) {
  if (ctx.pos <= 1) return "1000";
  std::string_view prev = ctx.run(ctx.pos - 1);
  CalcResult pace = PaceKey(prev);
  if (!pace) return std::nullopt;
  CalcResult agari = AgariKey(prev);
  if (!agari) return std::nullopt;
  std::string code = "1100";
  bool keys = true;
  // One key without a speed is enough to drop the ratio. The list is matched as text before the
  // keys are read as numbers, since 9999999 or 0720720 would divide like real speeds.
  for (std::string_view none : kNoSpeedKeys) {
    if (*pace == none || *agari == none) keys = false;
  }
  if (keys) {
    std::optional<double> a = AsDouble(*agari), p = AsDouble(*pace);
    if (!a || !p || *p == 0) return std::nullopt;
    double v = vb::RoundHalfEven(1000 + *a * 100 / *p);
    code = std::string(LastChars(NumberText(static_cast<int64_t>(v)), 4));
  }
  // No keys, equal speeds and a final section 4 times the pace share one code.
  if (code == "1100" || code == "1400") code = "1000";
  return code;
}

CalcResult Factor29PlaceLapRatio(const CalcContext& ctx) {
  std::string_view current = ctx.current();
  auto place = [](std::string_view run) {
    std::string_view p = FieldBytes(run, ex::kFinalPlacing);
    return std::string(InTextRange(p, "01", "10") ? p : "00");
  };
  if (ctx.pos <= 1) return place(current) + "00";
  std::string_view prev = ctx.run(ctx.pos - 1);
  CalcResult lap = LapRatio(prev);
  if (!lap) return std::nullopt;
  // Narrowed before the cut to two characters: 1112 becomes 1110 and then 10, where the cut alone
  // would give 12.
  if (InTextRange(*lap, "1110", "1150")) *lap = "1110";
  std::string p = place(prev);
  // The track tested is the current run's, though the ratio is the earlier run's. The laps have
  // been read by now, so an unreadable lap gives no code even on a track that drops the ratio.
  if (!InTextRange(TrackText(current), "00", "49")) return p + "00";
  return p + std::string(LastChars(*lap, 2));
}

CalcResult Factor29SurfaceLapRatio(const CalcContext& ctx) {
  if (ctx.pos <= 1) return "111000";
  std::string_view prev = ctx.run(ctx.pos - 1);
  CalcResult lap = LapRatio(prev);
  if (!lap) return std::nullopt;
  if (InTextRange(*lap, "1115", "1150")) *lap = "1115";
  if (*lap == "1000") return "111000";
  return std::string{ClassB(ctx.current()), ClassB(prev)} + *lap;
}

CalcResult Factor30BirthMonthSex(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view month = FieldBytes(run, ex::kBirthMonth);
  // Both limits are text, so a blank month sorts below 02 and gets the same code as January or
  // July.
  if (month > "06" || month < "02") return "0100";
  std::string_view sex = FieldBytes(run, ex::kSexCode);
  return std::string(month) + (sex == "1" || sex == "3" ? "10" : "20");
}

CalcResult Factor30SurfaceFinalRatio(const CalcContext& ctx) {
  if (ctx.pos <= 1) return "0000";
  std::string_view prev = ctx.run(ctx.pos - 1);
  if (NoFirstThreeFurlongs(prev)) return "0000";
  std::optional<double> f = FinalPerFirst(prev);
  if (!f) return std::nullopt;
  std::string q;
  if (*f < 90) {
    // Two digits are enough because of the limits: 90 to 99 keep their digits, 100 to 135 become
    // 00 to 35, and whatever lies above gets 36, so the ranges do not run into each other.
    q = "90";
  } else if (*f > 135) {
    q = "36";
  } else {
    q = std::string(LastChars(NumberText(static_cast<int64_t>(*f)), 2));
  }
  if (q == "00") return "0000";
  return std::string{ClassC(ctx.current()), ClassC(prev)} + q;
}

CalcResult Factor30SurfaceTimeRatio(const CalcContext& ctx) {
  if (ctx.pos <= 1) return "0000";
  std::string_view prev = ctx.run(ctx.pos - 1);
  std::optional<char> a = ClassA(ctx.current()), b = ClassA(prev);
  if (!a || !b) return std::nullopt;
  // No first three furlongs: no ratio, whatever the other fields hold.
  if (NoFirstThreeFurlongs(prev)) return "0000";
  std::string_view run_time = FieldBytes(prev, ex::kRunTime);
  std::string_view gap = FieldBytes(prev, ex::kTimeGap);
  std::optional<int32_t> minutes = AsInt16(FirstChars(run_time, 1));
  std::optional<int32_t> tenths = AsInt16(run_time.substr(1));
  std::optional<int32_t> first = AsInt16(FieldBytes(prev, ex::kFirst3fTime));
  std::optional<int32_t> behind = AsInt16(gap.substr(1));
  if (!minutes || !tenths || !first || !behind) return std::nullopt;
  // One digit of minutes and three of tenths: 1345 is 600 + 345 = 945 tenths.
  int32_t t = *minutes * 600 + *tenths;
  // The winner's time after the leader's first three furlongs.
  int32_t w = 0;
  // Behind the winner, the gap is taken off to get the winner's time; the winner's own time needs
  // no correction. With neither sign w stays 0 and v stays 100, the code of no ratio.
  if (gap[0] == '+') {
    w = t - *behind - *first;
  } else if (gap[0] == '-') {
    w = t - *first;
  }
  double v = 100;
  if (w != 0) {
    std::optional<int32_t> last = AsInt16(FieldBytes(prev, ex::kLast3fTime));
    if (!last) return std::nullopt;
    float q = static_cast<float>(100 * (t - *last)) / static_cast<float>(w);
    v = std::floor(q);
  }
  std::string code;
  if (v < 85) {
    code = "85";
  } else if (v > 110) {
    code = "10";
  } else {
    code = std::string(LastChars(NumberText(static_cast<int64_t>(v)), 2));
  }
  if (code == "00") return "0000";
  return std::string{*a, *b} + code;
}

CalcResult Factor30BreederRate(const CalcContext& ctx) {
  std::string_view breeder = FieldBytes(ctx.current(), ex::kBreederCode);
  int32_t v = 0;
  if (!AllOf(breeder, ' ')) {
    std::optional<std::string_view> r =
        MasterRecord(ctx, MasterFile::kBreederStats, FirstChars(breeder, 6));
    if (!r) return std::nullopt;
    // No record is not a failure: v stays 0, and the breeder gets the 8 of a rate of 0 to 8
    // percent.
    if (!r->empty()) {
      std::optional<int32_t> pct = RatePct(FieldBytes(*r, StoredField{6, 6}));
      if (!pct) return std::nullopt;
      v = *pct;
    }
  }
  if (v >= 0 && v <= 8) return "8";
  if (v >= 9 && v <= 31) return NumberText(v);
  return "32";
}

std::span<const CalculatorInfo> AltSlots29To30Calculators() {
  // Static, as the span handed out points into the table after the call has returned.
  static constexpr CalculatorInfo kTable[] = {
      {29, "Factor29TimeGapBand", false, Factor29TimeGapBand},
      {29, "Factor29FinalRatio", false, Factor29FinalRatio},
      {29, "Factor29AgariPaceRatio", false, Factor29AgariPaceRatio},
      {29, "Factor29PlaceLapRatio", false, Factor29PlaceLapRatio},
      {29, "Factor29SurfaceLapRatio", false, Factor29SurfaceLapRatio},
      {30, "Factor30BirthMonthSex", false, Factor30BirthMonthSex},
      {30, "Factor30SurfaceFinalRatio", false, Factor30SurfaceFinalRatio},
      {30, "Factor30SurfaceTimeRatio", false, Factor30SurfaceTimeRatio},
      {30, "Factor30BreederRate", false, Factor30BreederRate},
  };
  return kTable;
}

}  // namespace orvan
