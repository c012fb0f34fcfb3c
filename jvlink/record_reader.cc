#include "jvlink/record_reader.h"

#include <cstring>

namespace orvan {

void RecordReader::Open(ReadAhead* ahead) {
  Close();
  ahead_ = ahead;
}

Status RecordReader::Open(FileSystem* fs, const std::string& path) {
  Close();
  Status s = fs->Open(path, OpenMode::kRead, &file_);
  if (!s.ok()) {
    file_.reset();
    return s;
  }
  if (buf_.size() < kChunkSize) buf_.resize(kChunkSize);
  return Status::OK();
}

void RecordReader::Close() {
  if (file_ != nullptr) file_->Close();
  file_.reset();
  // What is left of the file must not pass for the next file's chunks.
  while (ahead_ != nullptr && !eof_) {
    ReadAhead::Chunk c;
    if (!ahead_->Take(&c)) break;
    eof_ = c.last;
    ahead_->Recycle(std::move(c));
  }
  ahead_ = nullptr;
  begin_ = end_ = 0;
  offset_ = 0;
  eof_ = false;
  line_ends_.clear();
  next_end_ = ends_base_ = 0;
}

// The next chunk of the read-ahead becomes the buffer, with the unread tail
// (which holds no LF) put in its room in front; a tail longer than that room
// takes the chunk's bytes behind it instead.
Status RecordReader::TakeChunk() {
  ReadAhead::Chunk c;
  if (!ahead_->Take(&c)) return Status::InvalidArgument("read-ahead ended before the file");
  eof_ = c.last;
  Status s = c.status;
  const size_t tail = end_ - begin_;
  if (s.ok() && tail <= ReadAhead::kHeadroom) {
    const size_t start = ReadAhead::kHeadroom - tail;
    if (tail > 0) std::memcpy(c.buf.data() + start, buf_.data() + begin_, tail);
    buf_.swap(c.buf);
    begin_ = start;
    ends_base_ = ReadAhead::kHeadroom;
    end_ = ends_base_ + c.size;
  } else if (s.ok()) {
    std::memmove(buf_.data(), buf_.data() + begin_, tail);
    begin_ = 0;
    ends_base_ = tail;
    end_ = ends_base_ + c.size;
    if (buf_.size() < end_) buf_.resize(end_);
    std::memcpy(buf_.data() + ends_base_, c.buf.data() + ReadAhead::kHeadroom, c.size);
  }
  if (s.ok()) {
    line_ends_.swap(c.line_ends);
    next_end_ = 0;
  }
  ahead_->Recycle(std::move(c));
  return s;
}

// Moves the unread tail to the front and reads behind it; a record longer
// than the buffer doubles it.
Status RecordReader::Fill() {
  if (ahead_ != nullptr) return TakeChunk();
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  size_t got = 0;
  Status s = file_->ReadAt(offset_, buf_.size() - end_, buf_.data() + end_, &got);
  if (!s.ok()) return s;
  offset_ += got;
  end_ += got;
  if (got == 0) eof_ = true;
  return Status::OK();
}

Status RecordReader::NextAcrossChunks(std::string_view* record, bool* got) {
  *got = false;
  *record = {};
  if (file_ == nullptr && ahead_ == nullptr) {
    return Status::InvalidArgument("record reader not open");
  }
  size_t scanned = begin_;  // bytes before this hold no LF
  for (;;) {
    if (next_end_ < line_ends_.size()) return Next(record, got);
    const char* base = buf_.data();
    // A read-ahead has found every LF of the buffer already.
    const void* lf =
        ahead_ != nullptr ? nullptr : std::memchr(base + scanned, '\n', end_ - scanned);
    if (lf != nullptr) {
      size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - base) + 1;
      *record = std::string_view(base + begin_, stop - begin_);
      begin_ = stop;
      *got = true;
      return Status::OK();
    }
    if (eof_) {
      if (end_ == begin_) return Status::OK();
      *record = std::string_view(base + begin_, end_ - begin_);
      begin_ = end_;
      *got = true;
      return Status::OK();
    }
    size_t unread_scanned = end_ - begin_;
    Status s = Fill();
    if (!s.ok()) return s;
    scanned = begin_ + unread_scanned;
  }
}

}  // namespace orvan
