/*
 * Turns one run of a horse into short text codes for factor slots 6, 7 and 8, using raw fields of
 * that run, of the runs before it and of master records. The calculators keep no state here and do
 * not depend on a calling order; each takes a CalcContext and returns a code, or nothing when a
 * lookup fails or a field it converts is no number. Slot 7 looks at the run at pos - 1, while slot
 * 8 uses stored sire and horse rates or counts over the earlier runs. The table at the end lists
 * them all with the live flag off.
 */
#include "category/alt_slots_06_08.h"

#include <array>
#include <string>

#include "category/calc_support.h"
#include "category/master_files.h"
#include "category/master_stats_calculators.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

std::string_view Field(std::string_view run, StoredField f) { return FieldBytes(run, f); }

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool Fits16(int64_t v) { return v >= -32768 && v <= 32767; }

constexpr StoredField kSireNumber = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);

// ---- Slot 6.

// JockeyStatsTable: per row a jockey code (column 0) and seven groups of six
// counts (columns 1 to 42). No operation of the system fills it, so every
// row it could find holds zeros.
constexpr std::array<int32_t, 43> kJockeyStatsRow{};

// Shorter lists are filled up with zeros by aggregate initialisation, as in kSteepleColumns. Zero
// can serve as the end mark because column 0 holds the jockey code and is never summed.
struct JockeyTableColumns {
  std::array<int, 6> placed;  // 0 ends the list
  std::array<int, 12> runs;
};
// Groups 1 and 3 on turf, 2 and 4 on dirt, 7 elsewhere; the first three
// counts of a group are its placed runs.
constexpr JockeyTableColumns kTurfColumns{{1, 2, 3, 13, 14, 15},
                                          {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18}};
constexpr JockeyTableColumns kDirtColumns{{7, 8, 9, 19, 20, 21},
                                          {7, 8, 9, 10, 11, 12, 19, 20, 21, 22, 23, 24}};
constexpr JockeyTableColumns kSteepleColumns{{37, 38, 39}, {37, 38, 39, 40, 41, 42}};

// The sum of the columns, 16-bit; nothing when it overflows.
template <size_t N>
std::optional<int32_t> SumColumns(const std::array<int32_t, 43>& row,
                                  const std::array<int, N>& columns) {
  int64_t sum = 0;
  for (int c : columns) {
    if (c == 0) break;
    sum += row[static_cast<size_t>(c)];
    // Tested after each addition, so a partial sum out of range already fails.
    if (!Fits16(sum)) return std::nullopt;
  }
  return static_cast<int32_t>(sum);
}

// The order of the courses in a CourseDayPlaceRecord.
constexpr std::string_view kCourseDayOrder[] = {"01", "02", "03", "04", "06",
                                                "05", "07", "08", "09", "10"};
// Each course takes twelve characters, six for each kind of day. The index is the place in
// kCourseDayOrder, not the course number: course 06 has k = 4 and its Saturday rate begins at 53.
constexpr StoredField SaturdayRate(int k) { return {5 + 12 * k, 6}; }
constexpr StoredField OtherDayRate(int k) { return {11 + 12 * k, 6}; }

// "1" or "2" followed by a rate in whole percent.
CalcResult DigitAndPct(char digit, std::string_view rate) {
  std::optional<int32_t> pct = RatePct(rate);
  if (!pct) return std::nullopt;
  return std::string(1, digit) + NumberText(*pct);
}

// The number is not padded, so the length of the code varies; a rate of 0 after digit 2 gives
// "20", which Factor08DistanceHorseRate relies on.
CalcResult DigitAnd25ths(char digit, std::string_view rate) {
  std::optional<int32_t> in25 = Rate25(rate);
  if (!in25) return std::nullopt;
  return std::string(1, digit) + NumberText(*in25);
}

// ---- Slot 7.

// Band of a placing or corner position: "01" to "05" themselves, "06" to
// "08" give 6, anything else ("00", "99" and blanks among them) 7.
char PlaceBand(std::string_view x) {
  // The size test guards the read of x[1]. Thus "03" gives 3, "07" gives 6 and "12" gives 7.
  if (InTextRange(x, "01", "05") && x.size() == 2) return x[1];
  if (InTextRange(x, "06", "08")) return '6';
  return '7';
}

// ---- Slot 8.

bool Steeple(int32_t track) { return track < 0 || track >= 50; }

// A horse that is not looked up: "11" off the flat, "10" on it.
std::string NoHorse(int32_t track) { return Steeple(track) ? "11" : "10"; }

// Surface of a run for the top-3 counts: 0 turf (0 to 22), 1 dirt (23 to
// 49), 2 any other track code.
int Surface(int32_t track) {
  if (Within(track, 0, 22)) return 0;
  if (Within(track, 23, 49)) return 1;
  return 2;
}

// Compares text, so a blank or odd placing counts as a run that was not placed and fails nothing.
bool Top3(std::string_view run) {
  std::string_view a = Field(run, ex::kArrivalOrder);
  return a == "01" || a == "02" || a == "03";
}

// The three surface codes T, D and S of the earlier runs, and the current
// run's surface.
struct SurfaceCodes {
  std::array<std::string, 3> code{"00", "00", "00"};
  int current = 0;
};

// Counts runs and top-3 placings per surface over positions 1 to pos - 1; the current run gives
// only its surface, except at position 1, where its own placing sets the code. One earlier track
// code that is no number makes the whole result fail.
std::optional<SurfaceCodes> SurfaceTop3Codes(const CalcContext& ctx) {
  SurfaceCodes s;
  std::optional<int32_t> track = TrackNumber(ctx.current());
  if (!track) return std::nullopt;
  s.current = Surface(*track);
  if (ctx.pos <= 1) {
    s.code[static_cast<size_t>(s.current)] = Top3(ctx.current()) ? "20" : "00";
  } else {
    std::array<int64_t, 3> runs{}, placed{};
    for (int32_t j = 1; j < ctx.pos; ++j) {
      std::string_view r = ctx.run(j);
      std::optional<int32_t> t = TrackNumber(r);
      if (!t) return std::nullopt;
      size_t k = static_cast<size_t>(Surface(*t));
      ++runs[k];
      if (Top3(r)) ++placed[k];
    }
    for (size_t k = 0; k < 3; ++k) {
      // 25ths are steps of 4 percent, capped at 20: 2 placings in 5 runs give "10", 3 in 3 give 25
      // and so "20". A surface without earlier runs passes a total of 0, which ScaledRate has to
      // accept.
      s.code[k] = LastDigits(std::min(ScaledRate(placed[k], runs[k], 25), 20), 2);
    }
  }
  // Overrides the branch for position 1, so the "20" set there remains only for the first run of a
  // horse with more runs.
  if (ctx.run_count() == 1) s.code = {"00", "00", "00"};
  return s;
}

}  // namespace

// The jockey code is converted only so that one that is no number fails. Both sums come from a row
// of zeros, so the surface picks the columns but does not change the result.
CalcResult Factor06JockeyTableRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> code = AsInt16(Field(run, ex::kJockeyCode));
  if (!code) return std::nullopt;
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  const std::array<int32_t, 43>& row = kJockeyStatsRow;  // the row of `code`, or row 0
  const JockeyTableColumns& cols = Within(*track, 0, 22)    ? kTurfColumns
                                   : Within(*track, 23, 49) ? kDirtColumns
                                                            : kSteepleColumns;
  std::optional<int32_t> p = SumColumns(row, cols.placed), r = SumColumns(row, cols.runs);
  // The product with 25 must fit 16 bits as well: 1310 placed runs give 32750 and pass, 1311 give
  // 32775 and fail.
  if (!p || !r || !Fits16(25 * static_cast<int64_t>(*p))) return std::nullopt;
  return LastDigits(std::min(ScaledRate(*p, *r, 25), 20), 2) + "0";
}

// The jockey code is followed by 1 for a run on tracks 00 to 49 in one of the listed years,
// otherwise by 0. Nothing is converted to a number, so a blank track gives 0 instead of a failure.
CalcResult Factor06JockeyCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  static constexpr std::string_view kYears[] = {"2000", "2001", "2002", "2003", "2004",
                                                "2005", "2006", "2007", "2008"};
  std::string_view year = Field(run, ex::kYear);
  bool early = false;
  for (std::string_view y : kYears) early = early || y == year;
  std::string_view s = InTextRange(TrackText(run), "00", "49") && early ? "1" : "0";
  std::string code = std::string(Field(run, ex::kJockeyCode)) + std::string(s);
  std::string_view abnormal = Field(run, ex::kAbnormalityCode);
  // The abnormality code replaces the flag instead of following it, which keeps the length:
  // "012341" with code 4 becomes "012344". This relies on a jockey code of five characters.
  if (abnormal != "0") code = code.substr(0, 5) + std::string(abnormal);
  return code;
}

// On the flat the rate depends on course and day, elsewhere on the jockey alone. The fallback "10"
// is also the code of a 0 percent rate with digit 1.
CalcResult Factor06JockeyCourseDayRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view jockey = Field(run, ex::kJockeyCode);
  if (jockey == "00000") return std::string("10");
  if (Within(*track, 0, 49)) {
    std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kCourseDayPlace, jockey);
    // No value means the lookup failed and the calculation fails with it; an empty record means
    // the key was not found and gives the default. The other lookups below keep the same
    // distinction, so test for failure first.
    if (!record) return std::nullopt;
    if (record->empty()) return std::string("10");
    std::string_view course = Field(run, ex::kCourseCode);
    for (int k = 0; k < 10; ++k) {
      if (kCourseDayOrder[k] != course) continue;
      if (Field(run, ex::kWeekdayCode) == "1") {
        return DigitAndPct('1', FieldBytes(*record, SaturdayRate(k)));
      }
      return DigitAndPct('2', FieldBytes(*record, OtherDayRate(k)));
    }
    return std::string("10");
  }
  std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kJockeyStats, jockey);
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("10");
  return DigitAndPct('1', FieldBytes(*record, stats::kPersonSteepleRate));
}

// The fields are joined as stored, so blanks stay in the code and keep each part in its place.
CalcResult Factor06GradeSymbolCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  return std::string(Field(run, ex::kGradeCode)) + std::string(Field(run, ex::kHorseSymbolCode)) +
         std::string(Field(run, ex::kRaceSymbolCode));
}

// The current run's track decides whether the corners of the run before are used. After a placing
// of 04 with third and fourth corners 03 and 09, track 11 gives "0437" and track 51 gives "0477".
CalcResult Factor07PrevPlacingCorners(const CalcContext& ctx) {
  std::string_view t = TrackText(ctx.current());
  if (ctx.pos <= 1) return std::string("0077");
  std::string_view before = ctx.run(ctx.pos - 1);
  std::string code(Field(before, ex::kArrivalOrder));
  if (!InTextRange(t, "00", "29")) return code + "77";
  code += PlaceBand(Field(before, ex::kCornerPositions.Element(2, 2)));
  code += PlaceBand(Field(before, ex::kCornerPositions.Element(3, 2)));
  return code;
}

// Placings 01 to 12 stay apart and anything else but 00 becomes 13, so placing 03 with abnormality
// code 0 gives "03000" and a blank placing begins with "1300".
CalcResult Factor07PrevFinishCode(const CalcContext& ctx) {
  if (ctx.pos <= 1) return std::string("00000");
  std::string_view before = ctx.run(ctx.pos - 1);
  std::string_view placing = Field(before, ex::kFinalPlacing);
  std::string p = placing == "00"                    ? "0000"
                  : InTextRange(placing, "01", "12") ? std::string(placing) + "00"
                                                     : "1300";
  return p + std::string(Field(before, ex::kAbnormalityCode));
}

CalcResult Factor07PrevOddsPlacing(const CalcContext& ctx) {
  if (ctx.pos <= 1) return std::string("9000");
  std::string_view before = ctx.run(ctx.pos - 1);
  std::string_view arrival = Field(before, ex::kArrivalOrder);
  // Converted before the odds are looked at, so a placing that is no number fails even when the
  // odds are missing. Placing 11 becomes "09".
  std::optional<int32_t> a = AsInt16(arrival);
  if (!a) return std::nullopt;
  std::string p = Within(*a, 0, 8) ? std::string(arrival) : "09";
  std::string_view odds = Field(before, ex::kWinOdds);
  if (odds == "0000" || odds == "    ") return std::string("9000");
  std::optional<char> q = OddsClass(odds);
  if (!q) return std::nullopt;
  return std::string(1, *q) + p + "0";
}

CalcResult Factor08WeatherGoing(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string code(1, WeatherChar(Field(run, ex::kWeatherCode)));
  // Tracks off the flat take the turf going too.
  code += Field(run, Within(*track, 23, 49) ? ex::kDirtGoing : ex::kTurfGoing);
  return code + "00";
}

// "10" stands for no sire number, no record or an unknown going. The track is converted only after
// a record is found, so a bad track code does not fail for an unknown sire.
CalcResult Factor08GoingSireRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string code = "10";
  std::string_view sire = Field(run, kSireNumber);
  if (sire != "0000000000") {
    std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kStallions, sire);
    if (!record) return std::nullopt;
    if (!record->empty()) {
      std::optional<int32_t> track = TrackNumber(run);
      if (!track) return std::nullopt;
      if (Within(*track, 0, 49)) {
        bool turf = *track <= 22;
        int digit = GoingDigit(Field(run, turf ? ex::kTurfGoing : ex::kDirtGoing));
        if (digit != 0) {
          // Turf goings 1 to 4 are groups 8 to 11 and dirt goings 12 to 15; dirt going 3 is group
          // 14.
          int group = (turf ? 7 : 11) + digit;
          CalcResult c = DigitAndPct(static_cast<char>('0' + digit),
                                     FieldBytes(*record, stats::SireGroupRate(group)));
          if (!c) return std::nullopt;
          code = *c;
        }
      } else {
        code = std::string(1, WeatherChar(Field(run, ex::kWeatherCode))) +
               std::string(Field(run, ex::kTurfGoing)) + "00";
      }
    }
  }
  std::optional<int32_t> v = AsInt16(code);
  if (!v) return std::nullopt;
  // A going's lowest rates join the band below 10 percent.
  for (int d = 1; d <= 4; ++d) {
    // For going 1, 9 percent (19) and 10 to 30 percent (110 to 130) all become "18", the code of 8
    // percent; 17 and 131 stay as they are.
    if (Within(*v, 100 * d + 10, 100 * d + 30) || *v == 10 * d + 9) return NumberText(10 * d + 8);
  }
  return code;
}

CalcResult Factor08GoingHorseRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view horse = Field(run, ex::kPedigreeNumber);
  // Only a blank number skips the lookup here; a number of zeros is looked up.
  if (AllOf(horse, ' ')) return NoHorse(*track);
  bool steeple = Steeple(*track);
  std::optional<std::string_view> record =
      MasterRecord(ctx, steeple ? MasterFile::kHorseRates : MasterFile::kActiveHorseRates, horse);
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("10");
  bool dirt = Within(*track, 23, 49);
  int digit = GoingDigit(Field(run, dirt ? ex::kDirtGoing : ex::kTurfGoing));
  if (digit == 0) return std::string("10");
  // Four groups follow for each surface, one per going: steeplechase going 2 is group 17.
  int first_group = steeple ? 16 : dirt ? 12 : 8;
  return DigitAndPct(static_cast<char>('0' + digit),
                     FieldBytes(*record, stats::HorseGroupRate(first_group + digit - 1)));
}

