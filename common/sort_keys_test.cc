#include "common/sort_keys.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

KeyArray Keys(const std::vector<std::string>& keys) {
  KeyArray a(keys.empty() ? 1 : keys[0].size(), static_cast<int32_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) a.SetKey(static_cast<int32_t>(i + 1), keys[i]);
  return a;
}

std::vector<int32_t> RecordNumbers(const KeyArray& a) {
  std::vector<int32_t> r;
  for (int32_t i = 1; i <= a.size(); ++i) r.push_back(a.record_number(i));
  return r;
}

std::vector<std::string> SortedKeys(const KeyArray& a) {
  std::vector<std::string> k;
  for (int32_t i = 1; i <= a.size(); ++i) k.emplace_back(a.key(i));
  return k;
}

TEST(KeyArrayTest, HoldsFixedWidthKeysAndAnEmptyPositionZero) {
  KeyArray a(4, 2);
  a.SetKey(1, "ab");      // blank-padded
  a.SetKey(2, "abcdef");  // cut
  EXPECT_EQ(a.key(0), "");
  EXPECT_EQ(a.key(1), "ab  ");
  EXPECT_EQ(a.key(2), "abcd");
  EXPECT_EQ(a.record_number(0), 0);
  EXPECT_EQ(a.record_number(2), 2);
}

// Records with equal keys leave the sort in the window's fixed order.
TEST(SortKeysTest, EqualKeysComeOutInTheFixedOrder) {
  const std::vector<std::vector<int32_t>> kWant = {
      {2, 1}, {3, 2, 1}, {3, 4, 1, 2}, {4, 5, 3, 1, 2}};
  for (size_t n = 2; n <= 5; ++n) {
    for (bool ascending : {true, false}) {
      KeyArray a = Keys(std::vector<std::string>(n, "K"));
      if (ascending) {
        SortKeysAscending(&a, 1, a.size());
      } else {
        SortKeysDescending(&a, 1, a.size());
      }
      EXPECT_EQ(RecordNumbers(a), kWant[n - 2]) << "n = " << n << " ascending " << ascending;
    }
  }
}

