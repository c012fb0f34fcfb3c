/*
 * Drives each of the eight calculators through a table of cases, one test per slot, and compares
 * the text code it returns. The helpers build fixed-length statistics records in memory; CheckAll
 * writes them as the master file of a fresh directory, runs the calculator on copies of one run
 * and also checks whether the file was noted as missing. Rows name only the fields they turn on,
 * so the expected codes also lean on the defaults of TestRun. The last two tests cover a master
 * that cannot be read and the slot registry.
 */
#include "category/master_stats_calculators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "category/calculator_testing.h"
#include "category/master_files.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

constexpr std::nullopt_t kFails = std::nullopt;
// Marks a row whose master file is not created at all. An empty string would be something else: a
// file that exists and holds no record.
constexpr std::string_view kMissing = "(missing)";

// A statistics record: the key, the given fields, blanks elsewhere, CR LF.
std::string Stats(size_t length, std::string_view key, std::vector<RunField> fields = {}) {
  // Fields a row leaves out stay blank and read as 0, so a calculator that picks the wrong column
  // usually ends in a different code.
  std::string r(length, ' ');
  r.replace(0, key.size(), key);
  // Overwrites as many characters as the text has, so the record keeps its length; a text shorter
  // than its field leaves blanks behind it.
  for (const RunField& f : fields) r.replace(f.field.offset, f.text.size(), f.text);
  // The line end lies inside the given length, so records joined as in turf("008000") +
  // turf("020000") each start at a multiple of that length.
  r.replace(length - 2, 2, "\r\n");
  return r;
}
std::string Person(std::string_view key, std::vector<RunField> f = {}) {
  return Stats(121, key, std::move(f));
}
// The last group rate, HorseGroupRate(25), starts at 70 + 6 * 24 = 214 and ends before 220, clear
// of the CR LF at 226.
std::string Horse(std::string_view key, std::vector<RunField> f = {}) {
  return Stats(228, key, std::move(f));
}
std::string Sire(std::string_view key, std::vector<RunField> f = {}) {
  return Stats(402, key, std::move(f));
}

// One row: the rule it shows, the current run's fields, its position, the
// master file's bytes (kMissing: no file) and the code.
struct Case {
  const char* rule;
  std::vector<RunField> run;
  // Counted from 1. CheckAll makes exactly this many runs, so the current run is the last one.
  int32_t pos;
  std::string master;
  // nullopt expects the calculator to fail, which is not the same as returning its default code.
  std::optional<std::string> code;
};

void CheckAll(Calculator fn, MasterFile file, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new directory and a new MasterFiles for each row keep one row's file, and what was read or
    // noted as missing, out of the next.
    TempDir tmp;
    std::filesystem::create_directory(tmp.P("OPTION1N"));
    DataDir dir(tmp.path(), FileSystem::Default());
    const std::string path = dir.Path(MasterFileDefOf(file).path);
    // Put takes a path relative to the temporary directory, so the directory's own path and the
    // separator after it (the + 1) are cut off.
    if (c.master != kMissing) tmp.Put(path.substr(tmp.path().size() + 1), c.master);
    MasterFiles masters(&dir);
    // The runs are equal, so a row's fields hold for earlier runs too; only the position tells
    // them apart.
    std::vector<std::string> runs(static_cast<size_t>(c.pos), TestRun(c.run));
    EXPECT_EQ(Calc(fn, runs, c.pos, &masters), c.code) << c.rule;
    // The file is noted as missing only if it was asked for, so a kMissing row must keep a key
    // that stands for somebody.
    EXPECT_EQ(masters.missing().size(), c.master == kMissing ? 1u : 0u) << c.rule;
  }
}

// These three must match the keys that TestRun() gives a run by default: rows without run fields
// expect their record to be found.
const std::string kJockey = "01234";
const std::string kHorse = "2017100001";
const std::string kSire = "1234567890";

