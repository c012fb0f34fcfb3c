/*
 * Builds small data folders on disk, runs ExpandedRunStep over them and checks the bytes it
 * writes. Each test puts the horse list and whichever history files and masters it needs over a
 * set of empty inputs, calls Build with a sale table and reads the result back through Expanded as
 * separate records. Several tests read single fields through the named ranges of ex. Two compare
 * byte by byte: one against a record joined from patterned sources, one against a second builder,
 * LiteralBuild, run on a copy of the same folder.
 */
#include "history/expanded_run_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "history/sale_table.h"
#include "history/testing/history_fixture.h"
#include "history/testing/literal_builder.h"

namespace orvan {
namespace {

using namespace testing_history;
namespace stdfs = std::filesystem;

// Leaves each test with a folder that the step accepts. The step checks its list, masters and
// folders before building, so a test that left one out would end there with a message.
class ExpandedRunBuilderTest : public HistoryDirTest {
 protected:
  void SetUp() override {
    HistoryDirTest::SetUp();
    PutEmptyInputs();
  }
  // ctx holds the address of dir, so dir is a named local that lives until the step has returned.
  // Without an argument the sale table is empty and the sale fields take their defaults.
  StepResult Build(const SaleTable& sales = SaleTable()) {
    const DataDir dir = Dir();
    StepContext ctx{&dir, nullptr};
    return ExpandedRunStep(ctx, sales);
  }
  // Takes the bare id and adds the folder and the ending. Callers check the count before they
  // index, or use at(0), so an empty file fails the test instead of being read out of range.
  std::vector<std::string> Expanded(const std::string& id) {
    return ExpandedRecords(Get("UMAGOTOEXSETUP/" + id + "EX.dat"));
  }
};

// Serves both as a file name and as the pedigree number inside the records: the history file is
// found by the listed id, but the lookups go by the number in the runs.
constexpr char kHorse[] = "2019100001";

// Every byte of every source record from its own pattern; only the keys that
// join them are set. The record must be its field table applied to
// those bytes: a copy from a wrong offset, of a wrong width or from a wrong
// record shows in the pattern.
TEST_F(ExpandedRunBuilderTest, GoldenRecordFromPatternedSources) {
  // The keys set here must equal those in the race, jockey and horse records below, or a lookup
  // would find nothing and leave blanks in place of a pattern.
  std::string run = Patterned(kRaceRunnerRecordLength, 1);
  SetAt(&run, 11, "2021");
  SetAt(&run, 15, "0605");
  SetAt(&run, 19, "05");
  SetAt(&run, 25, "11");
  SetAt(&run, 30, kHorse);
  SetAt(&run, 296, "J0001");
  std::string race = Patterned(kRaceDetailRecordLength, 2);
  // Year, month and day, course and race number are made to agree with the run. The meeting and
  // its day, bytes 21-24, keep this record's own pattern, so a lookup that compared them too would
  // miss the race.
  SetAt(&race, 11, "2021");
  SetAt(&race, 15, "0605");
  SetAt(&race, 19, "05");
  SetAt(&race, 25, "11");
  std::string jockey = Patterned(kJockeyMasterRecordLength, 3);
  SetAt(&jockey, 11, "J0001");
  std::string horse = Patterned(kHorseMasterRecordLength, 4);
  SetAt(&horse, 11, kHorse);
  // Pedigree entries 0, 1, 2, 3, 5 and 13: the ancestors of slots 1, 2, 5,
  // 7, 4 and 6; entry 4 (the dam's sire) is in the master too, and no slot
  // may take it.
  const char* kNumbers[] = {"SIRE000001", "DAM0000001", "SSIRE00001", "SDAM000001",
                            "DSIRE00001", "DDAM000001", "DDDAM00001"};
  const int kEntries[] = {0, 1, 2, 3, 4, 5, 13};
  std::string breeding;
  std::map<std::string, std::string> hn;
  for (int i = 0; i < 7; ++i) {
    // Pedigree entries lie 46 bytes apart from 204: entry 5 starts at 204 + 230 = 434, entry 13 at
    // 204 + 598 = 802. The rest of each entry stays pattern.
    SetAt(&horse, 204 + 46 * size_t(kEntries[i]), kNumbers[i]);
    std::string b = Patterned(kBreedingHorseRecordLength, 10 + i);
    SetAt(&b, 11, kNumbers[i]);
    hn[kNumbers[i]] = b;
    breeding += b;
  }
  std::string sale = Patterned(kMarketSaleRecordLength, 5);
  SetAt(&sale, 11, kHorse);
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat", run);
  Put("KETTONUM20200101.dat", IdListOf({kHorse}));
  Put("UM20200101NEW.dat", horse);
  Put("HN20200101NEW.dat", breeding);
  Put("KS20200101NEW.dat", jockey);
  Put("RA20200101NEW.dat", race);
  // The horse is the third foal: 3 + 100 = 103, whose last two digits are the "03" expected below.
  // The file's name is the number in pedigree entry 1.
  Put("HAHAHAN/DAM0000001.dat",
      Joined({FoalRecord("2019100007"), FoalRecord("2019100008"), FoalRecord(kHorse)}));
  // The last field taken from a sale line ends at byte 197, so the table gets the bytes up to
  // there.
  const SaleTable sales(sale.substr(0, 198));

  StepResult r = Build(sales);
  EXPECT_EQ(r.text, "終わり");
  EXPECT_TRUE(r.messages.empty());
  const std::vector<std::string> got = Expanded(kHorse);
  ASSERT_EQ(got.size(), 1u);

  // The expected values are cut from the sources by plain offsets, independently of the tables
  // that the step uses, so a wrong offset there is not repeated here.
  LiteralValues v;
  v.ordinal = "03";
  v.weekday = race.substr(27, 1);
  // Seven neighbouring pieces: 6 + 40 + 80 + 8 + 8 + 1 + 10 = 153 bytes, the width of the sale
  // block.
  v.sale = {sale.substr(45, 6),  sale.substr(51, 40), sale.substr(91, 80), sale.substr(171, 8),
            sale.substr(179, 8), sale.substr(187, 1), sale.substr(188, 10)};
  v.birth_date = horse.substr(38, 8);
  v.region = horse.substr(862, 20);
  v.breeder = horse.substr(882, 8);
  v.birthplace = horse.substr(962, 20);
  const std::pair<int, const char*> kSlots[] = {{1, "SIRE000001"}, {2, "DAM0000001"},
                                                {4, "DDAM000001"}, {5, "SSIRE00001"},
                                                {6, "DDDAM00001"}, {7, "SDAM000001"}};
  for (const auto& [slot, number] : kSlots) {
    const std::string& b = hn[number];
    // Number, birth year and birthplace: 10 + 4 + 20 = 34 bytes, one slot. The slots are indexed
    // by their number, counted from 1.
    v.slots[size_t(slot)] = {b.substr(11, 10), b.substr(196, 4), b.substr(209, 20)};
  }
  v.jockey = {jockey.substr(33, 8), jockey.substr(231, 20), jockey.substr(227, 1),
              jockey.substr(228, 1)};
  v.conditions = race.substr(614, 23);
  v.race_block = race.substr(697, 572);
  const std::string want = LiteralRecord(run, v);
  // Stops at the first differing byte, whose number leads straight to its field; comparing the
  // whole strings would print two full records of pattern.
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[0][i], want[i]) << "byte " << i;
  }
  // A few fields by their own offsets, as a reader finds them.
  EXPECT_EQ(FieldOf(got[0], ex::kTrackCode), race.substr(705, 2));
  EXPECT_EQ(FieldOf(got[0], ex::kDistance), race.substr(697, 4));
  EXPECT_EQ(FieldOf(got[0], ex::kTimeGap), run.substr(531, 4));
  EXPECT_EQ(FieldOf(got[0], ex::AncestorSlot(4)).substr(0, 10),
            "DDAM000001");  // not the dam's sire
  // The unset slot and the unset byte hold zero bytes. A slot whose lookup failed holds blanks, so
  // the two cases stay distinct.
  EXPECT_EQ(FieldOf(got[0], ex::AncestorSlot(3)), std::string(34, '\0'));
  EXPECT_EQ(got[0][526], '\0');
  EXPECT_EQ(FieldOf(got[0], ex::kCrLf), "\r\n");
}

