#include "category/categorisation_step.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "category/target_speed.h"
#include "common/record_file.h"
#include "common/step_threads.h"

namespace orvan {
namespace {

constexpr std::array<CategorisationFiles, kSurfaceCount> kFiles{{
    {Surface::kTurf, "SibaItemCategory202001N2024.dat", "SibaItemCategoryCount202001N2024.dat",
     "KV7SibaTotalData202001N2024.dat", "KV7SibaAgariData202001N2024.dat",
     "KV7SibaPaceData202001N2024.dat", "KV7SibaSohaData202001N2024.dat", "芝IC"},
    {Surface::kDirt, "DirtItemCategory202001N2024.dat", "DirtItemCategoryCount202001N2024.dat",
     "KV7DirtTotalData202001N2024.dat", "KV7DirtAgariData202001N2024.dat",
     "KV7DirtPaceData202001N2024.dat", "KV7DirtSohaData202001N2024.dat", "ダIC"},
    {Surface::kSteeplechase, "ShogItemCategory202001N2024.dat",
     "ShogItemCategoryCount202001N2024.dat", "KV7ShogTotalData202001N2024.dat",
     "KV7ShogAgariData202001N2024.dat", "KV7ShogPaceData202001N2024.dat",
     "KV7ShogSohaData202001N2024.dat", "障IC"},
}};

// Records per thread of the count at least: a smaller file takes fewer
// threads.
constexpr int64_t kThreadRecords = 1024;
// Records per read of the count: some 50 KiB, read into a buffer that each
// thread keeps, so the file's bytes cost no fresh memory and stay in the
// cache while all thirty fields are counted from them.
constexpr int64_t kChunkRecords = 256;
// Each thread's buffer per design file, written out whenever it fills.
constexpr size_t kLineBufferBytes = 64 << 10;
// Room for a design line's thirty numbers and CR LF, and for a whole
// packed item stored past the last one.
constexpr size_t kTailRoom = kFactorSlotCount * 12 + 16;
// How long an idle thread of the pool spins before it sleeps: phases hand
// over within microseconds, while waking a sleeping thread takes tens.
constexpr std::chrono::microseconds kSpin{50};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until done(): spinning for a moment, then sleeping on a, which the
// thread that makes done() true notifies.
template <typename Done>
void SpinThenWait(const std::atomic<uint32_t>& a, Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int i = 0; !done(); ++i) {
    if ((i & 63) != 63) {
      CpuRelax();
    } else if (std::chrono::steady_clock::now() > until) {
      for (uint32_t v = a.load(std::memory_order_acquire); !done();
           v = a.load(std::memory_order_acquire)) {
        a.wait(v, std::memory_order_acquire);
      }
      return;
    }
  }
}

// The threads of one step, started once for all its phases. Start hands
// items 0..n-1 of a phase to the pool's threads and returns; Finish works
// along on what is left on the calling thread (worker 0) and returns when
// every item is done; Run does both. A phase may start only once the one
// before it is finished. The threads start one another, two each (the
// caller too), so the last thread is only a few starts away; one that
// cannot be started leaves its items to the others.
//
// A new thread is first placed on a CPU of its own: left to itself, the
// scheduler often puts it beside the busy thread that started it and
// moves it only milliseconds later. Once running it may run on any CPU
// the process may.
class PhasePool {
 public:
  using Fn = std::function<void(int worker, size_t item)>;

  explicit PhasePool(int threads) : threads_(std::max(threads, 1)), pool_(threads_) {
    for (Thread& t : pool_) t.pool = this;
#if defined(__linux__)
    have_cpus_ = sched_getaffinity(0, sizeof(cpus_), &cpus_) == 0;
    if (have_cpus_) {
      for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &cpus_)) cpu_list_.push_back(c);
      }
      const int here = sched_getcpu();
      const auto at = std::find(cpu_list_.begin(), cpu_list_.end(), here);
      if (at != cpu_list_.end()) std::rotate(cpu_list_.begin(), at, cpu_list_.end());
    }
