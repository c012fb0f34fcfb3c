#include "common/load_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "common/fault_injection_file_system.h"
#include "common/file_system.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

constexpr size_t kMiB = 1 << 20;

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u + seed + i / 8191) >> 3);
  return s;
}

TEST(LoadBufferTest, KeepsItsBytesWhenGrownCopiedAndMoved) {
  LoadBuffer b;
  EXPECT_TRUE(b.empty());
  ASSERT_TRUE(b.Reset(100));
  const std::string head = Pattern(100, 1);
  std::memcpy(b.data(), head.data(), head.size());
  // From the heap to a mapping of its own, and back down.
  ASSERT_TRUE(b.Resize(20 * kMiB));
  EXPECT_EQ(b.size(), 20 * kMiB);
  EXPECT_EQ(b.view().substr(0, 100), head);
  const std::string tail = Pattern(kMiB, 2);
  std::memcpy(b.data() + 19 * kMiB, tail.data(), tail.size());

  LoadBuffer copy(b);
  EXPECT_EQ(copy.view(), b.view());
  EXPECT_NE(copy.data(), b.data());
  LoadBuffer moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.view(), b.view());

  ASSERT_TRUE(moved.Resize(50));
  EXPECT_EQ(moved.view(), head.substr(0, 50));
  LoadBuffer small;
  ASSERT_TRUE(small.Reset(3));
  small = moved;
  EXPECT_EQ(small.view(), head.substr(0, 50));
  small = LoadBuffer();
  EXPECT_TRUE(small.empty());
  ASSERT_TRUE(b.Reset(0));
  EXPECT_TRUE(b.empty());
}

// A file in memory whose Size can lie, as a file that grows or shrinks
// between the measuring and the reading would. ReadAt is safe from several
// threads (it only reads).
class MemoryFile : public File {
 public:
  MemoryFile(std::string bytes, uint64_t reported_size)
      : bytes_(std::move(bytes)), reported_(reported_size) {}
  Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) override {
    *got = offset < bytes_.size() ? std::min<size_t>(n, bytes_.size() - offset) : 0;
    if (*got > 0) std::memcpy(buf, bytes_.data() + offset, *got);
    return Status::OK();
  }
  Status WriteAt(uint64_t, std::string_view) override { return Status::IOError(path_, EBADF); }
  Status Append(std::string_view) override { return Status::IOError(path_, EBADF); }
  Status Size(uint64_t* size) override {
    *size = reported_;
    return Status::OK();
  }
  Status Truncate(uint64_t) override { return Status::IOError(path_, EBADF); }
  Status Close() override { return Status::OK(); }
  const std::string& path() const override { return path_; }

 private:
  const std::string bytes_;
  const uint64_t reported_;
  const std::string path_ = "memory.dat";
};

TEST(ReadWholeFileTest, ReadsToTheRealEndOnAnyNumberOfThreads) {
  struct Case {
    const char* what;
    size_t real;
    uint64_t reported;
  };
  const Case kCases[] = {
      {"empty", 0, 0},
      {"small", 1000, 1000},
      {"several chunks", 20 * kMiB + 123, 20 * kMiB + 123},
      {"exactly two chunks", 16 * kMiB, 16 * kMiB},
      {"grew by a little", 5000, 4000},
      {"grew from nothing", 3 * kMiB, 0},
      {"grew by several chunks", 30 * kMiB + 7, 9 * kMiB},
      {"shrank inside a chunk", 9 * kMiB + 5, 20 * kMiB},
      {"shrank to nothing", 0, 10 * kMiB},
  };
  for (const Case& c : kCases) {
    for (int threads : {1, 3, 0}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      const std::string bytes = Pattern(c.real, static_cast<unsigned>(c.real));
      MemoryFile file(bytes, c.reported);
      LoadBuffer buffer;
      ASSERT_TRUE(ReadWholeFile(&file, &buffer, threads).ok());
      ASSERT_EQ(buffer.size(), bytes.size());
      EXPECT_TRUE(buffer.view() == bytes);
    }
  }
}

class ReadFileIntoTest : public TempDirTest {};

