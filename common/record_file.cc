/*
 * Turns record numbers into byte offsets and supplies blanks wherever the file has no bytes, for a
 * read-write handle, a view of the whole file in memory and a reader that works in pieces. The
 * handle carries its last known file length from call to call, and its writes use that to find a
 * gap to fill. In the reader, Scan and Gather cut their work into pieces and pass a callback to
 * RunWorkers, whose threads claim pieces from a shared counter. Prepare gives a worker its file
 * and buffer before its first piece, and ReadPiece then fills that buffer. What the workers share
 * while running is fixed beforehand, atomic or under a mutex.
 */
#include "common/record_file.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace orvan {
namespace {

// Blanks written per call when a write beyond the end fills a gap.
constexpr uint64_t kGapChunk = 1 << 20;

// A reader's piece: small enough to stay in the cache between the read that
// fills it and the step that looks at it, large enough that the system calls
// cost little beside the copying.
constexpr size_t kPieceBytes = 256 << 10;
// Gathered records two of which are at most this far apart are read in one
// go: a read costs about as much as copying this many bytes more.
constexpr uint64_t kGatherGap = 8 << 10;

Status BadRecordNumber(const std::string& path, int64_t n) {
  return Status::InvalidArgument(path + ": record number " + std::to_string(n) + " is below 1");
}

}  // namespace

// With L = 4, 10 bytes give q = 2, r = 2, a tie that stays at the even 2; 14 bytes give q = 3, r =
// 2, a tie that goes up to 4. A tail shorter than half a record is not counted, so 9 bytes count 2
// although a ninth byte exists.
int64_t RecordCountOf(uint64_t length, uint64_t record_length) {
  if (record_length == 0) return 0;
  uint64_t q = length / record_length;
  uint64_t r = length % record_length;
  // Compare 2r with L without overflow: r < L, so r > L - r is 2r > L.
  if (r > record_length - r || (r == record_length - r && (q & 1) != 0)) q++;
  return static_cast<int64_t>(q);
}

RecordFile::RecordFile(std::unique_ptr<File> file, size_t record_length, uint64_t size)
    : file_(std::move(file)), record_length_(record_length), size_(size) {}

// Runs after an explicit Close() too, so it relies on File accepting a second Close.
RecordFile::~RecordFile() { file_->Close(); }

Status RecordFile::Open(FileSystem* fs, const std::string& path, size_t record_length,
                        std::unique_ptr<RecordFile>* file) {
  // Cleared first, so that every failure below leaves the caller with a null handle.
  file->reset();
  if (record_length == 0) return Status::InvalidArgument(path + ": record length 0");
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kReadWrite, &f);
  if (!s.ok()) return s;
  uint64_t size;
  s = f->Size(&size);
  if (!s.ok()) return s;
  file->reset(new RecordFile(std::move(f), record_length, size));
  return Status::OK();
}

Status RecordFile::Count(int64_t* count) {
  *count = 0;
  uint64_t size;
  Status s = file_->Size(&size);
  if (!s.ok()) return s;
  // Refreshes the cached length as well, so a later Write sees growth or shrinkage made through
  // another handle.
  size_ = size;
  *count = RecordCountOf(size, record_length_);
  return Status::OK();
}

Status RecordFile::Read(int64_t n, std::string* record) {
  if (n < 1) return BadRecordNumber(path(), n);
  record->resize(record_length_);
  size_t got = 0;
  // Asks the file and not size_, so records appended through another handle are found.
  Status s = file_->ReadAt(static_cast<uint64_t>(n - 1) * record_length_, record_length_,
                           record->data(), &got);
  if (!s.ok()) {
    // A failed read still leaves L blanks, never a half-filled record; a number below 1, refused
    // above, leaves the caller's string as it was.
    record->assign(record_length_, ' ');
    return s;
  }
  // The missing bytes of a partial record (or one beyond the end) are blanks.
  std::fill(record->begin() + static_cast<std::ptrdiff_t>(got), record->end(), ' ');
  return Status::OK();
}