TEST(MasterStatsTest, Slot7JockeyRateCode) {
  auto turf = [](std::string_view rate) {
    return Person(kJockey, {{stats::kPersonTurfRate, rate}});
  };
  // The code is "1" followed by the rate code, which is held to 9: 011999 / 4000 = 2 gives "12",
  // and 100000 / 4000 = 25 gives "19". The default "11" differs from the "10" of a found rate of
  // 0, so the two can be told apart here. The nobody rows store a record under that very key with
  // rate 1; a lookup would show as "19".
  CheckAll(JockeyRateCode, MasterFile::kJockeyStats,
           {
               {"missing file: default", {}, 1, std::string(kMissing), "11"},
               {"jockey not in the file: default", {}, 1, Person("09999"), "11"},
               {"key 00000 is nobody, not looked up",
                {{ex::kJockeyCode, "00000"}},
                1,
                Person("00000", {{stats::kPersonTurfRate, "100000"}}),
                "11"},
               {"blank key is nobody",
                {{ex::kJockeyCode, "     "}},
                1,
                Person("     ", {{stats::kPersonTurfRate, "100000"}}),
                "11"},
               {"rate 0", {}, 1, turf("000000"), "10"},
               {"blank rate reads 0", {}, 1, turf("      "), "10"},
               {"1 in 25 is stored below 4000: 0", {}, 1, turf("003999"), "10"},
               {"3 in 25: 2", {}, 1, turf("011999"), "12"},
               {"0.36 and more: 19", {}, 1, turf("036000"), "19"},
               {"a rate of 1 is 125, read as 19", {}, 1, turf("100000"), "19"},
               {"the first equal key wins", {}, 1, turf("008000") + turf("020000"), "12"},
               {"dirt up to track 29",
                {{ex::kTrackCode, "29"}},
                1,
                Person(kJockey,
                       {{stats::kPersonTurfRate, "000000"}, {stats::kPersonDirtRate, "020000"}}),
                "15"},
               {"steeplechase from 30",
                {{ex::kTrackCode, "30"}},
                1,
                Person(kJockey,
                       {{stats::kPersonDirtRate, "000000"}, {stats::kPersonSteepleRate, "020000"}}),
                "15"},
           });
}

TEST(MasterStatsTest, Slot8HorseRateCode) {
  // The rate code stands without a prefix: 012000 / 4000 = 3. In the ten-zeros row the stored rate
  // is blank and would read "0", so "10" shows that the record was not used. The last two rows fix
  // the steeplechase border between tracks 49 and 50.
  CheckAll(
      HorseRateCode, MasterFile::kHorseRates,
      {
          {"missing file", {}, 1, std::string(kMissing), "10"},
          {"not found", {}, 1, Horse("2017100002"), "10"},
          {"ten zeros is nobody",
           {{ex::kPedigreeNumber, "0000000000"}},
           1,
           Horse("0000000000"),
           "10"},
          {"rate code alone", {}, 1, Horse(kHorse, {{stats::kHorseTop3Rate, "012000"}}), "3"},
          {"rate code 10 looks like the default",
           {},
           1,
           Horse(kHorse, {{stats::kHorseTop3Rate, "040000"}}),
           "10"},
          {"track 49 takes the overall rate",
           {{ex::kTrackCode, "49"}},
           1,
           Horse(kHorse, {{stats::kHorseTop3Rate, "000000"}, {stats::HorseGroupRate(7), "100000"}}),
           "0"},
          {"track 50 takes group 7",
           {{ex::kTrackCode, "50"}},
           1,
           Horse(kHorse, {{stats::kHorseTop3Rate, "000000"}, {stats::HorseGroupRate(7), "100000"}}),
           "25"},
      });
}