// A file system that keeps FileSystem's own ReadFileInto, which reads
// through its Open and File operations.
class PlainFileSystem : public FileSystem {
 public:
  explicit PlainFileSystem(FileSystem* base) : base_(base) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return base_->Open(path, mode, file);
  }
  Status ReadFile(const std::string& path, std::string* contents) override {
    return base_->ReadFile(path, contents);
  }
  Status Delete(const std::string& path) override { return base_->Delete(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status FileSize(const std::string& path, uint64_t* size) override {
    return base_->FileSize(path, size);
  }
  bool FileExists(const std::string& path) override { return base_->FileExists(path); }
  bool DirExists(const std::string& path) override { return base_->DirExists(path); }
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListFiles(dir, names);
  }

 private:
  FileSystem* const base_;
};

TEST_F(ReadFileIntoTest, GivesWhatReadFileGives) {
  FaultInjectionFileSystem faulty(FileSystem::Default());
  FileSystem* posix = FileSystem::Default();
  PlainFileSystem plain(&faulty);  // the default, counted per File operation
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, 40 * kMiB + 3}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size, 9);
    const std::string path = Put("f.dat", bytes);
    for (FileSystem* fs :
         {posix, static_cast<FileSystem*>(&faulty), static_cast<FileSystem*>(&plain)}) {
      LoadBuffer buffer;
      ASSERT_TRUE(fs->ReadFileInto(path, &buffer).ok());
      EXPECT_TRUE(buffer.view() == bytes);
    }
  }
  // Missing files and folders fail as ReadFile fails, naming the file.
  for (FileSystem* fs : {posix, static_cast<FileSystem*>(&plain)}) {
    LoadBuffer buffer;
    Status s = fs->ReadFileInto(dir_ + "/none.dat", &buffer);
    EXPECT_TRUE(s.IsNotFound());
    EXPECT_EQ(s.file(), dir_ + "/none.dat");
    s = fs->ReadFileInto(dir_, &buffer);
    EXPECT_EQ(s.os_error(), EISDIR);
    EXPECT_TRUE(buffer.empty());
  }
}

// The fault-injecting file system counts the whole read as one operation;
// through File operations, a failure of any of them (open, size, any chunk's
// read, close) is the result, and nothing is left in the buffer.
TEST_F(ReadFileIntoTest, AnyFailingOperationFailsTheRead) {
  const std::string path = Put("g.dat", Pattern(20 * kMiB, 4));
  FaultInjectionFileSystem faulty(FileSystem::Default());
  LoadBuffer buffer;
  ASSERT_TRUE(faulty.ReadFileInto(path, &buffer).ok());
  EXPECT_EQ(faulty.count(), 1u);
  faulty.Reset();
  faulty.FailAt(1, EIO);
  ASSERT_TRUE(buffer.Reset(10));
  EXPECT_EQ(faulty.ReadFileInto(path, &buffer).os_error(), EIO);
  EXPECT_TRUE(buffer.empty());

  PlainFileSystem plain(&faulty);
  faulty.Reset();
  ASSERT_TRUE(plain.ReadFileInto(path, &buffer).ok());
  const uint64_t operations = faulty.count();
  EXPECT_EQ(operations, 7u);  // open, size, three chunks, the look past the end, close
  for (uint64_t n = 1; n <= operations; ++n) {
    faulty.Reset();
    faulty.FailAt(n, ENOSPC);
    Status s = plain.ReadFileInto(path, &buffer);
    EXPECT_EQ(s.os_error(), ENOSPC) << faulty.last_injected();
    EXPECT_EQ(s.file(), path);
    EXPECT_TRUE(buffer.empty());
  }

  // A chunk read by one of several threads fails: the whole read fails.
  std::unique_ptr<File> file;
  for (uint64_t n = 2; n <= 6; ++n) {  // size, chunks 1-3, the look past the end
    faulty.Reset();
    ASSERT_TRUE(faulty.Open(path, OpenMode::kRead, &file).ok());
    faulty.FailAt(n, EIO);
    Status s = ReadWholeFile(file.get(), &buffer, 3);
    EXPECT_EQ(s.os_error(), EIO) << faulty.last_injected();
    EXPECT_TRUE(buffer.empty());
  }
}

}  // namespace
}  // namespace orvan
