/*
 * Checks each calculator against small tables of made-up runs and the code expected for them. The
 * digit tests build a horse from earlier, current and later runs and ask for the code at the
 * current position. The rate and trainer tests write master records into a MasterDir first and
 * then code a horse with one run against them. The rates are chosen so that the code tells which
 * file, record and field was read. The last test looks the calculators up by name in the registry.
 */
#include "category/alt_slot_17.h"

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
using testing_runs::SixDigitPct;

// The same nested field that the calculators cut the sire number from, so that a number set here
// is the key they look up.
constexpr StoredField kSire = ex::AncestorSlot(ex::kSireSlot).Inner(ex::kSlotBreedingNumber);

// The three fields that the digit calculators take from an earlier run. They are plain texts so
// that a case can also hold blanks or a track such as "1a".
struct R {
  const char* track;
  const char* distance;
  const char* arrival;
};

// The race symbol is the same for every run. It shows up only in the steeplechase code of the
// top-two digits, where "A01" and the closing 0 give "A010".
ExRun RunOf(const R& r) {
  return ExRun()
      .Track(r.track)
      .Set(ex::kDistance, r.distance)
      .Set(ex::kArrivalOrder, r.arrival)
      .Set(ex::kRaceSymbolCode, "A01");
}

TEST(AltSlot17Test, EarlierRunDigits) {
  struct Case {
    Calculator fn;
    // Oldest first; these become records 1 to n, and the current run becomes record n + 1.
    std::vector<R> earlier;
    R current;
    // Later runs never enter a tally. They only raise the run count, which separates the first of
    // several runs from a horse's single run.
    int later;  // runs after the current one
    const char* code;
    // Printed when the expectation fails, to tell the rows of the table apart.
    const char* rule;
  };
  // The usual current run, and the filler for later runs. Its fifth place is no hit for either
  // kind of finish, so where it is the current run the digits come from the earlier ones.
  const R turf{"10", "1600", "05"};
  // The rows sit on the edges of the rules: halves that round to even, the caps, track "22", 1600
  // m on both surfaces, and first against single runs. For example, one hit in four is 2.5 tenths
  // and gives 2, while three in four is 7.5 and gives 8.
  const Case kCases[] = {
      // Top-two digits.
      {Factor17SurfaceTopTwoDigits,
       {{"10", "1600", "02"}, {"10", "1600", "05"}, {"10", "1600", "05"}, {"10", "1600", "05"}},
       turf,
       0,
       "021",
       "1 of 4 turf runs: 2.5 to the even 2; no dirt run, class 1"},
      {Factor17SurfaceTopTwoDigits,
       {{"10", "1600", "02"}, {"10", "1600", "01"}, {"10", "1600", "05"}, {"10", "1600", "05"}},
       turf,
       0,
       "051",
       "2 of 4: 5"},
      {Factor17SurfaceTopTwoDigits,
       {{"10", "1600", "01"}, {"10", "1600", "01"}},
       turf,
       0,
       "051",
       "the tenths are capped at 5"},
      {Factor17SurfaceTopTwoDigits,
       {{"23", "1600", "01"}, {"10", "1600", "03"}},
       turf,
       0,
       "003",
       "a dirt digit of 5 is class 3; a third place is no top-two"},
      {Factor17SurfaceTopTwoDigits,
       {{"22", "1600", "01"}},
       turf,
       0,
       "001",
       "track text 22 counts for neither surface"},
      {Factor17SurfaceTopTwoDigits,
       {{"49", "1600", "01"}, {"10", "1600", "01"}},
       {"22", "1600", "05"},
       0,
       "053",
       "a run at 22 is coded by its dirt digit"},
      {Factor17SurfaceTopTwoDigits,
       {{"10", "1600", "01"}},
       {"51", "3000", "05"},
       0,
       "A010",
       "a steeplechase run: its race symbol and 0"},
      {Factor17SurfaceTopTwoDigits,
       {},
       {"10", "1600", "02"},
       2,
       "051",
       "a first run sets its own surface from its own finish"},
      {Factor17SurfaceTopTwoDigits, {}, {"23", "1600", "01"}, 1, "051", "on dirt too"},
      {Factor17SurfaceTopTwoDigits,
       {},
       {"10", "1600", "02"},
       0,
       "001",
       "a horse with a single run has 0 everywhere"},
      // Top-three digits.
      {Factor17SurfaceTopThreeDigits,
       {{"10", "1600", "03"}, {"10", "1600", "01"}, {"10", "1600", "02"}, {"10", "1600", "05"}},
       turf,
       0,
       "80",
       "3 of 4: 7.5 to the even 8"},
      {Factor17SurfaceTopThreeDigits,
       {{"10", "1600", "03"}, {"51", "3000", "01"}},
       {"51", "3000", "05"},
       0,
       "909",
       "steeplechase: turf, dirt and the other digit, capped at 9"},
      {Factor17SurfaceTopThreeDigits,
       {{"10", "1600", "03"}, {"23", "1600", "09"}},
       {"22", "1600", "05"},
       0,
       "09",
       "a run at 22: dirt first"},
      {Factor17SurfaceTopThreeDigits, {}, {"10", "1600", "02"}, 2, "90", "a first run: 9"},
      {Factor17SurfaceTopThreeDigits, {}, {"10", "1600", "02"}, 0, "00", "a single run: 0"},
      // Distance digits.
      {Factor17DistanceTopThreeDigits,
       {{"10", "1600", "03"}, {"10", "1800", "05"}},
       turf,
       0,
       "90",
       "turf 1600 m is short: short before long"},
      {Factor17DistanceTopThreeDigits,
       {{"10", "1600", "03"}, {"10", "1800", "05"}},
       {"10", "1700", "05"},
       0,
       "09",
       "a longer turf run: long before short"},
      {Factor17DistanceTopThreeDigits,
       {{"23", "1600", "03"}, {"23", "1400", "05"}},
       {"23", "1600", "05"},
       0,
       "90",
       "dirt 1600 m is long: long before short"},
      {Factor17DistanceTopThreeDigits,
       {{"23", "1600", "03"}, {"23", "1400", "05"}},
       {"24", "1500", "05"},
       0,
       "09",
       "a shorter dirt run: short before long"},
      {Factor17DistanceTopThreeDigits,
       {{"51", "3000", "02"}},
       {"51", "3000", "05"},
       0,
       "9",
       "steeplechase: the other digit alone"},
      {Factor17DistanceTopThreeDigits,
       {},
       {"10", "1200", "03"},
       1,
       "99",
       "a first turf run sets both turf digits"},
      {Factor17DistanceTopThreeDigits, {}, {"10", "1200", "03"}, 0, "00", "a single run"},
      {Factor17DistanceTopThreeDigits,
       {{"10", "    ", "03"}},
       turf,
       0,
       kFails,
       "an earlier distance that is no number"},
      {Factor17DistanceTopThreeDigits,
       {{"51", "    ", "03"}},
       {"51", "    ", "03"},
       0,
       "9",
       "steeplechase distances are not read"},
      // Scores in 25ths.
      {Factor17SurfaceTopThreeScore,
       {{"10", "1600", "03"}, {"10", "1600", "05"}},
       turf,
       0,
       "120",
       "1 of 2: 12.5 to the even 12; no dirt score"},
      {Factor17SurfaceTopThreeScore,
       {{"10", "1600", "03"}, {"10", "1600", "05"}, {"23", "1600", "01"}},
       turf,
       0,
       "121",
       "a dirt score sets the flag"},
      {Factor17SurfaceTopThreeScore,
       {{"23", "1600", "01"}, {"10", "1600", "05"}},
       {"23", "1600", "05"},
       0,
       "200",
       "dirt: capped at 20; the turf score of 0 gives flag 0"},
      {Factor17SurfaceTopThreeScore,
       {{"51", "3000", "05"}, {"23", "1600", "01"}},
       {"51", "3000", "05"},
       0,
       "001",
       "steeplechase: its score and the dirt flag"},
      {Factor17SurfaceTopThreeScore,
       {{"22", "1600", "01"}},
       turf,
       0,
       "200",
       "by number 22 is turf"},
      {Factor17SurfaceTopThreeScore, {}, {"10", "1600", "03"}, 1, "200", "a first run: 20"},
      {Factor17SurfaceTopThreeScore, {}, {"10", "1600", "03"}, 0, "000", "a single run"},
      {Factor17SurfaceTopThreeScore,
       {{"1a", "1600", "03"}},
       turf,
       0,
       kFails,
       "an earlier track code that is no number"},
  };
  for (const Case& c : kCases) {
    // A new horse for each row, so that no run carries over into the next tally.
    Horse horse;
    for (const R& e : c.earlier) horse.Add(RunOf(e));
    horse.Add(RunOf(c.current));
    // Added after the current run, so the position asked for below stays the same.
    for (int i = 0; i < c.later; ++i) horse.Add(RunOf(turf));
    // Positions count from 1: with four earlier runs the current one is at 5, and with none it is
    // at 1.
    EXPECT_EQ(CodeOf(c.fn, horse.At(static_cast<int32_t>(c.earlier.size()) + 1)), c.code) << c.rule;
  }
}

