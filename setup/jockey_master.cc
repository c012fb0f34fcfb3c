#include "setup/jockey_master.h"

#include <memory>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "common/text_file.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/horse_stats.h"
#include "setup/newest_per_code.h"
#include "setup/people_stats.h"

namespace orvan {
namespace {

constexpr std::string_view kLabel = "KS(騎手） 終わり";
constexpr std::string_view kRawFile = "C:\\ORVANPROJECT\\KS20200101.dat";
constexpr std::string_view kCleanedFile = "C:\\ORVANPROJECT\\KS20200101NEW.dat";
constexpr std::string_view kListFile = "C:\\ORVANPROJECT\\KISHUNUM20200101.dat";
constexpr std::string_view kStatsFile = "C:\\ORVANPROJECT\\KISHUSEISEI.dat";

constexpr NewestPerCodeRule kRule{kJockeyMasterRecordLength,
                                  static_cast<size_t>(ks::kJockeyCode.width),
                                  static_cast<size_t>(ks::kJockeyCode.width), DataCategoryOneOrTwo};
static_assert(ks::kJockeyCode.offset == kPeopleCodeOffset);

constexpr PeopleStatsFile kStats{PeopleStatsKind::kJockeyTrainer, ks::kThisYearBlock.offset,
                                 /*create_when_empty=*/false};

Status WriteJockeyList(FileSystem* fs, const std::string& path,
                       const std::vector<std::string_view>& jockeys) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out);
  if (!s.ok()) return s;
  TextFileWriter list(out.get());
  for (std::string_view jockey : jockeys) {
    WriteIdListLine(&list, FieldBytes(jockey, ks::kJockeyCode));
  }
  return out->Close();
}

}  // namespace

StepResult JockeyMasterStep(const StepContext& ctx, int32_t* record_count) {
  bool folders_ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {}, &folders_ok);
  if (!folders_ok) return check;

  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  StepFailures failures;
  int32_t count = record_count != nullptr ? *record_count : 0;
  CleanedMaster jockeys;
  std::string stats;
  auto each = [&stats](std::string_view jockey) { AppendStatsRecord(kStats, jockey, &stats); };
  if (CleanNewestPerCode(fs, dir.Path(kRawFile), dir.Path(kCleanedFile), kRule, &jockeys, &count,
                         &failures, each)) {
    count = static_cast<int32_t>(jockeys.records.size());
    failures.Note(WriteJockeyList(fs, dir.Path(kListFile), jockeys.records));
    failures.Note(WriteStatsFileAnew(fs, dir.Path(kStatsFile), stats, kStats));
  }
  if (record_count != nullptr) *record_count = count;
  return FinishStep(failures, CompletionText(kLabel, count));
}

}  // namespace orvan
