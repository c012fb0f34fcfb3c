#include "category/calc_support.h"

#include <cmath>
#include <limits>

#include "common/vb_convert.h"
#include "history/expanded_run_record.h"

namespace orvan {

bool InTextRange(std::string_view text, std::string_view lo, std::string_view hi) {
  // string_view compares as unsigned bytes: the character codes.
  return lo <= text && text <= hi;
}

std::string_view FirstChars(std::string_view text, size_t n) { return text.substr(0, n); }

std::string_view LastChars(std::string_view text, size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

std::string LastDigits(int64_t n, int width) {
  int64_t base = 1;
  for (int i = 0; i < width; ++i) base *= 10;
  return std::string(LastChars(NumberText(n + base), static_cast<size_t>(width)));
}

bool AllOf(std::string_view text, char c) {
  for (char x : text) {
    if (x != c) return false;
  }
  return true;
}

std::string_view TrackText(std::string_view run) { return FieldBytes(run, ex::kTrackCode); }

std::optional<int32_t> TrackNumber(std::string_view run) { return AsInt16(TrackText(run)); }

namespace {

std::optional<int32_t> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool IsLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1970-01-01 of a Gregorian date (H. Hinnant's days_from_civil).
int32_t DaysFromCivil(int32_t y, int32_t m, int32_t d) {
  y -= m <= 2;
  const int32_t era = (y >= 0 ? y : y - 399) / 400;
  const int32_t yoe = y - era * 400;
  const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr int32_t kDaysFrom1899To1970 = 25569;

}  // namespace

std::optional<int32_t> DayNumber(std::string_view year, std::string_view month,
                                 std::string_view day) {
  std::optional<int32_t> y = Digits(year), m = Digits(month), d = Digits(day);
  if (!y || !m || !d) return std::nullopt;
  if (*y < 100 || *y > 9999 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  static constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t last = kMonthDays[*m - 1] + (*m == 2 && IsLeapYear(*y) ? 1 : 0);
  if (*d > last) return std::nullopt;
  return DaysFromCivil(*y, *m, *d) + kDaysFrom1899To1970;
}

std::optional<int32_t> RaceDayNumber(std::string_view record) {
  std::string_view md = FieldBytes(record, ex::kMonthDay);
  return DayNumber(FieldBytes(record, ex::kYear), FirstChars(md, 2),
                   md.size() > 2 ? md.substr(2) : "");
}

std::optional<int32_t> BirthDayNumber(std::string_view run) {
  return DayNumber(FieldBytes(run, ex::kBirthYear), FieldBytes(run, ex::kBirthMonth),
                   FieldBytes(run, ex::kBirthDay));
}

int32_t LastFourDigitsOfDays(int64_t d) {
  // Always a number: four digits, or a shorter text with its sign.
  const std::string text = NumberText(d + 10000);
  std::string_view last = LastChars(text, 4);
  int32_t v = 0;
  bool negative = false;
  for (char c : last) {
    if (c == '-') {
      negative = true;
    } else {
      v = v * 10 + (c - '0');
    }
  }
  return negative ? -v : v;
}

std::optional<int32_t> DayCount(std::string_view from_record, std::string_view to_record) {
  std::optional<int32_t> from = RaceDayNumber(from_record), to = RaceDayNumber(to_record);
  if (!from || !to) return std::nullopt;
  return LastFourDigitsOfDays(static_cast<int64_t>(*to) - *from);
}

int32_t WeeksOf(int32_t days) { return static_cast<int32_t>(Int(days / 7.0 + 0.5)); }

namespace {

std::optional<int32_t> RateDigits(std::string_view rate, double divisor) {
  double v = Int(ValueOf(rate) / divisor);
  if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<int32_t> RatePct(std::string_view rate) { return RateDigits(rate, 1000); }
std::optional<int32_t> Rate25(std::string_view rate) { return RateDigits(rate, 4000); }

int32_t ScaledRate(int64_t part, int64_t total, int32_t scale) {
  if (total == 0) return 0;
  double q = static_cast<double>(scale) * static_cast<double>(part) / static_cast<double>(total);
  return static_cast<int32_t>(vb::RoundHalfEven(q));
}

std::optional<std::string_view> MasterRecord(const CalcContext& ctx, MasterFile file,
                                             std::string_view key) {
  if (ctx.masters == nullptr) return std::nullopt;
  std::string_view record;
  if (!ctx.masters->Lookup(file, key, &record).ok()) return std::nullopt;
  return record;
}

int GoingDigit(std::string_view going) {
  if (going == "0" || going == "1") return 1;
  if (going == "2") return 2;
  if (going == "3") return 3;
  if (going == "4") return 4;
  return 0;
}

char WeatherChar(std::string_view weather) {
  return InTextRange(weather, "1", "4") && weather.size() == 1 ? weather[0] : '4';
}

std::optional<char> OddsClass(std::string_view odds) {
  std::optional<float> v = AsSingle(odds);
  if (!v || *v == 0) return std::nullopt;
  float q = 1000.0f / *v;
  double b = Int(q);
  if (b >= 0 && b <= 1) return '1';
  if (b >= 2 && b <= 3) return '2';
  if (b >= 4 && b <= 6) return '3';
  if (b >= 7 && b <= 10) return '4';
  if (b >= 11 && b <= 20) return '5';
  if (b >= 21 && b <= 30) return '6';
  if (b >= 31 && b <= 50) return '7';
  return '8';
}

std::string ChangeBand(int64_t v, std::string_view floor_band, std::string_view floor_top,
                       std::string_view low) {
  std::string s = NumberText(v);
  if (InTextRange(s, "00", floor_top)) return std::string(floor_band);
  std::string_view t = s;
  if (t > "51" || t < low) return "52";
  return s;
}

std::string IntervalWeeksCode(int32_t c, int32_t b, int32_t a) {
  // One band per count: 79 and more keep 78, so "1780" stands apart from
  // the 52 to 78 weeks of "1520".
  if (c >= 79) {
    c = 78;
  } else if (c >= 52) {
    c = 52;
  } else if (c >= 27) {
    c = 27;
  }
  auto band = [](int32_t n) { return n >= 52 ? 2 : (n >= 27 ? 1 : 0); };
  // c 1, 2, 3 become 28 + 2(c - 1) after a long b (+1 when b is very long),
  // then 34 + 2(c - 1) after a long a.
  if (c >= 1 && c <= 3 && b != 0 && band(b) != 0) c = 28 + 2 * (c - 1) + (band(b) - 1);
  if (c >= 1 && c <= 3 && a != 0 && band(a) != 0) c = 34 + 2 * (c - 1) + (band(a) - 1);
  if (c == 0) return "1020";
  return NumberText(1000 + 10 * static_cast<int64_t>(c));
}

}  // namespace orvan
