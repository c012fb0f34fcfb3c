/*
 * Turns stored run records into short text codes, with one free function for each slot in the
 * table at the end. A calculator reads fields of the current run, of the run that PreviousRun
 * picks or of runs chosen by position, and joins them as text. It returns nullopt when a number or
 * date it needs cannot be read. Position 1 has no earlier run, so the slots that look back answer
 * there without reading one. Nothing is kept between calls, so the functions can be called in any
 * order.
 */
#include "category/run_history_calculators.h"

#include <cstdio>

#include "category/calc_support.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

std::string Text(std::string_view run, StoredField f) { return std::string(FieldBytes(run, f)); }

}  // namespace

// ---- Shared bands.

std::string_view TextBandOf(std::span<const TextBand> bands, std::string_view text,
                            std::string_view otherwise) {
  // Order matters if bands overlap, since the first match ends the search. The result is a view of
  // the band's own text, so the bands must outlive it; the tables used here are constants.
  for (const TextBand& b : bands) {
    if (InTextRange(text, b.from, b.to)) return b.code;
  }
  return otherwise;
}

CalcResult JockeyAgeApprenticeOf(std::string_view run) {
  std::optional<int32_t> year = AsInt16(FieldBytes(run, ex::kYear));
  std::optional<int32_t> born = AsInt16(FieldBytes(run, ex::kJockeyBirthYear));
  if (!year || !born) return std::nullopt;
  // The added 100 keeps two digits for small ages: 2020 - 1995 + 100 = 125 gives "25", and an age
  // of 5 would give "05", which still compares correctly with the two-character bands.
  std::string t = std::string(LastChars(NumberText(int64_t{*year} - *born + 100), 2));
  std::string code = "0";
  code += TextBandOf(kJockeyAgeBands, t, kJockeyAgeOtherwise);
  code += FieldBytes(run, ex::kApprenticeCode);
  return code;
}

CalcResult TimeGapCode(std::string_view t) {
  for (const TextBand& b : kTimeGapBands) {
    if (InTextRange(t, b.from, b.to)) return std::string(b.code);
  }
  // The range is compared as text, so something like "+00a" can fall inside it; the strict number
  // reading then fails the calculator. "+000" becomes 7 and needs the zero padding to give "0007";
  // "+029" gives "0036".
  if (InTextRange(t, "+000", "+029")) {
    std::optional<int32_t> n = AsInt32(t);
    if (!n) return std::nullopt;
    char two[16];
    std::snprintf(two, sizeof two, "%02d", *n + 7);
    return "00" + std::string(two);
  }
  // From 30 on the sum has two digits already, so no padding is needed: "+030" gives "0037" and
  // "+050" gives "0057", which continues the series above without a gap.
  if (InTextRange(t, "+030", "+050")) {
    std::optional<int32_t> n = AsInt32(LastChars(t, 2));
    if (!n) return std::nullopt;
    return "00" + NumberText(int64_t{*n} + 7);
  }
  return std::string(kTimeGapOtherwise);
}

CalcResult TimeGapCodeOfRun(std::string_view run) {
  std::string_view t = FieldBytes(run, ex::kTimeGap);
  // This test has to come before TimeGapCode, which would turn "+000" into "0007". The leading "+"
  // keeps these codes apart from those of TimeGapCode, which begin with "00".
  if (t == "+000" && FieldBytes(run, ex::kArrivalOrder) == "02") {
    return "+" + Text(run, ex::kMarginCode);
  }
  return TimeGapCode(t);
}

CalcResult OddsLogCode(std::string_view odds) {
  // These two texts are caught first because a value of 0 has no log code. Another text whose
  // value is 0, such as "00a0", goes on to LogCode and fails.
  if (odds == "0000" || odds == "    ") return std::string("10");
  std::optional<int32_t> code = LogCode(ValueOf(odds));
  if (!code) return std::nullopt;
  return NumberText(*code);
}

// ---- The calculators.

CalcResult RaceYear(const CalcContext& ctx) { return Text(ctx.current(), ex::kYear); }

