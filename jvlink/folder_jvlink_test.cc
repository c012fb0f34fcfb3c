/*
 * Runs FolderJVLink on real files in a temporary folder and compares what JVRead gives, call by
 * call, with a fixed list. The fixture builds a small source folder and names it through the
 * environment; tests then damage, replace or delete files between the calls. Where a test depends
 * on how far the copy has come, it holds a copy thread back in before_copy with a mutex and
 * condition variable. The last tests check the default folders and the record reader, both alone
 * and through a read-ahead.
 */
#include "jvlink/folder_jvlink.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jvlink/jvlink_settings.h"
#include "jvlink/record_reader.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

// All seven kinds, so that what is left out is left out for its name or for being a folder.
constexpr char kAllKinds[] = "TOKURACEDIFNBLDNSLOPYSCHHOSN";
constexpr char kFrom[] = "20200101000000";

// Binary mode keeps "\r\n" byte for byte; an existing file is cut to the new content, which is how
// tests damage a cached file.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What one JVRead gave.
struct Read {
  int32_t result;
  std::string record;
  std::string file;
  // Lets whole vectors of reads be compared in one EXPECT_EQ.
  bool operator==(const Read&) const = default;
};

// Used by gtest to print a read when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Read& r) {
  return os << r.result << " [" << r.record << "] " << r.file;
}

// Gives each test its own folder tree with source, cache and config under one root.
class FolderJVLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/jvlink_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    source_ = root_ / "source";
    fs::create_directories(source_);
    unsetenv(kJVLinkSourceDirEnv);
    // Set in the environment, which wins over a stored setting, so no config file is needed.
    setenv(kJVLinkSourceDirEnv, source_.c_str(), 1);
    // Name order differs from the order written; one name of no kind, one
    // folder that looks like a kind, one record without a line end.
    WriteFile(source_ / "RACE0002.jvd", "RA3\r\nSE4 \xD4\xDE\r\n");
    WriteFile(source_ / "DIFN0001.jvd", "UM1\r\n");
    WriteFile(source_ / "RACE0001.jvd", "RA1\r\nSE2\r\nXX\r\nSE-last");
    WriteFile(source_ / "NOTE.txt", "zz\r\n");
    // The folder's name and the file inside both begin with HOSN: neither may be served, so the
    // listing must skip folders and not go down into them.
    fs::create_directories(source_ / "HOSNDIR");
    WriteFile(source_ / "HOSNDIR" / "HOSN1.jvd", "HS\r\n");
  }

  void TearDown() override {
    // The variable belongs to the whole process and would otherwise reach later tests.
    unsetenv(kJVLinkSourceDirEnv);
    fs::remove_all(root_);
  }

  FolderJVLinkOptions Options() {
    FolderJVLinkOptions o;
    // Both folders lie under the root, so the defaults in the user's home are not touched.
    o.cache_dir = (root_ / "cache").string();
    o.config_dir = (root_ / "config").string();
    return o;
  }

  // The records of the three files in name order, with a file switch
  // between files and the end.
  static std::vector<Read> Expected() {
    // Results count bytes with the line end: "SE4 " is 4, the two bytes after it 2 and "\r\n" 2,
    // which makes 8. "SE-last" has no line end and gives 7. The last file is followed by 0 at
    // once, with an empty file name.
    return {{5, "UM1\r\n", "DIFN0001.jvd"},
            {-1, "", "DIFN0001.jvd"},
            {5, "RA1\r\n", "RACE0001.jvd"},
            {5, "SE2\r\n", "RACE0001.jvd"},
            {4, "XX\r\n", "RACE0001.jvd"},
            {7, "SE-last", "RACE0001.jvd"},
            {-1, "", "RACE0001.jvd"},
            {5, "RA3\r\n", "RACE0002.jvd"},
            {8, "SE4 \xD4\xDE\r\n", "RACE0002.jvd"},
            {0, "", ""}};
  }

  static void WaitForDownload(JVLink* link, int32_t count) {
    // Gives the copy about 5 seconds or more, at 1 ms a turn. A failed copy gives a negative
    // status, which never equals the count and so fails the assertion below.
    for (int i = 0; i < 5000 && link->DownloadStatus() != count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(link->DownloadStatus(), count);
  }

  // Reads until the end or a result that is neither a record nor -1.
  static std::vector<Read> ReadAll(JVLink* link) {
    std::vector<Read> out;
    std::string buffer;
    // The bound ends a read that never stops; the full expected list takes 10 turns.
    for (int guard = 0; guard < 100; ++guard) {
      // Reset each turn, since JVRead writes the record's length into it. Left at 4 after
      // "XX\r\n", it would make the 7 bytes of "SE-last" too long.
      int32_t size = kJVReadBufferSize;
      std::string file;
      int32_t r = link->JVRead(&buffer, &size, &file);
      // Without a record the buffer still holds the previous one, so the record is left empty
      // here.
      Read read{r, r > 0 ? buffer.substr(0, static_cast<size_t>(size)) : "", file};
      if (r > 0) {
        EXPECT_EQ(size, static_cast<int32_t>(buffer.size()));
      }
      out.push_back(read);
      // A -1 only marks the next file; 0 and the other negative results end the loop, and are kept
      // as the last element.
      if (r != kJVReadFileSwitch && r <= 0) break;
    }
    return out;
  }

  int32_t Open(JVLink* link, int32_t* read_count, int32_t* download_count,
               const char* kinds = kAllKinds) {
    std::string stamp;
    return link->JVOpen(kinds, kFrom, 3, read_count, download_count, &stamp);
  }

  fs::path root_;
  fs::path source_;
};