TEST(MasterStatsTest, Slot13SireEarningsLog) {
  // The default has two characters, "00", and a prize of 0 gives the same. The last row sets a
  // steeplechase track but fills only the flat earned prize, so "80" shows that the track plays no
  // part.
  CheckAll(
      SireEarningsLog, MasterFile::kStallions,
      {
          {"missing file", {}, 1, std::string(kMissing), "00"},
          {"ten blanks is nobody", {{kTestSireNumber, "          "}}, 1, Sire("          "), "00"},
          {"earned prize 0",
           {},
           1,
           Sire(kSire, {{stats::kSireFlatEarnedPrize, "000000000"}}),
           "00"},
          {"blank earned prize", {}, 1, Sire(kSire), "00"},
          {"log code, no clipping",
           {},
           1,
           Sire(kSire, {{stats::kSireFlatEarnedPrize, "000001000"}}),
           "29"},
          {"no surface split",
           {{ex::kTrackCode, "51"}},
           1,
           Sire(kSire, {{stats::kSireFlatEarnedPrize, "100000000"}}),
           "80"},
      });
}

TEST(MasterStatsTest, Slot16GoingSireRateCode) {
  std::vector<RunField> rates;
  const char* kRates[] = {"",       "",       "",       "",       "",       "",       "",
                          "100000", "004000", "008000", "012000", "016000", "020000", "024000",
                          "028000", "032000", "036000", "040000", "044000", "048000"};
  // Indexed by the group number itself, hence the seven empty entries in front. Group 7 is set to
  // rate code 25, outside the g - 7 pattern, so reading it by mistake would stand out.
  for (int g = 7; g <= 19; ++g) rates.push_back({stats::SireGroupRate(g), kRates[g]});
  const std::string sire = Sire(kSire, rates);  // group g has rate code g - 7
  // The code is the going digit followed by the rate code: dirt going 2 is group 13, rate code 6,
  // so "26"; steeplechase going 3 is group 18, rate code 11, so "311", with no upper limit of 9.
  // Those two rows give the other surface's going a different value: taking the turf going on dirt
  // would lead to group 12 and "15".
  CheckAll(GoingSireRateCode, MasterFile::kStallions,
           {
               {"missing file", {}, 1, std::string(kMissing), "10"},
               {"nobody", {{kTestSireNumber, "0000000000"}}, 1, sire, "10"},
               {"turf going 1: group 8", {}, 1, sire, "11"},
               {"going 0 codes like going 1", {{ex::kTurfGoing, "0"}}, 1, sire, "11"},
               {"turf going 4: group 11", {{ex::kTurfGoing, "4"}}, 1, sire, "44"},
               {"blank going: default even when found", {{ex::kTurfGoing, " "}}, 1, sire, "10"},
               {"dirt reads the dirt going: groups 12-15",
                {{ex::kTrackCode, "49"}, {ex::kTurfGoing, "1"}, {ex::kDirtGoing, "2"}},
                1,
                sire,
                "26"},
               {"steeplechase reads the turf going: groups 16-19",
                {{ex::kTrackCode, "51"}, {ex::kTurfGoing, "3"}, {ex::kDirtGoing, "1"}},
                1,
                sire,
                "311"},
           });
}

TEST(MasterStatsTest, Slot19TrainerRateCode) {
  auto turf = [](std::string_view rate) {
    return Person("05678", {{stats::kPersonTurfRate, rate}});
  };
  // Built like the jockey code, but the rate code is held to 10 instead of 9, so 040000 and 100000
  // both give "110". The steeplechase border also differs: it lies between tracks 49 and 50, not
  // 29 and 30. A found rate of 0 cannot be told from the default.
  CheckAll(TrainerRateCode, MasterFile::kTrainerStats,
           {
               {"missing file", {}, 1, std::string(kMissing), "10"},
               {"rate 0 looks like the default", {}, 1, turf("000000"), "10"},
               {"below 0.4", {}, 1, turf("036000"), "19"},
               {"0.4 and more: 110", {}, 1, turf("040000"), "110"},
               {"a rate of 1: 110", {}, 1, turf("100000"), "110"},
               {"dirt up to track 49",
                {{ex::kTrackCode, "49"}},
                1,
                Person("05678", {{stats::kPersonDirtRate, "020000"}}),
                "15"},
               {"steeplechase from 50",
                {{ex::kTrackCode, "50"}},
                1,
                Person("05678", {{stats::kPersonSteepleRate, "020000"}}),
                "15"},
           });
}