Status RecordFile::Write(int64_t n, std::string_view record) {
  if (n < 1) return BadRecordNumber(path(), n);
  if (record.size() > record_length_) {
    return Status::InvalidArgument(path() + ": record of " + std::to_string(record.size()) +
                                   " bytes is longer than " + std::to_string(record_length_));
  }
  // With L = 10 and size_ = 25, writing record 5 gives offset 40: blanks go to bytes 25..39, the
  // record to 40..49, and size_ ends at 50. An offset equal to size_ is a plain append with no
  // gap.
  const uint64_t offset = static_cast<uint64_t>(n - 1) * record_length_;
  if (offset > size_) {
    // Another handle may have grown the file; never blank out its bytes.
    Status s = file_->Size(&size_);
    if (!s.ok()) return s;
  }
  if (offset > size_) {
    // Fill the gap so it reads as the blanks it read as before.
    const std::string blanks(std::min<uint64_t>(offset - size_, kGapChunk), ' ');
    for (uint64_t at = size_; at < offset;) {
      const uint64_t len = std::min<uint64_t>(offset - at, blanks.size());
      Status s = file_->WriteAt(at, std::string_view(blanks.data(), len));
      if (!s.ok()) return s;
      at += len;
      // Moved on after each chunk, so if a later chunk fails, size_ still matches what was written
      // and a retry resumes from there.
      size_ = at;
    }
  }
  // Declared outside the if because record becomes a view of it and must stay valid until the
  // WriteAt below.
  std::string padded;
  if (record.size() < record_length_) {
    padded.assign(record);
    padded.resize(record_length_, ' ');
    record = padded;
  }
  Status s = file_->WriteAt(offset, record);
  if (!s.ok()) return s;
  // Only ever raises size_: rewriting an early record leaves it alone, while completing a partial
  // last one (L = 10, 25 bytes, record 3) moves it to 30.
  if (offset + record_length_ > size_) size_ = offset + record_length_;
  return Status::OK();
}

Status RecordFile::Truncate(int64_t records) {
  if (records < 0) return BadRecordNumber(path(), records);
  uint64_t size = static_cast<uint64_t>(records) * record_length_;
  Status s = file_->Truncate(size);
  if (!s.ok()) return s;
  size_ = size;
  return Status::OK();
}

Status RecordFile::Close() { return file_->Close(); }

Status RecordFileView::Load(FileSystem* fs, const std::string& path, size_t record_length,
                            Missing missing) {
  // All state is reset before anything can fail, so a failed or repeated Load leaves no count or
  // padded tail from the file before.
  data_.Clear();
  padded_last_.clear();
  count_ = 0;
  record_length_ = record_length;
  blanks_.assign(record_length, ' ');
  if (record_length == 0) return Status::InvalidArgument(path + ": record length 0");
  Status s = fs->ReadFileInto(path, &data_);
  if (s.IsNotFound() && missing == Missing::kCreateEmpty) {
    std::unique_ptr<File> f;
    s = fs->Open(path, OpenMode::kReadWrite, &f);
    if (s.ok()) s = f->Close();
    return s;
  }
  if (!s.ok()) return s;
  const size_t size = data_.size();
  count_ = RecordCountOf(size, record_length);
  // Kept even when the count rounds it away: 23 bytes with L = 10 count 2, yet record(3) gives the
  // 3 bytes and 7 blanks.
  if (size % record_length != 0) {
    padded_last_.assign(data_.data() + (size - size % record_length), size % record_length);
    padded_last_.resize(record_length, ' ');
  }
  return Status::OK();
}

std::string_view RecordFileView::record(int64_t n) const {
  if (record_length_ == 0) return {};
  if (n < 1) return blanks_;
  const uint64_t index = static_cast<uint64_t>(n - 1);
  // Whole records only, unlike count_, which may include the partial one; indexing data_ by count_
  // could run past its end.
  const uint64_t full = data_.size() / record_length_;
  if (index < full) return std::string_view(data_.data() + index * record_length_, record_length_);
  if (index == full && !padded_last_.empty()) return padded_last_;
  return blanks_;
}

// State of one thread at a time, hence no locks. It outlives a single Scan or Gather, so later
// calls reuse the open file and the grown buffers.
struct RecordFileReader::Worker {
  std::unique_ptr<File> file;                       // workers other than 0
  LoadBuffer buffer;                                // what a read fills
  LoadBuffer staging;                               // a gathered piece
  std::vector<std::pair<int32_t, uint32_t>> order;  // (record number, place in piece)
};

