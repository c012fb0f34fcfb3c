// RecordReader: hands out the records of a JV-Data file one by one. A
// record is every byte up to and including the next LF (records end with
// CR LF); a last record without a line end is handed out as it stands.
// The file is read in large chunks, so a record costs no system call:
// either by the reader itself or, for the next file of a ReadAhead, by the
// read-ahead's thread.
#ifndef ORVAN_JVLINK_RECORD_READER_H_
#define ORVAN_JVLINK_RECORD_READER_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/status.h"
#include "jvlink/read_ahead.h"

namespace orvan {

class RecordReader {
 public:
  static constexpr size_t kChunkSize = 4 << 20;

  Status Open(FileSystem* fs, const std::string& path);
  // The next file of ahead: its chunks are taken from it up to the file's
  // last. A failure to open or read the file comes from Next.
  void Open(ReadAhead* ahead);
  // *got is false at the end of the file. *record stays valid until the
  // next call of Next, Open or Close.
  Status Next(std::string_view* record, bool* got) {
    // The usual case, inline: the next record lies whole in the buffer,
    // its end already found by the read-ahead or found here.
    if (next_end_ < line_ends_.size()) {
      const size_t stop = ends_base_ + line_ends_[next_end_++];
      *record = std::string_view(buf_.data() + begin_, stop - begin_);
      begin_ = stop;
      *got = true;
      return Status::OK();
    }
    if (ahead_ == nullptr && begin_ < end_) {
      const char* base = buf_.data();
      if (const void* lf = std::memchr(base + begin_, '\n', end_ - begin_)) {
        const size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - base) + 1;
        *record = std::string_view(base + begin_, stop - begin_);
        begin_ = stop;
        *got = true;
        return Status::OK();
      }
    }
    return NextAcrossChunks(record, got);
  }
  void Close();
  bool is_open() const { return file_ != nullptr; }

 private:
  // Next when the buffer holds no whole record: reads on, or ends.
  Status NextAcrossChunks(std::string_view* record, bool* got);
  Status Fill();
  Status TakeChunk();

  std::unique_ptr<File> file_;
  ReadAhead* ahead_ = nullptr;
  std::string buf_;
  size_t begin_ = 0;  // unread bytes are buf_[begin_, end_)
  size_t end_ = 0;
  uint64_t offset_ = 0;  // file offset of the next read
  bool eof_ = false;
  // From a read-ahead: the line ends of the chunk taken last, counted from
  // buf_[ends_base_]; those before next_end_ are handed out.
  std::vector<uint32_t> line_ends_;
  size_t next_end_ = 0;
  size_t ends_base_ = 0;
};

}  // namespace orvan

#endif  // ORVAN_JVLINK_RECORD_READER_H_
