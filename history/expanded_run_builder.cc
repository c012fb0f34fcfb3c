#include "history/expanded_run_builder.h"

#include <array>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "history/expanded_run_assembler.h"
#include "history/expanded_run_record.h"
#include "history/key_index.h"
#include "records/layout.h"
#include "records/offsets.h"

namespace orvan {

namespace {

constexpr std::string_view kHorseList = "C:\\ORVANPROJECT\\KETTONUM20200101.dat";
constexpr std::string_view kHorseMasters = "C:\\ORVANPROJECT\\UM20200101NEW.dat";
constexpr std::string_view kBreedingHorses = "C:\\ORVANPROJECT\\HN20200101NEW.dat";
constexpr std::string_view kJockeys = "C:\\ORVANPROJECT\\KS20200101NEW.dat";
constexpr std::string_view kRaces = "C:\\ORVANPROJECT\\RA20200101NEW.dat";
constexpr std::string_view kHistoryFolder = "C:\\ORVANPROJECT\\UMAGOTOSETUP\\";
constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\";
constexpr std::string_view kDamFolder = "C:\\ORVANPROJECT\\HAHAHAN\\";
constexpr std::string_view kLabel = "終わり";

constexpr std::string_view kFirstCourse = "01";
constexpr std::string_view kLastCourse = "10";
constexpr StoredField kFoalHorseId = sk::kPedigreeNumber;

// The horse master columns of the six filled ancestor slots.
struct AncestorSource {
  int slot;
  StoredField breeding_number;
};
constexpr AncestorSource kAncestorSources[] = {
    {ex::kSireSlot, um::kSireBreedingNumber},
    {ex::kDamSlot, um::kDamBreedingNumber},
    {ex::kSecondDamSlot, um::kSecondDamBreedingNumber},
    {ex::kSiresSireSlot, um::kSiresSireBreedingNumber},
    {ex::kThirdDamSlot, um::kThirdDamBreedingNumber},
    {ex::kSiresDamSlot, um::kSiresDamBreedingNumber},
};

// The race lookup key: course code, year, month and day, race number.
std::string RaceLookupKey(std::string_view record) {
  std::string key(FieldBytes(record, race_key::kCourseCode));
  key.append(FieldBytes(record, race_key::kYear));
  key.append(FieldBytes(record, race_key::kMonthDay));
  key.append(FieldBytes(record, race_key::kRaceNumber));
  return key;
}

// A master file in memory and its records by key, in record order.
class MasterTable {
 public:
  // Loads path and indexes its records 1..count (count the whole records,
  // floor, or the rounded record count) by the field key, or by the text
  // key_of gives when the key is not one field.
  Status Load(FileSystem* fs, const std::string& path, size_t length, bool rounded,
              StoredField key) {
    Status s = Load(fs, path, length, rounded);
    index_.Reset(static_cast<size_t>(count_));
    for (int64_t n = 1; n <= count_; ++n) Add(FieldBytes(record(n), key), n);
    return s;
  }
  template <typename KeyOf>
  Status Load(FileSystem* fs, const std::string& path, size_t length, bool rounded, KeyOf key_of) {
    Status s = Load(fs, path, length, rounded);
    index_.Reset(static_cast<size_t>(count_));
    keys_.resize(static_cast<size_t>(count_));
    for (int64_t n = 1; n <= count_; ++n) {
      keys_[static_cast<size_t>(n - 1)] = key_of(record(n));
      Add(keys_[static_cast<size_t>(n - 1)], n);
    }
    return s;
  }

  int64_t count() const { return count_; }
  std::string_view record(int64_t n) const { return view_.record(n); }

  // The last record of that key, or 0.
  int64_t Last(std::string_view key) const { return index_.Last(key); }
  // The records of that key in order: First, then Next until 0.
  int64_t First(std::string_view key) const { return index_.First(key); }
  int64_t Next(int64_t n) const { return index_.Next(static_cast<uint32_t>(n)); }

 private:
  Status Load(FileSystem* fs, const std::string& path, size_t length, bool rounded) {
    Status s = view_.Load(fs, path, length);
    count_ = !s.ok()   ? 0
             : rounded ? view_.count()
                       : static_cast<int64_t>(view_.data().size() / length);
    return s;
  }
  void Add(std::string_view key, int64_t n) { index_.Add(key, static_cast<uint32_t>(n)); }