CalcResult CourseDayPost(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view course = FieldBytes(run, ex::kCourseCode);
  // Courses "01" to "09" shrink to their last digit, "10" becomes "A", and any other text, "00"
  // included, shares "B". The course therefore takes one character.
  std::string c = "B";
  if (course == "10") {
    c = "A";
  } else if (course.size() == 2 && course[0] == '0' && course[1] >= '1' && course[1] <= '9') {
    c = course.substr(1);
  }
  std::string_view weekday = FieldBytes(run, ex::kWeekdayCode);
  std::optional<int32_t> w = AsInt16(weekday);
  if (!w) return std::nullopt;
  // Weekday codes 1 and 2 stay as stored; any other number is merged into "3".
  std::string d = (*w == 1 || *w == 2) ? std::string(weekday) : std::string("3");
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string_view bracket = FieldBytes(run, ex::kBracketNumber);
  // The track number decides the layout of the rest. Track 10 uses the horse number where the next
  // cases use the bracket, and tracks 21 and 22 are written as 17 and 18, so they share categories
  // with those tracks.
  switch (*track) {
    case 10:
      return c + d + Text(run, ex::kHorseNumber) + "10";
    case 11:
    case 12:
    case 17:
    case 18:
      return c + d + std::string(bracket) + Text(run, ex::kTrackCode);
    case 21:
      return c + d + std::string(bracket) + "17";
    case 22:
      return c + d + std::string(bracket) + "18";
    default:
      // Tracks 23 to 29 leave out the track code. The remaining numbers drop the bracket and put
      // the track before the day: course "05", track "51", weekday 1 gives "5511".
      if (*track >= 23 && *track <= 29) return c + d + std::string(bracket);
      return c + Text(run, ex::kTrackCode) + d;
  }
}

CalcResult PrevGradeSurfaceDistance(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view distance = FieldBytes(run, ex::kDistance);
  if (ctx.pos == 1) {
    return Text(run, ex::kYoungestAgeCondition) + "0" + (ValueOf(distance) > 5000 ? "2" : "1");
  }
  std::string_view p = ctx.run(ctx.PreviousRun());
  std::string code = Text(p, ex::kGradeCode);
  std::string_view category = FieldBytes(p, ex::kDataCategory);
  std::string_view track = FieldBytes(p, ex::kTrackCode);
  // The data category is tested first, so for "A" or "B" the letter replaces the surface class
  // whatever the track code says.
  if (category == "A" || category == "B") {
    code += category;
  } else if (InTextRange(track, "00", "22")) {
    code += "1";
  } else if (track == "23" || track == "24") {
    code += "2";
  } else {
    code += "3";
  }
  std::string_view p_distance = FieldBytes(p, ex::kDistance);
  // "D" needs identical texts, not just equal values. " 160" against "0160" is not "D", and as
  // neither value is greater it ends up as "1", the code for a shorter distance now.
  if (p_distance == distance) {
    code += "D";
  } else {
    code += ValueOf(distance) > ValueOf(p_distance) ? "2" : "1";
  }
  return code;
}

CalcResult WeightCarried(const CalcContext& ctx) { return Text(ctx.current(), ex::kWeightCarried); }

// Sums the prizes of positions 1 to pos - 1 without looking at abnormality codes, then codes the
// logarithm of the sum. The 64-bit sum leaves room for many 32-bit prizes.
CalcResult PrizeLog(const CalcContext& ctx) {
  int64_t sum = 0;
  for (int32_t j = 1; j < ctx.pos; ++j) {
    std::optional<int32_t> prize = AsInt32(FieldBytes(ctx.run(j), ex::kPrizeMoney));
    if (!prize) return std::nullopt;
    sum += *prize;
  }
  // A sum of 0 must leave here, before LogCode. A sum of 1 has log code 0 and is given the same
  // "00" below, so a bare "0" is not returned.
  if (ctx.pos == 1 || sum == 0) return std::string("00");
  std::optional<int32_t> a = LogCode(static_cast<double>(sum));
  if (!a) return std::nullopt;
  if (*a == 0) return std::string("00");
  if (*a > 66) return std::string("66");
  return NumberText(*a);
}

CalcResult RaceSymbolCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string code(FieldBytes(run, ex::kRaceSymbolCode).substr(0, 2));
  // The track is read before the code is looked at, so an unreadable track fails the calculator
  // even when the symbol is not "N2".
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if ((*track == 23 || *track == 24) && code == "N2") return std::string("N0");
  return code;
}

CalcResult RunNumberCode(const CalcContext& ctx) {
  if (ctx.pos == 1) return std::string("001");
  // Positions 1 and 2 share "001", position 60 gives "059", and later ones stay at "060".
  if (ctx.pos <= 60) return LastDigits(int64_t{ctx.pos} - 1, 3);
  return std::string("060");
}

