/*
 * Rebuilds the active-horse list and the rate files in three phases that run one after another and
 * hand results on through files: ListActiveHorses writes the list that CopyActiveRates reads back,
 * while RateJockeys needs neither. The two phases with per-id work build all paths on the calling
 * thread, let workers fill one result slot per list position, and write the shared file in list
 * order afterwards, so thread timing does not change it. Failures collect in one StepFailures and
 * do not keep later phases from running; only a failed folder check ends a step early.
 */
#include "setup/active_horses.h"

#include <array>
#include <unordered_map>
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

namespace orvan {

namespace {

constexpr std::string_view kHorseList = "C:\\ORVANPROJECT\\KETTONUM20200101.dat";
constexpr std::string_view kActiveList = "C:\\ORVANPROJECT\\KETTONUM20200101Q.dat";
constexpr std::string_view kHorseFolder = "C:\\ORVANPROJECT\\UMAGOTOSETUP\\";
constexpr std::string_view kRates = "C:\\ORVANPROJECT\\OPTION1N\\KYOSOBA.dat";
constexpr std::string_view kActiveRates = "C:\\ORVANPROJECT\\OPTION1N\\KYOSOBAA.dat";
constexpr std::string_view kJockeyList = "C:\\ORVANPROJECT\\KISHUNUM20200101.dat";
constexpr std::string_view kJockeyFolder = "C:\\ORVANPROJECT\\KISHUGOTOSETUP\\";
constexpr std::string_view kCountFolder = "C:\\ORVANPROJECT\\KISHUFUKUSHO\\";
constexpr std::string_view kDayRates = "C:\\ORVANPROJECT\\OPTION1N\\DONICHI.dat";
constexpr std::string_view kOptionFolder = "C:\\ORVANPROJECT\\OPTION1N\\";
constexpr std::string_view kLabel = "終わり";

constexpr int32_t kFirstActiveYear = 2000;
constexpr int32_t kLastScannedYear = 2004;  // the backward scan ends after such a ride
// Compared byte for byte with the list entries, so an id shorter than ten bytes matches only
// together with its blank padding.
constexpr StoredField kRateHorseId{0, 10};
constexpr int kCourses = 10;
constexpr int kDayClasses = 2;
constexpr int kJockeyCodeWidth = 5;
// The courses in the order of the CourseDayPlaceRecord.
constexpr int kRecordCourseOrder[kCourses] = {1, 2, 3, 4, 6, 5, 7, 8, 9, 10};
constexpr std::string_view kCourseCodes[kCourses] = {"01", "02", "03", "04", "05",
                                                     "06", "07", "08", "09", "10"};

// Callers must test the result before using the value: a text that is no number is a case of its
// own, which lists the horse in LatestActiveRun and ends the scan in CountRides.
bool WholeNumber(std::string_view text, int32_t* value) {
  return vb::CLng(text, value) == vb::ConvertResult::kOk;
}

// ---- Phase 1

// The pedigree number to list for one horse's history file, or empty.
Status LatestActiveRun(FileSystem* fs, const std::string& path, std::string* listed) {
  // Cleared first so that every early return leaves the slot empty, which ListActiveHorses takes
  // as not listed.
  listed->clear();
  std::unique_ptr<RecordFile> file;
  Status s = RecordFile::Open(fs, path, kRaceRunnerRecordLength, &file);
  if (!s.ok()) return s;  // counts as empty: not listed
  int64_t n = 0;
  std::string last;
  s = file->Count(&n);
  // Records are numbered from 1, so record n is the last one; an empty file has nothing to read.
  if (s.ok() && n > 0) s = file->Read(n, &last);
  Status c = file->Close();
  // A failed read is reported ahead of a failed close.
  if (!s.ok()) return s;
  if (n == 0) return c;
  int32_t year = 0;
  // The order of the tests matters: year is compared only when it was converted. "1999" is not
  // listed, "2000" is, and "20X4" is listed without a comparison.
  if (!WholeNumber(FieldBytes(last, race_key::kYear), &year) || year >= kFirstActiveYear) {
    listed->assign(FieldBytes(last, se::kPedigreeNumber));
  }
  // A failed close is reported, but the horse stays listed.
  return c;
}

// Rebuilds KETTONUM20200101Q.dat.
void ListActiveHorses(const StepContext& ctx, StepFailures* failures) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  std::unique_ptr<BufferedWriter> out;
  // The old list is emptied before the ids are read, so a missing horse list leaves an empty file,
  // not a stale one. If the open fails, the histories are still read and their failures noted.
  if (!failures->Note(BufferedWriter::Open(fs, dir.Path(kActiveList), OpenMode::kTruncate, &out))) {
    out.reset();
  }

