#include "category/categorisation_step.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "category/target_speed.h"
#include "common/buffered_writer.h"
#include "common/cpus.h"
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

// Records per block of the count: some 200 KiB of the file.
constexpr int64_t kCountBlockRecords = 1024;
// Records per piece of the design files: some 400 KiB of each file.
constexpr int64_t kPieceRecords = 4096;
// Bytes of a design line, roughly: a target and thirty small numbers.
constexpr size_t kLineBytesGuess = 100;
// The design files' write buffer: smaller than a piece, so that the pieces
// go to the kernel as they stand and only the header is buffered.
constexpr size_t kDesignBufferBytes = 64 << 10;
// Pieces of design lines in memory per formatting thread: a few pieces
// ahead of the writers keep them busy, and buffers used again keep the
// step from faulting in fresh memory for every piece.
constexpr size_t kPiecesPerThread = 2;

// The threads of one step's phases, started once: a phase costs no thread
// start. Start hands items 0..n-1 to the pool's threads (each item once;
// a pool of one thread has none) and returns; Wait waits until all are
// done; Run does both with the calling thread working along as worker 0.
class PhasePool {
 public:
  using Fn = std::function<void(int worker, size_t item)>;

  explicit PhasePool(int threads) {
    for (int t = 1; t < threads; ++t) threads_.emplace_back([this, t] { Loop(t); });
  }
  ~PhasePool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  PhasePool(const PhasePool&) = delete;
  PhasePool& operator=(const PhasePool&) = delete;

  int size() const { return static_cast<int>(threads_.size()) + 1; }

  void Start(size_t n, Fn fn) {
    std::lock_guard<std::mutex> lock(mu_);
    fn_ = std::move(fn);
    n_ = n;
    next_ = 0;
    active_ = static_cast<int>(threads_.size());
    ++generation_;
    work_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [&] { return active_ == 0; });
  }
  void Run(size_t n, Fn fn) {
    Start(n, std::move(fn));
    Work(0);
    Wait();
  }

 private:
  void Work(int worker) {
    for (size_t i; (i = next_.fetch_add(1)) < n_;) fn_(worker, i);
  }
  void Loop(int worker) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        work_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
      }
      Work(worker);
      std::lock_guard<std::mutex> lock(mu_);
      if (--active_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable work_, done_;
  Fn fn_;         // set under mu_ before a generation starts
  size_t n_ = 0;  // likewise
  std::atomic<size_t> next_{0};
  uint64_t generation_ = 0;  // guarded by mu_
  int active_ = 0;           // guarded by mu_: pool threads still at work
  bool quit_ = false;        // guarded by mu_
};

// The threads of a step over n records: one per usable CPU, but no more
// than the count has blocks.
int StepThreads(int threads, int64_t n) {
  return StepWorkerCount(threads, static_cast<size_t>(n / kCountBlockRecords + 1));
}

// Counts records [first, end) of the file (data: its bytes back to back,
// whole records of them whole; the record at `whole`, when below end, the
// partial last one) into part, the ids into rows.
void CountPiece(std::string_view data, int64_t whole, int64_t first, int64_t end,
                CategoryTable* part, CategoryIdRows* rows) {
  const int64_t end_whole = std::min(end, whole);
  for (int64_t b = first; b < end_whole; b += kCountBlockRecords) {
    const int64_t m = std::min(kCountBlockRecords, end_whole - b);
    // The rest of the piece, so that the fast reads may look past the block
    // but not into another thread's piece, which may still be read in.
    const std::string_view from =
        data.substr(static_cast<size_t>(b) * kFactorRecordLength,
                    static_cast<size_t>(end_whole - b) * kFactorRecordLength);
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      part->CountFactor(j, from, m, rows->row(b) + (j - 1), kFactorSlotCount);
    }
  }
  if (end > end_whole) {
    std::string last(data.substr(static_cast<size_t>(whole) * kFactorRecordLength));
    last.resize(kFactorRecordLength, ' ');
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      part->CountFactor(j, last, 1, rows->row(whole) + (j - 1));
    }
  }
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

// Merges the parts of factor j into *table in file order, sorts it and
// gives each part's ids their numbers.
void MergeFactor(int j, const std::vector<CategoryTable>& parts, CategoryTable* table,
                 CategoryIdRows* rows) {
  std::vector<std::vector<int32_t>> ids(parts.size());
  for (size_t p = 0; p < parts.size(); ++p) table->MergeFactor(j, parts[p], &ids[p]);
  table->SortFactor(j);
  for (size_t p = 0; p < parts.size(); ++p) {
    std::vector<int32_t>& numbers = rows->numbers(p, j);
    std::vector<uint64_t>& items = rows->items(p, j);
    numbers.resize(ids[p].size());
    items.resize(ids[p].size());
    for (size_t k = 0; k < ids[p].size(); ++k) {
      numbers[k] = table->NumberOfId(j, ids[p][k]);
      items[k] = PackedItem(numbers[k]);
    }
  }
}

