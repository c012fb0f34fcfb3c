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
// RecordFileReader streams a file through small buffers that serve again and
// again, for steps that need a few bytes of every record and then only some
// of the records.
#ifndef ORVAN_COMMON_RECORD_FILE_H_
#define ORVAN_COMMON_RECORD_FILE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A record file read in passes. Loading a file of hundreds of MiB whole costs
// mostly the faulting-in of fresh memory of its size; a reader takes a few
// hundred KiB per thread, used again for every piece, so a step that keys
// every record and then writes out a chosen part of them touches little more
// memory than its keys and a piece of its output.
//
// The size is measured when the file is opened, and the record count and
// every read keep to it: bytes missing at a read (the file shrank) read as
// blanks, bytes beyond it (the file grew) are not seen. A partial last record
// reads blank-padded, as everywhere.
//
// With more than one thread each worker reads through a File of its own, so
// any FileSystem serves; worker 0 uses the one opened first.
class RecordFileReader {
 public:
  using Missing = RecordFileView::Missing;

  // Opens path for reading and measures it; a missing file is created empty
  // (random-access open) unless missing == kNotFound.
  static Status Open(FileSystem* fs, const std::string& path, size_t record_length,
                     std::unique_ptr<RecordFileReader>* reader,
                     Missing missing = Missing::kCreateEmpty);

  RecordFileReader(const RecordFileReader&) = delete;
  RecordFileReader& operator=(const RecordFileReader&) = delete;
  ~RecordFileReader();  // closes without reporting; call Close() to see failures

  int64_t count() const { return count_; }
  size_t record_length() const { return record_length_; }
  uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

  // The threads Scan and Gather use when asked for 0: one for a small file,
  // a few for a large one (LoadThreads).
  int DefaultThreads() const;

  // Records first, first + 1, ... back to back, record_length() bytes each.
  // worker (0 .. threads - 1) names the calling thread for per-thread state.
  using ScanFn = std::function<void(int worker, int64_t first, std::string_view records)>;
  // Hands every record 1..count() to each, once, in runs of consecutive
  // records, on up to `threads` threads (0: DefaultThreads()). One thread
  // sees its runs in ascending order; several threads, in any order. Stops
  // at the first failed read and returns it.
  Status Scan(int threads, const ScanFn& each);

  // Records numbers[k], numbers[k + 1], ... back to back.
  using GatherFn = std::function<void(int worker, size_t k, std::string_view records)>;
  // Reads the records numbers[0], numbers[1], ... (any order, repeats
  // allowed; a number outside 1..count() reads as blanks) and hands them to
  // each in pieces that cover the list. Each piece reads the records it
  // needs in ascending order, records close together in one read, so a list
  // of records that lie near each other in the file costs a few large reads.
  // On one thread the pieces come in list order; on several, in any order.
  // Stops at the first failed read and returns it.
  Status Gather(std::span<const int32_t> numbers, int threads, const GatherFn& each);

  Status Close();

 private:
  struct Worker;

  RecordFileReader(FileSystem* fs, std::string path, std::unique_ptr<File> file,
                   size_t record_length, uint64_t size);
  // The File of worker w (opened on its first use) and its read buffer.
  Status Prepare(int w, size_t buffer_bytes);
  // Reads bytes [offset, offset + n) as far as they lie within size(),
  // blank-filling the rest of n.
  Status ReadPiece(int w, uint64_t offset, size_t n, char* out);
  // Runs work(worker, item) for items 0..n-1 on up to threads workers; the
  // first failure stops them all and is returned.
  Status RunWorkers(size_t n, int threads, size_t buffer_bytes,
                    const std::function<Status(int worker, size_t item)>& work);

  FileSystem* const fs_;
  const std::string path_;
  const size_t record_length_;
  const uint64_t size_;
  const int64_t count_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_RECORD_FILE_H_
