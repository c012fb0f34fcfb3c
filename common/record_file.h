// Random-access record files: fixed-length records of L bytes, numbered from
// 1, no header. Record n occupies bytes (n-1)*L .. n*L-1.
//
// - Opening a missing file for random access creates it empty.
// - The record count is length / L rounded to the nearest whole number, ties
//   to even (2.5 records count 2, 3.5 count 4).
// - A read gives L bytes: the bytes that exist, then blanks (0x20). So a
//   partial last record is blank-padded and a record wholly beyond the end
//   reads as L blanks.
// - Writing record n beyond the end extends the file; any gap between the old
//   end and the record is filled with blanks, so it reads as it did before.
//
// RecordFile is the random-access handle; RecordFileView loads a whole file
// in large reads (FileSystem::ReadFileInto: no zero-fill, huge pages, a few
// threads for a large file) for steps that walk it or pick records from it.
#ifndef ORVAN_COMMON_RECORD_FILE_H_
#define ORVAN_COMMON_RECORD_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/load_buffer.h"
#include "common/status.h"

namespace orvan {

// The record count of a file of `length` bytes (rounding half to even).
int64_t RecordCountOf(uint64_t length, uint64_t record_length);

class RecordFile {
 public:
  // Opens path for reading and writing; a missing file is created empty.
  static Status Open(FileSystem* fs, const std::string& path, size_t record_length,
                     std::unique_ptr<RecordFile>* file);

  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();  // closes without reporting; call Close() to see failures

  // Record count of the file as it is now (asks the file system).
  Status Count(int64_t* count);
  // Record n (n >= 1) into *record (always record_length() bytes on success).
  Status Read(int64_t n, std::string* record);
  // Writes record n (n >= 1). A shorter record is blank-padded; a longer one
  // is refused (InvalidArgument) and nothing is written.
  Status Write(int64_t n, std::string_view record);
  // Cuts the file to its first `records` records (0 empties it).
  Status Truncate(int64_t records);
  Status Close();

  size_t record_length() const { return record_length_; }
  const std::string& path() const { return file_->path(); }

 private:
  RecordFile(std::unique_ptr<File> file, size_t record_length, uint64_t size);

  std::unique_ptr<File> file_;
  const size_t record_length_;
  uint64_t size_;  // file length as last seen by this handle
};

// The whole file in memory; record(n) is a view into it.
class RecordFileView {
 public:
  enum class Missing { kCreateEmpty, kNotFound };

  RecordFileView() = default;

  // Reads path in large reads, as one file-system operation. A missing file is created empty
  // (random-access open) unless missing == kNotFound, which returns the NotFound status.
  Status Load(FileSystem* fs, const std::string& path, size_t record_length,
              Missing missing = Missing::kCreateEmpty);

  int64_t count() const { return count_; }
  size_t record_length() const { return record_length_; }
  // Record n (n >= 1), record_length() bytes: blank-padded when partial, all
  // blanks beyond the end. Valid while this view lives and is not reloaded.
  std::string_view record(int64_t n) const;
  // The file's bytes as read.
  std::string_view data() const { return data_.view(); }

 private:
  LoadBuffer data_;
  std::string padded_last_;  // the partial last record, blank-padded
  std::string blanks_;       // one record of blanks
  size_t record_length_ = 0;
  int64_t count_ = 0;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_RECORD_FILE_H_