CalcResult WeightRatioSexCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view carried = FieldBytes(run, ex::kWeightCarried);
  std::string_view body = FieldBytes(run, ex::kBodyWeight);
  double c = 100;
  // ValueOf reads leniently and only decides whether both weights are present; otherwise c stays
  // 100. AsDouble then reads strictly, so "4a0" passes this test but fails the calculator.
  if (ValueOf(carried) > 0 && ValueOf(body) > 0) {
    // The weight carried is in tenths of a kilogram: per mille of the load.
    std::optional<double> w = AsDouble(carried), b = AsDouble(body);
    if (!w || !b) return std::nullopt;
    // Example: 550 on 480 is 55 / 535, or 102.8 per mille, rounded to 103. The limits 96 and 114
    // are both even, so the halving below leaves them unchanged.
    c = Int(*w * 0.1 * 1000 / (*b + *w * 0.1) + 0.5);
    c = c < 96 ? 96 : (c > 114 ? 114 : c);
  }
  int64_t e = 2 * static_cast<int64_t>(Int(c / 2));
  std::string_view sex = FieldBytes(run, ex::kSexCode);
  if (sex != "1" && sex != "3") e += 200;
  // Brings the 200 series back to the neutral code, so missing weights give "100" for any sex. A
  // real ratio of 100 or 101 in that series lands there too.
  if (e == 300) e = 100;
  return LastDigits(e, 3);
}

CalcResult BodyWeightCode(const CalcContext& ctx) {
  std::string_view body = FieldBytes(ctx.current(), ex::kBodyWeight);
  // 44 stands for no weight and is lifted to 50 below, so it shares a class with light horses.
  // Weights step by 8: 480 gives 60.
  int64_t a = 44;
  if (ValueOf(body) != 0) {
    std::optional<double> b = AsDouble(body);
    if (!b) return std::nullopt;
    a = static_cast<int64_t>(Int(*b / 8));
  }
  if (a <= 51) a = 50;
  if (a >= 71) a = 70;
  return NumberText(a);
}

CalcResult SexAgeCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> born = BirthDayNumber(run), raced = RaceDayNumber(run);
  if (!born || !raced) return std::nullopt;
  const int32_t days = LastFourDigitsOfDays(int64_t{*raced} - *born);
  int64_t m = static_cast<int64_t>(Int(days / 30.0 + 0.5));
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  const int64_t low = (*track >= 0 && *track <= 29) ? 27 : 40;
  m = m < low ? low : (m > 90 ? 90 : m);
  // Up to 42 months each month has its own value; above that three months share one. 43 and 44
  // give 43, 45 gives 44, and the upper limit of 90 gives 59, so the two scales do not overlap.
  if (m > 42) m = m / 3 + 29;
  std::string_view sex = FieldBytes(run, ex::kSexCode);
  std::string code = (sex == "1" || sex == "2") ? std::string(sex) : std::string("3");
  code += LastDigits(m, 2);
  // Geldings of 27 to 33 months are too few to stand apart.
  if (InTextRange(code, "327", "333")) code = "334";
  return code;
}

CalcResult IntervalCode(const CalcContext& ctx) {
  const int32_t pos = ctx.pos;
  int32_t c = 0, b = 0, a = 0;
  std::string g = "2";
  // Counts the weeks from run x to run y. The output is written only when both dates can be read,
  // and the return value tells the caller whether to go on.
  auto weeks = [&](int32_t x, int32_t y, int32_t* out) {
    std::optional<int32_t> days = DayCount(ctx.run(x), ctx.run(y));
    if (days) *out = WeeksOf(*days);
    return days.has_value();
  };
  if (pos == 2) {
    if (!weeks(1, 2, &c)) return std::nullopt;
  } else if (pos == 3) {
    // Position 3 takes records 2 and 1 directly and does not ask PreviousRun, unlike position 4
    // and later.
    if (!weeks(2, 3, &c) || !weeks(1, 2, &b)) return std::nullopt;
  } else if (pos >= 4) {
    const int32_t p = ctx.PreviousRun();
    // If PreviousRun returns pos - 2, the first interval spans both steps and the second one runs
    // from a record to itself, giving 0 weeks.
    if (!weeks(p, pos, &c) || !weeks(pos - 2, p, &b) || !weeks(pos - 3, pos - 2, &a)) {
      return std::nullopt;
    }
    // The same-course flag "1" is possible only from position 4 on; earlier positions keep "2"
    // even on the same course.
    if (FieldBytes(ctx.run(p), ex::kCourseCode) == FieldBytes(ctx.current(), ex::kCourseCode)) {
      g = "1";
    }
  }
  return g + IntervalWeeksCode(c, b, a);
}

