#include "common/record_file.h"

#include <algorithm>
#include <utility>

namespace orvan {
namespace {

// Blanks written per call when a write beyond the end fills a gap.
constexpr uint64_t kGapChunk = 1 << 20;

Status BadRecordNumber(const std::string& path, int64_t n) {
  return Status::InvalidArgument(path + ": record number " + std::to_string(n) + " is below 1");
}

}  // namespace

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

RecordFile::~RecordFile() { file_->Close(); }

Status RecordFile::Open(FileSystem* fs, const std::string& path, size_t record_length,
                        std::unique_ptr<RecordFile>* file) {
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
  size_ = size;
  *count = RecordCountOf(size, record_length_);
  return Status::OK();
}

Status RecordFile::Read(int64_t n, std::string* record) {
  if (n < 1) return BadRecordNumber(path(), n);
  record->resize(record_length_);
  size_t got = 0;
  Status s = file_->ReadAt(static_cast<uint64_t>(n - 1) * record_length_, record_length_,
                           record->data(), &got);
  if (!s.ok()) {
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
      size_ = at;
    }
  }
  std::string padded;
  if (record.size() < record_length_) {
    padded.assign(record);
    padded.resize(record_length_, ' ');
    record = padded;
  }
  Status s = file_->WriteAt(offset, record);
  if (!s.ok()) return s;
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
  const uint64_t full = data_.size() / record_length_;
  if (index < full) return std::string_view(data_.data() + index * record_length_, record_length_);
  if (index == full && !padded_last_.empty()) return padded_last_;
  return blanks_;
}

}  // namespace orvan
