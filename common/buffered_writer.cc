/*
 * Gathers small writes in memory and passes them to a File in larger pieces. Write, Flush and
 * Close send each file result through Note, and a failure kept there stops later writes. Bytes
 * leave by Append in append mode, otherwise by WriteAt at offset_, which advances only after a
 * successful write.
 */
#include "common/buffered_writer.h"

#include <utility>

namespace orvan {

BufferedWriter::BufferedWriter(std::unique_ptr<File> file, bool append, size_t buffer_size)
    : file_(std::move(file)), append_(append), buffer_size_(buffer_size) {
  buf_.reserve(buffer_size_);
}

BufferedWriter::~BufferedWriter() { Close(); }

Status BufferedWriter::Open(FileSystem* fs, const std::string& path, OpenMode mode,
                            std::unique_ptr<BufferedWriter>* writer, size_t buffer_size) {
  writer->reset();
  if (mode == OpenMode::kRead)
    return Status::InvalidArgument(path + ": opened for writing read-only");
  std::unique_ptr<File> file;
  Status s = fs->Open(path, mode, &file);
  if (!s.ok()) return s;
  writer->reset(new BufferedWriter(std::move(file), mode == OpenMode::kAppend,
                                   buffer_size == 0 ? 1 : buffer_size));
  return Status::OK();
}

void BufferedWriter::Note(const Status& s) {
  if (status_.ok() && !s.ok()) status_ = s;
}

void BufferedWriter::Write(std::string_view data) {
  if (!status_.ok() || closed_) return;
  bytes_ += data.size();
  // A buffer filled exactly waits for the next write: with size 8, a first 8-byte piece stays and
  // a second one flushes it. Flushing first also keeps a large piece behind the earlier bytes.
  if (buf_.size() + data.size() > buffer_size_) {
    Flush();
    if (!status_.ok()) return;
    // Large pieces go straight out rather than through the buffer.
    if (data.size() >= buffer_size_) {
      Note(append_ ? file_->Append(data) : file_->WriteAt(offset_, data));
      if (status_.ok()) offset_ += data.size();
      return;
    }
  }
  buf_.append(data);
}

Status BufferedWriter::Flush() {
  if (!status_.ok() || closed_ || buf_.empty()) return status_;
  Note(append_ ? file_->Append(buf_) : file_->WriteAt(offset_, buf_));
  if (status_.ok()) offset_ += buf_.size();
  buf_.clear();
  return status_;
}

Status BufferedWriter::Close() {
  if (closed_) return status_;
  Flush();
  // Set after Flush, which does nothing once closed_ is true.
  closed_ = true;
  Note(file_->Close());
  return status_;
}

}  // namespace orvan