TEST_F(FolderJVLinkTest, OpenCopiesAndReadsEveryRecordInNameOrder) {
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  // Values no open gives, so the checks below show that both were written.
  int32_t reads = -9, downloads = -9;
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  // NOTE.txt has no kind and HOSNDIR is a folder, which leaves three of the five entries.
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(downloads, 3);
  // The status counts finished files, so 3 means that all are in the cache.
  WaitForDownload(&link, 3);
  EXPECT_EQ(ReadAll(&link), Expected());
  // The end stays the end.
  std::string buffer, file;
  int32_t size = kJVReadBufferSize;
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), 0);
  // The cache must hold the same bytes as the source, including the file without a final line end.
  for (const char* name : {"DIFN0001.jvd", "RACE0001.jvd", "RACE0002.jvd"}) {
    EXPECT_EQ(ReadWholeFile(root_ / "cache" / name), ReadWholeFile(source_ / name)) << name;
  }
  EXPECT_FALSE(fs::exists(root_ / "cache" / "NOTE.txt"));
  link.SessionClose();

  // Reading without waiting for the copy waits for each file itself; a new
  // session starts again from the first file.
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  EXPECT_EQ(ReadAll(&link), Expected());
}

TEST_F(FolderJVLinkTest, OnlyTheKindsAskedForAreServed) {
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = -9, downloads = -9;
  // The other files are left out at the open, so no -1 follows the only file served.
  ASSERT_EQ(Open(&link, &reads, &downloads, "DIFN"), 0);
  EXPECT_EQ(reads, 1);
  std::vector<Read> expected = {{5, "UM1\r\n", "DIFN0001.jvd"}, {0, "", ""}};
  EXPECT_EQ(ReadAll(&link), expected);
  link.SessionClose();

  // Valid kinds without files: no file begins with TOKU, and the only HOSN name is a folder. The
  // open succeeds, no copy thread starts and the first read is the end.
  ASSERT_EQ(Open(&link, &reads, &downloads, "TOKUHOSN"), 0);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(downloads, 0);
  EXPECT_EQ(link.DownloadStatus(), 0);
  EXPECT_EQ(ReadAll(&link), (std::vector<Read>{{0, "", ""}}));
}

