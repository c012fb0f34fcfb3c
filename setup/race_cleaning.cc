#include "setup/race_cleaning.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "common/buffered_writer.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"
#include "setup/step_threads.h"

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

StepResult RunCleaningStep(const StepContext& ctx, const CleaningJob& job, std::string_view label,
                           int32_t* record_count) {
  bool ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {}, &ok);
  if (!ok) return check;
  StepFailures failures;
  RecordFileView raw;
  int64_t n = 0;
  if (RunCleaning(*ctx.dir, job, &raw, nullptr, &failures, &n)) *record_count = ToRecordCount(n);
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
    const std::string_view category = FieldBytes(record, header::kDataCategory);
    if (category.size() == 1 && job.kept_categories.find(category[0]) != std::string_view::npos) {
      records->push_back(record);
    }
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
