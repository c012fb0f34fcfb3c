#include "category/calc_support.h"

#include <gtest/gtest.h>

#include <string>

#include "category/testing/runs.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

using testing_runs::ExRun;

TEST(CalcSupportTest, TextRangesGoByCharacterCode) {
  struct Case {
    const char* text;
    const char* lo;
    const char* hi;
    bool in;
    const char* rule;
  };
  const Case kCases[] = {
      {"5", "46", "51", true,
       "a shorter text sorts by its first characters: \"46\" < \"5\" < \"51\""},
      {"6", "5", "51", false, "\"51\" < \"6\""},
      {"  ", "00", "29", false, "two blanks lie below \"00\""},
      {"29", "00", "29", true, "both ends belong to the range"},
      {"2A", "00", "29", false, "letters lie above digits"},
      {"\x82\x4f", "00", "99", false, "a Shift-JIS lead byte lies above every ASCII digit"},
      {"100", "00", "46", true, "\"100\" sorts below \"46\""},
  };
  for (const Case& c : kCases) EXPECT_EQ(InTextRange(c.text, c.lo, c.hi), c.in) << c.rule;
}

TEST(CalcSupportTest, LastDigitsOfAShiftedNumber) {
  EXPECT_EQ(LastDigits(7, 3), "007");
  EXPECT_EQ(LastDigits(1234, 3), "234");  // a number too wide loses its front
  EXPECT_EQ(LastDigits(-3, 3), "997");    // shifted first, then cut
  EXPECT_EQ(LastDigits(-1003, 3), "-3");  // a negative sum keeps its sign
}

TEST(CalcSupportTest, DatesAreStrictCalendarDates) {
  struct Case {
    const char* y;
    const char* m;
    const char* d;
    std::optional<int32_t> day;
    const char* rule;
  };
  const Case kCases[] = {
      {"1899", "12", "30", 0, "day numbers count from 1899-12-30"},
      {"1900", "01", "01", 2, "the day after 1899-12-31"},
      {"2020", "02", "29", 43890, "a leap day"},
      {"2019", "02", "29", std::nullopt, "no leap day in 2019"},
      {"2100", "02", "29", std::nullopt, "no leap day in a century year"},
      {"2000", "02", "29", 36585, "but in a fourth century year"},
      {"2020", "13", "01", std::nullopt, "no 13th month"},
      {"2020", "04", "31", std::nullopt, "April has 30 days"},
      {"2020", "00", "10", std::nullopt, "no month 0"},
      {"2020", " 1", "05", std::nullopt, "a blank is no digit"},
      {"    ", "01", "05", std::nullopt, "a blank year"},
      {"0099", "01", "05", std::nullopt, "a year before 100"},
  };
  for (const Case& c : kCases) EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.day) << c.rule;
}

TEST(CalcSupportTest, DayCountsKeepTheirLastFourDigits) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<int32_t> count;
    const char* rule;
  };
  const Case kCases[] = {
      {"20200228", "20200301", 2, "calendar days across a leap day"},
      {"20200301", "20200301", 0, "the same day"},
      {"20200302", "20200301", 9999, "one day back gives 9999"},
      {"19900101", "20200101", 957, "10957 days keep their last four digits"},
      {"20200230", "20200301", std::nullopt, "a date that is no date"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DayCount(ExRun().Date(c.from).bytes(), ExRun().Date(c.to).bytes()), c.count)
        << c.rule;
  }
  EXPECT_EQ(LastFourDigitsOfDays(-10001), -1);  // a negative sum keeps its sign
  EXPECT_EQ(LastFourDigitsOfDays(-20000), 0);
}

TEST(CalcSupportTest, WeeksToTheNearest) {
  EXPECT_EQ(WeeksOf(3), 0);
  EXPECT_EQ(WeeksOf(4), 1);  // 4/7 + 0.5 passes 1
  EXPECT_EQ(WeeksOf(10), 1);
  EXPECT_EQ(WeeksOf(11), 2);
}

TEST(CalcSupportTest, RateDigitsOfStoredRates) {
  struct Case {
    const char* rate;
    int32_t pct, in25;
    const char* rule;
  };
  const Case kCases[] = {
      {"069999", 69, 17, "7/10 is stored one below and stays 69 percent"},
      {"025000", 25, 6, "1/4"},
      {"003999", 3, 0, "1/25 stored one below: 0 in 25ths"},
      {"100000", 100, 25, "a rate of 1"},
      {"035000", 35, 8, "8.75 25ths floor to 8"},
      {"      ", 0, 0, "blanks have the value 0"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RatePct(c.rate), c.pct) << c.rule;
    EXPECT_EQ(Rate25(c.rate), c.in25) << c.rule;
  }
}

TEST(CalcSupportTest, ScaledRatesRoundHalfToEven) {
  EXPECT_EQ(ScaledRate(1, 2, 25), 12);  // 12.5 to the even 12
  EXPECT_EQ(ScaledRate(3, 2, 25), 38);  // 37.5 to the even 38
  EXPECT_EQ(ScaledRate(1, 4, 10), 2);   // 2.5 to 2
  EXPECT_EQ(ScaledRate(3, 4, 10), 8);   // 7.5 to 8
  EXPECT_EQ(ScaledRate(0, 0, 25), 0);   // no runs
}