#endif
    SpawnChildren(0);
  }
  ~PhasePool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    SpinThenWait(started_, [&] {
      return started_.load(std::memory_order_acquire) == static_cast<uint32_t>(threads_ - 1);
    });
    for (Thread& t : pool_) {
      if (t.running) pthread_join(t.handle, nullptr);
    }
  }
  PhasePool(const PhasePool&) = delete;
  PhasePool& operator=(const PhasePool&) = delete;

  int size() const { return threads_; }

  void Start(size_t n, Fn fn) {
    auto phase = std::make_shared<Phase>();
    phase->fn = std::move(fn);
    phase->n = static_cast<uint32_t>(n);
    {
      std::lock_guard<std::mutex> lock(mu_);
      phase_ = phase;
    }
    current_ = std::move(phase);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
  }
  void Finish() {
    if (!current_) return;
    Phase& phase = *current_;
    Work(phase, 0);
    SpinThenWait(phase.done, [&] { return phase.done.load(std::memory_order_acquire) == phase.n; });
    current_.reset();
  }
  void Run(size_t n, Fn fn) {
    Start(n, std::move(fn));
    Finish();
  }

 private:
  struct Phase {
    Fn fn;
    uint32_t n = 0;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> done{0};
  };
  struct Thread {
    PhasePool* pool = nullptr;
    int worker = 0;
    pthread_t handle{};
    bool running = false;  // written by the thread that starts it
  };

  static void Work(Phase& phase, int worker) {
    for (uint32_t i; (i = phase.next.fetch_add(1, std::memory_order_relaxed)) < phase.n;) {
      phase.fn(worker, i);
      if (phase.done.fetch_add(1, std::memory_order_acq_rel) + 1 == phase.n) {
        phase.done.notify_all();
      }
    }
  }

  // The threads of t's subtree: t, its children 2t + 1 and 2t + 2, theirs...
  uint32_t Subtree(int t) const {
    uint32_t n = 0;
    for (int64_t lo = t, hi = t; lo < threads_; lo = 2 * lo + 1, hi = 2 * hi + 2) {
      n += static_cast<uint32_t>(std::min<int64_t>(hi, threads_ - 1) - lo + 1);
    }
    return n;
  }

  void SpawnChildren(int t) {
    for (int c = 2 * t + 1; c <= 2 * t + 2 && c < threads_; ++c) Spawn(c);
  }

  void Spawn(int t) {
    Thread& thread = pool_[static_cast<size_t>(t)];
    thread.worker = t;
    bool ok = false;
#if defined(__linux__)
    pthread_attr_t attr;
    if (!cpu_list_.empty() && pthread_attr_init(&attr) == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu_list_[static_cast<size_t>(t) % cpu_list_.size()], &one);
      ok = pthread_attr_setaffinity_np(&attr, sizeof(one), &one) == 0 &&
           pthread_create(&thread.handle, &attr, &PhasePool::Main, &thread) == 0;
      pthread_attr_destroy(&attr);
    }
#endif
    if (!ok) ok = pthread_create(&thread.handle, nullptr, &PhasePool::Main, &thread) == 0;
    thread.running = ok;
    started_.fetch_add(ok ? 1 : Subtree(t), std::memory_order_release);
    started_.notify_all();
  }

  static void* Main(void* arg) {
    Thread& thread = *static_cast<Thread*>(arg);
    PhasePool& pool = *thread.pool;
#if defined(__linux__)
    if (pool.have_cpus_) sched_setaffinity(0, sizeof(pool.cpus_), &pool.cpus_);
#endif
    const int t = thread.worker;
    pool.SpawnChildren(t);
    pool.Loop(t);
    return nullptr;
  }

  void Loop(int worker) {
    uint32_t seen = 0;
    for (;;) {
      SpinThenWait(generation_,
                   [&] { return generation_.load(std::memory_order_acquire) != seen; });
      std::shared_ptr<Phase> phase;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (quit_) return;
        seen = generation_.load(std::memory_order_acquire);
        phase = phase_;
      }
      if (phase) Work(*phase, worker);
    }
  }

  const int threads_;
  std::vector<Thread> pool_;  // [t] for thread t (1..)
#if defined(__linux__)
  cpu_set_t cpus_;  // the CPUs the process may run on
  bool have_cpus_ = false;
  std::vector<int> cpu_list_;  // the same, from the caller's own on
