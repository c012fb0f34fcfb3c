/*
 * Builds the standard-time sample file in three stages: the id list becomes file paths and list
 * items, worker threads filter each horse's records into a text of its own, and the texts are
 * joined and written. Results are kept by list index throughout, so the output order does not
 * depend on which thread finishes first.
 */
#include "history/standard_time.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/cp932.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "history/expanded_run_record.h"

namespace orvan {

namespace {

constexpr std::string_view kActiveList = "C:\\ORVANPROJECT\\KETTONUM20200101Q.dat";
constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\";
constexpr std::string_view kSamples = "C:\\ORVANPROJECT\\KIJUNTIME.dat";
constexpr std::string_view kLabel = "終わり";
constexpr std::string_view kItemSuffix = "EX.dat";

constexpr std::string_view kDistances[] = {"1200", "1600", "1700", "1800", "2000"};

// Both ends count. Text order agrees with number order here because value and bounds have the same
// width: "010" lies between "005" and "100", while an unpadded "10" would sort above "100".
bool Between(std::string_view v, std::string_view low, std::string_view high) {
  return v >= low && v <= high;
}

}  // namespace

bool AppendStandardTimeSample(std::string_view record, std::string* out) {
  const std::string_view year = FieldBytes(record, ex::kYear);
  const std::string_view distance = FieldBytes(record, ex::kDistance);
  if (!Between(FieldBytes(record, ex::kYoungestAgeCondition), "005", "100")) return false;
  if (std::find(std::begin(kDistances), std::end(kDistances), distance) == std::end(kDistances)) {
    return false;
  }
  if (!Between(FieldBytes(record, ex::kCourseCode), "01", "10")) return false;
  if (!Between(year, "2001", "2008")) return false;
  int32_t race_year = 0, birth_year = 0;
  // A blank birth year, or one such as "99E9" that exceeds 16 bits, drops the record here.
  if (vb::CInt(year, &race_year) != vb::ConvertResult::kOk ||
      vb::CInt(FieldBytes(record, ex::kBirthYear), &birth_year) != vb::ConvertResult::kOk) {
    return false;
  }
  // For example, 2005 - 2002 = 3 is kept and 2005 - 2000 = 5 is not.
  const int32_t age = race_year - birth_year;
  if (age != 3 && age != 4) return false;
  const std::string age_text = std::to_string(age);
  AppendTextLine(
      out, {year, age_text, FieldBytes(record, ex::kCourseCode), FieldBytes(record, ex::kTrackCode),
            distance, FieldBytes(record, ex::kRunTime),
            FieldBytes(record, ex::kYoungestAgeCondition), FieldBytes(record, ex::kWeatherCode),
            FieldBytes(record, ex::kTurfGoing), FieldBytes(record, ex::kDirtGoing)});
  return true;
}

StepResult StandardTimeStep(const StepContext& ctx, std::vector<std::string>* list_items) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {kExpandedFolder}, &ok);
  if (!ok) return check;
  check = CheckStepFiles(dir, {kActiveList}, &ok);
  if (!ok) return check;

  StepFailures failures;
  std::vector<std::string> ids;
  if (!failures.Note(ReadIdList(fs, dir.Path(kActiveList), &ids))) {
    return FinishStep(failures, std::string(kLabel));
  }
  // Runs parallel to ids. A refused id keeps its slot with an empty path, which the worker skips.
  std::vector<std::string> paths(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!dir.IdPath(kExpandedFolder, ids[i], kItemSuffix, &paths[i]).ok()) {
      failures.NoteRefusedId(ids[i]);
      continue;
    }
    // Items are added to what the caller already holds, so a second run lists the horses again.
    list_items->push_back(Cp932ToUtf8(ids[i]) + std::string(kItemSuffix));
  }

  // Each horse's samples on a worker thread; joined in list order.
  std::vector<std::string> samples(ids.size());
  OrderedFailures worker_failures;
  const int workers = StepWorkerCount(0, ids.size());
  // One view per worker, reused from horse to horse, so no two threads load into the same one.
  std::vector<RecordFileView> views(static_cast<size_t>(workers));
  const StepContext no_yield{ctx.dir, nullptr};  // the step does not yield
  // A call writes only samples[i] of its own horse, so the texts need no lock.
  RunStepWorkers(no_yield, ids.size(), workers, [&](int worker, size_t i) {
    if (paths[i].empty()) return;
    RecordFileView& runs = views[static_cast<size_t>(worker)];
    Status s = runs.Load(fs, paths[i], kExpandedRunRecordLength);
    worker_failures.Add(i, s);
    // A horse whose file fails adds no samples; the others go on.
    if (!s.ok()) return;
    // Whole records only: the division drops an incomplete tail.
    const int64_t n = static_cast<int64_t>(runs.data().size() / kExpandedRunRecordLength);
    for (int64_t r = 1; r <= n; ++r) AppendStandardTimeSample(runs.record(r), &samples[i]);
  });
  worker_failures.NoteAll(&failures);

  std::string all;
  for (const std::string& s : samples) all += s;
  // Written even when some horses failed or none gave a sample, so the old content is replaced in
  // those cases too.
  failures.Note(RewriteFile(fs, dir.Path(kSamples), all));
  return FinishStep(failures, std::string(kLabel));
}

}  // namespace orvan