TEST_F(FolderJVLinkTest, CancelStopsTheCopy) {
  // Declared before link, so they outlive the copy threads that use them.
  std::mutex mu;
  std::condition_variable cv;
  bool at_second = false, release = false;
  FolderJVLinkOptions o = Options();
  o.copy_threads = 1;  // file 1 is taken only once file 0 is in
  o.before_copy = [&](int index) {
    // File 0 passes; file 1 stops here, before any of it is copied.
    if (index != 1) return;
    std::unique_lock<std::mutex> lock(mu);
    at_second = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  };
  FolderJVLink link(o);
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  {
    std::unique_lock<std::mutex> lock(mu);
    // Once the thread is at file 1, file 0 has been counted, so the status below is exactly 1.
    cv.wait(lock, [&] { return at_second; });
  }
  EXPECT_EQ(link.DownloadStatus(), 1);
  EXPECT_EQ(link.DownloadCancel(), 0);
  {
    std::lock_guard<std::mutex> lock(mu);
    // Released only after the cancel, so that the copy of file 1 starts with the cancel already
    // set.
    release = true;
    cv.notify_all();
  }
  // The first file reads; the rest were never downloaded.
  std::vector<Read> got = ReadAll(&link);
  // File 0 was ready before the cancel and is still served in full, with its -1. The read of file
  // 1 would wait, but the copy thread has ended, so it gives a result instead of hanging.
  std::vector<Read> expected = {{5, "UM1\r\n", "DIFN0001.jvd"},
                                {-1, "", "DIFN0001.jvd"},
                                {kJVNotDownloaded, "", "RACE0001.jvd"}};
  EXPECT_EQ(got, expected);
  // A cancel is not reported as a copy failure; the count stays.
  EXPECT_EQ(link.DownloadStatus(), 1);
  link.SessionClose();
  EXPECT_TRUE(fs::exists(root_ / "cache" / "DIFN0001.jvd"));
  // What a stopped copy may have written has been removed again.
  EXPECT_FALSE(fs::exists(root_ / "cache" / "RACE0001.jvd"));
  EXPECT_FALSE(fs::exists(root_ / "cache" / "RACE0002.jvd"));
}

TEST_F(FolderJVLinkTest, SessionCloseStopsARunningCopy) {
  // Many files, each held back a little: the close comes long before the end.
  for (int i = 0; i < 200; ++i) {
    // Numbers from 1000 to 1199 keep the names equally long.
    WriteFile(source_ / ("SLOP" + std::to_string(1000 + i) + ".jvd"), "HC\r\n");
  }
  FolderJVLinkOptions o = Options();
  // Even with 8 threads, 200 files at 2 ms each need about 50 ms, while the close follows the open
  // directly.
  o.before_copy = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  FolderJVLink link(o);
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads, "SLOP"), 0);
  ASSERT_EQ(downloads, 200);
  EXPECT_EQ(link.SessionClose(), 0);  // joins the copy thread
  // The count can still be asked for after the close; how far the copy came depends on timing, so
  // only its range is checked.
  int32_t copied = link.DownloadStatus();
  EXPECT_GE(copied, 0);
  EXPECT_LT(copied, 200);
  size_t cached = 0;
  for (const auto& e : fs::directory_iterator(root_ / "cache")) cached += e.is_regular_file();
  // A file cut off by the close is deleted and not counted, so the two numbers agree at whatever
  // moment the close came.
  EXPECT_EQ(cached, static_cast<size_t>(copied));
  std::string buffer, file;
  int32_t size = kJVReadBufferSize;
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), kJVNotOpen);
}

TEST_F(FolderJVLinkTest, DamagedCacheFileGives403AndTheReopenResumes) {
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  WaitForDownload(&link, 3);
  // 5 bytes where the source has 21, so the size check fails before a record is handed out. Its
  // copy is already done, so nothing writes over the damage.
  WriteFile(root_ / "cache" / "RACE0001.jvd", "RA1\r\n");  // cut short

  std::vector<Read> got = ReadAll(&link);
  std::vector<Read> expected = {{5, "UM1\r\n", "DIFN0001.jvd"},
                                {-1, "", "DIFN0001.jvd"},
                                {kJVReadDamagedFile, "", "RACE0001.jvd"}};
  ASSERT_EQ(got, expected);

  // What the download step does: delete, close, open again with the same
  // arguments and read on without waiting.
  EXPECT_EQ(link.DeleteDownloadedFile(got.back().file), 0);
  EXPECT_FALSE(fs::exists(root_ / "cache" / "RACE0001.jvd"));
  link.SessionClose();
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  // DIFN0001 was read to its end before the -403 and is left out; RACE0001 and RACE0002 remain.
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(downloads, 1);  // only the deleted file is fetched again
  std::vector<Read> rest = ReadAll(&link);
  const std::vector<Read> expected_all = Expected();
  // The first two results come from the first session: the record of DIFN0001 and its -1. With the
  // 8 of the re-open they must give the full list, with nothing lost or repeated.
  std::vector<Read> all(expected_all.begin(), expected_all.begin() + 2);
  all.insert(all.end(), rest.begin(), rest.end());
  EXPECT_EQ(all, expected_all);
  link.SessionClose();

  // A new session (JVInit) reads everything again.
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  // JVInit drops the resume mark, so DIFN0001 is back.
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(ReadAll(&link), Expected());
}