TEST(SortKeysTest, MixedKeysSortWithTheWindowsTieOrder) {
  KeyArray a = Keys({"B", "A", "B", "A", "B"});
  SortKeysAscending(&a, 1, 5);
  EXPECT_EQ(SortedKeys(a), (std::vector<std::string>{"A", "A", "B", "B", "B"}));
  EXPECT_EQ(RecordNumbers(a), (std::vector<int32_t>{4, 2, 5, 1, 3}));

  KeyArray d = Keys({"A", "B", "C"});
  SortKeysDescending(&d, 1, 3);
  EXPECT_EQ(SortedKeys(d), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(RecordNumbers(d), (std::vector<int32_t>{3, 2, 1}));
}

TEST(SortKeysTest, ComparesBytesUnsigned) {
  // Shift-JIS lead bytes (0x81 and up) sort after every ASCII byte.
  KeyArray a = Keys({"\x82\xa0", "zz", "00", "\x81\x40"});
  SortKeysAscending(&a, 1, 4);
  EXPECT_EQ(SortedKeys(a), (std::vector<std::string>{"00", "zz", "\x81\x40", "\x82\xa0"}));
}

TEST(SortKeysTest, SortsOnlyTheGivenRange) {
  KeyArray a = Keys({"9", "5", "3", "1", "0"});
  SortKeysAscending(&a, 2, 4);
  EXPECT_EQ(SortedKeys(a), (std::vector<std::string>{"9", "1", "3", "5", "0"}));
  SortKeysAscending(&a, 3, 3);  // one position
  SortKeysAscending(&a, 1, 0);  // the empty range of an empty file
  EXPECT_EQ(RecordNumbers(a), (std::vector<int32_t>{1, 4, 3, 2, 5}));
  KeyArray empty(22, 0);
  SortKeysAscending(&empty, 1, 0);
  EXPECT_EQ(empty.size(), 0);
}

// The window's sort as written: recursive, on whole std::string keys.
void ReferenceSort(std::vector<std::string>& keys, std::vector<int32_t>& recs, int lo, int hi,
                   bool ascending) {
  std::string pivot = keys[static_cast<size_t>((lo + hi) / 2)];
  int i = lo, j = hi;
  for (;;) {
    if (ascending) {
      while (keys[i] < pivot) ++i;
      while (keys[j] > pivot) --j;
    } else {
      while (keys[i] > pivot) ++i;
      while (keys[j] < pivot) --j;
    }
    if (i >= j) break;
    std::swap(keys[i], keys[j]);
    std::swap(recs[i], recs[j]);
    ++i;
    --j;
  }
  if (lo < i - 1) ReferenceSort(keys, recs, lo, i - 1, ascending);
  if (hi > j + 1) ReferenceSort(keys, recs, j + 1, hi, ascending);
}

TEST(SortKeysTest, MatchesTheRecursiveSortOnRandomKeysWithManyTies) {
  std::mt19937 rng(20200101);
  for (int round = 0; round < 400; ++round) {
    int n = 1 + static_cast<int>(rng() % 300);
    int alphabet = 1 + static_cast<int>(rng() % 6);
    std::vector<std::string> keys(static_cast<size_t>(n) + 1);
    std::vector<int32_t> recs(static_cast<size_t>(n) + 1);
    KeyArray a(3, n);
    for (int i = 1; i <= n; ++i) {
      std::string k;
      for (int c = 0; c < 3; ++c) k.push_back(static_cast<char>('A' + rng() % alphabet));
      if (rng() % 8 == 0) k[0] = static_cast<char>(0xE0);  // a byte above 0x7F
      keys[i] = k;
      recs[i] = i;
      a.SetKey(i, k);
    }
    bool ascending = round % 2 == 0;
    ReferenceSort(keys, recs, 1, n, ascending);
    if (ascending) {
      SortKeysAscending(&a, 1, n);
    } else {
      SortKeysDescending(&a, 1, n);
    }
    for (int i = 1; i <= n; ++i) {
      ASSERT_EQ(a.key(i), keys[i]) << "round " << round << " position " << i;
      ASSERT_EQ(a.record_number(i), recs[i]) << "round " << round << " position " << i;
    }
  }
}

// Keys of every width the sort handles in its own way (one to four words,
// a tail shorter than a word, and wider), with ties and differences spread
// over every byte.
TEST(SortKeysTest, MatchesTheRecursiveSortAtEveryKeyWidth) {
  std::mt19937 rng(20240101);
  for (size_t width : {1, 2, 7, 8, 9, 15, 16, 17, 20, 24, 31, 32, 33, 40, 47}) {
    for (int round = 0; round < 40; ++round) {
      const int n = 1 + static_cast<int>(rng() % 400);
      std::vector<std::string> keys(static_cast<size_t>(n) + 1);
      std::vector<int32_t> recs(static_cast<size_t>(n) + 1);
      KeyArray a(width, n);
      // Mostly a shared prefix, so later words decide.
      const std::string base(width, '0');
      for (int i = 1; i <= n; ++i) {
        std::string k = base;
        for (int d = 0; d < 2; ++d) {
          k[rng() % width] = static_cast<char>(rng() % 2 ? '1' : (rng() % 2 ? 0xE0 : 0x20));
        }
        keys[i] = k;
        recs[i] = i;
        a.SetKey(i, k);
      }
      const bool ascending = round % 2 == 0;
      ReferenceSort(keys, recs, 1, n, ascending);
      if (ascending) {
        SortKeysAscending(&a, 1, n, 1);
      } else {
        SortKeysDescending(&a, 1, n, 1);
      }
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(a.key(i), keys[i]) << "width " << width << " round " << round << " at " << i;
        ASSERT_EQ(a.record_number(i), recs[i]) << "width " << width << " round " << round;
      }
    }
  }
}

// Ranges sorted on several threads give exactly the array one thread gives:
// the same keys and the same record numbers in every position, ties and all.
TEST(SortKeysTest, ThreadsLeaveExactlyTheSameArray) {
  constexpr int32_t kKeys = 300000;
  std::mt19937 rng(7);
  KeyArray source(10, kKeys);
  for (int32_t i = 1; i <= kKeys; ++i) {
    source.SetKey(i, "2019" + std::to_string(100000 + rng() % 1000));  // 1,000 values
  }
  struct Case {
    bool ascending;
    int32_t lo, hi;
  };
  const Case kCases[] = {{true, 1, kKeys}, {false, 1, kKeys}, {true, 2, kKeys - 1000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.ascending ? "ascending " : "descending ") + std::to_string(c.lo) +
                 ".." + std::to_string(c.hi));
    KeyArray one = source;
    if (c.ascending) {
      SortKeysAscending(&one, c.lo, c.hi, 1);
    } else {
      SortKeysDescending(&one, c.lo, c.hi, 1);
    }
    for (int threads : {2, 4, 0}) {
      KeyArray many = source;
      if (c.ascending) {
        SortKeysAscending(&many, c.lo, c.hi, threads);
      } else {
        SortKeysDescending(&many, c.lo, c.hi, threads);
      }
      for (int32_t i = 1; i <= kKeys; ++i) {
        ASSERT_EQ(many.key(i), one.key(i)) << "threads " << threads << " position " << i;
        ASSERT_EQ(many.record_number(i), one.record_number(i))
            << "threads " << threads << " position " << i;
      }
    }
    // The three-argument form is the same sort.
    KeyArray plain = source;
    if (c.ascending) {
      SortKeysAscending(&plain, c.lo, c.hi);
    } else {
      SortKeysDescending(&plain, c.lo, c.hi);
    }
    for (int32_t i = 1; i <= kKeys; ++i) ASSERT_EQ(plain.record_number(i), one.record_number(i));
    for (int32_t i = c.lo; i < c.hi; ++i) {
      ASSERT_TRUE(c.ascending ? one.key(i) <= one.key(i + 1) : one.key(i) >= one.key(i + 1)) << i;
    }
  }
}

