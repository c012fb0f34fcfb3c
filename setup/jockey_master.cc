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

constexpr size_t kCodeWidth = static_cast<size_t>(ks::kJockeyCode.width);
constexpr NewestPerCodeRule kRule{kJockeyMasterRecordLength,
                                  static_cast<size_t>(ks::kJockeyCode.width),
                                  static_cast<size_t>(ks::kJockeyCode.width), DataCategoryOneOrTwo};
static_assert(ks::kJockeyCode.offset == kPeopleCodeOffset);

constexpr PeopleStatsFile kStats{PeopleStatsKind::kJockeyTrainer, ks::kThisYearBlock.offset,
                                 /*create_when_empty=*/false};

// The list holds a few bytes per jockey: a small writer buffer serves.
constexpr size_t kListBuffer = 64 << 10;

Status WriteJockeyList(FileSystem* fs, const std::string& path,
                       const std::vector<std::string_view>& jockeys) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out, kListBuffer);
  if (!s.ok()) return s;
  TextFileWriter list(out.get());
  for (std::string_view jockey : jockeys) WriteIdListLine(&list, jockey);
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
  int32_t kept = 0;
  int32_t raw_count = 0;
  // The jockey codes and the stats records, gathered as the kept records
  // go by.
  std::string codes;
  std::string stats;
  auto each = [&](std::string_view jockey) {
    codes.append(FieldBytes(jockey, ks::kJockeyCode));
    AppendStatsRecord(kStats, jockey, &stats);
  };
  if (CleanNewestPerCode(fs, dir.Path(kRawFile), dir.Path(kCleanedFile), kRule, &kept, &raw_count,
                         &failures, each)) {
    count = kept;
    std::vector<std::string_view> jockeys;
    jockeys.reserve(static_cast<size_t>(kept));
    for (size_t at = 0; at < codes.size(); at += kCodeWidth) {
      jockeys.push_back(std::string_view(codes).substr(at, kCodeWidth));
    }
    failures.Note(WriteJockeyList(fs, dir.Path(kListFile), jockeys));
    failures.Note(WriteStatsFileAnew(fs, dir.Path(kStatsFile), stats, kStats));
  }
  if (record_count != nullptr) *record_count = count;
  return FinishStep(failures, CompletionText(kLabel, count));
}

}  // namespace orvan
