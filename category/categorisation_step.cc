#include "category/categorisation_step.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "category/target_speed.h"
#include "common/buffered_writer.h"
#include "common/cpus.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "common/text_file.h"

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
// Formatting threads at most, and pieces in memory per thread: a few
// pieces ahead of the writer keep it busy, and buffers used again keep the
// step from faulting in fresh memory for every piece.
constexpr int kMaxFormatThreads = 8;
constexpr size_t kPiecesPerThread = 2;

const StepContext kNoYield{};

// ---- Outputs

// ",n" for the category numbers below 10000, the most a line holds.
struct IndexText {
  char text[8];
  size_t size;
};
constexpr int kIndexTexts = 10000;

const std::array<IndexText, kIndexTexts>& IndexTexts() {
  static const std::array<IndexText, kIndexTexts> texts = [] {
    std::array<IndexText, kIndexTexts> t{};
    for (int n = 0; n < kIndexTexts; ++n) {
      t[static_cast<size_t>(n)].text[0] = ',';
      char* end =
          std::to_chars(t[static_cast<size_t>(n)].text + 1, t[static_cast<size_t>(n)].text + 8, n)
              .ptr;
      t[static_cast<size_t>(n)].size = static_cast<size_t>(end - t[static_cast<size_t>(n)].text);
    }
    return t;
  }();
  return texts;
}

std::string ValueListText(const CategoryTable& table) {
  std::string out;
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    for (int32_t k = 1; k <= table.CategoryCount(j); ++k) AppendTextLine(&out, {table.Value(j, k)});
  }
  return out;
}

std::string CountListText(const CategoryTable& table) {
  std::string out;
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    for (int32_t k = 1; k <= table.CategoryCount(j); ++k) AppendTextLine(&out, {table.Count(j, k)});
  }
  return out;
}

std::string HeaderText(const CategoryTable& table, int64_t n) {
  std::string out;
  AppendTextLine(&out, {n, kFactorSlotCount});
  for (int j = 1; j <= kFactorSlotCount; ++j) AppendTextLine(&out, {table.CategoryCount(j)});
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

// The design lines, formatted in pieces on worker threads and written in
// record order, the Agari, Pace and Soha file each by a thread of its own
// (the window thread takes Agari). A worker formats at most a few pieces
// ahead of the slowest writer, into buffers used again. A failing write
// stops every writer at its next piece.
class DesignLineWriter {
 public:
  DesignLineWriter(const FactorRecords& records, const CategoryIdRows& rows)
      : records_(records),
        rows_(rows),
        pieces_(static_cast<size_t>((records.count() + kPieceRecords - 1) / kPieceRecords)),
        ready_(pieces_, false) {}

  // True when every piece was written to every file.
  bool Write(std::array<BufferedWriter*, 3> out) {
    if (pieces_ == 0) return true;
    const int workers = StepWorkerCount(std::min(UsableCpus() - 1, kMaxFormatThreads), pieces_);
    buffers_.resize(std::min(pieces_, kPiecesPerThread * static_cast<size_t>(workers)));
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t) pool.emplace_back([this] { Format(); });
    for (size_t f = 1; f < 3; ++f) pool.emplace_back([this, f, w = out[f]] { WriteFile(f, w); });
    WriteFile(0, out[0]);
    for (std::thread& t : pool) t.join();
    return !stop_;
  }

 private:
  size_t Slowest() const { return std::min({written_[0], written_[1], written_[2]}); }

  void Format() {
    for (size_t p; (p = next_.fetch_add(1)) < pieces_;) {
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
      if (!ok) stop_ = true;
      changed_.notify_all();
      if (!ok) return;
    }
  }

  const FactorRecords& records_;
  const CategoryIdRows& rows_;
  const size_t pieces_;
  std::vector<std::array<std::string, 3>> buffers_;  // piece p in p % size()
  std::atomic<size_t> next_{0};
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<bool> ready_;          // guarded by mu_
  std::array<size_t, 3> written_{};  // guarded by mu_: pieces written per file
  bool stop_ = false;                // guarded by mu_
};

// Writes the six files in order; false at the first failure, which is noted.
bool WriteOutputs(const DataDir& dir, const CategorisationFiles& files, const CategoryTable& table,
                  const FactorRecords& records, const CategoryIdRows& rows,
                  StepFailures* failures) {
  if (!WriteAnew(dir, files.value_list, ValueListText(table), failures)) return false;
  if (!WriteAnew(dir, files.count_list, CountListText(table), failures)) return false;
  const std::string header = HeaderText(table, records.count());
  std::unique_ptr<BufferedWriter> total, agari, pace, soha;
  if (!OpenAnew(dir, files.total_data, failures, &total)) return false;
  total->Write(header);
  const bool opened = OpenAnew(dir, files.agari_data, failures, &agari, kDesignBufferBytes) &&
                      OpenAnew(dir, files.pace_data, failures, &pace, kDesignBufferBytes) &&
                      OpenAnew(dir, files.soha_data, failures, &soha, kDesignBufferBytes);
  if (!opened) {
    // Those opened are left empty, like the others once created anew.
    for (BufferedWriter* w : {total.get(), agari.get(), pace.get()}) {
      if (w != nullptr) failures->Note(w->Close());
    }
    return false;
  }
  if (!failures->Note(total->Close())) return false;
  for (BufferedWriter* w : {agari.get(), pace.get(), soha.get()}) w->Write(header);
  const bool written = DesignLineWriter(records, rows).Write({agari.get(), pace.get(), soha.get()});
  // Each writer keeps its first failure, which its Close reports; the first
  // in file order to have one is named.
  for (BufferedWriter* w : {agari.get(), pace.get(), soha.get()}) {
    if (!failures->Note(w->Close())) return false;
  }
  return written;
}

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
  return buffer_.Reset(static_cast<size_t>(count) * kFactorSlotCount * sizeof(int32_t));
}