#endif
  std::atomic<uint32_t> started_{0};  // threads started or given up
  std::atomic<uint32_t> generation_{0};
  std::mutex mu_;
  std::shared_ptr<Phase> phase_;    // guarded by mu_: the phase last started
  bool quit_ = false;               // guarded by mu_
  std::shared_ptr<Phase> current_;  // the caller's phase, until finished
};

// The threads of a step over n records: one per usable CPU, but no more
// than kThreadRecords records each.
int StepThreads(int threads, int64_t n) {
  return StepWorkerCount(threads, static_cast<size_t>(n / kThreadRecords + 1));
}

// Two pieces per thread, within kMaxPieceRecords: the threads start one
// after another, and those that start first take more pieces.
int64_t PieceRecords(int64_t n, int threads) {
  const int64_t pieces = 2 * static_cast<int64_t>(threads);
  return std::clamp<int64_t>((n + pieces - 1) / pieces, 1, CategoryIdRows::kMaxPieceRecords);
}

// The keys of the three design files, as a record begins.
constexpr StoredField kKeyFields[3] = {kAgariKeyField, kPaceKeyField, kSohaKeyField};
static_assert(kSohaKeyField.offset + kSohaKeyField.width == CategoryIdRows::kKeyBytes);

// The target item of key f (0 Agari, 1 Pace, 2 Soha) of a record's keys:
// in text (9 bytes) for seven digits, as the keys stand in a factor record,
// else in *other.
std::string_view TargetItem(std::string_view keys, int f, char* text, std::string* other) {
  const std::string_view key = FieldBytes(keys, kKeyFields[f]);
  if (const char* end = PutSevenDigitTarget(key, text)) {
    return std::string_view(text, static_cast<size_t>(end - text));
  }
  other->clear();
  AppendTargetItem(key, other);
  return *other;
}

// The bytes of a piece's design lines in each of the three files, known
// before one is formatted, so that every piece can be written in its place
// at once: its targets, added up as the piece is read, and its thirty
// numbers, added up per factor from the piece's table once it is numbered.
struct PieceLineBytes {
  std::array<uint64_t, 3> targets{};
  std::array<uint64_t, kFactorSlotCount> numbers{};

  uint64_t Total(int f, int64_t records) const {
    uint64_t n = targets[static_cast<size_t>(f)] + 2 * static_cast<uint64_t>(records);  // CR LF
    for (uint64_t b : numbers) n += b;
    return n;
  }
};

// Where the count finds records first .. first + count - 1, back to back
// and blank-padded to whole records: in *chunk, which may view *buffer.
using ChunkSource = std::function<Status(int64_t first, int64_t count, std::string* buffer,
                                         std::string_view* chunk)>;

// Counts records [first, end) into part: their ids and keys into rows, the
// bytes of their targets into *bytes (when given), record `last` (when
// among them) into *last_record.
Status CountPiece(const ChunkSource& source, int64_t first, int64_t end, int64_t last,
                  CategoryTable* part, CategoryIdRows* rows, std::string* buffer,
                  PieceLineBytes* bytes, std::string* last_record) {
  char text[9];
  std::string other;
  for (int64_t b = first; b < end; b += kChunkRecords) {
    const int64_t m = std::min(kChunkRecords, end - b);
    std::string_view chunk;
    if (Status s = source(b, m, buffer, &chunk); !s.ok()) return s;
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      part->CountFactor(j, chunk, m, rows->row(b) + (j - 1), kFactorSlotCount);
    }
    for (int64_t i = 0; i < m; ++i) {
      const std::string_view keys =
          chunk.substr(static_cast<size_t>(i) * kFactorRecordLength, CategoryIdRows::kKeyBytes);
      std::memcpy(rows->keys(b + i), keys.data(), keys.size());
      if (bytes != nullptr) {
        for (int f = 0; f < 3; ++f) bytes->targets[f] += TargetItem(keys, f, text, &other).size();
      }
    }
    if (last_record != nullptr && b <= last && last < b + m) {
      last_record->assign(
          chunk.substr(static_cast<size_t>(last - b) * kFactorRecordLength, kFactorRecordLength));
    }
  }
  return Status::OK();
}

