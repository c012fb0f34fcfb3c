/*
 * Checks how many file calls the writer makes, which bytes reach the file in each open mode, and
 * how a failure is kept. The tests write through a FaultInjectionFileSystem whose operation count
 * includes the open, so the number given to FailAt depends on the flushes that come before it.
 */
#include "common/buffered_writer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/fault_injection_file_system.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

class BufferedWriterTest : public TempDirTest {
 protected:
  FaultInjectionFileSystem fs_{FileSystem::Default()};
};

TEST_F(BufferedWriterTest, WritesRecordsInFewOperations) {
  std::unique_ptr<BufferedWriter> w;
  ASSERT_TRUE(BufferedWriter::Open(&fs_, P("out.dat"), OpenMode::kTruncate, &w, 64 * 1024).ok());
  std::string want;
  for (int i = 0; i < 10000; i++) {
    std::string rec(555, static_cast<char>('A' + i % 26));
    rec.replace(0, std::to_string(i).size(), std::to_string(i));
    // 118 records (65,490 bytes) fit the 65,536-byte buffer, so the 119th write causes the first
    // flush.
    w->Write(rec);
    want += rec;
  }
  std::string big(200 * 1024, 'Z');  // larger than the buffer: written straight out
  w->Write(big);
  want += big;
  // Lands after the big piece only if the direct write moved the offset too.
  w->Write("tail");
  want += "tail";
  ASSERT_TRUE(w->Close().ok());
  EXPECT_EQ(w->bytes_written(), want.size());
  EXPECT_EQ(Get("out.dat"), want);
  // open + ~87 buffer flushes + the big piece + close, not one per record.
  EXPECT_LT(fs_.count(), 100u);
}

TEST_F(BufferedWriterTest, ModesTruncateAppendOverwrite) {
  struct Case {
    OpenMode mode;
    const char* want;
  };
  const Case kCases[] = {
      {OpenMode::kTruncate, "new"},
      {OpenMode::kAppend, "old contentsnew"},
      {OpenMode::kReadWrite, "new contents"},  // overwritten, never shortened
  };
  for (const Case& c : kCases) {
    // Written again for each mode, since the previous case changed the file.
    Put("f.dat", "old contents");
    std::unique_ptr<BufferedWriter> w;
    ASSERT_TRUE(BufferedWriter::Open(&fs_, P("f.dat"), c.mode, &w).ok());
    w->Write("new");
    ASSERT_TRUE(w->Close().ok());
    EXPECT_EQ(Get("f.dat"), c.want);
  }
  std::unique_ptr<BufferedWriter> w;
  EXPECT_FALSE(BufferedWriter::Open(&fs_, P("f.dat"), OpenMode::kRead, &w).ok());
}

TEST_F(BufferedWriterTest, ReportsFirstFailureAndDropsLaterWrites) {
  for (int err : {EIO, ENOSPC}) {
    fs_.Reset();
    std::unique_ptr<BufferedWriter> w;
    ASSERT_TRUE(BufferedWriter::Open(&fs_, P("g.dat"), OpenMode::kTruncate, &w, 8).ok());
    fs_.FailAt(3, err);  // open is 1; the second flush fails
    // Each piece fills the 8-byte buffer exactly: the first write only buffers, the second flushes
    // piece one as operation 2, and the third fails while flushing piece two as operation 3.
    for (int i = 0; i < 5; i++) w->Write("12345678");
    EXPECT_EQ(w->status().os_error(), err);
    Status s = w->Close();
    EXPECT_EQ(s.os_error(), err);
    EXPECT_EQ(s.file(), P("g.dat"));
    // Only what came before the failure; nothing after the hole.
    EXPECT_EQ(Get("g.dat"), "12345678");
  }
  // A failing close is reported too.
  fs_.Reset();
  std::unique_ptr<BufferedWriter> w;
  ASSERT_TRUE(BufferedWriter::Open(&fs_, P("h.dat"), OpenMode::kTruncate, &w).ok());
  w->Write("abc");
  fs_.FailAt(3, EIO);  // open, write, close
  EXPECT_EQ(w->Close().os_error(), EIO);
  // The second Close returns the kept status without touching the file.
  EXPECT_EQ(w->Close().os_error(), EIO);  // stays reported
}

TEST_F(BufferedWriterTest, DestructorFlushes) {
  {
    std::unique_ptr<BufferedWriter> w;
    ASSERT_TRUE(BufferedWriter::Open(&fs_, P("i.dat"), OpenMode::kTruncate, &w).ok());
    // Four bytes stay in the 1 MiB default buffer, so it is the destructor that writes them out.
    w->Write("kept");
  }
  EXPECT_EQ(Get("i.dat"), "kept");
}

}  // namespace
}  // namespace orvan
