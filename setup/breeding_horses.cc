#include "setup/breeding_horses.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <utility>

#include "common/cpus.h"
#include "common/record_file.h"
#include "common/sort_keys.h"
#include "common/step_threads.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {

using main_window::FemaleLineTable;

namespace {

constexpr char kLabel[] = "HN 終わり";
constexpr char kRawBreedingHorsePath[] = "C:\\ORVANPROJECT\\HN20200101.dat";
constexpr char kBreedingHorseMasterPath[] = "C:\\ORVANPROJECT\\HN20200101NEW.dat";
constexpr char kFemaleLinePath[] = "C:\\ORVANPROJECT\\FL20200101.dat";

// The record fields of columns 0 to 5.
constexpr StoredField kColumnFields[kFemaleLineColumns] = {
    hn::kBreedingNumber,     hn::kName,
    hn::kBirthYear,          hn::kProductionPlace,
    hn::kSireBreedingNumber, hn::kDamBreedingNumber,
};
constexpr int kDamColumn = 5;

// Levels 1 to 11 are looked up; level 12 only ever gets its number.
constexpr int kLastLookedUpLevel = 11;

// Rows per slice of the female-line file: about half a MiB, one write,
// small enough to stay in a core's cache between its formatting and its
// writing.
constexpr int32_t kRowsPerSlice = 512;

// The workers that format and write the female-line file: a few (one
// formats as fast as the kernel takes the bytes), and a CPU or two left to
// the master's writing and the rest of the program.
int DefaultFemaleLineWorkers() { return std::max(1, std::min(4, UsableCpus() - 2)); }

// The end of rewriting a file in place: cut where the new content ends
// (after a failed write, where the last good write ended: the file ends
// short rather than with old bytes after a hole) and close. The first
// failure is returned.
Status CutAndClose(File* file, uint64_t size, const Status& written) {
  const Status cut = file->Truncate(size);
  const Status closed = file->Close();
  if (!written.ok()) return written;
  return cut.ok() ? closed : cut;
}

// A level with all six cells empty.
constexpr std::string_view kEmptyLine = "\"\",\"\",\"\",\"\",\"\",\"\"\r\n";

// A record that reaches past every column gives every cell its full width.
constexpr size_t kFullRecordSize = [] {
  size_t end = 0;
  for (StoredField f : kColumnFields) end = std::max(end, static_cast<size_t>(f.offset + f.width));
  return end;
}();
constexpr size_t kFullLineSize = [] {
  size_t size = kEmptyLine.size();
  for (StoredField f : kColumnFields) size += static_cast<size_t>(f.width);
  return size;
}();

// Where each column lies in a packed slot: the columns back to back.
constexpr std::array<size_t, kFemaleLineColumns> kPackedAt = [] {
  std::array<size_t, kFemaleLineColumns> at{};
  size_t next = 0;
  for (int c = 0; c < kFemaleLineColumns; ++c) {
    at[c] = next;
    next += static_cast<size_t>(kColumnFields[c].width);
  }
  return at;
}();
constexpr size_t kPackedDamAt = kPackedAt[kDamColumn];
constexpr size_t kDamWidth = static_cast<size_t>(kColumnFields[kDamColumn].width);
static_assert(kPackedDamAt + kDamWidth == FemaleLineColumns::kSize);
static_assert(FemaleLineColumns::kStride >= FemaleLineColumns::kSize &&
              FemaleLineColumns::kStride % 32 == 0);
// Every raw record the step reads is whole (a partial one is blank-padded).
static_assert(static_cast<size_t>(kBreedingHorseRecordLength) >= kFullRecordSize);

// The line of a packed slot: FormatFemaleLineEntry of its six cells, with
// the widths known at compile time (the file has millions of these).
template <size_t... C>
char* FormatPackedLine(const char* slot, char* p, std::index_sequence<C...>) {
  auto cell = [&](size_t c, const char* field, size_t width) {
    if (c > 0) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, field, width);
    p += width;
    *p++ = '"';
  };
  (cell(C, slot + kPackedAt[C], static_cast<size_t>(kColumnFields[C].width)), ...);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

char* FormatPackedLine(const char* slot, char* p) {
  return FormatPackedLine(slot, p, std::make_index_sequence<kFemaleLineColumns>());
}

// The line of a level not found: the number looked up alone.
char* FormatNumberLine(const char* number, size_t width, char* p) {
  FemaleLineEntry e;
  e.cells[0] = std::string_view(number, width);
  return FormatFemaleLineEntry(e, p);
}

char* FormatEmptyLines(int count, char* p) {
  for (int i = 0; i < count; ++i) {
    std::memcpy(p, kEmptyLine.data(), kEmptyLine.size());
    p += kEmptyLine.size();
  }
  return p;
}

// The line of a found level: the record's six columns.
char* FormatRecordLine(std::string_view record, char* p) {
  FemaleLineEntry e;
  for (int c = 0; c < kFemaleLineColumns; ++c) e.cells[c] = FieldBytes(record, kColumnFields[c]);
  return FormatFemaleLineEntry(e, p);
}

// Records used this many items ahead are fetched into the cache while the
// current one is worked on.
constexpr size_t kFetchAhead = 16;

// Starts fetching bytes [from, to) of p into the cache.
void Prefetch(const char* p, size_t from, size_t to) {
  if (from >= to) return;
  for (size_t at = from & ~size_t{63}; at < to; at += 64) __builtin_prefetch(p + at);
  __builtin_prefetch(p + to - 1);
}

void PrefetchSlot(const char* slot) { Prefetch(slot, 0, FemaleLineColumns::kSize); }

// Runs fn(slice, begin, end) over [0, n) in slices of `items`, one thread
// per usable CPU; the slices write disjoint parts of their outputs.
template <typename Fn>
void ForSlices(size_t n, size_t items, Fn fn) {
  const size_t slices = (n + items - 1) / items;
  RunStepWorkers(StepContext(), slices, StepWorkerCount(UsableCpus(), slices),
                 [&](int, size_t i) { fn(i, i * items, std::min(n, (i + 1) * items)); });
}

template <typename Fn>
void ForSlices(size_t n, Fn fn) {
  ForSlices(n, 4096, [&](size_t, size_t begin, size_t end) { fn(begin, end); });
}

static_assert(hn::kBreedingNumber.width == 10 && hn::kDamBreedingNumber.width == 10);

// A breeding number's hash, from two loads of its ten bytes; a number of
// another length (cut short by the end of its record) takes the library's.
uint64_t HashOf(std::string_view number) {
  if (number.size() != 10) return std::hash<std::string_view>()(number);
  uint64_t a;
  uint16_t b;
  std::memcpy(&a, number.data(), 8);
  std::memcpy(&b, number.data() + 8, 2);
  uint64_t h = a * 0x9E3779B97F4A7C15u ^ (b + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 32);
}

// Breeding number -> first row bearing it: open addressing over row
// numbers. The rows are entered by several threads at once; a slot keeps
// the smallest row bearing its number, so the index is the same whatever
// the order of entry, and a lookup finds the row a search from the first
// row would stop at. number_of(m) is row m's number.
template <typename NumberOf>
class FirstRowIndex {
 public:
  FirstRowIndex(size_t rows, NumberOf number_of) : number_of_(number_of) {
    size_t capacity = 16;
    while (capacity < rows * 2) capacity <<= 1;
    mask_ = capacity - 1;
    slots_.reset(new uint64_t[capacity]);
    ForSlices(capacity, 1 << 16, [&](size_t, size_t begin, size_t end) {
      std::memset(slots_.get() + begin, 0, (end - begin) * sizeof(uint64_t));
    });
    ForSlices(rows, [&](size_t begin, size_t end) {
      // Each row's slot is fetched a few rows before it is entered.
      constexpr size_t kAhead = 16;
      uint64_t ahead[kAhead];
      for (size_t m = begin; m < std::min(end, begin + kAhead); ++m) {
        ahead[m % kAhead] = HashOf(number_of_(m));
        Prefetch(ahead[m % kAhead]);
      }
      for (size_t m = begin; m < end; ++m) {
        const uint64_t hash = ahead[m % kAhead];
        if (m + kAhead < end) {
          ahead[m % kAhead] = HashOf(number_of_(m + kAhead));
          Prefetch(ahead[m % kAhead]);
        }
        Enter(static_cast<uint32_t>(m), number_of_(m), hash);
      }
    });
  }

