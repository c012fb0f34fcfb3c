/*
 * Builds short category texts from the stored fields of one run by choosing a branch on the track
 * code and joining field texts in a fixed order. Two results look alike but differ: an empty
 * optional means a field that had to be converted was no number, an empty text means a turf course
 * without a rule. Period digits come from constant tables, searched by course and then by race
 * date, with the spans for "1" tried before those for "2". Nothing is kept between calls, so the
 * order of calls does not matter. The table at the end offers the calculators by slot and name.
 */
#include "category/alt_slots_01_02.h"

#include <array>
#include <string>

#include "category/calc_support.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

// The parts are views and need to live only for the call; the result owns its bytes. Blanks inside
// a part are kept, so the width of a code follows the widths of its fields.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

std::string_view Field(std::string_view run, StoredField f) { return FieldBytes(run, f); }
std::string_view Month(std::string_view run) { return FirstChars(Field(run, ex::kMonthDay), 2); }

// Course character: "01" to "09" give "1" to "9", "10" gives "A", any other
// text "B".
std::string CourseChar(std::string_view run) {
  std::string_view course = Field(run, ex::kCourseCode);
  // The size test makes course[1] a valid index and the last digit: "05" gives "5".
  if (InTextRange(course, "01", "09") && course.size() == 2) return std::string(1, course[1]);
  return course == "10" ? "A" : "B";
}

// The race date as the number yyyymmdd (strict, 32-bit).
std::optional<int32_t> RaceDate(std::string_view run) {
  // "2021" and "0410" give 20210410. A blank in either field leaves text that is no number, so the
  // result is empty. Eight digits reach 99999999 at most, which fits 32 bits.
  return AsInt32(Join({Field(run, ex::kYear), Field(run, ex::kMonthDay)}));
}

// ---- Period digits of the course-period codes: which course layout was in
// use on the race date. Spans include both ends; a span from 0 is unused.

struct Span {
  int32_t from = 0;
  int32_t to = 0;
};
using Spans = std::array<Span, 3>;

// One course's row. The spans of `one` are tested before those of `two`, and `otherwise` serves a
// date that lies in neither.
struct PeriodRule {
  std::string_view course;
  // Can be true with no spans at all, as for course "03" in the horse-number table: the digit is
  // then fixed, but a run with an unreadable date still fails.
  bool reads_date;  // the race date is converted (and can fail) here
  Spans one;        // dates giving "1"
  Spans two;        // dates giving "2"
  char otherwise;
};

bool InSpans(const Spans& spans, int32_t date) {
  for (const Span& s : spans) {
    // Without the test for 0, a date of 0 would fall inside an unused span, whose two ends are
    // both 0.
    if (s.from != 0 && date >= s.from && date <= s.to) return true;
  }
  return false;
}

// The rule's digit; '\0' for a course it does not list, nothing when the
// race date must be read and is no number.
std::optional<char> PeriodDigit(std::span<const PeriodRule> rules, std::string_view run) {
  std::string_view course = Field(run, ex::kCourseCode);
  for (const PeriodRule& r : rules) {
    if (r.course != course) continue;
    // Returning before the date is read lets such a course get its code even when the date is
    // blank.
    if (!r.reads_date) return r.otherwise;
    std::optional<int32_t> date = RaceDate(run);
    if (!date) return std::nullopt;
    if (InSpans(r.one, *date)) return '1';
    if (InSpans(r.two, *date)) return '2';
    return r.otherwise;
  }
  // This is a present value, not an empty optional. Callers must test the optional first and then
  // '\0', or the zero byte would end up in the code.
  return '\0';
}

constexpr Span k2010To201105{20100101, 20110531};