// ",n" packed into the low bytes of a word and its length into the top
// byte; 0 for a number of more than six digits, which does not fit.
uint64_t PackedItem(int32_t n) {
  if (n < 0 || n > 999999) return 0;
  char text[8] = {','};
  const char* end = std::to_chars(text + 1, text + 7, n).ptr;
  uint64_t item = 0;
  std::memcpy(&item, text, 7);
  return item | (static_cast<uint64_t>(end - text) << 56);
}

// The bytes of ",n".
uint64_t ItemBytes(int32_t n) {
  char digits[16];
  return 1 + static_cast<uint64_t>(std::to_chars(digits, digits + sizeof(digits), n).ptr - digits);
}

// Merges the parts of factor j into *table in file order, sorts it and
// gives each part's ids their numbers, and the bytes they take in the
// part's design lines to (*bytes)[part] (when given).
void MergeFactor(int j, const std::vector<std::unique_ptr<CategoryTable>>& parts,
                 CategoryTable* table, CategoryIdRows* rows, std::vector<PieceLineBytes>* bytes) {
  // Each part's ids get the table's ids first, held in the part's number
  // table until the sort gives their numbers.
  for (size_t p = 0; p < parts.size(); ++p) table->MergeFactor(j, *parts[p], &rows->numbers(p, j));
  table->SortFactor(j);
  // The design-line item of each number, and its bytes.
  const int32_t c = table->CategoryCount(j);
  std::vector<uint64_t> item_of(static_cast<size_t>(c) + 1);
  std::vector<uint64_t> bytes_of(static_cast<size_t>(c) + 1);
  for (int32_t k = 1; k <= c; ++k) {
    item_of[static_cast<size_t>(k)] = PackedItem(k);
    bytes_of[static_cast<size_t>(k)] =
        item_of[static_cast<size_t>(k)] != 0 ? item_of[static_cast<size_t>(k)] >> 56 : ItemBytes(k);
  }
  for (size_t p = 0; p < parts.size(); ++p) {
    std::vector<int32_t>& numbers = rows->numbers(p, j);
    std::vector<uint64_t>& items = rows->items(p, j);
    items.resize(numbers.size());
    uint64_t total = 0;
    for (size_t k = 0; k < numbers.size(); ++k) {
      const int32_t number = table->NumberOfId(j, numbers[k]);
      numbers[k] = number;
      items[k] = item_of[static_cast<size_t>(number)];
      total += bytes_of[static_cast<size_t>(number)] *
               static_cast<uint64_t>(parts[p]->CountOfId(j, static_cast<int32_t>(k)));
    }
    if (bytes != nullptr) (*bytes)[p].numbers[static_cast<size_t>(j - 1)] = total;
  }
}

// The parts of a count, one table per piece.
using Parts = std::vector<std::unique_ptr<CategoryTable>>;

// Counts the n records of source in pieces on the pool, each thread
// reading its own, into *parts; rows must be Reset for them. The bytes of
// each piece's targets go to *bytes (when given), record n (when there is
// one) to *last_record. False when a read failed: the first failure in
// piece order is in *failed.
bool CountPieces(PhasePool* pool, const ChunkSource& source, int64_t n, CategoryIdRows* rows,
                 std::vector<PieceLineBytes>* bytes, std::string* last_record, Parts* parts,
                 Status* failed) {
  const int64_t piece_records = rows->piece_records();
  parts->clear();
  parts->resize(rows->pieces());
  std::vector<Status> reads(parts->size());
  std::vector<std::string> buffers(static_cast<size_t>(pool->size()));
  if (bytes != nullptr) bytes->assign(parts->size(), PieceLineBytes());
  pool->Run(parts->size(), [&](int worker, size_t p) {
    // Made by the thread that counts it.
    (*parts)[p] = std::make_unique<CategoryTable>();
    const int64_t first = static_cast<int64_t>(p) * piece_records;
    reads[p] = CountPiece(source, first, std::min(n, first + piece_records), n - 1,
                          (*parts)[p].get(), rows, &buffers[static_cast<size_t>(worker)],
                          bytes != nullptr ? &(*bytes)[p] : nullptr, last_record);
  });
  for (const Status& s : reads) {
    if (!s.ok()) {
      *failed = s;
      return false;
    }
  }
  return true;
}

