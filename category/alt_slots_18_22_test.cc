/*
 * Checks each calculator against hand-built runs and small data files, comparing the code, or
 * kFails for no result, with the expected text. Most tests are tables of cases whose last member
 * is a sentence printed on failure. The fixtures hold decoys, such as records under blank or
 * all-zero keys and rides just past a limit, so that a wrong lookup or an off-by-one count changes
 * the code. The last test checks that the registry lists the calculators under the right slots and
 * as not live.
 */
#include "category/alt_slots_18_22.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "category/testing/master_records.h"
#include "category/testing/runs.h"
#include "common/cp932.h"

namespace orvan {
namespace {

using testing_runs::CodeOf;
using testing_runs::ExRun;
using testing_runs::Horse;
using testing_runs::kFails;
using testing_runs::MasterDir;
using testing_runs::MasterRec;
using testing_runs::Ride;
using testing_runs::SixDigitPct;

// Gives the position of an ancestor's number within a run, so that a case can write the number of
// whichever ancestor its calculator reads.
constexpr StoredField SlotNumber(int slot) {
  return ex::AncestorSlot(slot).Inner(ex::kSlotBreedingNumber);
}

TEST(AltSlots18To22Test, BreederAndOwner) {
  MasterDir files;
  // The record under the blank key holds 50 %, which would code as 8. A blank owner is expected to
  // give 0, so looking the blank key up would show.
  files.Put(MasterFile::kOwnerStats,
            MasterRec(MasterFile::kOwnerStats, "      ", {{6, "050000"}}) +
                MasterRec(MasterFile::kOwnerStats, "000111", {{6, "005500"}}) +
                MasterRec(MasterFile::kOwnerStats, "000222", {{6, "009000"}}) +
                MasterRec(MasterFile::kOwnerStats, "000333", {{6, "008999"}}));
  // The blank key is a decoy here too. The real keys have six characters while the cases use
  // eight, so "12345678" must be cut to find "123456".
  files.Put(MasterFile::kBreederStats,
            MasterRec(MasterFile::kBreederStats, "      ", {{6, "050000"}}) +
                MasterRec(MasterFile::kBreederStats, "123456", {{6, "020000"}}) +
                MasterRec(MasterFile::kBreederStats, "654321", {{6, "003000"}}));
  struct Case {
    Calculator fn;
    const char* breeder;
    const char* owner;
    const char* code;
    const char* rule;
  };
  // In the two-digit codes the breeder comes first: 20 % is capped to 8 and the owner's 5.5 %
  // drops to 5, so "12345678" with "000111" gives "85". The pair 9 % and 8.999 % shows that the
  // cap and the dropped fraction meet at 8.
  const Case kCases[] = {
      {Factor18BreederCode, "        ", "000111", "393126", "a horse without a breeder code"},
      {Factor18BreederCode, "00000000", "000111", "00000000", "a code of zeros stands"},
      {Factor18BreederCode, "12345678", "000111", "12345678", "the code as stored"},
      {Factor18BreederOwnerRate, "99999999", "000111", "05",
       "an owner's 5.5 % is 5; a breeder not found 0"},
      {Factor18BreederOwnerRate, "12345678", "000111", "85",
       "a breeder's 20 % is 8; the breeder is keyed by six characters"},
      {Factor18BreederOwnerRate, "65432100", "000222", "38", "9 % and more are 8"},
      {Factor18BreederOwnerRate, "65432100", "000333", "38", "8.999 % is 8 anyway"},
      {Factor18BreederOwnerRate, "        ", "000111", "05",
       "a blank breeder code is not looked up"},
      {Factor18BreederOwnerRate, "12345678", "      ", "80", "nor a blank owner code"},
      {Factor18BreederOwnerRate, "65432100", "000999", "30", "an owner not found"},
  };
  for (const Case& c : kCases) {
    ExRun run = ExRun().Set(ex::kBreederCode, c.breeder).Set(ex::kOwnerCode, c.owner);
    EXPECT_EQ(CodeOf(c.fn, Horse({run}).At(1, files.masters())), c.code) << c.rule;
  }
}

TEST(AltSlots18To22Test, TrainerTable) {
  // The default track "10" is turf, which selects groups 1 and 3 in the filled table below.
  auto run = [](std::string_view trainer, std::string_view track = "10") {
    return ExRun().Set(ex::kTrainerCode, trainer).Track(track);
  };
  // The window's table is never filled: every code gives "000".
  struct Case {
    ExRun run;
    const char* code;
    const char* rule;
  };
  // The trainer and track codes must be parsed even though the table is empty, so malformed ones
  // still fail instead of giving "000".
  const Case kWindow[] = {
      {run("01234"), "000", "any trainer"},
      {run("32767"), "000", "the greatest 16-bit code"},
      {run("32768"), kFails, "a code above 16 bits"},
      {run("0123a"), kFails, "a code that is no number"},
      {run("01234", "1a"), kFails, "a track code that is no number"},
  };
  for (const Case& c : kWindow) {
    EXPECT_EQ(CodeOf(Factor19TrainerTableRate, Horse({c.run}).At(1)), c.code) << c.rule;
  }
  EXPECT_EQ(CodeOf(Factor19TrainerCode, Horse({run("01234")}).At(1)), "01234");

  // Over a filled table the rate is that of the trainer's row.
  TrainerStatsTable table;
  // Makes row 1600 exist, so that the case of a row past the searched range does not pass merely
  // because the row is missing.
  table.rows.resize(1601);
  // The reference stays valid because the vector is not resized again.
  auto& row = table.rows[7];
  row[0] = 1234;
  // Turf adds group 1, 3 placed in 6, to group 3, none in 3. Dirt has 2 placed in 4 from group 2,
  // with group 4 left at zero. Group 7 has 5 in 5, a full 25 before the cap.
  const int32_t kGroup1[] = {1, 1, 1, 1, 1, 1}, kGroup3[] = {0, 0, 0, 1, 1, 1},
                kGroup2[] = {2, 0, 0, 0, 0, 2}, kGroup7[] = {5, 0, 0, 0, 0, 0};
  // The offsets 1, 13, 7 and 37 are the first columns of groups 1, 3, 2 and 7, from 6g - 5.
  for (int k = 0; k < 6; ++k) {
    row[1 + k] = kGroup1[k];
    row[13 + k] = kGroup3[k];
    row[7 + k] = kGroup2[k];
    row[37 + k] = kGroup7[k];
  }
  table.rows[1600][0] = 4321;  // beyond the rows searched
  // One win in one run would code as "200" if this row were searched; "000" shows that the empty
  // row 0 was used.
  table.rows[1600][1] = 1;
  // The trainer's code doubles as his count of wins. 25 x 1311 is 32775, just above 32767, while
  // 25 x 1310 is 32750 and still fits.
  table.rows[9][0] = 1311;
  table.rows[9][1] = 1311;
  table.rows[10][0] = 1310;
  table.rows[10][1] = 1310;
  const Case kFilled[] = {
      {run("01234"), "080", "turf: groups 1 and 3, 3 placed in 9 runs is 8.3 25ths"},
      {run("01234", "23"), "120", "dirt: groups 2 and 4, 2 in 4 is 12.5, to the even 12"},
      {run("01234", "51"), "200", "steeplechase: group 7, 25 capped at 20"},
      {run("04321"), "000", "a row beyond 1500 is not searched: row 0"},
      {run("01310"), "200", "1310 placed runs: 25 x 1310 fits 16 bits"},
      {run("01311"), kFails, "1311 placed runs: the 16-bit product overflows"},
  };
  for (const Case& c : kFilled) {
    CalcResult r = TrainerTableRateCode(table, c.run.bytes());
    // A missing result is turned into kFails, so that codes and failures go through one
    // comparison.
    EXPECT_EQ(r ? *r : kFails, c.code) << c.rule;
  }
}

TEST(AltSlots18To22Test, SireLine) {
  MasterDir files;
  auto stallion = [](std::string_view sire, std::string_view prize) {
    // The prize takes the nine characters from offset 46, where the calculator reads it.
    return MasterRec(MasterFile::kStallions, sire, {{46, prize}});
  };
  // The record under ten zeros has a prize of 50000, which would give "46". The expected "0" shows
  // that an absent sire is not looked up.
  files.Put(MasterFile::kStallions,
            stallion("0000000000", "000050000") + stallion("1100000001", "000050000") +
                stallion("1100000002", "000001000") + stallion("1100000003", "001000000") +
                stallion("1100000004", "000000000"));
  struct Case {
    Calculator fn;
    int slot;
    const char* number;
    const char* code;
    const char* rule;
  };
  // The number "1111201333" equals the first half of a replacement pair, but the code compared is
  // "111111201333", so it stays as it is. The prizes 1000 and 1000000 fix the codes at exact
  // powers of ten: 29 and 59, not 30 and 60.
  const Case kCases[] = {
      {Factor20ThirdDamCode, ex::kThirdDamSlot, "1120133300", "111120133300",
       "\"11\" and the third dam's number, twelve characters"},
      {Factor20ThirdDamCode, ex::kThirdDamSlot, "0000000000", "1100000007",
       "no third dam: \"11000000\" and the horse number"},
      {Factor20ThirdDamCode, ex::kThirdDamSlot, "1111201333", "111111201333",
       "a replacement pair of ten characters never matches the code"},
      {Factor20SireSireCode, ex::kSiresSireSlot, "1120123200", "111120123200",
       "\"11\" and the sire's sire's number"},
      {Factor20SireSireCode, ex::kSiresSireSlot, "0000000000", "1111201232",
       "no sire's sire: one code of its own"},
      {Factor20SirePrizeLog, ex::kSireSlot, "1100000001", "46", "a progeny prize of 50000"},
      {Factor20SirePrizeLog, ex::kSireSlot, "1100000002", "29", "1000: the log code 29"},
      {Factor20SirePrizeLog, ex::kSireSlot, "1100000003", "59", "1000000: the log code 59"},
      {Factor20SirePrizeLog, ex::kSireSlot, "1100000004", "0", "no progeny prize"},
      {Factor20SirePrizeLog, ex::kSireSlot, "1100000009", "0", "a sire not found"},
      {Factor20SirePrizeLog, ex::kSireSlot, "0000000000", "0",
       "a sire of ten zeros is not looked up"},
  };
  for (const Case& c : kCases) {
    // Every case gets a horse number, though only the one without a third dam uses it.
    ExRun run = ExRun().Set(SlotNumber(c.slot), c.number).Set(ex::kHorseNumber, "07");
    EXPECT_EQ(CodeOf(c.fn, Horse({run}).At(1, files.masters())), c.code) << c.rule;
  }
  // The counts guard the tables themselves, since no case can show a pair being applied.
  EXPECT_EQ(ThirdDamReplacements().size(), 4u);
  EXPECT_EQ(SireSireReplacements().size(), 2u);
}

// n rides of the jockey, each placed `arrival`.
std::string Rides(int n, std::string_view arrival, std::string_view category = "7") {
  // File order is what matters to the rates, since they count from the first or the last ride. The
  // one date shared by all the rides plays no part.
  std::string r;
  for (int i = 0; i < n; ++i) r += Ride("20200105", arrival, category);
  return r;
}

TEST(AltSlots18To22Test, JockeyRates) {
  // Each file is built so that a wrong limit changes the code. For 00101 all 800 rides would give
  // 349 top-twos and "04", and 500 rides exactly 1.0 and "01", against the expected "00". For
  // 00103 a 102nd ride would be one more win, 11 in 102, giving "05" instead of "04".
  MasterDir files;
  // 50 top-twos in the first 500 rides, a fifth place, then 299 wins.
  files.PutRides("00101", Rides(50, "01") + Rides(450, "05") + Rides(1, "05") + Rides(299, "01"));
  // 30 rides with a final result, 12 of them first or second, among rides
  // of other data categories that are all wins.
  files.PutRides("00102",
                 Rides(12, "02") + Rides(5, "01", "A") + Rides(18, "04") + Rides(5, "01", "2"));
  // 49 wins, then 101 rides with 10 top-twos.
  files.PutRides("00103", Rides(49, "01") + Rides(10, "01") + Rides(91, "06"));
  // One ride more than the 32767 that a 16-bit count can hold.
  files.PutRides("00104", Rides(32768, "01"));
  // This file lies one folder above the ride files. If the code "../AB" led to it, ten wins in ten
  // would give "10", not the expected "00".
  files.PutFile("C:\\ORVANPROJECT\\AB.dat", Rides(10, "01"));
  struct Case {
    Calculator fn;
    const char* jockey;
    const char* track;
    int runs;  // the horse's run count
    const char* code;
    const char* rule;
  };
  // Jockey 00102 separates the two rates: all his rides give 22 in 40, while those of category 7
  // give 12 in 30. Tracks 29 and 30 stand on either side of the change of cap.
  const Case kCases[] = {
      {Factor20JockeyTop2Rate, "00101", "10", 2, "00",
       "only the first 501 rides: 50 top-twos in 501 is 0.998 tenths"},
      {Factor20JockeyTop2Rate, "00102", "10", 2, "05",
       "every ride counts, whatever its data category: 22 in 40"},
      {Factor20JockeyTop2Rate, "00101", "10", 1, "00", "a horse with a single run"},
      {Factor20JockeyTop2Rate, "00999", "10", 2, "00", "a jockey without a file"},
      {Factor20JockeyTop2Rate, "../AB", "10", 2, "00",
       "a code that could leave the folder names no file"},
      {Factor20JockeyTop2Rate, "00104", "10", 2, kFails, "more rides than 16 bits count"},
      {Factor20JockeyRecentTop2Rate, "00102", "10", 2, "15",
       "data category 7 only: 12 in 30 is 20, capped at 15 on 00 to 29"},
      {Factor20JockeyRecentTop2Rate, "00102", "29", 2, "15", ""},
      {Factor20JockeyRecentTop2Rate, "00102", "30", 2, "10", "capped at 10 elsewhere"},
      {Factor20JockeyRecentTop2Rate, "00103", "10", 2, "04",
       "the last 101 such rides: 10 in 101 is 4.95 fiftieths"},
      {Factor20JockeyRecentTop2Rate, "00102", "10", 1, "00", "a horse with a single run"},
      {Factor20JockeyRecentTop2Rate, "00999", "10", 2, "00", "a jockey without a file"},
      {Factor20JockeyRecentTop2Rate, "00104", "10", 2, kFails, "more rides than 16 bits count"},
  };
  for (const Case& c : kCases) {
    Horse horse;
    // Adds the same run as often as asked, because a horse with exactly one run is coded "00"
    // whatever the jockey's rate.
    for (int i = 0; i < c.runs; ++i)
      horse.Add(ExRun().Track(c.track).Set(ex::kJockeyCode, c.jockey));
    // The masters are null because these rates read only the jockey's file from the folder.
    EXPECT_EQ(CodeOf(c.fn, horse.At(1, nullptr, &files.dir())), c.code) << c.rule;
  }
  // Asking for a jockey without a file must not create one.
  EXPECT_FALSE(files.Exists("C:\\ORVANPROJECT\\KISHUGOTOSETUP\\00999.dat"));
}

TEST(AltSlots18To22Test, SaleCountryAndBirth) {
  struct Case {
    Calculator fn;
    const char* track;
    const char* month;
    const char* sex;
    const char* age;
    const char* price;
    const char* place;  // UTF-8
    const char* code;
    const char* rule;
  };
  // The unsold cases join country and birth part: "51" and "041" give "51041". The sold cases join
  // age and whole logarithm: 12345678 gives 7, hence "17", and 500000 gives 5, hence "25", which
  // becomes "26". In the Factor22ori2 cases a price is set for a horse born abroad to show that
  // the sale is ignored.
  const Case kCases[] = {
      {Factor22SaleCountryCode, "10", "04", "1", " ", "          ", "愛　", "51041",
       "a colt of April, never sold, born in Ireland"},
      {Factor22SaleCountryCode, "10", "03", "2", " ", "0000000000", "米　", "56032",
       "a filly of March born in the United States"},
      {Factor22SaleCountryCode, "23", "06", "3", " ", "          ", "独　", "58061",
       "a gelding counts as a colt; June is the last month with a part"},
      {Factor22SaleCountryCode, "10", "01", "1", " ", "          ", "日高", "00010",
       "another birthplace; a month outside February to June"},
      {Factor22SaleCountryCode, "10", "09", "1", "1", "0012345678", "日高", "17010",
       "a yearling sold for eight digits"},
      {Factor22SaleCountryCode, "10", "09", "1", "1", "0123456789", "日高", "17010",
       "nine digits give 18, which becomes 17"},
      {Factor22SaleCountryCode, "10", "09", "1", "1", "0001000000", "日高", "15010",
       "a price of 1,000,000: ln over ln 10 falls just below 6"},
      {Factor22SaleCountryCode, "10", "09", "1", "2", "0000500000", "日高", "26010",
       "a two-year-old for six digits: 25 becomes 26"},
      {Factor22SaleCountryCode, "51", "04", "1", "1", "0012345678", "日高", "1700",
       "steeplechase: the head and 00"},
      {Factor22SaleCountryCode, "51", "04", "1", " ", "          ", "英　", "5500",
       "steeplechase, never sold"},
      {Factor22SaleCountryCode, "10", "04", "1", "1", "-000000100", "日高", kFails,
       "a price below 0 has no logarithm"},
      {Factor22SaleCountryCode, "1a", "04", "1", " ", "          ", "愛　", kFails,
       "a track code that is no number"},
      {Factor22ori2, "10", "04", "1", "1", "0012345678", "愛　", "041", "flat: the birth part"},
      {Factor22ori2, "51", "04", "1", "1", "0012345678", "仏　", "52",
       "otherwise the country, whatever the sale"},
      {Factor22ori2, "51", "04", "1", " ", "          ", "ＵＳ", "00", "an unknown country"},
      {Factor22ori2, "  ", "04", "1", " ", "          ", "愛　", kFails,
       "a track code that is no number"},
  };
  for (const Case& c : kCases) {
    // The place is padded after the conversion, because the field's width is counted in CP932
    // bytes and not in those of UTF-8.
    std::string place = Utf8ToCp932(c.place);
    place.resize(20, ' ');
    ExRun run = ExRun()
                    .Track(c.track)
                    .Set(ex::kBirthMonth, c.month)
                    .Set(ex::kSexCode, c.sex)
                    .Set(ex::kAgeAtSale, c.age)
                    .Set(ex::kPrice, c.price)
                    .Set(ex::kBirthplace, place);
    EXPECT_EQ(CodeOf(c.fn, Horse({run}).At(1)), c.code) << c.rule;
  }
}

TEST(AltSlots18To22Test, TimeGapTwoBack) {
  // Position n reads record n - 2, so the first three runs carry the values and the last two only
  // make positions 4 and 5 possible. The gap is coded as its number plus 7: -003 gives "0004" and
  // +010 gives "0017".
  Horse horse(
      {ExRun().Set(ex::kTimeGap, "-003").Set(ex::kAbnormalityCode, "1"),
       ExRun().Set(ex::kTimeGap, "+010").Set(ex::kAbnormalityCode, "1"),
       ExRun().Set(ex::kTimeGap, "+000").Set(ex::kArrivalOrder, "02").Set(ex::kMarginCode, "A  "),
       ExRun(), ExRun()});
  EXPECT_EQ(CodeOf(Factor22TimeGapTwoBack, horse.At(1)), "0099") << "a first run";
  EXPECT_EQ(CodeOf(Factor22TimeGapTwoBack, horse.At(2)), "0099") << "a second run";
  EXPECT_EQ(CodeOf(Factor22TimeGapTwoBack, horse.At(3)), "0004")
      << "record 1 at position 3, whatever the abnormality codes";
  EXPECT_EQ(CodeOf(Factor22TimeGapTwoBack, horse.At(4)), "0017") << "+010: 10 + 7";
  EXPECT_EQ(CodeOf(Factor22TimeGapTwoBack, horse.At(5)), "+A  ")
      << "second at +000: \"+\" and the margin code as stored";
}

TEST(AltSlots18To22Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor18BreederCode", 18},    {"Factor18BreederOwnerRate", 18},
      {"Factor19TrainerCode", 19},    {"Factor19TrainerTableRate", 19},
      {"Factor20ThirdDamCode", 20},   {"Factor20SireSireCode", 20},
      {"Factor20JockeyTop2Rate", 20}, {"Factor20JockeyRecentTop2Rate", 20},
      {"Factor20SirePrizeLog", 20},   {"Factor22SaleCountryCode", 22},
      {"Factor22ori2", 22},           {"Factor22TimeGapTwoBack", 22},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // Stops the test on a missing name, since the next checks use the pointer.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
