// The POSIX FileSystem behind FileSystem::Default(): plain file descriptors,
// pread/pwrite, errno in every failure.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "common/file_system.h"
#include "common/load_buffer.h"

namespace orvan {
namespace {

// ReadFile's read size: large enough to run at disk speed.
constexpr size_t kReadChunk = 8 << 20;
// CopyFile's piece: a cancel is seen within a few milliseconds.
constexpr size_t kCopyPiece = 16 << 20;
// The most one write call hands over. A longer write lets the page cache
// back it with 2 MiB folios, and in virtual machines that clear those
// slowly a 4 MiB write of fresh pages cost ten times as much as four of
// 1 MiB. Below that size the calls cost nothing extra anywhere.
constexpr size_t kWritePiece = 1 << 20;

// Closes, on a thread of its own, the descriptors that keep deleted files
// alive: the last close is what frees a file's pages and blocks.
class BackgroundCloser {
 public:
  void Close(int fd) {
    std::lock_guard<std::mutex> lock(mu_);
    fds_.push_back(fd);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    work_.notify_one();
  }

  // Waits until every descriptor handed over is closed; true when one was
  // still open.
  bool WaitIdle() {
    std::unique_lock<std::mutex> lock(mu_);
    if (fds_.empty() && !closing_) return false;
    idle_.wait(lock, [&] { return fds_.empty() && !closing_; });
    return true;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      work_.wait(lock, [&] { return !fds_.empty(); });
      const int fd = fds_.front();
      fds_.pop_front();
      closing_ = true;
      lock.unlock();
      ::close(fd);
      lock.lock();
      closing_ = false;
      if (fds_.empty()) idle_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<int> fds_;   // guarded by mu_
  bool closing_ = false;  // guarded by mu_
  std::thread thread_;    // runs for the rest of the program
};

BackgroundCloser& Closer() {
  static BackgroundCloser* closer = new BackgroundCloser;  // never destroyed: its thread lives on
  return *closer;
}

// True when a write failed with err because the disk is full while deleted
// files were still being freed behind: they are freed now, write again.
bool RoomFreedBehind(int err) { return (err == ENOSPC || err == EDQUOT) && Closer().WaitIdle(); }

Status Cancelled(const std::string& path) {
  return Status::InvalidArgument(path + ": copy cancelled");
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) override {
    *got = 0;
    if (fd_ < 0) return Status::IOError(path_, EBADF);
    while (*got < n) {
      ssize_t r = ::pread(fd_, buf + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Status::IOError(path_, errno);
      }
      if (r == 0) break;  // end of file
      *got += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status WriteAt(uint64_t offset, std::string_view data) override {
    if (fd_ < 0) return Status::IOError(path_, EBADF);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t r = ::pwrite(fd_, data.data() + done, std::min(data.size() - done, kWritePiece),
                           static_cast<off_t>(offset + done));
      if (r < 0) {
        const int err = errno;
        if (err == EINTR || RoomFreedBehind(err)) continue;
        return Status::IOError(path_, err);
      }
      done += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status Append(std::string_view data) override {
    if (fd_ < 0) return Status::IOError(path_, EBADF);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t r = ::write(fd_, data.data() + done, std::min(data.size() - done, kWritePiece));
      if (r < 0) {
        const int err = errno;
        if (err == EINTR || RoomFreedBehind(err)) continue;
        return Status::IOError(path_, err);
      }
      done += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status Size(uint64_t* size) override {
    *size = 0;
    if (fd_ < 0) return Status::IOError(path_, EBADF);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::IOError(path_, errno);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    if (fd_ < 0) return Status::IOError(path_, EBADF);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::IOError(path_, errno);
    return Status::OK();
  }

  Status Close() override {
    if (fd_ < 0) return Status::OK();
    int fd = fd_;
    fd_ = -1;
    // The descriptor is gone even when close fails; never retry it.
    if (::close(fd) != 0 && errno != EINTR) return Status::IOError(path_, errno);
    return Status::OK();
  }

  const std::string& path() const override { return path_; }

 private:
  int fd_;
  const std::string path_;
};

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return O_RDONLY;
    case OpenMode::kReadWrite:
      return O_RDWR | O_CREAT;
    case OpenMode::kTruncate:
      return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::kAppend:
      return O_RDWR | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// Opens path, refusing anything but a regular file (a folder opens fine
// under POSIX but is no record file).
Status OpenFd(const std::string& path, int flags, int* fd) {
  do {
    *fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (*fd < 0 && errno == EINTR);
  if (*fd < 0) return Status::IOError(path, errno);
  struct stat st;
  if (::fstat(*fd, &st) != 0) {
    int err = errno;
    ::close(*fd);
    return Status::IOError(path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(*fd);
    return Status::IOError(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  return Status::OK();
}

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    file->reset();
    int fd;
    Status s = OpenFd(path, OpenFlags(mode), &fd);
    if (!s.ok()) return s;
    *file = std::make_unique<PosixFile>(fd, path);
    return Status::OK();
  }

  Status ReadFile(const std::string& path, std::string* contents) override {
    contents->clear();
    int fd;
    Status s = OpenFd(path, O_RDONLY, &fd);
    if (!s.ok()) return s;
    struct stat st;
    size_t expected = 0;
    if (::fstat(fd, &st) == 0) expected = static_cast<size_t>(st.st_size);
    // Size the buffer for the file as it is now, but read to the real end in
    // case it grew or shrank meanwhile.
    contents->resize(expected);
    size_t got = 0;
    char probe[4096];
    for (;;) {
      char* dst;
      size_t want;
      if (got < contents->size()) {
        dst = contents->data() + got;
        want = std::min(contents->size() - got, kReadChunk);
      } else {
        dst = probe;  // at the expected end: look for more without growing
        want = sizeof probe;
      }
      ssize_t r = ::read(fd, dst, want);
      if (r < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        contents->clear();
        return Status::IOError(path, err);
      }
      if (r == 0) break;
      if (dst == probe) {
        contents->append(probe, static_cast<size_t>(r));
        contents->resize(contents->size() + std::min(contents->size(), kReadChunk));
      }
      got += static_cast<size_t>(r);
    }
    contents->resize(got);
    if (::close(fd) != 0 && errno != EINTR) {
      int err = errno;
      contents->clear();
      return Status::IOError(path, err);
    }
    return Status::OK();
  }

  Status ReadFileInto(const std::string& path, LoadBuffer* buffer) override {
    buffer->Clear();
    int fd;
    Status s = OpenFd(path, O_RDONLY, &fd);
    if (!s.ok()) return s;
    PosixFile file(fd, path);
    s = ReadWholeFile(&file, buffer, 0);  // pread: safe from several threads
    Status c = file.Close();
    if (s.ok() && !c.ok()) s = c;
    if (!s.ok()) buffer->Clear();
    return s;
  }

  // In the kernel (copy_file_range), as cp does: the bytes never pass
  // through this process. Where the kernel cannot (another file system on
  // an old kernel), the default copy.
  Status CopyFile(const std::string& from, const std::string& to,
                  const std::function<bool()>& cancelled) override {
    int in, out;
    Status s = OpenFd(from, O_RDONLY, &in);
    if (!s.ok()) return s;
    s = OpenFd(to, O_WRONLY | O_CREAT, &out);
    if (!s.ok()) {
      ::close(in);
      return s;
    }
    bool fallback = false;
    uint64_t done = 0;
    for (;;) {
      if (cancelled && cancelled()) {
        s = Cancelled(from);
        break;
      }
      loff_t in_offset = static_cast<loff_t>(done);
      loff_t out_offset = static_cast<loff_t>(done);
      ssize_t r = ::copy_file_range(in, &in_offset, out, &out_offset, kCopyPiece, 0);
      if (r < 0) {
        const int err = errno;
        if (err == EINTR || RoomFreedBehind(err)) continue;
        if (done == 0 && (err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL)) {
          fallback = true;
        } else {
          s = Status::IOError(to, err);
        }
        break;
      }
      if (r == 0) break;
      done += static_cast<uint64_t>(r);
    }
    if (s.ok() && !fallback && ::ftruncate(out, static_cast<off_t>(done)) != 0) {
      s = Status::IOError(to, errno);
    }
    ::close(in);
    if (::close(out) != 0 && errno != EINTR && s.ok()) s = Status::IOError(to, errno);
    if (fallback && s.ok()) return FileSystem::CopyFile(from, to, cancelled);
    return s;
  }

  Status Delete(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Status::IOError(path, errno);
    return Status::OK();
  }

  Status DeleteInBackground(const std::string& path) override {
    // Held by an O_PATH descriptor (which opens nothing: no device is
    // touched, no read right needed), the file outlives its name until the
    // closer lets it go.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    Status s = Delete(path);
    if (fd >= 0 && s.ok()) {
      Closer().Close(fd);
    } else if (fd >= 0) {
      ::close(fd);
    }
    return s;
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return Status::IOError(from, errno);
    return Status::OK();
  }

  Status FileSize(const std::string& path, uint64_t* size) override {
    *size = 0;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Status::IOError(path, errno);
    if (S_ISDIR(st.st_mode)) return Status::IOError(path, EISDIR);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status Stat(const std::string& path, FileStat* out) override {
    *out = {};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Status::IOError(path, errno);
    if (S_ISDIR(st.st_mode)) return Status::IOError(path, EISDIR);
    out->size = static_cast<uint64_t>(st.st_size);
    out->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return Status::OK();
  }

  bool FileExists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool DirExists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return Status::IOError(dir, errno);
    std::string prefix = dir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (;;) {
      errno = 0;
      struct dirent* e = ::readdir(d);
      if (e == nullptr) {
        int err = errno;
        ::closedir(d);
        if (err != 0) {
          names->clear();
          return Status::IOError(dir, err);
        }
        break;
      }
      std::string name = e->d_name;
      bool regular = e->d_type == DT_REG;
      if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
        struct stat st;
        regular = ::stat((prefix + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
      }
      if (regular) names->push_back(std::move(name));
    }
    std::sort(names->begin(), names->end());  // std::string compares bytes unsigned
    return Status::OK();
  }
};

}  // namespace

FileSystem* FileSystem::Default() {
  static PosixFileSystem* fs = new PosixFileSystem;
  return fs;
}

Status RemoveFileIfExists(FileSystem* fs, const std::string& path, bool in_background) {
  Status s = in_background ? fs->DeleteInBackground(path) : fs->Delete(path);
  if (s.IsNotFound()) return Status::OK();
  return s;
}

Status FileSystem::Stat(const std::string& path, FileStat* st) {
  *st = {};
  return FileSize(path, &st->size);
}

Status FileSystem::CopyFile(const std::string& from, const std::string& to,
                            const std::function<bool()>& cancelled) {
  std::unique_ptr<File> in;
  std::unique_ptr<File> out;
  Status s = Open(from, OpenMode::kRead, &in);
  if (s.ok()) s = Open(to, OpenMode::kReadWrite, &out);
  std::string buf;
  if (s.ok()) buf.resize(kCopyPiece);
  uint64_t offset = 0;
  while (s.ok()) {
    if (cancelled && cancelled()) {
      s = Cancelled(from);
      break;
    }
    size_t got = 0;
    s = in->ReadAt(offset, buf.size(), buf.data(), &got);
    if (!s.ok() || got == 0) break;
    s = out->WriteAt(offset, std::string_view(buf.data(), got));
    offset += got;
  }
  if (s.ok()) s = out->Truncate(offset);
  if (out != nullptr) {
    Status c = out->Close();
    if (s.ok()) s = c;
  }
  if (in != nullptr) in->Close();
  return s;
}

Status RewriteFile(FileSystem* fs, const std::string& path, std::string_view bytes) {
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kReadWrite, &f);
  if (!s.ok()) return s;
  if (!bytes.empty()) s = f->WriteAt(0, bytes);
  Status cut = f->Truncate(s.ok() ? bytes.size() : 0);
  Status closed = f->Close();
  if (!s.ok()) return s;
  return cut.ok() ? closed : cut;
}

}  // namespace orvan