// Sires A and B have records in the stallion file. The cases use "1100000009" as a sire that is in
// no file.
constexpr std::string_view kSireA = "1100000001";
constexpr std::string_view kSireB = "1100000002";
// Horse A is in both horse files with different rates, and horse B only in the file of every
// horse.
constexpr std::string_view kHorseA = "2017100001";
constexpr std::string_view kHorseB = "2017100002";

// The defaults describe a case in which nothing special applies: horse and sire have records, 1600
// m lies in a distance band, and "703" does not trigger the rule for the youngest horses. A case
// then names only what it changes.
ExRun Horsey(std::string_view track, std::string_view pedigree = kHorseA,
             std::string_view sire = kSireA, std::string_view distance = "1600",
             std::string_view youngest = "703") {
  return ExRun()
      .Track(track)
      .Set(ex::kPedigreeNumber, pedigree)
      .Set(kSire, sire)
      .Set(ex::kDistance, distance)
      .Set(ex::kYoungestAgeCondition, youngest);
}

// The offsets are written out again because the calculators keep theirs in an unnamed namespace.
// Group 1 is at 70 and group 7 at 106.
constexpr int HorseGroup(int g) { return 70 + 6 * (g - 1); }
// Group 1 is at 82, and the distance groups 20 to 25 run from 196 to 226.
constexpr int SireGroup(int g) { return 82 + 6 * (g - 1); }

