#include "category/alt_slots_09_14.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "category/calc_support.h"
#include "category/master_files.h"
#include "category/run_history_calculators.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

std::string_view Field(std::string_view run, StoredField f) { return FieldBytes(run, f); }
bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

constexpr StoredField kSireNumber = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);

// JockeyTrainerStatsRecord: career main prizes (copied from the career
// result block) and run counts.
inline constexpr StoredField kCareerFlatPrize{89, 9};
inline constexpr StoredField kCareerSteeplePrize{98, 9};
inline constexpr StoredField kCareerFlatRuns{107, 6};
inline constexpr StoredField kCareerSteepleRuns{113, 6};
// StallionRecord: progeny with earnings on the flat and over jumps, and the
// progeny's flat earned prize sum.
inline constexpr StoredField kFlatEarners{22, 6};
inline constexpr StoredField kJumpEarners{28, 6};
inline constexpr StoredField kFlatEarnedPrize{64, 9};

// M / R of a jockey's career (flat or steeplechase), nothing when the
// division leaves no code: R or the quotient 0.
std::optional<double> PrizePerRun(std::string_view record, bool steeple) {
  double runs = ValueOf(FieldBytes(record, steeple ? kCareerSteepleRuns : kCareerFlatRuns));
  if (runs == 0) return std::nullopt;
  double q = ValueOf(FieldBytes(record, steeple ? kCareerSteeplePrize : kCareerFlatPrize)) / runs;
  if (q == 0) return std::nullopt;
  return q;
}

// ---- ConsecutiveDayTable: per year and course, the meetings of one run of
// consecutive meetings and the racing days of the same course's earlier
// meetings in that run, which added to the day of meeting number the days
// of the run. Only these rows are known; every other year and course has
// no row.
struct MeetingOffset {
  std::string_view meeting;
  int32_t offset;
};
struct ConsecutiveDayRow {
  std::string_view year;
  std::string_view course;
  std::array<MeetingOffset, 6> meetings;  // empty meeting ends the list
  std::optional<int32_t> any_other;       // the offset of every other meeting
};
constexpr ConsecutiveDayRow kConsecutiveDayTable[] = {
    {"2007", "01", {{{"01", 0}, {"02", 8}}}, std::nullopt},
    {"2007", "06", {{{"01", 8}, {"02", 0}, {"03", 8}, {"04", 0}, {"05", 0}}}, std::nullopt},
    {"2008", "01", {{{"01", 0}}}, 8},
    {"2011",
     "09",
     {{{"01", 0}, {"02", 7}, {"03", 0}, {"04", 4}, {"05", 0}, {"06", 0}}},
     std::nullopt},
    {"2013", "02", {{{"01", 0}, {"02", 6}, {"03", 12}, {"04", 18}}}, std::nullopt},
    {"2013", "10", {{{"01", 0}, {"02", 0}}}, std::nullopt},
};

const ConsecutiveDayRow* ConsecutiveDayRowOf(std::string_view year, std::string_view course) {
  for (const ConsecutiveDayRow& row : kConsecutiveDayTable) {
    if (row.year == year && row.course == course) return &row;
  }
  return nullptr;
}

std::optional<int32_t> MeetingOffsetOf(const ConsecutiveDayRow& row, std::string_view meeting) {
  for (const MeetingOffset& m : row.meetings) {
    if (!m.meeting.empty() && m.meeting == meeting) return m.offset;
  }
  return row.any_other;
}

// The steeplechase code of slot 13: day of meeting, last character of the
// meeting, horse number.
std::string DayMeetingHorse(std::string_view run) {
  return std::string(Field(run, ex::kDayOfMeeting)) +
         std::string(LastChars(Field(run, ex::kMeeting), 1)) +
         std::string(Field(run, ex::kHorseNumber));
}

}  // namespace

CalcResult Factor09RunNumber(const CalcContext& ctx) { return RunNumberCode(ctx); }

CalcResult Factor10WeightRatio(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view carried = Field(run, ex::kWeightCarried), body = Field(run, ex::kBodyWeight);
  int64_t c = 100;
  if (ValueOf(carried) > 0 && ValueOf(body) > 0) {
    std::optional<double> w = AsDouble(carried), b = AsDouble(body);
    if (!w || !b) return std::nullopt;
    double kg = *w * 0.1;  // the weight carried is in tenths of a kilogram
    c = static_cast<int64_t>(Int(kg * 1000 / (*b + kg) + 0.5));
    c = std::clamp<int64_t>(c, 96, 114);
  }
  return LastDigits(2 * (c / 2), 3);
}

CalcResult Factor11SexBodyWeight(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view body = Field(run, ex::kBodyWeight);
  double a = 44;
  if (ValueOf(body) != 0) {
    std::optional<double> b = AsDouble(body);
    if (!b) return std::nullopt;
    a = Int(*b / 8);
  }
  if (a <= 51) a = 50;
  if (a >= 71) a = 70;
  std::string_view sex = Field(run, ex::kSexCode);
  if (sex == "1" || sex == "3") a += 30;
  return NumberText(static_cast<int64_t>(a));
}