// Factor02CoursePeriodHorseNumber, flat track numbers 11 to 22.
constexpr PeriodRule kHorseNumberFlatPeriods[] = {
    {"01", false, {}, {}, '1'},
    {"02", false, {}, {}, '1'},
    {"03", true, {}, {}, '2'},
    {"04", true, {{k2010To201105}}, {}, '2'},
    {"05", true, {{{20100101, 20100101}}}, {}, '2'},
    {"06", true, {}, {}, '2'},
    {"07", true, {{{20100101, 20120302}}}, {}, '2'},
    {"08", true, {{k2010To201105}}, {}, '2'},
    {"09", true, {{{20080101, 20080531}, {20080601, 20090531}}}, {}, '2'},
    {"10", true, {{k2010To201105}}, {}, '2'},
};
// Factor02CoursePeriodHorseNumber, track number 10, at any course.
constexpr PeriodRule kHorseNumberStraightPeriod{"", true, {{k2010To201105}}, {}, '2'};
// Both course-period codes on dirt at course "07".
constexpr Span k2010To2012{20100101, 20120302};

// Tables that pair this span with one starting on 20080101 leave 2007 uncovered, so a date in 2007
// takes the rule's `otherwise` digit. On turf, courses "08" and "09" have spans of their own that
// cover 2007.
constexpr Span k2005To2006{20050601, 20061231};
constexpr Span kEarly2008{20080101, 20080531};
// Factor02CoursePeriodDistance, track text "10", at any course.
constexpr PeriodRule kDistanceStraightPeriod{
    "", true, {{k2005To2006, kEarly2008, {20080601, 20110531}}}, {}, '2'};
// Factor02CoursePeriodDistance, track texts "11" to "22".
constexpr PeriodRule kDistanceFlatPeriods[] = {
    {"01", false, {}, {}, '1'},
    {"02", true, {}, {}, '1'},
    {"03", true, {{k2005To2006, kEarly2008, {20080601, 20090531}}}, {}, '2'},
    {"04", true, {{k2005To2006, kEarly2008, {20080601, 20110531}}}, {}, '2'},
    {"05", true, {{k2005To2006, kEarly2008, {20080601, 20100101}}}, {}, '2'},
    {"06", true, {{k2005To2006}}, {}, '2'},
    {"07", true, {{k2005To2006, {20080101, 20120302}}}, {}, '2'},
    {"08", true, {{{20050601, 20071231}, kEarly2008, {20080601, 20110531}}}, {}, '2'},
    {"09",
     true,
     {{{20050601, 20061201}}},
     {{{20061202, 20071231}, kEarly2008, {20080601, 20090531}}},
     '3'},
    {"10", true, {{k2005To2006, kEarly2008, {20080601, 20110531}}}, {}, '2'},
};
// Factor02CoursePeriodDistance, track texts "23" to "29": "1" at every
// course but these two; the date is read at every course but "01".
constexpr PeriodRule kDistanceDirtPeriods[] = {
    {"07", true, {{k2005To2006, {20080101, 20120302}}}, {}, '2'},
    {"09", true, {{{20050601, 20061201}}}, {}, '2'},
};

// Applies one rule whatever the run's course. Unlike PeriodDigit it ignores `course` and
// `reads_date` and never gives '\0', so callers need to check only for an unreadable date.
std::optional<char> OneRuleDigit(const PeriodRule& rule, std::string_view run) {
  std::optional<int32_t> date = RaceDate(run);
  if (!date) return std::nullopt;
  if (InSpans(rule.one, *date)) return '1';
  if (InSpans(rule.two, *date)) return '2';
  return rule.otherwise;
}

// The steeplechase code of both course-period calculators.
std::string SteepleCoursePeriod(std::string_view run) {
  // Nothing is converted here, so blank fields pass into the code instead of failing. Course "05",
  // 1800 m, track "52" gives "3", "05", "180", "00", "52", that is "3051800052".
  std::string_view course = Field(run, ex::kCourseCode);
  std::string_view distance = Field(run, ex::kDistance);
  if (distance == "4100" || distance == "4250" || distance == "4260") {
    // These three distances drop their own distance and track and share the code of a 2880 m run
    // on track "52" at the same course.
    return Join({"3", course, "28800", "52"});
  }
  return Join({"3", course, FirstChars(distance, 3), "00", TrackText(run)});
}