  std::vector<std::string> ids;
  failures->Note(ReadIdList(fs, dir.Path(kHorseList), &ids));
  std::vector<std::string> paths(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    ctx.Yield();
    if (!dir.IdPath(kHorseFolder, ids[i], ".dat", &paths[i]).ok()) failures->NoteRefusedId(ids[i]);
  }

  // Each worker writes only the element of its own index, so no lock is needed as long as the
  // vector is not resized meanwhile.
  std::vector<std::string> listed(ids.size());
  OrderedFailures worker_failures;
  RunStepWorkers(ctx, ids.size(), StepWorkerCount(0, ids.size()), [&](int, size_t i) {
    if (paths[i].empty()) return;  // refused id
    worker_failures.Add(i, LatestActiveRun(fs, paths[i], &listed[i]));
  });
  worker_failures.NoteAll(failures);

  if (!out) return;
  TextFileWriter writer(out.get());
  // Equal entries are kept on purpose: CopyActiveRates writes one copy per occurrence.
  for (const std::string& id : listed) {
    if (!id.empty()) WriteIdListLine(&writer, id);
  }
  failures->Note(out->Close());
}

// ---- Phase 2

// Rebuilds OPTION1N\KYOSOBAA.dat; *record_count := KYOSOBA.dat's count.
void CopyActiveRates(const StepContext& ctx, StepFailures* failures, int32_t* record_count) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  // Read back as the list stands in its file, so the entries are what any
  // reader of the list sees.
  std::vector<std::string> active;
  failures->Note(ReadIdList(fs, dir.Path(kActiveList), &active));
  std::unordered_map<std::string_view, int> copies;  // one copy per equal entry
  // The keys are views into the strings of active, which must therefore stay alive and unchanged
  // while copies is in use.
  for (const std::string& id : active) ++copies[id];

  const std::string out_path = dir.Path(kActiveRates);
  // Removed before the rates are loaded, so neither a failed load nor a run without matches leaves
  // old copies behind.
  failures->Note(RemoveFileIfExists(fs, out_path));

  RecordFileView rates;
  // On a failed load *record_count keeps the value the caller passed in.
  if (!failures->Note(rates.Load(fs, dir.Path(kRates), kHorseRateRecordLength))) return;
  *record_count = static_cast<int32_t>(rates.count());

  std::unique_ptr<BufferedWriter> out;  // opened at the first match only
  bool open_failed = false;
  for (int64_t r = 1; r <= rates.count() && !open_failed; ++r) {
    const std::string_view record = rates.record(r);
    auto it = copies.find(FieldBytes(record, kRateHorseId));
    if (it == copies.end()) continue;
    if (!out && !failures->Note(BufferedWriter::Open(fs, out_path, OpenMode::kTruncate, &out))) {
      open_failed = true;
      break;
    }
    // An id listed twice gets its record twice in a row; the next matching record follows after
    // both.
    for (int c = 0; c < it->second; ++c) out->Write(record);
  }
  if (out) failures->Note(out->Close());
}

// ---- Phase 3

struct CourseDayCounts {
  // [course 0..9][day class 0..1]
  std::array<std::array<int64_t, kDayClasses>, kCourses> placed{};
  // Rides whose order is a number outside 1 to 3, 0 included. A ride without a number is in
  // neither array, so placed + unplaced is the number of counted rides.
  std::array<std::array<int64_t, kDayClasses>, kCourses> unplaced{};
};

