/*
 * Codes the preceding run, the weight carried and past prize or breeding results as short texts
 * for slots 3 to 5. The slot 3 calculators compare the current run with the one before it and give
 * a fixed code at position 1, where there is none. Slot 4 uses the current run alone; slot 5 sums
 * earlier runs or looks up a master record. Small helpers reduce a field to one class digit, and
 * the calculators string these digits together. An empty optional means a needed conversion,
 * lookup or limit failed; "no data" has codes of its own.
 */
#include "category/alt_slots_03_05.h"

#include <algorithm>
#include <limits>
#include <string>

#include "category/calc_support.h"
#include "category/master_files.h"
#include "category/master_stats_calculators.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

std::string_view Field(std::string_view run, StoredField f) { return FieldBytes(run, f); }

// k counts corners from 1, elements count from 0, and each is two characters wide.
constexpr StoredField Corner(int k) { return ex::kCornerPositions.Element(k - 1, 2); }
constexpr StoredField kSecondDamNumber =
    ex::AncestorSlot(ex::kSecondDamSlot).Inner(ex::kSlotBreedingNumber);

// SecondDamRecord (OPTION1N\HAHAUMA.dat): the StallionRecord's fields two
// bytes lower, behind an 8-character key.
inline constexpr StoredField kSecondDamTop3Rate{14, 6};
inline constexpr StoredField kSecondDamSteepleRate{116, 6};
inline constexpr size_t kSecondDamKeyWidth = 8;

// Surface digit: "1" for track texts "10" to "22", "2" for "23" to "29",
// "3" for any other (the texts "00" to "09" among them).
char SurfaceDigit(std::string_view run) {
  std::string_view t = TrackText(run);
  if (InTextRange(t, "10", "22")) return '1';
  if (InTextRange(t, "23", "29")) return '2';
  return '3';
}

// Going class: on dirt "1" for a dirt going of 1 to 3; elsewhere "1" for a
// turf going of 1; "2" otherwise.
char GoingClass(std::string_view run) {
  if (SurfaceDigit(run) == '2') {
    // A blank or unlisted going gives '2', so this step cannot fail. Surface '3' is classed by the
    // turf going.
    std::string_view g = Field(run, ex::kDirtGoing);
    return (g == "1" || g == "2" || g == "3") ? '1' : '2';
  }
  return Field(run, ex::kTurfGoing) == "1" ? '1' : '2';
}

// Distance change: "2" when the preceding record's distance differs as text
// and is the greater as a number, "1" otherwise; equal texts are not
// converted.
std::optional<char> DistanceChange(std::string_view current, std::string_view before) {
  std::string_view now = Field(current, ex::kDistance), then = Field(before, ex::kDistance);
  // Comes before the conversion, so two equal unreadable distances give '1' instead of failing.
  if (now == then) return '1';
  std::optional<double> a = AsDouble(now), b = AsDouble(then);
  if (!a || !b) return std::nullopt;
  // 2000 m before and 1800 m now gives '2'; a shorter distance before gives '1'.
  return *b > *a ? '2' : '1';
}

// Position class of Factor03original: "0" for "00", "1" for "01" to "03",
// "2" for any other text (blanks included).
char PositionClass(std::string_view position) {
  if (position == "00") return '0';
  return InTextRange(position, "01", "03") ? '1' : '2';
}

// A time field of Factor03Agari in single precision: 0 for "000", "999" and
// three blanks, else the text taken as a number.
std::optional<float> TimeValue(std::string_view text) {
  // The 0 is a marker for a missing time, which Ratio then turns into a neutral 1.
  if (text == "000" || text == "999" || text == "   ") return 0.0f;
  return AsSingle(text);
}

// Band of a final-section ratio, against single-precision constants.
char RatioBand(float x) {
  // Only this bound excludes its own value: exactly 1.03f is band 3, while 1.003f, 0.997f and
  // 0.97f belong to the band above them. The f suffix keeps the comparison in single precision,
  // which matters for values at an edge.
  if (x > 1.03f) return '4';
  if (x >= 1.003f) return '3';
  if (x >= 0.997f) return '2';
  if (x >= 0.97f) return '1';
  return '0';
}

