#include "setup/family_stats.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/buffered_writer.h"
#include "common/fault_injection_file_system.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/sort_keys.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "setup/family_stats_testing.h"
#include "setup/second_dam_stats.h"
#include "setup/sire_stats.h"

namespace orvan {
namespace {

using testing_family::FamilyDir;
using testing_family::Horse;
using testing_family::Progeny;

// ---- Records

// tk = k, but for the four amounts and one count, which go past the widths of
// their fields (and the amounts past 32 bits).
FamilyTotals NumberedTotals() {
  FamilyTotals t{};
  for (int k = 1; k <= kStatItemCount; ++k) t[static_cast<size_t>(k - 1)] = k;
  t[155 - 1] = 1'000'000'155;
  t[156 - 1] = 3'000'000'000;
  t[173 - 1] = 5'123'456'789;
  t[172 - 1] = 1'000'172;
  return t;
}

struct Field {
  size_t offset;  // in the StallionRecord
  size_t width;
  std::string want;
};

// Every field of the StallionRecord of NumberedTotals, from the sums of
// items its inputs name (tk = k: a row of six from item a sums to 6a + 15).
std::vector<Field> NumberedStallionFields() {
  auto six = [](int a) { return 6 * a + 15; };
  std::vector<Field> f = {
      {0, 10, "SIRE12    "},
      {10, 6, SixDigitRate(157 + 158 + 159, six(157))},
      {16, 6, SixDigitRate(163 + 164 + 165, six(163))},
      {22, 6, "000171"},
      {28, 6, "000172"},
      {34, 6, "000993"},
      {40, 6, "000237"},
      {46, 9, "000000155"},
      {55, 9, "000000000"},
      {64, 9, "123456789"},
      {73, 9, "000000174"},
      {232, 6, SixDigitRate(157 + 158, six(157))},
      {238, 6, SixDigitRate(163 + 164, six(163))},
      {394, 6, "1100  "},  // back 153 + 154 over front 151 + 152
      {400, 2, "\r\n"},
  };
  for (int g = 1; g <= 25; ++g) {
    int a = 6 * g - 5;
    f.push_back({82 + 6 * static_cast<size_t>(g - 1), 6, SixDigitRate(3 * a + 3, six(a))});
    f.push_back({244 + 6 * static_cast<size_t>(g - 1), 6, SixDigitRate(2 * a + 1, six(a))});
  }
  return f;
}

TEST(FamilyRecordTest, StallionRecordFieldByField) {
  std::string rec = BuildStallionRecord("SIRE12", NumberedTotals());
  ASSERT_EQ(rec.size(), kStallionRecordLength);
  size_t covered = 0;
  for (const Field& f : NumberedStallionFields()) {
    EXPECT_EQ(rec.substr(f.offset, f.width), f.want) << "offset " << f.offset;
    covered += f.width;
  }
  EXPECT_EQ(covered, kStallionRecordLength);  // the table leaves no byte out
}

TEST(FamilyRecordTest, RowSumsGoBeyond32Bits) {
  FamilyTotals t{};
  for (int k = 163; k <= 168; ++k) t[static_cast<size_t>(k - 1)] = 1'000'000'001;
  std::string rec = BuildStallionRecord("S", t);
  EXPECT_EQ(rec.substr(16, 6), "050000");   // JRA top-3 rate: a half
  EXPECT_EQ(rec.substr(34, 6), "000006");   // JRA runs 6,000,000,006: the last six digits
  EXPECT_EQ(rec.substr(238, 6), "033333");  // JRA top-2 rate: a third
}

TEST(FamilyRecordTest, SecondDamRecordFieldByField) {
  std::string rec = BuildSecondDamRecord("0123456789", NumberedTotals());
  ASSERT_EQ(rec.size(), kSecondDamRecordLength);
  EXPECT_EQ(rec.substr(0, 8), "01234567");  // the last two bytes are cut
  for (const Field& f : NumberedStallionFields()) {
    if (f.offset == 0) continue;
    EXPECT_EQ(rec.substr(f.offset - 2, f.width), f.want) << "offset " << f.offset - 2;
  }
}

TEST(FamilyRecordTest, SecondDamRecordIsStallionRecordTwoBytesEarlier) {
  FamilyTotals zeros{};
  FamilyTotals perfect{};  // every run in the first three
  for (int g = 0; g < 28; ++g) perfect[static_cast<size_t>(6 * g)] = 3;
  FamilyTotals big{};
  big.fill(4'000'000'007);
  for (const FamilyTotals& t : {zeros, perfect, big, NumberedTotals()}) {
    std::string sire = BuildStallionRecord("1234567890", t);
    std::string second_dam = BuildSecondDamRecord("1234567890", t);
    EXPECT_EQ(second_dam.substr(kSecondDamKeyLength), sire.substr(kStallionKeyLength));
    EXPECT_EQ(second_dam.substr(0, kSecondDamKeyLength), "12345678");
  }
  EXPECT_EQ(BuildStallionRecord("1", perfect).substr(10, 6), "100000");
  EXPECT_EQ(BuildSecondDamRecord("1", zeros).substr(0, 8), "1       ");
}

// ---- The step against its literal algorithm

// The family statistics as the steps describe them, record by record, file
// operation by file operation, with this system's rules: 64-bit sums that
// start from zero, a sum file that cannot be read gives zeros, the record
// file emptied first, unsafe ids refused (the item skipped, its record
// written from zeros).
void LiteralFamilyStats(const DataDir& dir, const FamilySettings& settings, int64_t* refused) {
  FileSystem* fs = dir.fs();
  StepFailures ignored;
  auto id_path = [&](const char* folder, std::string_view id, std::string* path) {
    if (dir.IdPath(folder, id, ".dat", path).ok()) return true;
    ++*refused;
    return false;
  };
  auto append_line = [&](const std::string& path, std::string_view id) {
    std::unique_ptr<BufferedWriter> out;
    ASSERT_TRUE(BufferedWriter::Open(fs, path, OpenMode::kAppend, &out).ok());
    TextFileWriter w(out.get());
    WriteIdListLine(&w, id);
    ASSERT_TRUE(out->Close().ok());
  };
  auto empty_file = [&](const std::string& path) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(fs->Open(path, OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->Close().ok());
  };
  // The distinct numbers of a sorted key array, appended line by line.
  auto write_list = [&](const KeyArray& keys, const std::string& path, bool empty_families) {
    empty_file(path);
    for (int32_t i = 0; i < keys.size(); ++i) {
      if (keys.key(i) == keys.key(i + 1)) continue;
      append_line(path, keys.key(i + 1));
      std::string family;
      if (empty_families && id_path(settings.family_folder, keys.key(i + 1), &family)) {
        empty_file(family);
      }
    }
  };

  ASSERT_TRUE(RemoveFileIfExists(fs, dir.Path(settings.record_file)).ok());
  std::unique_ptr<RecordFile> raw;
  ASSERT_TRUE(RecordFile::Open(fs, dir.Path("C:\\ORVANPROJECT\\SK20200101.dat"), 208, &raw).ok());
  int64_t n = 0;
  ASSERT_TRUE(raw->Count(&n).ok());
  KeyArray ids(10, static_cast<int32_t>(n)), dams(10, static_cast<int32_t>(n)),
      family_numbers(10, static_cast<int32_t>(n));
  std::string rec;
  for (int32_t r = 1; r <= n; ++r) {
    ASSERT_TRUE(raw->Read(r, &rec).ok());
    ids.SetKey(r, rec.substr(11, 10));
    dams.SetKey(r, rec.substr(76, 10));
    family_numbers.SetKey(r, FieldBytes(rec, settings.progeny_key));
  }

  SortKeysAscending(&ids, 1, static_cast<int32_t>(n));
  const std::string cleaned_path = dir.Path("C:\\ORVANPROJECT\\SK20200101NEW.dat");
  empty_file(cleaned_path);
  std::unique_ptr<RecordFile> cleaned;
  ASSERT_TRUE(RecordFile::Open(fs, cleaned_path, 208, &cleaned).ok());
  KeepOnePerKey(
      ids, KeepVariant::kFirstRecord,
      [&](int32_t r, std::string* out) { return raw->Read(r, out); },
      [](std::string_view rec) { return rec[2] == '1' || rec[2] == '2'; },
      [&](int32_t k, std::string_view rec) { return cleaned->Write(k, rec); }, &ignored);
  ASSERT_TRUE(cleaned->Close().ok());

  if (settings.writes_dam_list) {
    SortKeysAscending(&dams, 1, static_cast<int32_t>(n));
    write_list(dams, dir.Path("C:\\ORVANPROJECT\\HAHAHANNUM20200101.dat"), false);
  }
  SortKeysAscending(&family_numbers, 1, static_cast<int32_t>(n));
  write_list(family_numbers, dir.Path(settings.family_list), true);

  std::unique_ptr<RecordFile> horses;
  ASSERT_TRUE(
      RecordFile::Open(fs, dir.Path("C:\\ORVANPROJECT\\UM20200101NEW.dat"), 1609, &horses).ok());
  int64_t m = 0;
  ASSERT_TRUE(horses->Count(&m).ok());
  for (int32_t r = 1; r <= m; ++r) {
    ASSERT_TRUE(horses->Read(r, &rec).ok());
    std::string family;
    if (!id_path(settings.family_folder, FieldBytes(rec, settings.horse_key), &family)) continue;
    std::unique_ptr<BufferedWriter> out;
    ASSERT_TRUE(BufferedWriter::Open(fs, family, OpenMode::kAppend, &out).ok());
    TextFileWriter w(out.get());
    WriteHorseStatBlock(&w, rec);
    ASSERT_TRUE(out->Close().ok());
  }

  std::vector<std::string> list;
  ASSERT_TRUE(ReadIdList(fs, dir.Path(settings.family_list), &list).ok());
  for (const std::string& number : list) {
    std::string family, totals;
    if (!id_path(settings.family_folder, number, &family)) continue;
    FamilyTotals t{};
    TextFileReader in;
    in.Open(fs, family);
    StatItems items;
    while (!in.AtEnd()) {
      ReadStatItems(&in, &items);
      for (size_t i = 0; i < t.size(); ++i) t[i] += items[i];
    }
    if (!id_path(settings.totals_folder, number, &totals)) continue;
    std::unique_ptr<BufferedWriter> out;
    ASSERT_TRUE(BufferedWriter::Open(fs, totals, OpenMode::kTruncate, &out).ok());
    TextFileWriter w(out.get());
    for (int64_t v : t) w.WriteLine({v});
    ASSERT_TRUE(out->Close().ok());
  }

  for (size_t k = 0; k < list.size(); ++k) {
    FamilyTotals t{};
    std::string totals;
    TextFileReader in;
    if (id_path(settings.totals_folder, list[k], &totals) && in.Open(fs, totals).ok()) {
      for (int64_t& v : t) {
        std::string_view item;
        ASSERT_TRUE(in.ReadItem(&item).ok());
        v = static_cast<int64_t>(vb::RoundHalfEven(vb::Val(item)));
      }
    }
    std::unique_ptr<RecordFile> out;
    std::string record = settings.record_key_length == kStallionKeyLength
                             ? BuildStallionRecord(list[k], t)
                             : BuildSecondDamRecord(list[k], t);
    ASSERT_TRUE(RecordFile::Open(fs, dir.Path(settings.record_file), record.size(), &out).ok());
    ASSERT_TRUE(out->Write(static_cast<int64_t>(k + 1), record).ok());
    ASSERT_TRUE(out->Close().ok());
  }
}

// A fixture with what makes the routine hard: duplicate horse ids of every
// category, blank and all-zero numbers, horses of unlisted families, a
// family without horses, an unsafe id, block items that do not read back as
// themselves, and files left by an earlier run.
void WriteHardFixture(const FamilyDir& d) {
  d.WriteProgeny({
      {"1", "H000000005", "S000000002", "D000000009", "G000000003"},
      {"7", "H000000001", "S000000001", "D000000004", "G000000001"},
      {"2", "H000000001", "S000000003", "D000000004", "G000000002"},
      {"1", "H000000003", "          ", "D000000001", "0000000000"},
      {"1", "H000000002", "0000000000", "D000000001", "          "},
      {"3", "H000000004", "S000000004", "D000000007", "G000000004"},  // family without horses
      {"1", "H000000006", "S/00000001", "D/00000001", "G/00000001"},  // unsafe
      // Unsafe, and read back from the list as "S" (or "G"): a number of its own.
      {"2", "H000000008", "S\"00000005", "D\"00000005", "G\"00000005"},
      {"2", "H000000007", "S000000002", "D000000009", "G000000003"},
      {"1", "H000000001", "S000000001", "D000000002", "G000000001"},
  });
  std::vector<std::string> horses;
  const Horse kHorses[] = {
      {"H000000001", "S000000001", "G000000001", 1}, {"H000000002", "S000000002", "G000000003", 2},
      {"H000000003", "          ", "          ", 3}, {"H000000004", "0000000000", "0000000000", 4},
      {"H000000005", "S000000009", "G000000009", 5},  // unlisted family
      {"H000000006", "S/00000001", "G/00000001", 6},  // unsafe
      {"H000000007", "S000000001", "G000000001", 7}, {"H000000008", "S000000002", "G000000003", 8},
  };
  for (const Horse& h : kHorses) horses.push_back(testing_family::HorseRecord(h));
  // A quote, a line break and an exponent beyond 32 bits in count fields:
  // the file's readers see other items than the record holds.
  horses[1].replace(1110, 3, "1\"2");
  horses[6].replace(1200, 3, "4\r5");
  horses[7].replace(1300, 3, "9E9");
  std::string all;
  for (const std::string& h : horses) all += h;
  d.Write("UM20200101NEW.dat", all);
  for (const char* folder : {"SHUBOBA", "HAHA"}) {
    d.Write(std::string(folder) + "/S000000002.dat", "\"stale\"\r\n");
    d.Write(std::string(folder) + "/G000000003.dat", "\"stale\"\r\n");
    d.Write(std::string(folder) + "/S000000009.dat", "\"left\"\r\n");
    d.Write(std::string(folder) + "/G000000009.dat", "\"left\"\r\n");
  }
  // Longer than what the run writes there: nothing of them may survive.
  const std::string long_stale(5000, 'x');
  for (const char* name : {"SK20200101NEW.dat", "HAHAHANNUM20200101.dat", "TITIHANNUM20200101.dat",
                           "SHUBOBA/S000000004.dat", "HAHA/G000000004.dat",
                           "SHUBOBAN/S000000001.dat", "HAHAN/G000000001.dat"}) {
    d.Write(name, long_stale);
  }
  d.Write("OPTION1N/STALLION.dat", std::string(402 * 9, 'x'));
  d.Write("OPTION1N/HAHAUMA.dat", std::string(400 * 9, 'x'));
}

class FamilyStepTest : public ::testing::TestWithParam<const FamilySettings*> {};

TEST_P(FamilyStepTest, WritesWhatTheLiteralAlgorithmWrites) {
  const FamilySettings& settings = *GetParam();
  FamilyDir literal, fast;
  WriteHardFixture(literal);
  WriteHardFixture(fast);
  // Twice: the second run meets the first one's files.
  for (int run = 1; run <= 2; ++run) {
    int64_t literal_refused = 0;
    LiteralFamilyStats(literal.dir(), settings, &literal_refused);
    DataDir dir = fast.dir();
    int32_t count = -1;
    StepResult r = FamilyStatsStep(StepContext{&dir, {}}, settings, &count);
    EXPECT_FALSE(r.failed) << r.text;
    EXPECT_EQ(r.text, "SK 終わり  8");
    EXPECT_EQ(count, 8);
    ASSERT_EQ(r.messages.size(), 1u);
    // Two unsafe numbers, each counted once however many files it would name.
    // Named in the order met, each shown safely.
    EXPECT_EQ(
        r.messages[0].rfind("2 ids refused as file names (only letters, digits and blanks): \"", 0),
        0u)
        << r.messages[0];
    EXPECT_NE(r.messages[0].find("\\x2200000005\", \""), std::string::npos) << r.messages[0];
    EXPECT_NE(r.messages[0].find("/00000001\""), std::string::npos) << r.messages[0];
    EXPECT_GT(literal_refused, 0);

    auto want = literal.Tree();
    auto got = fast.Tree();
    for (const auto& [name, bytes] : want) {
      ASSERT_TRUE(got.count(name)) << "run " << run << ": missing " << name;
      EXPECT_EQ(got[name], bytes) << "run " << run << ": " << name;
    }
    for (const auto& [name, bytes] : got) EXPECT_TRUE(want.count(name)) << "extra " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSteps, FamilyStepTest,
                         ::testing::Values(&kSireFamilies, &kSecondDamFamilies));

TEST(FamilyStepRefusalTest, AnUnsafeNumberKeepsItsPlaceWithARecordOfZeros) {
  FamilyDir d;
  WriteHardFixture(d);
  DataDir dir = d.dir();
  int32_t count = 0;
  StepResult r = SireStatsStep(StepContext{&dir, {}}, &count);
  EXPECT_FALSE(r.failed) << r.text;
  // The list as read back: blank, zeros, "S" (written as S"00000005),
  // "S/00000001", then S1 to S4 (quote and slash sort before the digits).
  std::vector<std::string> list;
  ASSERT_TRUE(ReadIdList(FileSystem::Default(), d.root() + "/TITIHANNUM20200101.dat", &list).ok());
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[2], "S");
  EXPECT_EQ(list[3], "S/00000001");
  std::string records = d.Read("OPTION1N/STALLION.dat");
  ASSERT_EQ(records.size(), 8 * kStallionRecordLength);
  auto record = [&](size_t k) {
    return records.substr(k * kStallionRecordLength, kStallionRecordLength);
  };
  EXPECT_EQ(record(2), BuildStallionRecord("S", FamilyTotals{}));
  EXPECT_EQ(record(3), BuildStallionRecord("S/00000001", FamilyTotals{}));
  // The records after them keep their places and their sums.
  EXPECT_EQ(record(4).substr(0, 10), "S000000001");
  EXPECT_NE(record(4), BuildStallionRecord("S000000001", FamilyTotals{}));
}

// ---- Failures

TEST(FamilyStepFailureTest, AMissingFolderTouchesNothing) {
  for (const char* folder : {"SHUBOBA", "SHUBOBAN", "OPTION1N"}) {
    FamilyDir d;
    d.WriteProgeny({{"1", "H000000001", "S000000001", "D000000001", "G000000001"}});
    d.Write("OPTION1N/STALLION.dat", "old");
    std::filesystem::remove_all(d.root() + "/" + folder);
    auto before = d.Tree();
    DataDir dir = d.dir();
    int32_t count = 5;
    StepResult r = SireStatsStep(StepContext{&dir, {}}, &count);
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(folder), std::string::npos) << r.messages[0];
    EXPECT_EQ(d.Tree(), before) << folder;
    EXPECT_EQ(count, 5);
  }
}

TEST(FamilyStepFailureTest, AnUnreadableInputTouchesNothing) {
  for (const char* input : {"SK20200101.dat", "UM20200101NEW.dat"}) {
    FamilyDir d;
    WriteHardFixture(d);
    // A folder in the input's place: there, but not readable as a file.
    std::filesystem::remove(d.root() + "/" + input);
    std::filesystem::create_directory(d.root() + "/" + input);
    auto before = d.Tree();
    DataDir dir = d.dir();
    int32_t count = 0;
    StepResult r = SecondDamStatsStep(StepContext{&dir, {}}, &count);
    EXPECT_TRUE(r.failed);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].find(input), std::string::npos) << r.messages[0];
    EXPECT_EQ(d.Tree(), before) << input;
  }
}

