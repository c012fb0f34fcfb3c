/*
 * Runs a reading thread that fills a bounded queue of chunks for a taker on another thread. Run
 * opens the files in turn and passes chunks through WaitForRoom, FreeChunk and Push; Take moves
 * them out and Recycle returns their buffers for reuse. The mutex guards the queue, the free list
 * and the flags, while the paths and chunk size are set before the thread starts and need no lock.
 */
#include "jvlink/read_ahead.h"

#include <cstring>
#include <memory>
#include <utility>

namespace orvan {

void ReadAhead::Start(FileSystem* fs, std::vector<std::string> paths,
                      std::function<bool(size_t)> wait_ready, size_t chunk_size) {
  Stop();
  fs_ = fs;
  paths_ = std::move(paths);
  wait_ready_ = std::move(wait_ready);
  chunk_size_ = chunk_size;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = false;
    done_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void ReadAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  taker_cv_.notify_all();
  reader_cv_.notify_all();
  // The lock is released before the join, since the thread needs mu_ to see stop_ and to set
  // done_; holding it here would deadlock.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mu_);
  for (Chunk& c : queue_) free_.push_back(std::move(c));
  queue_.clear();
  done_ = true;
}

bool ReadAhead::Take(Chunk* chunk) {
  std::unique_lock<std::mutex> lock(mu_);
  while (queue_.empty() && !done_ && !stop_) {
    taker_waits_ = true;
    taker_cv_.wait(lock);
    taker_waits_ = false;
  }
  if (queue_.empty()) return false;
  *chunk = std::move(queue_.front());
  queue_.pop_front();
  // With kMaxQueued at 4, a sleeping reader is woken once the taker leaves 2 chunks.
  if (reader_waits_ && queue_.size() <= kMaxQueued / 2) reader_cv_.notify_one();
  return true;
}

void ReadAhead::Recycle(Chunk&& chunk) {
  std::lock_guard<std::mutex> lock(mu_);
  if (free_.size() < kMaxQueued + 2) free_.push_back(std::move(chunk));
}

ReadAhead::Chunk ReadAhead::FreeChunk() {
  Chunk c;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!free_.empty()) {
      c = std::move(free_.back());
      free_.pop_back();
    }
  }
  // Sized once; a recycled buffer keeps its pages, so no new page faults.
  if (c.buf.size() < kHeadroom + chunk_size_) c.buf.resize(kHeadroom + chunk_size_);
  c.size = 0;
  c.last = false;
  c.status = Status::OK();
  c.line_ends.clear();
  return c;
}

namespace {

void FindLineEnds(const char* bytes, size_t size, std::vector<uint32_t>* ends) {
  for (size_t at = 0; at < size;) {
    const void* lf = std::memchr(bytes + at, '\n', size - at);
    if (lf == nullptr) break;
    at = static_cast<size_t>(static_cast<const char*>(lf) - bytes) + 1;
    // For "ab\ncd\n" the ends are 3 and 6; bytes after the last LF get no entry.
    ends->push_back(static_cast<uint32_t>(at));
  }
}

}  // namespace

bool ReadAhead::WaitForRoom() {
  std::unique_lock<std::mutex> lock(mu_);
  // Only the reading thread adds chunks, so room found here is still there when Push runs.
  if (queue_.size() < kMaxQueued || stop_) return !stop_;
  while (queue_.size() > kMaxQueued / 2 && !stop_) {
    reader_waits_ = true;
    reader_cv_.wait(lock);
    reader_waits_ = false;
  }
  return !stop_;
}

bool ReadAhead::Push(Chunk&& chunk) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) return false;
  queue_.push_back(std::move(chunk));
  if (taker_waits_) taker_cv_.notify_one();
  return true;
}

void ReadAhead::Run() {
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (!wait_ready_(i)) break;
    std::unique_ptr<File> file;
    Status opened = fs_->Open(paths_[i], OpenMode::kRead, &file);
    uint64_t offset = 0;
    bool last = false;
    while (!last) {
      if (!WaitForRoom()) break;
      Chunk c = FreeChunk();
      c.file = i;
      c.status = opened;
      if (c.status.ok()) {
        c.status = file->ReadAt(offset, chunk_size_, c.buf.data() + kHeadroom, &c.size);
      }
      if (!c.status.ok()) c.size = 0;
      FindLineEnds(c.buf.data() + kHeadroom, c.size, &c.line_ends);
      offset += c.size;
      // ReadAt comes back short only at the end of the file.
      last = !c.status.ok() || c.size < chunk_size_;
      // A file of exactly two full chunks gives a third, empty one marked last, because only a
      // short read shows the end.
      c.last = last;
      if (!Push(std::move(c))) break;
    }
    if (file != nullptr) file->Close();
    // A file that failed has last set, so reading goes on with the next path.
    if (!last) break;  // stopped
  }
  std::lock_guard<std::mutex> lock(mu_);
  done_ = true;
  taker_cv_.notify_all();
}

}  // namespace orvan