  // The first row bearing number (hash is HashOf(number)), or -1.
  int32_t Find(std::string_view number, uint64_t hash) const {
    const uint32_t tag = TagOf(hash);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return -1;
      if (static_cast<uint32_t>(slot >> 32) == tag && number_of_(RowOf(slot)) == number) {
        return static_cast<int32_t>(RowOf(slot));
      }
    }
  }
  // Starts fetching the first slot a lookup of hash reads.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  // Once that slot is at hand: starts fetching the number of its row.
  void PrefetchNumber(uint64_t hash) const {
    const uint64_t slot = slots_[hash & mask_];
    if (slot != 0) {
      const std::string_view number = number_of_(RowOf(slot));
      if (!number.empty()) __builtin_prefetch(number.data());
    }
  }

 private:
  // A slot: the tag (hash bits, checked before the number's bytes) above
  // row + 1; 0 is empty.
  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  static size_t RowOf(uint64_t slot) { return static_cast<size_t>(slot & 0xffffffffu) - 1; }

  void Enter(uint32_t m, std::string_view number, uint64_t hash) {
    const uint32_t tag = TagOf(hash);
    const uint64_t mine = static_cast<uint64_t>(tag) << 32 | (m + 1);
    for (size_t i = hash & mask_;;) {
      std::atomic_ref<uint64_t> slot(slots_[i]);
      uint64_t seen = slot.load(std::memory_order_relaxed);
      if (seen == 0) {
        if (slot.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) return;
        continue;  // taken meanwhile: look at it again
      }
      if (static_cast<uint32_t>(seen >> 32) == tag && number_of_(RowOf(seen)) == number) {
        // The same number: the smaller row stays.
        while (RowOf(seen) > m &&
               !slot.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) {
        }
        return;
      }
      i = (i + 1) & mask_;
    }
  }