TEST_F(FolderJVLinkTest, FreshOpenReplacesAnOlderCache) {
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  WaitForDownload(&link, 3);
  link.SessionClose();
  // Same names and sizes, other bytes: the new source is what is served.
  WriteFile(source_ / "DIFN0001.jvd", "UM9\r\n");
  // With its source gone, the cached copy is left over from the earlier download; the fresh open
  // has to delete it.
  fs::remove(source_ / "RACE0002.jvd");
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  EXPECT_EQ(reads, 2);
  std::vector<Read> got = ReadAll(&link);
  ASSERT_FALSE(got.empty());
  // The size is the same as before, so only a copy made anew can give these bytes.
  EXPECT_EQ(got.front().record, "UM9\r\n");
  EXPECT_EQ(got.back().result, 0);
  EXPECT_FALSE(fs::exists(root_ / "cache" / "RACE0002.jvd"));
  // Only the files of this download are left.
  link.SessionClose();
  size_t left = 0;
  for (const auto& e : fs::recursive_directory_iterator(root_ / "cache")) {
    left += e.is_regular_file();
  }
  // Exactly DIFN0001 and RACE0001. The recursive walk would also find files left in a subfolder.
  EXPECT_EQ(left, 2u);
}

// A re-open after -403 trusts only files its own session copied: a file of
// an earlier download that this one never reached is fetched again, even
// when its size matches.
TEST_F(FolderJVLinkTest, TheReopenDoesNotServeAnEarlierDownload) {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, hold = false, release = false;
  FolderJVLinkOptions o = Options();
  // One thread fixes the order, so when file 2 is held, files 0 and 1 are already in.
  o.copy_threads = 1;
  o.before_copy = [&](int index) {
    std::unique_lock<std::mutex> lock(mu);
    // Index 2 is RACE0002. While hold is false the first download and the re-open pass through.
    if (index != 2 || !hold) return;
    held = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  };
  FolderJVLink link(o);
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  WaitForDownload(&link, 3);
  link.SessionClose();

  // The second download stops before RACE0002, whose source changed with
  // its size kept; RACE0001 arrives damaged.
  WriteFile(source_ / "RACE0002.jvd", "RA7\r\nSE8 \xD4\xDE\r\n");
  {
    std::lock_guard<std::mutex> lock(mu);
    // Set under mu, because copy threads read it in the hook.
    hold = true;
  }
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  {
    std::unique_lock<std::mutex> lock(mu);
    // Waiting for this keeps the copy of RACE0001 from writing over the damage made below.
    cv.wait(lock, [&] { return held; });
  }
  WriteFile(root_ / "cache" / "RACE0001.jvd", "RA1\r\n");
  std::vector<Read> got = ReadAll(&link);
  ASSERT_EQ(got.back().result, kJVReadDamagedFile);
  EXPECT_EQ(link.DeleteDownloadedFile(got.back().file), 0);
  {
    std::lock_guard<std::mutex> lock(mu);
    hold = false;
    // Must come before SessionClose, which joins the copy thread and would otherwise wait forever.
    release = true;
    cv.notify_all();
  }
  link.SessionClose();
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  // RACE0001 was deleted. RACE0002 was not ready when the -403 came, so it is fetched as well,
  // whatever the cache now holds under its name.
  EXPECT_EQ(downloads, 2);
  std::vector<Read> rest = ReadAll(&link);
  ASSERT_GE(rest.size(), 6u);
  // Index 5 follows the four records of RACE0001 and its -1. Bytes of the first download would
  // read "RA3" here.
  EXPECT_EQ(rest[5].record, "RA7\r\n");
}