// The jockey master lists the jockeys in the reverse order of the runs, so a join by position
// would swap the jockeys of the first and third run.
TEST_F(ExpandedRunBuilderTest, ThreeRunsGiveThreeRecordsEachWithItsOwnRaceAndJockey) {
  Put("KETTONUM20200101.dat", IdListOf({kHorse}));
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat",
      Joined({RunRecord("20210105", "06", "01", kHorse, "00001"),
              RunRecord("20210212", "05", "02", kHorse, "00002"),
              RunRecord("20210320", "08", "03", kHorse, "00003")}));
  Put("RA20200101NEW.dat", Joined({RaceRecord("20210105", "06", "01", "1", "1200"),
                                   RaceRecord("20210212", "05", "02", "2", "1600"),
                                   RaceRecord("20210320", "08", "03", "3", "2000")}));
  Put("KS20200101NEW.dat",
      Joined({JockeyRecord("00003", "19900303"), JockeyRecord("00002", "19900202"),
              JockeyRecord("00001", "19900101")}));
  Put("UM20200101NEW.dat", HorseRecord({.pedigree = kHorse, .dam = "DAM0000001"}));
  ASSERT_EQ(Build().text, "終わり");
  // 3 x 1341 = 4023: the records follow one another with nothing before, between or after them.
  EXPECT_EQ(Get("UMAGOTOEXSETUP/" + std::string(kHorse) + "EX.dat").size(), 4023u);
  const std::vector<std::string> got = Expanded(kHorse);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(FieldOf(got[1], ex::kMonthDay), "0212");
  EXPECT_EQ(FieldOf(got[1], ex::kDistance), "1600");
  EXPECT_EQ(FieldOf(got[1], ex::kWeekdayCode), "2");
  EXPECT_EQ(FieldOf(got[1], ex::kJockeyBirthDate), "19900202");
  EXPECT_EQ(FieldOf(got[2], ex::kJockeyBirthDate), "19900303");
  for (const std::string& rec : got) {
    EXPECT_EQ(FieldOf(rec, ex::kBirthDate), "20180401");
    // Bytes 40-41 are the foal ordinal and 43-489 the sale block, the horse block and the seven
    // slots. Byte 42 between them is skipped: it is the weekday code, which comes from the race
    // and differs from run to run.
    EXPECT_EQ(rec.substr(40, 2), got[0].substr(40, 2)) << "the horse part is the same";
    EXPECT_EQ(rec.substr(43, 447), got[0].substr(43, 447)) << "the horse part is the same";
    EXPECT_EQ(FieldOf(rec, ex::kCrLf), "\r\n");
  }
}