// The course number 1..10 of a course code, or 0.
int CourseNumber(std::string_view code) {
  // The code is compared as text, so "05" gives 5 while " 5" and "11" give 0.
  for (int c = 0; c < kCourses; ++c) {
    if (code == kCourseCodes[c]) return c + 1;
  }
  return 0;
}

// Counts the rides from the newest back to the first of 2004 or earlier.
CourseDayCounts CountRides(const RecordFileView& rides) {
  CourseDayCounts counts;
  for (int64_t k = rides.count(); k >= 1; --k) {
    const std::string_view ride = rides.record(k);
    const std::string_view year = FieldBytes(ride, race_key::kYear);
    const std::string_view month_day = FieldBytes(ride, race_key::kMonthDay);
    // "0106" is split into month "01" and day "06". DayClass returns 1 or 2 even for an unreadable
    // date, so the index day_class - 1 below stays in range.
    const int day_class = DayClass(year, month_day.substr(0, 2), month_day.substr(2, 2));
    const int course = CourseNumber(FieldBytes(ride, race_key::kCourseCode));
    int32_t order = 0;
    if (course != 0 && WholeNumber(FieldBytes(ride, se::kArrivalOrder), &order)) {
      auto& cell = (order >= 1 && order <= 3) ? counts.placed : counts.unplaced;
      ++cell[course - 1][day_class - 1];
    }
    int32_t y = 0;
    // Tested after the counting, so the ride that ends the scan is itself counted: of rides from
    // 2024, 2004 and 2003 the first two count. Rides skipped for their course or arrival order can
    // end the scan too.
    if (!WholeNumber(year, &y) || y <= kLastScannedYear) break;
  }
  return counts;
}

// The length is 5 for the code, 10 * 2 * 6 for the rates and 2 for the line end: 127, which must
// equal kCourseDayPlaceRecordLength.
std::string CourseDayPlaceRecord(std::string_view code, const CourseDayCounts& counts) {
  std::string record(code.substr(0, kJockeyCodeWidth));
  record.resize(kJockeyCodeWidth, ' ');
  // The fifth place holds course 6, so its Saturday rate starts at 5 + 4 * 12 = 53 and that of
  // course 5 at 65.
  for (int course : kRecordCourseOrder) {
    for (int k = 0; k < kDayClasses; ++k) {
      const int64_t placed = counts.placed[course - 1][k];
      record += SixDigitRate(placed, placed + counts.unplaced[course - 1][k]);
    }
  }
  record += "\r\n";
  return record;
}

// Writes a line for every course and day class, zeros included, in plain course order, without the
// swap of CourseDayPlaceRecord.
Status WriteCoursePlaceCounts(FileSystem* fs, const std::string& path,
                              const CourseDayCounts& counts) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out, 4096);
  if (!s.ok()) return s;
  TextFileWriter writer(out.get());
  for (int c = 0; c < kCourses; ++c) {
    for (int k = 0; k < kDayClasses; ++k) {
      writer.WriteLine(
          {int32_t{c + 1}, int32_t{k + 1}, counts.placed[c][k], counts.unplaced[c][k]});
    }
  }
  return out->Close();
}

