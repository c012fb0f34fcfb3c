#include "setup/newest_per_code.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// CleanNewestPerCode with a form that is the kept record itself.
struct Cleaned {
  bool ok = false;
  int32_t kept = -1;
  std::vector<std::string> records;  // as formed, in order
};

Cleaned Clean(FileSystem* fs, const TempDataDir& dir, const std::string& raw,
              const NewestPerCodeRule& rule, int32_t* raw_count, StepFailures* failures) {
  Cleaned c;
  const size_t length = static_cast<size_t>(rule.record_length);
  const KeptRecordForm copy{length, [length](std::string_view r, char* out) {
                              ASSERT_EQ(r.size(), length);
                              std::memcpy(out, r.data(), length);
                            }};
  LoadBuffer formed;
  c.ok = CleanNewestPerCode(fs, dir.Path(raw), dir.Path("new.dat"), rule, &c.kept, raw_count,
                            failures, copy, &formed);
  for (size_t at = 0; at < formed.size(); at += length) {
    c.records.emplace_back(formed.view().substr(at, length));
  }
  return c;
}

// Raw files in key order take one pass from their end instead of the sort;
// it must pick what the window's sort picks, merged codes and ties and all:
// the streamed pass over each order against the literal sort and walk over
// the same keys. Equal keys and keys out of order go to the sort.
TEST(CleanNewestPerCodeTest, OrderedRawFilesPickWhatTheSortPicks) {
  // Strictly ascending code and date, as the download writes: codes that
  // merge on their first six of eight bytes, two dates each.
  std::vector<std::string> codes, dates;
  for (int i = 0; i < 96; ++i) {
    codes.push_back("AB" + std::to_string(1000 + i / 6) + std::to_string(10 + i % 6 / 2));
    dates.push_back(i % 2 == 0 ? "20240101" : "20240201");
  }
  std::vector<Raw> ascending;
  for (int i = 0; i < 96; ++i) ascending.push_back({codes[i], dates[i], i % 7 == 0 ? "0" : "1"});
  std::vector<Raw> descending(ascending.rbegin(), ascending.rend());
  std::vector<Raw> tie = ascending;
  tie[51] = tie[50];  // two equal keys: the sort decides which comes first
  tie[51].category = "2";
  std::vector<Raw> unordered = ascending;
  std::swap(unordered[10], unordered[70]);
  const struct {
    const char* name;
    const std::vector<Raw>& raw;
  } orders[] = {
      {"ascending", ascending},
      {"descending", descending},
      {"ascending with a tie", tie},
      {"two swapped", unordered},
  };
  for (const auto& order : orders) {
    for (size_t compare_length : {6, 8}) {
      SCOPED_TRACE(std::string(order.name) + ", compared on " + std::to_string(compare_length));
      TempDataDir dir;
      dir.Write("raw.dat", RawFile(order.raw));
      RecordFileView raw;
      ASSERT_TRUE(raw.Load(FileSystem::Default(), dir.Path("raw.dat"), kLength).ok());
      const NewestPerCodeRule rule{kLength, 8, compare_length, DataCategoryOneOrTwo};
      KeyArray keys = NewestPerCodeKeys(raw, 8);
      SortKeysDescending(&keys, 1, keys.size());
      std::vector<std::string_view> expected;
      for (int32_t r : ChooseOnePerKey(keys, KeepVariant::kFirstRecord, compare_length)) {
        if (DataCategoryOneOrTwo(raw.record(r))) expected.push_back(raw.record(r));
      }
      ASSERT_GT(expected.size(), 10u);
      StepFailures failures;
      int32_t raw_count = 0;
      Cleaned cleaned = Clean(FileSystem::Default(), dir, "raw.dat", rule, &raw_count, &failures);
      ASSERT_TRUE(cleaned.ok);
      EXPECT_TRUE(failures.ok());
      EXPECT_EQ(raw_count, 96);
      EXPECT_EQ(std::vector<std::string_view>(cleaned.records.begin(), cleaned.records.end()),
                expected);
      EXPECT_EQ(dir.Read("new.dat"), people_test::Join({expected.begin(), expected.end()}));
    }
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

// The raw file is read in pieces, and the kept records come out in
// cleaned-file order however they lie in it and however many pieces they
// span: the streamed pass against the records KeepNewestPerCode picks from
// the file loaded whole. Keys in ascending order take one pass from the end
// of the file; one key out of order anywhere sends the pass to the sort, so
// the records written until it was seen must not stay behind.
TEST(CleanNewestPerCodeTest, StreamedPassMatchesTheWholeFile) {
  constexpr int32_t kBig = 4000;  // a few MiB, so the reads come in many pieces
  enum Order { kScattered, kAscending, kFirstTwoSwapped };
  for (Order order : {kScattered, kAscending, kFirstTwoSwapped}) {
    SCOPED_TRACE(order);
    TempDataDir dir;
    std::vector<std::string> records;
    for (int i = 0; i < 600; ++i) {
      // Scattered, each code comes back far apart in the file, so the kept
      // records, in descending code order, come from all over it. In
      // ascending order two records share a code. Some newest records are
      // deletions.
      const std::string code = order == kScattered ? std::to_string(10000 + (i * 7) % 401)
                                                   : std::to_string(10000 + i / 2);
      const std::string date = order == kScattered
                                   ? "2024" + std::to_string(1000 + i % 97).substr(1) + "1"
                                   : (i % 2 == 0 ? "20230101" : "20240101");
      records.push_back(Master(kBig, "KS", i % 13 == 0 ? "0" : "1", date, code));
      people_test::Put(&records.back(), {40, 4}, std::to_string(i));
    }
    if (order == kFirstTwoSwapped) std::swap(records[0], records[1]);
    std::string raw = people_test::Join(records);
    raw.resize(raw.size() - kBig / 3);  // a partial last record
    dir.Write("raw.dat", raw);
    // An earlier run left a longer file.
    dir.Write("new.dat", std::string(raw.size(), 'x'));
    const NewestPerCodeRule rule{kBig, 5, 5, DataCategoryOneOrTwo};
    RecordFileView whole;
    ASSERT_TRUE(whole.Load(FileSystem::Default(), dir.Path("raw.dat"), kBig).ok());
    std::string expected;
    for (std::string_view r : KeepNewestPerCode(whole, rule)) expected += r;
    ASSERT_GT(expected.size(), 250u * kBig);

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
  // The raw file is opened, measured and read (ops 1-3), the cleaned file
  // opened (4) and the kept record written (5): from there on the disk is
  // full.
  fs.FailFrom(5, ENOSPC);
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

// Every failed read of the raw file stops the pass. Until the first kept
// record is read, the cleaned file is left as it was (an unreadable raw file
// is no empty one); from then on the cleaned file is left empty, as the
// step's other outputs would miss records. A failed write of the cleaned
// file leaves it empty and every record formed. Raw files in key order and
// out of it take different ways; both are read and written in many pieces.
TEST(CleanNewestPerCodeTest, FailedReadsAndWritesLeaveTheCleanedFileAsItWasOrEmpty) {
  // Out of order at the end of the file, the first place the ordered way
  // reads, or at its start, when it has written nearly every record.
  enum Order { kAscending, kLastTwoSwapped, kFirstTwoSwapped };
  for (Order order : {kAscending, kLastTwoSwapped, kFirstTwoSwapped}) {
    SCOPED_TRACE(order);
    TempDataDir dir;
    FaultInjectionFileSystem fs(FileSystem::Default());
    std::vector<Raw> raw;
    std::vector<std::string> codes;
    constexpr int kRecords = 20000;  // 800 KB
    for (int i = 0; i < kRecords; ++i) codes.push_back(std::to_string(100000 + i));
    for (int i = 0; i < kRecords; ++i) raw.push_back({codes[i], "20240101", "1"});
    if (order == kLastTwoSwapped) std::swap(raw[kRecords - 2], raw[kRecords - 1]);
    if (order == kFirstTwoSwapped) std::swap(raw[0], raw[1]);
    std::string bytes;
    for (const Raw& r : raw) bytes += Master(kLength, "KS", r.category, r.date, r.code);
    dir.Write("raw.dat", bytes);
    const std::string read_raw = "read " + dir.Path("raw.dat");
    const std::string write_new = "write " + dir.Path("new.dat");
    int failed_writes = 0;
    int left = 0;
    int emptied = 0;
    for (uint64_t op = 1;; ++op) {
      dir.Write("new.dat", "earlier");
      fs.Reset();
      fs.FailAt(op, EIO);
      StepFailures failures;
      int32_t raw_count = 0;
      Cleaned cleaned = Clean(&fs, dir, "raw.dat", {kLength, 6, 6, nullptr}, &raw_count, &failures);
      if (fs.injected() == 0) break;  // every operation has failed once
      SCOPED_TRACE(op);
      if (fs.last_injected() == write_new) {
        // A failed write: every record is still formed, the file is cut to
        // nothing; unless the write was one of the ordered way's before it
        // met a key out of order, which the sort's pass writes again.
        EXPECT_TRUE(cleaned.ok);
        EXPECT_EQ(cleaned.records.size(), static_cast<size_t>(kRecords));
        if (failures.ok()) {
          EXPECT_EQ(order, kFirstTwoSwapped);
          EXPECT_EQ(dir.Read("new.dat").size(), static_cast<size_t>(kRecords) * kLength);
        } else {
          EXPECT_EQ(failures.first().file(), dir.Path("new.dat"));
          EXPECT_EQ(dir.Read("new.dat"), "");
          ++failed_writes;
        }
        continue;
      }
      if (fs.last_injected() != read_raw) continue;
      EXPECT_FALSE(cleaned.ok);
      EXPECT_EQ(failures.count(), 1);
      EXPECT_EQ(failures.first().file(), dir.Path("raw.dat"));
      EXPECT_TRUE(cleaned.records.empty());
      const std::string now = dir.Read("new.dat");
      if (now == "earlier") {
        EXPECT_EQ(emptied, 0) << "left as it was after it was emptied";
        ++left;
      } else {
        EXPECT_EQ(now, "");
        ++emptied;
      }
    }
    EXPECT_GE(left, 1);
    EXPECT_GE(emptied, 1);
    EXPECT_GE(failed_writes, 2);
  }
}

}  // namespace
}  // namespace orvan
