// ReadAhead: reads a list of files, in order and in large chunks, on a
// thread of its own, a few chunks ahead of the RecordReader that takes them
// (record_reader.h), so that the records of the next chunk are in memory
// when the reader gets there instead of costing it a wait for the kernel.
//
// Each chunk leaves room in front of its bytes, so the reader can put the
// unfinished record of the previous chunk there and go on without moving
// the whole chunk. The reading thread also finds where the chunk's records
// end, while the bytes are still in its cache, so the taker does not scan
// them. A file that cannot be opened or read gives one last chunk holding
// the failure.
#ifndef ORVAN_JVLINK_READ_AHEAD_H_
#define ORVAN_JVLINK_READ_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

class ReadAhead {
 public:
  // Room before a chunk's bytes for the unread tail of the previous chunk.
  static constexpr size_t kHeadroom = 64 << 10;
  // Chunks read but not yet taken, at most. The reading thread, once the
  // queue is full, sleeps until half of it is taken: every wake-up of a
  // sleeping thread costs a lot more than a chunk's bookkeeping.
  static constexpr size_t kMaxQueued = 4;

  struct Chunk {
    std::string buf;  // kHeadroom bytes of room, then the chunk's bytes
    size_t size = 0;  // bytes of the chunk, at buf[kHeadroom]
    // Offset, from the chunk's first byte, just behind each LF of the chunk.
    std::vector<uint32_t> line_ends;
    size_t file = 0;    // index in the list of paths
    bool last = false;  // the file's last chunk (set on a failure too)
    Status status;      // the file's open or read failure
  };

  ReadAhead() = default;
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Stops an earlier reading, then reads paths in order in chunks of
  // chunk_size bytes (less than 4 GiB). Before file i it calls wait_ready(i), which blocks
  // until the file may be read; false ends the reading there. wait_ready
  // must return once Stop has been asked for (the caller wakes it).
  void Start(FileSystem* fs, std::vector<std::string> paths, std::function<bool(size_t)> wait_ready,
             size_t chunk_size);
  // The next chunk in order; false when the reading ended before it.
  bool Take(Chunk* chunk);
  // Gives a chunk's memory back for a later chunk.
  void Recycle(Chunk&& chunk);
  // Ends the reading and drops what was not taken. The wait_ready given to
  // Start must be able to return by now.
  void Stop();

 private:
  void Run();
  // Waits for room in the queue; false once stopped.
  bool WaitForRoom();
  // Queues a chunk; false once stopped.
  bool Push(Chunk&& chunk);
  Chunk FreeChunk();

  FileSystem* fs_ = nullptr;
  std::vector<std::string> paths_;
  std::function<bool(size_t)> wait_ready_;
  size_t chunk_size_ = 0;
  std::thread thread_;

  std::mutex mu_;
  std::condition_variable taker_cv_;   // a chunk is there, or the end
  std::condition_variable reader_cv_;  // room in the queue, or stop
  bool taker_waits_ = false;           // guarded by mu_
  bool reader_waits_ = false;          // guarded by mu_
  std::deque<Chunk> queue_;            // guarded by mu_
  std::vector<Chunk> free_;            // guarded by mu_
  bool stop_ = false;                  // guarded by mu_
  bool done_ = true;                   // guarded by mu_: nothing more is queued
};

}  // namespace orvan

#endif  // ORVAN_JVLINK_READ_AHEAD_H_
