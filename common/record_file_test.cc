/*
 * Checks how fixed-length record files are counted, read, written and loaded, with records
 * numbered from 1. The rounding rule for counts is tested on plain numbers, and the later tests
 * lean on it: a partial last record may go uncounted and still be readable. Most file tests put
 * known bytes in a temporary folder, act through a handle, a view or the threaded reader, and
 * compare contents byte for byte. Failure tests wrap the default file system in one that makes a
 * chosen operation fail, then check the error, the file named in it and what is left behind.
 */
#include "common/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fault_injection_file_system.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

TEST(RecordCountTest, RoundsHalfToEven) {
  struct Case {
    uint64_t length, record_length;
    int64_t count;
  };
  // The rows at 208 bytes step across the half by one byte: 11 records plus 103 bytes give 11,
  // plus 104 is a tie and goes to the even 12, plus 105 gives 12. The last row fixes the result
  // for a record length of zero, which must give 0 and not divide.
  const Case kCases[] = {
      {0, 1272, 0},
      {635, 1272, 0},  // just under half
      {636, 1272, 0},  // 0.5 -> 0
      {637, 1272, 1},
      {1272, 1272, 1},
      {1908, 1272, 2},  // 1.5 -> 2
      {2544, 1272, 2},  // exactly 2
      {3180, 1272, 2},  // 2.5 -> 2
      {4452, 1272, 4},  // 3.5 -> 4
      {4451, 1272, 3},
      {208 * 10 + 104, 208, 10},  // 10.5 -> 10
      {208 * 11 + 104, 208, 12},  // 11.5 -> 12
      {208 * 11 + 103, 208, 11},
      {208 * 11 + 105, 208, 12},
      // 555 is odd: no exact half; 277 bytes round down, 278 up.
      {555 * 2 + 277, 555, 2},
      {555 * 2 + 278, 555, 3},
      {555 * 3 + 277, 555, 3},
      {555 * 3 + 278, 555, 4},
      {555 * 100000, 555, 100000},
      {1, 1, 1},
      {7, 2, 4},  // 3.5 -> 4
      {5, 2, 2},  // 2.5 -> 2
      {5, 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RecordCountOf(c.length, c.record_length), c.count)
        << c.length << " / " << c.record_length;
  }
}

class RecordFileTest : public TempDirTest {
 protected:
  // A failed open is noted with EXPECT because the ASSERT macros return without a value and cannot
  // be used in a function that returns one. The test therefore goes on after such a failure.
  std::unique_ptr<RecordFile> OpenRF(const std::string& name, size_t len) {
    std::unique_ptr<RecordFile> rf;
    EXPECT_TRUE(RecordFile::Open(fs_, P(name), len, &rf).ok());
    return rf;
  }

  FileSystem* fs_ = FileSystem::Default();
};

TEST_F(RecordFileTest, OpenCreatesMissingFileEmpty) {
  auto rf = OpenRF("UMAGOTOEX.dat", 1341);
  // Starting from -1 shows that Count really stored the 0.
  int64_t n = -1;
  ASSERT_TRUE(rf->Count(&n).ok());
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(rf->Close().ok());
  EXPECT_TRUE(std::filesystem::exists(P("UMAGOTOEX.dat")));
  EXPECT_EQ(std::filesystem::file_size(P("UMAGOTOEX.dat")), 0u);

  // A missing folder is a failure naming the file, not a crash.
  std::unique_ptr<RecordFile> bad;
  Status s = RecordFile::Open(fs_, P("NOFOLDER/x.dat"), 10, &bad);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), P("NOFOLDER/x.dat"));
  EXPECT_EQ(bad, nullptr);
}