TEST_F(FolderJVLinkTest, DeleteTakesOnlyFilesOfTheCache) {
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads), 0);
  WaitForDownload(&link, 3);
  // A subfolder of the cache, to show that "sub" is refused although an entry of that name exists.
  fs::create_directories(root_ / "cache" / "sub");
  const std::string source_file = (source_ / "RACE0001.jvd").string();
  // Names with a path, the special folder names, a folder, a name that is not cached, a trailing
  // slash, backslashes and a name with a zero byte: 12 letters, the zero and "x" make 14. The last
  // one begins with the cache path, but "../source" is left once that is taken off.
  for (std::string name :
       {std::string("../source/RACE0001.jvd"), source_file, std::string(""), std::string(".."),
        std::string("."), std::string("sub"), std::string("NOTE.txt"), std::string("RACE0001.jvd/"),
        std::string("..\\source\\RACE0001.jvd"), std::string("RACE0001.jvd\0x", 14),
        (root_ / "cache" / ".." / "source").string()}) {
    EXPECT_EQ(link.DeleteDownloadedFile(name), kJVRefused) << name;
  }
  EXPECT_TRUE(fs::exists(source_file));
  EXPECT_TRUE(fs::exists(root_ / "cache" / "RACE0001.jvd"));
  // A bare name of the cache and its full cache path are taken.
  EXPECT_EQ(link.DeleteDownloadedFile("RACE0001.jvd"), 0);
  EXPECT_EQ(link.DeleteDownloadedFile((root_ / "cache" / "RACE0002.jvd").string()), 0);
  EXPECT_FALSE(fs::exists(root_ / "cache" / "RACE0001.jvd"));
  EXPECT_FALSE(fs::exists(root_ / "cache" / "RACE0002.jvd"));
  EXPECT_TRUE(fs::exists(source_file));
  EXPECT_EQ(link.DeleteDownloadedFile("RACE0001.jvd"), kJVRefused);  // already gone
}

TEST_F(FolderJVLinkTest, MissingSourceFolder) {
  {
    // With no variable and no config file there is no folder to find.
    unsetenv(kJVLinkSourceDirEnv);
    FolderJVLink link(Options());
    EXPECT_EQ(link.JVInit("UNKNOWN"), kJVNoSourceFolder);
    int32_t reads = 7, downloads = 7;
    // The failed JVInit leaves the component uninitialized, so the open is refused; the counts
    // must still be set from 7 to 0.
    EXPECT_LT(Open(&link, &reads, &downloads), 0);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(downloads, 0);
  }
  {
    setenv(kJVLinkSourceDirEnv, (root_ / "nowhere").c_str(), 1);
    FolderJVLink link(Options());
    EXPECT_EQ(link.JVInit("UNKNOWN"), kJVSourceFolderMissing);
    int32_t reads = 0, downloads = 0;
    EXPECT_LT(Open(&link, &reads, &downloads), 0);
  }
  {
    // The folder goes away between JVInit and JVOpen.
    setenv(kJVLinkSourceDirEnv, source_.c_str(), 1);
    FolderJVLink link(Options());
    ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
    // JVOpen looks at the folder again and does not rely on what JVInit found.
    fs::remove_all(source_);
    int32_t reads = 0, downloads = 0;
    EXPECT_EQ(Open(&link, &reads, &downloads), kJVSourceFolderMissing);
  }
}

TEST_F(FolderJVLinkTest, BadOpenArgumentsGiveNegativeResults) {
  struct Case {
    std::string kinds;
    std::string from;
    int32_t option;
  };
  // Kinds: empty, not a multiple of four letters, lower case, unknown, and a known one followed by
  // an unknown. Start times: empty, 13 and 15 digits, a letter as the 14th character, and one with
  // separators. Options: just outside 1 to 4, and negative.
  const Case cases[] = {
      {"", kFrom, 3},
      {"RAC", kFrom, 3},
      {"RACEDIF", kFrom, 3},
      {"race", kFrom, 3},
      {"ABCD", kFrom, 3},
      {"RACE1234", kFrom, 3},
      {"RACE", "", 3},
      {"RACE", "2020010100000", 3},
      {"RACE", "202001010000000", 3},
      {"RACE", "2020010100000a", 3},
      {"RACE", "2020-01-01 0000", 3},
      {"RACE", kFrom, 0},
      {"RACE", kFrom, 5},
      {"RACE", kFrom, -1},
  };
  // One object for all cases: a refused open must not leave a session behind, or the valid opens
  // further down would be refused too.
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  for (const Case& c : cases) {
    int32_t reads = 7, downloads = 7;
    std::string stamp;
    EXPECT_LT(link.JVOpen(c.kinds, c.from, c.option, &reads, &downloads, &stamp), 0)
        << c.kinds << " " << c.from << " " << c.option;
    EXPECT_EQ(reads, 0);
  }
  for (int32_t option : {1, 2, 3, 4}) {
    int32_t reads = 0, downloads = 0;
    std::string stamp;
    EXPECT_EQ(link.JVOpen("RACE", kFrom, option, &reads, &downloads, &stamp), 0) << option;
    // The two RACE files, whichever option is given.
    EXPECT_EQ(reads, 2);
    // A second open without a close is refused.
    EXPECT_EQ(link.JVOpen("RACE", kFrom, option, &reads, &downloads, &stamp), kJVSessionOpen);
    // Ends the session so that the next option can open.
    link.SessionClose();
  }
}