// Merges and sorts the parts into *table and numbers the rows, adding the
// bytes of each piece's numbers to *bytes (when given); while_merging
// (when given) runs on the calling thread meanwhile. The parts are given
// back.
void MergePieces(PhasePool* pool, Parts* parts, CategoryTable* table, CategoryIdRows* rows,
                 std::vector<PieceLineBytes>* bytes, const std::function<void()>& while_merging) {
  pool->Start(kFactorSlotCount, [&](int, size_t i) {
    MergeFactor(static_cast<int>(i) + 1, *parts, table, rows, bytes);
  });
  if (while_merging) while_merging();
  pool->Finish();
  // The parts' many small blocks are given back side by side.
  pool->Run(parts->size(), [&](int, size_t p) { (*parts)[p].reset(); });
}

// ---- Design lines

// The thirty numbers of record r and the line end, as a design line ends:
// into out (kTailRoom bytes); returns the end of the text.
char* PutIndexTail(const CategoryIdRows& rows, int64_t r, char* out) {
  const size_t piece = static_cast<size_t>(r / rows.piece_records());
  const std::vector<uint64_t>* items = rows.items_of_piece(piece);
  const uint16_t* ids = rows.row(r);
  char* p = out;
  for (size_t i = 0; i < kFactorSlotCount; ++i) {
    const uint64_t item = items[i][ids[i]];
    if (item != 0) {
      std::memcpy(p, &item, sizeof(item));
      p += item >> 56;
    } else {
      *p++ = ',';
      p = std::to_chars(p, out + kTailRoom, rows.numbers_of_piece(piece)[i][ids[i]]).ptr;
    }
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

std::string_view KeysOf(const CategoryIdRows& rows, int64_t r) {
  return std::string_view(rows.keys(r), CategoryIdRows::kKeyBytes);
}

// The design lines of the three files, piece by piece: each piece, knowing
// where its lines go in each file, is formatted and written there by the
// thread that takes it, through that thread's small buffers. A failing
// write ends every piece at its next write.
class DesignLinePieces {
 public:
  // The lines start at offset start in each file.
  DesignLinePieces(const CategoryIdRows& rows, const std::vector<PieceLineBytes>& bytes,
                   uint64_t start, int threads, const std::array<std::string_view, 3>& paths)
      : rows_(rows),
        offsets_(bytes.size() + 1),
        failures_(bytes.size()),
        buffers_(static_cast<size_t>(threads)),
        paths_(paths) {
    offsets_[0] = {start, start, start};
    for (size_t p = 0; p < bytes.size(); ++p) {
      const int64_t records = End(p) - First(p);
      for (int f = 0; f < 3; ++f) offsets_[p + 1][f] = offsets_[p][f] + bytes[p].Total(f, records);
    }
  }

  size_t pieces() const { return failures_.size(); }

  // Formats piece p and writes it into the three files.
  void Write(size_t p, int worker, const std::array<File*, 3>& files) {
    if (stop_.load(std::memory_order_relaxed)) return;
    Buffers& buf = buffers_[static_cast<size_t>(worker)];
    for (LineBuffer& out : buf.out) {
      if (!out.data) out.data.reset(new char[kLineBufferBytes]);
      out.size = 0;
    }
    std::array<uint64_t, 3> at = offsets_[p];
    char tail[kTailRoom];
    char text[9];
    for (int64_t r = First(p); r < End(p); ++r) {
      const size_t n = static_cast<size_t>(PutIndexTail(rows_, r, tail) - tail);
      for (int f = 0; f < 3; ++f) {
        const std::string_view target = TargetItem(KeysOf(rows_, r), f, text, &buf.other);
        LineBuffer& out = buf.out[f];
        // A line is far shorter than a buffer: a target has a few dozen
        // characters at most.
        if (out.size + target.size() + n > kLineBufferBytes &&
            !Flush(p, f, files[f], &out, &at[f])) {
          return;
        }
        std::memcpy(out.data.get() + out.size, target.data(), target.size());
        std::memcpy(out.data.get() + out.size + target.size(), tail, n);
        out.size += target.size() + n;
      }
    }
    for (int f = 0; f < 3; ++f) {
      if (!Flush(p, f, files[f], &buf.out[f], &at[f])) return;
      if (at[f] != offsets_[p + 1][f]) {  // the piece would overlap the next, or leave a gap
        Fail(p, f, Status::Corruption(paths_[f], "design lines not of their measured length"));
        return;
      }
    }
  }
  // The first failed write into file f, in file order.
  Status Failure(int f) const {
    for (const std::array<Status, 3>& s : failures_) {
      if (!s[f].ok()) return s[f];
    }
    return Status::OK();
  }
  bool failed() const { return stop_.load(std::memory_order_acquire); }
  // Ends every piece at its next write.
  void Stop() { stop_.store(true, std::memory_order_release); }

 private:
  struct LineBuffer {
    std::unique_ptr<char[]> data;
    size_t size = 0;
  };
  struct Buffers {
    std::array<LineBuffer, 3> out;
    std::string other;  // a target that is not seven digits
  };

  int64_t First(size_t p) const { return static_cast<int64_t>(p) * rows_.piece_records(); }
  int64_t End(size_t p) const { return std::min(rows_.count(), First(p) + rows_.piece_records()); }

  void Fail(size_t p, int f, const Status& s) {
    failures_[p][f] = s;
    stop_.store(true, std::memory_order_release);
  }
  // Writes out what piece p buffered for file f at *at; false once any
  // write has failed.
  bool Flush(size_t p, int f, File* file, LineBuffer* out, uint64_t* at) {
    const size_t size = std::exchange(out->size, 0);
    if (stop_.load(std::memory_order_relaxed)) return false;
    if (size == 0) return true;
    Status s = file->WriteAt(*at, std::string_view(out->data.get(), size));
    if (!s.ok()) {
      Fail(p, f, s);
      return false;
    }
    *at += size;
    return true;
  }

  const CategoryIdRows& rows_;
  std::vector<std::array<uint64_t, 3>> offsets_;  // where piece p starts; its end at p + 1
  std::vector<std::array<Status, 3>> failures_;
  std::vector<Buffers> buffers_;  // per worker
  const std::array<std::string_view, 3> paths_;
  std::atomic<bool> stop_{false};
};

// ---- Outputs

// The lists: one line per category, in category order, factor 1 first.
std::string ValueListText(const CategoryTable& table) {
  std::string out;
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    for (int32_t k = 1; k <= table.CategoryCount(j); ++k) {
      out += '"';
      out += table.Value(j, k);
      out += "\"\r\n";
    }
  }
  return out;
}

std::string CountListText(const CategoryTable& table) {
  std::string out;
  char digits[16];
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    for (int32_t k = 1; k <= table.CategoryCount(j); ++k) {
      char* end = std::to_chars(digits, digits + sizeof(digits), table.Count(j, k)).ptr;
      out.append(digits, static_cast<size_t>(end - digits));
      out += "\r\n";
    }
  }
  return out;
}