  RecordFileView view_;
  int64_t count_ = 0;
  std::vector<std::string> keys_;  // keys that are not one field of the record
  KeyIndex index_;
};

struct Tables {
  MasterTable um, hn, ks, ra;
  std::string ordinals;  // two bytes per horse master record, from record 1
};

std::string_view OrdinalOf(const Tables& t, int64_t n) {
  return std::string_view(t.ordinals).substr(static_cast<size_t>(n - 1) * 2, 2);
}

// FoalOrdinal of every horse master record, with one read of each dam's
// file however many of her foals the horse master holds.
void ComputeFoalOrdinals(const StepContext& ctx, Tables* t, StepFailures* failures) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  const int64_t n = t->um.count();
  t->ordinals.assign(static_cast<size_t>(n) * 2, ' ');
  // Without the folder no dam's file can be opened: every ordinal stays blank.
  if (!fs->DirExists(dir.Path(kDamFolder))) return;

  // The dams in the order their first foal comes; each dam's foals are the
  // horse master records of her number, in order.
  std::vector<std::string_view> dams;
  KeyIndex foals_of;
  foals_of.Reset(static_cast<size_t>(n));
  for (int64_t i = 1; i <= n; ++i) {
    const std::string_view dam = FieldBytes(t->um.record(i), um::kDamBreedingNumber);
    if (foals_of.Add(dam, static_cast<uint32_t>(i))) dams.push_back(dam);
  }

  OrderedFailures worker_failures;
  const int workers = StepWorkerCount(0, dams.size());
  struct Worker {
    std::string path;
    RecordFileView foals;
  };
  std::vector<Worker> state(static_cast<size_t>(workers));
  RunStepWorkers(ctx, dams.size(), workers, [&](int worker, size_t d) {
    const std::string_view dam = dams[d];
    Worker& w = state[static_cast<size_t>(worker)];
    if (!dir.IdPath(kDamFolder, dam, ".dat", &w.path).ok()) return;  // refused: counted below
    RecordFileView& foals = w.foals;
    if (Status s = foals.Load(fs, w.path, kProgenyRecordLength); !s.ok()) {
      worker_failures.Add(d, std::move(s));  // its foals keep two blanks
      return;
    }
    for (uint32_t i = foals_of.First(dam); i != 0; i = foals_of.Next(i)) {
      const std::string_view horse = FieldBytes(t->um.record(i), um::kPedigreeNumber);
      int64_t c = 0;
      for (int64_t k = foals.count(); k >= 1 && c == 0; --k) {
        if (FieldBytes(foals.record(k), kFoalHorseId) == horse) c = k;
      }
      t->ordinals.replace(static_cast<size_t>(i - 1) * 2, 2, FoalOrdinalText(c));
    }
  });
  worker_failures.NoteAll(failures);
  for (const std::string_view dam : dams) {
    if (IsSafeId(dam)) continue;
    for (uint32_t i = foals_of.First(dam); i != 0; i = foals_of.Next(i)) {
      failures->NoteRefusedId(dam);
    }
  }
}

// The records of one horse's expanded run file, from its history file
// (whole records only).
void BuildHorse(const Tables& t, const SaleTable& sales, const RecordFileView& history,
                std::string* out) {
  out->clear();
  const int64_t r = static_cast<int64_t>(history.data().size() / kRaceRunnerRecordLength);
  if (r == 0) return;
  int64_t keyed = r;
  for (int64_t j = 1; j <= r; ++j) {
    const std::string_view course = FieldBytes(history.record(j), race_key::kCourseCode);
    if (course >= kFirstCourse && course <= kLastCourse) {
      keyed = j;
      break;
    }
  }
  const std::string_view key = FieldBytes(history.record(keyed), se::kPedigreeNumber);

  ExpandedHorseValues horse;
  horse.sale = sales.Find(key);
  if (const int64_t last = t.um.Last(key); last != 0) {
    const std::string_view h = t.um.record(last);
    horse.birth_date = FieldBytes(h, um::kBirthDate);
    horse.invitation_region = FieldBytes(h, um::kInvitationRegion);
    horse.breeder_code = FieldBytes(h, um::kBreederCode);
    horse.birthplace = FieldBytes(h, um::kProductionPlace);
    horse.foal_ordinal = OrdinalOf(t, last);
    // Every record of the key is looked at: the last one whose ancestor is
    // in the breeding-horse master fills that slot.
    for (int64_t m = t.um.First(key); m != 0; m = t.um.Next(m)) {
      for (const AncestorSource& a : kAncestorSources) {
        const int64_t b = t.hn.Last(FieldBytes(t.um.record(m), a.breeding_number));
        if (b == 0) continue;
        const std::string_view hn = t.hn.record(b);
        horse.ancestors[static_cast<size_t>(a.slot - 1)] = {FieldBytes(hn, hn::kBreedingNumber),
                                                            FieldBytes(hn, hn::kBirthYear),
                                                            FieldBytes(hn, hn::kProductionPlace)};
      }
    }
  }

  std::string horse_part(kExpandedRunRecordLength, ' ');
  AssembleHorsePart(horse, horse_part.data());
  out->reserve(static_cast<size_t>(r) * kExpandedRunRecordLength);
  for (int64_t j = 1; j <= r; ++j) {
    ExpandedRunSources run;
    run.run = history.record(j);
    if (const int64_t race = t.ra.Last(RaceLookupKey(run.run)); race != 0) {
      run.race = t.ra.record(race);
      const int64_t jockey = t.ks.Last(FieldBytes(run.run, se::kJockeyCode));
      if (jockey != 0) run.jockey = t.ks.record(jockey);
    }
    const size_t at = out->size();
    out->append(horse_part);
    AssembleRunPart(run, out->data() + at);
  }
}

}  // namespace