RecordFileReader::RecordFileReader(FileSystem* fs, std::string path, std::unique_ptr<File> file,
                                   size_t record_length, uint64_t size)
    : fs_(fs),
      path_(std::move(path)),
      record_length_(record_length),
      size_(size),
      count_(RecordCountOf(size, record_length)) {
  workers_.push_back(std::make_unique<Worker>());
  workers_[0]->file = std::move(file);
}

RecordFileReader::~RecordFileReader() { Close(); }

Status RecordFileReader::Open(FileSystem* fs, const std::string& path, size_t record_length,
                              std::unique_ptr<RecordFileReader>* reader, Missing missing) {
  reader->reset();
  if (record_length == 0) return Status::InvalidArgument(path + ": record length 0");
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kRead, &f);
  if (s.IsNotFound() && missing == Missing::kCreateEmpty) {
    // Tried only after NotFound, so an existing file needs no write permission.
    s = fs->Open(path, OpenMode::kReadWrite, &f);
  }
  if (!s.ok()) return s;
  uint64_t size = 0;
  s = f->Size(&size);
  if (!s.ok()) {
    f->Close();
    return s;
  }
  reader->reset(new RecordFileReader(fs, path, std::move(f), record_length, size));
  return Status::OK();
}

int RecordFileReader::DefaultThreads() const { return LoadThreads(size_); }

// Goes on past a failure so that each file gets closed, and returns the first error. The file
// pointers stay set and Prepare opens only where one is null, so Scan and Gather must come before
// Close.
Status RecordFileReader::Close() {
  Status first;
  // Worker 0's file last: it is the one Open measured.
  for (size_t w = workers_.size(); w-- > 0;) {
    if (workers_[w]->file == nullptr) continue;
    Status s = workers_[w]->file->Close();
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

Status RecordFileReader::Prepare(int w, size_t buffer_bytes) {
  Worker& worker = *workers_[static_cast<size_t>(w)];
  if (worker.file == nullptr) {
    Status s = fs_->Open(path_, OpenMode::kRead, &worker.file);
    if (!s.ok()) return s;
  }
  if (worker.buffer.size() < buffer_bytes && !worker.buffer.Reset(buffer_bytes)) {
    return Status::IOError(path_, ENOMEM);
  }
  return Status::OK();
}

Status RecordFileReader::ReadPiece(int w, uint64_t offset, size_t n, char* out) {
  size_t got = 0;
  // Also keeps size_ - offset from wrapping. With size_ = 25, offset 20 and n = 10, 5 bytes are
  // read and 5 blanks follow; from offset 25 on, all are blanks.
  if (offset < size_) {
    const size_t avail = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    Status s = workers_[static_cast<size_t>(w)]->file->ReadAt(offset, avail, out, &got);
    if (!s.ok()) return s;
  }
  if (got < n) std::memset(out + got, ' ', n - got);
  return Status::OK();
}

Status RecordFileReader::RunWorkers(size_t n, int threads, size_t buffer_bytes,
                                    const std::function<Status(int, size_t)>& work) {
  if (n == 0) return Status::OK();
  if (threads <= 0) threads = DefaultThreads();
  threads = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(std::max(threads, 1))));
  // Done before any thread starts, since growing the vector could move its elements while workers
  // index it. For the same reason two Scan or Gather calls must not overlap on one reader.
  while (workers_.size() < static_cast<size_t>(threads)) {
    workers_.push_back(std::make_unique<Worker>());
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mu;
  Status first;
  auto loop = [&](int w) {
    Status s = Prepare(w, buffer_bytes);
    // fetch_add gives each item to exactly one worker, in ascending order for any one of them.
    // After a failure the others finish the item in hand and claim no more.
    for (size_t i; s.ok() && !stop.load() && (i = next.fetch_add(1)) < n;) s = work(w, i);
    if (!s.ok()) {
      stop.store(true);
      std::lock_guard<std::mutex> lock(mu);
      if (first.ok()) first = s;
    }
  };
  std::vector<std::thread> pool;
  try {
    // Reserved up front so that emplace_back need not reallocate. If starting a thread throws, the
    // pool holds just those that run, and the shared counter leaves the remaining items to them
    // and the caller.
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) pool.emplace_back(loop, t);
  } catch (const std::system_error&) {
    // Fewer threads: the same pieces, later.
  } catch (const std::bad_alloc&) {
  }
  loop(0);
  // The threads hold references to the locals above, so they must end before this returns; after
  // the joins, first can be read without the lock.
  for (std::thread& t : pool) t.join();
  return first;
}

