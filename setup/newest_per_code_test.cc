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

TEST(CleanNewestPerCodeTest, RewritesCleanedFileAndMissingRawGivesEmpty) {
  TempDataDir dir;
  FileSystem* fs = FileSystem::Default();
  const NewestPerCodeRule rule{kLength, 6, 6, nullptr};
  // An earlier run left three records; the new one keeps one.
  dir.Write("new.dat", std::string(3 * kLength, 'x'));
  dir.Write("raw.dat", RawFile({{"000001", "20230101", "1"}, {"000001", "20240101", "1"}}));
  StepFailures failures;
  CleanedMaster cleaned;
  int32_t raw_count = -1;
  ASSERT_TRUE(CleanNewestPerCode(fs, dir.Path("raw.dat"), dir.Path("new.dat"), rule, &cleaned,
                                 &raw_count, &failures));
  EXPECT_TRUE(failures.ok());
  EXPECT_EQ(raw_count, 2);
  ASSERT_EQ(cleaned.records.size(), 1u);
  EXPECT_EQ(dir.Read("new.dat"), cleaned.records[0]);
  EXPECT_EQ(FieldBytes(cleaned.records[0], kTag), "2 ");

  // A missing raw file is created empty, and the cleaned file is emptied.
  ASSERT_TRUE(CleanNewestPerCode(fs, dir.Path("none.dat"), dir.Path("new.dat"), rule, &cleaned,
                                 &raw_count, &failures));
  EXPECT_TRUE(failures.ok());
  EXPECT_EQ(raw_count, 0);
  EXPECT_TRUE(cleaned.records.empty());
  EXPECT_TRUE(dir.Exists("none.dat"));
  EXPECT_EQ(dir.Read("new.dat"), "");
}

TEST(CleanNewestPerCodeTest, UnreadableRawLeavesCleanedFileAlone) {
  TempDataDir dir;
  FaultInjectionFileSystem fs(FileSystem::Default());
  dir.Write("raw.dat", RawFile({{"000001", "20240101", "1"}}));
  dir.Write("new.dat", "earlier");
  fs.FailAt(1, EIO);  // reading the raw file
  StepFailures failures;
  CleanedMaster cleaned;
  int32_t raw_count = 7;
  EXPECT_FALSE(CleanNewestPerCode(&fs, dir.Path("raw.dat"), dir.Path("new.dat"),
                                  {kLength, 6, 6, nullptr}, &cleaned, &raw_count, &failures));
  EXPECT_EQ(failures.count(), 1);
  EXPECT_EQ(failures.first().file(), dir.Path("raw.dat"));
  EXPECT_EQ(raw_count, 7);
  EXPECT_EQ(dir.Read("new.dat"), "earlier");
}

TEST(CleanNewestPerCodeTest, FailedWriteIsNoted) {
  TempDataDir dir;
  FaultInjectionFileSystem fs(FileSystem::Default());
  dir.Write("raw.dat", RawFile({{"000001", "20240101", "1"}}));
  fs.FailFrom(2, ENOSPC);  // everything after reading the raw file
  StepFailures failures;
  CleanedMaster cleaned;
  int32_t raw_count = 0;
  EXPECT_TRUE(CleanNewestPerCode(&fs, dir.Path("raw.dat"), dir.Path("new.dat"),
                                 {kLength, 6, 6, nullptr}, &cleaned, &raw_count, &failures));
  EXPECT_FALSE(failures.ok());
  EXPECT_EQ(failures.first().file(), dir.Path("new.dat"));
  EXPECT_EQ(failures.first().os_error(), ENOSPC);
  EXPECT_EQ(cleaned.records.size(), 1u);
}

}  // namespace
}  // namespace orvan
