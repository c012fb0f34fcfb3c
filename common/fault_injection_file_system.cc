/*
 * Puts a numbered checkpoint in front of a base file system. Each counted call first passes
 * through Step, which takes the next number and either returns an injected error or lets the call
 * go on to the base. Files opened here are wrapped so that their reads, writes and closes draw
 * numbers from the same counter, which makes one sequence of path calls and file calls. Outputs
 * are cleared before Step, so an injected failure never leaves a caller with stale results.
 */
#include "common/fault_injection_file_system.h"

#include <utility>

#include "common/load_buffer.h"

namespace orvan {
namespace {

// A file whose every counted operation first asks the file system whether
// it is the one to fail.
class FaultInjectionFile : public File {
 public:
  FaultInjectionFile(FaultInjectionFileSystem* fs, std::unique_ptr<File> base)
      : fs_(fs), base_(std::move(base)) {}

  Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) override {
    *got = 0;
    Status s = fs_->Step("read", path());
    return s.ok() ? base_->ReadAt(offset, n, buf, got) : s;
  }
  Status WriteAt(uint64_t offset, std::string_view data) override {
    Status s = fs_->Step("write", path());
    return s.ok() ? base_->WriteAt(offset, data) : s;
  }
  Status Append(std::string_view data) override {
    Status s = fs_->Step("append", path());
    return s.ok() ? base_->Append(data) : s;
  }
  Status Size(uint64_t* size) override {
    *size = 0;
    Status s = fs_->Step("size", path());
    return s.ok() ? base_->Size(size) : s;
  }
  Status Truncate(uint64_t size) override {
    Status s = fs_->Step("truncate", path());
    return s.ok() ? base_->Truncate(size) : s;
  }
  Status Close() override {
    if (closed_) return base_->Close();
    // Set before Step, so a Close that fails by injection still counts as the first one, and a
    // second Close takes no number.
    closed_ = true;
    Status s = fs_->Step("close", path());
    // When both fail, the injected error is the one returned.
    Status c = base_->Close();  // closed either way, like close(2)
    return s.ok() ? c : s;
  }
  const std::string& path() const override { return base_->path(); }

 private:
  FaultInjectionFileSystem* const fs_;
  std::unique_ptr<File> base_;
  bool closed_ = false;
};

}  // namespace

FaultInjectionFileSystem::FaultInjectionFileSystem(FileSystem* base) : base_(base) {}

// The log switch is left as it was, so a test can reset and go on logging. The fields are cleared
// one by one, so call this while no operation is running.
void FaultInjectionFileSystem::Reset() {
  fail_at_.store(0);
  fail_sticky_.store(false);
  os_error_.store(0);
  count_.store(0);
  injected_.store(0);
  std::lock_guard<std::mutex> l(mu_);
  last_injected_.clear();
  log_.clear();
}

// Numbers go on from the last Reset: after three operations, FailAt(2) never fires, while
// FailFrom(2) fails the fourth and all later ones.
void FaultInjectionFileSystem::FailAt(uint64_t n, int os_error) {
  os_error_.store(os_error);
  fail_sticky_.store(false);
  // Stored last because a nonzero value arms the failure: a thread that sees the new number also
  // sees its errno and stickiness.
  fail_at_.store(n);
}

void FaultInjectionFileSystem::FailFrom(uint64_t n, int os_error) {
  os_error_.store(os_error);
  fail_sticky_.store(true);
  fail_at_.store(n);
}

std::string FaultInjectionFileSystem::last_injected() const {
  std::lock_guard<std::mutex> l(mu_);
  return last_injected_;
}

void FaultInjectionFileSystem::KeepLog(bool keep) { keep_log_.store(keep); }

std::vector<std::string> FaultInjectionFileSystem::log() const {
  std::lock_guard<std::mutex> l(mu_);
  return log_;
}

Status FaultInjectionFileSystem::Step(const char* op, const std::string& path) {
  uint64_t n;
  if (keep_log_.load()) {
    // Numbered under the lock, so that the log's order is the count's.
    std::lock_guard<std::mutex> l(mu_);
    n = count_.fetch_add(1) + 1;
    log_.push_back(std::string(op) + " " + path);
  } else {
    // The atomic increment gives each caller its own number, so just one operation can match
    // FailAt even when threads race.
    n = count_.fetch_add(1) + 1;
  }
  uint64_t at = fail_at_.load();
  // With at = 3, operation 2 passes, 3 fails, and 4 passes unless the failure is sticky.
  if (at == 0 || n < at || (n > at && !fail_sticky_.load())) return Status::OK();
  injected_.fetch_add(1);
  {
    std::lock_guard<std::mutex> l(mu_);
    last_injected_ = std::string(op) + " " + path;
  }
  return Status::IOError(path, os_error_.load());
}

Status FaultInjectionFileSystem::Open(const std::string& path, OpenMode mode,
                                      std::unique_ptr<File>* file) {
  // A failed open leaves the caller with a null file. With kTruncate the old content survives too,
  // since the base is not reached.
  file->reset();
  Status s = Step("open", path);
  if (!s.ok()) return s;
  std::unique_ptr<File> base;
  s = base_->Open(path, mode, &base);
  if (!s.ok()) return s;
  *file = std::make_unique<FaultInjectionFile>(this, std::move(base));
  return Status::OK();
}

Status FaultInjectionFileSystem::ReadFile(const std::string& path, std::string* contents) {
  contents->clear();
  Status s = Step("readfile", path);
  return s.ok() ? base_->ReadFile(path, contents) : s;
}

Status FaultInjectionFileSystem::ReadFileInto(const std::string& path, LoadBuffer* buffer) {
  buffer->Clear();
  Status s = Step("readfile", path);
  return s.ok() ? base_->ReadFileInto(path, buffer) : s;
}

// Counts as one operation however large the file, since the base does the copying with its own
// files. Like Rename, it is logged and reported under the source path.
Status FaultInjectionFileSystem::CopyFile(const std::string& from, const std::string& to,
                                          const std::function<bool()>& cancelled) {
  Status s = Step("copy", from);
  return s.ok() ? base_->CopyFile(from, to, cancelled) : s;
}

// DeleteInBackground is not overridden here; its default calls this method, so it is counted and
// logged as a delete as well.
Status FaultInjectionFileSystem::Delete(const std::string& path) {
  Status s = Step("delete", path);
  return s.ok() ? base_->Delete(path) : s;
}

Status FaultInjectionFileSystem::Rename(const std::string& from, const std::string& to) {
  Status s = Step("rename", from);
  return s.ok() ? base_->Rename(from, to) : s;
}

Status FaultInjectionFileSystem::FileSize(const std::string& path, uint64_t* size) {
  *size = 0;
  Status s = Step("filesize", path);
  return s.ok() ? base_->FileSize(path, size) : s;
}

Status FaultInjectionFileSystem::Stat(const std::string& path, FileStat* st) {
  *st = {};
  Status s = Step("stat", path);
  return s.ok() ? base_->Stat(path, st) : s;
}

bool FaultInjectionFileSystem::FileExists(const std::string& path) {
  return base_->FileExists(path);
}

bool FaultInjectionFileSystem::DirExists(const std::string& path) { return base_->DirExists(path); }

Status FaultInjectionFileSystem::ListFiles(const std::string& dir,
                                           std::vector<std::string>* names) {
  names->clear();
  Status s = Step("list", dir);
  return s.ok() ? base_->ListFiles(dir, names) : s;
}

}  // namespace orvan