Status RecordFileReader::Scan(int threads, const ScanFn& each) {
  const size_t length = record_length_;
  // With L = 100 a piece holds 2621 records, so 6000 records make 3 pieces and the last starts at
  // 5243 with 758. A record longer than kPieceBytes gets a piece of its own, and the buffer grows
  // to match.
  const int64_t per_piece = static_cast<int64_t>(std::max<size_t>(1, kPieceBytes / length));
  const size_t pieces = static_cast<size_t>((count_ + per_piece - 1) / per_piece);
  return RunWorkers(pieces, threads, std::max(kPieceBytes, length), [&](int w, size_t piece) {
    const int64_t first = static_cast<int64_t>(piece) * per_piece + 1;
    const size_t records = static_cast<size_t>(std::min(per_piece, count_ - first + 1));
    char* buf = workers_[static_cast<size_t>(w)]->buffer.data();
    Status s = ReadPiece(w, static_cast<uint64_t>(first - 1) * length, records * length, buf);
    // The view points into the worker's buffer, which the next piece overwrites, so each must copy
    // what it wants to keep.
    if (s.ok()) each(w, first, std::string_view(buf, records * length));
    return s;
  });
}

Status RecordFileReader::Gather(std::span<const int32_t> numbers, int threads,
                                const GatherFn& each) {
  const size_t length = record_length_;
  const size_t per_piece = std::max<size_t>(1, kPieceBytes / length);
  const size_t pieces = (numbers.size() + per_piece - 1) / per_piece;
  const size_t read_bytes = std::max(kPieceBytes, length);
  return RunWorkers(pieces, threads, read_bytes, [&](int w, size_t piece) {
    Worker& worker = *workers_[static_cast<size_t>(w)];
    const size_t first = piece * per_piece;
    const size_t records = std::min(per_piece, numbers.size() - first);
    // Separate from the read buffer because reads arrive in file order, with gaps, while the
    // output is in list order. Sized for a full piece even when this one is short, so it need not
    // grow again.
    if (worker.staging.size() < per_piece * length && !worker.staging.Reset(per_piece * length)) {
      return Status::IOError(path_, ENOMEM);
    }
    char* out = worker.staging.data();
    // The piece's records in file order, so that neighbours share a read.
    auto& order = worker.order;
    order.clear();
    for (size_t k = 0; k < records; ++k) {
      // For numbers 7, 2, 7 the sorted pairs are (2,1), (7,0), (7,2). With L = 100 one read covers
      // bytes 100..699; record 2 goes to slot 1, and record 7 to slots 0 and 2.
      order.emplace_back(numbers[first + k], static_cast<uint32_t>(k));
    }
    std::sort(order.begin(), order.end());
    char* buf = worker.buffer.data();
    for (size_t i = 0; i < records;) {
      const int64_t n = order[i].first;
      if (n < 1 || n > count_) {
        std::memset(out + order[i].second * length, ' ', length);
        ++i;
        continue;
      }
      const uint64_t start = static_cast<uint64_t>(n - 1) * length;
      uint64_t end = start + length;
      size_t j = i + 1;
      // No check for numbers below 1 is needed: the order is ascending and n has passed that test.
      for (; j < records && order[j].first <= count_; ++j) {
        const uint64_t at = static_cast<uint64_t>(order[j].first - 1) * length;
        // The second test keeps the run within the read buffer. A single record fits regardless,
        // as read_bytes is at least length.
        if (at > end + kGatherGap || at + length - start > read_bytes) break;
        // A repeated number starts before end, and max then leaves the run as it is.
        end = std::max(end, at + length);
      }
      Status s = ReadPiece(w, start, static_cast<size_t>(end - start), buf);
      if (!s.ok()) return s;
      for (; i < j; ++i) {
        const uint64_t at = static_cast<uint64_t>(order[i].first - 1) * length;
        std::memcpy(out + order[i].second * length, buf + (at - start), length);
      }
    }
    // Here first is a position in numbers, counted from 0, not a record number as in Scan.
    each(w, first, std::string_view(out, records * length));
    return Status::OK();
  });
}

}  // namespace orvan
