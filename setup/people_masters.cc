#include "setup/people_masters.h"

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "common/load_buffer.h"
#include "common/step_threads.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/newest_per_code.h"
#include "setup/people_stats.h"

namespace orvan {
namespace {

constexpr std::string_view kLabel = "CH(調教師） 終わり";

struct PeoplePass {
  std::string_view raw_file;
  std::string_view cleaned_file;
  std::string_view stats_file;
  NewestPerCodeRule rule;
  PeopleStatsFile stats;
};

// In running order; the owner pass comes last, and its count is the one shown.
constexpr PeoplePass kPasses[] = {
    {"C:\\ORVANPROJECT\\CH20200101.dat",
     "C:\\ORVANPROJECT\\CH20200101NEW.dat",
     "C:\\ORVANPROJECT\\CHOKYOSEISEI.dat",
     {kTrainerMasterRecordLength, 5, 5, DataCategoryOneOrTwo},
     {PeopleStatsKind::kJockeyTrainer, ch::kThisYearBlock.offset, /*create_when_empty=*/false}},
    // Breeders whose codes agree in their first 6 bytes are one breeder.
    {"C:\\ORVANPROJECT\\BR20200101.dat",
     "C:\\ORVANPROJECT\\BR20200101NEW.dat",
     "C:\\ORVANPROJECT\\BREEDERSEISEI.dat",
     {kBreederMasterRecordLength, 8, 6, nullptr},
     {PeopleStatsKind::kBreederOwner, br::kCareerBlock.offset, /*create_when_empty=*/true}},
    {"C:\\ORVANPROJECT\\BN20200101.dat",
     "C:\\ORVANPROJECT\\BN20200101NEW.dat",
     "C:\\ORVANPROJECT\\BANUSISEISEI.dat",
     {kOwnerMasterRecordLength, 6, 6, nullptr},
     {PeopleStatsKind::kBreederOwner, bn::kCareerBlock.offset, /*create_when_empty=*/true}},
};
static_assert(ch::kTrainerCode.offset == kPeopleCodeOffset && ch::kTrainerCode.width == 5);
static_assert(br::kBreederCode.offset == kPeopleCodeOffset && br::kBreederCode.width == 8);
static_assert(bn::kOwnerCode.offset == kPeopleCodeOffset && bn::kOwnerCode.width == 6);

// What one pass leaves for the step to take over in pass order.
struct PassResult {
  StepFailures failures;
  bool cleaned = false;  // the raw file was read and the pass ran
  int32_t raw_count = 0;
  int32_t cleaned_count = 0;
};

void RunPass(const DataDir& dir, const PeoplePass& pass, PassResult* result) {
  FileSystem* fs = dir.fs();
  LoadBuffer stats;
  const PeopleStatsFile& file = pass.stats;
  const KeptRecordForm form{StatsRecordLength(file), [&file](std::string_view master, char* out) {
                              FormatStatsRecord(file, master, out);
                            }};
  int32_t kept = 0;
  if (!CleanNewestPerCode(fs, dir.Path(pass.raw_file), dir.Path(pass.cleaned_file), pass.rule,
                          &kept, &result->raw_count, &result->failures, form, &stats)) {
    return;
  }
  result->cleaned = true;
  result->cleaned_count = kept;
  result->failures.Note(
      WriteStatsFileAnew(fs, dir.Path(pass.stats_file), stats.view(), pass.stats));
}

}  // namespace

StepResult TrainerBreederOwnerStep(const StepContext& ctx, int32_t* record_count) {
  bool folders_ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {}, &folders_ok);
  if (!folders_ok) return check;

  // The passes share no file, so they run side by side; their counts and
  // failures are then taken in pass order, as if they had run one by one.
  // The step does not yield: the workers run while the caller works along.
  // The owner pass, the largest, is taken first, so that it starts at once
  // while threads are still starting.
  constexpr size_t kPassCount = std::size(kPasses);
  std::array<PassResult, kPassCount> results;
  RunStepWorkers(StepContext{ctx.dir, {}}, kPassCount, StepWorkerCount(0, kPassCount),
                 [&](int, size_t i) {
                   const size_t pass = kPassCount - 1 - i;
                   RunPass(*ctx.dir, kPasses[pass], &results[pass]);
                 });

  StepFailures failures;
  int32_t count = record_count != nullptr ? *record_count : 0;
  for (const PassResult& r : results) {
    // The first failure of the earliest pass first, and every failure counted.
    const Status first = r.failures.first();
    for (int64_t k = 0; k < r.failures.count(); ++k) failures.Note(first);
    if (r.cleaned) count = r.cleaned_count;
  }
  if (record_count != nullptr) *record_count = count;
  return FinishStep(failures, CompletionText(kLabel, count));
}

}  // namespace orvan