TEST(SortKeysTest, DeepInputsDoNotExhaustTheStack) {
  // An organ-pipe order drives the middle pivot towards its worst case.
  const int32_t n = 10000;
  KeyArray a(8, n);
  for (int32_t i = 1; i <= n; ++i) {
    int32_t v = i <= n / 2 ? i : n + 1 - i;
    a.SetKey(i, std::to_string(10000000 + v));
  }
  SortKeysAscending(&a, 1, n);
  for (int32_t i = 1; i < n; ++i) ASSERT_LE(a.key(i), a.key(i + 1)) << i;
}

TEST(ChooseOnePerKeyTest, PicksTheFirstOrLastOfEachRun) {
  KeyArray a = Keys({"A", "A", "B", "C", "C", "C"});
  for (int32_t i = 1; i <= 6; ++i) a.set_record_number(i, 10 * i);
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kFirstRecord), (std::vector<int32_t>{10, 30, 40}));
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kLastRecord), (std::vector<int32_t>{20, 30, 60}));

  KeyArray one = Keys({"X"});
  EXPECT_EQ(ChooseOnePerKey(one, KeepVariant::kFirstRecord), (std::vector<int32_t>{1}));
  EXPECT_EQ(ChooseOnePerKey(one, KeepVariant::kLastRecord), (std::vector<int32_t>{1}));
  KeyArray none(12, 0);
  EXPECT_TRUE(ChooseOnePerKey(none, KeepVariant::kFirstRecord).empty());
  EXPECT_TRUE(ChooseOnePerKey(none, KeepVariant::kLastRecord).empty());
}

TEST(ChooseOnePerKeyTest, ComparesOnlyTheLeadingBytesWhenAsked) {
  // Code then make date, sorted descending: the newest record of each code.
  KeyArray a = Keys({"0001120220101", "0001120210101", "0000920230101"});
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kFirstRecord, 5), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kFirstRecord), (std::vector<int32_t>{1, 2, 3}));
}

// Enough keys for the walk to run on several threads: runs of 1 to 5 equal
// keys, and one run of 100,000 that spans slices, give the same choice as a
// plain walk, for both variants and for a compared prefix.
TEST(ChooseOnePerKeyTest, AWalkOnSeveralThreadsChoosesAsOneDoes) {
  constexpr int32_t kN = 600000;
  KeyArray a(8, kN);
  std::mt19937 random(3);
  std::vector<int32_t> run_of(kN + 2, -1);
  int32_t run = 0;
  for (int32_t i = 1; i <= kN; ++run) {
    const int32_t length = run == 50 ? 100000 : static_cast<int32_t>(random() % 5) + 1;
    for (int32_t k = 0; k < length && i <= kN; ++k, ++i) {
      char key[16];
      // Seven digits of the run; the last byte differs within a run.
      std::snprintf(key, sizeof key, "%07d%c", run, static_cast<char>('a' + random() % 26));
      a.SetKey(i, std::string_view(key, 8));
      a.set_record_number(i, kN - i);
      run_of[static_cast<size_t>(i)] = run;
    }
  }
  std::vector<int32_t> first, last;
  for (int32_t i = 1; i <= kN; ++i) {
    if (i == 1 || run_of[i] != run_of[i - 1]) first.push_back(a.record_number(i));
    if (i == kN || run_of[i] != run_of[i + 1]) last.push_back(a.record_number(i));
  }
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kFirstRecord, 7), first);
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kLastRecord, 7), last);
  // On the whole key nearly every neighbour differs; the walk still agrees.
  std::vector<int32_t> whole;
  for (int32_t i = 1; i <= kN; ++i) {
    if (i == 1 || a.key(i) != a.key(i - 1)) whole.push_back(a.record_number(i));
  }
  EXPECT_EQ(ChooseOnePerKey(a, KeepVariant::kFirstRecord), whole);
}

// A source of records "<key>|<category>" and a target collecting writes.
struct Walk {
  std::vector<std::string> source;  // record r at r - 1
  std::vector<std::pair<int32_t, std::string>> written;
  int32_t fail_read = 0;   // record number whose read fails
  int32_t fail_write = 0;  // write call (1-based) that fails
  int32_t writes = 0;