// Every single operation of a small run failing in turn: each failure is
// reported, none is taken for success.
TEST(FamilyStepFailureTest, EveryFailingOperationIsReported) {
  FamilyDir d;
  d.WriteProgeny({{"1", "H000000001", "S000000001", "D000000001", "G000000001"}});
  d.WriteHorses({{"H000000001", "S000000001", "G000000001", 1},
                 {"H000000002", "S000000002", "G000000002", 2}});
  FaultInjectionFileSystem fs(FileSystem::Default());
  DataDir dir = d.dir(&fs);
  int32_t count = 0;
  SireStatsStep(StepContext{&dir, {}}, &count);
  const uint64_t operations = fs.count();
  ASSERT_GT(operations, 10u);
  for (uint64_t n = 1; n <= operations; ++n) {
    fs.Reset();
    fs.FailAt(n, ENOSPC);
    StepResult r = SireStatsStep(StepContext{&dir, {}}, &count);
    if (fs.injected() == 0) continue;  // another path this time (a removal already done)
    EXPECT_TRUE(r.failed) << fs.last_injected();
    EXPECT_EQ(r.text.find("SK 終わり"), std::string::npos) << fs.last_injected();
  }
}

TEST(FamilyStepFailureTest, AFailedWriteIsReportedAndTheRestIsWritten) {
  FamilyDir d;
  d.WriteProgeny({{"1", "H000000001", "S000000001", "D000000001", "G000000001"},
                  {"1", "H000000002", "S000000002", "D000000001", "G000000001"}});
  d.WriteHorses({{"H000000001", "S000000001", "G000000001", 1},
                 {"H000000002", "S000000002", "G000000001", 2}});
  // The sum file's path is a folder, so it cannot be opened as a file.
  std::filesystem::create_directory(d.root() + "/SHUBOBAN/S000000001.dat");
  DataDir dir = d.dir();
  int32_t count = 0;
  StepResult r = SireStatsStep(StepContext{&dir, {}}, &count);
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("SHUBOBAN/S000000001.dat"), std::string::npos) << r.messages[0];
  EXPECT_NE(r.messages[0].find("(1 failure)"), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("SK 終わり"), std::string::npos);
  EXPECT_TRUE(d.Exists("SHUBOBAN/S000000002.dat"));
  EXPECT_EQ(d.Read("OPTION1N/STALLION.dat").size(), 2 * kStallionRecordLength);
}

}  // namespace
}  // namespace orvan