// A zero on either side gives 1, so a missing time lands in the middle band 2 and nothing is
// divided by zero.
float Ratio(float a, float b) { return (a != 0 && b != 0) ? a / b : 1.0f; }

bool Missing(std::string_view distance) {
  return distance == "0000" || distance == "9999" || distance == "    ";
}

}  // namespace

CalcResult Factor03original(const CalcContext& ctx) {
  std::string_view current = ctx.current();
  char s = SurfaceDigit(current);
  std::string none = std::string(1, s) + "0000000";
  // Positions count from 1, so position 1 has no run before it.
  if (ctx.pos <= 1) return none;
  std::string_view before = ctx.run(ctx.pos - 1);
  std::optional<char> d = DistanceChange(current, before);
  if (!d) return std::nullopt;
  std::string code{s, SurfaceDigit(before), *d};
  for (int k = 1; k <= 4; ++k) code += PositionClass(Field(before, Corner(k)));
  char f = PositionClass(Field(before, ex::kArrivalOrder));
  // At this point the code holds two surfaces, the distance change and four corner digits, so
  // substr(3) is the corners alone. The finish must be appended only after this test.
  if (f == '0' || code.substr(3) == "0000") return none;
  return code + f;
}

CalcResult Factor03Agari(const CalcContext& ctx) {
  std::string_view current = ctx.current();
  char s = SurfaceDigit(current);
  char g = GoingClass(current);
  // With no run before, the code reads as same surface, no longer distance before, unchanged
  // going, both ratios in band 2 and a finish outside the first three.
  if (ctx.pos <= 1) return std::string{s, s, '1', '0', '1', '2', '2', '2'};
  std::string_view before = ctx.run(ctx.pos - 1);
  std::optional<char> d = DistanceChange(current, before);
  if (!d) return std::nullopt;
  char pg = GoingClass(before);
  char f = InTextRange(Field(before, ex::kArrivalOrder), "01", "03") ? '1' : '2';
  std::optional<float> l3 = TimeValue(Field(before, ex::kLast3fTime));
  std::optional<float> r3 = TimeValue(Field(before, ex::kLast3fLapTotal));
  std::optional<float> f4 = TimeValue(Field(before, ex::kFirst4fTime));
  std::optional<float> l4 = TimeValue(Field(before, ex::kLast4fLapTotal));
  // One unreadable time fails the whole code, while a missing one has already become 0 and passes.
  if (!l3 || !r3 || !f4 || !l4) return std::nullopt;
  // A steeplechase's final section is 200 m: three of them make 600 m.
  float last3 = InTextRange(TrackText(before), "49", "59") ? *l3 * 3.0f : *l3;
  // A last section of 360 against a lap total of 350 is a ratio of about 1.029, band 3. The fourth
  // digit is '0' for an unchanged going class and '1' for a changed one.
  return std::string{s,
                     SurfaceDigit(before),
                     *d,
                     g == pg ? '0' : '1',
                     pg,
                     RatioBand(Ratio(last3, *r3)),
                     RatioBand(Ratio(*f4, *l4)),
                     f};
}