// Turf meetings held in another month than their number says are coded
// with the month they belong to.
constexpr std::pair<std::string_view, std::string_view> kTurfMeetingMonths[] = {
    {"09090200", "09080200"},
    {"12050100", "12040100"},
    {"13050100", "13040100"},
    {"13080400", "13090400"},
};

}  // namespace

// ---- Slot 1.

CalcResult Factor01MonthMeeting(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  // The track is compared as text, so a blank or odd track code takes the second branch instead of
  // failing. The two branches differ in length: 8 characters here, 13 below.
  if (InTextRange(TrackText(run), "00", "29")) {
    return Join({Month(run), Field(run, ex::kMeeting), "0000"});
  }
  return Join({Field(run, ex::kYear), "         "});
}

CalcResult Factor01MeetingYearMonth(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  // The branches carry the opposite content to Factor01MonthMeeting: here tracks up to "29" get
  // the meeting alone, the others year and month.
  if (InTextRange(TrackText(run), "00", "29")) {
    return Join({Field(run, ex::kMeeting), "         "});
  }
  return Join({Field(run, ex::kYear), Month(run), "0000"});
}

CalcResult Factor01YearMonthMeeting(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  // Converted to a number, unlike in the two calculators above, so a blank track code fails here.
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if (*track < 0 || *track > 29) return Join({Field(run, ex::kYear), "0000"});
  // Year 2021, April, meeting "03" gives "21040300". The trailing "00" is part of the keys in
  // kTurfMeetingMonths and must stay in step with them.
  std::string code =
      Join({LastChars(Field(run, ex::kYear), 2), Month(run), Field(run, ex::kMeeting), "00"});
  // Negative tracks have already returned, so this covers 0 to 22; 23 to 29 keep the month they
  // were run in. On turf "09090200" becomes "09080200".
  if (*track <= 22) {
    for (const auto& [from, to] : kTurfMeetingMonths) {
      if (code == from) return std::string(to);
    }
  }
  return code;
}

CalcResult Factor01RaceNumberDay(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  // The limit is 49 here, not 29 as in the other slot 1 codes.
  if (*track >= 0 && *track <= 49) {
    return Join({Field(run, ex::kRaceNumber), Field(run, ex::kDayOfMeeting)});
  }
  std::string_view month = Field(run, ex::kBirthMonth);
  // Compared as text: "03" gives "0300", while "12" and a blank month both fall through to "0600",
  // the code that "06" itself gets.
  if (InTextRange(month, "00", "06")) return Join({month, "00"});
  return std::string("0600");
}

// ---- Slot 2.

CalcResult Factor02CourseDayBracketBand(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view weekday = Field(run, ex::kWeekdayCode);
  // Converted before the track is looked at, so an unreadable weekday fails on any track.
  std::optional<int32_t> w = AsInt16(weekday);
  if (!w) return std::nullopt;
  std::string d = (*w == 1 || *w == 2) ? std::string(weekday) : "3";
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string c = CourseChar(run);
  int32_t t = *track;
  // Tracks left out, such as 13 or 52, get a code without the bracket and return before it is
  // read. A blank bracket can therefore fail only the tracks named here.
  bool bracket_rows = t == 10 || t == 11 || t == 12 || t == 17 || t == 18 || t == 21 || t == 22 ||
                      (t >= 23 && t <= 29);
  if (!bracket_rows) return Join({c, TrackText(run), d});
  std::optional<int32_t> bracket = AsInt16(Field(run, ex::kBracketNumber));
  if (!bracket) return std::nullopt;
  std::string b = (*bracket >= 1 && *bracket <= 4) ? "1" : "2";
  // Track 21 shares the codes of track 17, and track 22 those of track 18.
  if (t == 21) return Join({c, d, b, "17"});
  if (t == 22) return Join({c, d, b, "18"});
  if (t >= 23) return Join({c, d, b});
  return Join({c, d, b, TrackText(run)});
}