CalcResult Factor13JockeyPrizePerRunLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  std::string code = "00";
  std::string_view jockey = Field(run, ex::kJockeyCode);
  if (jockey != "00000" && jockey != "     ") {
    std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kJockeyStats, jockey);
    if (!record) return std::nullopt;
    if (!record->empty()) {
      std::optional<double> q = PrizePerRun(*record, !Within(*track, 0, 29));
      if (q) {
        std::optional<int32_t> c = LogCode(*q);
        if (!c) return std::nullopt;
        code = LastDigits(*c, 2);
      }
    }
  }
  // The text decides: a log code below 0 wraps to 9x and lands above "35".
  std::string_view t = code;
  if (t <= "27") return std::string("27");
  if (t <= "35") return code;
  return std::string("35");
}

CalcResult Factor13DayMonthCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  if (InTextRange(TrackText(run), "00", "49")) {
    return std::string(Field(run, ex::kDayOfMeeting)) +
           std::string(FirstChars(Field(run, ex::kMonthDay), 2)) + "0";
  }
  return DayMeetingHorse(run);
}

CalcResult Factor13ConsecutiveDayCode(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  if (!Within(*track, 0, 49)) return DayMeetingHorse(run);
  const ConsecutiveDayRow* row =
      ConsecutiveDayRowOf(Field(run, ex::kYear), Field(run, ex::kCourseCode));
  if (row == nullptr) return std::string("0001");
  int32_t a = 0;
  if (std::optional<int32_t> offset = MeetingOffsetOf(*row, Field(run, ex::kMeeting))) {
    std::optional<int32_t> day = AsInt16(Field(run, ex::kDayOfMeeting));
    if (!day) return std::nullopt;
    a = *day + *offset;
  }
  std::string d = LastDigits(a, 2);
  if (ValueOf(d) > 16) d = "17";
  return d + "0001";
}

CalcResult Factor13SireEarnerPrizeLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::optional<std::string_view> record =
      MasterRecord(ctx, MasterFile::kStallions, Field(run, kSireNumber));
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("00");
  std::optional<int32_t> track = TrackNumber(run);
  if (!track) return std::nullopt;
  double earners =
      ValueOf(FieldBytes(*record, Within(*track, 0, 29) ? kFlatEarners : kJumpEarners));
  if (earners == 0) return std::string("00");
  double q = ValueOf(FieldBytes(*record, kFlatEarnedPrize)) / earners;
  if (q == 0) return std::string("00");
  if (!(q > 0)) return std::nullopt;  // no logarithm of a negative number
  // The whole part of the decimal logarithm, exact at powers of ten.
  return NumberText(static_cast<int64_t>(std::floor(std::log10(q))));
}

CalcResult Factor13JockeyPrizeLog(const CalcContext& ctx) {
  std::string_view run = ctx.current();
  std::string_view jockey = Field(run, ex::kJockeyCode);
  if (jockey == "00000") return std::string("00");
  std::optional<std::string_view> record = MasterRecord(ctx, MasterFile::kJockeyStats, jockey);
  if (!record) return std::nullopt;
  if (record->empty()) return std::string("0");
  std::string_view t = TrackText(run);
  std::optional<double> q = PrizePerRun(*record, t > "29" || t < "00");
  if (!q) return std::string("00");
  std::optional<int32_t> c = LogCode(*q);
  if (!c) return std::nullopt;
  return NumberText(*c);
}

CalcResult Factor14IntervalWeeks(const CalcContext& ctx) {
  int32_t pos = ctx.pos;
  int32_t w[3] = {0, 0, 0};  // c, b, a: the intervals back from the current run
  for (int k = 0; k < 3 && pos - k >= 2; ++k) {
    std::optional<int32_t> days = DayCount(ctx.run(pos - k - 1), ctx.run(pos - k));
    if (!days) return std::nullopt;
    w[k] = WeeksOf(*days);
  }
  return IntervalWeeksCode(w[0], w[1], w[2]);
}

namespace {

constexpr CalculatorInfo kCalculators[] = {
    {9, "Factor09RunNumber", false, Factor09RunNumber},
    {10, "Factor10WeightRatio", false, Factor10WeightRatio},
    {11, "Factor11SexBodyWeight", false, Factor11SexBodyWeight},
    {13, "Factor13JockeyPrizePerRunLog", false, Factor13JockeyPrizePerRunLog},
    {13, "Factor13DayMonthCode", false, Factor13DayMonthCode},
    {13, "Factor13ConsecutiveDayCode", false, Factor13ConsecutiveDayCode},
    {13, "Factor13SireEarnerPrizeLog", false, Factor13SireEarnerPrizeLog},
    {13, "Factor13JockeyPrizeLog", false, Factor13JockeyPrizeLog},
    {14, "Factor14IntervalWeeks", false, Factor14IntervalWeeks},
};

}  // namespace

std::span<const CalculatorInfo> AltSlots9To14Calculators() { return kCalculators; }

}  // namespace orvan