  NumberOf number_of_;
  size_t mask_ = 0;
  std::unique_ptr<uint64_t[]> slots_;
};

// Writes the records numbered `records` of raw, in that order, as the
// whole content of path: over the old bytes, then cut where the records
// end (after a failed read or write, where the last good write ended).
// The records are read again from the raw file, piece by piece in list
// order; the list follows the file nearly everywhere, so the reads are
// few and large.
Status WriteMaster(FileSystem* fs, const std::string& path, RecordFileReader* raw,
                   std::span<const int32_t> records) {
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kReadWrite, &file);
  if (!s.ok()) return s;
  const size_t length = raw->record_length();
  uint64_t offset = 0;
  const Status read = raw->Gather(records, 1, [&](int, size_t k, std::string_view piece) {
    if (!s.ok()) return;
    s = file->WriteAt(static_cast<uint64_t>(k) * length, piece);
    if (s.ok()) offset = static_cast<uint64_t>(k) * length + piece.size();
  });
  if (s.ok()) s = read;
  return CutAndClose(file.get(), offset, s);
}

}  // namespace

size_t FemaleLineEntrySize(const FemaleLineEntry& entry) {
  size_t size = kEmptyLine.size();
  for (std::string_view c : entry.cells) size += c.size();
  return size;
}