// The horse master stays empty here. The sale is found all the same, since that lookup goes by the
// number in the runs and needs no master record.
TEST_F(ExpandedRunBuilderTest, TheLaterOfTwoSaleLinesWinsAndAHorseWithoutOneTakesTheDefaults) {
  const char* kOther = "2019100002";
  Put("KETTONUM20200101.dat", IdListOf({kHorse, kOther}));
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat", RunRecord("20210105", "06", "01", kHorse));
  Put("UMAGOTOSETUP/" + std::string(kOther) + ".dat", RunRecord("20210105", "06", "01", kOther));
  const SaleTable sales(SaleLine(kHorse, "M00001", "0000100000") +
                        SaleLine(kHorse, "M00002", "0000200000"));
  // The table keeps both lines of the horse, so it is the lookup that has to prefer the later one.
  ASSERT_EQ(sales.size(), 2u);
  ASSERT_EQ(Build(sales).text, "終わり");
  const std::string with = Expanded(kHorse).at(0);
  EXPECT_EQ(FieldOf(with, ex::kMarketCode), "M00002");
  EXPECT_EQ(FieldOf(with, ex::kPrice), "0000200000");
  EXPECT_EQ(FieldOf(with, ex::kSaleStart), "20190501");

  const std::string without = Expanded(kOther).at(0);
  // Two characters of two bytes each in CP932, 4 bytes in all: hence 36 blanks to fill 40, 76 to
  // fill 80 and 4 to fill a date.
  const std::string unknown = Utf8ToCp932("不明");
  EXPECT_EQ(FieldOf(without, ex::kMarketCode), std::string(6, ' '));
  EXPECT_EQ(FieldOf(without, ex::kOrganiserName), unknown + std::string(36, ' '));
  EXPECT_EQ(FieldOf(without, ex::kMarketName), unknown + std::string(76, ' '));
  EXPECT_EQ(FieldOf(without, ex::kSaleStart), unknown + "    ");
  EXPECT_EQ(FieldOf(without, ex::kSaleEnd), unknown + "    ");
  EXPECT_EQ(FieldOf(without, ex::kAgeAtSale), " ");
  EXPECT_EQ(FieldOf(without, ex::kPrice), std::string(10, ' '));
}

