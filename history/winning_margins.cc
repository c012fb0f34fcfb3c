/*
 * Gathers the runs with arrival order "01" from the listed horses' expanded files and reports a
 * record count. The folder and list are checked first and the ids are turned into paths; workers
 * then load the files in parallel, each result going into its horse's own place. Only after they
 * end does one loop join the results in list order, which makes the table and the final count
 * independent of thread timing.
 */
#include "history/winning_margins.h"

#include <string_view>

#include "common/id_list.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "history/expanded_run_record.h"

namespace orvan {

namespace {

constexpr std::string_view kActiveList = "C:\\ORVANPROJECT\\KETTONUM20200101Q.dat";
constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\";
constexpr std::string_view kFirstAcross = "01";

// What one horse's file gave.
struct HorseMargins {
  // Tells a file that was read and is empty, which sets the count to 0, from one that was refused
  // or failed.
  bool read = false;
  int64_t count = 0;
  std::vector<WinningMarginRow> rows;
};

void ReadHorse(const RecordFileView& runs, HorseMargins* h) {
  h->read = true;
  h->count = runs.count();
  for (int64_t r = 1; r <= runs.count(); ++r) {
    const std::string_view record = runs.record(r);
    if (FieldBytes(record, ex::kArrivalOrder) != kFirstAcross) continue;
    // The row copies the bytes into its own strings, since the worker loads its next file into the
    // same view.
    WinningMarginRow row;
    row.race_key.append(FieldBytes(record, ex::kYear));
    row.race_key.append(FieldBytes(record, ex::kCourseCode));
    row.race_key.append(FieldBytes(record, ex::kMeeting));
    row.race_key.append(FieldBytes(record, ex::kDayOfMeeting));
    row.race_key.append(FieldBytes(record, ex::kRaceNumber));
    row.arrival_order = FieldBytes(record, ex::kArrivalOrder);
    row.margin_code = FieldBytes(record, ex::kMarginCode);
    h->rows.push_back(std::move(row));
  }
}

}  // namespace

StepResult ReadWinningMargins(const StepContext& ctx, std::vector<WinningMarginRow>* rows,
                              int32_t* record_count) {
  // Cleared before the checks, so an early return leaves an empty table but an untouched record
  // count.
  rows->clear();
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
    return FinishStep(failures, std::string());
  }
  std::vector<std::string> paths(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!dir.IdPath(kExpandedFolder, ids[i], "EX.dat", &paths[i]).ok()) {
      failures.NoteRefusedId(ids[i]);
    }
  }

  std::vector<HorseMargins> horses(ids.size());
  OrderedFailures worker_failures;
  const int workers = StepWorkerCount(0, ids.size());
  // One view per worker, so no two threads load into the same one.
  std::vector<RecordFileView> views(static_cast<size_t>(workers));
  const StepContext no_yield{ctx.dir, nullptr};  // the step does not yield
  RunStepWorkers(no_yield, ids.size(), workers, [&](int worker, size_t i) {
    // An empty path marks a refused id, already noted above.
    if (paths[i].empty()) return;
    RecordFileView& runs = views[static_cast<size_t>(worker)];
    Status s = runs.Load(fs, paths[i], kExpandedRunRecordLength);
    worker_failures.Add(i, s);
    if (s.ok()) ReadHorse(runs, &horses[i]);
  });
  worker_failures.NoteAll(&failures);

  for (HorseMargins& h : horses) {
    if (!h.read) continue;  // a file that could not be read leaves RecordCount as it was
    *record_count = static_cast<int32_t>(h.count);
    for (WinningMarginRow& row : h.rows) rows->push_back(std::move(row));
  }
  return FinishStep(failures, std::string());
}

StepResult WinningMarginStep(const StepContext& ctx, int32_t* record_count) {
  std::vector<WinningMarginRow> rows;
  return ReadWinningMargins(ctx, &rows, record_count);
}

}  // namespace orvan
