#include "setup/race_cleaning.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "common/buffered_writer.h"
#include "common/step_threads.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace {

// The race key without meeting and day of meeting.
constexpr StoredField kRaceCleaningKey[] = {race_key::kYear, race_key::kMonthDay,
                                            race_key::kCourseCode, race_key::kRaceNumber};
// The race key without course, meeting and day, then horse and pedigree number.
constexpr StoredField kRunnerCleaningKey[] = {race_key::kYear, race_key::kMonthDay,
                                              race_key::kRaceNumber, se::kHorseNumber,
                                              se::kPedigreeNumber};

// Final results, an overseas race, a local-authority race.
constexpr std::string_view kRaceCategories = "7BA";

constexpr CleaningJob kRaceCleaning{
    "C:\\ORVANPROJECT\\RA20200101.dat",
    "C:\\ORVANPROJECT\\RA20200101NEW.dat",
    kRaceDetailRecordLength,
    kRaceCleaningKey,
    KeepVariant::kFirstRecord,
    kRaceCategories,
};
constexpr CleaningJob kRunnerCleaning{
    "C:\\ORVANPROJECT\\SE20200101.dat",
    "C:\\ORVANPROJECT\\SE20200101NEW.dat",
    kRaceRunnerRecordLength,
    kRunnerCleaningKey,
    KeepVariant::kLastRecord,
    kRaceCategories,
};

size_t KeyWidth(std::span<const StoredField> key) {
  size_t width = 0;
  for (const StoredField& f : key) width += static_cast<size_t>(f.width);
  return width;
}

// Records per slice of the key cutting.
constexpr int32_t kKeySlice = 1 << 16;

// The key of a record: its key fields joined, a short record blank-padded.
void CutKey(std::string_view record, std::span<const StoredField> fields, char* key) {
  for (const StoredField& f : fields) {
    const std::string_view bytes = FieldBytes(record, f);
    if (!bytes.empty()) std::memcpy(key, bytes.data(), bytes.size());
    std::memset(key + bytes.size(), ' ', static_cast<size_t>(f.width) - bytes.size());
    key += f.width;
  }
}

// The key cutting of whole records, as a few copies: fields that follow each
// other in the record and in the key are one copy (the runner key's horse
// and pedigree numbers, say).
class KeyCutter {
 public:
  // Cuts records of record_length bytes; a field that does not lie wholly
  // inside them leaves the cutter to CutKey.
  KeyCutter(std::span<const StoredField> fields, size_t record_length) : fields_(fields) {
    size_t to = 0;
    for (const StoredField& f : fields) {
      const size_t from = static_cast<size_t>(f.offset);
      const size_t width = static_cast<size_t>(f.width);
      if (f.offset < 0 || f.width < 0 || from + width > record_length) simple_ = false;
      if (!copies_.empty() && copies_.back().from + copies_.back().width == from) {
        copies_.back().width += width;
      } else if (width > 0) {
        copies_.push_back({from, to, width});
      }
      to += width;
    }
  }

  void Cut(const char* record, size_t size, char* key) const {
    if (!simple_) return CutKey(std::string_view(record, size), fields_, key);
    for (const Copy& c : copies_) CopyShort(key + c.to, record + c.from, c.width);
  }

 private:
  struct Copy {
    size_t from, to, width;
  };

  // memcpy for the few bytes of a key field, without a call: overlapping
  // eight- or four-byte moves.
  static void CopyShort(char* dst, const char* src, size_t n) {
    if (n >= 8) {
      for (size_t at = 0; at + 8 < n; at += 8) std::memcpy(dst + at, src + at, 8);
      std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, src, 4);
      std::memcpy(&tail, src + n - 4, 4);
      std::memcpy(dst, &head, 4);
      std::memcpy(dst + n - 4, &tail, 4);
    } else {
      for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
  }

  std::span<const StoredField> fields_;
  std::vector<Copy> copies_;
  bool simple_ = true;
};

int32_t ToRecordCount(int64_t n) {
  return n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                 : static_cast<int32_t>(n);
}

