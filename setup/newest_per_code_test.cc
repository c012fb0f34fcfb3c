#include "setup/newest_per_code.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/fault_injection_file_system.h"
#include "setup/people_test_fixtures.h"

namespace orvan {
namespace {

using people_test::Master;
using people_test::TempDataDir;

constexpr int32_t kLength = 40;
constexpr StoredField kTag{30, 2};  // which raw record a kept record is

struct Raw {
  std::string_view code, date, category;
};

struct Case {
  const char* name;
  std::vector<Raw> raw;  // record i + 1 is tagged with i + 1
  size_t code_width, compare_length;
  bool filter;                // data category "1" or "2"
  std::vector<int> expected;  // tags of the kept records, in order
};

std::string RawFile(const std::vector<Raw>& raw) {
  std::string bytes;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string r = Master(kLength, "KS", raw[i].category, raw[i].date, raw[i].code);
    people_test::Put(&r, kTag, std::to_string(i + 1));
    bytes += r;
  }
  return bytes;
}

TEST(KeepNewestPerCodeTest, Cases) {
  const Case cases[] = {
      {"newest make date wins",
       {{"01234", "20231201", "2"}, {"01234", "20240105", "2"}},
       5,
       5,
       true,
       {2}},
      {"newest is a deletion: the code is left out",
       {{"01234", "20240105", "0"}, {"01234", "20231201", "1"}, {"00777", "20240101", "1"}},
       5,
       5,
       true,
       {3}},
      {"same code and date: the sort puts the second first",
       {{"01234", "20240105", "2"}, {"01234", "20240105", "2"}},
       5,
       5,
       true,
       {2}},
      {"three equal keys: the third",
       {{"01234", "20240105", "1"}, {"01234", "20240105", "1"}, {"01234", "20240105", "1"}},
       5,
       5,
       true,
       {3}},
      {"descending code order",
       {{"00123", "20240101", "1"}, {"01000", "20240101", "1"}},
       5,
       5,
       true,
       {2, 1}},
      {"breeder codes merge on six bytes: greatest code, then newest date",
       {{"ABCDEF00", "20240301", "1"},
        {"ABCDEF55", "20230101", "1"},
        {"ABCDEF55", "20240101", "1"},
        {"ABCDEG00", "20200101", "1"}},
       8,
       6,
       false,
       {4, 3}},
      {"compared on all eight bytes the codes stay apart",
       {{"ABCDEF00", "20240301", "1"}, {"ABCDEF55", "20230101", "1"}},
       8,
       8,
       false,
       {2, 1}},
      {"without a filter a deletion is kept",
       {{"000001", "20240101", "0"}, {"000002", "20240101", "9"}},
       6,
       6,
       false,
       {2, 1}},
      {"empty raw file", {}, 6, 6, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    dir.Write("raw.dat", RawFile(c.raw));
    RecordFileView raw;
    ASSERT_TRUE(raw.Load(FileSystem::Default(), dir.Path("raw.dat"), kLength).ok());
    NewestPerCodeRule rule{kLength, c.code_width, c.compare_length,
                           c.filter ? DataCategoryOneOrTwo : nullptr};
    std::vector<int> tags;
    for (std::string_view r : KeepNewestPerCode(raw, rule)) {
      tags.push_back(std::stoi(std::string(FieldBytes(r, kTag))));
    }
    EXPECT_EQ(tags, c.expected);
  }
}

// CleanNewestPerCode with a collector of the records it hands on.
struct Cleaned {
  bool ok = false;
  int32_t kept = -1;
  std::vector<std::string> records;  // as handed to each, in order
};

Cleaned Clean(FileSystem* fs, const TempDataDir& dir, const std::string& raw,
              const NewestPerCodeRule& rule, int32_t* raw_count, StepFailures* failures) {
  Cleaned c;
  c.ok = CleanNewestPerCode(fs, dir.Path(raw), dir.Path("new.dat"), rule, &c.kept, raw_count,
                            failures, [&](std::string_view r) { c.records.emplace_back(r); });
  return c;
}

TEST(CleanNewestPerCodeTest, RewritesCleanedFileAndMissingRawGivesEmpty) {
  TempDataDir dir;
  FileSystem* fs = FileSystem::Default();
  const NewestPerCodeRule rule{kLength, 6, 6, nullptr};
  // An earlier run left three records; the new one keeps one.
  dir.Write("new.dat", std::string(3 * kLength, 'x'));
  dir.Write("raw.dat", RawFile({{"000001", "20230101", "1"}, {"000001", "20240101", "1"}}));
  StepFailures failures;
  int32_t raw_count = -1;
  Cleaned cleaned = Clean(fs, dir, "raw.dat", rule, &raw_count, &failures);
  ASSERT_TRUE(cleaned.ok);
  EXPECT_TRUE(failures.ok());
  EXPECT_EQ(raw_count, 2);
  EXPECT_EQ(cleaned.kept, 1);
  ASSERT_EQ(cleaned.records.size(), 1u);
  EXPECT_EQ(dir.Read("new.dat"), cleaned.records[0]);
  EXPECT_EQ(FieldBytes(cleaned.records[0], kTag), "2 ");

  // A missing raw file is created empty, and the cleaned file is emptied.
  cleaned = Clean(fs, dir, "none.dat", rule, &raw_count, &failures);
  ASSERT_TRUE(cleaned.ok);
  EXPECT_TRUE(failures.ok());
  EXPECT_EQ(raw_count, 0);
  EXPECT_EQ(cleaned.kept, 0);
  EXPECT_TRUE(cleaned.records.empty());
  EXPECT_TRUE(dir.Exists("none.dat"));
  EXPECT_EQ(dir.Read("new.dat"), "");
}

// The raw file is read in pieces for the keys and again for the kept
// records, which come out in cleaned-file order however they lie in the raw
// file and however many pieces they span: the streamed pass against the
// records KeepNewestPerCode picks from the file loaded whole.
TEST(CleanNewestPerCodeTest, StreamedPassMatchesTheWholeFile) {
  TempDataDir dir;
  constexpr int32_t kBig = 4000;  // a few hundred KiB, so the reads come in pieces
  std::string raw;
  for (int i = 0; i < 600; ++i) {
    // Each code comes back far apart in the file, so the kept records, in
    // descending code order, come from all over it; some newest records
    // are deletions.
    const std::string code = std::to_string(10000 + (i * 7) % 401);
    const std::string date = "2024" + std::to_string(1000 + i % 97).substr(1) + "1";
    std::string r = Master(kBig, "KS", i % 13 == 0 ? "0" : "1", date, code);
    people_test::Put(&r, {40, 4}, std::to_string(i));
    raw += r;
  }
  raw.resize(raw.size() - kBig / 3);  // a partial last record
  dir.Write("raw.dat", raw);
  const NewestPerCodeRule rule{kBig, 5, 5, DataCategoryOneOrTwo};
  RecordFileView whole;
  ASSERT_TRUE(whole.Load(FileSystem::Default(), dir.Path("raw.dat"), kBig).ok());
  std::string expected;
  for (std::string_view r : KeepNewestPerCode(whole, rule)) expected += r;
  ASSERT_GT(expected.size(), 300u * kBig);

  StepFailures failures;
  int32_t raw_count = 0;
  Cleaned cleaned = Clean(FileSystem::Default(), dir, "raw.dat", rule, &raw_count, &failures);
  ASSERT_TRUE(cleaned.ok);
  EXPECT_TRUE(failures.ok());
  EXPECT_EQ(raw_count, 600);
  EXPECT_EQ(static_cast<size_t>(cleaned.kept) * kBig, expected.size());
  EXPECT_EQ(dir.Read("new.dat"), expected);
  std::string handed;
  for (const std::string& r : cleaned.records) handed += r;
  EXPECT_EQ(handed, expected);
}

TEST(CleanNewestPerCodeTest, UnreadableRawLeavesCleanedFileAlone) {
  TempDataDir dir;
  FaultInjectionFileSystem fs(FileSystem::Default());
  dir.Write("raw.dat", RawFile({{"000001", "20240101", "1"}}));
  // The raw file is opened, measured and read for the keys (ops 1-3).
  for (uint64_t op : {1, 3}) {
    SCOPED_TRACE(op);
    dir.Write("new.dat", "earlier");
    fs.Reset();
    fs.FailAt(op, EIO);
    StepFailures failures;
    int32_t raw_count = 7;
    EXPECT_FALSE(Clean(&fs, dir, "raw.dat", {kLength, 6, 6, nullptr}, &raw_count, &failures).ok);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().file(), dir.Path("raw.dat"));
    EXPECT_EQ(raw_count, 7);
    EXPECT_EQ(dir.Read("new.dat"), "earlier");
  }
}

TEST(CleanNewestPerCodeTest, FailedWriteIsNoted) {
  TempDataDir dir;
  FaultInjectionFileSystem fs(FileSystem::Default());
  dir.Write("raw.dat", RawFile({{"000001", "20240101", "1"}}));
  dir.Write("new.dat", "earlier");
  // After the keys (ops 1-3), the cleaned file is opened (4), the kept
  // record read (5) and written (6): from there on the disk is full.
  fs.FailFrom(6, ENOSPC);
  StepFailures failures;
  int32_t raw_count = 0;
  Cleaned cleaned = Clean(&fs, dir, "raw.dat", {kLength, 6, 6, nullptr}, &raw_count, &failures);
  EXPECT_TRUE(cleaned.ok);
  EXPECT_FALSE(failures.ok());
  EXPECT_EQ(failures.first().file(), dir.Path("new.dat"));
  EXPECT_EQ(failures.first().os_error(), ENOSPC);
  EXPECT_EQ(cleaned.kept, 1);
  EXPECT_EQ(cleaned.records.size(), 1u);
}

TEST(CleanNewestPerCodeTest, UnreadableKeptRecordsEmptyTheCleanedFile) {
  TempDataDir dir;
  FaultInjectionFileSystem fs(FileSystem::Default());
  dir.Write("raw.dat", RawFile({{"000001", "20240101", "1"}}));
  dir.Write("new.dat", "earlier");
  fs.FailAt(5, EIO);  // reading the kept record
  StepFailures failures;
  int32_t raw_count = 0;
  Cleaned cleaned = Clean(&fs, dir, "raw.dat", {kLength, 6, 6, nullptr}, &raw_count, &failures);
  EXPECT_FALSE(cleaned.ok);
  EXPECT_EQ(failures.count(), 1);
  EXPECT_EQ(failures.first().file(), dir.Path("raw.dat"));
  EXPECT_TRUE(cleaned.records.empty());
  EXPECT_EQ(dir.Read("new.dat"), "");
}

}  // namespace
}  // namespace orvan
