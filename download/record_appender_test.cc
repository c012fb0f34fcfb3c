#include "download/record_appender.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/record_file.h"
#include "download/download_testing.h"

namespace orvan {
namespace {

constexpr size_t kL = 10;

std::string TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_appender_XXXXXX").string();
  EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
  return tmpl;
}

void WriteHost(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok());
  ASSERT_TRUE(f->Append(bytes).ok());
  ASSERT_TRUE(f->Close().ok());
}

std::string ReadHost(const std::string& path) {
  std::string s;
  EXPECT_TRUE(FileSystem::Default()->ReadFile(path, &s).ok());
  return s;
}

// Record k: kL bytes, or shorter (blank-padded) for odd k.
std::string Record(int k) {
  std::string r = "rec" + std::to_string(k);
  if (k % 2 == 0) r.resize(kL, '#');
  return r;
}

class RecordAppenderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// The bytes equal those of RecordFile::Write at count + 1, count + 2, ...
// for every kind of last record an old file may end with.
TEST_F(RecordAppenderTest, SameBytesAsWritesAtTheRecordNumbers) {
  const size_t kOldSizes[] = {
      0, 2 * kL, 2 * kL + 1, 2 * kL + kL / 2, 3 * kL + kL / 2, 2 * kL + kL - 1, 4};
  const int kAdded[] = {0, 1, 5};
  const size_t kBuffers[] = {1, 3 * kL, 1 << 20};
  for (size_t old_size : kOldSizes) {
    std::string old;
    for (size_t i = 0; i < old_size; ++i) old += static_cast<char>('a' + i % 26);
    for (int added : kAdded) {
      for (size_t buffer : kBuffers) {
        SCOPED_TRACE(std::to_string(old_size) + " bytes, " + std::to_string(added) +
                     " records, buffer " + std::to_string(buffer));
        const std::string literal = dir_ + "/literal.dat";
        const std::string fast = dir_ + "/fast.dat";
        WriteHost(literal, old);
        WriteHost(fast, old);

        std::unique_ptr<RecordFile> rf;
        ASSERT_TRUE(RecordFile::Open(FileSystem::Default(), literal, kL, &rf).ok());
        int64_t n = 0;
        ASSERT_TRUE(rf->Count(&n).ok());
        for (int k = 0; k < added; ++k) ASSERT_TRUE(rf->Write(n + 1 + k, Record(k)).ok());
        ASSERT_TRUE(rf->Close().ok());

        std::unique_ptr<RecordAppender> a;
        ASSERT_TRUE(RecordAppender::Open(FileSystem::Default(), fast, kL, &a, buffer).ok());
        EXPECT_EQ(a->opened_count(), n);
        for (int k = 0; k < added; ++k) {
          ASSERT_TRUE(a->Append(Record(k)).ok());
          EXPECT_EQ(a->count(), n + 1 + k);
        }
        ASSERT_TRUE(a->Close().ok());
        EXPECT_EQ(a->written(), n + added);
        EXPECT_EQ(ReadHost(fast), ReadHost(literal));
      }
    }
  }
}

TEST_F(RecordAppenderTest, AFailedWriteCountsOnlyWhatReachedTheFile) {
  struct Case {
    size_t buffer;
    uint64_t fail_after;  // bytes the disk takes
    int64_t count_after_five;
    int64_t written_at_close;
  };
  const Case kCases[] = {
      {kL, 2 * kL, 2, 2},  // unbuffered: the third record fails at once
      // Written behind: the failure of a pair is seen when the next pair is
      // handed over (or at the close); its records and those after it are
      // dropped.
      {2 * kL, kL, 0, 0},
      {2 * kL, 2 * kL, 5, 2},
      {2 * kL, 4 * kL, 5, 4},     // the fifth record fails at the close
      {1 << 20, 0, 5, 0},         // all seen only when the file closes
      {1 << 20, 100 * kL, 5, 5},  // room enough
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.buffer << " " << c.fail_after);
    download_testing::PathFaultFileSystem fs(FileSystem::Default());
    fs.Fail(download_testing::PathFaultFileSystem::kWrite, "/x.dat", ENOSPC, c.fail_after);
    std::unique_ptr<RecordAppender> a;
    ASSERT_TRUE(RecordAppender::Open(&fs, dir_ + "/x.dat", kL, &a, c.buffer).ok());
    std::string expected;
    for (int k = 0; k < 5; ++k) {
      a->Append(Record(k));
      if (k < c.written_at_close) expected += Record(k) + std::string(kL - Record(k).size(), ' ');
    }
    EXPECT_EQ(a->count(), c.count_after_five);
    Status s = a->Close();
    EXPECT_EQ(s.ok(), c.written_at_close == 5) << s.ToString();
    EXPECT_EQ(a->written(), c.written_at_close);
    EXPECT_EQ(a->count(), c.written_at_close);
    EXPECT_EQ(ReadHost(dir_ + "/x.dat"), expected);
    // Nothing more is taken after a failure or the close.
    EXPECT_FALSE(a->Append(Record(9)).ok());
    EXPECT_EQ(a->written(), c.written_at_close);
    std::remove((dir_ + "/x.dat").c_str());
  }
}

TEST_F(RecordAppenderTest, RefusesALongRecordAndAMissingFolder) {
  std::unique_ptr<RecordAppender> a;
  ASSERT_TRUE(RecordAppender::Open(FileSystem::Default(), dir_ + "/y.dat", kL, &a).ok());
  EXPECT_FALSE(a->Append(std::string(kL + 1, 'x')).ok());
  EXPECT_EQ(a->count(), 0);
  Status s = RecordAppender::Open(FileSystem::Default(), dir_ + "/no/y.dat", kL, &a);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(a, nullptr);
}

}  // namespace
}  // namespace orvan