CalcResult Factor02CourseDayDistance(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  int32_t t = *track;
  std::string c = CourseChar(run);
  std::string_view w = Field(run, ex::kWeekdayCode);
  std::string_view bracket = Field(run, ex::kBracketNumber);
  std::string_view distance = Field(run, ex::kDistance);
  std::string_view d2 = FirstChars(distance, 2);
  std::string_view course_class = Field(run, ex::kCourseCategory);
  std::string_view meeting = Field(run, ex::kMeeting);
  std::string_view m1 = LastChars(meeting, 1);
  // The bracket goes in as stored, so a blank one stays in the code and does not fail.
  if (t == 10) return Join({c, w, bracket, course_class, m1});
  if (t == 11 || t == 12 || t == 17 || t == 18 || t == 21) {
    std::optional<int32_t> b = AsInt16(bracket);
    if (!b) return std::nullopt;
    // Brackets 1 to 3 give "1", 4 to 6 give "2", and anything else, 0 included, gives "3".
    std::string_view k = (*b >= 1 && *b <= 3) ? "1" : (*b >= 4 && *b <= 6) ? "2" : "3";
    // At course "04" the bracket class moves ahead of the weekday and a "1" follows: class 2,
    // weekday "2", 1800 m gives "422118A 3".
    if (t == 11 && Field(run, ex::kCourseCode) == "04") {
      return Join({c, k, w, "1", d2, course_class, m1});
    }
    if (t == 18) return Join({c, "1", w, k, d2, course_class, m1});
    // The track number is not in this code, so tracks 12, 17 and 21 code alike, as does 11 away
    // from course "04".
    return Join({c, w, k, d2, course_class, m1});
  }
  if (t >= 23 && t <= 29) return Join({c, bracket, distance, meeting, w});
  return Join({c, FirstChars(distance, 3), TrackText(run)});
}

CalcResult Factor02CoursePeriodHorseNumber(const CalcContext& ctx) {
  // Always the current run: a calculator may not rely on what the buffer
  // holds when it is called.
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  int32_t t = *track;
  std::string_view course = Field(run, ex::kCourseCode);
  std::string_view track_text = TrackText(run);
  std::string_view h = Field(run, ex::kHorseNumber);
  std::string_view distance = Field(run, ex::kDistance);
  std::string_view course_class = Field(run, ex::kCourseCategory);
  if (t == 10) {
    std::optional<char> p = OneRuleDigit(kHorseNumberStraightPeriod, run);
    if (!p) return std::nullopt;
    // The view points at the character inside p, which outlives the call; Join copies it.
    return Join({std::string_view(&*p, 1), course, track_text, h, course_class});
  }
  if (t >= 11 && t <= 22) {
    std::optional<char> p = PeriodDigit(kHorseNumberFlatPeriods, run);
    if (!p) return std::nullopt;
    if (*p == '\0') return std::string();  // a course without a rule: no code
    // Changes only the track part. The period digit was already chosen and depends on course and
    // date alone.
    if (course == "06" && distance == "3600") track_text = "17";
    return Join({std::string_view(&*p, 1), course, track_text, h, course_class});
  }
  if (t >= 23 && t <= 29) {
    if (course == "07") {
      std::optional<int32_t> date = RaceDate(run);
      if (!date) return std::nullopt;
      // Course "07" is the only dirt course whose date is read in this calculator.
      std::string_view p = (*date >= k2010To2012.from && *date <= k2010To2012.to) ? "1" : "2";
      return Join({p, course, distance == "1400" ? "25" : track_text, h});
    }
    // Gives the same text as 1200 m at course "06", which the chute rule below also sends to track
    // "25".
    if (course == "03" && distance == "1150") return Join({"1", "06", "25", h});
    // Gives the same text as 1400 m at course "07" after 20120302.
    if (course == "05" && distance == "1600") return Join({"2", "07", "25", h});
    bool short_chute = (course == "04" && distance == "1200") ||
                       (course == "06" && distance == "1200") ||
                       (course == "08" && distance == "1400") ||
                       (course == "09" && (distance == "1400" || distance == "2000"));
    return Join({"1", course, short_chute ? "25" : track_text, h});
  }
  return SteepleCoursePeriod(run);
}

