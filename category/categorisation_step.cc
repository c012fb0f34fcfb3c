#include "category/categorisation_step.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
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

// Records per piece of the design files: a piece of each file is a little
// over 1 MiB, so it goes to the kernel as one write of its own.
constexpr int64_t kPieceRecords = 12288;
// Bytes of a design line, roughly: a target and thirty small numbers.
constexpr size_t kLineBytesGuess = 100;

const StepContext kNoYield{};

// ---- Outputs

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
              std::unique_ptr<BufferedWriter>* out) {
  return failures->Note(BufferedWriter::Open(dir.fs(), dir.Path(name), OpenMode::kTruncate, out));
}

bool WriteAnew(const DataDir& dir, std::string_view name, std::string_view bytes,
               StepFailures* failures) {
  std::unique_ptr<BufferedWriter> out;
  if (!OpenAnew(dir, name, failures, &out)) return false;
  out->Write(bytes);
  return failures->Note(out->Close());
}

// The design lines, formatted in pieces on worker threads while the window
// thread writes the pieces in record order, a piece of the Agari, Pace and
// Soha file in turn. The first failing write ends it.
class DesignLineWriter {
 public:
  DesignLineWriter(const FactorRecords& records, const CategoryNumbers& numbers)
      : records_(records),
        numbers_(numbers),
        pieces_(static_cast<size_t>((records.count() + kPieceRecords - 1) / kPieceRecords)) {}

  // True when every piece was written.
  bool Write(std::array<BufferedWriter*, 3> out) {
    const int workers = StepWorkerCount(UsableCpus() - 1, pieces_.size());
    std::vector<std::thread> pool;
    if (!pieces_.empty()) {
      for (int t = 0; t < workers; ++t) pool.emplace_back([this] { Format(); });
    }
    bool ok = true;
    for (size_t p = 0; p < pieces_.size() && ok; ++p) {
      Piece& piece = pieces_[p];
      {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [&] { return piece.ready; });
      }
      for (size_t f = 0; f < 3 && ok; ++f) {
        out[f]->Write(piece.text[f]);
        ok = out[f]->status().ok();
        std::string().swap(piece.text[f]);
      }
    }
    stop_ = true;
    for (std::thread& t : pool) t.join();
    return ok;
  }

 private:
  struct Piece {
    std::array<std::string, 3> text;
    bool ready = false;  // guarded by mu_
  };

  void Format() {
    for (size_t p; !stop_ && (p = next_.fetch_add(1)) < pieces_.size();) {
      Piece& piece = pieces_[p];
      const int64_t first = static_cast<int64_t>(p) * kPieceRecords;
      const int64_t count = std::min(kPieceRecords, records_.count() - first);
      for (std::string& t : piece.text) t.reserve(static_cast<size_t>(count) * kLineBytesGuess);
      AppendDesignLines(records_, numbers_, first, count, &piece.text[0], &piece.text[1],
                        &piece.text[2]);
      std::lock_guard<std::mutex> lock(mu_);
      piece.ready = true;
      ready_.notify_all();
    }
  }

  const FactorRecords& records_;
  const CategoryNumbers& numbers_;
  std::vector<Piece> pieces_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable ready_;
};

