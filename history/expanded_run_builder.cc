#include "history/expanded_run_builder.h"

#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "history/expanded_run_assembler.h"
#include "history/expanded_run_record.h"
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
  // Loads path; the records are 1..count, count the whole records (floor)
  // or the rounded record count.
  Status Load(FileSystem* fs, const std::string& path, size_t length, bool rounded) {
    Status s = view_.Load(fs, path, length);
    count_ = !s.ok()   ? 0
             : rounded ? view_.count()
                       : static_cast<int64_t>(view_.data().size() / length);
    return s;
  }
  int64_t count() const { return count_; }
  std::string_view record(int64_t n) const { return view_.record(n); }

  // Indexes the records by the field f (or the text key_of gives).
  void Index(StoredField f) {
    for (int64_t n = 1; n <= count_; ++n) Add(FieldBytes(record(n), f), n);
  }
  template <typename KeyOf>
  void IndexOwnKeys(KeyOf key_of) {
    keys_.resize(static_cast<size_t>(count_));
    for (int64_t n = 1; n <= count_; ++n) {
      keys_[static_cast<size_t>(n - 1)] = key_of(record(n));
      Add(keys_[static_cast<size_t>(n - 1)], n);
    }
  }

  // The last record of that key, or 0.
  int64_t Last(std::string_view key) const {
    auto it = chains_.find(key);
    return it == chains_.end() ? 0 : it->second.last;
  }
  // The records of that key in order: First, then Next until 0.
  int64_t First(std::string_view key) const {
    auto it = chains_.find(key);
    return it == chains_.end() ? 0 : it->second.first;
  }
  int64_t Next(int64_t n) const { return next_.empty() ? 0 : next_[static_cast<size_t>(n)]; }

 private:
  struct Chain {
    int64_t first, last;
  };
  void Add(std::string_view key, int64_t n) {
    auto [it, fresh] = chains_.try_emplace(key, Chain{n, n});
    if (fresh) return;
    if (next_.empty()) next_.assign(static_cast<size_t>(count_) + 1, 0);
    next_[static_cast<size_t>(it->second.last)] = n;
    it->second.last = n;
  }

  RecordFileView view_;
  int64_t count_ = 0;
  std::vector<std::string> keys_;  // keys that are not one field of the record
  std::unordered_map<std::string_view, Chain> chains_;
  std::vector<int64_t> next_;  // only once a key repeats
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

  struct Dam {
    std::string_view number;
    std::string path;
    int64_t first_foal;
  };
  std::vector<Dam> dams;
  std::unordered_map<std::string_view, size_t> dam_of;
  std::vector<int64_t> next_foal(static_cast<size_t>(n) + 1, 0);
  std::vector<int64_t> last_foal;
  for (int64_t i = 1; i <= n; ++i) {
    const std::string_view dam = FieldBytes(t->um.record(i), um::kDamBreedingNumber);
    auto [it, fresh] = dam_of.try_emplace(dam, dams.size());
    if (fresh) {
      dams.push_back({dam, {}, i});
      last_foal.push_back(i);
      if (!dir.IdPath(kDamFolder, dam, ".dat", &dams.back().path).ok()) dams.back().path.clear();
    } else {
      next_foal[static_cast<size_t>(last_foal[it->second])] = i;
      last_foal[it->second] = i;
    }
  }

  OrderedFailures worker_failures;
  const int workers = StepWorkerCount(0, dams.size());
  std::vector<RecordFileView> views(static_cast<size_t>(workers));
  RunStepWorkers(ctx, dams.size(), workers, [&](int worker, size_t d) {
    const Dam& dam = dams[d];
    if (dam.path.empty()) return;  // refused: counted below
    RecordFileView& foals = views[static_cast<size_t>(worker)];
    if (Status s = foals.Load(fs, dam.path, kProgenyRecordLength); !s.ok()) {
      worker_failures.Add(d, std::move(s));  // its foals keep two blanks
      return;
    }
    for (int64_t i = dam.first_foal; i != 0; i = next_foal[static_cast<size_t>(i)]) {
      const std::string_view horse = FieldBytes(t->um.record(i), um::kPedigreeNumber);
      int64_t c = 0;
      for (int64_t k = foals.count(); k >= 1 && c == 0; --k) {
        if (FieldBytes(foals.record(k), kFoalHorseId) == horse) c = k;
      }
      t->ordinals.replace(static_cast<size_t>(i - 1) * 2, 2, FoalOrdinalText(c));
    }
  });
  worker_failures.NoteAll(failures);
  for (const Dam& dam : dams) {
    if (!dam.path.empty()) continue;
    for (int64_t i = dam.first_foal; i != 0; i = next_foal[static_cast<size_t>(i)]) {
      failures->NoteRefusedId(dam.number);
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
  // same bytes.
  struct Job {
    std::string history, expanded;
  };
  std::vector<Job> jobs;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : ids) {
    Job job;
    if (!dir.IdPath(kHistoryFolder, id, ".dat", &job.history).ok() ||
        !dir.IdPath(kExpandedFolder, id, "EX.dat", &job.expanded).ok()) {
      failures.NoteRefusedId(id);
      continue;
    }
    if (seen.insert(id).second) jobs.push_back(std::move(job));
  }

  Tables t;
  failures.Note(t.um.Load(fs, dir.Path(kHorseMasters), kHorseMasterRecordLength, false));
  failures.Note(t.hn.Load(fs, dir.Path(kBreedingHorses), kBreedingHorseRecordLength, false));
  failures.Note(t.ks.Load(fs, dir.Path(kJockeys), kJockeyMasterRecordLength, true));
  failures.Note(t.ra.Load(fs, dir.Path(kRaces), kRaceDetailRecordLength, true));
  t.um.Index(um::kPedigreeNumber);
  t.hn.Index(hn::kBreedingNumber);
  t.ks.Index(ks::kJockeyCode);
  t.ra.IndexOwnKeys(RaceLookupKey);
  ComputeFoalOrdinals(ctx, &t, &failures);

  OrderedFailures worker_failures;
  const int workers = StepWorkerCount(0, jobs.size());
  struct Worker {
    RecordFileView history;
    std::string out;
  };
  std::vector<Worker> state(static_cast<size_t>(workers));
  RunStepWorkers(ctx, jobs.size(), workers, [&](int worker, size_t i) {
    Worker& w = state[static_cast<size_t>(worker)];
    Status s = w.history.Load(fs, jobs[i].history, kRaceRunnerRecordLength);
    worker_failures.Add(i, s);
    // A history that cannot be read leaves an empty expanded file, as one
    // without runs does.
    if (s.ok()) {
      BuildHorse(t, sales, w.history, &w.out);
    } else {
      w.out.clear();
    }
    worker_failures.Add(i, RewriteFile(fs, jobs[i].expanded, w.out));
  });
  worker_failures.NoteAll(&failures);
  return FinishStep(failures, std::string(kLabel));
}

}  // namespace orvan