// Sire A: top-two 7.9 % over all runs, 3 % in steeplechase; top-three 16 %
// over all and the rates below by group. Sire B: top-two 10 %, top-three
// 5 %. A sire without a number has a record too. Horse A is active, with
// 5 % over all, g % in track group g and 35 % in group 3; horse B is only in
// the file of every horse, with 40 % over all and 8 % in steeplechase.
void PutRates(MasterDir* files) {
  // The record under ten zeros proves that the key is skipped: if it were read, its 50 percent
  // would turn the expected "10" into "19" or "116". Factor17DistanceBandRate does look it up and
  // finds 5 percent in group 20, hence "15". Group 25 holds 10 percent so that prefix 2 gives 210
  // and reaches the cap.
  files->Put(MasterFile::kStallions,
             MasterRec(MasterFile::kStallions, "0000000000",
                       {{10, "050000"}, {232, "050000"}, {SireGroup(20), "005000"}}) +
                 MasterRec(MasterFile::kStallions, kSireA,
                           {{10, "016000"},
                            {232, "007900"},
                            {280, "003000"},
                            {SireGroup(1), "001000"},
                            {SireGroup(5), "005000"},
                            {SireGroup(7), "007000"},
                            {SireGroup(20), "006000"},
                            {SireGroup(21), "009000"},
                            {SireGroup(22), "004000"},
                            {SireGroup(23), "016000"},
                            {SireGroup(24), "002000"},
                            {SireGroup(25), "010000"}}) +
                 MasterRec(MasterFile::kStallions, kSireB,
                           {{10, "005000"}, {232, "010000"}, {SireGroup(3), "004000"}}));
  // The groups have different rates, so a wrong group shows in the code. A record under the blank
  // key is present too, so a blank pedigree number is a key that could be found.
  files->Put(MasterFile::kActiveHorseRates,
             MasterRec(MasterFile::kActiveHorseRates, "          ", {{10, "050000"}}) +
                 MasterRec(MasterFile::kActiveHorseRates, kHorseA,
                           {{10, "005000"},
                            {HorseGroup(1), "001000"},
                            {HorseGroup(2), "002000"},
                            {HorseGroup(3), "035000"},
                            {HorseGroup(5), "005000"},
                            {HorseGroup(6), "006000"},
                            {HorseGroup(7), "007000"}}));
  // Horse A has 16 percent here and 5 percent among the active horses, so "116" or "15" tells
  // which file was read. Offset 106 is the steeplechase group 7.
  files->Put(MasterFile::kHorseRates,
             MasterRec(MasterFile::kHorseRates, kHorseA, {{10, "016000"}}) +
                 MasterRec(MasterFile::kHorseRates, kHorseB, {{10, "040000"}, {106, "008000"}}));
}