// A failed lookup blanks its fields; it never keeps another horse's or
// another run's values.
TEST_F(ExpandedRunBuilderTest, ALookupThatFindsNothingGivesBlanksNotAnEarlierMatch) {
  const char* kMissing = "2019100009";
  Put("KETTONUM20200101.dat", IdListOf({kHorse, kMissing}));
  // The first run finds race and jockey, the second the race alone. The third finds neither: its
  // jockey 00001 is in the master, but a jockey is looked up just for a run whose race was found.
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat",
      Joined({RunRecord("20210105", "06", "01", kHorse, "00001"),
              RunRecord("20210212", "05", "02", kHorse, "00099"),     // jockey not in KS
              RunRecord("20210320", "08", "03", kHorse, "00001")}));  // race not in RA
  Put("UMAGOTOSETUP/" + std::string(kMissing) + ".dat",
      RunRecord("20210105", "06", "01", kMissing));
  Put("RA20200101NEW.dat",
      Joined({RaceRecord("20210105", "06", "01", "1"), RaceRecord("20210212", "05", "02", "2")}));
  Put("KS20200101NEW.dat", JockeyRecord("00001"));
  Put("UM20200101NEW.dat",
      HorseRecord({.pedigree = kHorse, .dam = "DAM0000001", .sire = "SIRE000001"}));
  Put("HN20200101NEW.dat", BreedingRecord("SIRE000001", "2010", "SIREPLACE"));
  Put("HAHAHAN/DAM0000001.dat", FoalRecord(kHorse));
  ASSERT_EQ(Build().text, "終わり");

  const std::vector<std::string> runs = Expanded(kHorse);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(FieldOf(runs[0], ex::kJockeyBirthDate), "19900101");
  EXPECT_EQ(FieldOf(runs[1], ex::kWeekdayCode), "2");
  EXPECT_EQ(FieldOf(runs[1], ex::kJockeyBlock), std::string(30, ' ')) << "found race, no jockey";
  EXPECT_EQ(FieldOf(runs[2], ex::kWeekdayCode), " ");
  EXPECT_EQ(FieldOf(runs[2], ex::kRaceConditions), std::string(23, ' '));
  EXPECT_EQ(FieldOf(runs[2], ex::kRaceBlock), std::string(572, ' '));
  EXPECT_EQ(FieldOf(runs[2], ex::kJockeyBlock), std::string(30, ' ')) << "no race, no jockey";

  const std::string found = runs[0];
  EXPECT_EQ(FieldOf(found, ex::kFoalOrdinal), "01");
  // The ten bytes of the number, then the birth year 2010.
  EXPECT_EQ(FieldOf(found, ex::AncestorSlot(1)).substr(0, 14), "SIRE0000012010");
  const std::string missing = Expanded(kMissing).at(0);
  // Blanks and not "00": "00" says that the dam's file was read and the horse was not in it, while
  // here no dam is known.
  EXPECT_EQ(FieldOf(missing, ex::kFoalOrdinal), "  ");
  EXPECT_EQ(FieldOf(missing, ex::kHorseBlock), std::string(56, ' '));
  EXPECT_EQ(FieldOf(missing, ex::AncestorSlot(1)), std::string(34, ' '));
  EXPECT_EQ(FieldOf(missing, ex::kJockeyBirthDate), "19900101");  // its own run's jockey
}