CalcResult Factor03PrevGoingCorners(const CalcContext& ctx) {
  std::string_view current = ctx.current();
  char s = SurfaceDigit(current);
  char g = GoingClass(current);
  if (ctx.pos <= 1) return std::string(1, s) + "00000000";
  std::string_view before = ctx.run(ctx.pos - 1);
  std::string_view category = Field(before, ex::kDataCategory);
  bool abroad = category == "A" || category == "B";
  // A preceding run of category "A" or "B" puts that letter where the surface digit would stand,
  // and its finish is read from another field below.
  char p = abroad ? category[0] : SurfaceDigit(before);
  std::string_view grade = Field(before, ex::kGradeCode);
  char pg = GoingClass(before);
  char dc = '0';
  std::string_view now = Field(current, ex::kDistance), then = Field(before, ex::kDistance);
  // When either distance is missing, dc stays '0' and nothing is converted. Otherwise both are
  // converted even if equal, unlike in DistanceChange.
  if (!Missing(now) && !Missing(then)) {
    std::optional<double> a = AsDouble(now), b = AsDouble(then);
    if (!a || !b) return std::nullopt;
    dc = *b > *a ? '2' : '1';
  }
  auto corner = [&](int k) {
    return InTextRange(Field(before, Corner(k)), "01", "05") ? '1' : '2';
  };
  std::string_view finish = Field(before, abroad ? ex::kFinalPlacing : ex::kArrivalOrder);
  char f = InTextRange(finish, "01", "03") ? '1' : InTextRange(finish, "04", "06") ? '2' : '3';
  std::string code{s, p};
  code += grade;
  // Here '1' means the same going class and '2' a changed one, not the '0' and '1' of
  // Factor03Agari.
  code += std::string{dc, g == pg ? '1' : '2', pg, corner(3), corner(4), f};
  return code;
}

namespace {

// Weight bands of slot 4, after the sex shift and the appended "0".
struct WeightBand {
  std::string_view code;
  std::string_view band;
};
// Keys are compared whole and looked up once, so a band is never mapped again. A weight not listed
// keeps its own code.
constexpr WeightBand kWeightBands[] = {
    {"4800", "5000"}, {"4900", "5000"}, {"5100", "5000"}, {"5150", "5200"}, {"5250", "5300"},
    {"5550", "5500"}, {"5650", "5600"}, {"5750", "5700"}, {"5850", "5800"}, {"5900", "5800"},
    {"5950", "5800"}, {"6000", "5800"}, {"6050", "5800"}, {"6100", "5800"}, {"6150", "5800"},
    {"6200", "5800"}, {"6250", "5800"}, {"6300", "5800"}, {"6350", "5800"}, {"6400", "5800"},
    {"6500", "5800"}, {"6600", "5800"}, {"7900", "7800"}, {"8050", "8000"}, {"8150", "8200"},
    {"8350", "8300"}, {"8550", "8500"}, {"8650", "8500"}, {"8700", "8500"}, {"8750", "8500"},
    {"8800", "8500"}, {"8850", "8500"}, {"8900", "8500"}, {"9000", "8500"}, {"9100", "8500"},
    {"9150", "8500"}, {"9200", "8500"}, {"9250", "8500"},
};

}  // namespace

CalcResult Factor04WeightSexBand(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string w(FirstChars(Field(run, ex::kWeightCarried), 3));
  std::string_view sex = Field(run, ex::kSexCode);
  // Sex codes other than "1" and "3" move up by 300, which separates equal weights: "540" becomes
  // "840" and then "8400". For "1" and "3" the text is used unconverted.
  if (sex != "1" && sex != "3") {
    std::optional<int32_t> v = AsInt16(w);
    if (!v) return std::nullopt;
    w = NumberText(*v + 300);
  }
  // The two lightest mares' weights join the colts' 56 kg.
  if (w == "860" || w == "865") w = "560";
  // Must follow the comparison above, which expects three digits, and precede the table, whose
  // keys have four.
  w += "0";
  for (const WeightBand& b : kWeightBands) {
    if (w == b.code) return std::string(b.band);
  }
  return w;
}