// Writes records back to back as the whole content of path: over the old
// content from offset 0, then cut to the new length (to nothing when a
// write failed). The result is that of emptying the file first, but the
// file keeps its pages and disk blocks, and freeing and refilling those is
// most of what rewriting a file of hundreds of MiB costs.
void WriteCleanedFile(FileSystem* fs, const std::string& path,
                      const std::vector<std::string_view>& records, StepFailures* failures) {
  std::unique_ptr<BufferedWriter> out;
  if (!failures->Note(BufferedWriter::Open(fs, path, OpenMode::kReadWrite, &out))) return;
  // Records that follow each other in the raw file too (most of them: the
  // download writes in nearly key order) go out as one piece, which the
  // writer hands to the file without copying it when it is large.
  const char* span = nullptr;
  size_t span_size = 0;
  for (std::string_view record : records) {
    if (span != nullptr && span + span_size == record.data()) {
      span_size += record.size();
      continue;
    }
    if (span != nullptr) out->Write(std::string_view(span, span_size));
    span = record.data();
    span_size = record.size();
  }
  if (span != nullptr) out->Write(std::string_view(span, span_size));
  const bool written = failures->Note(out->Close());
  std::unique_ptr<File> f;
  if (!failures->Note(fs->Open(path, OpenMode::kReadWrite, &f))) return;
  failures->Note(f->Truncate(written ? out->bytes_written() : 0));
  failures->Note(f->Close());
}

// The threads that gather the kept records: a few, as the writes of their
// pieces take turns anyway.
constexpr int kGatherThreads = 4;
int GatherThreads(const RecordFileReader& raw) {
  return std::min(kGatherThreads, raw.DefaultThreads());
}

// Whether a record's data category is one the job writes.
bool KeptCategory(const CleaningJob& job, std::string_view record) {
  const std::string_view category = FieldBytes(record, header::kDataCategory);
  return category.size() == 1 && job.kept_categories.find(category[0]) != std::string_view::npos;
}

// The cleaning pass of a step, streamed: the raw file is read once for the
// keys and the categories, and once more for the kept records only, through
// small buffers, so the step never holds the raw file whole. Its results are
// those of RunCleaning. A raw file that cannot be read at first leaves the
// cleaned file as it is; one that fails in the second reading leaves it
// empty, as a failed write does.
bool RunStreamedCleaning(const DataDir& dir, const CleaningJob& job, StepFailures* failures,
                         int64_t* raw_count) {
  FileSystem* fs = dir.fs();
  std::unique_ptr<RecordFileReader> raw;
  if (!failures->Note(
          RecordFileReader::Open(fs, dir.Path(job.raw_path), job.record_length, &raw))) {
    return false;
  }
  const int32_t n = ToRecordCount(raw->count());

  // Every record's key, and whether its category passes; each run fills
  // its own positions, so the arrays are the same whichever thread read what.
  KeyArray keys(KeyWidth(job.key), n);
  std::vector<char> passes(static_cast<size_t>(n) + 1, 0);
  const size_t length = job.record_length;
  const KeyCutter cutter(job.key, length);
  bool kept_category[256] = {};
  for (char c : job.kept_categories) kept_category[static_cast<unsigned char>(c)] = true;
  constexpr size_t kCategoryAt = static_cast<size_t>(header::kDataCategory.offset);
  static_assert(header::kDataCategory.width == 1);
  Status s = raw->Scan(0, [&](int, int64_t first, std::string_view records) {
    const char* record = records.data();
    const int64_t last =
        std::min<int64_t>(n, first + static_cast<int64_t>(records.size() / length) - 1);
    for (int64_t i = first; i <= last; ++i, record += length) {
      cutter.Cut(record, length, keys.mutable_key(static_cast<int32_t>(i)));
      passes[static_cast<size_t>(i)] =
          length > kCategoryAt && kept_category[static_cast<unsigned char>(record[kCategoryAt])];
    }
  });
  if (!failures->Note(s)) {
    raw->Close();
    return false;
  }
  *raw_count = raw->count();
  SortKeysAscending(&keys, 1, n);

  // The walk: one record per run of equal keys, kept when its category
  // passes.
  std::vector<int32_t> kept;
  for (int32_t r : ChooseOnePerKey(keys, job.variant)) {
    if (passes[static_cast<size_t>(r)] != 0) kept.push_back(r);
  }

  // Written over the old content, then cut to the new length (to nothing
  // after a failure): the end is that of emptying the file first, but the
  // file keeps its pages and disk blocks. Each reading thread writes the
  // pieces it gathered at their own offsets, without waiting for the others
  // (the kernel takes the writes in turn; a thread that waited for a lock
  // of ours would also wait to be woken). After a failed write no more
  // pieces are written.
  const std::string clean_path = dir.Path(job.clean_path);
  std::unique_ptr<File> out;
  if (failures->Note(fs->Open(clean_path, OpenMode::kReadWrite, &out))) {
    std::mutex mu;
    Status written;
    std::atomic<bool> failed{false};
    s = raw->Gather(kept, GatherThreads(*raw), [&](int, size_t k, std::string_view records) {
      if (failed.load()) return;
      const Status w = out->WriteAt(static_cast<uint64_t>(k) * length, records);
      if (!w.ok()) {
        failed = true;
        std::lock_guard<std::mutex> lock(mu);
        if (written.ok()) written = w;
      }
    });
    const bool ok = failures->Note(s) && failures->Note(written);
    failures->Note(out->Truncate(ok ? static_cast<uint64_t>(kept.size()) * length : 0));
    failures->Note(out->Close());
  }
  failures->Note(raw->Close());
  return true;
}