// Each case is a horse with a dam of its own, so the files cannot affect one another and one Build
// covers all five.
TEST_F(ExpandedRunBuilderTest, FoalOrdinalIsTheLastPlaceInTheDamsFile) {
  struct Case {
    const char* horse;
    const char* dam;
    const char* foals;  // the dam's file: one letter per record, H for the horse; null: no file
    const char* ordinal;
  } kCases[] = {
      {"2019100001", "DAM0000001", "xxH", "03"},    // the third record
      {"2019100002", "DAM0000002", "xxx", "00"},    // not among the foals
      {"2019100003", "DAM0000003", nullptr, "00"},  // no file: created empty
      {"2019100004", "DAM0000004", "HxHx", "03"},   // listed twice: the last place
      {"2019100005", "DAM0000005", "xxxxxxxxxxxxH", "13"},
  };
  std::string list, masters;
  for (const Case& c : kCases) {
    list += IdListOf({c.horse});
    masters += HorseRecord({.pedigree = c.horse, .dam = c.dam});
    Put(std::string("UMAGOTOSETUP/") + c.horse + ".dat",
        RunRecord("20210105", "06", "01", c.horse));
    // Leaves the file out, so that the step has to create it.
    if (c.foals == nullptr) continue;
    std::string file;
    // Letter n becomes record n. "HxHx" puts the horse at 1 and 3, and 3 must win; in the last
    // case twelve others come first, and 13 + 100 = 113 gives "13".
    for (const char* f = c.foals; *f != '\0'; ++f)
      file += FoalRecord(*f == 'H' ? c.horse : "2000000000");
    Put(std::string("HAHAHAN/") + c.dam + ".dat", file);
  }
  Put("KETTONUM20200101.dat", list);
  Put("UM20200101NEW.dat", masters);
  ASSERT_EQ(Build().text, "終わり");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.horse);
    EXPECT_EQ(FieldOf(Expanded(c.horse).at(0), ex::kFoalOrdinal), c.ordinal);
  }
  EXPECT_TRUE(stdfs::exists(P("HAHAHAN/DAM0000003.dat")));
  EXPECT_EQ(stdfs::file_size(P("HAHAHAN/DAM0000003.dat")), 0u);

  // Without the folder no dam's file can be read: two blanks, and the step
  // ends as usual.
  stdfs::remove_all(P("HAHAHAN"));
  // This Build replaces the files of the first one, so the blanks below cannot be mistaken for the
  // earlier ordinals.
  ASSERT_EQ(Build().text, "終わり");
  for (const Case& c : kCases) {
    EXPECT_EQ(FieldOf(Expanded(c.horse).at(0), ex::kFoalOrdinal), "  ") << c.horse;
  }
  // A missing folder is not created, unlike a missing file inside it.
  EXPECT_FALSE(stdfs::exists(P("HAHAHAN")));
}

// The first Build leaves 2 x 1341 = 2682 bytes. After the second, 1341 must remain, which writing
// over the start of the old file would not give.
TEST_F(ExpandedRunBuilderTest, AFileIsRebuiltWholeSoFewerRunsLeaveNothingBehind) {
  Put("KETTONUM20200101.dat", IdListOf({kHorse, "2019100002"}));
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat",
      Joined(
          {RunRecord("20210105", "06", "01", kHorse), RunRecord("20210212", "05", "02", kHorse)}));
  ASSERT_EQ(Build().text, "終わり");
  EXPECT_EQ(Expanded(kHorse).size(), 2u);
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat", RunRecord("20210105", "06", "01", kHorse));
  ASSERT_EQ(Build().text, "終わり");
  EXPECT_EQ(Get("UMAGOTOEXSETUP/" + std::string(kHorse) + "EX.dat").size(), 1341u);
  // A listed horse without a history file: both files now exist, empty.
  EXPECT_EQ(Get("UMAGOTOSETUP/2019100002.dat"), "");
  EXPECT_EQ(Get("UMAGOTOEXSETUP/2019100002EX.dat"), "");
}

