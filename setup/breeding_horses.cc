#include "setup/breeding_horses.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "common/buffered_writer.h"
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

// Rows per slice of work, and slices per worker that may be formatted ahead
// of the writing: only those are in memory at once, never the whole file.
constexpr int32_t kRowsPerSlice = 2048;
constexpr int kSlicesPerWorker = 2;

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

// Breeding number -> first row bearing it: open addressing over row
// numbers, filled in row order so a number already present keeps its row.
class FirstRowIndex {
 public:
  explicit FirstRowIndex(const std::vector<NumberKey>& numbers) : numbers_(numbers) {
    size_t capacity = 16;
    while (capacity < numbers.size() * 2) capacity <<= 1;
    mask_ = capacity - 1;
    slots_.assign(capacity, -1);
    for (size_t j = 0; j < numbers.size(); ++j) {
      int32_t* slot = Probe(numbers[j].view());
      if (*slot < 0) *slot = static_cast<int32_t>(j);
    }
  }

  int32_t Find(std::string_view number) const { return *Probe(number); }

 private:
  // The slot holding number's row, or the empty slot where it would go.
  int32_t* Probe(std::string_view number) const {
    size_t i = std::hash<std::string_view>()(number) & mask_;
    while (slots_[i] >= 0 && numbers_[static_cast<size_t>(slots_[i])].view() != number) {
      i = (i + 1) & mask_;
    }
    return const_cast<int32_t*>(&slots_[i]);
  }

  const std::vector<NumberKey>& numbers_;
  size_t mask_ = 0;
  std::vector<int32_t> slots_;
};

// Runs fn(begin, end) over [0, n) in slices on the hardware's threads; the
// slices write disjoint parts of their outputs.
template <typename Fn>
void ForSlices(size_t n, Fn fn) {
  const size_t slices = (n + kRowsPerSlice - 1) / kRowsPerSlice;
  RunStepWorkers(StepContext(), slices, StepWorkerCount(0, slices), [&](int, size_t i) {
    fn(i * kRowsPerSlice, std::min(n, (i + 1) * kRowsPerSlice));
  });
}

Status WriteRecords(FileSystem* fs, const std::string& path,
                    const std::vector<std::string_view>& records) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out);
  if (!s.ok()) return s;
  for (std::string_view r : records) out->Write(r);
  return out->Close();
}

}  // namespace

void AppendFemaleLineEntry(const FemaleLineEntry& entry, std::string* out) {
  // Six quoted items, five commas, CR LF; formatted in place since the file
  // has millions of these lines.
  size_t length = 2 * kFemaleLineColumns + (kFemaleLineColumns - 1) + 2;
  for (std::string_view c : entry.cells) length += c.size();
  const size_t at = out->size();
  out->resize(at + length);
  char* p = out->data() + at;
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
}

// ---- FemaleLineTable