std::string FoalOrdinalText(int64_t c) {
  const int64_t last_two = (c + 100) % 100;
  return {static_cast<char>('0' + last_two / 10), static_cast<char>('0' + last_two % 10)};
}

StepResult ExpandedRunStep(const StepContext& ctx, const SaleTable& sales) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {kExpandedFolder, kHistoryFolder}, &ok);
  if (!ok) return check;
  check = CheckStepFiles(dir, {kHorseList, kHorseMasters, kBreedingHorses, kJockeys, kRaces}, &ok);
  if (!ok) return check;

  StepFailures failures;
  std::vector<std::string> ids;
  failures.Note(ReadIdList(fs, dir.Path(kHorseList), &ids));
  // One job per distinct id: a repeated id would be built again to the
  // same bytes. Its paths are made on the worker threads.
  std::vector<std::string_view> jobs;
  KeyIndex seen;
  seen.Reset(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!IsSafeId(ids[i])) {
      failures.NoteRefusedId(ids[i]);
      continue;
    }
    if (seen.Add(ids[i], static_cast<uint32_t>(i + 1))) jobs.push_back(ids[i]);
  }

  // The four masters are loaded and indexed side by side.
  Tables t;
  Status loaded[4];
  {
    std::thread um([&] {
      loaded[0] = t.um.Load(fs, dir.Path(kHorseMasters), kHorseMasterRecordLength, false,
                            um::kPedigreeNumber);
    });
    std::thread hn([&] {
      loaded[1] = t.hn.Load(fs, dir.Path(kBreedingHorses), kBreedingHorseRecordLength, false,
                            hn::kBreedingNumber);
    });
    std::thread ra([&] {
      loaded[3] = t.ra.Load(fs, dir.Path(kRaces), kRaceDetailRecordLength, true, RaceLookupKey);
    });
    loaded[2] = t.ks.Load(fs, dir.Path(kJockeys), kJockeyMasterRecordLength, true, ks::kJockeyCode);
    um.join();
    hn.join();
    ra.join();
  }
  for (const Status& s : loaded) failures.Note(s);
  ComputeFoalOrdinals(ctx, &t, &failures);

  OrderedFailures worker_failures;
  const int workers = StepWorkerCount(0, jobs.size());
  struct Worker {
    std::string history_path, expanded_path;
    RecordFileView history;
    std::string out;
  };
  std::vector<Worker> state(static_cast<size_t>(workers));
  RunStepWorkers(ctx, jobs.size(), workers, [&](int worker, size_t i) {
    Worker& w = state[static_cast<size_t>(worker)];
    // The ids are safe (checked above), so the paths are made.
    dir.IdPath(kHistoryFolder, jobs[i], ".dat", &w.history_path).ok();
    dir.IdPath(kExpandedFolder, jobs[i], "EX.dat", &w.expanded_path).ok();
    Status s = w.history.Load(fs, w.history_path, kRaceRunnerRecordLength);
    worker_failures.Add(i, s);
    // A history that cannot be read leaves an empty expanded file, as one
    // without runs does.
    if (s.ok()) {
      BuildHorse(t, sales, w.history, &w.out);
    } else {
      w.out.clear();
    }
    worker_failures.Add(i, RewriteFile(fs, w.expanded_path, w.out));
  });
  worker_failures.NoteAll(&failures);
  return FinishStep(failures, std::string(kLabel));
}

}  // namespace orvan