// One run and the code expected for it; these calculators read nothing from a horse's other runs.
struct MasterCase {
  Calculator fn;
  ExRun run;
  const char* code;
  const char* rule;
};

// Writes the rate files once and codes each case against them. The cases share the files, so a
// rate changed in PutRates can affect several expectations in both tests that call this.
void ExpectCodes(std::span<const MasterCase> cases) {
  MasterDir files;
  PutRates(&files);
  for (const MasterCase& c : cases) {
    // Each run becomes the only run of its own horse. The zeros for a single run belong to the
    // digit codes and play no part here.
    EXPECT_EQ(CodeOf(c.fn, Horse({c.run}).At(1, files.masters())), c.code) << c.rule;
  }
}

TEST(AltSlot17Test, SireAndHorseRates) {
  // Neighbouring tracks on both sides of a boundary show where a group starts or ends, such as 16
  // and 17 or 26 and 27. Horse B on a flat track stands for a horse without a record, which leads
  // to the default or to the sire's rate.
  const MasterCase kCases[] = {
      {Factor17SireTopTwoRate, Horsey("10"), "17", "7.9 % over all runs on turf 10 to 21"},
      {Factor17SireTopTwoRate, Horsey("26"), "17", "and on dirt 23 to 26"},
      {Factor17SireTopTwoRate, Horsey("22"), "13", "22 takes the steeplechase rate"},
      {Factor17SireTopTwoRate, Horsey("27"), "13", "so does 27"},
      {Factor17SireTopTwoRate, Horsey("10", kHorseA, kSireB), "19", "10 % or more gives 19"},
      {Factor17SireTopTwoRate, Horsey("10", kHorseA, "1100000009"), "10", "a sire not found"},
      {Factor17SireTopTwoRate, Horsey("10", kHorseA, "0000000000"), "10",
       "a sire of ten zeros is not looked up"},
      {Factor17SireTopTwoRate, Horsey("1a"), kFails, "a found sire on a track that is no number"},
      {Factor17HorseTrackRate, Horsey("10"), "11", "10: turf straight, group 1"},
      {Factor17HorseTrackRate, Horsey("11"), "135", "11 to 16: group 3"},
      {Factor17HorseTrackRate, Horsey("16"), "135", ""},
      {Factor17HorseTrackRate, Horsey("17"), "12", "17 to 21: group 2"},
      {Factor17HorseTrackRate, Horsey("22"), "17", "22: the steeplechase row"},
      {Factor17HorseTrackRate, Horsey("23"), "16", "23: group 6"},
      {Factor17HorseTrackRate, Horsey("24"), "15", "24 to 26: group 5"},
      {Factor17HorseTrackRate, Horsey("51"), "17", "steeplechase: group 7"},
      {Factor17HorseTrackRate, Horsey("10", kHorseB), "10", "not among the active horses"},
      {Factor17HorseTrackRate, Horsey("10", "          "), "10",
       "a blank pedigree number is not looked up"},
      {Factor17HorseOrSireTrackRate, Horsey("24"), "15", "the horse's rate when it has one"},
      {Factor17HorseOrSireTrackRate, Horsey("24", kHorseB), "25",
       "else the sire's rate of the same group, prefix 2"},
      {Factor17HorseOrSireTrackRate, Horsey("11", kHorseB), "20", "a sire's rate of 0"},
      {Factor17HorseOrSireTrackRate, Horsey("11", kHorseB, kSireB), "24", ""},
      {Factor17HorseOrSireTrackRate, Horsey("11", kHorseB, "1100000009"), "10", "neither found"},
      {Factor17HorseTopThreeRate, Horsey("10"), "15", "5 % over all"},
      {Factor17HorseTopThreeRate, Horsey("51"), "116",
       "steeplechase looks in the file of every horse: 16 % gives 116"},
      {Factor17HorseTopThreeRate, Horsey("51", kHorseB), "116", "40 % gives 116 too"},
      {Factor17HorseTopThreeRate, Horsey("10", kHorseB), "10", "flat: the active horses only"},
      {Factor17HorseTopThreeRate, Horsey("10", kHorseA, kSireA, "1600", "701"), "10",
       "a race for the youngest keeps 10"},
      {Factor17HorseTopThreeRate, Horsey("  "), kFails,
       "the track code chooses the file: it must be a number"},
      {Factor17SireTopThreeRate, Horsey("10"), "116", "16 % over all: 116 stands"},
      {Factor17SireTopThreeRate, Horsey("10", kHorseA, kSireB), "15", "5 %"},
      {Factor17SireTopThreeRate, Horsey("10", kHorseA, kSireA, "1600", "701"), "10", "701"},
      {Factor17SireTopThreeRate, Horsey("10", kHorseA, "0000000000"), "10", "ten zeros"},
  };
  ExpectCodes(kCases);
}