TEST_F(FolderJVLinkTest, RecordLongerThanTheBufferIsAFailure) {
  // 302 bytes with the line end, which counts toward the buffer needed.
  WriteFile(source_ / "DIFN0001.jvd", std::string(300, 'U') + "\r\n");
  FolderJVLink link(Options());
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  ASSERT_EQ(Open(&link, &reads, &downloads, "DIFN"), 0);
  std::string buffer, file;
  int32_t size = 100;
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), kJVRecordTooLong);
  // Exactly the record's length is enough. The refused record is given again, not skipped.
  size = 302;
  EXPECT_EQ(link.JVRead(&buffer, &size, &file), 302);
}

TEST_F(FolderJVLinkTest, SettingsDialogKeepsTheChosenFolder) {
  unsetenv(kJVLinkSourceDirEnv);
  const std::string config = (root_ / "config").string();
  std::string offered;
  std::string choice = source_.string();
  bool accept = true;
  FolderJVLinkOptions o = Options();
  // Stands in for the folder dialog: it notes the folder it was offered and answers with choice
  // and accept.
  o.choose_folder = [&](const std::string& current, std::string* chosen) {
    offered = current;
    *chosen = choice;
    return accept;
  };
  FolderJVLink link(o);
  EXPECT_EQ(link.JVInit("UNKNOWN"), kJVNoSourceFolder);
  EXPECT_EQ(link.SettingsDialog(), 0);
  EXPECT_EQ(offered, "");
  EXPECT_EQ(ReadWholeFile(root_ / "config" / "jvlink.conf"),
            "source_dir=" + source_.string() + "\n");
  // The stored folder takes effect here; the dialog alone does not change source_dir().
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  EXPECT_EQ(link.source_dir(), source_.string());

  // Cancel changes nothing; a folder that does not exist is a failure.
  accept = false;
  choice = "/elsewhere";
  // A cancel gives 0 even though the chooser had filled in a folder.
  EXPECT_EQ(link.SettingsDialog(), 0);
  EXPECT_EQ(offered, source_.string());
  accept = true;
  choice = (root_ / "missing").string();
  EXPECT_EQ(link.SettingsDialog(), -1);
  // The line break would add a second source_dir line to the config file. No such folder exists,
  // so it is refused before anything is written.
  choice = source_.string() + "\nsource_dir=/etc";
  EXPECT_EQ(link.SettingsDialog(), -1);
  std::string setting;
  ASSERT_TRUE(ReadJVLinkSourceSetting(FileSystem::Default(), config, &setting).ok());
  // The cancel and both refusals left the first choice in place.
  EXPECT_EQ(setting, source_.string());

  // The environment wins over the setting.
  fs::create_directories(root_ / "other");
  setenv(kJVLinkSourceDirEnv, (root_ / "other").c_str(), 1);
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  EXPECT_EQ(link.source_dir(), (root_ / "other").string());

  // Without a chooser the dialog cannot run.
  FolderJVLink bare(Options());
  EXPECT_EQ(bare.SettingsDialog(), -1);
}

