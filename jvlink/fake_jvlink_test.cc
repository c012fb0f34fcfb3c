/*
 * Checks the fake itself, so that tests built on it can rely on its script and log. The first test
 * queues results for several operations, runs past the end of some queues and then compares the
 * whole log. The second leaves the status unscripted to see the fallback.
 */
#include "jvlink/fake_jvlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvan {
namespace {

TEST(FakeJVLinkTest, HandsOutTheScriptInOrderAndLogsEveryCall) {
  FakeJVLink link;
  link.AddInitResult(-101);
  // In field order: result, read count, download count, time stamp.
  link.AddOpenResult({0, 5, 2, "20240101000000"});
  link.AddStatus(1);
  link.AddStatus(2);
  // Five bytes with the line end, which is the result and the size JVRead must give below.
  link.AddRecord("RA1\r\n", "RACE1");
  // These two carry a file name but no record, so JVRead sets the name and leaves buffer and size
  // alone.
  link.AddReadResult(-1, "RACE1");
  link.AddReadResult(-403, "RACE2");
  link.SetSettingsResult(-1);

  EXPECT_EQ(link.JVInit("UNKNOWN"), -101);
  EXPECT_EQ(link.JVInit("UNKNOWN"), 0);  // script ran out
  int32_t reads = 0, downloads = 0;
  std::string stamp;
  EXPECT_EQ(link.JVOpen("RACE", "20200101000000", 3, &reads, &downloads, &stamp), 0);
  EXPECT_EQ(reads, 5);
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(stamp, "20240101000000");
  EXPECT_EQ(link.DownloadStatus(), 1);
  EXPECT_EQ(link.DownloadStatus(), 2);
  EXPECT_EQ(link.DownloadStatus(), 2);  // the last status repeats

  // The old content must be replaced, not appended to.
  std::string buffer = "old", file;
  int32_t size = 120000;
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), 5);
  EXPECT_EQ(buffer, "RA1\r\n");
  EXPECT_EQ(size, 5);
  EXPECT_EQ(file, "RACE1");
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), -1);
  EXPECT_EQ(buffer, "RA1\r\n");  // no record: the buffer is left alone
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), -403);
  EXPECT_EQ(file, "RACE2");
  EXPECT_EQ(link.reads_left(), 0u);
  // The fourth read finds the queue empty. It is still logged, which is why CallCount gives 4 for
  // three scripted reads.
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), 0);
  EXPECT_EQ(link.DeleteDownloadedFile("RACE2"), 0);
  EXPECT_EQ(link.SessionClose(), 0);
  EXPECT_EQ(link.SettingsDialog(), -1);
  EXPECT_EQ(link.DownloadCancel(), 0);

  // Without a scripted open: nothing to read; the status follows the count.
  EXPECT_EQ(link.JVOpen("RACE", "20200101000000", 3, &reads, &downloads, &stamp), 0);
  // The 5 of the first open is overwritten, so a used-up script does not leave old counts with the
  // caller.
  EXPECT_EQ(reads, 0);

  // Calls in the order made, with arguments only where the operation logs them. The second JVInit
  // and the last JVOpen appear although their scripts had run out.
  const std::vector<std::string> expected = {"JVInit(UNKNOWN)",
                                             "JVInit(UNKNOWN)",
                                             "JVOpen(RACE,20200101000000,3)",
                                             "DownloadStatus",
                                             "DownloadStatus",
                                             "DownloadStatus",
                                             "JVRead",
                                             "JVRead",
                                             "JVRead",
                                             "JVRead",
                                             "DeleteDownloadedFile(RACE2)",
                                             "SessionClose",
                                             "SettingsDialog",
                                             "DownloadCancel",
                                             "JVOpen(RACE,20200101000000,3)"};
  EXPECT_EQ(link.calls(), expected);
  EXPECT_EQ(link.CallCount("JVRead"), 4u);
  EXPECT_EQ(link.CallCount("JVOpen"), 2u);
}

TEST(FakeJVLinkTest, StatusDefaultsToTheDownloadCount) {
  FakeJVLink link;
  // Read count 3 and download count 7 differ, so the status below shows which of the two it
  // follows.
  link.AddOpenResult({0, 3, 7, ""});
  int32_t reads = 0, downloads = 0;
  std::string stamp;
  link.JVOpen("RACE", "20200101000000", 3, &reads, &downloads, &stamp);
  EXPECT_EQ(link.DownloadStatus(), 7);
}

}  // namespace
}  // namespace orvan