// Writes the six files in order; false at the first failure, which is noted.
bool WriteOutputs(const DataDir& dir, const CategorisationFiles& files, const CategoryTable& table,
                  const FactorRecords& records, const CategoryNumbers& numbers,
                  StepFailures* failures) {
  if (!WriteAnew(dir, files.value_list, ValueListText(table), failures)) return false;
  if (!WriteAnew(dir, files.count_list, CountListText(table), failures)) return false;
  const std::string header = HeaderText(table, records.count());
  std::unique_ptr<BufferedWriter> total, agari, pace, soha;
  if (!OpenAnew(dir, files.total_data, failures, &total)) return false;
  total->Write(header);
  const bool opened = OpenAnew(dir, files.agari_data, failures, &agari) &&
                      OpenAnew(dir, files.pace_data, failures, &pace) &&
                      OpenAnew(dir, files.soha_data, failures, &soha);
  if (!opened) {
    // Those opened are left empty, like the others once created anew.
    for (BufferedWriter* w : {total.get(), agari.get(), pace.get()}) {
      if (w != nullptr) failures->Note(w->Close());
    }
    return false;
  }
  if (!failures->Note(total->Close())) return false;
  bool ok = true;
  for (BufferedWriter* w : {agari.get(), pace.get(), soha.get()}) w->Write(header);
  ok = DesignLineWriter(records, numbers).Write({agari.get(), pace.get(), soha.get()});
  // Each writer keeps its first failure; the first writer in file order to
  // have one names it.
  for (BufferedWriter* w : {agari.get(), pace.get(), soha.get()}) {
    if (!failures->Note(w->Close())) ok = false;
    if (!ok) break;
  }
  return ok;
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

void CategoriseFactorRecords(const FactorRecords& records, int threads, CategoryTable* table,
                             CategoryNumbers* numbers) {
  table->Clear();
  const int64_t n = records.count();
  const int64_t whole = records.whole();
  RunStepWorkers(
      kNoYield, kFactorSlotCount, StepWorkerCount(threads, kFactorSlotCount), [&](int, size_t i) {
        const int j = static_cast<int>(i) + 1;
        std::vector<int32_t>& ids = (*numbers)[i];
        ids.resize(static_cast<size_t>(n));
        const std::span<int32_t> all(ids);
        table->CountFactor(j, records.whole_records(), whole,
                           all.first(static_cast<size_t>(whole)));
        if (n > whole) {
          table->CountFactor(j, records.record(whole), 1, all.subspan(static_cast<size_t>(whole)));
        }
        table->SortFactor(j);
        for (int32_t& v : ids) v = table->NumberOfId(j, v);
      });
}

void AppendDesignLines(const FactorRecords& records, const CategoryNumbers& numbers, int64_t first,
                       int64_t count, std::string* agari, std::string* pace, std::string* soha) {
  // The thirty numbers and the line end, the same in all three files.
  char indices[kFactorSlotCount * 12 + 2];
  for (int64_t r = first; r < first + count; ++r) {
    char* p = indices;
    for (const std::vector<int32_t>& of_factor : numbers) {
      *p++ = ',';
      p = std::to_chars(p, indices + sizeof(indices), of_factor[static_cast<size_t>(r)]).ptr;
    }
    *p++ = '\r';
    *p++ = '\n';
    const std::string_view tail(indices, static_cast<size_t>(p - indices));
    const std::string_view record = records.record(r);
    AppendTargetItem(FieldBytes(record, kAgariKeyField), agari);
    agari->append(tail);
    AppendTargetItem(FieldBytes(record, kPaceKeyField), pace);
    pace->append(tail);
    AppendTargetItem(FieldBytes(record, kSohaKeyField), soha);
    soha->append(tail);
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

  RecordFileView view;
  if (!failures.Note(
          view.Load(dir.fs(), dir.Path(SurfaceDefOf(surface).factor_file), kFactorRecordLength))) {
    return FinishStep(failures, std::string());
  }
  const FactorRecords records(view.data());
  const int64_t n = records.count();
  state->record_counter = static_cast<int32_t>(n);
  state->pos = static_cast<int32_t>(n);
  if (n > 0) state->factor_buffer.assign(records.record(n - 1));

  CategoryNumbers numbers;
  CategoriseFactorRecords(records, 0, table, &numbers);
  if (WriteOutputs(dir, CategorisationFilesOf(surface), *table, records, numbers, &failures) &&
      n > 0) {
    // What indexing record N left in the window's lookup state.
    state->factor_slot = kFactorSlotCount;
    state->lookup_value.assign(FactorFieldText(records.record(n - 1), kFactorSlotCount));
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      state->category_row[static_cast<size_t>(j)] =
          numbers[static_cast<size_t>(j - 1)][static_cast<size_t>(n - 1)];
    }
  }
  return FinishStep(failures, std::string());
}

}  // namespace orvan
