#include "setup/horse_master.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/buffered_writer.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "setup/horse_stats.h"
#include "setup/race_cleaning.h"

namespace orvan {
namespace {

constexpr std::string_view kRawHorses = "C:\\ORVANPROJECT\\UM20200101.dat";
constexpr std::string_view kCleanHorses = "C:\\ORVANPROJECT\\UM20200101NEW.dat";
constexpr std::string_view kHorseIdList = "C:\\ORVANPROJECT\\KETTONUM20200101.dat";
constexpr std::string_view kHorseStatusList = "C:\\ORVANPROJECT\\KETTOMASSHO.dat";
constexpr std::string_view kBlockFolder = "C:\\ORVANPROJECT\\KYOSOBA\\";
constexpr std::string_view kTotalsFolder = "C:\\ORVANPROJECT\\KYOSOBAN\\";
constexpr std::string_view kOptionFolder = "C:\\ORVANPROJECT\\OPTION1N\\";
constexpr std::string_view kRateFile = "C:\\ORVANPROJECT\\OPTION1N\\KYOSOBA.dat";
constexpr std::string_view kCleanJockeys = "C:\\ORVANPROJECT\\KS20200101NEW.dat";
constexpr std::string_view kJockeyIdList = "C:\\ORVANPROJECT\\KISHUNUM20200101.dat";
constexpr std::string_view kPerHorseSuffix = ".dat";

constexpr StoredField kHorseCleaningKey[] = {um::kPedigreeNumber};
constexpr CleaningJob kHorseCleaning{
    kRawHorses,
    kCleanHorses,
    kHorseMasterRecordLength,
    kHorseCleaningKey,
    KeepVariant::kFirstRecord,
    "12349",  // the data categories of a horse master the step keeps
};
static_assert(kHorseMasterRecordLength == kStatHorseMasterLength);

int32_t ToRecordCount(int64_t n) {
  return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

// Deregistered without a registered race: such a horse is not listed.
bool LeftOutOfIdList(std::string_view horse) {
  return FieldBytes(horse, um::kDeregistrationFlag) == "1" &&
         FieldBytes(horse, um::kRegisteredRaceCount) == "000";
}

// Writes path anew as the text that fill writes; the first failure.
template <typename Fill>
Status WriteTextFile(FileSystem* fs, const std::string& path, Fill fill) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out);
  if (!s.ok()) return s;
  TextFileWriter writer(out.get());
  fill(&writer);
  return out->Close();
}

// KETTONUM20200101.dat from the cleaned horses; yields once per horse left
// out.
void WriteHorseIdList(const StepContext& ctx, std::span<const std::string_view> horses,
                      StepFailures* failures) {
  failures->Note(
      WriteTextFile(ctx.dir->fs(), ctx.dir->Path(kHorseIdList), [&](TextFileWriter* list) {
        for (std::string_view horse : horses) {
          if (LeftOutOfIdList(horse)) {
            ctx.Yield();
            continue;
          }
          WriteIdListLine(list, FieldBytes(horse, um::kPedigreeNumber));
        }
      }));
}

// The text of a HorseStatBlock file: its 29 lines of six quoted items.
void FormBlockText(const HorseStatBlock& block, std::string* text) {
  text->clear();
  for (int line = 0; line < kStatBlockLines; ++line) {
    const std::string_view* it = &block.items[static_cast<size_t>(line * kStatItemsPerLine)];
    AppendTextLine(text, {it[0], it[1], it[2], it[3], it[4], it[5]});
  }
}

// The text of a HorseStatTotals file: t1 ... t174, one per line.
void FormTotalsText(const StatItems& items, std::string* text) {
  text->clear();
  for (int32_t v : items) AppendTextLine(text, {v});
}

// A failure of one horse's files, kept with the horse's position so that
// the failures are noted in horse order whichever thread met them. A
// pedigree number refused as a file name is one too (refused set).
struct HorseFailure {
  size_t horse;
  Status status;
  bool refused = false;
};

// Step 4: the two files of every horse and the rate file.
void WritePerHorseFiles(const StepContext& ctx, std::span<const std::string_view> horses,
                        int threads, StepFailures* failures) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  const size_t m = horses.size();
  std::string rates(m * kHorseRateRecordLength, ' ');