// Rebuilds OPTION1N\DONICHI.dat and the jockeys' files in KISHUFUKUSHO\.
void RateJockeys(const StepContext& ctx, StepFailures* failures) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  std::unique_ptr<BufferedWriter> out;
  // If this file cannot be opened the jockeys are still worked through, because the workers also
  // write the count files.
  if (!failures->Note(BufferedWriter::Open(fs, dir.Path(kDayRates), OpenMode::kTruncate, &out))) {
    out.reset();
  }

  std::vector<std::string> codes;
  failures->Note(ReadIdList(fs, dir.Path(kJockeyList), &codes));
  struct Paths {
    std::string history, counts;
  };
  std::vector<Paths> paths(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!dir.IdPath(kJockeyFolder, codes[i], ".dat", &paths[i].history).ok() ||
        !dir.IdPath(kCountFolder, codes[i], ".dat", &paths[i].counts).ok()) {
      failures->NoteRefusedId(codes[i]);
      // The history path may have been built before the count path was refused. Both are cleared
      // because the worker tests only the history path.
      paths[i] = {};
    }
  }

  // A refused code keeps its place in DONICHI.dat as a blank record.
  std::vector<std::string> records(codes.size(), std::string(kCourseDayPlaceRecordLength, ' '));
  OrderedFailures worker_failures;
  // This phase does not yield: the window thread works along.
  const StepContext no_yield{ctx.dir, nullptr};
  RunStepWorkers(no_yield, codes.size(), StepWorkerCount(0, codes.size()), [&](int, size_t i) {
    if (paths[i].history.empty()) return;
    RecordFileView rides;
    Status s = rides.Load(fs, paths[i].history, kRaceRunnerRecordLength);
    worker_failures.Add(i, s);
    // The zero counts are still written, so an unreadable history replaces the jockey's old count
    // file as well.
    CourseDayCounts counts;  // a history that cannot be read counts as empty
    if (s.ok()) counts = CountRides(rides);
    records[i] = CourseDayPlaceRecord(codes[i], counts);
    worker_failures.Add(i, WriteCoursePlaceCounts(fs, paths[i].counts, counts));
  });
  worker_failures.NoteAll(failures);

  if (!out) return;
  // One record per list entry, refused ones included, keeps record n with the n-th code.
  for (const std::string& record : records) out->Write(record);
  failures->Note(out->Close());
}

}  // namespace

int DayClass(std::string_view year, std::string_view month, std::string_view day) {
  constexpr int kSaturday = 1, kOtherDay = 2;
  int32_t y = 0, m = 0, d = 0;
  if (!WholeNumber(year, &y) || !WholeNumber(month, &m) || !WholeNumber(day, &d)) return kSaturday;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return kSaturday;
  static constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Checked here because the arithmetic below would carry 31 April over into May instead of
  // refusing it.
  if (d > kDaysIn[m - 1] + (m == 2 && leap ? 1 : 0)) return kSaturday;
  // Days since 1970-01-01 (a Thursday) of the proleptic Gregorian date.
  const int64_t ya = y - (m <= 2 ? 1 : 0);
  // Years are taken to begin in March, which puts the leap day last; an era is 400 such years, or
  // 146097 days.
  const int64_t era = (ya >= 0 ? ya : ya - 399) / 400;
  const int64_t yoe = ya - era * 400;
  // Days since 1 March: for 6 January this is 1532 / 5 + 6 - 1 = 311.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  // Day 0 is a Thursday, hence the 4; the 7 keeps the remainder from going negative before 1970.
  // 2024-01-06 is day 19728, which leaves 2, and (2 + 7 + 4) % 7 = 6, a Saturday.
  const int64_t weekday = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
  return weekday == 6 ? kSaturday : kOtherDay;
}

StepResult ActiveHorseStep(const StepContext& ctx, int32_t* record_count) {
  bool ok = false;
  StepResult check =
      CheckStepFolders(*ctx.dir, {kHorseFolder, kOptionFolder, kJockeyFolder, kCountFolder}, &ok);
  // Returns before any output is opened, so a missing folder leaves the old files and
  // *record_count as they were.
  if (!ok) return check;
  StepFailures failures;
  // Must come before CopyActiveRates, which reads the new list from disk.
  ListActiveHorses(ctx, &failures);
  CopyActiveRates(ctx, &failures, record_count);
  RateJockeys(ctx, &failures);
  return FinishStep(failures, CompletionText(kLabel, *record_count));
}

// The rate copies are not brought into line with the new list; that takes ActiveHorseStep.
StepResult RebuildQualifiedList(const StepContext& ctx) {
  bool ok = false;
  StepResult check = CheckStepFolders(*ctx.dir, {kHorseFolder}, &ok);
  if (!ok) return check;
  StepFailures failures;
  ListActiveHorses(ctx, &failures);
  return FinishStep(failures, std::string());
}

}  // namespace orvan
