#include "setup/breeding_horses.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/cpus.h"
#include "common/record_file.h"
#include "common/sort_keys.h"
#include "common/text_file.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"
#include "setup/step_threads.h"

namespace orvan {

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

// Rows per slice of work (a slice of the female-line file is about a MiB,
// one write), and slices per worker that may be formatted ahead of the
// writing.
constexpr int32_t kRowsPerSlice = 1024;
constexpr int kSlicesPerWorker = 2;

// Rows per slice of the passes that build the female-line table.
constexpr size_t kRowsPerPass = 4096;

// The master is written a MiB at a time.
constexpr size_t kWriteBytes = 1 << 20;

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
constexpr size_t kFirstColumnByte = [] {
  size_t first = static_cast<size_t>(kColumnFields[0].offset);
  for (StoredField f : kColumnFields) first = std::min(first, static_cast<size_t>(f.offset));
  return first;
}();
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

// The lines of the rows lie this far apart, on whole cache lines.
constexpr size_t kLineStride = (kFullLineSize + 63) & ~size_t{63};
// Where a line holds its last cell, the dam's number.
constexpr size_t kDamInLine =
    kFullLineSize - 3 - static_cast<size_t>(kColumnFields[kDamColumn].width);

// FormatFemaleLineEntry of a record's six columns, with the widths known
// at compile time when the record is whole: the file has millions of these.
template <size_t... C>
char* FormatFullLine(const char* record, char* p, std::index_sequence<C...>) {
  auto cell = [&](size_t c, const char* field, size_t width) {
    if (c > 0) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, field, width);
    p += width;
    *p++ = '"';
  };
  (cell(C, record + kColumnFields[C].offset, static_cast<size_t>(kColumnFields[C].width)), ...);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// The line of a found level: the record's six columns.
char* FormatRecordLine(std::string_view record, char* p) {
  if (record.size() >= kFullRecordSize) {
    return FormatFullLine(record.data(), p, std::make_index_sequence<kFemaleLineColumns>());
  }
  FemaleLineEntry e;
  for (int c = 0; c < kFemaleLineColumns; ++c) e.cells[c] = FieldBytes(record, kColumnFields[c]);
  return FormatFemaleLineEntry(e, p);
}

// Records used this many items ahead are fetched into the cache while the
// current one is worked on: the lookups into the raw file are random.
constexpr size_t kFetchAhead = 16;

// Starts fetching bytes [from, to) of v (as far as v reaches) into the cache.
void Prefetch(std::string_view v, size_t from, size_t to) {
  to = std::min(to, v.size());
  if (from >= to) return;
  for (size_t at = from & ~size_t{63}; at < to; at += 64) __builtin_prefetch(v.data() + at);
  __builtin_prefetch(v.data() + to - 1);
}

bool IsMare(std::string_view record) { return FieldBytes(record, hn::kSexCode) == "2"; }

bool KeptCategory(std::string_view record) {
  std::string_view c = FieldBytes(record, header::kDataCategory);
  return c == "1" || c == "2";
}

// A breeding number copied out of its record: the lookups then run over a
// few compact arrays instead of records scattered over the raw file.
struct NumberKey {
  static constexpr size_t kWidth = static_cast<size_t>(hn::kBreedingNumber.width);
  char bytes[kWidth];
  uint8_t length;  // FieldBytes of a kWidth field: at most kWidth

  static NumberKey Of(std::string_view number) {
    NumberKey k;
    k.length = static_cast<uint8_t>(std::min(number.size(), kWidth));
    if (k.length > 0) std::memcpy(k.bytes, number.data(), k.length);
    return k;
  }
  std::string_view view() const { return std::string_view(bytes, length); }
};
static_assert(hn::kBreedingNumber.width == hn::kDamBreedingNumber.width);

uint64_t HashOf(std::string_view number) { return std::hash<std::string_view>()(number); }

// Breeding number -> first row bearing it: open addressing over row
// numbers, filled in row order so a number already present keeps its row.
// The numbers are split by hash into parts that are filled at the same
// time, each one in row order and small enough to stay in a core's cache.
class FirstRowIndex {
 public:
  static constexpr size_t kParts = 16;
  static size_t PartOf(uint64_t hash) { return static_cast<size_t>(hash >> 60); }