FemaleLineTable::FemaleLineTable(std::vector<std::string_view> mares)
    : mares_(std::move(mares)), dam_row_(mares_.size(), -1) {
  // Built once instead of a search of all rows per level: the first row
  // bearing a number is the one the search would stop at.
  const size_t rows = mares_.size();
  std::vector<NumberKey> own(rows);
  std::vector<NumberKey> dam(rows);
  ForSlices(rows, [&](size_t begin, size_t end) {
    for (size_t m = begin; m < end; ++m) {
      own[m] = NumberKey::Of(FieldBytes(mares_[m], hn::kBreedingNumber));
      dam[m] = NumberKey::Of(FieldBytes(mares_[m], hn::kDamBreedingNumber));
    }
  });
  const FirstRowIndex first_row(own);
  ForSlices(rows, [&](size_t begin, size_t end) {
    for (size_t m = begin; m < end; ++m) dam_row_[m] = first_row.Find(dam[m].view());
  });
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
  FemaleLineEntry e;
  if (rows[level] >= 0) {
    // Found (level 0 is the mare herself): the row's own columns; column 0
    // is the number looked up, byte for byte.
    std::string_view r = mares_[static_cast<size_t>(rows[level])];
    for (int c = 0; c < kFemaleLineColumns; ++c) e.cells[c] = FieldBytes(r, kColumnFields[c]);
  } else if (rows[level - 1] >= 0) {
    // The first level not found, or level 12: its number alone.
    e.cells[0] =
        FieldBytes(mares_[static_cast<size_t>(rows[level - 1])], kColumnFields[kDamColumn]);
  }
  return e;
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

Status WriteFemaleLineFile(FileSystem* fs, const std::string& path, const FemaleLineTable& table,
                           int threads) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out);
  if (!s.ok()) return s;
  // Workers format slices of rows; this thread writes them in row order as
  // they are done. A worker takes a slice only when it is less than a
  // window ahead of the writing, so the slices in memory stay few.
  const int32_t rows = table.row_count();
  const size_t slices = (static_cast<size_t>(rows) + kRowsPerSlice - 1) / kRowsPerSlice;
  const int workers = StepWorkerCount(threads, slices);
  const size_t window = static_cast<size_t>(workers) * kSlicesPerWorker;
  std::vector<std::string> text(window);
  std::vector<char> done(slices, 0);
  std::mutex mu;
  std::condition_variable changed;
  size_t next = 0;
  size_t written = 0;
  bool stop = false;
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= slices || next < written + window; });
      if (stop || next >= slices) return;
      const size_t i = next++;
      lock.unlock();
      std::string& t = text[i % window];
      t.clear();
      const int32_t begin = static_cast<int32_t>(i * kRowsPerSlice);
      const int32_t end = std::min(rows, begin + kRowsPerSlice);
      for (int32_t m = begin; m < end; ++m) table.AppendRowLines(m, &t);
      lock.lock();
      done[i] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) pool.emplace_back(work);
  for (size_t i = 0; i < slices; ++i) {
    {
      std::unique_lock<std::mutex> lock(mu);
      changed.wait(lock, [&] { return done[i] != 0; });
    }
    out->Write(text[i % window]);
    std::lock_guard<std::mutex> lock(mu);
    written = i + 1;
    // After a failed write the rest would be dropped anyway.
    if (!out->status().ok()) stop = true;
    changed.notify_all();
    if (stop) break;
  }
  for (std::thread& t : pool) t.join();
  return out->Close();
}

// ---- The step

StepResult BreedingHorseStep(const StepContext& ctx, int32_t* record_count) {
  const DataDir& dir = *ctx.dir;
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {}, &ok);
  if (!ok) return check;
  FileSystem* fs = dir.fs();
  StepFailures failures;

  // Phase 1: the master.
  const std::string master_path = dir.Path(kBreedingHorseMasterPath);
  failures.Note(RemoveFileIfExists(fs, master_path));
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
  SortKeysAscending(&keys, 1, n);
  // The cleaning walk (KeepOnePerKey, first record of each run), kept in
  // memory: phase 2 reads the master in record order.
  std::vector<std::string_view> master;
  std::vector<std::string_view> mares;  // phase 2's rows, taken on the way
  for (int32_t r : ChooseOnePerKey(keys, KeepVariant::kFirstRecord)) {
    std::string_view record = raw.record(r);
    if (!KeptCategory(record)) continue;
    master.push_back(record);
    if (IsMare(record)) mares.push_back(record);
  }
  const int32_t master_count = static_cast<int32_t>(master.size());
  *record_count = master_count;

  // The master file is written while the female lines are built from the
  // same records in memory; a master that cannot be written still leaves
  // the female lines to build.
  Status master_status;
  std::thread master_writer([&] { master_status = WriteRecords(fs, master_path, master); });

  // Phases 3 and 4: the lines and the file.
  const FemaleLineTable table(std::move(mares));
  const Status fl_status = WriteFemaleLineFile(fs, dir.Path(kFemaleLinePath), table);
  master_writer.join();
  failures.Note(master_status);
  failures.Note(fl_status);

  return FinishStep(failures,
                    CompletionText(kLabel, master_count) + " " + std::to_string(table.row_count()));
}

}  // namespace orvan
