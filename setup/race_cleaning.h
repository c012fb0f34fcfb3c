// The race and runner cleaning steps of the main window, and the cleaning
// pass that the horse master step shares with them.
//
// A cleaning pass keys every record of a raw record file (a few fields
// joined), sorts the keys with SortKeysAscending and keeps one record per run
// of equal keys (KeepOnePerKey, first or last of the run); a kept record is
// written to the cleaned file only when its data category (offset 2) is one
// the step accepts. The cleaned file is written anew, so it holds exactly the
// kept records in ascending key order. The two steps stream the raw file
// (RecordFileReader): once for the keys, once more for the kept records.
//
// - RaceCleaningStep (Command1): RA20200101.dat -> RA20200101NEW.dat; key
//   year, month and day, course code, race number; first record of a run.
// - RunnerCleaningStep (Command2): SE20200101.dat -> SE20200101NEW.dat; key
//   year, month and day, race number, horse number, pedigree number (no
//   course code, so two courses' races of one number interleave); last
//   record of a run.
// Both keep data categories 7, B and A, set RecordCount to the raw record
// count and show it: "RA 終わり  5".
#ifndef ORVAN_SETUP_RACE_CLEANING_H_
#define ORVAN_SETUP_RACE_CLEANING_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/record_file.h"
#include "common/sort_keys.h"
#include "common/step.h"
#include "common/step_failures.h"
#include "records/field_table.h"

namespace orvan {

StepResult RaceCleaningStep(const StepContext& ctx, int32_t* record_count);
StepResult RunnerCleaningStep(const StepContext& ctx, int32_t* record_count);

// One cleaning pass: what to read, how to key it, what to keep.
struct CleaningJob {
  std::string_view raw_path;    // system path, e.g. "C:\\ORVANPROJECT\\SE20200101.dat"
  std::string_view clean_path;  // system path of the cleaned file
  size_t record_length = 0;
  std::span<const StoredField> key;  // fields joined in this order
  KeepVariant variant = KeepVariant::kFirstRecord;
  std::string_view kept_categories;  // data categories that are written, e.g. "7BA"
};

// Runs a cleaning pass; the caller has checked the folders.
// - Loads the raw file into *raw (a missing one is created empty) and sets
//   *raw_count to its record count. When it cannot be read, the failure is
//   noted, nothing is written and false is returned (*raw_count unchanged).
// - Writes the cleaned file anew; a write failure is noted.
// - *kept (may be null) receives the records the cleaned file holds, in
//   order, even when it could not be written: views into *raw, which must
//   outlive them.
bool RunCleaning(const DataDir& dir, const CleaningJob& job, RecordFileView* raw,
                 std::vector<std::string_view>* kept, StepFailures* failures, int64_t* raw_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_RACE_CLEANING_H_