  // hashes[j] is HashOf(numbers[j].view()); by_part[part_begin[p] ..
  // part_begin[p + 1]) are the rows of part p, in row order.
  FirstRowIndex(const NumberKey* numbers, const uint64_t* hashes, const int32_t* by_part,
                const std::array<size_t, kParts + 1>& part_begin)
      : numbers_(numbers) {
    RunStepWorkers(StepContext(), kParts, StepWorkerCount(UsableCpus(), kParts),
                   [&](int, size_t p) {
                     Part& part = parts_[p];
                     const size_t count = part_begin[p + 1] - part_begin[p];
                     size_t capacity = 16;
                     while (capacity < count * 2) capacity <<= 1;
                     part.mask = capacity - 1;
                     part.slots.assign(capacity, Slot{-1, 0});
                     for (size_t k = part_begin[p]; k < part_begin[p + 1]; ++k) {
                       const size_t j = static_cast<size_t>(by_part[k]);
                       Slot* slot = Probe(numbers[j].view(), hashes[j]);
                       if (slot->row < 0) *slot = Slot{static_cast<int32_t>(j), TagOf(hashes[j])};
                     }
                   });
  }

  // hash is HashOf(number).
  int32_t Find(std::string_view number, uint64_t hash) const { return Probe(number, hash)->row; }
  // Starts fetching the first slot a lookup of hash reads.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(FirstSlot(hash)); }
  // Once that slot is at hand: starts fetching the number of its row.
  void PrefetchNumber(uint64_t hash) const {
    const int32_t row = FirstSlot(hash)->row;
    if (row >= 0) __builtin_prefetch(&numbers_[static_cast<size_t>(row)]);
  }

 private:
  struct Slot {
    int32_t row;   // -1: empty
    uint32_t tag;  // hash bits of the row's number, checked before its bytes
  };
  struct Part {
    size_t mask = 0;
    std::vector<Slot> slots;
  };

  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 20); }

  const Slot* FirstSlot(uint64_t hash) const {
    const Part& part = parts_[PartOf(hash)];
    return &part.slots[static_cast<size_t>(hash) & part.mask];
  }

  // The slot holding number's row, or the empty slot where it would go.
  Slot* Probe(std::string_view number, uint64_t hash) const {
    const Part& part = parts_[PartOf(hash)];
    const uint32_t tag = TagOf(hash);
    size_t i = static_cast<size_t>(hash) & part.mask;
    for (;;) {
      const Slot& s = part.slots[i];
      if (s.row < 0 || (s.tag == tag && numbers_[static_cast<size_t>(s.row)].view() == number)) {
        return const_cast<Slot*>(&s);
      }
      i = (i + 1) & part.mask;
    }
  }

  const NumberKey* numbers_;
  std::array<Part, kParts> parts_;
};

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

// Writes the records numbered `records` of raw, in that order, as the
// whole content of path: over the old bytes, then cut where the records end.
Status WriteMaster(FileSystem* fs, const std::string& path, const RecordFileView& raw,
                   const int32_t* records, size_t count) {
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kReadWrite, &file);
  if (!s.ok()) return s;
  const size_t length = raw.record_length();
  const size_t per_write = std::max<size_t>(1, kWriteBytes / std::max<size_t>(length, 1));
  std::unique_ptr<char[]> buffer(new char[per_write * length]);
  uint64_t offset = 0;
  for (size_t k = 0; k < count && s.ok(); k += per_write) {
    const size_t end = std::min(count, k + per_write);
    char* p = buffer.get();
    // The records lie all over the raw file: each one is fetched a few
    // records ahead of its copy.
    for (size_t j = k; j < end; ++j) {
      if (j + kFetchAhead < count) Prefetch(raw.record(records[j + kFetchAhead]), 0, length);
      std::memcpy(p, raw.record(records[j]).data(), length);
      p += length;
    }
    const size_t size = static_cast<size_t>(p - buffer.get());
    s = file->WriteAt(offset, std::string_view(buffer.get(), size));
    if (s.ok()) offset += size;
  }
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

// ---- FemaleLineTable

FemaleLineTable::FemaleLineTable(const std::vector<std::string_view>& mares)
    : row_count_(static_cast<int32_t>(mares.size())) {
  Build([&](size_t m) { return mares[m]; });
}

FemaleLineTable::FemaleLineTable(const RecordFileView& raw,
                                 const std::vector<int32_t>& record_numbers)
    : row_count_(static_cast<int32_t>(record_numbers.size())) {
  Build([&](size_t m) { return raw.record(record_numbers[m]); });
}

