// Tests of the POSIX file system behind FileSystem::Default().
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "common/file_system.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

class PosixFileSystemTest : public TempDirTest {
 protected:
  FileSystem* fs_ = FileSystem::Default();
};

TEST_F(PosixFileSystemTest, OpenModes) {
  std::unique_ptr<File> f;
  // kRead needs the file; the failure names it and carries ENOENT.
  Status s = fs_->Open(P("a.dat"), OpenMode::kRead, &f);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), P("a.dat"));
  EXPECT_EQ(s.os_error(), ENOENT);
  EXPECT_EQ(f, nullptr);

  // kReadWrite creates it empty and keeps what is there.
  ASSERT_TRUE(fs_->Open(P("a.dat"), OpenMode::kReadWrite, &f).ok());
  uint64_t size = 1;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(f->WriteAt(0, "hello").ok());
  ASSERT_TRUE(f->Close().ok());
  ASSERT_TRUE(f->Close().ok());  // twice is fine
  ASSERT_TRUE(fs_->Open(P("a.dat"), OpenMode::kReadWrite, &f).ok());
  ASSERT_TRUE(f->WriteAt(1, "E").ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(Get("a.dat"), "hEllo");

  // kAppend adds at the end whatever the offset.
  ASSERT_TRUE(fs_->Open(P("a.dat"), OpenMode::kAppend, &f).ok());
  ASSERT_TRUE(f->Append(" world").ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(Get("a.dat"), "hEllo world");

  // kTruncate empties.
  ASSERT_TRUE(fs_->Open(P("a.dat"), OpenMode::kTruncate, &f).ok());
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(f->Close().ok());
}

TEST_F(PosixFileSystemTest, ReadAtShortOnlyAtEndAndWriteBeyondEndExtends) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs_->Open(P("b.dat"), OpenMode::kReadWrite, &f).ok());
  ASSERT_TRUE(f->WriteAt(0, "0123456789").ok());
  char buf[8];
  size_t got = 0;
  ASSERT_TRUE(f->ReadAt(6, sizeof buf, buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "6789");
  ASSERT_TRUE(f->ReadAt(100, sizeof buf, buf, &got).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(f->WriteAt(12, "AB").ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 14u);
  ASSERT_TRUE(f->Truncate(3).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(Get("b.dat"), "012");
}

// A write longer than one write call hands over lands whole and in order,
// at an offset and at the end.
TEST_F(PosixFileSystemTest, LongWritesLandWhole) {
  std::string big(5 * 1024 * 1024 + 333, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 7 + (i >> 20));
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs_->Open(P("w.dat"), OpenMode::kReadWrite, &f).ok());
  ASSERT_TRUE(f->WriteAt(3, big).ok());
  ASSERT_TRUE(f->Close().ok());
  ASSERT_TRUE(fs_->Open(P("w.dat"), OpenMode::kAppend, &f).ok());
  ASSERT_TRUE(f->Append(big).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_TRUE(Get("w.dat") == std::string(3, '\0') + big + big);  // no 10 MB diff on failure
}

TEST_F(PosixFileSystemTest, ReadFileWholeFileAcrossReadChunks) {
  // Larger than one read chunk and not a multiple of anything round.
  std::string big(20 * 1024 * 1024 + 555, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 131 + (i >> 16));
  Put("big.dat", big);
  EXPECT_EQ(Get("big.dat"), big);
  Put("empty.dat", "");
  EXPECT_EQ(Get("empty.dat"), "");

  // A file whose size says 0 but holds bytes is still read to its end.
  std::string proc;
  ASSERT_TRUE(fs_->ReadFile("/proc/self/status", &proc).ok());
  EXPECT_EQ(proc.substr(0, 5), "Name:");
  EXPECT_EQ(proc.back(), '\n');

  std::string s = "junk";
  Status st = fs_->ReadFile(P("none.dat"), &s);
  EXPECT_TRUE(st.IsNotFound());
  EXPECT_EQ(s, "");
  st = fs_->ReadFile(dir_, &s);
  EXPECT_EQ(st.os_error(), EISDIR);
}

// The in-kernel copy and the portable one behind it give the same file.
TEST_F(PosixFileSystemTest, CopyFileInKernelAndPortable) {
  const std::string big(3 << 20, 'x');  // several pieces of the portable copy
  Put("big", big.substr(0, 1234) + "\r\n" + big);
  Put("empty", "");
  for (bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable" : "in kernel");
    auto copy = [&](const std::string& from, const std::string& to,
                    const std::function<bool()>& cancelled) {
      return portable ? fs_->FileSystem::CopyFile(P(from), P(to), cancelled)
                      : fs_->CopyFile(P(from), P(to), cancelled);
    };
    for (const char* name : {"big", "empty"}) {
      Put("to", "older and longer content than the empty file");
      ASSERT_TRUE(copy(name, "to", nullptr).ok());
      EXPECT_EQ(Get("to"), Get(name));
    }
    Status s = copy("missing", "to", nullptr);
    EXPECT_EQ(s.file(), P("missing"));
    EXPECT_EQ(s.os_error(), ENOENT);
    EXPECT_FALSE(copy("big", "to", [] { return true; }).ok());
    EXPECT_FALSE(copy("big", "no/such/folder/to", nullptr).ok());
  }
}

TEST_F(PosixFileSystemTest, DeleteRenameSizeExists) {
  Put("x.dat", "abc");
  uint64_t size = 0;
  ASSERT_TRUE(fs_->FileSize(P("x.dat"), &size).ok());
  EXPECT_EQ(size, 3u);
  FileStat st;
  ASSERT_TRUE(fs_->Stat(P("x.dat"), &st).ok());
  EXPECT_EQ(st.size, 3u);
  EXPECT_GT(st.mtime_ns, 0);
  EXPECT_EQ(fs_->Stat(dir_, &st).os_error(), EISDIR);
  EXPECT_TRUE(fs_->FileExists(P("x.dat")));
  EXPECT_FALSE(fs_->FileExists(dir_));  // a folder is not a file
  EXPECT_TRUE(fs_->DirExists(dir_));
  EXPECT_FALSE(fs_->DirExists(P("x.dat")));

  ASSERT_TRUE(fs_->Rename(P("x.dat"), P("y.dat")).ok());
  EXPECT_FALSE(fs_->FileExists(P("x.dat")));
  EXPECT_EQ(Get("y.dat"), "abc");
  Status s = fs_->Rename(P("x.dat"), P("z.dat"));
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), P("x.dat"));

  ASSERT_TRUE(fs_->Delete(P("y.dat")).ok());
  s = fs_->Delete(P("y.dat"));
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), P("y.dat"));
  EXPECT_TRUE(RemoveFileIfExists(fs_, P("y.dat")).ok());
  EXPECT_TRUE(fs_->FileSize(P("y.dat"), &size).IsNotFound());
  EXPECT_TRUE(fs_->Stat(P("y.dat"), &st).IsNotFound());
}