// Counts the pieces of a file of n records (piece p: records
// p * piece_records .. ; read(p) brings its bytes in first and may fail) on
// the pool, then merges and sorts. False when a read failed: the first
// failure in piece order is in *failed.
bool CountAndSort(PhasePool* pool, std::string_view data, int64_t n, int64_t piece_records,
                  const std::function<Status(size_t p)>& read, CategoryTable* table,
                  CategoryIdRows* rows, Status* failed) {
  const int64_t whole = static_cast<int64_t>(data.size() / kFactorRecordLength);
  std::vector<CategoryTable> parts(rows->pieces());
  std::vector<Status> reads(parts.size());
  pool->Run(parts.size(), [&](int, size_t p) {
    if (read) reads[p] = read(p);
    if (!reads[p].ok()) return;
    const int64_t first = static_cast<int64_t>(p) * piece_records;
    CountPiece(data, whole, first, std::min(n, first + piece_records), &parts[p], rows);
  });
  for (const Status& s : reads) {
    if (!s.ok()) {
      *failed = s;
      return false;
    }
  }
  pool->Run(kFactorSlotCount,
            [&](int, size_t i) { MergeFactor(static_cast<int>(i) + 1, parts, table, rows); });
  return true;
}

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

// Opens path anew; false (noted) when it cannot be.
bool OpenAnew(const DataDir& dir, std::string_view name, StepFailures* failures,
              std::unique_ptr<BufferedWriter>* out,
              size_t buffer_bytes = BufferedWriter::kDefaultBufferSize) {
  return failures->Note(
      BufferedWriter::Open(dir.fs(), dir.Path(name), OpenMode::kTruncate, out, buffer_bytes));
}

bool WriteAnew(const DataDir& dir, std::string_view name, std::string_view bytes,
               StepFailures* failures) {
  std::unique_ptr<BufferedWriter> out;
  if (!OpenAnew(dir, name, failures, &out)) return false;
  out->Write(bytes);
  return failures->Note(out->Close());
}

// The design lines, formatted in pieces on the pool and written in record
// order, the Agari, Pace and Soha file each by a thread of its own. The
// formatting starts before the files are open, so it runs alongside the
// writing of the lists; it stays at most a few pieces ahead of the slowest
// writer, in buffers used again. A failing write, or Stop, ends every
// writer at its next piece.
class DesignLines {
 public:
  DesignLines(PhasePool* pool, const FactorRecords& records, const CategoryIdRows& rows)
      : pool_(pool),
        records_(records),
        rows_(rows),
        pieces_(static_cast<size_t>((records.count() + kPieceRecords - 1) / kPieceRecords)),
        ready_(pieces_, false),
        buffers_(std::min(pieces_, kPiecesPerThread * static_cast<size_t>(pool->size()))) {}
  ~DesignLines() {
    Stop();
    Join();
  }

  // Starts the formatting on the pool.
  void StartFormatting() {
    if (pieces_ == 0) return;
    formatting_ = true;
    pool_->Start(pieces_, [this](int, size_t p) { Format(p); });
  }
  // Starts the three writers.
  void StartWriting(std::array<BufferedWriter*, 3> out) {
    if (pieces_ == 0) return;
    for (size_t f = 0; f < 3; ++f)
      writers_.emplace_back([this, f, w = out[f]] { WriteFile(f, w); });
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    changed_.notify_all();
  }
  // Waits for the writers and the formatting; true when every piece was
  // written to every file.
  bool Join() {
    for (std::thread& t : writers_) t.join();
    writers_.clear();
    if (formatting_) pool_->Wait();
    formatting_ = false;
    std::lock_guard<std::mutex> lock(mu_);
    return !failed_ && std::min({written_[0], written_[1], written_[2]}) == pieces_;
  }

 private:
  size_t Slowest() const { return std::min({written_[0], written_[1], written_[2]}); }

