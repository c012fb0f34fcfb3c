// LoadBuffer: memory for a whole file read at once. A std::string of the
// file's size is zero-filled first and then faults in page after page while
// the read copies into it; a LoadBuffer is handed out uninitialised, and a
// large one is mapped on its own with a huge-page hint (Linux), so the read
// takes a few faults instead of tens of thousands, and later scattered
// reads of the records need far fewer TLB entries.
//
// ReadWholeFile reads an open file into one in chunks of a few MiB, on
// several threads at once for a large file. FileSystem::ReadFileInto
// (file_system.h) is the usual way in: one counted operation, like ReadFile.
#ifndef ORVAN_COMMON_LOAD_BUFFER_H_
#define ORVAN_COMMON_LOAD_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/status.h"

namespace orvan {

class File;

class LoadBuffer {
 public:
  LoadBuffer() = default;
  LoadBuffer(const LoadBuffer& other);  // copies the bytes
  LoadBuffer& operator=(const LoadBuffer& other);
  LoadBuffer(LoadBuffer&& other) noexcept;
  LoadBuffer& operator=(LoadBuffer&& other) noexcept;
  ~LoadBuffer();

  // size bytes of uninitialised memory; the earlier contents are dropped.
  // False (and empty) when the memory cannot be had.
  bool Reset(size_t size);
  // Grows or shrinks to size bytes keeping the first min(size, size())
  // bytes; the bytes beyond are uninitialised. False (unchanged) when the
  // memory cannot be had.
  bool Resize(size_t size);
  // Empty, the memory returned.
  void Clear();

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  char* data_ = nullptr;  // never null while size_ > 0
  size_t size_ = 0;
  size_t capacity_ = 0;  // usable bytes at data_
  char* map_ = nullptr;  // the whole mapping, when data_ lies in one
  size_t mapped_ = 0;
  std::unique_ptr<char[]> heap_;  // otherwise the heap block
};

// The threads ReadWholeFile uses for a file of `size` bytes when it may
// choose: one for a small file, a few for a large one.
int LoadThreads(uint64_t size);

// Reads the whole of file into *buffer: Size, then ReadAt in chunks of a few
// MiB, on up to `threads` threads at once (0: LoadThreads of the size; more
// than one only where file->ReadAt is safe to call from several threads at
// once, as pread is). Like ReadFile it reads to the
// file's real end: a file that shrank meanwhile gives the bytes that were
// there, one that grew gives the bytes beyond its first size as well. On
// failure *buffer is empty; memory that cannot be had is ENOMEM.
Status ReadWholeFile(File* file, LoadBuffer* buffer, int threads);

}  // namespace orvan

#endif  // ORVAN_COMMON_LOAD_BUFFER_H_