// Takes away one required input at a time and expects the same each time: a failed result, one
// message with the full path, and the other files as they were.
TEST_F(ExpandedRunBuilderTest, AMissingInputIsShownAndNothingIsTouched) {
  struct Case {
    const char* missing;
    bool folder;
  } kCases[] = {
      {"KETTONUM20200101.dat", false}, {"UM20200101NEW.dat", false}, {"HN20200101NEW.dat", false},
      {"KS20200101NEW.dat", false},    {"RA20200101NEW.dat", false}, {"UMAGOTOEXSETUP", true},
      {"UMAGOTOSETUP", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.missing);
    // The round before removed an input, so each round starts from a full set again; otherwise two
    // would be missing and the message could name the wrong one.
    PutEmptyInputs();
    for (const char* f : {"UMAGOTOSETUP", "UMAGOTOEXSETUP"}) stdfs::create_directories(P(f));
    // The listed horse has no history file. A step that went ahead would create that file and
    // replace "old", and the checks below would show both.
    Put("KETTONUM20200101.dat", IdListOf({kHorse}));
    Put("UMAGOTOEXSETUP/" + std::string(kHorse) + "EX.dat", "old");
    // remove_all deletes a single file as well as a folder with its contents, so one call serves
    // every case.
    stdfs::remove_all(P(c.missing));
    const StepResult r = Build();
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(P(c.missing)), std::string::npos) << r.messages[0];
    EXPECT_EQ(r.text.find("終わり"), std::string::npos);
    // In this one case the old file went away together with its folder.
    if (std::string(c.missing) != "UMAGOTOEXSETUP") {
      EXPECT_EQ(Get("UMAGOTOEXSETUP/" + std::string(kHorse) + "EX.dat"), "old");
    }
    EXPECT_FALSE(stdfs::exists(P("UMAGOTOSETUP/" + std::string(kHorse) + ".dat")));
  }
}

// Two of the ids contain a slash, so joined to a path they would lead out of the folder or into a
// subfolder. The horse listed between them is still built, and the step ends with its usual text
// and a message, not as failed.
TEST_F(ExpandedRunBuilderTest, IdsThatAreNoSafeFileNamesAreRefusedAndCounted) {
  Put("KETTONUM20200101.dat", IdListOf({"../../etc", kHorse, "2019/00001"}));
  Put("UMAGOTOSETUP/" + std::string(kHorse) + ".dat", RunRecord("20210105", "06", "01", kHorse));
  const StepResult r = Build();
  EXPECT_EQ(r.text, "終わり");
  ASSERT_EQ(r.messages.size(), 1u);
  // rfind from position 0 matches at the start alone, so the message must begin with the count.
  EXPECT_EQ(r.messages[0].rfind("2 ids refused", 0), 0u) << r.messages[0];
  EXPECT_EQ(Expanded(kHorse).size(), 1u);
}