TEST(MasterStatsTest, Slot20SirePrizePerStartLog) {
  auto flat = [](std::string_view prize, std::string_view starts) {
    return Sire(kSire, {{stats::kSireFlatMainPrize, prize}, {stats::kSireStarts, starts}});
  };
  // Prize is divided by starts before the log code is taken: 5000 / 5 = 1000 gives 29. Limits
  // apply afterwards: log codes 1 to 24 rise to 25 and those above 46 drop to 46, while 0 and
  // negative ones pass, as 1 / 2 = 0.5 does with -4. In the last row the flat fields would give
  // 29, so "40" proves that the jump pair was read.
  CheckAll(SirePrizePerStartLog, MasterFile::kStallions,
           {
               {"missing file", {}, 1, std::string(kMissing), "0"},
               {"nobody", {{kTestSireNumber, "0000000000"}}, 1, flat("000001000", "000001"), "0"},
               {"no starts", {}, 1, flat("000001000", "000000"), "0"},
               {"no prize", {}, 1, flat("000000000", "000005"), "0"},
               {"1000 per start: 29", {}, 1, flat("000005000", "000005"), "29"},
               {"1 to 24 read 25", {}, 1, flat("000000010", "000001"), "25"},
               {"log code 0 stays", {}, 1, flat("000000001", "000001"), "0"},
               {"below 0 stays", {}, 1, flat("000000001", "000002"), "-4"},
               {"above 46 reads 46", {}, 1, flat("000100000", "000001"), "46"},
               {"track 29 is flat", {{ex::kTrackCode, "29"}}, 1, flat("000001000", "000001"), "29"},
               {"steeplechase from 30: jump prize and starts",
                {{ex::kTrackCode, "30"}},
                1,
                Sire(kSire, {{stats::kSireFlatMainPrize, "000001000"},
                             {stats::kSireStarts, "000001"},
                             {stats::kSireJumpMainPrize, "000010000"},
                             {stats::kSireSteepleStarts, "000001"}}),
                "40"},
           });
}

TEST(MasterStatsTest, Slot23DistanceSireRateCode) {
  std::vector<RunField> rates;
  // Group g holds rate code g - 18 (group 7: 5; 20-25: 2 to 7), group 22 none.
  rates.push_back({stats::SireGroupRate(7), "020000"});
  // Indexed by g - 20. Group 25 holds 040000, rate code 10, so that the longest dirt band
  // exercises the limit of 9.
  const char* kRates[] = {"008000", "012000", "000000", "020000", "024000", "040000"};
  for (int g = 20; g <= 25; ++g) rates.push_back({stats::SireGroupRate(g), kRates[g - 20]});
  const std::string sire = Sire(kSire, rates);
  auto run = [](std::string_view track, std::string_view distance) {
    return std::vector<RunField>{{ex::kTrackCode, track}, {ex::kDistance, distance}};
  };
  // The code is the distance band (1 to 3) followed by the rate code, held to 9: turf 1601 is band
  // 2, group 21, rate code 3, so "23". A rate code of 0 gives "10" in whatever band, as the rows
  // for bands 2 and 3 show. Distances 1600, 1601, 2200 and 2201 pin both band borders.
  CheckAll(DistanceSireRateCode, MasterFile::kStallions,
           {
               {"missing file", {}, 1, std::string(kMissing), "10"},
               {"nobody", {{kTestSireNumber, "          "}}, 1, sire, "10"},
               {"turf up to 1600: group 20", run("11", "1600"), 1, sire, "12"},
               {"turf 1601 to 2200: group 21", run("22", "1601"), 1, sire, "23"},
               {"turf longer, rate code 0: 10", run("11", "2201"), 1, sire, "10"},
               {"dirt up to 1600: group 23", run("23", "1200"), 1, sire, "15"},
               {"dirt 1601 to 2200: group 24", run("49", "2200"), 1, sire, "26"},
               {"dirt longer, rate code 10: band digit and 9", run("24", "2400"), 1, sire, "39"},
               {"steeplechase: group 7, band 1, any distance", run("51", "3000"), 1, sire, "15"},
               {"rate code 0 in band 2 reads 10", run("11", "1800"), 1,
                Sire(kSire, {{stats::SireGroupRate(21), "000000"}}), "10"},
               {"rate code 12 in band 1 reads 19", run("11", "1000"), 1,
                Sire(kSire, {{stats::SireGroupRate(20), "048000"}}), "19"},
               {"a distance that is no number fails", run("11", "abcd"), 1, sire, kFails},
           });
}