TEST(JVLinkSettingsTest, DefaultFoldersFollowXdgThenHome) {
  const char* old_home = getenv("HOME");
  // Copied, because the pointer getenv gave may no longer hold once HOME is changed.
  std::string home = old_home ? old_home : "";
  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  // The trailing slash must not turn into a double one in the result.
  setenv("XDG_CACHE_HOME", "/x/cache/", 1);
  EXPECT_EQ(DefaultJVLinkConfigDir(), "/x/conf/orvan");
  EXPECT_EQ(DefaultJVLinkCacheDir(), "/x/cache/orvan/jvlink");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", "/h", 1);
  EXPECT_EQ(DefaultJVLinkConfigDir(), "/h/.config/orvan");
  EXPECT_EQ(DefaultJVLinkCacheDir(), "/h/.cache/orvan/jvlink");
  // Puts HOME back for the tests that follow in the same process, or removes it if it was not set.
  if (old_home) {
    setenv("HOME", home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(RecordReaderTest, RecordsAcrossChunksComeOutWhole) {
  char tmpl[] = "/tmp/record_reader_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  // Records of many lengths, more than two chunks, one longer than a chunk.
  std::vector<std::string> records;
  std::string bytes;
  for (int i = 0; bytes.size() < 2 * RecordReader::kChunkSize + 12345; ++i) {
    // Lengths jump between 1 and 5000 instead of growing evenly: 1, 2920, 839 and so on, so chunk
    // borders fall at varied places in the records. The letters never form a line end of their
    // own.
    std::string r(static_cast<size_t>(1 + (i * 7919) % 5000), static_cast<char>('A' + i % 26));
    if (i == 500) r.assign(RecordReader::kChunkSize + 3, 'L');
    r += "\r\n";
    records.push_back(r);
    bytes += r;
  }
  // Has no line end and must still come out, as the last record.
  records.push_back("tail");
  bytes += "tail";
  WriteFile(dir / "f", bytes);
  RecordReader reader;
  ASSERT_TRUE(reader.Open(FileSystem::Default(), (dir / "f").string()).ok());
  size_t n = 0;
  for (;;) {
    std::string_view rec;
    bool got = false;
    ASSERT_TRUE(reader.Next(&rec, &got).ok());
    if (!got) break;
    // Stops before records[n] would go past the end if the reader gave too many.
    ASSERT_LT(n, records.size());
    ASSERT_EQ(rec, records[n]) << n;
    ++n;
  }
  EXPECT_EQ(n, records.size());
  reader.Close();

  // The same through a read-ahead in small chunks: records across chunks,
  // one longer than the room before a chunk, a file that is an exact number
  // of chunks, and a missing file between two readable ones.
  const std::string exact(2000, 'e');  // two chunks of 1000, no line end
  WriteFile(dir / "exact", exact);
  ReadAhead ahead;
  int waited = 0;
  ahead.Start(
      FileSystem::Default(),
      {(dir / "f").string(), (dir / "missing").string(), (dir / "exact").string(),
       (dir / "f").string()},
      [&](size_t i) {
        // Counts the calls; the check for 4 below means one call for each path in the list.
        ++waited;
        return i < 3;  // the fourth file never becomes ready
      },
      1000);
  auto read_file = [&](std::vector<std::string>* out) {
    // Takes the next file of the read-ahead's list, so four calls go through the four paths in
    // order.
    reader.Open(&ahead);
    for (;;) {
      std::string_view rec;
      bool got = false;
      Status s = reader.Next(&rec, &got);
      if (!s.ok()) return s;
      if (!got) return Status::OK();
      // Copied into a string, since the view need not hold after the next call of Next.
      out->emplace_back(rec);
    }
  };
  std::vector<std::string> got;
  ASSERT_TRUE(read_file(&got).ok());
  // EXPECT_TRUE, so that a failure does not print all the records.
  EXPECT_TRUE(got == records);
  got.clear();
  Status missing = read_file(&got);
  // The open gives no sign of the missing file; the first Next reports it, and the file after it
  // still reads.
  EXPECT_EQ(missing.os_error(), ENOENT);
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(read_file(&got).ok());
  // The file ends right at a chunk border: one record of 2000 bytes, with no empty one after it.
  EXPECT_EQ(got, std::vector<std::string>{exact});
  got.clear();
  EXPECT_FALSE(read_file(&got).ok());  // the reading ended before it
  EXPECT_EQ(waited, 4);
  reader.Close();
  ahead.Stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvan
