/*
 * Appends fixed-length records through two buffers: the caller fills buf_ while a writer thread
 * writes back_. Flush swaps them, first waiting for the previous write, so at most one buffer is
 * in flight. The mutex guards only the handover flags and the write's result; the other members
 * are unguarded, so calls must come from one thread at a time. The first error stays in status_
 * and stops later appends.
 */
#include "download/record_appender.h"

#include <utility>

#include "common/record_file.h"

namespace orvan {

RecordAppender::RecordAppender(std::unique_ptr<File> file, size_t record_length, uint64_t size,
                               size_t buffer_size)
    : file_(std::move(file)),
      record_length_(record_length),
      buffer_size_(buffer_size),
      opened_size_(size),
      write_behind_(buffer_size >= 2 * record_length) {
  opened_count_ = RecordCountOf(size, record_length);
  count_ = written_ = opened_count_;
  const uint64_t first = static_cast<uint64_t>(opened_count_) * record_length_;
  // A last record over half full counts whole: the gap behind it becomes
  // blanks with the first new record. One that counts as none is simply
  // written over.
  buf_offset_ = first > opened_size_ ? opened_size_ : first;
  buf_.reserve(buffer_size_);
}

void RecordAppender::WriterLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return back_busy_ || quit_; });
    // A pending buffer is checked before quit_, so it is written even when both are set.
    if (!back_busy_) return;
    // Unlocked during the write so that the caller can enter its wait; back_ stays untouched while
    // back_busy_ is set.
    lock.unlock();
    Status s = file_->WriteAt(back_offset_, back_);
    lock.lock();
    back_status_ = s;
    back_busy_ = false;
    if (caller_waits_) cv_.notify_all();
  }
}

void RecordAppender::WaitForWriter() {
  // Nonzero from a handover until its result is collected here, so a finished write is still
  // counted once.
  if (back_records_ == 0) return;
  Status s;
  {
    std::unique_lock<std::mutex> lock(mu_);
    caller_waits_ = true;
    cv_.wait(lock, [&] { return !back_busy_; });
    caller_waits_ = false;
    s = back_status_;
  }
  if (s.ok()) {
    written_ += back_records_;
  } else if (status_.ok()) {
    status_ = s;
  }
  back_records_ = 0;
}

// Drops the result; a caller that must know whether the last write succeeded calls Close itself.
RecordAppender::~RecordAppender() { Close(); }

Status RecordAppender::Open(FileSystem* fs, const std::string& path, size_t record_length,
                            std::unique_ptr<RecordAppender>* appender, size_t buffer_size) {
  appender->reset();
  if (record_length == 0) return Status::InvalidArgument(path + ": record length 0");
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kReadWrite, &file);
  if (!s.ok()) return s;
  uint64_t size = 0;
  s = file->Size(&size);
  if (!s.ok()) return s;
  appender->reset(new RecordAppender(std::move(file), record_length, size,
                                     buffer_size < record_length ? record_length : buffer_size));
  return Status::OK();
}

Status RecordAppender::Append(std::string_view record) {
  if (!status_.ok()) return status_;
  if (closed_) return Status::InvalidArgument(path() + ": appended to after closing");
  if (record.size() > record_length_) {
    status_ = Status::InvalidArgument(path() + ": record of " + std::to_string(record.size()) +
                                      " bytes is longer than " + std::to_string(record_length_));
    return status_;
  }
  if (count_ == opened_count_) {
    const uint64_t first = static_cast<uint64_t>(count_) * record_length_;
    // With 100-byte records and 260 bytes counted as 3 records, 40 blanks fill the gap up to
    // offset 300.
    if (buf_offset_ < first) buf_.append(first - buf_offset_, ' ');
  }
  buf_.append(record);
  buf_.append(record_length_ - record.size(), ' ');
  ++count_;
  ++buf_records_;
  // Out as soon as no further record fits, so a buffer of one record
  // writes each record when it comes.
  if (buf_.size() + record_length_ > buffer_size_) Flush();
  return status_;
}

Status RecordAppender::Flush() {
  WaitForWriter();
  if (!status_.ok() || buf_.empty()) return status_;
  if (write_behind_ && !closed_) {
    back_.swap(buf_);
    back_offset_ = buf_offset_;
    back_records_ = buf_records_;
    // Moves on before the write's result is known; written_ grows only in WaitForWriter.
    buf_offset_ += back_.size();
    buf_records_ = 0;
    buf_.clear();
    if (buf_.capacity() < buffer_size_) buf_.reserve(buffer_size_);
    {
      std::lock_guard<std::mutex> lock(mu_);
      back_busy_ = true;
      back_status_ = Status::OK();
    }
    cv_.notify_all();
    // Started at the first handover; back_busy_ is already set, so the new thread needs no
    // notification.
    if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
    return status_;
  }
  status_ = file_->WriteAt(buf_offset_, buf_);
  if (!status_.ok()) return status_;
  buf_offset_ += buf_.size();
  written_ += buf_records_;
  buf_records_ = 0;
  buf_.clear();
  return status_;
}

Status RecordAppender::Close() {
  if (closed_) return status_;
  closed_ = true;  // the last buffer is written here, not behind
  Flush();
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    writer_.join();
  }
  // Closed even after a failed write, whose error takes precedence over this one.
  Status s = file_->Close();
  if (status_.ok()) status_ = s;
  return status_;
}

}  // namespace orvan