std::string HeaderText(const CategoryTable& table, int64_t n) {
  std::string out = std::to_string(n) + "," + std::to_string(kFactorSlotCount) + "\r\n";
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    out += std::to_string(table.CategoryCount(j));
    out += "\r\n";
  }
  return out;
}

// The factor file of a step: its size when opened, then records read by
// the threads that count them. A missing file is created empty.
class FactorFile {
 public:
  Status Open(FileSystem* fs, const std::string& path) {
    Status s = fs->Open(path, OpenMode::kRead, &file_);
    if (s.IsNotFound()) {
      std::unique_ptr<File> created;
      s = fs->Open(path, OpenMode::kReadWrite, &created);
      if (s.ok()) s = created->Close();
      return s;  // nothing to read
    }
    if (s.ok()) s = file_->Size(&size_);
    return s;
  }
  uint64_t size() const { return size_; }
  // Records first .. first + count - 1 into *buffer: the bytes the file had
  // of them when opened, as far as it still has them, then blanks.
  Status Read(int64_t first, int64_t count, std::string* buffer, std::string_view* chunk) {
    const uint64_t from = static_cast<uint64_t>(first) * kFactorRecordLength;
    const size_t want = static_cast<size_t>(count) * kFactorRecordLength;
    const size_t have =
        static_cast<size_t>(std::min<uint64_t>(want, size_ > from ? size_ - from : 0));
    if (buffer->size() < want) buffer->resize(want);
    size_t got = 0;
    Status s = have > 0 ? file_->ReadAt(from, have, buffer->data(), &got) : Status::OK();
    std::memset(buffer->data() + got, ' ', want - got);
    *chunk = std::string_view(buffer->data(), want);
    return s;
  }
  Status Close() { return file_ ? file_->Close() : Status::OK(); }

