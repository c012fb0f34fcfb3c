// FaultInjectionFileSystem: a FileSystem wrapper for tests that counts file
// operations and makes a chosen one fail with a chosen errno (EIO, ENOSPC,
// EACCES, ...), so every failure path of a step can be driven in turn.
//
// Counted (one each, from the last Reset): FileSystem::Open, ReadFile,
// ReadFileInto, CopyFile, Delete, Rename, FileSize, Stat, ListFiles;
// File::ReadAt, WriteAt, Append, Size, Truncate, and the first Close of each
// file. Not counted: FileExists and DirExists (they return a bool and cannot
// report an errno) and the implicit close of a file destroyed without
// Close().
//
// A failed operation does nothing (no bytes read or written, no file opened,
// deleted or renamed), except a failed Close, which still closes the file
// like a real close(2) that reports lost data. The counter is thread-safe.
#ifndef ORVAN_COMMON_FAULT_INJECTION_FILE_SYSTEM_H_
#define ORVAN_COMMON_FAULT_INJECTION_FILE_SYSTEM_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace orvan {

class FaultInjectionFileSystem : public FileSystem {
 public:
  // base must outlive this object; this object must outlive its files.
  explicit FaultInjectionFileSystem(FileSystem* base);

  // Counts from zero again and disarms any failure.
  void Reset();
  // Operation n (1-based, counted from the last Reset) fails with os_error;
  // the others succeed.
  void FailAt(uint64_t n, int os_error);
  // Operation n and every later one fail (a disk that stays full).
  void FailFrom(uint64_t n, int os_error);
  // Operations seen since the last Reset, failed ones included.
  uint64_t count() const { return count_.load(); }
  // Failures injected since the last Reset.
  uint64_t injected() const { return injected_.load(); }
  // "write /path" of the last injected failure ("" if none), for test messages.
  std::string last_injected() const;
  // With keep, every counted operation from now on is logged as "write
  // /path" (cleared by Reset), so a test can find the number of the one it
  // wants to fail: operation n is log()[n - 1].
  void KeepLog(bool keep);
  std::vector<std::string> log() const;

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status ReadFile(const std::string& path, std::string* contents) override;
  Status ReadFileInto(const std::string& path, LoadBuffer* buffer) override;
  Status CopyFile(const std::string& from, const std::string& to,
                  const std::function<bool()>& cancelled) override;
  Status Delete(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status FileSize(const std::string& path, uint64_t* size) override;
  Status Stat(const std::string& path, FileStat* st) override;
  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override;

  // Counts one operation; a non-OK result is the injected failure. Used by
  // the wrapped files too.
  Status Step(const char* op, const std::string& path);

 private:
  FileSystem* const base_;
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> injected_{0};
  std::atomic<uint64_t> fail_at_{0};  // 0: disarmed
  std::atomic<bool> fail_sticky_{false};
  std::atomic<int> os_error_{0};
  mutable std::mutex mu_;
  std::string last_injected_;  // guarded by mu_
  std::atomic<bool> keep_log_{false};
  std::vector<std::string> log_;  // guarded by mu_
};

}  // namespace orvan

#endif  // ORVAN_COMMON_FAULT_INJECTION_FILE_SYSTEM_H_