StepResult RunCleaningStep(const StepContext& ctx, const CleaningJob& job, std::string_view label,
                           int32_t* record_count) {
  bool ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {}, &ok);
  if (!ok) return check;
  StepFailures failures;
  int64_t n = 0;
  if (RunStreamedCleaning(*ctx.dir, job, &failures, &n)) *record_count = ToRecordCount(n);
  // The count shown is the raw file's, not the number of records kept.
  return FinishStep(failures, CompletionText(label, n));
}

}  // namespace

bool RunCleaning(const DataDir& dir, const CleaningJob& job, RecordFileView* raw,
                 std::vector<std::string_view>* kept, StepFailures* failures, int64_t* raw_count) {
  FileSystem* fs = dir.fs();
  // A raw file that cannot be read leaves the cleaned file as it is: an
  // empty cleaned file would look like a clean run over no records.
  if (!failures->Note(raw->Load(fs, dir.Path(job.raw_path), job.record_length))) return false;
  *raw_count = raw->count();
  const int32_t n = ToRecordCount(raw->count());

  // Keys are cut in slices on worker threads; each slice fills its own
  // positions, so the array is the same whichever thread cut what.
  KeyArray keys(KeyWidth(job.key), n);
  const size_t slices = (static_cast<size_t>(n) + kKeySlice - 1) / kKeySlice;
  RunStepWorkers(StepContext{&dir, {}}, slices, StepWorkerCount(0, slices), [&](int, size_t slice) {
    const int64_t first = static_cast<int64_t>(slice) * kKeySlice + 1;
    const int64_t last = std::min<int64_t>(n, first + kKeySlice - 1);
    for (int64_t i = first; i <= last; ++i) {
      CutKey(raw->record(i), job.key, keys.mutable_key(static_cast<int32_t>(i)));
    }
  });
  SortKeysAscending(&keys, 1, n);

  // The walk: one record per run of equal keys, written when its data
  // category passes. The kept records are known before the cleaned file is
  // opened, so a caller gets them even when it cannot be written.
  std::vector<std::string_view> local;
  std::vector<std::string_view>* records = kept != nullptr ? kept : &local;
  records->clear();
  for (int32_t r : ChooseOnePerKey(keys, job.variant)) {
    const std::string_view record = raw->record(r);
    if (KeptCategory(job, record)) records->push_back(record);
  }

  WriteCleanedFile(fs, dir.Path(job.clean_path), *records, failures);
  return true;
}

StepResult RaceCleaningStep(const StepContext& ctx, int32_t* record_count) {
  return RunCleaningStep(ctx, kRaceCleaning, "RA 終わり", record_count);
}

StepResult RunnerCleaningStep(const StepContext& ctx, int32_t* record_count) {
  return RunCleaningStep(ctx, kRunnerCleaning, "SE 終わり", record_count);
}

}  // namespace orvan