 private:
  std::unique_ptr<File> file_;
  uint64_t size_ = 0;
};

}  // namespace

const CategorisationFiles& CategorisationFilesOf(Surface s) {
  return kFiles[static_cast<size_t>(s)];
}

FactorRecords::FactorRecords(std::string_view data)
    : data_(data),
      count_(RecordCountOf(data.size(), kFactorRecordLength)),
      whole_(std::min<int64_t>(count_, static_cast<int64_t>(data.size() / kFactorRecordLength))) {
  if (count_ > whole_) {
    padded_last_.assign(data.substr(static_cast<size_t>(whole_) * kFactorRecordLength));
    padded_last_.resize(kFactorRecordLength, ' ');
  }
}

bool CategoryIdRows::Reset(int64_t count, int64_t piece_records) {
  count_ = std::max<int64_t>(count, 0);
  piece_records_ = std::clamp<int64_t>(piece_records, 1, kMaxPieceRecords);
  const size_t pieces = static_cast<size_t>((count_ + piece_records_ - 1) / piece_records_);
  numbers_.assign(pieces * kFactorSlotCount, {});
  items_.assign(pieces * kFactorSlotCount, {});
  const size_t n = static_cast<size_t>(count_);
  return ids_.Reset(n * kFactorSlotCount * sizeof(uint16_t)) && keys_.Reset(n * kKeyBytes);
}

bool CategoriseFactorRecords(const FactorRecords& records, int threads, CategoryTable* table,
                             CategoryIdRows* rows, int64_t piece_records) {
  table->Clear();
  const int64_t n = records.count();
  PhasePool pool(StepThreads(threads, n));
  if (piece_records <= 0) piece_records = PieceRecords(n, pool.size());
  if (!rows->Reset(n, piece_records)) return false;
  const ChunkSource source = [&](int64_t first, int64_t count, std::string* buffer,
                                 std::string_view* chunk) {
    if (first + count <= records.whole()) {
      *chunk = records.whole_records().substr(static_cast<size_t>(first) * kFactorRecordLength,
                                              static_cast<size_t>(count) * kFactorRecordLength);
    } else {
      buffer->clear();
      for (int64_t r = first; r < first + count; ++r) buffer->append(records.record(r));
      *chunk = *buffer;
    }
    return Status::OK();
  };
  Parts parts;
  Status unused;
  if (!CountPieces(&pool, source, n, rows, nullptr, nullptr, &parts, &unused)) return false;
  MergePieces(&pool, &parts, table, rows, nullptr, nullptr);
  return true;
}

void AppendDesignLines(const CategoryIdRows& rows, int64_t first, int64_t count, std::string* agari,
                       std::string* pace, std::string* soha) {
  std::string* const out[3] = {agari, pace, soha};
  char tail[kTailRoom];
  char text[9];
  std::string other;
  for (int64_t r = first; r < first + count; ++r) {
    const std::string_view numbers(tail, static_cast<size_t>(PutIndexTail(rows, r, tail) - tail));
    for (int f = 0; f < 3; ++f) {
      out[f]->append(TargetItem(KeysOf(rows, r), f, text, &other));
      out[f]->append(numbers);
    }
  }
}

