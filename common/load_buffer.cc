#include "common/load_buffer.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "common/cpus.h"
#include "common/file_system.h"

namespace orvan {
namespace {

// One ReadAt per chunk: large enough to run at disk speed, small enough that
// a large file splits over several threads.
constexpr size_t kChunk = 8 << 20;
// Files from this size on are read by several threads.
constexpr uint64_t kThreadedFrom = 4 * static_cast<uint64_t>(kChunk);
constexpr int kMaxLoadThreads = 8;

#if defined(__linux__)
constexpr size_t kHugePage = 2 << 20;
// Buffers from this size on get a mapping of their own.
constexpr size_t kMapFrom = 4 * kHugePage;
#endif

}  // namespace

// ---- LoadBuffer

LoadBuffer::LoadBuffer(const LoadBuffer& other) {
  if (!Reset(other.size_)) throw std::bad_alloc();
  if (size_ > 0) std::memcpy(data_, other.data_, size_);
}

LoadBuffer& LoadBuffer::operator=(const LoadBuffer& other) {
  if (this != &other) *this = LoadBuffer(other);
  return *this;
}

LoadBuffer::LoadBuffer(LoadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      map_(std::exchange(other.map_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      heap_(std::move(other.heap_)) {}

LoadBuffer& LoadBuffer::operator=(LoadBuffer&& other) noexcept {
  if (this != &other) {
    Clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    map_ = std::exchange(other.map_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    heap_ = std::move(other.heap_);
  }
  return *this;
}

LoadBuffer::~LoadBuffer() { Clear(); }

void LoadBuffer::Clear() {
#if defined(__linux__)
  if (map_ != nullptr) munmap(map_, mapped_);
#endif
  map_ = nullptr;
  mapped_ = 0;
  heap_.reset();
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool LoadBuffer::Reset(size_t size) {
  Clear();
  if (size == 0) return true;
#if defined(__linux__)
  if (size >= kMapFrom && size <= SIZE_MAX - kHugePage) {
    // One huge page more than asked, so the bytes can start on a boundary.
    const size_t mapped = size + kHugePage;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      map_ = static_cast<char*>(p);
      mapped_ = mapped;
      const uintptr_t start = reinterpret_cast<uintptr_t>(map_);
      const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
      data_ = map_ + (aligned - start);
      capacity_ = mapped_ - (aligned - start);
      madvise(data_, capacity_ & ~(kHugePage - 1), MADV_HUGEPAGE);  // a hint only
      size_ = size;
      return true;
    }
    // No mapping to be had (too many, say): the heap may still serve.
  }
#endif
  heap_.reset(new (std::nothrow) char[size]);
  if (heap_ == nullptr) return false;
  data_ = heap_.get();
  capacity_ = size;
  size_ = size;
  return true;
}

bool LoadBuffer::Resize(size_t size) {
  if (size <= capacity_) {
    size_ = size;
    return true;
  }
  // Grown by doubling, so a file read on in chunks is copied O(1) times.
  LoadBuffer bigger;
  if (!bigger.Reset(std::max(size, capacity_ <= SIZE_MAX / 2 ? 2 * capacity_ : size))) {
    return false;
  }
  if (size_ > 0) std::memcpy(bigger.data_, data_, size_);
  bigger.size_ = size;
  *this = std::move(bigger);
  return true;
}

// ---- Reading

int LoadThreads(uint64_t size) {
  if (size < kThreadedFrom) return 1;
  const uint64_t chunks = (size + kChunk - 1) / kChunk;
  return static_cast<int>(std::min<uint64_t>(chunks, std::min(UsableCpus(), kMaxLoadThreads)));
}

namespace {

// Runs read(c) for every chunk c in [0, chunks) on up to `threads` threads,
// the calling thread among them. A thread that cannot be started leaves its
// share to the others.
template <typename Read>
void ForEachChunk(size_t chunks, int threads, Read read) {
  if (chunks == 0) return;
  std::atomic<size_t> next{0};
  auto loop = [&] {
    for (size_t c; (c = next.fetch_add(1)) < chunks;) read(c);
  };
  std::vector<std::thread> pool;
  const size_t spawn = std::min<size_t>(chunks, static_cast<size_t>(std::max(threads, 1))) - 1;
  try {
    pool.reserve(spawn);
    for (size_t t = 0; t < spawn; ++t) pool.emplace_back(loop);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  loop();
  for (std::thread& t : pool) t.join();
}

}  // namespace

Status ReadWholeFile(File* file, LoadBuffer* buffer, int threads) {
  buffer->Clear();
  uint64_t file_size = 0;
  Status s = file->Size(&file_size);
  if (!s.ok()) return s;
  if (file_size > SIZE_MAX) return Status::IOError(file->path(), EFBIG);
  const size_t size = static_cast<size_t>(file_size);
  if (!buffer->Reset(size)) return Status::IOError(file->path(), ENOMEM);
  if (threads <= 0) threads = LoadThreads(size);

  // The file as it was measured, chunk by chunk.
  const size_t chunks = (size + kChunk - 1) / kChunk;
  std::vector<size_t> got(chunks, 0);
  std::vector<Status> failed(chunks);
  ForEachChunk(chunks, threads, [&](size_t c) {
    const size_t offset = c * kChunk;
    failed[c] =
        file->ReadAt(offset, std::min(kChunk, size - offset), buffer->data() + offset, &got[c]);
  });
  size_t end = size;
  for (size_t c = 0; c < chunks; ++c) {
    if (!failed[c].ok()) {
      buffer->Clear();
      return failed[c];
    }
  }
  for (size_t c = 0; c < chunks; ++c) {
    if (got[c] < std::min(kChunk, size - c * kChunk)) {  // it shrank: it ends here
      end = c * kChunk + got[c];
      break;
    }
  }
  if (end < size) {
    buffer->Resize(end);
    return Status::OK();
  }

  // Whatever the file grew by since it was measured; usually nothing.
  char probe[4096];
  size_t more = 0;
  s = file->ReadAt(end, sizeof probe, probe, &more);
  if (s.ok() && more > 0) {
    if (buffer->Resize(end + more)) {
      std::memcpy(buffer->data() + end, probe, more);
      end += more;
      // On to the real end, in chunks.
      for (;;) {
        if (!buffer->Resize(end + kChunk)) {
          s = Status::IOError(file->path(), ENOMEM);
          break;
        }
        s = file->ReadAt(end, kChunk, buffer->data() + end, &more);
        if (!s.ok()) break;
        end += more;
        if (more < kChunk) break;
      }
    } else {
      s = Status::IOError(file->path(), ENOMEM);
    }
  }
  if (!s.ok()) {
    buffer->Clear();
    return s;
  }
  buffer->Resize(end);
  return Status::OK();
}

// The default for a file system that only has the File operations: one
// reader, through the same File handle every other access uses.
Status FileSystem::ReadFileInto(const std::string& path, LoadBuffer* buffer) {
  buffer->Clear();
  std::unique_ptr<File> file;
  Status s = Open(path, OpenMode::kRead, &file);
  if (!s.ok()) return s;
  s = ReadWholeFile(file.get(), buffer, 1);
  Status c = file->Close();
  if (s.ok() && !c.ok()) s = c;
  if (!s.ok()) buffer->Clear();
  return s;
}

}  // namespace orvan
