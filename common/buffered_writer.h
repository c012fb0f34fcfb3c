// BufferedWriter: writes an output file record by record through a large
// buffer, so a step makes one system call per few hundred KiB, not per
// record. The first failure is kept: later writes are dropped (a file with a
// hole is no better than a short one) and status() / Close() report it.
#ifndef ORVAN_COMMON_BUFFERED_WRITER_H_
#define ORVAN_COMMON_BUFFERED_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

class BufferedWriter {
 public:
  static constexpr size_t kDefaultBufferSize = 1 << 20;

  // Opens path with mode. kTruncate: written anew from offset 0; kAppend:
  // added at the end; kReadWrite: overwritten from offset 0, never shortened.
  // kRead is refused.
  static Status Open(FileSystem* fs, const std::string& path, OpenMode mode,
                     std::unique_ptr<BufferedWriter>* writer,
                     size_t buffer_size = kDefaultBufferSize);

  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;
  ~BufferedWriter();  // flushes and closes without reporting; call Close()

  // Buffers data; writes the buffer out when it is full.
  void Write(std::string_view data);
  // Writes out what is buffered.
  Status Flush();
  // Flush, then close the file; the first failure of the writer's life.
  Status Close();

  const Status& status() const { return status_; }
  const std::string& path() const { return file_->path(); }
  // Bytes accepted by Write so far.
  uint64_t bytes_written() const { return bytes_; }

 private:
  BufferedWriter(std::unique_ptr<File> file, bool append, size_t buffer_size);
  void Note(const Status& s);

  std::unique_ptr<File> file_;
  const bool append_;
  const size_t buffer_size_;
  std::string buf_;
  uint64_t offset_ = 0;  // where the buffer goes (WriteAt modes)
  uint64_t bytes_ = 0;
  bool closed_ = false;
  Status status_;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_BUFFERED_WRITER_H_
