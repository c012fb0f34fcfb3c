// FileSystem: the one door through which every step touches files. The
// default is POSIX; tests wrap it (fault_injection_file_system.h) to make a
// chosen operation fail. Paths here are host paths (see data_dir.h for the
// mapping of C:\ORVANPROJECT\ names). Every failure is a Status naming the
// path and the errno.
#ifndef ORVAN_COMMON_FILE_SYSTEM_H_
#define ORVAN_COMMON_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace orvan {

class LoadBuffer;  // common/load_buffer.h

// What Stat tells of a file: enough to see that it changed since it was read.
struct FileStat {
  uint64_t size = 0;
  int64_t mtime_ns = 0;  // last modification, nanoseconds since the epoch; 0 when unknown
  bool operator==(const FileStat&) const = default;
};

enum class OpenMode {
  kRead,       // must exist; read only
  kReadWrite,  // created empty when missing (random-access open)
  kTruncate,   // created or emptied; read and write
  kAppend,     // created when missing; writes go to the end
};

class File {
 public:
  virtual ~File() = default;  // closes the file if Close() was not called
  // Reads up to n bytes at offset; *got is less than n only at the end.
  virtual Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) = 0;
  // Writes all of data at offset; writing beyond the end extends the file.
  virtual Status WriteAt(uint64_t offset, std::string_view data) = 0;
  virtual Status Append(std::string_view data) = 0;
  virtual Status Size(uint64_t* size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Close reports a failure of data the OS still held; calling it twice is fine.
  virtual Status Close() = 0;
  virtual const std::string& path() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The POSIX file system; lives for the whole program.
  static FileSystem* Default();

  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // Whole file into memory in large reads (one call per few MiB, not per record).
  virtual Status ReadFile(const std::string& path, std::string* contents) = 0;
  // The same into a LoadBuffer, which is not zero-filled first; a large file
  // is read by a few threads at once. The default reads through Open(kRead)
  // and the File's Size and ReadAt on one thread (load_buffer.cc).
  virtual Status ReadFileInto(const std::string& path, LoadBuffer* buffer);
  // Makes to (created when missing) hold the bytes of from: copied over its
  // old bytes in large pieces, then cut to their length (as RewriteFile
  // does, so the file keeps its disk blocks). Between two pieces a
  // cancelled() that returns true stops the copy with a failure. On failure
  // to holds any mix of old and new bytes. The default copies through Open,
  // ReadAt, WriteAt and Truncate.
  virtual Status CopyFile(const std::string& from, const std::string& to,
                          const std::function<bool()>& cancelled);
  virtual Status Delete(const std::string& path) = 0;  // a missing file is NotFound
  // Delete, but only the name goes before it returns: freeing the pages and
  // disk blocks of a large file costs far more, and goes on behind. A write
  // that finds the disk full meanwhile waits for it and writes again. The
  // default is Delete.
  virtual Status DeleteInBackground(const std::string& path) { return Delete(path); }
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status FileSize(const std::string& path, uint64_t* size) = 0;
  // Size and modification time of a regular file (a folder is EISDIR). The
  // default gives the size from FileSize and an unknown time.
  virtual Status Stat(const std::string& path, FileStat* st);
  // True for an existing regular file / folder; false on any error.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirExists(const std::string& path) = 0;
  // Names (not paths) of the regular files of a folder, in byte order.
  virtual Status ListFiles(const std::string& dir, std::vector<std::string>* names) = 0;
};

// Deletes path; a file that is already missing is success. For files a step
// empties by deletion before it writes them anew; in_background: with
// DeleteInBackground.
Status RemoveFileIfExists(FileSystem* fs, const std::string& path, bool in_background = false);

// Writes bytes as the whole content of path (created when missing): over the
// old content from offset 0, then cut to the new length; after a failed write
// the file is cut to nothing, so no old content stays behind. The end is that
// of emptying the file and writing it, but the file keeps its disk blocks:
// freeing and taking them again is what rewriting many small files costs most.
Status RewriteFile(FileSystem* fs, const std::string& path, std::string_view bytes);

}  // namespace orvan

#endif  // ORVAN_COMMON_FILE_SYSTEM_H_