TEST_F(PosixFileSystemTest, DeleteInBackgroundTakesTheNameAtOnce) {
  // A file large enough that freeing it is still going on behind.
  Put("old.dat", std::string(32 << 20, 'o'));
  ASSERT_TRUE(fs_->DeleteInBackground(P("old.dat")).ok());
  EXPECT_FALSE(fs_->FileExists(P("old.dat")));
  // The same name at once holds a new file that the freeing leaves alone.
  Put("old.dat", "new");
  EXPECT_EQ(Get("old.dat"), "new");
  ASSERT_TRUE(fs_->DeleteInBackground(P("old.dat")).ok());
  EXPECT_FALSE(fs_->FileExists(P("old.dat")));

  Status s = fs_->DeleteInBackground(P("old.dat"));
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), P("old.dat"));
  EXPECT_TRUE(RemoveFileIfExists(fs_, P("old.dat"), /*in_background=*/true).ok());

  // A link goes, not what it points to; a folder is refused and stays.
  Put("target.dat", "t");
  std::filesystem::create_symlink(P("target.dat"), P("link.dat"));
  ASSERT_TRUE(fs_->DeleteInBackground(P("link.dat")).ok());
  EXPECT_FALSE(std::filesystem::is_symlink(P("link.dat")));
  EXPECT_EQ(Get("target.dat"), "t");
  std::filesystem::create_directory(P("sub"));
  EXPECT_FALSE(fs_->DeleteInBackground(P("sub")).ok());
  EXPECT_TRUE(fs_->DirExists(P("sub")));
}

TEST_F(PosixFileSystemTest, OpenRefusesFolder) {
  std::unique_ptr<File> f;
  Status s = fs_->Open(dir_, OpenMode::kRead, &f);
  EXPECT_EQ(s.os_error(), EISDIR);
  EXPECT_EQ(f, nullptr);
}

TEST_F(PosixFileSystemTest, ListFilesRegularFilesInByteOrder) {
  // Lower case sorts after upper case, and bytes >= 0x80 after ASCII.
  for (const char* name : {"b.dat", "B.dat", "a.dat", "\x82\xa0.dat", "A10", "A9"}) Put(name, "");
  std::filesystem::create_directory(P("SUBDIR"));
  std::filesystem::create_symlink(P("a.dat"), P("link.dat"));
  std::filesystem::create_symlink(P("SUBDIR"), P("linkdir"));
  std::vector<std::string> names;
  ASSERT_TRUE(fs_->ListFiles(dir_, &names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"A10", "A9", "B.dat", "a.dat", "b.dat", "link.dat",
                                             "\x82\xa0.dat"}));
  Status s = fs_->ListFiles(P("missing"), &names);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace orvan