CalcResult Factor08DistanceHorseRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view horse = Field(run, ex::kPedigreeNumber);
  if (AllOf(horse, '0') || AllOf(horse, ' ')) return NoHorse(*track);
  std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kActiveHorseRates, horse);
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("10");
  // Off the flat these defaults stand and the distance is not read, so a bad one cannot fail
  // there.
  char digit = '1';
  int group = stats::kSteepleGroup;
  if (Within(*track, 0, 49)) {
    std::optional<int32_t> d = AsInt16(Field(run, ex::kDistance));
    if (!d) return std::nullopt;
    // Digit and group move together: 1800 on dirt is band 1, so digit 2 and group 24.
    int band = Within(*d, 0, 1600) ? 0 : Within(*d, 1601, 2200) ? 1 : 2;
    digit = static_cast<char>('1' + band);
    group = (*track <= 22 ? 20 : 23) + band;
  }
  CalcResult code = DigitAnd25ths(digit, FieldBytes(*record, stats::HorseGroupRate(group)));
  // A zero rate gets one code whatever the distance band.
  if (code && (*code == "20" || *code == "30")) return std::string("10");
  return code;
}

// Uses neither going nor distance, so the digit is fixed at 1 and the track only picks the rate.
CalcResult Factor08ActiveHorseRate(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view horse = Field(run, ex::kPedigreeNumber);
  if (AllOf(horse, '0') || AllOf(horse, ' ')) return NoHorse(*track);
  std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kActiveHorseRates, horse);
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("10");
  StoredField rate =
      Within(*track, 0, 49) ? stats::kHorseTop3Rate : stats::HorseGroupRate(stats::kSteepleGroup);
  return DigitAnd25ths('1', FieldBytes(*record, rate));
}

// The last character tells whether the other flat surface has a code above 00: turf "08" with dirt
// "04" gives "081" on turf and "041" on dirt.
CalcResult Factor08SurfaceTop3Mixed(const CalcContext& ctx) {
  std::optional<SurfaceCodes> s = SurfaceTop3Codes(ctx);
  if (!s) return std::nullopt;
  const std::string &t = s->code[0], &d = s->code[1];
  if (s->current == 0) return t + (d != "00" ? "1" : "0");
  if (s->current == 1) return d + (t != "00" ? "1" : "0");
  return s->code[2] + "0";
}

CalcResult Factor08SurfaceTop3Rate(const CalcContext& ctx) {
  std::optional<SurfaceCodes> s = SurfaceTop3Codes(ctx);
  if (!s) return std::nullopt;
  // The fixed 0 keeps the three characters of the mixed code.
  return s->code[static_cast<size_t>(s->current)] + "0";
}

namespace {

// The slot must agree with the factor number in the name, and callers can find an entry by that
// name, so keep both in step.
constexpr CalculatorInfo kCalculators[] = {
    {6, "Factor06JockeyTableRate", false, Factor06JockeyTableRate},
    {6, "Factor06JockeyCode", false, Factor06JockeyCode},
    {6, "Factor06JockeyCourseDayRate", false, Factor06JockeyCourseDayRate},
    {6, "Factor06GradeSymbolCode", false, Factor06GradeSymbolCode},
    {7, "Factor07PrevPlacingCorners", false, Factor07PrevPlacingCorners},
    {7, "Factor07PrevFinishCode", false, Factor07PrevFinishCode},
    {7, "Factor07PrevOddsPlacing", false, Factor07PrevOddsPlacing},
    {8, "Factor08WeatherGoing", false, Factor08WeatherGoing},
    {8, "Factor08GoingSireRate", false, Factor08GoingSireRate},
    {8, "Factor08GoingHorseRate", false, Factor08GoingHorseRate},
    {8, "Factor08DistanceHorseRate", false, Factor08DistanceHorseRate},
    {8, "Factor08SurfaceTop3Mixed", false, Factor08SurfaceTop3Mixed},
    {8, "Factor08ActiveHorseRate", false, Factor08ActiveHorseRate},
    {8, "Factor08SurfaceTop3Rate", false, Factor08SurfaceTop3Rate},
};

}  // namespace

// The span points at a static array and stays valid for the whole program.
std::span<const CalculatorInfo> AltSlots6To8Calculators() { return kCalculators; }

}  // namespace orvan