CalcResult PrevOddsLog(const CalcContext& ctx) {
  if (ctx.pos == 1) return std::string("10");
  return OddsLogCode(FieldBytes(ctx.run(ctx.PreviousRun()), ex::kWinOdds));
}

CalcResult JockeyAgeApprenticeCode(const CalcContext& ctx) {
  return JockeyAgeApprenticeOf(ctx.current());
}

CalcResult RaceNumberGradeCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if (*track >= 0 && *track <= 24) return Text(run, ex::kRaceNumber) + Text(run, ex::kGradeCode);
  return Text(run, ex::kGradeCode);
}

CalcResult DistanceCourseCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if (*track >= 0 && *track <= 29) return Text(run, ex::kDistance) + Text(run, ex::kCourseCategory);
  std::optional<double> d = AsDouble(FieldBytes(run, ex::kDistance));
  if (!d) return std::nullopt;
  if (*d >= 0 && *d <= 2800) return std::string("2800");
  if (*d > 2800 && *d < 3000) return std::string("2900");
  if (*d >= 3000 && *d <= 3500) return std::string("3500");
  return std::string("4000");
}

CalcResult HorseNumberCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string number = Text(run, ex::kHorseNumber);
  // The added "1" makes codes for tracks 0 to 24 longer than the bare number used otherwise, so
  // "071" and "07" stay separate. This range ends at 24, while DistanceCourseCode goes on to 29.
  if (*track >= 0 && *track <= 24) return number + "1";
  std::optional<double> n = AsDouble(number);
  if (!n) return std::nullopt;
  if (*n >= 0 && *n <= 14) return number;
  return std::string("14");
}

CalcResult HorseSymbolCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view symbol = FieldBytes(run, ex::kHorseSymbolCode);
  // "00" is replaced by the birth month and "1", for example "031". The third character keeps it
  // apart from stored two-character symbols.
  if (symbol != "00") return std::string(symbol);
  return Text(run, ex::kBirthMonth) + "1";
}

CalcResult PrevTimeGapCode(const CalcContext& ctx) {
  if (ctx.pos == 1) return std::string("0099");
  return TimeGapCodeOfRun(ctx.run(ctx.PreviousRun()));
}

CalcResult MeetingDayCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  return Text(run, ex::kMeeting) + Text(run, ex::kDayOfMeeting);
}

CalcResult RunnersCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view track = FieldBytes(run, ex::kTrackCode);
  std::string runners = Text(run, ex::kRegisteredRunners);
  // This lower limit applies before the track is looked at. The track is compared as text rather
  // than read by TrackNumber, so no input makes this calculator fail.
  if (InTextRange(runners, "00", "08")) return std::string("08");
  if (InTextRange(track, "00", "29")) return runners;
  // Steeplechase fields are small: more than 14 runners are one class.
  if (InTextRange(runners, "09", "14")) return runners;
  return std::string("14");
}

namespace {

// The slot number, not the place in the table, identifies a calculator, and the numbers have gaps.
// A new function takes effect through its row here.
constexpr CalculatorInfo kRunHistory[] = {
    {1, "RaceYear", true, RaceYear},
    {2, "CourseDayPost", true, CourseDayPost},
    {3, "PrevGradeSurfaceDistance", true, PrevGradeSurfaceDistance},
    {4, "WeightCarried", true, WeightCarried},
    {5, "PrizeLog", true, PrizeLog},
    {6, "RaceSymbolCode", true, RaceSymbolCode},
    {9, "RunNumberCode", true, RunNumberCode},
    {10, "WeightRatioSexCode", true, WeightRatioSexCode},
    {11, "BodyWeightCode", true, BodyWeightCode},
    {12, "SexAgeCode", true, SexAgeCode},
    {14, "IntervalCode", true, IntervalCode},
    {15, "PrevOddsLog", true, PrevOddsLog},
    {18, "JockeyAgeApprenticeCode", true, JockeyAgeApprenticeCode},
    {21, "RaceNumberGradeCode", true, RaceNumberGradeCode},
    {22, "DistanceCourseCode", true, DistanceCourseCode},
    {24, "HorseNumberCode", true, HorseNumberCode},
    {25, "HorseSymbolCode", true, HorseSymbolCode},
    {26, "PrevTimeGapCode", true, PrevTimeGapCode},
    {27, "MeetingDayCode", true, MeetingDayCode},
    {28, "RunnersCode", true, RunnersCode},
};

}  // namespace

std::span<const CalculatorInfo> RunHistoryCalculators() { return kRunHistory; }

}  // namespace orvan
