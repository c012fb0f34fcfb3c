// RecordAppender: adds records after those a random-access record file
// holds, through a large buffer, for a step that writes record count + 1,
// count + 2, ... in that order. The file ends up byte for byte as if each
// record had been written at its record number with RecordFile::Write: a
// partial last record that counts as none (half a record or less) is
// overwritten by the first new record; one that counts as whole is kept and
// the gap up to the first new record is filled with blanks. Nothing changes
// when no record is added.
//
// A full buffer is written behind: a thread of the appender's own writes it
// while the next one fills, so the caller does not wait for the kernel. A
// failed write is therefore seen when the next buffer is handed over, or at
// Close. A buffer of one record is no buffer: each record is written when it
// comes, and its failure is seen at once.
//
// The first failure is kept: later records are dropped, and written() tells
// how many records a write has really taken, so a caller's counter never
// counts a record that did not reach the file.
#ifndef ORVAN_DOWNLOAD_RECORD_APPENDER_H_
#define ORVAN_DOWNLOAD_RECORD_APPENDER_H_

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

class RecordAppender {
 public:
  // Large, so that the writer thread is woken seldom.
  static constexpr size_t kDefaultBufferSize = 4 << 20;

  // Opens path for random access (a missing file is created empty).
  static Status Open(FileSystem* fs, const std::string& path, size_t record_length,
                     std::unique_ptr<RecordAppender>* appender,
                     size_t buffer_size = kDefaultBufferSize);

  RecordAppender(const RecordAppender&) = delete;
  RecordAppender& operator=(const RecordAppender&) = delete;
  ~RecordAppender();  // closes without reporting; call Close()

  // Buffers the next record (blank-padded to the record length; a longer
  // one is refused) and writes the buffer out when it is full. Returns the
  // first failure of the appender's life.
  Status Append(std::string_view record);
  // Writes out what is buffered, then closes the file.
  Status Close();

  // The record count of the file when it was opened, plus the records
  // appended since (buffered or written), or written() after a failure.
  int64_t count() const { return status_.ok() ? count_ : written_; }
  // The records in the file as far as writes have succeeded.
  int64_t written() const { return written_; }
  int64_t opened_count() const { return opened_count_; }
  size_t record_length() const { return record_length_; }
  const Status& status() const { return status_; }
  const std::string& path() const { return file_->path(); }

 private:
  RecordAppender(std::unique_ptr<File> file, size_t record_length, uint64_t size,
                 size_t buffer_size);
  // Hands the buffer to the writer (or writes it, without one).
  Status Flush();
  // Waits for the write behind and takes its outcome.
  void WaitForWriter();
  void WriterLoop();

  std::unique_ptr<File> file_;
  const size_t record_length_;
  const size_t buffer_size_;
  const uint64_t opened_size_;
  int64_t opened_count_ = 0;
  int64_t count_ = 0;    // records appended or held, the opened ones included
  int64_t written_ = 0;  // of those, the ones a write took
  std::string buf_;
  uint64_t buf_offset_ = 0;  // where buf_ goes in the file
  int64_t buf_records_ = 0;  // records in buf_
  bool closed_ = false;
  Status status_;

  // The write behind: back_ goes to back_offset_ while buf_ fills.
  const bool write_behind_;
  std::thread writer_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string back_;
  uint64_t back_offset_ = 0;
  int64_t back_records_ = 0;   // records of back_ whose outcome is not taken
  bool back_busy_ = false;     // guarded by mu_: back_ is being written
  bool caller_waits_ = false;  // guarded by mu_: for the write behind
  bool quit_ = false;          // guarded by mu_
  Status back_status_;         // guarded by mu_
};

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_RECORD_APPENDER_H_
