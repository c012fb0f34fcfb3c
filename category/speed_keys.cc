/*
 * Turns one run record into three seven-character speed texts and lists them in a calculator
 * table. Times are tenths of a second, so metres per tenth times 36 gives km/h. Each key function
 * reads its fields, works out a speed and leaves the formatting to SpeedKeyOf; thin wrappers apply
 * them to a context's current run.
 */
#include "category/speed_keys.h"

#include <cmath>
#include <string>

#include "history/expanded_run_record.h"

namespace orvan {
namespace {

constexpr std::string_view kNoKey = "       ";

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The final section counts as 600 m on track codes 0 to 49, else 200 m.
bool LongFinalSection(int32_t track) { return track >= 0 && track <= 49; }

// T, the race time in tenths of a second: one digit of minutes, then three
// of seconds and tenths.
std::optional<float> RaceTenths(std::string_view run_time) {
  std::optional<float> m = AsSingle(run_time.substr(0, 1));
  std::optional<float> s = AsSingle(run_time.substr(1));
  if (!m || !s) return std::nullopt;
  float minutes = *m * 600.0f;
  return *s + minutes;
}

}  // namespace

CalcResult SpeedKeyOf(float v) {
  double scaled = std::floor(static_cast<double>(v) * 100000.0);
  // Written as a negation so that NaN fails too; the bound keeps the cast and the sum below within
  // int64_t.
  if (!(std::fabs(scaled) < 9.0e18)) return std::nullopt;
  // 62.60869 gives 16260869, whose leading 1 is cut off. -100 gives "0", returned short.
  std::string text = std::to_string(10000000 + static_cast<int64_t>(scaled));
  return text.size() > 7 ? text.substr(text.size() - 7) : text;
}

CalcResult AgariKey(std::string_view run) {
  std::string_view last3f = FieldBytes(run, ex::kLast3fTime);
  if (Blank(last3f)) return std::string(kNoKey);
  std::optional<float> a = AsSingle(last3f);
  if (!a) return std::nullopt;
  // Read before the zero test, so a bad track code fails the key even for a time of 000.
  std::optional<int32_t> t = AsInt16(FieldBytes(run, ex::kTrackCode));
  if (!t) return std::nullopt;
  if (*a == 0) return SpeedKeyOf(0);
  float v = (LongFinalSection(*t) ? 21600.0f : 7200.0f) / *a;
  return SpeedKeyOf(v);
}

CalcResult PaceKey(std::string_view run) {
  std::string_view last3f = FieldBytes(run, ex::kLast3fTime);
  if (Blank(last3f)) return std::string(kNoKey);
  std::optional<float> a = AsSingle(last3f);
  if (!a) return std::nullopt;
  std::optional<int32_t> t = AsInt16(FieldBytes(run, ex::kTrackCode));
  if (!t) return std::nullopt;
  // Returns before race time and distance are read, so neither can fail the key here.
  if (*a == 0) return SpeedKeyOf(0);
  float d = LongFinalSection(*t) ? 600.0f : 200.0f;
  std::optional<float> tenths = RaceTenths(FieldBytes(run, ex::kRunTime));
  std::optional<float> distance = AsSingle(FieldBytes(run, ex::kDistance));
  if (!tenths || !distance) return std::nullopt;
  float section = *tenths - *a;
  if (section == 0) return std::nullopt;
  float metres = *distance - d;
  float per_tenth = metres / section;
  // Must round to single before the floor: 1000 m in 600 tenths is 1.6666666 * 36, just under 60,
  // and unrounded would end as 5999999.
  float v = per_tenth * 36.0f;
  return SpeedKeyOf(v);
}

CalcResult SohaKey(std::string_view run) {
  std::string_view run_time = FieldBytes(run, ex::kRunTime);
  if (Blank(run_time)) return SpeedKeyOf(0);
  // The four characters as one number, 1345 for 1:34.5, serve only to detect bad text and zero.
  std::optional<float> whole = AsSingle(run_time);
  if (!whole) return std::nullopt;
  if (*whole == 0) return SpeedKeyOf(0);
  std::optional<float> tenths = RaceTenths(run_time);
  std::optional<float> distance = AsSingle(FieldBytes(run, ex::kDistance));
  if (!tenths || !distance) return std::nullopt;
  if (*tenths == 0) return std::nullopt;
  float per_tenth = *distance / *tenths;
  float v = per_tenth * 36.0f;
  return SpeedKeyOf(v);
}

namespace {

CalcResult AgariKeyOfCurrentRun(const CalcContext& ctx) { return AgariKey(ctx.current()); }
CalcResult PaceKeyOfCurrentRun(const CalcContext& ctx) { return PaceKey(ctx.current()); }
CalcResult SohaKeyOfCurrentRun(const CalcContext& ctx) { return SohaKey(ctx.current()); }

constexpr CalculatorInfo kSpeedKeys[] = {
    {0, "AgariKey", true, AgariKeyOfCurrentRun},
    {0, "PaceKey", true, PaceKeyOfCurrentRun},
    {0, "SohaKey", true, SohaKeyOfCurrentRun},
};

}  // namespace

std::span<const CalculatorInfo> SpeedKeyCalculators() { return kSpeedKeys; }

}  // namespace orvan
