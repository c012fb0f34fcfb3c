/*
 * Runs the seven factor 23 calculators, and the band digit they share, against hand-worked codes.
 * Most tests build runs field by field, put them in order into a horse and choose a position; the
 * run there is the current one, and those before it are its history. The sire rate test also
 * writes a stallion file and hands its masters to the lookup. Case tables pair inputs with the
 * expected text and a rule that is printed when the case fails. Each test builds its own runs and
 * files, so the tests can run in any order.
 */
#include "category/alt_slot_23.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "category/testing/master_records.h"
#include "category/testing/runs.h"

namespace orvan {
namespace {

using testing_runs::At;
using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;
using testing_runs::MasterDir;
using testing_runs::MasterRec;

// Built from the same slot and inner field as the calculators' own sire lookup, so the tests write
// exactly the bytes that the calculators read.
constexpr StoredField kSire = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);
// Ten characters that begin with the eight digits of the first list row, whose bounds are "1100".
// A match on the beginning alone would put 1600 m in band 1; the whole match finds nothing, falls
// back to "1600" and gives band 2.
constexpr std::string_view kSireNumber = "1120115700";

// The default sire has a number but is on no list, so a case names a sire only when it needs the
// all-zero one.
ExRun SireRun(std::string_view track, std::string_view distance,
              std::string_view sire = kSireNumber) {
  // The horse number matters only to Factor23SireNumber, which appends it when the sire has no
  // number.
  return ExRun()
      .Track(track)
      .Set(ex::kDistance, distance)
      .Set(kSire, sire)
      .Set(ex::kHorseNumber, "07");
}

TEST(AltSlot23Test, SireBandCodes) {
  struct Case {
    ExRun run;
    // Held per case so that one table can drive several calculators.
    Calculator fn;
    std::string code;
    const char* rule;
  };
  // Expected codes are spelled as band digit, the constant "1", then the sire: "21" + s is
  // "211120115700".
  const std::string s(kSireNumber);
  // The cases on tracks outside both ranges use 1600 m on purpose: the lists would answer 2 there,
  // so a 1 shows that they were not asked.
  const Case kCases[] = {
      {SireRun("10", "1600"), Factor23Original, "21" + s,
       "a sire on no list: turf up to 1600 m is band 2"},
      {SireRun("10", "1000"), Factor23Original, "21" + s, "the band starts at the text \"1000\""},
      {SireRun("10", "1700"), Factor23Original, "11" + s, "above the default bound 1600: band 1"},
      {SireRun("10", "0900"), Factor23Original, "11" + s, "\"0900\" sorts below \"1000\": band 1"},
      {SireRun("22", "1600"), Factor23Original, "21" + s, "track text 22 takes the turf lists"},
      {SireRun("09", "1600"), Factor23Original, "11" + s,
       "track text below \"10\": no list, band 1"},
      {SireRun("23", "1600"), Factor23Original, "21" + s, "dirt 23 to 29 takes the dirt lists"},
      {SireRun("30", "1600"), Factor23Original, "11" + s, "track text 30 is neither"},
      {SireRun("51", "1600"), Factor23Original, "11" + s, "a steeplechase run is always band 1"},
      {SireRun("10", "1600"), Factor23SireDistanceBand, "21" + s,
       "the same steps with its own lists"},
      {SireRun("51", "1600", "0000000000"), Factor23Original, "1111201232",
       "a sire without a number: one code on any track"},
      {SireRun("10", "1200", "0000000000"), Factor23SireDistanceBand, "1111201232", "likewise"},
      {SireRun("10", "1600"), Factor23SireNumber, "11" + s, "\"11\" and the sire's number"},
      {SireRun("10", "1600", "0000000000"), Factor23SireNumber,
       "11000000"
       "07",
       "no sire number: \"11000000\" and the horse number"},
      {SireRun("23", "1600"), Factor23TurfSireBand, "2", "the turf digit on a dirt run"},
      {SireRun("51", "1700"), Factor23DirtSireBand, "1", "the dirt digit whatever the track"},
      {SireRun("51", "1600", "0000000000"), Factor23TurfSireBand, "2",
       "the digit alone has no code of its own for a sire without a number"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CodeOf(c.fn, Horse({c.run}).At(1)), c.code) << c.rule;
  }
}

// Calls the digit function directly, because only here can an eight-digit sire be passed that the
// lists really hold.
TEST(AltSlot23Test, SireListsMatchWholeTexts) {
  // A sire whose turf bound is "2500", as the list writes him.
  EXPECT_EQ(SireBandDigit(OriginalSireBounds(), true, "11201417", "2400"), '2');
  EXPECT_EQ(SireBandDigit(OriginalSireBounds(), true, "11201417", "2600"), '1');
  // The same sire as 父馬繁殖番号 holds him, ten characters: on no list.
  EXPECT_EQ(SireBandDigit(OriginalSireBounds(), true, "1120141700", "2400"), '1');
  // The first list that holds a sire decides; the two calculators differ.
  EXPECT_EQ(SireBandDigit(OriginalSireBounds(), true, "11201001", "1150"), '2');
  // 1150 m lies under this sire's turf bound "1200" in the original lists but over the "1100" of
  // these, so the same input gives 2 above and 1 here.
  EXPECT_EQ(SireBandDigit(SireDistanceBandBounds(), true, "11201001", "1150"), '1');
  // An empty bound does not count as a match: the search goes on, finds no other row and keeps
  // "1600", which includes 1600 m itself.
  EXPECT_EQ(SireBandDigit(OriginalSireBounds(), false, "11201001", "1600"),
            '2');  // on no dirt list
}

// The two runs fall on opposite sides of the bound "1600", so a calculator that always read the
// first or the last run would fail one of the two checks.
TEST(AltSlot23Test, BandDigitsCodeTheCurrentRun) {
  Horse horse({SireRun("10", "2000"), SireRun("10", "1600")});
  EXPECT_EQ(CodeOf(Factor23TurfSireBand, horse.At(2)), "2");
  EXPECT_EQ(CodeOf(Factor23TurfSireBand, horse.At(1)), "1");
}

// One run of the history. Both goings are given because the surface class decides which one is
// compared; the first character of the gap decides its sign, or makes it 0 when it is 9.
struct Earlier {
  const char* track;
  const char* turf_going;
  const char* dirt_going;
  const char* gap;
};

// d is the mean gap on the current going (c) minus the mean over the whole surface class (b), the
// going's own runs included. With +004 on going 2 and -002 on going 3, b = (4 - 2) / 2 = 1 and c =
// 4, so d = 3 and the code is "050000". Whole gaps averaged over two runs are exact in float, so
// the cases at 5 and -2 land exactly on the limits.
TEST(AltSlot23Test, GoingTimeShift) {
  struct Case {
    std::vector<Earlier> earlier;
    ExRun current;
    const char* code;
    const char* rule;
  };
  // Each name gives the surface and the going that should be read. The other going field holds a
  // different value, so reading the wrong one changes which runs match, or brings in the rule for
  // going "1".
  const ExRun turf2 = ExRun().Track("10").Set(ex::kTurfGoing, "2").Set(ex::kDirtGoing, "1");
  const ExRun turf1 = ExRun().Track("10").Set(ex::kTurfGoing, "1").Set(ex::kDirtGoing, "2");
  const ExRun dirt3 = ExRun().Track("23").Set(ex::kTurfGoing, "2").Set(ex::kDirtGoing, "3");
  const Case kCases[] = {
      {{}, turf2, "010000", "no earlier runs: both means 0"},
      {{{"10", "2", "1", "+004"}, {"10", "3", "1", "-002"}},
       turf2,
       "050000",
       "c 4 over b 1: d = 3"},
      {{{"10", "2", "1", "+004"}, {"10", "3", "1", "-002"}},
       turf1,
       "010000",
       "the current going \"1\" gives d = 0 whatever the runs"},
      {{{"10", "2", "1", "+005"}, {"10", "3", "1", "+001"}},
       turf2,
       "020000",
       "d = 2 lies below the limit 2.00001"},
      {{{"10", "2", "1", "+011"}, {"10", "3", "1", "+001"}},
       turf2,
       "050000",
       "d = 5 is not above 5"},
      {{{"10", "2", "1", "+012"}, {"10", "3", "1", "+001"}}, turf2, "100000", "d = 5.5"},
      {{{"10", "2", "1", "+001"}, {"10", "3", "1", "+003"}}, turf2, "005000", "d = -1"},
      {{{"10", "2", "1", "+001"}, {"10", "3", "1", "+005"}},
       turf2,
       "005000",
       "d = -2 is the lower end of its band"},
      {{{"10", "2", "1", "+001"}, {"10", "3", "1", "+007"}}, turf2, "001000", "d = -3"},
      {{{"10", "2", "1", "+001"}, {"10", "3", "1", "+013"}}, turf2, "000000", "d = -6"},
      {{{"10", "2", "1", "+002"}, {"10", "3", "1", "-002"}}, turf2, "010000", "b = 0 gives d = 0"},
      {{{"10", "3", "1", "+002"}}, turf2, "010000", "no run on the going: c = 0"},
      {{{"10", "2", "1", "+004"}, {"10", "3", "1", "9999"}},
       turf2,
       "020000",
       "a gap beginning with 9 counts 0 and still counts as a run: b 2, c 4"},
      {{{"23", "2", "1", "+009"}, {"10", "2", "1", "+004"}, {"10", "3", "1", "-002"}},
       turf2,
       "050000",
       "runs of another class are left out"},
      {{{"22", "2", "1", "+004"}, {"25", "2", "1", "+009"}, {"10", "3", "1", "-002"}},
       turf2,
       "050000",
       "track text 22 is turf, 25 steeplechase"},
      {{{"24", "1", "3", "+004"}, {"23", "3", "1", "-002"}},
       dirt3,
       "050000",
       "dirt runs are matched on the dirt going"},
      {{{"10", "2", "1", "+0x4"}, {"10", "3", "1", "-002"}},
       turf2,
       "010000",
       "a gap is read leniently and never fails: \"+0x4\" counts 0, so c = 0 and d = 0"},
      // Gaps read leniently may carry decimals, which put d next to the limits.
      {{{"10", "2", "1", "+4.0"}, {"10", "3", "1", "-.01"}},
       turf2,
       "050000",
       "d = 2.005 lies above 2.00001"},
      {{{"10", "2", "1", "+.01"}, {"10", "3", "1", "+.00"}},
       turf2,
       "020000",
       "d = 0.005 lies above 0.00001"},
      {{{"10", "2", "1", "+.01"}, {"10", "3", "1", "+.02"}},
       turf2,
       "005000",
       "d = -0.005 lies below -0.00001"},
      {{{"10", "2", "1", "-.01"}, {"10", "3", "1", "+4.0"}},
       turf2,
       "001000",
       "d = -2.005 lies below -2.0001"},
  };
  for (const Case& c : kCases) {
    Horse horse;
    for (const Earlier& e : c.earlier) {
      horse.Add(ExRun()
                    .Track(e.track)
                    .Set(ex::kTurfGoing, e.turf_going)
                    .Set(ex::kDirtGoing, e.dirt_going)
                    .Set(ex::kTimeGap, e.gap));
    }
    // The current run goes in last, because only runs at lower positions are averaged. It needs no
    // gap: its own is not read.
    horse.Add(c.current);
    // Positions count from 1, so the current run stands one past the number of earlier runs; with
    // no history that is position 1 and the averaging loop does not run.
    EXPECT_EQ(CodeOf(Factor23GoingTimeShift, horse.At(static_cast<int32_t>(c.earlier.size()) + 1)),
              c.code)
        << c.rule;
  }
}

TEST(AltSlot23Test, GoingSireRate) {
  struct Case {
    const char* track;
    const char* turf_going;
    const char* dirt_going;
    // Groups count from 1 and take six characters each from offset 82, so group 8 is stored at 82
    // + 42 = 124.
    int group;  // the going group whose rate the sire's record holds; 0: no record
    int pct;
    const char* code;
    const char* rule;
  };
  // The code is the going digit followed by the percent, then compared as a number: going 1 with
  // 25 percent is 125, which lies in 110 to 130 and becomes "18", while 3 percent on going 2 stays
  // "23". The unused going usually differs from the used one, so a mix-up would show in the first
  // digit.
  const Case kCases[] = {
      {"10", "0", "3", 8, 35, "135", "turf going \"0\" is going 1: digit 1, group 8"},
      {"10", "1", "3", 8, 9, "18", "\"19\" becomes \"18\""},
      {"10", "1", "3", 8, 25, "18", "110 to 130 become \"18\""},
      {"10", "1", "3", 8, 10, "18", "the lower end, 110"},
      {"10", "1", "3", 8, 30, "18", "the upper end, 130"},
      {"10", "1", "3", 8, 31, "131", "131 stands"},
      {"10", "1", "3", 8, 100, "1100", "a rate of 100 percent stands"},
      {"10", "2", "3", 9, 3, "23", "going 2, group 9"},
      {"10", "2", "3", 9, 9, "28", "\"29\" becomes \"28\""},
      {"22", "3", "1", 10, 20, "38", "track 22 is turf: going 3 is group 10, 120 becomes 38"},
      {"10", "4", "3", 11, 50, "450", "going 4, group 11"},
      {"10", "5", "3", 8, 35, "10", "a going text of 5 keeps \"10\""},
      {"10", " ", "3", 8, 35, "10", "a blank going keeps \"10\""},
      {"23", "1", "3", 14, 40, "340", "dirt takes the dirt going and groups 12 to 15"},
      {"49", "1", "4", 15, 22, "48", "track 49 is dirt: 422 becomes 48"},
      {"51", "4", "1", 19, 45, "445", "steeplechase takes the turf going and groups 16 to 19"},
      {"10", "1", "3", 0, 0, "10", "a sire not in the file keeps \"10\""},
      {"5a", "1", "3", 8, 35, kFails, "a found sire on a track code that is no number"},
      {"5a", "1", "3", 0, 0, "10", "the track code is read only once the sire is found"},
  };
  for (const Case& c : kCases) {
    MasterDir files;
    std::string rate = testing_runs::SixDigitPct(c.pct);
    // Another stallion is always written first, so group 0 tests a sire absent from an existing
    // file, and the other cases must find theirs behind a different record.
    files.Put(MasterFile::kStallions,
              MasterRec(MasterFile::kStallions, "0000000001") +
                  (c.group == 0 ? ""
                                : MasterRec(MasterFile::kStallions, kSireNumber,
                                            {{82 + 6 * (c.group - 1), rate}})));
    ExRun run = SireRun(c.track, "1600")
                    .Set(ex::kTurfGoing, c.turf_going)
                    .Set(ex::kDirtGoing, c.dirt_going);
    EXPECT_EQ(CodeOf(Factor23GoingSireRate, Horse({run}).At(1, files.masters())), c.code) << c.rule;
  }
  // A sire without a number is not looked up, even when the file holds him.
  MasterDir files;
  files.Put(MasterFile::kStallions,
            MasterRec(MasterFile::kStallions, "0000000000", {{82, "050000"}}));
  EXPECT_EQ(CodeOf(Factor23GoingSireRate,
                   Horse({SireRun("10", "1600", "0000000000").Set(ex::kTurfGoing, "1")})
                       .At(1, files.masters())),
            "10");
  // No stallion file: the default, and no file is made.
  MasterDir empty;
  // A failed lookup would give kFails; "10" shows that a missing file is treated like a sire who
  // is not in it.
  EXPECT_EQ(CodeOf(Factor23GoingSireRate,
                   Horse({SireRun("10", "1600").Set(ex::kTurfGoing, "1")}).At(1, empty.masters())),
            "10");
  // The lookup must only read: opening the file in a mode that creates it would still give "10"
  // but fail here.
  EXPECT_FALSE(empty.Exists("C:\\ORVANPROJECT\\OPTION1N\\STALLION.dat"));
}

TEST(AltSlot23Test, InTheRegistryAsAlternatives) {
  // Written out by hand, so a calculator added to the slot's table is not checked until its name
  // is added here.
  const std::pair<const char*, int> kNames[] = {
      {"Factor23Original", 23},      {"Factor23SireDistanceBand", 23},
      {"Factor23SireNumber", 23},    {"Factor23TurfSireBand", 23},
      {"Factor23DirtSireBand", 23},  {"Factor23GoingTimeShift", 23},
      {"Factor23GoingSireRate", 23},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // Stops the test on a missing name, since the checks below dereference the pointer.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
