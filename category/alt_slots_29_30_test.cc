/*
 * Checks the codes for factors 29 and 30, mostly by putting a prepared run before a plain turf run
 * and coding the second. Small builders fill the fields that a group of calculators reads, such as
 * sections, times or laps, and the tables pair such runs with the expected code and the rule
 * behind it. First runs are checked apart from the tables that go through the two-run helper,
 * since a row there has a run before it. The breeder's rate also needs a file of records, written
 * anew for the case, and the last test looks the names up in the registry.
 */
#include "category/alt_slots_29_30.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "category/testing/master_records.h"
#include "category/testing/runs.h"

namespace orvan {
namespace {

using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;
using testing_runs::MasterDir;
using testing_runs::MasterRec;

// A horse whose run before the current one is `prev`, coded at run 2.
std::string CodeAfter(Calculator fn, const ExRun& prev,
                      const ExRun& current = ExRun().Track("10")) {
  // The current run is turf unless a test says otherwise; calculators that put its class in front,
  // or that drop the ratio outside tracks 00 to 49, depend on it.
  return CodeOf(fn, Horse({prev, current}).At(2));
}

TEST(AltSlots29To30Test, TimeGapBand) {
  struct Case {
    const char* gap;
    const char* code;
    const char* rule;
  };
  // The texts decide, not the numbers: -100 sorts above -099, the end of the last band of winners,
  // and so gets the 0016 of no band.
  const Case kCases[] = {
      {"-003", "0004", "-003 and -004 share band 004"},
      {"+010", "0013", "+006 to +010 give 013"},
      {"+100", "0016", "a gap of ten seconds and more is 016"},
      {"0000", "0016", "no gap"},
      {"    ", "0016", "a blank gap"},
      {"9999", "0016", "the gap of a run without a time"},
      {"-000", "0001", "the winner by a nose"},
      {"-099", "0006", "the far end of -010 to -099"},
      {"-100", "0016", "a winner by ten seconds lies above \"-099\""},
      {"+000", "0007", "a dead heat for first"},
      {"+005", "0012", "the last single tenth with a band of its own"},
      {"+011", "0014", "+011 to +020"},
      {"+099", "0015", "+021 to +099"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CodeAfter(Factor29TimeGapBand, ExRun().Set(ex::kTimeGap, c.gap)), c.code) << c.rule;
  }
  EXPECT_EQ(CodeOf(Factor29TimeGapBand, Horse({ExRun()}).At(1)), "0016") << "a first run";
  // Record pos - 1 whatever its abnormality code.
  Horse horse({ExRun().Set(ex::kTimeGap, "+010"),
               ExRun().Set(ex::kTimeGap, "-003").Set(ex::kAbnormalityCode, "1"), ExRun()});
  // Skipping the run with the abnormality code would read +010 from the first run and give 0013.
  EXPECT_EQ(CodeOf(Factor29TimeGapBand, horse.At(3)), "0004");
}

// The final section comes before the first furlongs, as in the ratio. Both are texts of three
// characters, so the compiler does not notice a swap.
ExRun Sections(std::string_view track, std::string_view last3f, std::string_view first3f) {
  return ExRun().Track(track).Set(ex::kLast3fTime, last3f).Set(ex::kFirst3fTime, first3f);
}

TEST(AltSlots29To30Test, FinalRatios) {
  struct Case {
    ExRun prev;
    Calculator fn;
    const char* code;
    const char* rule;
  };
  // In the first row 34500 / 350 is 98.57, so f is 99. The limits of the two codings differ: 300
  // per 350 is 85.7, or 86, which the first coding would keep but the second raises to 90. Above
  // 135 the second gives 36, which stays apart from the 35 of a ratio of exactly 135.
  const Case kCases[] = {
      {Sections("10", "345", "350"), Factor29FinalRatio, "109901", "345 per 350 rounds to f = 99"},
      {Sections("23", "345", "   "), Factor29FinalRatio, "000000", "no first three furlongs"},
      {Sections("10", "345", "999"), Factor29FinalRatio, "000000", "first three furlongs 999"},
      {Sections("10", "345", "000"), Factor29FinalRatio, "000000", "first three furlongs 000"},
      {Sections("10", "350", "350"), Factor29FinalRatio, "000000",
       "f = 100 shares the code of no ratio"},
      {Sections("10", "290", "350"), Factor29FinalRatio, "108501", "f below 85 gives 085"},
      {Sections("10", "480", "350"), Factor29FinalRatio, "113501", "f above 135 gives 135"},
      {Sections("10", "173", "200"), Factor29FinalRatio, "108601", "86.5 rounds to the even 86"},
      {Sections("23", "345", "350"), Factor29FinalRatio, "209901", "class A of the run before"},
      {Sections("51", "345", "350"), Factor29FinalRatio, "309901", "steeplechase is class 3"},
      {Sections("1a", "345", "   "), Factor29FinalRatio, kFails,
       "a track code that is no number, read before the first furlongs"},
      {Sections("10", "   ", "350"), Factor29FinalRatio, kFails, "no final section to divide"},
      {Sections("10", "345", "350"), Factor30SurfaceFinalRatio, "1199", "f = 99 as two digits"},
      {Sections("10", "400", "350"), Factor30SurfaceFinalRatio, "1114", "f = 114 keeps \"14\""},
      {Sections("10", "350", "350"), Factor30SurfaceFinalRatio, "0000",
       "f = 100 gives \"00\": the code of no ratio"},
      {Sections("10", "300", "350"), Factor30SurfaceFinalRatio, "1190", "f below 90 gives 90"},
      {Sections("10", "480", "350"), Factor30SurfaceFinalRatio, "1136", "f above 135 gives 36"},
      {Sections("05", "345", "350"), Factor30SurfaceFinalRatio, "1399",
       "class C puts \"00\" to \"09\" with the others"},
      {Sections("23", "345", "999"), Factor30SurfaceFinalRatio, "0000", "no first furlongs"},
  };
  for (const Case& c : kCases) EXPECT_EQ(CodeAfter(c.fn, c.prev), c.code) << c.rule;
  // The two runs have different classes, as a swapped order would not show otherwise.
  EXPECT_EQ(CodeAfter(Factor30SurfaceFinalRatio, Sections("10", "345", "350"), ExRun().Track("49")),
            "2199")
      << "class C of the current run first";
  EXPECT_EQ(CodeOf(Factor29FinalRatio, Horse({ExRun()}).At(1)), "0000001") << "a first run";
  EXPECT_EQ(CodeOf(Factor30SurfaceFinalRatio, Horse({ExRun()}).At(1)), "0000") << "a first run";
}

ExRun Timed(std::string_view track, std::string_view distance, std::string_view run_time,
            std::string_view last3f) {
  return ExRun()
      .Track(track)
      .Set(ex::kDistance, distance)
      .Set(ex::kRunTime, run_time)
      .Set(ex::kLast3fTime, last3f);
}

TEST(AltSlots29To30Test, AgariPaceRatio) {
  struct Case {
    ExRun prev;
    const char* code;
    const char* rule;
  };
  // In the first row the final 600 m take 34.5 s and the 1000 m before them 94.5 - 34.5 = 60.0 s,
  // so the speeds are 17.39 and 16.67 m/s, a ratio of 104.3. In the 1400 row 1000 m take 230 - 30
  // = 200 s, which is 5 m/s against 20.
  const Case kCases[] = {
      {Timed("10", "1600", "1345", "345"), "1104", "AgariKey 6260869 over PaceKey 6000000"},
      {Timed("10", "1600", "1345", "   "), "1000", "no final section: keys of blanks"},
      {Timed("10", "1600", "1345", "000"), "1000", "keys of 0"},
      {Timed("51", "3000", "3000", "999"), "1000",
       "the AgariKey 0720720 of a steeplechase final section of 999"},
      {Timed("10", "1200", "1006", "303"), "1000", "equal keys give 1100, which becomes 1000"},
      {Timed("10", "1600", "3500", "300"), "1000", "a final section 4 times the pace: 1400"},
      {Timed("1a", "1600", "1345", "345"), kFails, "a track code that is no number"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CodeAfter(Factor29AgariPaceRatio, c.prev), c.code) << c.rule;
  }
  EXPECT_EQ(CodeOf(Factor29AgariPaceRatio, Horse({ExRun()}).At(1)), "1000") << "a first run";
}

// A run with laps 0, 1, ... as given and "000" after them.
ExRun Laps(std::string_view distance, std::initializer_list<std::string_view> laps) {
  ExRun r = ExRun().Track("10").Set(ex::kDistance, distance);
  // Clears the 25 laps before the given ones are written. The lap after the last given one must be
  // 000, as that is how LapRatio finds the last.
  for (int k = 0; k < 25; ++k) r.Set(ex::kLapTimes.Element(k, 3), "000");
  int k = 0;
  for (std::string_view lap : laps) r.Set(ex::kLapTimes.Element(k++, 3), lap);
  return r;
}

TEST(AltSlots29To30Test, LapRatios) {
  struct Case {
    ExRun run;
    const char* ratio;
    const char* rule;
  };
  // The same laps at 1300 m and 1400 m show the share: 60 + 0.5 * 120 = 120 makes 126 a ratio of
  // 105, while 60 alone makes it 210. At 1150 m, 69 + 0.25 * 110 = 96.5 goes to 96, and 10500 / 96
  // = 109.4 gives 1109; a first lap of 97 would give 1108.
  const Case kCases[] = {
      {Laps("1200", {"120", "105", "110", "112", "115", "118"}), "1098",
       "the last lap 118 per the first 120"},
      {Laps("1200", {"110", "105", "110"}), "1000", "equal laps: 1100 becomes 1000"},
      {Laps("1200", {"000", "105", "110"}), "1000", "a first lap of 0: no ratio"},
      {Laps("1200", {"100", "105", "080"}), "1090", "1075 to 1090 become 1090"},
      {Laps("1200", {"100", "105", "074"}), "1074", "1074 stands"},
      {Laps("1200", {"100", "105", "091"}), "1091", "1091 stands"},
      {Laps("1150", {"069", "110", "105"}), "1109",
       "1150 m: the first lap and a quarter of the second, 96.5 to the even 96"},
      {Laps("1300", {"060", "120", "126"}), "1105", "1300 m: and half of the second, 120"},
      {Laps("1400", {"060", "120", "126"}), "1210", "1400 m: the first lap alone"},
      {Laps("1200", {"1a0", "105"}), kFails, "a lap that is no number"},
  };
  for (const Case& c : kCases) {
    CalcResult r = LapRatio(c.run.bytes());
    EXPECT_EQ(r ? *r : kFails, c.ratio) << c.rule;
  }
  // Twenty-five laps and none "000": no last lap, no ratio.
  ExRun full = Laps("1200", {});
  // Without a 000 the search for the last lap finds nothing, even though lap 24 holds a time.
  for (int k = 0; k < 25; ++k) full.Set(ex::kLapTimes.Element(k, 3), "110");
  EXPECT_EQ(LapRatio(full.bytes()), "1000");
}

TEST(AltSlots29To30Test, PlaceAndSurfaceLapRatios) {
  struct Case {
    ExRun prev;
    ExRun current;
    Calculator fn;
    const char* code;
    const char* rule;
  };
  // Two laps are enough: the first is the divisor and the second the last, so 118 per 120 gives
  // 1098, 112 per 100 gives 1112 and equal laps give 1000.
  const ExRun lap98 = Laps("1200", {"120", "118"});
  const ExRun lap112 = Laps("1200", {"100", "112"});
  const ExRun lap100 = Laps("1200", {"110", "110"});
  const ExRun turf = ExRun().Track("10");
  // The rows copy the shared runs before setting a placing or a track, which leaves the shared
  // ones as they are for the next row. The 112 run shows where the two codings part: one narrows
  // 1112 to 1110, the other starts at 1115 and keeps it.
  const Case kCases[] = {
      {ExRun(lap98).Set(ex::kFinalPlacing, "05"), turf, Factor29PlaceLapRatio, "0598",
       "the placing and the last two characters of L"},
      {ExRun(lap98).Set(ex::kFinalPlacing, "10"), turf, Factor29PlaceLapRatio, "1098",
       "placings 01 to 10 stand"},
      {ExRun(lap98).Set(ex::kFinalPlacing, "12"), turf, Factor29PlaceLapRatio, "0098",
       "a placing below 10th is 00"},
      {ExRun(lap98).Set(ex::kFinalPlacing, "05"), ExRun().Track("51"), Factor29PlaceLapRatio,
       "0500", "a current run outside 00 to 49 drops the ratio"},
      {ExRun(lap112).Set(ex::kFinalPlacing, "05"), turf, Factor29PlaceLapRatio, "0510",
       "1110 to 1150 become 1110"},
      {ExRun(lap100).Set(ex::kFinalPlacing, "05"), turf, Factor29PlaceLapRatio, "0500",
       "equal laps and no laps share 00"},
      {ExRun(lap98).Track("23"), turf, Factor29SurfaceLapRatio, "121098",
       "classes B of both runs and L"},
      {ExRun(lap98).Track("29"), ExRun().Track("22"), Factor29SurfaceLapRatio, "121098",
       "class B: 22 turf, 29 dirt"},
      {ExRun(lap98).Track("30"), turf, Factor29SurfaceLapRatio, "131098", "class B: 30 is class 3"},
      {ExRun(lap112).Track("23"), turf, Factor29SurfaceLapRatio, "121112", "1112 stands"},
      {Laps("1200", {"100", "120"}).Track("23"), turf, Factor29SurfaceLapRatio, "121115",
       "1115 to 1150 become 1115"},
      {ExRun(lap100).Track("23"), turf, Factor29SurfaceLapRatio, "111000",
       "no lap ratio: 111000 whatever the classes"},
  };
  for (const Case& c : kCases) EXPECT_EQ(CodeAfter(c.fn, c.prev, c.current), c.code) << c.rule;
  // First runs: the current run's own placing, and the one-run code.
  EXPECT_EQ(CodeOf(Factor29PlaceLapRatio, Horse({ExRun(turf).Set(ex::kFinalPlacing, "03")}).At(1)),
            "0300");
  // Its own laps would give 1098, but a first run is answered before a lap is read.
  EXPECT_EQ(CodeOf(Factor29SurfaceLapRatio, Horse({lap98}).At(1)), "111000");
}

TEST(AltSlots29To30Test, BirthMonthSex) {
  struct Case {
    const char* month;
    const char* sex;
    const char* code;
    const char* rule;
  };
  // The month comes first: outside 02 to 06 the sex is not read, so the colt of July and the filly
  // of January share 0100.
  const Case kCases[] = {
      {"03", "1", "0310", "a colt born in March"},
      {"07", "1", "0100", "born in July"},
      {"01", "2", "0100", "born in January"},
      {"02", "2", "0220", "a filly of February"},
      {"06", "3", "0610", "a gelding counts as a colt"},
  };
  for (const Case& c : kCases) {
    ExRun run = ExRun().Set(ex::kBirthMonth, c.month).Set(ex::kSexCode, c.sex);
    EXPECT_EQ(CodeOf(Factor30BirthMonthSex, Horse({run}).At(1)), c.code) << c.rule;
  }
}

TEST(AltSlots29To30Test, SurfaceTimeRatio) {
  // T = 945 tenths, F = 350, the final section 345.
  auto prev = [](std::string_view gap, std::string_view last3f = "345",
                 std::string_view first3f = "350", std::string_view run_time = "1345") {
    return Timed("10", "1600", run_time, last3f)
        .Set(ex::kFirst3fTime, first3f)
        .Set(ex::kTimeGap, gap);
  };
  struct Case {
    ExRun prev;
    const char* code;
    const char* rule;
  };
  // T less the final section is 600, against a w of 590 for a run 5 behind. For a winner w is 945
  // - 350 = 595, and 60000 / 595 = 100.8 goes down to 100. A final section of 500 gives 44500 /
  // 590 = 75.4 and one of 200 gives 74500 / 590 = 126.3, past the two limits of 85 and 110. In
  // 9999 the digits after the first can be read, so the row gets as far as the sign.
  const Case kCases[] = {
      {prev("+005"), "1101", "w = 945 - 5 - 350 = 590; 100 x 600 / 590 = 101.7, rounded down"},
      {prev("-003"), "0000", "a winner's w is T - F: 100.8 gives 100, \"00\""},
      {prev("9999"), "0000", "neither sign: w = 0, v = 100"},
      {prev("+005", "500"), "1185", "v below 85 gives 85"},
      {prev("+005", "200"), "1110", "v above 110 gives 10, as 110 does"},
      {prev("+005", "345", "   ", "    "), "0000",
       "no first three furlongs: no ratio, and nothing else is read"},
      {prev("+005", "345", "000"), "0000", "first three furlongs 000"},
      {prev("    "), kFails, "a blank gap with first furlongs: G is no number"},
      {prev("+005", "345", "350", "1a45"), kFails, "a run time that is no number"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CodeAfter(Factor30SurfaceTimeRatio, c.prev), c.code) << c.rule;
  }
  EXPECT_EQ(CodeAfter(Factor30SurfaceTimeRatio, prev("+005").Track("23"), ExRun().Track("51")),
            "3201")
      << "class A of the current run, then of the run before";
  EXPECT_EQ(CodeAfter(Factor30SurfaceTimeRatio, prev("+005"), ExRun().Track("  ")), kFails)
      << "a current track code that is no number";
  EXPECT_EQ(CodeOf(Factor30SurfaceTimeRatio, Horse({ExRun()}).At(1)), "0000") << "a first run";
}

TEST(AltSlots29To30Test, BreederRate) {
  struct Case {
    const char* breeder;
    int pct;  // the rate of the record "123456"
    const char* code;
    const char* rule;
  };
  // The percentages sit on both sides of the limits 8 and 31. 12345699 finds the record 123456, as
  // its last two characters are not part of the key, while 12300000 finds none and gets the code
  // of a low rate.
  const Case kCases[] = {
      {"12345678", 5, "8", "0 to 8 percent give 8"},
      {"12345678", 9, "9", "9 to 31 stand"},
      {"12345678", 31, "31", ""},
      {"12345678", 32, "32", "above 31 gives 32"},
      {"12345678", 100, "32", ""},
      {"12345699", 20, "20", "the first six characters are the key"},
      {"12300000", 20, "8", "a breeder not in the file"},
      {"        ", 20, "8", "a blank code is not looked up"},
  };
  for (const Case& c : kCases) {
    MasterDir files;
    std::string rate = testing_runs::SixDigitPct(c.pct);
    // The record with a blank key is there for the row with a blank code: a lookup of that code
    // would find it instead of nothing.
    files.Put(MasterFile::kBreederStats,
              MasterRec(MasterFile::kBreederStats, "      ", {{6, "050000"}}) +
                  MasterRec(MasterFile::kBreederStats, "123456", {{6, rate}}));
    ExRun run = ExRun().Set(ex::kBreederCode, c.breeder);
    EXPECT_EQ(CodeOf(Factor30BreederRate, Horse({run}).At(1, files.masters())), c.code) << c.rule;
  }
  MasterDir empty;
  EXPECT_EQ(CodeOf(Factor30BreederRate,
                   Horse({ExRun().Set(ex::kBreederCode, "12345678")}).At(1, empty.masters())),
            "8")
      << "no breeder file: a breeder without a record";
  // Reading a breeder file that is not there must not create one.
  EXPECT_FALSE(empty.Exists("C:\\ORVANPROJECT\\BREEDERSEISEI.dat"));
}

TEST(AltSlots29To30Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor29TimeGapBand", 29},       {"Factor29FinalRatio", 29},
      {"Factor29AgariPaceRatio", 29},    {"Factor29PlaceLapRatio", 29},
      {"Factor29SurfaceLapRatio", 29},   {"Factor30BirthMonthSex", 30},
      {"Factor30SurfaceFinalRatio", 30}, {"Factor30SurfaceTimeRatio", 30},
      {"Factor30BreederRate", 30},
  };
  // The registry is asked by name, so an entry left out of the table or given the wrong factor
  // number shows up here; an alternative must not be marked live.
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