CalcResult Factor05PrizePerRunLog(const CalcContext& ctx) {
  std::string code = "00000";
  if (ctx.pos > 1) {
    int32_t n = ctx.pos - 1;
    int64_t sum = 0;
    for (int32_t j = 1; j <= n; ++j) {
      std::optional<int32_t> prize = AsInt32(Field(ctx.run(j), ex::kPrizeMoney));
      if (!prize) return std::nullopt;
      sum += *prize;
      // Checked after each addition, so a total beyond 32 bits fails at once and the 64-bit sum
      // cannot overflow.
      if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
      }
    }
    if (sum != 0) {
      // The mean is taken over all preceding runs, those without a prize included.
      std::optional<int32_t> c = LogCode(static_cast<double>(sum) / n);
      if (!c) return std::nullopt;
      code = LastDigits(std::clamp(*c, 25, 50), 5);
    } else {
      // Without prize money the code tells the number of runs, with five or more together. These
      // values lie below 25, so they never meet the clamped range of 25 to 50.
      code = n <= 2 ? "00000" : n == 3 ? "00003" : n == 4 ? "00004" : "00005";
    }
  }
  std::optional<int32_t> track = TrackNumber(ctx.current());
  if (!track) return std::nullopt;
  // Neighbouring codes are merged by track: up to 29, 25 to 30 become 30, 47 becomes 48 and 49
  // becomes 50; on other tracks 50 joins 49 instead.
  if (*track >= 0 && *track <= 29) {
    int32_t v = static_cast<int32_t>(ValueOf(code));
    if (v >= 25 && v <= 30) return std::string("00030");
    if (v == 47) return std::string("00048");
    if (v == 49) return std::string("00050");
  } else if (code == "00050") {
    return std::string("00049");
  }
  return code;
}

CalcResult Factor05SecondDamRateCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view dam = Field(run, kSecondDamNumber);
  if (AllOf(dam, '0') || AllOf(dam, ' ')) return std::string("10");
  // The second-dam file keys each record by the first 8 characters of the
  // breeding number; the whole 10 could never match.
  std::optional<std::string_view> record =
      MasterRecord(ctx, MasterFile::kSecondDams, FirstChars(dam, kSecondDamKeyWidth));
  // An empty optional is a failed lookup; an empty record is a dam without an entry, coded like an
  // unknown dam.
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("10");
  StoredField rate = (*track >= 0 && *track <= 49) ? kSecondDamTop3Rate : kSecondDamSteepleRate;
  std::optional<int32_t> in25 = Rate25(FieldBytes(*record, rate));
  if (!in25) return std::nullopt;
  std::string code = "1" + NumberText(*in25);
  double v = ValueOf(code);
  // Values of 10 to 30 after the leading "1" join the code for 9: 12 gives "112" and so "19". A
  // value of 0 gives "10", the same as an unknown dam.
  if (v >= 110 && v <= 130) return std::string("19");
  return code;
}

CalcResult Factor05HorsePrizeLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view horse = Field(run, ex::kPedigreeNumber);
  if (AllOf(horse, '0') || AllOf(horse, ' ')) return std::string("10");
  std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kHorseRates, horse);
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("10");
  bool flat = *track >= 0 && *track <= 49;
  double starts =
      ValueOf(FieldBytes(*record, flat ? stats::kHorseStarts : stats::kHorseSteepleStarts));
  double prize =
      ValueOf(FieldBytes(*record, flat ? stats::kHorseFlatPrize : stats::kHorseJumpPrize));
  // "00" marks a horse with a record but no starts or no prize, apart from the "10" of an unknown
  // horse, and keeps 0 away from LogCode. Starts only decide this branch; the total prize is not
  // divided by them.
  if (starts == 0 || prize == 0) return std::string("00");
  std::optional<int32_t> c = LogCode(prize);
  if (!c) return std::nullopt;
  return LastDigits(*c, 2);
}

namespace {

constexpr CalculatorInfo kCalculators[] = {
    {3, "Factor03original", false, Factor03original},
    {3, "Factor03Agari", false, Factor03Agari},
    {3, "Factor03PrevGoingCorners", false, Factor03PrevGoingCorners},
    {4, "Factor04WeightSexBand", false, Factor04WeightSexBand},
    {5, "Factor05PrizePerRunLog", false, Factor05PrizePerRunLog},
    {5, "Factor05SecondDamRateCode", false, Factor05SecondDamRateCode},
    {5, "Factor05HorsePrizeLog", false, Factor05HorsePrizeLog},
};

}  // namespace

// Refers to the static table above, so the span may be kept.
std::span<const CalculatorInfo> AltSlots3To5Calculators() { return kCalculators; }

}  // namespace orvan