CalcResult Factor02CoursePeriodDistance(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view track_text = TrackText(run);
  std::string_view course = Field(run, ex::kCourseCode);
  std::string_view h = Field(run, ex::kHorseNumber);
  std::string_view distance = Field(run, ex::kDistance);
  std::string_view d2 = FirstChars(distance, 2);
  std::string_view course_class = Field(run, ex::kCourseCategory);
  if (track_text == "10") {
    std::optional<char> p = OneRuleDigit(kDistanceStraightPeriod, run);
    if (!p) return std::nullopt;
    return Join({std::string_view(&*p, 1), course, d2, "10", h, course_class});
  }
  // The track is tested as text throughout, so an unreadable one does not fail but reaches the
  // steeplechase rule at the end.
  if (InTextRange(track_text, "11", "22")) {
    std::optional<char> p = PeriodDigit(kDistanceFlatPeriods, run);
    if (!p) return std::nullopt;
    if (*p == '\0') return std::string();  // a course without a rule: no code
    if (course == "01" && distance == "1000") d2 = "33";
    return Join({std::string_view(&*p, 1), course, d2, track_text, h, course_class});
  }
  if (InTextRange(track_text, "23", "29")) {
    char p = '1';
    if (course != "01") {
      std::optional<int32_t> date = RaceDate(run);
      if (!date) return std::nullopt;
      for (const PeriodRule& r : kDistanceDirtPeriods) {
        // A course missing from the table keeps the '1' set above. Only `one` is consulted, so
        // spans put in `two` would have no effect here.
        if (r.course == course) p = InSpans(r.one, *date) ? '1' : r.otherwise;
      }
    }
    // Dirt codes end in a fixed "1" where turf codes carry the course class: "2071823071" is
    // period 2, course 07, 18, track 23, horse 07, 1.
    return Join({std::string_view(&p, 1), course, d2, track_text, h, "1"});
  }
  return SteepleCoursePeriod(run);
}

CalcResult Factor01RaceNumberDay2(const CalcContext& ctx) { return Factor01RaceNumberDay(ctx); }

namespace {

// Columns are slot, name, live flag and function. The name is the lookup key, so it must match
// what callers of FindCalculator ask for.
constexpr CalculatorInfo kCalculators[] = {
    {1, "Factor01MonthMeeting", false, Factor01MonthMeeting},
    {1, "Factor01MeetingYearMonth", false, Factor01MeetingYearMonth},
    {1, "Factor01YearMonthMeeting", false, Factor01YearMonthMeeting},
    {1, "Factor01RaceNumberDay", false, Factor01RaceNumberDay},
    {1, "Factor01RaceNumberDay2", false, Factor01RaceNumberDay2},
    {2, "Factor02CourseDayBracketBand", false, Factor02CourseDayBracketBand},
    {2, "Factor02CourseDayDistance", false, Factor02CourseDayDistance},
    {2, "Factor02CoursePeriodHorseNumber", false, Factor02CoursePeriodHorseNumber},
    {2, "Factor02CoursePeriodDistance", false, Factor02CoursePeriodDistance},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole
// program.
std::span<const CalculatorInfo> AltSlots1To2Calculators() { return kCalculators; }

}  // namespace orvan