char* FormatFemaleLineEntry(const FemaleLineEntry& entry, char* out) {
  // Six quoted items, five commas, CR LF.
  char* p = out;
  for (int c = 0; c < kFemaleLineColumns; ++c) {
    if (c > 0) *p++ = ',';
    *p++ = '"';
    const std::string_view cell = entry.cells[c];
    if (!cell.empty()) std::memcpy(p, cell.data(), cell.size());  // an empty cell may be null
    p += cell.size();
    *p++ = '"';
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

void AppendFemaleLineEntry(const FemaleLineEntry& entry, std::string* out) {
  const size_t at = out->size();
  out->resize(at + FemaleLineEntrySize(entry));
  FormatFemaleLineEntry(entry, out->data() + at);
}

// ---- FemaleLineColumns

bool FemaleLineColumns::Fits(std::string_view record) { return record.size() >= kFullRecordSize; }

bool FemaleLineColumns::Reset(size_t slots) {
  return bytes_.Reset(std::max<size_t>(slots, 1) * kStride);
}

void FemaleLineColumns::Put(size_t s, const char* record) {
  char* out = bytes_.data() + s * kStride;
  for (int c = 0; c < kFemaleLineColumns; ++c) {
    std::memcpy(out + kPackedAt[c], record + kColumnFields[c].offset,
                static_cast<size_t>(kColumnFields[c].width));
  }
}

// ---- FemaleLineTable

FemaleLineTable::FemaleLineTable(const std::vector<std::string_view>& mares)
    : row_count_(static_cast<int32_t>(mares.size())) {
  const size_t rows = mares.size();
  bool all_fit = true;
  for (std::string_view r : mares) all_fit = all_fit && FemaleLineColumns::Fits(r);
  if (all_fit && own_columns_.Reset(rows)) {
    slots_.resize(rows);
    ForSlices(rows, [&](size_t begin, size_t end) {
      for (size_t m = begin; m < end; ++m) {
        own_columns_.Put(m, mares[m].data());
        slots_[m] = static_cast<int32_t>(m);
      }
    });
    columns_ = &own_columns_;
  } else {
    mares_ = mares;
  }
  if (columns_ != nullptr) {
    BuildFromColumns();
  } else {
    Build([&](size_t m) { return FieldBytes(mares_[m], hn::kBreedingNumber); },
          [&](size_t m) { return FieldBytes(mares_[m], hn::kDamBreedingNumber); });
  }
}

FemaleLineTable::FemaleLineTable(const FemaleLineColumns& columns, std::vector<int32_t> slots)
    : row_count_(static_cast<int32_t>(slots.size())), columns_(&columns), slots_(std::move(slots)) {
  BuildFromColumns();
}

void FemaleLineTable::BuildFromColumns() {
  Build(
      [this](size_t m) {
        return std::string_view(SlotOf(static_cast<int32_t>(m)),
                                static_cast<size_t>(hn::kBreedingNumber.width));
      },
      [this](size_t m) {
        return std::string_view(SlotOf(static_cast<int32_t>(m)) + kPackedDamAt, kDamWidth);
      });
}

template <typename NumberOf, typename DamOf>
void FemaleLineTable::Build(NumberOf own_of, DamOf dam_of) {
  // The index is built once instead of a search of all rows per level: the
  // first row bearing a number is the one the search would stop at.
  const size_t rows = static_cast<size_t>(row_count_);
  dam_row_.reset(new int32_t[std::max<size_t>(rows, 1)]);
  const FirstRowIndex<NumberOf> first_row(rows, own_of);
  ForSlices(rows, [&](size_t begin, size_t end) {
    // The lookups land at random slots: each dam number is hashed a few
    // rows ahead and its first slot fetched meanwhile, the number of the
    // row there a little later.
    constexpr size_t kAhead = 32;
    uint64_t ahead[kAhead];
    for (size_t m = begin; m < std::min(end, begin + kAhead); ++m) {
      ahead[m % kAhead] = HashOf(dam_of(m));
      first_row.Prefetch(ahead[m % kAhead]);
    }
    for (size_t m = begin; m < end; ++m) {
      const uint64_t hash = ahead[m % kAhead];
      if (m + kAhead / 2 < end) first_row.PrefetchNumber(ahead[(m + kAhead / 2) % kAhead]);
      if (m + kAhead < end) {
        ahead[m % kAhead] = HashOf(dam_of(m + kAhead));
        first_row.Prefetch(ahead[m % kAhead]);
      }
      dam_row_[m] = first_row.Find(dam_of(m), hash);
    }
  });
}

FemaleLineEntry FemaleLineTable::OwnEntry(int32_t m) const {
  FemaleLineEntry e;
  if (columns_ != nullptr) {
    const char* slot = SlotOf(m);
    for (int c = 0; c < kFemaleLineColumns; ++c) {
      e.cells[c] =
          std::string_view(slot + kPackedAt[c], static_cast<size_t>(kColumnFields[c].width));
    }
    return e;
  }
  const std::string_view r = mares_[static_cast<size_t>(m)];
  for (int c = 0; c < kFemaleLineColumns; ++c) e.cells[c] = FieldBytes(r, kColumnFields[c]);
  return e;
}

FemaleLineEntry FemaleLineTable::NumberEntry(int32_t m) const {
  FemaleLineEntry e;
  e.cells[0] = columns_ != nullptr
                   ? std::string_view(SlotOf(m) + kPackedDamAt, kDamWidth)
                   : FieldBytes(mares_[static_cast<size_t>(m)], kColumnFields[kDamColumn]);
  return e;
}

void FemaleLineTable::Chain(int32_t m, std::array<int32_t, kFemaleLineLevels>* rows) const {
  rows->fill(-1);
  (*rows)[0] = m;
  for (int level = 1; level <= kLastLookedUpLevel; ++level) {
    const int32_t found = dam_row_[static_cast<size_t>((*rows)[level - 1])];
    if (found < 0) break;
    (*rows)[level] = found;
  }
}

FemaleLineEntry FemaleLineTable::EntryOf(const std::array<int32_t, kFemaleLineLevels>& rows,
                                         int level) const {
  // Found (level 0 is the mare herself): the row's own columns; column 0 is
  // the number looked up, byte for byte. The first level not found, or
  // level 12: its number alone.
  if (rows[level] >= 0) return OwnEntry(rows[level]);
  if (rows[level - 1] >= 0) return NumberEntry(rows[level - 1]);
  return FemaleLineEntry();
}

FemaleLineEntry FemaleLineTable::Entry(int32_t m, int level) const {
  std::array<int32_t, kFemaleLineLevels> rows;
  Chain(m, &rows);
  return EntryOf(rows, level);
}

void FemaleLineTable::AppendRowLines(int32_t m, std::string* out) const {
  std::array<int32_t, kFemaleLineLevels> rows;
  Chain(m, &rows);
  for (int level = 0; level < kFemaleLineLevels; ++level) {
    AppendFemaleLineEntry(EntryOf(rows, level), out);
  }
}

size_t FemaleLineTable::max_row_size() { return kFemaleLineLevels * kFullLineSize; }

char* FemaleLineTable::FormatRows(int32_t begin, int32_t end, char* out) const {
  // The same lines as AppendRowLines, walked along the chain: the six
  // columns for the levels found, the number alone for the first level not
  // found (or level 12), then empty lines.
  char* p = out;
  if (columns_ == nullptr) {
    for (int32_t m = begin; m < end; ++m) {
      int found = 0;
      int32_t last = m;
      for (int32_t r = m;;) {
        last = r;
        p = FormatRecordLine(mares_[static_cast<size_t>(r)], p);
        if (++found > kLastLookedUpLevel) break;
        r = dam_row_[static_cast<size_t>(r)];
        if (r < 0) break;
      }
      p = FormatFemaleLineEntry(NumberEntry(last), p);
      p = FormatEmptyLines(kFemaleLineLevels - 1 - found, p);
    }
    return p;
  }
  // The chains of a batch of rows are followed level by level, all rows of
  // the batch at once: the lookups of one level do not wait for each
  // other, and the slots they find are fetched while the others are looked
  // up. The lines are then copied from the cache.
  constexpr int kBatch = 128;
  const char* slots[kBatch][kFemaleLineLevels - 1];
  int32_t row[kBatch];
  int found[kBatch];
  for (int32_t b = begin; b < end; b += kBatch) {
    const int count = static_cast<int>(std::min<int32_t>(kBatch, end - b));
    for (int j = 0; j < count; ++j) {
      row[j] = b + j;
      slots[j][0] = SlotOf(b + j);
      PrefetchSlot(slots[j][0]);
      found[j] = 1;
    }
    for (int level = 1; level <= kLastLookedUpLevel; ++level) {
      for (int j = 0; j < count; ++j) {
        if (found[j] != level) continue;
        const int32_t r = dam_row_[static_cast<size_t>(row[j])];
        if (r < 0) continue;
        row[j] = r;
        slots[j][level] = SlotOf(r);
        PrefetchSlot(slots[j][level]);
        found[j] = level + 1;
      }
    }
    for (int j = 0; j < count; ++j) {
      for (int level = 0; level < found[j]; ++level) p = FormatPackedLine(slots[j][level], p);
      p = FormatNumberLine(slots[j][found[j] - 1] + kPackedDamAt, kDamWidth, p);
      p = FormatEmptyLines(kFemaleLineLevels - 1 - found[j], p);
    }
  }
  return p;
}

Status WriteFemaleLineFile(FileSystem* fs, const std::string& path, const FemaleLineTable& table,
                           int threads) {
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kReadWrite, &file);
  if (!s.ok()) return s;
  // Each worker formats a slice of rows into a buffer of its own and, when
  // the slices before it are written, writes it itself: the kernel copies
  // the bytes from the cache of the core that just formatted them, far
  // faster than from another core's. The slices are handed out in order
  // and written in turn; a worker waits for its turn without sleeping (a
  // wake-up would cost more than the wait), and meanwhile the others format
  // the slices after it. After a failed write nothing more is written: the
  // file ends short rather than with a hole.
  const int32_t rows = table.row_count();
  const size_t slices = (static_cast<size_t>(rows) + kRowsPerSlice - 1) / kRowsPerSlice;
  const int workers = StepWorkerCount(threads > 0 ? threads : DefaultFemaleLineWorkers(), slices);
  std::atomic<size_t> next{0};       // the next slice to format
  std::atomic<size_t> turn{0};       // the slice whose turn it is to be written
  std::atomic<bool> stopped{false};  // a write failed: nothing more to format
  // Owned by the worker whose turn it is:
  uint64_t offset = 0;  // where the next slice goes
  Status failed;        // the first failed write
  auto work = [&] {
    std::unique_ptr<char[]> buffer;
    for (size_t i; (i = next.fetch_add(1)) < slices;) {
      const int32_t begin = static_cast<int32_t>(i * kRowsPerSlice);
      const int32_t end = std::min(rows, begin + kRowsPerSlice);
      size_t size = 0;
      if (!stopped.load()) {
        if (!buffer) buffer.reset(new char[kRowsPerSlice * FemaleLineTable::max_row_size()]);
        size = static_cast<size_t>(table.FormatRows(begin, end, buffer.get()) - buffer.get());
      }
      for (int spins = 0; turn.load(std::memory_order_acquire) != i; ++spins) {
        if (spins > 1000) std::this_thread::yield();
      }
      if (failed.ok()) {
        failed = file->WriteAt(offset, std::string_view(buffer.get(), size));
        if (failed.ok()) {
          offset += size;
        } else {
          stopped = true;
        }
      }
      turn.store(i + 1, std::memory_order_release);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(workers - 1));
  for (int w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return CutAndClose(file.get(), offset, failed);
}

// ---- The step

namespace {

// What the cleaning walk needs of a raw record, taken while it streams by.
enum : uint8_t {
  kKeptCategory = 1,  // data category "1" or "2"
  kMare = 2,          // sex code "2"
};

uint8_t KindOf(const char* record) {
  const char category = record[header::kDataCategory.offset];
  static_assert(header::kDataCategory.width == 1 && hn::kSexCode.width == 1);
  return static_cast<uint8_t>((category == '1' || category == '2' ? kKeptCategory : 0) |
                              (record[hn::kSexCode.offset] == '2' ? kMare : 0));
}

}  // namespace

StepResult BreedingHorseStep(const StepContext& ctx, int32_t* record_count) {
  const DataDir& dir = *ctx.dir;
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {}, &ok);
  if (!ok) return check;
  FileSystem* fs = dir.fs();
  StepFailures failures;

  // Phase 1: the master. The raw file streams by once for what the
  // cleaning and the female lines need of each record: its number, whether
  // its category passes and it is a mare, and a mare's six columns (packed
  // into the slot of her record number). The master's records are read
  // again when it is written. A raw file that cannot be read counts as
  // empty: the master and the female lines are then written empty.
  const std::string master_path = dir.Path(kBreedingHorseMasterPath);
  const size_t length = static_cast<size_t>(kBreedingHorseRecordLength);
  std::unique_ptr<RecordFileReader> raw;
  failures.Note(RecordFileReader::Open(fs, dir.Path(kRawBreedingHorsePath), length, &raw));
  int32_t n =
      raw == nullptr ? 0 : static_cast<int32_t>(std::min<int64_t>(raw->count(), INT32_MAX - 1));
  *record_count = n;
  KeyArray keys(static_cast<size_t>(hn::kBreedingNumber.width), n);
  std::unique_ptr<uint8_t[]> kinds(new uint8_t[static_cast<size_t>(n) + 1]);
  FemaleLineColumns columns;
  if (!columns.Reset(static_cast<size_t>(n) + 1)) throw std::bad_alloc();
  if (n > 0) {
    const Status scanned = raw->Scan(0, [&](int, int64_t first, std::string_view records) {
      const char* record = records.data();
      const int64_t last =
          std::min<int64_t>(n, first + static_cast<int64_t>(records.size() / length) - 1);
      for (int64_t i = first; i <= last; ++i, record += length) {
        std::memcpy(keys.mutable_key(static_cast<int32_t>(i)), record + hn::kBreedingNumber.offset,
                    static_cast<size_t>(hn::kBreedingNumber.width));
        const uint8_t kind = KindOf(record);
        kinds[static_cast<size_t>(i)] = kind;
        if (kind == (kKeptCategory | kMare)) columns.Put(static_cast<size_t>(i), record);
      }
    });
    if (!failures.Note(scanned)) {
      n = 0;
      keys = KeyArray(static_cast<size_t>(hn::kBreedingNumber.width), 0);
    }
  }
  *record_count = n;
  SortKeysAscending(&keys, 1, n, UsableCpus());
  // The cleaning walk (KeepOnePerKey, first record of each run: the record
  // at each position whose key differs from the one before), kept in
  // memory: phase 2 reads the master in record order. The positions are
  // walked in slices on several threads, and the master's and the mares'
  // places of each slice follow from the counts of the slices before it.
  const size_t positions = static_cast<size_t>(n);
  constexpr size_t kPositionsPerSlice = 16384;
  const size_t slices = (positions + kPositionsPerSlice - 1) / kPositionsPerSlice;
  enum : uint8_t { kDropped, kKept, kKeptMare };  // kDropped also: not the first of its run
  std::unique_ptr<uint8_t[]> kind(new uint8_t[std::max<size_t>(positions, 1)]);
  std::vector<size_t> kept_before(slices + 1, 0);
  std::vector<size_t> mares_before(slices + 1, 0);
  auto record_at = [&](size_t k) { return keys.record_number(static_cast<int32_t>(k + 1)); };
  ForSlices(positions, kPositionsPerSlice, [&](size_t slice, size_t begin, size_t end) {
    size_t kept = 0;
    size_t mares = 0;
    for (size_t k = begin; k < end; ++k) {
      if (k + kFetchAhead < end)
        __builtin_prefetch(&kinds[static_cast<size_t>(record_at(k + kFetchAhead))]);
      const int32_t p = static_cast<int32_t>(k + 1);
      if (p > 1 && keys.key(p - 1) == keys.key(p)) {
        kind[k] = kDropped;
        continue;
      }
      const uint8_t of = kinds[static_cast<size_t>(record_at(k))];
      kind[k] = (of & kKeptCategory) == 0 ? kDropped : (of & kMare) != 0 ? kKeptMare : kKept;
      kept += kind[k] != kDropped;
      mares += kind[k] == kKeptMare;
    }
    kept_before[slice + 1] = kept;
    mares_before[slice + 1] = mares;
  });
  for (size_t i = 0; i < slices; ++i) {
    kept_before[i + 1] += kept_before[i];
    mares_before[i + 1] += mares_before[i];
  }
  const size_t kept_count = kept_before[slices];
  std::unique_ptr<int32_t[]> master(new int32_t[std::max<size_t>(kept_count, 1)]);
  std::vector<int32_t> mares(mares_before[slices]);  // phase 2's rows: their slots
  ForSlices(positions, kPositionsPerSlice, [&](size_t slice, size_t begin, size_t end) {
    size_t at = kept_before[slice];
    size_t mare_at = mares_before[slice];
    for (size_t k = begin; k < end; ++k) {
      if (kind[k] == kDropped) continue;
      master[at++] = record_at(k);
      if (kind[k] == kKeptMare) mares[mare_at++] = record_at(k);
    }
  });
  const int32_t master_count = static_cast<int32_t>(kept_count);
  *record_count = master_count;

  // The master file is written while the female lines are built; a master
  // that cannot be written still leaves the female lines to build.
  Status master_status;
  std::thread master_writer([&] {
    if (raw != nullptr) {
      master_status = WriteMaster(fs, master_path, raw.get(),
                                  std::span<const int32_t>(master.get(), kept_count));
    } else {
      // No raw file to read: the master is emptied.
      std::unique_ptr<File> file;
      master_status = fs->Open(master_path, OpenMode::kReadWrite, &file);
      if (master_status.ok()) master_status = CutAndClose(file.get(), 0, Status::OK());
    }
  });

  // Phases 3 and 4: the lines and the file.
  const FemaleLineTable table(columns, std::move(mares));
  const Status fl_status = WriteFemaleLineFile(fs, dir.Path(kFemaleLinePath), table);
  master_writer.join();
  failures.Note(master_status);
  failures.Note(fl_status);
  if (raw != nullptr) failures.Note(raw->Close());

  return FinishStep(failures,
                    CompletionText(kLabel, master_count) + " " + std::to_string(table.row_count()));
}

}  // namespace orvan