  void Format(size_t p) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [&] { return stop_ || p < Slowest() + buffers_.size(); });
      if (stop_) return;
    }
    std::array<std::string, 3>& text = buffers_[p % buffers_.size()];
    const int64_t first = static_cast<int64_t>(p) * kPieceRecords;
    const int64_t count = std::min(kPieceRecords, records_.count() - first);
    for (std::string& t : text) {
      t.clear();
      t.reserve(static_cast<size_t>(count) * kLineBytesGuess);
    }
    AppendDesignLines(records_, rows_, first, count, &text[0], &text[1], &text[2]);
    std::lock_guard<std::mutex> lock(mu_);
    ready_[p] = true;
    changed_.notify_all();
  }

  // Writes file f's text of every piece in order.
  void WriteFile(size_t f, BufferedWriter* out) {
    for (size_t p = 0; p < pieces_; ++p) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        changed_.wait(lock, [&] { return stop_ || ready_[p]; });
        if (stop_) return;
      }
      out->Write(buffers_[p % buffers_.size()][f]);
      const bool ok = out->status().ok();
      std::lock_guard<std::mutex> lock(mu_);
      written_[f] = p + 1;
      if (!ok) failed_ = stop_ = true;
      changed_.notify_all();
      if (!ok) return;
    }
  }

  PhasePool* const pool_;
  const FactorRecords& records_;
  const CategoryIdRows& rows_;
  const size_t pieces_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<bool> ready_;                          // guarded by mu_
  std::array<size_t, 3> written_{};                  // guarded by mu_: pieces written per file
  bool stop_ = false;                                // guarded by mu_
  bool failed_ = false;                              // guarded by mu_
  std::vector<std::array<std::string, 3>> buffers_;  // piece p in p % size()
  std::vector<std::thread> writers_;
  bool formatting_ = false;
};

// Reads the factor file of a step: its size, then each piece by the
// thread that counts it. A missing file is created empty.
class FactorFileReader {
 public:
  Status Open(FileSystem* fs, const std::string& path) {
    Status s = fs->Open(path, OpenMode::kRead, &file_);
    if (s.IsNotFound()) {
      std::unique_ptr<File> created;
      s = fs->Open(path, OpenMode::kReadWrite, &created);
      if (s.ok()) s = created->Close();
      return s;  // nothing to read
    }
    if (!s.ok()) return s;
    uint64_t size = 0;
    s = file_->Size(&size);
    if (s.ok() && !data_.Reset(static_cast<size_t>(size))) s = Status::IOError(path, ENOMEM);
    return s;
  }
  std::string_view data() const { return data_.view(); }
  // Reads bytes [offset, offset + n) as far as the file has them; bytes it
  // no longer has (it shrank) read as blanks.
  Status Read(uint64_t offset, size_t n) {
    if (n == 0) return Status::OK();
    size_t got = 0;
    Status s = file_->ReadAt(offset, n, data_.data() + offset, &got);
    if (s.ok() && got < n) std::memset(data_.data() + offset + got, ' ', n - got);
    return s;
  }
  Status Close() { return file_ ? file_->Close() : Status::OK(); }

 private:
  std::unique_ptr<File> file_;
  LoadBuffer data_;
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
  piece_records_ = std::max<int64_t>(piece_records, 1);
  const size_t pieces = static_cast<size_t>((count + piece_records_ - 1) / piece_records_);
  numbers_.assign(pieces * kFactorSlotCount, {});
  items_.assign(pieces * kFactorSlotCount, {});
  return buffer_.Reset(static_cast<size_t>(count) * kFactorSlotCount * sizeof(int32_t));
}

bool CategoriseFactorRecords(const FactorRecords& records, int threads, CategoryTable* table,
                             CategoryIdRows* rows, int64_t piece_records) {
  table->Clear();
  const int64_t n = records.count();
  PhasePool pool(StepThreads(threads, n));
  if (piece_records <= 0) piece_records = std::max<int64_t>(1, (n + pool.size() - 1) / pool.size());
  if (!rows->Reset(n, piece_records)) return false;
  Status unused;
  return CountAndSort(&pool, records.data(), n, piece_records, nullptr, table, rows, &unused);
}