TEST(CalcSupportTest, GoingAndWeather) {
  EXPECT_EQ(GoingDigit("0"), 1);  // "0" goes with "1"
  EXPECT_EQ(GoingDigit("1"), 1);
  EXPECT_EQ(GoingDigit("4"), 4);
  EXPECT_EQ(GoingDigit("5"), 0);
  EXPECT_EQ(GoingDigit(" "), 0);
  EXPECT_EQ(WeatherChar("1"), '1');
  EXPECT_EQ(WeatherChar("4"), '4');
  EXPECT_EQ(WeatherChar("6"), '4');
  EXPECT_EQ(WeatherChar("0"), '4');
  EXPECT_EQ(WeatherChar(" "), '4');
}

TEST(CalcSupportTest, OddsClassOfTheWholePartOf1000OverTheOdds) {
  struct Case {
    const char* odds;
    std::optional<char> cls;
    const char* rule;
  };
  const Case kCases[] = {
      {"0035", '6', "1000/35 = 28.57: b = 28"},
      {"9999", '1', "b = 0"},
      {"1000", '1', "b = 1"},
      {"0200", '3', "b = 5"},
      {"0100", '4', "b = 10 is the top of class 4"},
      {"0090", '5', "b = 11"},
      {"0020", '7', "b = 50 is the top of class 7"},
      {"0019", '8', "b = 52"},
      {"0000", std::nullopt, "a division by zero"},
      {"00 5", std::nullopt, "no number"},
      {"    ", std::nullopt, "blanks are no number"},
  };
  for (const Case& c : kCases) EXPECT_EQ(OddsClass(c.odds), c.cls) << c.rule;
}

TEST(CalcSupportTest, ChangeBandsCompareTexts) {
  struct Case {
    int64_t v;
    const char* floor_band;
    const char* floor_top;
    const char* low;
    const char* band;
    const char* rule;
  };
  const Case kCases[] = {
      {46, "47", "46", "46", "47", "up to 46 the floor band"},
      {47, "47", "46", "46", "47", "47 to 51 stand"},
      {51, "47", "46", "46", "51", "51 stands"},
      {52, "47", "46", "46", "52", "52 and above give 52"},
      {5, "47", "46", "46", "5", "\"5\" sorts between \"46\" and \"51\" and stands"},
      {100, "47", "46", "46", "47", "\"100\" sorts below \"46\": the floor band"},
      {-3, "47", "46", "46", "52", "a negative text lies below \"00\" and below the low end"},
      {460, "47", "46", "46", "460", "\"460\" lies between \"46\" and \"51\""},
      {460, "47", "46", "47", "52", "but below a low end of \"47\""},
      {45, "46", "45", "46", "46", "the carried-weight floor ends at 45"},
      {46, "46", "45", "46", "46", "and 46 stands there"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ChangeBand(c.v, c.floor_band, c.floor_top, c.low), c.band) << c.rule;
  }
}

TEST(CalcSupportTest, IntervalWeeksCodes) {
  struct Case {
    int32_t c, b, a;
    const char* code;
    const char* rule;
  };
  const Case kCases[] = {
      {0, 0, 0, "1020", "no interval"},
      {1, 0, 0, "1010", "one week"},
      {26, 0, 0, "1260", "26 weeks stand"},
      {27, 0, 0, "1270", "27 to 51 become 27"},
      {51, 0, 0, "1270", ""},
      {52, 0, 0, "1520", "52 to 78 become 52"},
      {78, 0, 0, "1520", ""},
      {79, 0, 0, "1780", "79 and more become 78"},
      {900, 0, 0, "1780", ""},
      {2, 30, 0, "1300", "two weeks after a 30-week break"},
      {2, 60, 0, "1310", "after a break of a year"},
      {3, 26, 30, "1380", "b too short: a decides"},
      {1, 0, 60, "1350", "no b: a decides"},
      {2, 30, 60, "1300", "b moved c out of 1 to 3: a has no say"},
      {4, 30, 60, "1040", "only 1 to 3 weeks move"},
  };
  for (const Case& c : kCases) EXPECT_EQ(IntervalWeeksCode(c.c, c.b, c.a), c.code) << c.rule;
}

TEST(CalcSupportTest, MasterRecordOfACalculator) {
  TempDir tmp;
  DataDir dir(tmp.path(), FileSystem::Default());
  std::string record = "001234" + std::string(27, 'x') + "\r\n";
  tmp.Put("BREEDERSEISEI.dat", record);
  MasterFiles masters(&dir);
  CalcContext ctx;
  ctx.masters = &masters;
  EXPECT_EQ(MasterRecord(ctx, MasterFile::kBreederStats, "001234"), record);
  // Not found and a missing file alike: an empty record, the default.
  EXPECT_EQ(MasterRecord(ctx, MasterFile::kBreederStats, "009999"), "");
  EXPECT_EQ(MasterRecord(ctx, MasterFile::kOwnerStats, "001234"), "");
  // No master files at hand: the calculator cannot look, so it fails.
  EXPECT_EQ(MasterRecord(CalcContext(), MasterFile::kBreederStats, "001234"), std::nullopt);
}

}  // namespace
}  // namespace orvan