TEST(AltSlot17Test, DistanceBandRate) {
  // Puts the distance second, since nearly every case here varies track and distance and leaves
  // horse and sire at their defaults.
  auto run = [](std::string_view track, std::string_view distance,
                std::string_view pedigree = kHorseA,
                std::string_view sire = kSireA) { return Horsey(track, pedigree, sire, distance); };
  // The same distance is judged differently by surface: "0800" is group 22 on turf with 4 percent
  // and gives "24", but group 25 on dirt with 10 percent, where 210 is cut to "116". Tracks 09 and
  // 25 lie just outside the turf and dirt ranges and keep "10" although the sire has a record.
  const MasterCase kCases[] = {
      {Factor17DistanceBandRate, run("10", "0800"), "24",
       "turf text \"0800\" sorts below \"1000\": group 22, prefix 2"},
      {Factor17DistanceBandRate, run("10", "1000"), "16", "1000 to 1600: group 20, prefix 1"},
      {Factor17DistanceBandRate, run("22", "1600"), "16", "track 22 is turf"},
      {Factor17DistanceBandRate, run("10", "1601"), "29", "1601 to 2100: group 21, prefix 2"},
      {Factor17DistanceBandRate, run("10", "2100"), "29", ""},
      {Factor17DistanceBandRate, run("10", "2101"), "24", "longer: group 22"},
      {Factor17DistanceBandRate, run("23", "1600"), "116", "dirt 1600: group 23, 116 stands"},
      {Factor17DistanceBandRate, run("24", "1601"), "22", "dirt 1601: group 24"},
      {Factor17DistanceBandRate, run("23", "0800"), "116",
       "dirt compares numbers: 800 is group 25, and 210 ends as 116"},
      {Factor17DistanceBandRate, run("23", "    "), kFails, "a dirt distance that is no number"},
      {Factor17DistanceBandRate, run("25", "1600"), "10", "track 25: 10 though the sire is found"},
      {Factor17DistanceBandRate, run("09", "1600"), "10", "track 09 likewise"},
      {Factor17DistanceBandRate, run("10", "1600", kHorseA, "1100000009"), "10",
       "a sire not found"},
      {Factor17DistanceBandRate, run("10", "1600", kHorseA, "0000000000"), "15",
       "a sire of ten zeros is looked up"},
      {Factor17DistanceBandRate, run("51", "3000", kHorseB), "18",
       "steeplechase: the horse's steeplechase rate from the file of every horse"},
      {Factor17DistanceBandRate, run("51", "3000", kHorseB, "          "), "10",
       "a blank sire number skips the horse's lookup too"},
      {Factor17DistanceBandRate, Horsey("10", kHorseA, kSireA, "1600", "701"), "10", "701"},
  };
  ExpectCodes(kCases);
}

// A file that does not exist must act like a key that is not found, not like a failed calculation,
// so each rate calculator still returns "10". The trainer code is not in this list because its
// lowest code is "26".
TEST(AltSlot17Test, MissingRateFilesKeepTheDefault) {
  MasterDir empty;
  for (Calculator fn :
       {Factor17SireTopTwoRate, Factor17HorseTrackRate, Factor17HorseOrSireTrackRate,
        Factor17HorseTopThreeRate, Factor17DistanceBandRate, Factor17SireTopThreeRate}) {
    EXPECT_EQ(CodeOf(fn, Horse({Horsey("10")}).At(1, empty.masters())), "10");
  }
  // Looking up a key must not create the file as a side effect, so this check has to follow the
  // calls above.
  EXPECT_FALSE(empty.Exists("C:\\ORVANPROJECT\\OPTION1N\\STALLION.dat"));
  EXPECT_FALSE(empty.Exists("C:\\ORVANPROJECT\\OPTION1N\\KYOSOBAA.dat"));
}