StepResult CategorisationStep(const StepContext& ctx, Surface surface, CategoryWindowState* state,
                              CategoryTable* table, const std::function<void()>& while_writing) {
  const DataDir& dir = *ctx.dir;
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {}, &ok);
  if (!ok) return check;
  table->Clear();
  StepFailures failures;

  // The file is read in pieces, each by the thread that counts it, so the
  // reading is shared out and runs alongside the count.
  const std::string path = dir.Path(SurfaceDefOf(surface).factor_file);
  FactorFile file;
  if (!failures.Note(file.Open(dir.fs(), path))) return FinishStep(failures, std::string());
  const int64_t n = RecordCountOf(file.size(), kFactorRecordLength);
  PhasePool pool(StepThreads(0, n));
  CategoryIdRows rows;
  if (!rows.Reset(n, PieceRecords(n, pool.size()))) {
    failures.Note(Status::IOError(path, ENOMEM));
    return FinishStep(failures, std::string());
  }
  const ChunkSource source = [&](int64_t first, int64_t count, std::string* buffer,
                                 std::string_view* chunk) {
    return file.Read(first, count, buffer, chunk);
  };
  Status read_failed;
  std::string last_record;
  std::vector<PieceLineBytes> line_bytes;
  Parts parts;
  const bool counted =
      CountPieces(&pool, source, n, &rows, &line_bytes, &last_record, &parts, &read_failed);
  const Status closed = file.Close();
  if (!counted) {
    failures.Note(read_failed);
    return FinishStep(failures, std::string());
  }
  if (!failures.Note(closed)) return FinishStep(failures, std::string());
  state->record_counter = static_cast<int32_t>(n);
  state->pos = static_cast<int32_t>(n);
  if (n > 0) state->factor_buffer = last_record;

  // The six outputs in order; the first failure ends the step. The factor
  // file has been read whole, so they are created anew while the pieces
  // are merged, and written once the table is sorted.
  const CategorisationFiles& files = CategorisationFilesOf(surface);
  const std::array<std::string, 6> paths = {dir.Path(files.value_list), dir.Path(files.count_list),
                                            dir.Path(files.total_data), dir.Path(files.agari_data),
                                            dir.Path(files.pace_data),  dir.Path(files.soha_data)};
  std::array<std::unique_ptr<File>, 6> out;
  size_t created = 0;
  Status create_failed;
  MergePieces(&pool, &parts, table, &rows, &line_bytes, [&] {
    for (; created < out.size(); ++created) {
      create_failed = dir.fs()->Open(paths[created], OpenMode::kTruncate, &out[created]);
      if (!create_failed.ok()) return;
    }
  });
  if (!failures.Note(create_failed)) {
    // Those created are left empty, like the others once created anew.
    for (size_t k = 0; k < created; ++k) failures.Note(out[k]->Close());
    return FinishStep(failures, std::string());
  }
  // The design lines go to their places behind the header on the pool's
  // threads, while this one writes the lists and the headers, then fills
  // the grid.
  const std::string header = HeaderText(*table, n);
  DesignLinePieces lines(rows, line_bytes, header.size(), pool.size(),
                         {paths[3], paths[4], paths[5]});
  const std::array<File*, 3> design = {out[3].get(), out[4].get(), out[5].get()};
  pool.Start(lines.pieces(), [&](int worker, size_t p) { lines.Write(p, worker, design); });
  Status list_failed;
  const std::string texts[3] = {ValueListText(*table), CountListText(*table), header};
  for (size_t k = 0; k < 3 && list_failed.ok(); ++k) {
    list_failed = texts[k].empty() ? Status::OK() : out[k]->WriteAt(0, texts[k]);
    const Status closed_out = out[k]->Close();
    if (list_failed.ok()) list_failed = closed_out;
  }
  for (size_t k = 3; k < 6 && list_failed.ok(); ++k) list_failed = out[k]->WriteAt(0, header);
  if (!list_failed.ok()) {
    lines.Stop();
    pool.Finish();
    failures.Note(list_failed);
    return FinishStep(failures, std::string());
  }
  if (while_writing) while_writing();
  pool.Finish();
  // The first failure in file order is named: a write's, else the close's.
  for (int f = 0; f < 3; ++f) {
    Status s = lines.Failure(f);
    const Status closed_design = design[f]->Close();
    if (s.ok()) s = closed_design;
    if (!failures.Note(s)) return FinishStep(failures, std::string());
  }
  if (!lines.failed() && n > 0) {
    // The lines were indexed from the rows; the window's lookup state is
    // what indexing record N, the buffer, leaves.
    IndexItemRecord(*table, state);
  }
  return FinishStep(failures, std::string());
}

void IndexItemRecord(const CategoryTable& table, CategoryWindowState* state) {
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    state->factor_slot = j;
    state->lookup_value.assign(FactorFieldText(state->factor_buffer, j));
    state->category_row[static_cast<size_t>(j)] = table.FindCategoryIndex(j, state->lookup_value);
  }
}

}  // namespace orvan