template <typename RowAt>
void FemaleLineTable::Build(RowAt row_at) {
  // The index is built once instead of a search of all rows per level: the
  // first row bearing a number is the one the search would stop at. The
  // arrays are left uninitialised and filled by the threads that use them,
  // so that their pages are not faulted in one after another.
  const size_t rows = static_cast<size_t>(row_count_);
  const size_t allocated = std::max<size_t>(rows, 1);
  mares_.reset(new Row[allocated]);
  dam_row_.reset(new int32_t[allocated]);
  std::unique_ptr<NumberKey[]> own(new NumberKey[allocated]);
  std::unique_ptr<uint64_t[]> hashes(new uint64_t[allocated]);
  std::unique_ptr<uint8_t[]> part_of(new uint8_t[allocated]);
  const bool lined = rows > 0 && lines_.Reset(rows * kLineStride);
  std::atomic<bool> all_full{true};
  constexpr size_t kParts = FirstRowIndex::kParts;
  const size_t slices = (rows + kRowsPerPass - 1) / kRowsPerPass;
  std::vector<std::array<size_t, kParts>> in_part(slices);  // rows of each part per slice
  ForSlices(rows, kRowsPerPass, [&](size_t slice, size_t begin, size_t end) {
    std::array<size_t, kParts> counts{};
    bool full = true;
    for (size_t m = begin; m < end; ++m) {
      if (m + kFetchAhead < end)
        Prefetch(row_at(m + kFetchAhead), kFirstColumnByte, kFullRecordSize);
      const std::string_view r = row_at(m);
      mares_[m] = Row{r.data(), r.size()};
      if (r.size() < kFullRecordSize) {
        full = false;
      } else if (lined) {
        FormatFullLine(r.data(), lines_.data() + m * kLineStride,
                       std::make_index_sequence<kFemaleLineColumns>());
      }
      own[m] = NumberKey::Of(FieldBytes(r, hn::kBreedingNumber));
      hashes[m] = HashOf(own[m].view());
      part_of[m] = static_cast<uint8_t>(FirstRowIndex::PartOf(hashes[m]));
      ++counts[part_of[m]];
    }
    in_part[slice] = counts;
    if (!full) all_full = false;
  });
  if (!all_full) lines_.Clear();
  // The rows grouped by part, part by part and slice by slice, so that each
  // part's rows stay in row order and each part is filled from its own rows.
  std::array<size_t, kParts + 1> part_begin;
  std::vector<std::array<size_t, kParts>> place(slices);
  size_t at = 0;
  for (size_t p = 0; p < kParts; ++p) {
    part_begin[p] = at;
    for (size_t slice = 0; slice < slices; ++slice) {
      place[slice][p] = at;
      at += in_part[slice][p];
    }
  }
  part_begin[kParts] = at;
  std::unique_ptr<int32_t[]> by_part(new int32_t[allocated]);
  ForSlices(rows, kRowsPerPass, [&](size_t slice, size_t begin, size_t end) {
    std::array<size_t, kParts> next = place[slice];
    for (size_t m = begin; m < end; ++m) by_part[next[part_of[m]]++] = static_cast<int32_t>(m);
  });
  const FirstRowIndex first_row(own.get(), hashes.get(), by_part.get(), part_begin);
  auto dam_of = [&](size_t m) { return FieldBytes(mares_[m].view(), hn::kDamBreedingNumber); };
  ForSlices(rows, [&](size_t begin, size_t end) {
    // The lookups land at random slots: each dam number is hashed a few
    // rows ahead and its first slot fetched meanwhile, its record further
    // ahead still.
    constexpr size_t kAhead = 16;
    uint64_t ahead[kAhead];
    for (size_t m = begin; m < std::min(end, begin + kAhead); ++m) {
      ahead[m % kAhead] = HashOf(dam_of(m));
      first_row.Prefetch(ahead[m % kAhead]);
    }
    for (size_t m = begin; m < end; ++m) {
      const uint64_t hash = ahead[m % kAhead];
      if (m + kAhead / 2 < end) first_row.PrefetchNumber(ahead[(m + kAhead / 2) % kAhead]);
      if (m + 2 * kAhead < end) {
        Prefetch(mares_[m + 2 * kAhead].view(), hn::kDamBreedingNumber.offset,
                 hn::kDamBreedingNumber.offset + 1);
      }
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
  const std::string_view r = mares_[static_cast<size_t>(m)].view();
  for (int c = 0; c < kFemaleLineColumns; ++c) e.cells[c] = FieldBytes(r, kColumnFields[c]);
  return e;
}

FemaleLineEntry FemaleLineTable::NumberEntry(int32_t m) const {
  FemaleLineEntry e;
  e.cells[0] = FieldBytes(mares_[static_cast<size_t>(m)].view(), kColumnFields[kDamColumn]);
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

char* FemaleLineTable::FormatRowLines(int32_t m, char* out) const {
  // The same lines as AppendRowLines, walked along the chain: the six
  // columns for the levels found, the number alone for the first level not
  // found (or level 12), then empty lines. The records of the chain lie all
  // over the raw file: they are fetched together before they are copied.
  std::array<int32_t, kFemaleLineLevels> chain;
  int found = 0;
  if (!lines_.empty()) {
    for (int32_t r = m;;) {
      chain[found++] = r;
      const char* line = lines_.data() + static_cast<size_t>(r) * kLineStride;
      __builtin_prefetch(line);
      __builtin_prefetch(line + kFullLineSize - 1);
      if (found > kLastLookedUpLevel) break;
      r = dam_row_[static_cast<size_t>(r)];
      if (r < 0) break;
    }
    char* p = out;
    for (int level = 0; level < found; ++level) {
      std::memcpy(p, lines_.data() + static_cast<size_t>(chain[level]) * kLineStride,
                  kFullLineSize);
      p += kFullLineSize;
    }
    FemaleLineEntry number;
    number.cells[0] = std::string_view(
        lines_.data() + static_cast<size_t>(chain[found - 1]) * kLineStride + kDamInLine,
        static_cast<size_t>(kColumnFields[kDamColumn].width));
    p = FormatFemaleLineEntry(number, p);
    for (int level = found + 1; level < kFemaleLineLevels; ++level) {
      std::memcpy(p, kEmptyLine.data(), kEmptyLine.size());
      p += kEmptyLine.size();
    }
    return p;
  }
  for (int32_t r = m;;) {
    chain[found++] = r;
    const std::string_view record = mares_[static_cast<size_t>(r)].view();
    Prefetch(record, kFirstColumnByte, kFullRecordSize);
    if (found > kLastLookedUpLevel) break;
    r = dam_row_[static_cast<size_t>(r)];
    if (r < 0) break;
  }
  char* p = out;
  for (int level = 0; level < found; ++level) {
    p = FormatRecordLine(mares_[static_cast<size_t>(chain[level])].view(), p);
  }
  p = FormatFemaleLineEntry(NumberEntry(chain[found - 1]), p);
  for (int level = found + 1; level < kFemaleLineLevels; ++level) {
    std::memcpy(p, kEmptyLine.data(), kEmptyLine.size());
    p += kEmptyLine.size();
  }
  return p;
}

Status WriteFemaleLineFile(FileSystem* fs, const std::string& path, const FemaleLineTable& table,
                           int threads) {
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kReadWrite, &file);
  if (!s.ok()) return s;
  // Workers format slices of rows into a ring of buffers; this thread
  // writes them in row order, one large write each, as they are done. A
  // worker takes a slice only when its buffer has been written, so only the
  // ring is in memory, never the whole file. After a failed write nothing
  // more is written: the file ends short rather than with a hole.
  const int32_t rows = table.row_count();
  const size_t slices = (static_cast<size_t>(rows) + kRowsPerSlice - 1) / kRowsPerSlice;
  // One thread of the hardware's is left to the writing.
  const int workers =
      std::max(1, StepWorkerCount(threads > 0 ? threads : UsableCpus(), slices + 1) - 1);
  const size_t ring = static_cast<size_t>(workers) * kSlicesPerWorker;
  const size_t capacity = static_cast<size_t>(kRowsPerSlice) * table.max_row_size();
  std::vector<std::unique_ptr<char[]>> buffers(ring);
  std::vector<size_t> sizes(slices, 0);
  std::vector<char> done(slices, 0);
  std::mutex mu;
  std::condition_variable space;  // a buffer of the ring has been written
  std::condition_variable ready;  // a slice has been formatted
  size_t next = 0;                // the next slice to format
  size_t written = 0;             // slices written
  bool stop = false;
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      space.wait(lock, [&] { return stop || next >= slices || next < written + ring; });
      if (stop || next >= slices) return;
      const size_t i = next++;
      lock.unlock();
      std::unique_ptr<char[]>& buffer = buffers[i % ring];
      if (!buffer) buffer.reset(new char[capacity]);
      const int32_t begin = static_cast<int32_t>(i * kRowsPerSlice);
      const int32_t end = std::min(rows, begin + kRowsPerSlice);
      char* p = buffer.get();
      for (int32_t m = begin; m < end; ++m) p = table.FormatRowLines(m, p);
      lock.lock();
      sizes[i] = static_cast<size_t>(p - buffer.get());
      done[i] = 1;
      ready.notify_one();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(workers));
  for (int w = 0; w < workers; ++w) pool.emplace_back(work);
  uint64_t offset = 0;
  for (size_t i = 0; i < slices && s.ok(); ++i) {
    size_t size = 0;
    {
      std::unique_lock<std::mutex> lock(mu);
      ready.wait(lock, [&] { return done[i] != 0; });
      size = sizes[i];
    }
    s = file->WriteAt(offset, std::string_view(buffers[i % ring].get(), size));
    if (s.ok()) offset += size;
    std::lock_guard<std::mutex> lock(mu);
    written = i + 1;
    stop = !s.ok();
    if (stop) {
      space.notify_all();
    } else {
      space.notify_one();
    }
  }
  {
    // Workers still waiting for a buffer have nothing left to take.
    std::lock_guard<std::mutex> lock(mu);
    stop = true;
  }
  space.notify_all();
  for (std::thread& t : pool) t.join();
  return CutAndClose(file.get(), offset, s);
}

// ---- The step

StepResult BreedingHorseStep(const StepContext& ctx, int32_t* record_count) {
  const DataDir& dir = *ctx.dir;
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {}, &ok);
  if (!ok) return check;
  FileSystem* fs = dir.fs();
  StepFailures failures;

  // Phase 1: the master. It is written over the old one and cut to size
  // (the same content as deleting and writing it anew, without freeing the
  // old file's pages first).
  const std::string master_path = dir.Path(kBreedingHorseMasterPath);
  RecordFileView raw;
  failures.Note(raw.Load(fs, dir.Path(kRawBreedingHorsePath), kBreedingHorseRecordLength));
  const int32_t n = static_cast<int32_t>(raw.count());
  *record_count = n;
  KeyArray keys(static_cast<size_t>(hn::kBreedingNumber.width), n);
  ForSlices(static_cast<size_t>(n), [&](size_t begin, size_t end) {
    for (size_t i = begin + 1; i <= end; ++i) {
      keys.SetKey(static_cast<int32_t>(i),
                  FieldBytes(raw.record(static_cast<int64_t>(i)), hn::kBreedingNumber));
    }
  });
  SortKeysAscending(&keys, 1, n, UsableCpus());
  // The cleaning walk (KeepOnePerKey, first record of each run: the record
  // at each position whose key differs from the one before), kept in
  // memory: phase 2 reads the master in record order. The chosen records
  // lie all over the raw file, so the positions are walked in slices on
  // several threads, and the master's and the mares' places of each slice
  // follow from the counts of the slices before it.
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
      if (k + kFetchAhead < end) {
        const std::string_view ahead = raw.record(record_at(k + kFetchAhead));
        Prefetch(ahead, header::kDataCategory.offset, header::kDataCategory.offset + 1);
        Prefetch(ahead, hn::kSexCode.offset, hn::kSexCode.offset + 1);
      }
      const int32_t p = static_cast<int32_t>(k + 1);
      if (p > 1 && keys.key(p - 1) == keys.key(p)) {
        kind[k] = kDropped;
        continue;
      }
      const std::string_view record = raw.record(record_at(k));
      kind[k] = !KeptCategory(record) ? kDropped : IsMare(record) ? kKeptMare : kKept;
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
  std::vector<int32_t> mares(mares_before[slices]);  // phase 2's rows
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

  // The master file is written while the female lines are built from the
  // same records in memory; a master that cannot be written still leaves
  // the female lines to build.
  Status master_status;
  std::thread master_writer(
      [&] { master_status = WriteMaster(fs, master_path, raw, master.get(), kept_count); });

  // Phases 3 and 4: the lines and the file.
  const FemaleLineTable table(raw, mares);
  const Status fl_status = WriteFemaleLineFile(fs, dir.Path(kFemaleLinePath), table);
  master_writer.join();
  failures.Note(master_status);
  failures.Note(fl_status);

  return FinishStep(failures,
                    CompletionText(kLabel, master_count) + " " + std::to_string(table.row_count()));
}

}  // namespace orvan