TEST(AltSlot17Test, TrainerPrizeLog) {
  struct Case {
    const char* trainer;
    const char* track;
    const char* code;
    const char* rule;
  };
  // Career turf-and-dirt runs at 107 and flat prize at 89; steeplechase runs
  // at 113 and prize at 98.
  auto trainer = [](std::string_view code, std::string_view flat_runs, std::string_view flat_prize,
                    std::string_view jump_runs = "000000",
                    std::string_view jump_prize = "000000000") {
    // Flat and steeplechase figures go to separate fields, and the steeplechase ones default to
    // zero, so a row names them only when it needs them.
    return MasterRec(MasterFile::kTrainerStats, code,
                     {{89, flat_prize}, {98, jump_prize}, {107, flat_runs}, {113, jump_runs}});
  };
  MasterDir files;
  // Trainer 01001 has 1000 per run on the flat and 200000 / 2 = 100000 in steeplechase, so the
  // code shows which pair was read. The record under 00000 holds a large prize for one run, so
  // "26" for that code can only come from skipping the key. Trainers 01006 and 01007 have no runs
  // and no prize, the two cases without a log code.
  files.Put(MasterFile::kTrainerStats,
            trainer("00000", "000001", "001000000") +
                trainer("01001", "000001", "000001000", "000002", "000200000") +
                trainer("01002", "000002", "001000000") + trainer("01003", "000001", "000005000") +
                trainer("01004", "000001", "000000100") + trainer("01005", "000003", "000000001") +
                trainer("01006", "000000", "000001000") + trainer("01007", "000005", "000000000"));
  // The rows cover both ends of the clamp: a log code of 20 rises to "26", 29 and 36 stand, and 56
  // falls to "36". Tracks 29 and 51 lie on either side of the flat range.
  const Case kCases[] = {
      {"01001", "10", "29", "1000 per run: the log code 29"},
      {"01001", "29", "29", "track 29 is flat"},
      {"01001", "51", "36", "steeplechase: 100000 per run, a log code above 36"},
      {"01002", "10", "36", "500000 per run: 56"},
      {"01003", "10", "36", "5000 per run: 36 stands"},
      {"01004", "10", "26", "100 per run: 20, not above 26"},
      {"01005", "10", "36", "below 1 per run: a log code of -5 is \"95\""},
      {"01006", "10", "26", "a trainer without runs"},
      {"01007", "10", "26", "no prize"},
      {"01999", "10", "26", "a trainer not found"},
      {"00000", "10", "26", "code 00000 is not looked up"},
      {"01001", "1a", kFails, "a found trainer on a track code that is no number"},
  };
  for (const Case& c : kCases) {
    // Only the track and the trainer code are set, the two fields of the run that this calculator
    // reads.
    ExRun run = ExRun().Track(c.track).Set(ex::kTrainerCode, c.trainer);
    EXPECT_EQ(CodeOf(Factor17TrainerPrizeLog, Horse({run}).At(1, files.masters())), c.code)
        << c.rule;
  }
}

// Nothing else here goes through the registry, since the other tests call the functions directly;
// a calculator missing from it, or entered under another name, shows up only in this test.
TEST(AltSlot17Test, InTheRegistryAsAlternatives) {
  const std::pair<const char*, int> kNames[] = {
      {"Factor17SireTopTwoRate", 17},        {"Factor17SurfaceTopTwoDigits", 17},
      {"Factor17SurfaceTopThreeDigits", 17}, {"Factor17DistanceTopThreeDigits", 17},
      {"Factor17SurfaceTopThreeScore", 17},  {"Factor17HorseTrackRate", 17},
      {"Factor17HorseOrSireTrackRate", 17},  {"Factor17HorseTopThreeRate", 17},
      {"Factor17DistanceBandRate", 17},      {"Factor17SireTopThreeRate", 17},
      {"Factor17TrainerPrizeLog", 17},
  };
  for (const auto& [name, slot] : kNames) {
    const CalculatorInfo* c = FindCalculator(name);
    // Ends the test when a name is not found, because the next lines dereference the pointer.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->slot, slot) << name;
    // The alternatives must stay marked as not live, which is the false in each row of the table
    // in AltSlot17Calculators.
    EXPECT_FALSE(c->live) << name;
  }
}

}  // namespace
}  // namespace orvan