// The fast builder against the description's literal scans, file by file, on
// a fixture full of the cases where the two could part: repeated keys in
// every table (the last one wins), partial last records (whole records only
// for UM, HN and history files; the rounded count for KS, RA and the dams'
// files), a repeated id, a horse without runs or without a history file, a
// horse that ran at local courses only, runs filed under another horse's
// number, a dam without a file.
TEST_F(ExpandedRunBuilderTest, TheFastBuilderWritesWhatTheLiteralScansWrite) {
  const std::vector<std::string> horses = {"2019100001", "2019100002", "2019100003",
                                           "2019100004", "2019100005", "2019100006"};
  // One horse is listed twice and must still end with a single, whole file. 2019100007 has neither
  // a history file nor a master record.
  Put("KETTONUM20200101.dat", IdListOf({"2019100001", "2019100002", "2019100003", "2019100001",
                                        "2019100004", "2019100005", "2019100006", "2019100007"}));
  auto race = [](const char* date, const char* course, const char* no, const char* weekday,
                 const char* distance) {
    std::string r = RaceRecord(date, course, no, weekday, distance);
    // Marks bytes 614 and 615, the first of the race conditions, so that this block tells the
    // races apart too.
    SetAt(&r, 614, std::string("G") + weekday);
    return r;
  };
  // Two records of one race key (meeting and day differ): the last wins. A
  // partial last record is counted (rounded) and read blank-padded.
  std::string ra = Joined(
      {race("20210105", "06", "01", "1", "1200"), race("20210105", "06", "02", "2", "1400"),
       race("20210105", "06", "01", "3", "1800"), race("20210212", "05", "02", "4", "2000")});
  // The cut at 700 falls inside the distance, bytes 697-700, so "2400" is read as "240" and a
  // blank. The third run of 2019100001 finds this race.
  ra += race("20210320", "08", "03", "5", "2400").substr(0, 700);
  Put("RA20200101NEW.dat", ra);
  std::string ks = Joined({JockeyRecord("00001", "19900101"), JockeyRecord("00002", "19900202"),
                           JockeyRecord("00001", "19911111")});
  // The rounded count takes this cut record in, so the third run of 2019100001 finds its jockey.
  // Jockey 00001 is listed twice, and 19911111 must win over 19900101.
  ks += JockeyRecord("00003", "19930303").substr(0, 2200);
  Put("KS20200101NEW.dat", ks);
  std::string um = Joined({
      HorseRecord({.pedigree = "2019100001",
                   .dam = "DAM0000001",
                   .sire = "SIRE000001",
                   .second_dam = "DDAM000001"}),
      HorseRecord({.pedigree = "2019100002", .dam = "DAM0000001", .sire = "SIRE000002"}),
      // 3 twice: the later record's values, the ancestors of whichever
      // record's number the breeding-horse master holds.
      HorseRecord({.pedigree = "2019100003",
                   .birth_date = "20170101",
                   .dam = "DAM0000002",
                   .sire = "SIRE000001",
                   .third_dam = "DDDAM00001"}),
      HorseRecord({.pedigree = "2019100003",
                   .birth_date = "20170202",
                   .dam = "DAM0000002",
                   .sire = "SIRE000009"}),
      HorseRecord({.pedigree = "2019100004",
                   .dam = "DAM0000003",
                   .sires_sire = "SSIRE00001",
                   .sires_dam = "SDAM000001"}),
      HorseRecord({.pedigree = "2019100006", .dam = "DAM0000009"}),
  });
  um += HorseRecord({.pedigree = "2019100005", .dam = "DAM0000001"}).substr(0, 1200);  // not whole
  Put("UM20200101NEW.dat", um);
  std::string hn = Joined({
      BreedingRecord("SIRE000001", "2008", "SIREONE"),
      BreedingRecord("SIRE000002", "2009", "SIRETWO"),
      BreedingRecord("DDAM000001", "2005", "SECOND"),
      BreedingRecord("SIRE000001", "2010", "SIREONEAGAIN"),
      BreedingRecord("DDDAM00001", "2000", "THIRD"),
      BreedingRecord("SSIRE00001", "2001", "SSIRE"),
      BreedingRecord("SDAM000001", "2002", "SDAM"),
  });
  // Not counted, so the dam's slot stays blank for 2019100001 and 2019100002, although her foal
  // file still gives both their ordinals.
  hn += BreedingRecord("DAM0000001", "2012", "DAMONE").substr(0, 200);  // not whole
  Put("HN20200101NEW.dat", hn);
  // 2019100001 stands at place 2 and gets "02"; 2019100002 stands at 1 and 3 and gets "03".
  Put("HAHAHAN/DAM0000001.dat",
      Joined({FoalRecord("2019100002"), FoalRecord("2019100001"), FoalRecord("2019100002")}) +
          FoalRecord("2019100005").substr(0, 150));
  Put("HAHAHAN/DAM0000002.dat", Joined({FoalRecord("2019100003")}));
  Put("UMAGOTOSETUP/2019100001.dat",
      Joined({RunRecord("20210105", "06", "01", "2019100001", "00001"),
              RunRecord("20210212", "05", "02", "2019100001", "00002"),
              RunRecord("20210320", "08", "03", "2019100001", "00003")}) +
          RunRecord("20210401", "06", "01", "2019100001").substr(0, 400));  // not whole
  // Neither 31 nor 45 lies in "01" to "10", so the horse key comes from the last run.
  Put("UMAGOTOSETUP/2019100002.dat", Joined({RunRecord("20210105", "31", "01", "2019100002"),
                                             RunRecord("20210105", "45", "01", "2019100002")}));
  Put("UMAGOTOSETUP/2019100003.dat",
      Joined({RunRecord("20210105", "06", "02", "2019100003", "00002")}));
  // The first run at a course from "01" to "10" is the second one, which carries 2019100001. That
  // number is the key for the whole file, so all three records take that horse's master values and
  // its sale M00011, not M00004.
  Put("UMAGOTOSETUP/2019100004.dat", Joined({RunRecord("20210105", "44", "01", "2019100004"),
                                             RunRecord("20210212", "05", "02", "2019100001"),
                                             RunRecord("20210105", "06", "01", "2019100004")}));
  Put("UMAGOTOSETUP/2019100005.dat", "");
  // The race file has no race of 2022, so the race and jockey values of this run are blank.
  Put("UMAGOTOSETUP/2019100006.dat", RunRecord("20220105", "06", "01", "2019100006"));
  const SaleTable sales(SaleLine("2019100001", "M00001", "0000100000") +
                        SaleLine("2019100004", "M00004", "0000400000") +
                        SaleLine("2019100001", "M00011", "0001100000") + "HS1 short line\r\n");
  // 5000 bytes against the 1341 of the new file: anything left over shows in the size comparison.
  Put("UMAGOTOEXSETUP/2019100006EX.dat", std::string(5000, 'x'));  // longer than the new one

  const std::string literal_root = path() + "/literal";
  stdfs::create_directory(literal_root);
  // The copy is made before either builder runs, because both create and replace files. The
  // literal folder lies inside the folder being walked and is skipped, or it would be copied into
  // itself.
  for (const auto& e : stdfs::directory_iterator(path())) {
    if (e.path() != literal_root)
      stdfs::copy(e.path(), literal_root / e.path().filename(), stdfs::copy_options::recursive);
  }
  LiteralBuild(DataDir(literal_root, FileSystem::Default()), sales);
  ASSERT_EQ(Build(sales).text, "終わり");

  size_t files = 0;
  // Walks the inputs as well as the outputs, so an input that the fast builder altered would show
  // too. The sizes must agree before the byte loop, which indexes both strings up to want.size().
  for (const auto& e : stdfs::recursive_directory_iterator(literal_root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = stdfs::relative(e.path(), literal_root).string();
    SCOPED_TRACE(rel);
    ASSERT_TRUE(stdfs::exists(P(rel)));
    const std::string want = TempDir::Get("literal/" + rel);
    const std::string got = Get(rel);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "byte " << i;
    ++files;
  }
  // Guards against a walk that compared next to nothing. The list and four masters, seven history
  // files, seven expanded files and four dams' files make 23.
  EXPECT_GT(files, 20u);
  // A file absent from both trees would pass the walk unnoticed, so these are looked up by name in
  // the fast builder's own folder.
  for (const std::string& h : horses) {
    EXPECT_TRUE(stdfs::exists(P("UMAGOTOEXSETUP/" + h + "EX.dat"))) << h;
  }
  EXPECT_TRUE(stdfs::exists(P("UMAGOTOSETUP/2019100007.dat")));
  EXPECT_TRUE(stdfs::exists(P("HAHAHAN/DAM0000009.dat")));
}

}  // namespace
}  // namespace orvan