TEST_F(RecordFileTest, ReadPadsPartialAndMissingRecordsWithBlanks) {
  // 2.5 records of 4 bytes.
  Put("a.dat", "AAAABBBBCC");
  // Ten bytes in records of 4 make 2.5, a tie that rounds to the even 2. Record 3 still yields its
  // two bytes, so Count is no upper limit for reading.
  auto rf = OpenRF("a.dat", 4);
  int64_t n;
  ASSERT_TRUE(rf->Count(&n).ok());
  EXPECT_EQ(n, 2);
  std::string rec;
  const char* kWant[] = {"AAAA", "BBBB", "CC  ", "    ", "    "};
  for (int i = 1; i <= 5; i++) {
    ASSERT_TRUE(rf->Read(i, &rec).ok());
    EXPECT_EQ(rec, kWant[i - 1]) << i;
  }
  EXPECT_EQ(rf->Read(0, &rec).code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(Get("a.dat"), "AAAABBBBCC");  // reading changes nothing
}

TEST_F(RecordFileTest, WriteInPlaceAndBeyondEnd) {
  auto rf = OpenRF("b.dat", 4);
  ASSERT_TRUE(rf->Write(1, "1111").ok());
  ASSERT_TRUE(rf->Write(2, "2222").ok());
  ASSERT_TRUE(rf->Write(1, "xx").ok());  // short: blank-padded
  // The handle is still open here, so written bytes must reach the file before Close.
  EXPECT_EQ(Get("b.dat"), "xx  2222");
  // Beyond the end: the gap is blanks, so records 3 and 4 read as before.
  ASSERT_TRUE(rf->Write(5, "5555").ok());
  // Record 5 starts at byte (5 - 1) * 4 = 16 and the file ended at 8, so bytes 8 to 15 are the
  // blank gap.
  EXPECT_EQ(Get("b.dat"), "xx  2222        5555");
  int64_t n;
  ASSERT_TRUE(rf->Count(&n).ok());
  EXPECT_EQ(n, 5);
  // Too long: refused, nothing written.
  EXPECT_EQ(rf->Write(1, "12345").code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(rf->Write(0, "1234").code(), Status::Code::kInvalidArgument);
  ASSERT_TRUE(rf->Close().ok());
  EXPECT_EQ(Get("b.dat"), "xx  2222        5555");
}

TEST_F(RecordFileTest, WriteAfterPartialLastRecordKeepsItsBytes) {
  Put("c.dat", "AAAAB");  // 1.25 records
  auto rf = OpenRF("c.dat", 4);
  ASSERT_TRUE(rf->Write(3, "CCCC").ok());
  // The file ended at byte 5 and record 3 starts at 8: only bytes 5 to 7 are filled, and the B at
  // byte 4 stays.
  EXPECT_EQ(Get("c.dat"), "AAAAB   CCCC");
}

TEST_F(RecordFileTest, WriteBeyondEndSeesGrowthByAnotherHandle) {
  // Both handles open while the file is empty. If the first relied on the length it saw then, its
  // write of record 3 would fill bytes 0 to 7 with blanks.
  auto one = OpenRF("d.dat", 4);
  auto two = OpenRF("d.dat", 4);
  ASSERT_TRUE(two->Write(1, "1111").ok());
  ASSERT_TRUE(two->Write(2, "2222").ok());
  ASSERT_TRUE(one->Write(3, "3333").ok());  // must not blank out records 1 and 2
  EXPECT_EQ(Get("d.dat"), "111122223333");
}

TEST_F(RecordFileTest, Truncate) {
  Put("e.dat", "AAAABBBBCCCC");
  auto rf = OpenRF("e.dat", 4);
  // The argument is the number of records to keep, so 1 leaves four bytes.
  ASSERT_TRUE(rf->Truncate(1).ok());
  EXPECT_EQ(Get("e.dat"), "AAAA");
  ASSERT_TRUE(rf->Write(3, "CCCC").ok());
  // Record 2 comes back as blanks; the BBBB cut off by the truncation must not reappear.
  EXPECT_EQ(Get("e.dat"), "AAAA    CCCC");
  ASSERT_TRUE(rf->Truncate(0).ok());
  int64_t n = -1;
  ASSERT_TRUE(rf->Count(&n).ok());
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(rf->Write(1, "ZZZZ").ok());
  EXPECT_EQ(Get("e.dat"), "ZZZZ");
}

TEST_F(RecordFileTest, FailuresNameTheFileAndErrno) {
  Put("f.dat", "AAAABBBB");
  FaultInjectionFileSystem faulty(fs_);
  std::unique_ptr<RecordFile> rf;
  ASSERT_TRUE(RecordFile::Open(&faulty, P("f.dat"), 4, &rf).ok());
  std::string rec;
  // Clears what the open left behind, so that the failure set next falls on the read.
  faulty.Reset();
  faulty.FailAt(1, EIO);
  Status s = rf->Read(1, &rec);
  EXPECT_EQ(s.os_error(), EIO);
  EXPECT_EQ(s.file(), P("f.dat"));
  faulty.FailAt(2, ENOSPC);
  s = rf->Write(3, "CCCC");
  EXPECT_EQ(s.os_error(), ENOSPC);
  // Dropping the handle before the comparison means that anything written on its destruction would
  // show up as well.
  rf.reset();
  EXPECT_EQ(Get("f.dat"), "AAAABBBB");

  faulty.Reset();
  faulty.FailAt(1, EACCES);
  s = RecordFile::Open(&faulty, P("new.dat"), 4, &rf);
  EXPECT_EQ(s.os_error(), EACCES);
  EXPECT_FALSE(std::filesystem::exists(P("new.dat")));
}

TEST_F(RecordFileTest, ViewMatchesRandomAccessReads) {
  // 7.5 records of 555 bytes with distinct contents.
  std::string bytes(555 * 7 + 277, ' ');
  // Each record starts 11 letters after the one before (555 * 7 modulo 26), record 1 with A and
  // record 2 with L, so a read of the wrong record is noticed.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>('A' + (i * 7) % 26);
  Put("SE.dat", bytes);
  RecordFileView view;
  ASSERT_TRUE(view.Load(fs_, P("SE.dat"), 555).ok());
  EXPECT_EQ(view.count(), 7);
  EXPECT_EQ(view.data(), bytes);
  auto rf = OpenRF("SE.dat", 555);
  std::string rec;
  for (int64_t n = 0; n <= 10; n++) {
    // The handle refuses record 0 but the view returns blanks for it, so the expected blanks are
    // supplied here without calling Read.
    ASSERT_TRUE(n == 0 || rf->Read(n, &rec).ok());
    if (n == 0) rec.assign(555, ' ');
    EXPECT_EQ(view.record(n), rec) << n;
  }
  EXPECT_EQ(view.record(8).substr(0, 277), bytes.substr(555 * 7));
  EXPECT_EQ(view.record(8).substr(277), std::string(278, ' '));
}

TEST_F(RecordFileTest, ViewOfMissingFile) {
  RecordFileView view;
  ASSERT_TRUE(view.Load(fs_, P("new.dat"), 208).ok());
  EXPECT_EQ(view.count(), 0);
  EXPECT_EQ(view.record(1), std::string(208, ' '));
  EXPECT_TRUE(std::filesystem::exists(P("new.dat")));

  // With kNotFound a missing file is reported and not created, unlike the default above.
  Status s = view.Load(fs_, P("other.dat"), 208, RecordFileView::Missing::kNotFound);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_FALSE(std::filesystem::exists(P("other.dat")));
}

TEST_F(RecordFileTest, ViewLoadsInOneOperation) {
  Put("big.dat", std::string(1272 * 5000, 'R'));
  FaultInjectionFileSystem counting(fs_);
  RecordFileView view;
  ASSERT_TRUE(view.Load(&counting, P("big.dat"), 1272).ok());
  EXPECT_EQ(view.count(), 5000);
  // The single operation covers the whole load of 6,360,000 bytes, however the reading is divided
  // up inside.
  EXPECT_EQ(counting.count(), 1u);

  counting.Reset();
  counting.FailAt(1, EIO);
  Status s = view.Load(&counting, P("big.dat"), 1272);
  EXPECT_EQ(s.os_error(), EIO);
  EXPECT_EQ(view.count(), 0);
}

TEST_F(RecordFileTest, ViewOfShortAndPartialFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    int64_t count;
    std::vector<std::string> records;  // record(1), record(2), ...
  };
  // Each list ends with a record past the data, which must be blank. Two of four bytes are a tie
  // and count as 0, while 15 bytes are 3.75 records and count as 4.
  const Case kCases[] = {
      {"empty", "", 0, {"    "}},
      {"less than half a record", "A", 0, {"A   ", "    "}},
      {"exactly half a record", "AB", 0, {"AB  ", "    "}},
      {"whole records", "AAAABBBB", 2, {"AAAA", "BBBB", "    "}},
      {"2.5 records", "AAAABBBBCC", 2, {"AAAA", "BBBB", "CC  ", "    "}},
      {"3.75 records", "AAAABBBBCCCCDDD", 4, {"AAAA", "BBBB", "CCCC", "DDD ", "    "}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Put("p.dat", c.bytes);
    RecordFileView view;
    ASSERT_TRUE(view.Load(fs_, P("p.dat"), 4).ok());
    EXPECT_EQ(view.count(), c.count);
    EXPECT_EQ(view.data(), c.bytes);
    for (size_t n = 0; n < c.records.size(); ++n) {
      EXPECT_EQ(view.record(static_cast<int64_t>(n + 1)), c.records[n]) << n + 1;
    }
  }
}

// A file of several read chunks, read by several threads: every byte where
// it belongs, the partial last record padded, and a reload drops the earlier
// file entirely.
TEST_F(RecordFileTest, ViewOfALargeFile) {
  constexpr size_t kLength = 251;
  constexpr int64_t kWhole = 160000;  // about 40 MB
  std::string bytes(kLength * kWhole + 100, ' ');
  // The first term alone repeats every 251 bytes, exactly one record, so a chunk placed whole
  // records off would look right. The second term shifts the pattern every 4099 bytes and exposes
  // that.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 4099) % 251);
  Put("HN.dat", bytes);
  RecordFileView view;
  ASSERT_TRUE(view.Load(fs_, P("HN.dat"), kLength).ok());
  EXPECT_EQ(view.count(), kWhole);
  ASSERT_EQ(view.data().size(), bytes.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 40 MB.
  EXPECT_TRUE(view.data() == bytes);
  for (int64_t n : {int64_t{1}, int64_t{2}, kWhole / 2, kWhole}) {
    EXPECT_EQ(view.record(n), std::string_view(bytes).substr((n - 1) * kLength, kLength)) << n;
  }
  EXPECT_EQ(view.record(kWhole + 1),
            bytes.substr(kWhole * kLength) + std::string(kLength - 100, ' '));

  Put("small.dat", "AAAAB");
  // The same view is loaded again with another record length; record 3 must be blank and not show
  // bytes of the large file.
  ASSERT_TRUE(view.Load(fs_, P("small.dat"), 4).ok());
  EXPECT_EQ(view.count(), 1);
  EXPECT_EQ(view.data(), "AAAAB");
  EXPECT_EQ(view.record(2), "B   ");
  EXPECT_EQ(view.record(3), "    ");
}

// The reader on several threads: every record handed on once by the scan,
// and a gathered list (out of file order, repeats, numbers outside the file)
// in list order, both across the reader's pieces and a partial last record.
TEST_F(RecordFileTest, ReaderScansAndGathersOnSeveralThreads) {
  constexpr size_t kLength = 600;
  constexpr int64_t kWhole = 3000;  // a few of the reader's pieces
  std::string bytes(kLength * kWhole + 350, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i / 7) % 26);
  Put("SE.dat", bytes);
  // Works out the expected record straight from the bytes: blanks outside 1 to 3001, and record
  // 3001 padded from 350 to 600 bytes.
  auto record = [&](int64_t n) {
    if (n < 1 || n > kWhole + 1) return std::string(kLength, ' ');
    std::string r = bytes.substr(static_cast<size_t>(n - 1) * kLength, kLength);
    r.resize(kLength, ' ');
    return r;
  };
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    std::unique_ptr<RecordFileReader> reader;
    ASSERT_TRUE(RecordFileReader::Open(fs_, P("SE.dat"), kLength, &reader).ok());
    EXPECT_EQ(reader->count(), kWhole + 1);  // 350 of 600 bytes round up

    // One extra slot lets the record number serve as the index; slot 0 stays unused.
    std::vector<std::string> scanned(static_cast<size_t>(reader->count()) + 1);
    ASSERT_TRUE(reader
                    ->Scan(threads,
                           [&](int, int64_t first, std::string_view records) {
                             // A call brings a run of consecutive records starting at number
                             // `first`. The threads need no lock because each record has its own
                             // slot, and a slot already filled means a record was handed on twice.
                             for (size_t at = 0; at < records.size(); at += kLength, ++first) {
                               EXPECT_TRUE(scanned[static_cast<size_t>(first)].empty()) << first;
                               scanned[static_cast<size_t>(first)] = records.substr(at, kLength);
                             }
                           })
                    .ok());
    for (int64_t n = 1; n <= reader->count(); ++n) {
      ASSERT_EQ(scanned[static_cast<size_t>(n)], record(n)) << n;
    }

    std::vector<int32_t> list;
    // The numbers lie between -1 and 3001. They jump about (-1, 1236, 2473, 707), and since 1237
    // and 3003 share no factor, these 2500 are all different; the repeats come from the two 7s
    // added below.
    for (int32_t i = 0; i < 2500; ++i) list.push_back(static_cast<int32_t>((i * 1237) % 3003) - 1);
    list.push_back(7);
    list.push_back(7);
    std::string expected;
    for (int32_t n : list) expected += record(n);
    // No expected record contains a question mark, so a place the gather skipped shows up in the
    // comparison.
    std::string gathered(expected.size(), '?');
    ASSERT_TRUE(reader
                    ->Gather(list, threads,
                             [&](int, size_t k, std::string_view records) {
                               // `k` is a position in the list, not a record number, so results
                               // land in list order whichever thread delivers them.
                               std::memcpy(gathered.data() + k * kLength, records.data(),
                                           records.size());
                             })
                    .ok());
    EXPECT_TRUE(gathered == expected);
    EXPECT_TRUE(reader->Close().ok());
  }
}

TEST_F(RecordFileTest, ViewLoadFailures) {
  Put("g.dat", "AAAABBBBCC");
  FaultInjectionFileSystem faulty(fs_);
  RecordFileView view;
  ASSERT_TRUE(view.Load(&faulty, P("g.dat"), 4).ok());
  ASSERT_EQ(view.count(), 2);

  // A failed read leaves an empty view, not the file loaded before.
  faulty.Reset();
  faulty.FailAt(1, EIO);
  Status s = view.Load(&faulty, P("g.dat"), 4);
  EXPECT_EQ(s.os_error(), EIO);
  EXPECT_EQ(s.file(), P("g.dat"));
  EXPECT_EQ(faulty.last_injected(), "readfile " + P("g.dat"));
  EXPECT_EQ(view.count(), 0);
  EXPECT_EQ(view.data(), "");
  // Even after the failed load a record is still four blanks, not an empty string.
  EXPECT_EQ(view.record(1), "    ");

  // A missing file whose creation fails: the failure, and no file.
  faulty.Reset();
  // The first operation is the read that finds no file, the second the open that would create it.
  faulty.FailAt(2, EACCES);
  s = view.Load(&faulty, P("missing.dat"), 4);
  EXPECT_EQ(s.os_error(), EACCES);
  EXPECT_EQ(faulty.last_injected(), "open " + P("missing.dat"));
  EXPECT_FALSE(std::filesystem::exists(P("missing.dat")));

  // A folder is no record file.
  std::filesystem::create_directory(P("dir.dat"));
  s = view.Load(fs_, P("dir.dat"), 4);
  EXPECT_EQ(s.os_error(), EISDIR);
  EXPECT_EQ(view.count(), 0);

  // The view refuses a record length of zero, whereas RecordCountOf returns 0 for it.
  EXPECT_EQ(view.Load(fs_, P("g.dat"), 0).code(), Status::Code::kInvalidArgument);
}

}  // namespace
}  // namespace orvan