  int32_t Run(const KeyArray& keys, KeepVariant v, StepFailures* failures) {
    return KeepOnePerKey(
        keys, v,
        [&](int32_t r, std::string* rec) {
          if (r == fail_read) return Status::IOError("SE20200101.dat", EIO);
          *rec = source[static_cast<size_t>(r - 1)];
          return Status::OK();
        },
        [](std::string_view rec) {
          char c = rec.back();
          return c == '7' || c == 'A' || c == 'B';
        },
        [&](int32_t n, std::string_view rec) {
          if (++writes == fail_write) return Status::IOError("SE20200101NEW.dat", ENOSPC);
          written.emplace_back(n, std::string(rec));
          return Status::OK();
        },
        failures);
  }
};

KeyArray KeysOf(const std::vector<std::string>& records) {
  std::vector<std::string> keys;
  for (const std::string& r : records) keys.push_back(r.substr(0, r.find('|')));
  KeyArray a = Keys(keys);
  SortKeysAscending(&a, 1, a.size());
  return a;
}

TEST(KeepOnePerKeyTest, TwoEqualRecordsKeepRecordTwoFirstAndRecordOneLast) {
  Walk w;
  w.source = {"K|7", "K|B"};
  StepFailures f;
  EXPECT_EQ(w.Run(KeysOf(w.source), KeepVariant::kFirstRecord, &f), 1);
  ASSERT_EQ(w.written.size(), 1u);
  EXPECT_EQ(w.written[0], std::make_pair(1, std::string("K|B")));

  Walk last;
  last.source = w.source;
  EXPECT_EQ(last.Run(KeysOf(last.source), KeepVariant::kLastRecord, &f), 1);
  EXPECT_EQ(last.written[0], std::make_pair(1, std::string("K|7")));
  EXPECT_TRUE(f.ok());
}

TEST(KeepOnePerKeyTest, AChosenRecordFailingTheFilterLeavesNothingForItsKey) {
  // Run A sorts to records 3, 1 (3 is chosen first, category 1); run B keeps
  // record 2. Numbers in the target have no gaps.
  Walk w;
  w.source = {"A|7", "B|7", "A|1", "C|A"};
  StepFailures f;
  EXPECT_EQ(w.Run(KeysOf(w.source), KeepVariant::kFirstRecord, &f), 2);
  ASSERT_EQ(w.written.size(), 2u);
  EXPECT_EQ(w.written[0], std::make_pair(1, std::string("B|7")));
  EXPECT_EQ(w.written[1], std::make_pair(2, std::string("C|A")));
}

TEST(KeepOnePerKeyTest, FailedReadsAndWritesAreNotedAndSkipped) {
  Walk w;
  w.source = {"A|7", "B|7", "C|7", "D|7"};
  w.fail_read = 2;   // run B: nothing written
  w.fail_write = 2;  // run C: the write fails, D takes its number
  StepFailures f;
  EXPECT_EQ(w.Run(KeysOf(w.source), KeepVariant::kFirstRecord, &f), 2);
  ASSERT_EQ(w.written.size(), 2u);
  EXPECT_EQ(w.written[0], std::make_pair(1, std::string("A|7")));
  EXPECT_EQ(w.written[1], std::make_pair(2, std::string("D|7")));
  EXPECT_EQ(f.count(), 2);
  EXPECT_EQ(f.first().file(), "SE20200101.dat");
}

TEST(KeepOnePerKeyTest, WalksALoadedFileIntoABufferedTarget) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  // Four 4-byte records: key (2), category (1), record mark (1).
  const std::string src = tmp.Put("RA.dat", "K17aK27bK1BcK27d"), dst = tmp.P("RANEW.dat");
  FileSystem* fs = FileSystem::Default();
  RecordFileView view;
  ASSERT_TRUE(view.Load(fs, src, 4).ok());
  KeyArray keys(2, static_cast<int32_t>(view.count()));
  for (int32_t r = 1; r <= keys.size(); ++r) keys.SetKey(r, view.record(r).substr(0, 2));
  SortKeysAscending(&keys, 1, keys.size());
  std::unique_ptr<BufferedWriter> out;
  ASSERT_TRUE(BufferedWriter::Open(fs, dst, OpenMode::kTruncate, &out).ok());
  int32_t count = KeepOnePerKey(
      keys, KeepVariant::kLastRecord, view, [](std::string_view r) { return r[2] == '7'; },
      out.get());
  ASSERT_TRUE(out->Close().ok());
  // K1: records 1, 3 sort to 3, 1 -> last is 1 (passes). K2: 2, 4 -> 4, 2 -> 2.
  EXPECT_EQ(count, 2);
  std::string got;
  ASSERT_TRUE(fs->ReadFile(dst, &got).ok());
  EXPECT_EQ(got, "K17aK27b");
}

}  // namespace
}  // namespace orvan