bool CategoriseFactorRecords(const FactorRecords& records, int threads, CategoryTable* table,
                             CategoryIdRows* rows, int64_t piece_records) {
  table->Clear();
  const int64_t n = records.count();
  const int64_t whole = records.whole();
  // One piece per thread, so the file is read once, each piece by one
  // thread; blocks of a piece are counted factor by factor while in the
  // cache.
  const int workers = StepWorkerCount(threads, static_cast<size_t>(n / kCountBlockRecords + 1));
  if (piece_records <= 0) {
    piece_records = std::max<int64_t>(kCountBlockRecords, (n + workers - 1) / workers);
  }
  if (!rows->Reset(n, piece_records)) return false;
  std::vector<CategoryTable> parts(rows->pieces());
  RunStepWorkers(kNoYield, parts.size(), workers, [&](int, size_t p) {
    const int64_t first = static_cast<int64_t>(p) * piece_records;
    const int64_t end = std::min(n, first + piece_records);
    const int64_t end_whole = std::min(end, whole);
    for (int64_t b = first; b < end_whole; b += kCountBlockRecords) {
      const int64_t m = std::min(kCountBlockRecords, end_whole - b);
      // The rest of the file, so that the fast reads may look past the block.
      const std::string_view from =
          records.whole_records().substr(static_cast<size_t>(b) * kFactorRecordLength);
      for (int j = 1; j <= kFactorSlotCount; ++j) {
        parts[p].CountFactor(j, from, m, rows->row(b) + (j - 1), kFactorSlotCount);
      }
    }
    if (end > end_whole) {  // the partial last record
      for (int j = 1; j <= kFactorSlotCount; ++j) {
        parts[p].CountFactor(j, records.record(whole), 1, rows->row(whole) + (j - 1));
      }
    }
  });
  RunStepWorkers(kNoYield, kFactorSlotCount, StepWorkerCount(threads, kFactorSlotCount),
                 [&](int, size_t i) {
                   const int j = static_cast<int>(i) + 1;
                   std::vector<std::vector<int32_t>> ids(parts.size());
                   for (size_t p = 0; p < parts.size(); ++p)
                     table->MergeFactor(j, parts[p], &ids[p]);
                   table->SortFactor(j);
                   for (size_t p = 0; p < parts.size(); ++p) {
                     std::vector<int32_t>& numbers = rows->numbers(p, j);
                     numbers.resize(ids[p].size());
                     for (size_t k = 0; k < ids[p].size(); ++k) {
                       numbers[k] = table->NumberOfId(j, ids[p][k]);
                     }
                   }
                 });
  return true;
}

void AppendDesignLines(const FactorRecords& records, const CategoryIdRows& rows, int64_t first,
                       int64_t count, std::string* agari, std::string* pace, std::string* soha) {
  const std::array<IndexText, kIndexTexts>& small = IndexTexts();
  // A line: the target, then the thirty numbers and the line end, which are
  // the same in all three files; room for a whole IndexText copied at the
  // end.
  constexpr size_t kTargetRoom = 16;
  char line[kTargetRoom + kFactorSlotCount * 12 + 8];
  char* const indices = line + kTargetRoom;
  constexpr StoredField kKeys[3] = {kAgariKeyField, kPaceKeyField, kSohaKeyField};
  std::string* const out[3] = {agari, pace, soha};
  for (int64_t r = first; r < first + count; ++r) {
    const std::vector<int32_t>* numbers =
        rows.numbers_of_piece(static_cast<size_t>(r / rows.piece_records()));
    const int32_t* ids = rows.row(r);
    char* p = indices;
    for (size_t i = 0; i < kFactorSlotCount; ++i) {
      const int32_t n = numbers[i][static_cast<size_t>(ids[i])];
      if (n >= 0 && n < kIndexTexts) {
        const IndexText& t = small[static_cast<size_t>(n)];
        std::memcpy(p, t.text, sizeof(t.text));
        p += t.size;
      } else {
        *p++ = ',';
        p = std::to_chars(p, line + sizeof(line), n).ptr;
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
                              CategoryTable* table) {
  const DataDir& dir = *ctx.dir;
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {}, &ok);
  if (!ok) return check;
  table->Clear();
  StepFailures failures;

  const std::string view_path = dir.Path(SurfaceDefOf(surface).factor_file);
  RecordFileView view;
  if (!failures.Note(view.Load(dir.fs(), view_path, kFactorRecordLength))) {
    return FinishStep(failures, std::string());
  }
  const FactorRecords records(view.data());
  const int64_t n = records.count();
  state->record_counter = static_cast<int32_t>(n);
  state->pos = static_cast<int32_t>(n);
  if (n > 0) state->factor_buffer.assign(records.record(n - 1));

  CategoryIdRows rows;
  if (!CategoriseFactorRecords(records, 0, table, &rows)) {
    failures.Note(Status::IOError(view_path, ENOMEM));
    return FinishStep(failures, std::string());
  }
  if (WriteOutputs(dir, CategorisationFilesOf(surface), *table, records, rows, &failures) &&
      n > 0) {
    // What indexing record N left in the window's lookup state.
    state->factor_slot = kFactorSlotCount;
    state->lookup_value.assign(FactorFieldText(records.record(n - 1), kFactorSlotCount));
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      state->category_row[static_cast<size_t>(j)] = rows.Number(n - 1, j);
    }
  }
  return FinishStep(failures, std::string());
}

}  // namespace orvan
