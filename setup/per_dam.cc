/*
 * Describes the per-dam filing as one IdFilingJob, with records picked by dam number and told
 * apart by horse id, and leaves the work to FileRecordsUnderIds, whose failures and count
 * FinishStep turns into the step's result.
 */
#include "setup/per_dam.h"

#include "records/layout.h"
#include "records/offsets.h"
#include "setup/file_under_id.h"

namespace orvan {

namespace {

constexpr char kLabel[] = "SK/HN 終わり";
constexpr char kDamListPath[] = "C:\\ORVANPROJECT\\HAHAHANNUM20200101.dat";
constexpr char kCleanedProgenyPath[] = "C:\\ORVANPROJECT\\SK20200101NEW.dat";
constexpr char kPerDamFolder[] = "C:\\ORVANPROJECT\\HAHAHAN\\";

// The identity of the filing key: the foal's horse id.
constexpr StoredField kIdentity[] = {sk::kPedigreeNumber};

}  // namespace

StepResult PerDamStep(const StepContext& ctx, int32_t* /*record_count*/) {
  bool ok = false;
  // Returning here keeps a missing folder from having side effects: no input is opened, so no
  // empty progeny file gets created.
  StepResult check = CheckStepFolders(*ctx.dir, {kPerDamFolder}, &ok);
  if (!ok) return check;

  IdFilingJob job;
  job.list_path = kDamListPath;
  job.records_path = kCleanedProgenyPath;
  job.record_length = kProgenyRecordLength;
  job.id_field = sk::kDamBreedingNumber;
  job.identity = kIdentity;
  job.folder = kPerDamFolder;
  job.yield_per_record = true;  // not while the list is read

  StepFailures failures;
  int64_t n = 0;
  FileRecordsUnderIds(ctx, job, &failures, &n);
  return FinishStep(failures, CompletionText(kLabel, n));
}

}  // namespace orvan
