/*
 * Rebuilds the jockey files from the raw records in a single cleaning run. CleanNewestPerCode
 * writes the cleaned file and, through a callback, forms one stats record per kept jockey in
 * memory. The code list and the statistics file are then both made from that buffer, so their
 * entries follow the order of the cleaned file.
 */
#include "setup/jockey_master.h"

#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/load_buffer.h"
#include "common/text_file.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/newest_per_code.h"
#include "setup/people_stats.h"

namespace orvan {
namespace {

constexpr std::string_view kLabel = "KS(騎手） 終わり";
constexpr std::string_view kRawFile = "C:\\ORVANPROJECT\\KS20200101.dat";
constexpr std::string_view kCleanedFile = "C:\\ORVANPROJECT\\KS20200101NEW.dat";
constexpr std::string_view kListFile = "C:\\ORVANPROJECT\\KISHUNUM20200101.dat";
constexpr std::string_view kStatsFile = "C:\\ORVANPROJECT\\KISHUSEISEI.dat";

constexpr size_t kCodeWidth = static_cast<size_t>(ks::kJockeyCode.width);
// The compare length equals the code width, so the make date behind the code in the key orders the
// records but does not separate them: 01234 of 20231201 and 01234 of 20240105 form one run.
constexpr NewestPerCodeRule kRule{kJockeyMasterRecordLength,
                                  static_cast<size_t>(ks::kJockeyCode.width),
                                  static_cast<size_t>(ks::kJockeyCode.width), DataCategoryOneOrTwo};
// The shared cleaner cuts the code out at kPeopleCodeOffset, not at this layout's own offset, so
// the two must agree.
static_assert(ks::kJockeyCode.offset == kPeopleCodeOffset);
static_assert(kCodeWidth == 5);  // the first field of a JockeyTrainerStatsRecord

constexpr PeopleStatsFile kStats{PeopleStatsKind::kJockeyTrainer, ks::kThisYearBlock.offset,
                                 /*create_when_empty=*/false};

// The IdList of the jockeys, whose codes begin their stats records: the
// lines WriteIdListLine writes, written over the old list and then cut
// (RewriteFile), so a rerun keeps the file's pages.
Status WriteJockeyList(FileSystem* fs, const std::string& path, std::string_view stats) {
  std::string list;
  // A line is the code, two quotes and CR LF: 5 + 4 = 9 bytes per jockey.
  list.reserve(stats.size() / kJockeyTrainerStatsRecordLength * (kCodeWidth + 4));
  for (size_t at = 0; at < stats.size(); at += kJockeyTrainerStatsRecordLength) {
    AppendTextLine(&list, {stats.substr(at, kCodeWidth)});
  }
  return RewriteFile(fs, path, list);
}

}  // namespace

StepResult JockeyMasterStep(const StepContext& ctx, int32_t* record_count) {
  bool folders_ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {}, &folders_ok);
  if (!folders_ok) return check;

  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  StepFailures failures;
  // Starts from the caller's value, so a cleaning that returns false hands the old count back.
  int32_t count = record_count != nullptr ? *record_count : 0;
  int32_t kept = 0;
  int32_t raw_count = 0;
  // The stats records, formed as the kept records go by.
  LoadBuffer stats;
  const KeptRecordForm form{
      kJockeyTrainerStatsRecordLength,
      [](std::string_view jockey, char* out) { FormatStatsRecord(kStats, jockey, out); }};
  // A failed write of the cleaned file is noted but still returns true, because the stats are
  // complete in memory; the two files below are then written all the same.
  if (CleanNewestPerCode(fs, dir.Path(kRawFile), dir.Path(kCleanedFile), kRule, &kept, &raw_count,
                         &failures, form, &stats)) {
    count = kept;
    failures.Note(WriteJockeyList(fs, dir.Path(kListFile), stats.view()));
    failures.Note(WriteStatsFileAnew(fs, dir.Path(kStatsFile), stats.view(), kStats));
  }
  if (record_count != nullptr) *record_count = count;
  return FinishStep(failures, CompletionText(kLabel, count));
}

}  // namespace orvan
