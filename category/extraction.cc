/*
 * Finds the horses with a qualifying run and writes their ids to a list file. ExtractionStep
 * checks its inputs and the folder, opens the list, has workers call ScanHorse for the horses, and
 * writes the ids only after that. Each horse has its own HorseResult, so the list follows the
 * horse list and not the order in which workers finish. Errors of single horses gather in failures
 * while the others go on. The last horse's result also goes into the window state.
 */
#include "category/extraction.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "category/surface.h"
#include "common/buffered_writer.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\";
constexpr std::string_view kDone = "終わり";
// Records read at a time: the first qualifying run is mostly among the
// first few.
constexpr int64_t kRecordsPerRead = 16;

// Counts bytes, so six full-width digits, 18 bytes in UTF-8, fail. The text later becomes part of
// the list's file name and goes through vb::Val.
bool IsPeriod(std::string_view text) {
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsCourse01To10(std::string_view course) {
  return course.size() == 2 &&
         ((course[0] == '0' && course[1] >= '1' && course[1] <= '9') || course == "10");
}

// The tests of one run, in their order.
bool Qualifies(std::string_view run, const SurfaceDef& surface, int32_t period) {
  const std::string_view track = FieldBytes(run, ex::kTrackCode);
  if (track == "  ") return false;
  if (!IsCourse01To10(FieldBytes(run, ex::kCourseCode))) return false;
  int32_t t;
  // The conversion accepts a trailing blank, so "2 " reads as 2 and can be turf, while "1X" fails.
  if (vb::CLng(track, &t) != vb::ConvertResult::kOk) return false;
  if (t < surface.track_min || t > surface.track_max) return false;
  // Year plus the first two characters of month and day: "2020" and "0105" give 202001. Numbers of
  // this form order as the months do, so one comparison is enough.
  std::string month(FieldBytes(run, ex::kYear));
  month.append(FieldBytes(run, ex::kMonthDay).substr(0, 2));
  int32_t m;
  if (vb::CLng(month, &m) != vb::ConvertResult::kOk) return false;
  return m >= period;
}

struct HorseResult {
  bool listed = false;
  int32_t run_count = 0;
  std::string last_record;  // the last record read (kept for the last horse)
};

// Reads the horse's expanded run file up to its first qualifying run. A
// missing file is created empty.
Status ScanHorse(FileSystem* fs, const std::string& path, const SurfaceDef& surface, int32_t period,
                 bool keep_record, HorseResult* out) {
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kRead, &file);
  // Only a file that is not there is opened for writing; other errors are returned as they are.
  if (s.IsNotFound()) s = fs->Open(path, OpenMode::kReadWrite, &file);
  if (!s.ok()) return s;
  uint64_t size = 0;
  s = file->Size(&size);
  const int64_t n = s.ok() ? RecordCountOf(size, kExpandedRunRecordLength) : 0;
  out->run_count = static_cast<int32_t>(n);
  std::string chunk;
  // r is the 1-based number of the next record and is advanced by the inner loop. With 20 records
  // the reads take 16 and then 4.
  for (int64_t r = 1; s.ok() && r <= n && !out->listed;) {
    const int64_t records = std::min(kRecordsPerRead, n - r + 1);
    chunk.assign(static_cast<size_t>(records * kExpandedRunRecordLength), ' ');
    size_t got = 0;
    s = file->ReadAt(static_cast<uint64_t>(r - 1) * kExpandedRunRecordLength, chunk.size(),
                     chunk.data(), &got);
    if (!s.ok()) break;
    std::fill(chunk.begin() + static_cast<ptrdiff_t>(got), chunk.end(),
              ' ');  // partial last record
    for (int64_t i = 0; i < records && !out->listed; ++i, ++r) {
      const std::string_view run = std::string_view(chunk).substr(
          static_cast<size_t>(i * kExpandedRunRecordLength), kExpandedRunRecordLength);
      out->listed = Qualifies(run, surface, period);
      // Keeps the qualifying run, or record n when none qualifies.
      if (keep_record && (out->listed || r == n)) out->last_record.assign(run);
    }
  }
  // Close runs after a read error too, and the first error is the one returned. An error unlists
  // the horse even if a qualifying run was already seen.
  Status c = file->Close();
  if (s.ok()) s = c;
  if (!s.ok()) out->listed = false;
  return s;
}

}  // namespace

StepResult ExtractionStep(const StepContext& ctx, CategoryWindowState* state,
                          std::string_view period, int option) {
  StepResult refused;
  // Stored before the checks, so a refused call still sets the surface for a later call with
  // option 0.
  if (option >= 1 && option <= kSurfaceCount) state->surface_number = option;
  if (!state->horse_list_ok) {
    refused.messages.push_back("抽出: the horse list " + state->horse_list_file +
                               " could not be read when the window opened; open the window "
                               "again once the file is there");
    return refused;
  }
  if (state->surface_number < 1 || state->surface_number > kSurfaceCount) {
    refused.messages.push_back("抽出: choose a surface first (芝, ダート or 障害)");
    return refused;
  }
  if (!IsPeriod(period)) {
    refused.messages.push_back(
        "抽出: the period in Text1 must be six digits, year and month "
        "(for example 202001), not \"" +
        std::string(period) + "\"");
    return refused;
  }
  const SurfaceDef& surface = kSurfaces[static_cast<size_t>(state->surface_number - 1)];
  const DataDir& dir = *ctx.dir;
  bool folders_ok = false;
  // Checked before the list is opened, because kTruncate would empty an existing list.
  StepResult check = CheckStepFolders(dir, {kExpandedFolder}, &folders_ok);
  if (!folders_ok) return check;

  StepFailures failures;
  const std::string list_path =
      dir.Path("C:\\ORVANPROJECT\\" + std::string(surface.prefix) + std::string(period) + "N.dat");
  std::unique_ptr<BufferedWriter> list;
  if (!failures.Note(BufferedWriter::Open(dir.fs(), list_path, OpenMode::kTruncate, &list))) {
    return FinishStep(failures, std::string(kDone));
  }

  const std::vector<std::string>& horses = state->horse_list;
  const int32_t period_number = static_cast<int32_t>(vb::Val(period));
  // Sized before the workers start, so each writes to its own element and the vector never moves.
  std::vector<HorseResult> results(horses.size());
  RunStepWorkers(ctx, horses.size(), StepWorkerCount(0, horses.size()), [&](int, size_t i) {
    std::string path;
    if (!dir.IdPath(kExpandedFolder, horses[i], "EX.dat", &path).ok()) {
      failures.NoteRefusedId(horses[i]);
      return;
    }
    failures.Note(
        ScanHorse(dir.fs(), path, surface, period_number, i + 1 == horses.size(), &results[i]));
  });

  TextFileWriter writer(list.get());
  for (size_t i = 0; i < horses.size(); ++i) {
    if (results[i].listed) writer.WriteLine({horses[i]});
  }
  failures.Note(list->Close());
  if (!results.empty()) {
    // A last horse without records sets run_count to 0 but leaves expanded_buffer as it was.
    state->run_count = results.back().run_count;
    if (!results.back().last_record.empty()) state->expanded_buffer = results.back().last_record;
  }
  return FinishStep(failures, std::string(kDone));
}

}  // namespace orvan
