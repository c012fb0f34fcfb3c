/*
 * Fills in an IdFilingJob for the horse or the jockey step and hands it to FileRecordsUnderIds(),
 * which does the filing. Both steps run through RunHistoryStep(); their settings differ in list,
 * folder, id field, label and the last field of the identity. The folder check comes first and its
 * result is returned on failure, so nothing is filed when the folder is missing. The record count
 * argument is ignored, so callers may pass null.
 */
#include "setup/race_histories.h"

#include <string_view>

#include "records/layout.h"
#include "records/offsets.h"
#include "setup/file_under_id.h"

namespace orvan {

namespace {

// What tells the two steps apart.
struct HistoryStepSettings {
  std::string_view list_path;
  std::string_view folder;  // spelled as the step has always spelled it
  StoredField id_field;
  FilingIdentity identity;
  std::string_view label;
};

constexpr StoredField kHorseIdentity[] = {race_key::kYear, race_key::kMonthDay,
                                          race_key::kRaceNumber, se::kHorseNumber,
                                          se::kPedigreeNumber};
constexpr StoredField kJockeyIdentity[] = {
    race_key::kYear, race_key::kMonthDay, race_key::kRaceNumber, se::kHorseNumber, se::kJockeyCode};

constexpr std::string_view kRunnerFile = "C:\\ORVANPROJECT\\SE20200101NEW.dat";

const HistoryStepSettings kHorseHistory = {"C:\\ORVANPROJECT\\KETTONUM20200101.dat",
                                           "C:\\ORVANPROJECT\\\\UMAGOTOSETUP\\",
                                           se::kPedigreeNumber, kHorseIdentity, "SE/UM 終わり"};
const HistoryStepSettings kJockeyHistory = {"C:\\ORVANPROJECT\\KISHUNUM20200101.dat",
                                            "C:\\ORVANPROJECT\\\\KISHUGOTOSETUP\\", se::kJockeyCode,
                                            kJockeyIdentity, "SE/KS 終わり"};

StepResult RunHistoryStep(const StepContext& ctx, const HistoryStepSettings& settings) {
  bool ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {settings.folder}, &ok);
  if (!ok) return check;

  IdFilingJob job;
  job.list_path = settings.list_path;
  job.records_path = kRunnerFile;
  job.record_length = kRaceRunnerRecordLength;
  job.id_field = settings.id_field;
  job.identity = settings.identity;
  job.folder = settings.folder;
  job.yield_per_list_item = true;
  job.yield_per_record = true;

  // Problems met while filing reach FinishStep() through `failures`. `n` receives the number of
  // runner records, including those whose id is not listed, and appears in the completion text.
  StepFailures failures;
  int64_t n = 0;
  FileRecordsUnderIds(ctx, job, &failures, &n);
  return FinishStep(failures, CompletionText(settings.label, n));
}

}  // namespace

StepResult HorseHistoryStep(const StepContext& ctx, int32_t* /*record_count*/) {
  return RunHistoryStep(ctx, kHorseHistory);
}

StepResult JockeyHistoryStep(const StepContext& ctx, int32_t* /*record_count*/) {
  return RunHistoryStep(ctx, kJockeyHistory);
}

}  // namespace orvan