void AppendDesignLines(const FactorRecords& records, const CategoryIdRows& rows, int64_t first,
                       int64_t count, std::string* agari, std::string* pace, std::string* soha) {
  // A line: the target, then the thirty numbers and the line end, which are
  // the same in all three files; room for a whole packed item stored at
  // the end.
  constexpr size_t kTargetRoom = 16;
  char line[kTargetRoom + kFactorSlotCount * 12 + 8];
  char* const indices = line + kTargetRoom;
  constexpr StoredField kKeys[3] = {kAgariKeyField, kPaceKeyField, kSohaKeyField};
  std::string* const out[3] = {agari, pace, soha};
  for (int64_t r = first; r < first + count; ++r) {
    const size_t piece = static_cast<size_t>(r / rows.piece_records());
    const std::vector<uint64_t>* items = rows.items_of_piece(piece);
    const int32_t* ids = rows.row(r);
    char* p = indices;
    for (size_t i = 0; i < kFactorSlotCount; ++i) {
      const uint64_t item = items[i][static_cast<size_t>(ids[i])];
      if (item != 0) {
        std::memcpy(p, &item, sizeof(item));
        p += item >> 56;
      } else {
        *p++ = ',';
        p = std::to_chars(p, line + sizeof(line),
                          rows.numbers_of_piece(piece)[i][static_cast<size_t>(ids[i])])
                .ptr;
      }
    }
    *p++ = '\r';
    *p++ = '\n';
    const std::string_view tail(indices, static_cast<size_t>(p - indices));
    const std::string_view record = records.record(r);
    for (int f = 0; f < 3; ++f) {
      const std::string_view key = FieldBytes(record, kKeys[f]);
      // The target goes right before the numbers, so the line is one piece.
      char target[9];
      if (const char* end = PutSevenDigitTarget(key, target)) {
        const size_t size = static_cast<size_t>(end - target);
        std::memcpy(indices - size, target, size);
        out[f]->append(indices - size, tail.size() + size);
      } else {
        AppendTargetItem(key, out[f]);
        out[f]->append(tail);
      }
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
  FactorFileReader file;
  if (!failures.Note(file.Open(dir.fs(), path))) return FinishStep(failures, std::string());
  const std::string_view data = file.data();
  const int64_t n = RecordCountOf(data.size(), kFactorRecordLength);
  // One thread besides the caller at least: the design lines are formatted
  // on the pool's own threads while the caller writes the lists.
  PhasePool pool(std::max(2, StepThreads(0, n)));
  const int64_t piece_records = std::max<int64_t>(1, (n + pool.size() - 1) / pool.size());
  CategoryIdRows rows;
  if (!rows.Reset(n, piece_records)) {
    failures.Note(Status::IOError(path, ENOMEM));
    return FinishStep(failures, std::string());
  }
  Status read_failed;
  const auto read = [&](size_t p) {
    const uint64_t from =
        static_cast<uint64_t>(p) * static_cast<uint64_t>(piece_records) * kFactorRecordLength;
    const uint64_t to = std::min<uint64_t>(
        data.size(), from + static_cast<uint64_t>(piece_records) * kFactorRecordLength);
    return file.Read(from, static_cast<size_t>(to - from));
  };
  const bool counted =
      CountAndSort(&pool, data, n, piece_records, read, table, &rows, &read_failed);
  const Status closed = file.Close();
  if (!counted) {
    table->Clear();
    failures.Note(read_failed);
    return FinishStep(failures, std::string());
  }
  if (!failures.Note(closed)) {
    table->Clear();
    return FinishStep(failures, std::string());
  }
  const FactorRecords records(data);
  state->record_counter = static_cast<int32_t>(n);
  state->pos = static_cast<int32_t>(n);
  if (n > 0) state->factor_buffer.assign(records.record(n - 1));

  // The six files in order; the first failure ends the writing.
  const CategorisationFiles& files = CategorisationFilesOf(surface);
  DesignLines lines(&pool, records, rows);
  lines.StartFormatting();
  if (!WriteAnew(dir, files.value_list, ValueListText(*table), &failures) ||
      !WriteAnew(dir, files.count_list, CountListText(*table), &failures)) {
    return FinishStep(failures, std::string());
  }
  const std::string header = HeaderText(*table, n);
  std::unique_ptr<BufferedWriter> total, agari, pace, soha;
  if (!OpenAnew(dir, files.total_data, &failures, &total))
    return FinishStep(failures, std::string());
  total->Write(header);
  if (!OpenAnew(dir, files.agari_data, &failures, &agari, kDesignBufferBytes) ||
      !OpenAnew(dir, files.pace_data, &failures, &pace, kDesignBufferBytes) ||
      !OpenAnew(dir, files.soha_data, &failures, &soha, kDesignBufferBytes)) {
    // Those opened are left empty, like the others once created anew.
    for (BufferedWriter* w : {total.get(), agari.get(), pace.get()}) {
      if (w != nullptr) failures.Note(w->Close());
    }
    return FinishStep(failures, std::string());
  }
  if (!failures.Note(total->Close())) return FinishStep(failures, std::string());
  for (BufferedWriter* w : {agari.get(), pace.get(), soha.get()}) w->Write(header);
  lines.StartWriting({agari.get(), pace.get(), soha.get()});
  if (while_writing) while_writing();
  const bool written = lines.Join();
  // Each writer keeps its first failure, which its Close reports; the first
  // in file order to have one is named.
  for (BufferedWriter* w : {agari.get(), pace.get(), soha.get()}) {
    if (!failures.Note(w->Close())) return FinishStep(failures, std::string());
  }
  if (written && n > 0) {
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