TEST(MasterStatsTest, Slot30HorsePrizePerStartLog) {
  auto flat = [](std::string_view prize, std::string_view starts) {
    return Horse(kHorse, {{stats::kHorseFlatPrize, prize}, {stats::kHorseStarts, starts}});
  };
  auto jump = [](std::string_view prize, std::string_view starts) {
    return Horse(kHorse, {{stats::kHorseJumpPrize, prize}, {stats::kHorseSteepleStarts, starts}});
  };
  const std::vector<RunField> steeple = {{ex::kTrackCode, "51"}};
  // A found horse without prize or starts gets its position, held to 19; on steeplechase a
  // position below 3 also becomes 19. A missing file gives "10" instead, whatever the surface.
  // Negative log codes have 100 added, so -4 reads 96. The limit of 53 belongs to steeplechase
  // alone: the same 400000 per start stays 56 on track 49.
  CheckAll(HorsePrizePerStartLog, MasterFile::kHorseRates,
           {
               {"missing file", {}, 2, std::string(kMissing), "10"},
               {"missing file on steeplechase", steeple, 2, std::string(kMissing), "10"},
               {"no prize at 2: the position", {}, 2, flat("000000000", "000003"), "2"},
               {"no starts at 3", {}, 3, flat("000001000", "000000"), "3"},
               {"no prize at 2 on steeplechase: below 3 reads 19", steeple, 2,
                jump("000000000", "000001"), "19"},
               {"no prize at 3 on steeplechase", steeple, 3, jump("000000000", "000001"), "3"},
               {"no prize at 25: 19", {}, 25, flat("000000000", "000001"), "19"},
               {"log code 35", {}, 1, flat("000003200", "000001"), "35"},
               {"log code -4 reads 96", {}, 1, flat("000000001", "000002"), "96"},
               {"steeplechase above 53 reads 53", steeple, 1, jump("000400000", "000001"), "53"},
               {"track 49 is flat", {{ex::kTrackCode, "49"}}, 1, flat("000400000", "000001"), "56"},
           });
}

// A directory under the file's name makes the read fail without the file being missing. That must
// fail the calculator and be recorded in failures(), where a missing file would quietly give the
// default "11".
TEST(MasterStatsTest, UnreadableMasterFailsTheCalculator) {
  TempDir tmp;
  DataDir dir(tmp.path(), FileSystem::Default());
  std::filesystem::create_directory(tmp.P("KISHUSEISEI.dat"));  // exists, cannot be read
  MasterFiles masters(&dir);
  EXPECT_EQ(Calc(JockeyRateCode, {TestRun()}, 1, &masters), kFails);
  EXPECT_EQ(masters.failures().size(), 1u);
  // A key that stands for nobody needs no file.
  EXPECT_EQ(Calc(JockeyRateCode, {TestRun({{ex::kJockeyCode, "00000"}})}, 1, &masters), "11");
}

TEST(MasterStatsTest, RegistryListsTheEightLiveCalculators) {
  EXPECT_EQ(MasterStatsCalculators().size(), 8u);
  for (const CalculatorInfo& c : MasterStatsCalculators()) {
    // ASSERT rather than EXPECT, because the next line dereferences the result. Together they
    // check that the list and the slot lookup name the same function.
    ASSERT_NE(LiveCalculator(c.slot), nullptr) << c.name;
    EXPECT_EQ(LiveCalculator(c.slot)->fn, c.fn) << c.name;
  }
}

}  // namespace
}  // namespace orvan