  const int workers = StepWorkerCount(threads, m);
  std::vector<std::vector<HorseFailure>> worker_failures(static_cast<size_t>(workers));
  // Per worker: the padded copy of a short record, and the two file texts.
  struct Scratch {
    std::string padded, block, totals;
  };
  std::vector<Scratch> scratch(static_cast<size_t>(workers));
  // This part of the step does not yield: the calling thread works along.
  StepContext no_yield{ctx.dir, {}};
  RunStepWorkers(no_yield, m, workers, [&](int worker, size_t r) {
    const std::string_view horse = horses[r];
    const std::string_view pedigree = FieldBytes(horse, um::kPedigreeNumber);
    Scratch& mine = scratch[static_cast<size_t>(worker)];
    const HorseStatBlock block = FormHorseStatBlock(horse, &mine.padded);
    // The items the block file would give back when read: the block is
    // formed here, so it need not be read from disk again.
    const StatItems items = StatItemsOf(block);
    const std::string rate = BuildHorseRateRecord(pedigree, items);
    std::memcpy(rates.data() + r * kHorseRateRecordLength, rate.data(),
                std::min(rate.size(), kHorseRateRecordLength));

    std::string block_path, totals_path;
    std::vector<HorseFailure>& failed = worker_failures[static_cast<size_t>(worker)];
    if (!dir.IdPath(kBlockFolder, pedigree, kPerHorseSuffix, &block_path).ok() ||
        !dir.IdPath(kTotalsFolder, pedigree, kPerHorseSuffix, &totals_path).ok()) {
      failed.push_back({r, Status::OK(), /*refused=*/true});
      return;
    }
    FormBlockText(block, &mine.block);
    if (Status s = RewriteFile(fs, block_path, mine.block); !s.ok()) {
      failed.push_back({r, std::move(s)});
    }
    FormTotalsText(items, &mine.totals);
    if (Status s = RewriteFile(fs, totals_path, mine.totals); !s.ok()) {
      failed.push_back({r, std::move(s)});
    }
  });

  std::vector<HorseFailure> all;
  for (std::vector<HorseFailure>& v : worker_failures) {
    std::move(v.begin(), v.end(), std::back_inserter(all));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const HorseFailure& a, const HorseFailure& b) { return a.horse < b.horse; });
  for (const HorseFailure& f : all) {
    if (f.refused) {
      failures->NoteRefusedId(FieldBytes(horses[f.horse], um::kPedigreeNumber));
    } else {
      failures->Note(f.status);
    }
  }

  // Written anew: records of an earlier, longer run would belong to horses
  // that are no longer record r of the cleaned file.
  failures->Note(RewriteFile(fs, dir.Path(kRateFile), rates));
}

}  // namespace

StepResult HorseMasterStep(const StepContext& ctx, int32_t* record_count) {
  return HorseMasterStep(ctx, record_count, 0);
}

StepResult HorseMasterStep(const StepContext& ctx, int32_t* record_count, int threads) {
  bool ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {kBlockFolder, kTotalsFolder, kOptionFolder}, &ok);
  if (!ok) return check;
  StepFailures failures;
  const DataDir& dir = *ctx.dir;

  // 1. Cleaning. The kept records are views into the raw file in memory:
  // they are the records of the cleaned file, in its order.
  RecordFileView raw;
  std::vector<std::string_view> horses;
  int64_t n = 0;
  if (!RunCleaning(dir, kHorseCleaning, &raw, &horses, &failures, &n)) {
    return FinishStep(failures, {});
  }
  *record_count = ToRecordCount(n);  // the raw count while cleaning, then m
  const int64_t m = static_cast<int64_t>(horses.size());
  *record_count = ToRecordCount(m);

  // 2. The horse id list.
  WriteHorseIdList(ctx, horses, &failures);

  // 3. The horse status list: every cleaned horse.
  failures.Note(WriteTextFile(dir.fs(), dir.Path(kHorseStatusList), [&](TextFileWriter* list) {
    for (std::string_view horse : horses) {
      WriteHorseStatusEntry(list, horse);
    }
  }));

  // 4. Per horse.
  WritePerHorseFiles(ctx, horses, threads, &failures);

  // 5. The number between the label and m is one that the step never sets.
  return FinishStep(failures, CompletionText("UM 終わり", 0) + vb::Str(m));
}

StepResult RebuildNumberLists(const StepContext& ctx, int32_t* record_count) {
  bool ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {}, &ok);
  if (!ok) return check;
  StepFailures failures;
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();

  // A list whose source cannot be read is left as it is.
  RecordFileView jockeys;
  if (failures.Note(jockeys.Load(fs, dir.Path(kCleanJockeys),
                                 static_cast<size_t>(kJockeyMasterRecordLength)))) {
    failures.Note(WriteTextFile(fs, dir.Path(kJockeyIdList), [&](TextFileWriter* list) {
      for (int64_t i = 1; i <= jockeys.count(); ++i) {
        WriteIdListLine(list, FieldBytes(jockeys.record(i), ks::kJockeyCode));
      }
    }));
  }

  RecordFileView cleaned;
  int64_t m = 0;
  if (failures.Note(cleaned.Load(fs, dir.Path(kCleanHorses),
                                 static_cast<size_t>(kHorseMasterRecordLength)))) {
    m = cleaned.count();
    *record_count = ToRecordCount(m);
    std::vector<std::string_view> horses;
    horses.reserve(static_cast<size_t>(m));
    for (int64_t r = 1; r <= m; ++r) horses.push_back(cleaned.record(r));
    WriteHorseIdList(ctx, horses, &failures);
  }
  return FinishStep(failures, CompletionText("KISHUNUM 終わり", m));
}

}  // namespace orvan
