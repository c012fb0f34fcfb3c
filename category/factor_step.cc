#include "category/factor_step.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "category/factor_record.h"
#include "category/speed_keys.h"
#include "common/buffered_writer.h"
#include "common/id_list.h"
#include "common/step_threads.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\";
constexpr std::string_view kRoot = "C:\\ORVANPROJECT\\";
constexpr int32_t kPeriodAfter = 202000;  // runs from January 2020 on
constexpr std::string_view kNoSpeed = "0000000";
constexpr size_t kRecordLength = static_cast<size_t>(kFactorRecordLength);

constexpr std::string_view kCourses[] = {"01", "02", "03", "04", "05",
                                         "06", "07", "08", "09", "10"};

// The field of calculator i (0..32) in the record.
StoredField FieldOf(int i) {
  if (i == 0) return kAgariKeyField;
  if (i == 1) return kPaceKeyField;
  if (i == 2) return kSohaKeyField;
  return FactorSlotOf(i - 2).field;
}

bool ReadsBuffer(int i) {
  for (int slot : kBufferReadingSlots) {
    if (i == slot + 2) return true;
  }
  return false;
}

// Tests A to D.
bool Kept(std::string_view run, const SurfaceDef& def) {
  std::string period(FieldBytes(run, ex::kYear));
  period += FieldBytes(run, ex::kMonthDay).substr(0, 2);
  std::optional<int32_t> month = AsInt32(period);
  CalcResult soha = SohaKey(run);
  if (month && soha && !(*month > kPeriodAfter && *soha != kNoSpeed)) return false;

  std::string_view gap = FieldBytes(run, ex::kTimeGap);
  if (!(ValueOf(gap.size() > 1 ? gap.substr(1, 3) : std::string_view()) < def.time_gap_limit)) {
    return false;
  }

  std::string_view course = FieldBytes(run, ex::kCourseCode);
  bool listed = false;
  for (std::string_view c : kCourses) listed = listed || course == c;
  if (!listed) return false;

  std::optional<int32_t> track = AsInt16(FieldBytes(run, ex::kTrackCode));
  return track && *track >= def.track_min && *track <= def.track_max;
}

void Put(std::string* record, int i, const CalcResult& text) {
  PutFactorField(record, FieldOf(i), text ? std::string_view(*text) : std::string_view());
}

// One item of the extraction list while its batch is worked on.
struct Horse {
  std::string path;  // empty: the id was refused
  HorseRuns runs;
  Status status;              // of reading (or creating) its file
  std::vector<int32_t> kept;  // positions kept
  std::string records;        // per kept run: its record but the buffer readers' fields
};

// The whole expanded file; a missing one is created empty, as a
// random-access open would.
Status LoadRuns(FileSystem* fs, const std::string& path, HorseRuns* runs) {
  std::string bytes;
  Status s = fs->ReadFile(path, &bytes);
  if (s.IsNotFound()) {
    std::unique_ptr<File> created;
    s = fs->Open(path, OpenMode::kReadWrite, &created);
    if (s.ok()) s = created->Close();
    bytes.clear();
  }
  runs->Assign(std::move(bytes));
  return s;
}

std::string ModelFileNamed(const DataDir& dir, const CategoryModel& model, const SurfaceDef& def) {
  if (!model.failed_file(def.surface).empty()) return model.failed_file(def.surface);
  std::string name = "C:\\ORVANPROJECT\\OPTION1N\\KV7";
  name += def.model_name;
  name += "TotalData201401N2018.dat";
  return dir.Path(name);
}

// Workers take the horses in list order, read and test each horse's runs
// and code them but for the buffer readers; the window's thread takes the
// horses back in the same order, runs the buffer readers over the live
// buffer and writes. The workers run at most kAhead horses ahead of it.
class Step {
 public:
  Step(const StepContext& ctx, const SurfaceDef& def, CategoryWindowState* state,
       const FactorCalculators& calcs, int threads)
      : ctx_(ctx),
        dir_(*ctx.dir),
        def_(def),
        state_(state),
        calcs_(calcs),
        threads_(threads),
        masters_(ctx.dir) {}

  StepResult Run();

 private:
  static constexpr size_t kAhead = 4096;

  CalcContext ContextFor(const Horse& h, int32_t pos) {
    CalcContext c;
    c.runs = &h.runs;
    c.pos = pos;
    c.masters = &masters_;
    c.model = &state_->model;
    c.female_lines = &state_->female_lines;
    c.dir = &dir_;
    return c;
  }
  void Work(Horse* h);
  void WarmMasters();
  void Write(const Horse& h);
  void Worker();
  void WorkAll();

  const StepContext& ctx_;
  const DataDir& dir_;
  const SurfaceDef& def_;
  CategoryWindowState* state_;
  const FactorCalculators& calcs_;
  const int threads_;
  MasterFiles masters_;
  // Set once the master files are loaded (WarmMasters, on a thread of its
  // own while the workers read the first horses).
  std::promise<void> masters_loaded_;
  std::shared_future<void> masters_ready_ = masters_loaded_.get_future().share();
  StepFailures failures_;
  std::unique_ptr<BufferedWriter> out_;

  // The horses of the list, kAhead at a time: item i in slot i % kAhead.
  std::vector<std::string> paths_;  // per item; empty: the id was refused
  std::vector<Horse> ring_;
  std::vector<char> done_;  // per ring slot, under mu_
  std::mutex mu_;
  std::condition_variable work_done_, slot_free_;
  size_t next_ = 0;      // the next item a worker takes, under mu_
  size_t consumed_ = 0;  // items written, under mu_
};

// Reads the horse's file, keeps the runs that pass the tests and codes
// every field but the buffer readers', each calculator on its own.
void Step::Work(Horse* h) {
  if (h->path.empty()) return;
  h->status = LoadRuns(dir_.fs(), h->path, &h->runs);
  for (int32_t pos = 1; pos <= h->runs.count(); ++pos) {
    if (Kept(h->runs.record(pos), def_)) h->kept.push_back(pos);
  }
  if (h->kept.empty()) return;
  masters_ready_.wait();
  std::string record(kRecordLength, ' ');
  h->records.reserve(h->kept.size() * kRecordLength);
  for (int32_t pos : h->kept) {
    const CalcContext c = ContextFor(*h, pos);
    for (int i = 0; i < kFactorCalculatorCount; ++i) {
      if (ReadsBuffer(i)) continue;
      Put(&record, i, calcs_.fns[i] ? calcs_.fns[i](c) : CalcResult());
    }
    h->records += record;
  }
}

// The lookups of the workers only read: every file they use is checked and
// loaded here first. Loading the horse rates takes longer than reading the
// expanded files of a short list, so it goes on beside the workers.
void Step::WarmMasters() {
  masters_.Revalidate();
  std::string_view none;
  for (MasterFile f : calcs_.masters) masters_.Lookup(f, {}, &none);
}

// The buffer readers in record order, over the live buffer, and the record.
void Step::Write(const Horse& h) {
  std::string& buffer = state_->factor_buffer;
  for (size_t k = 0; k < h.kept.size(); ++k) {
    const char* computed = h.records.data() + k * kRecordLength;
    CalcContext c = ContextFor(h, h.kept[k]);
    int32_t from = 0;
    for (int slot : kBufferReadingSlots) {
      const StoredField f = FactorSlotOf(slot).field;
      buffer.replace(static_cast<size_t>(from), static_cast<size_t>(f.offset - from),
                     computed + from, static_cast<size_t>(f.offset - from));
      c.factor_buffer = buffer;
      const int i = slot + 2;
      Put(&buffer, i, calcs_.fns[i] ? calcs_.fns[i](c) : CalcResult());
      from = f.end();
    }
    buffer.replace(static_cast<size_t>(from), static_cast<size_t>(kFactorCrLfField.offset - from),
                   computed + from, static_cast<size_t>(kFactorCrLfField.offset - from));
    buffer.replace(static_cast<size_t>(kFactorCrLfField.offset), 2, "\r\n");
    ++state_->record_counter;
    if (out_) out_->Write(buffer);
  }
  if (h.runs.count() > 0) {
    state_->expanded_buffer.assign(h.runs.record(h.runs.count()));
    state_->pos = h.runs.count();
  }
  state_->run_count = h.runs.count();
}

void Step::Worker() {
  std::unique_lock<std::mutex> lock(mu_);
  while (next_ < paths_.size()) {
    const size_t i = next_;
    if (i >= consumed_ + kAhead) {
      slot_free_.wait(lock);
      continue;
    }
    ++next_;
    Horse& h = ring_[i % kAhead];
    lock.unlock();
    h = Horse();
    h.path = paths_[i];
    Work(&h);
    lock.lock();
    done_[i % kAhead] = 1;
    work_done_.notify_all();
  }
}

void Step::WorkAll() {
  const size_t n = paths_.size();
  ring_.resize(std::min(n, kAhead));
  done_.assign(ring_.size(), 0);
  std::vector<std::thread> pool;
  if (n > 0) {
    pool.emplace_back([this] {
      WarmMasters();
      masters_loaded_.set_value();
    });
  }
  const int workers = StepWorkerCount(threads_, n);
  for (int t = 0; t < workers; ++t) pool.emplace_back([this] { Worker(); });
  for (size_t i = 0; i < n; ++i) {
    std::unique_lock<std::mutex> lock(mu_);
    while (!done_[i % kAhead]) {
      if (work_done_.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::timeout) {
        lock.unlock();
        ctx_.Yield();
        lock.lock();
      }
    }
    done_[i % kAhead] = 0;
    lock.unlock();
    Horse& h = ring_[i % kAhead];
    failures_.Note(h.status);
    Write(h);
    h = Horse();
    lock.lock();
    ++consumed_;
    slot_free_.notify_all();
  }
  for (std::thread& t : pool) t.join();
}

StepResult Step::Run() {
  if (!state_->model.loaded(def_.surface)) {
    StepFailures refused;
    refused.Note(Status::Corruption(ModelFileNamed(dir_, state_->model, def_),
                                    "category model not loaded when the window opened"));
    return FinishStep(refused, "");
  }
  bool folders_ok = false;
  StepResult check = CheckStepFolders(dir_, {kExpandedFolder}, &folders_ok);
  if (!folders_ok) return check;
  if (state_->factor_buffer.size() != kRecordLength) {
    state_->factor_buffer.resize(kRecordLength, '\0');
  }

  FileSystem* fs = dir_.fs();
  const std::string factor_path = dir_.Path(std::string(kRoot) + std::string(def_.factor_file));
  if (!failures_.Note(BufferedWriter::Open(fs, factor_path, OpenMode::kTruncate, &out_))) {
    out_.reset();
  }
  state_->record_counter = 0;
  state_->factor_list.clear();

  const std::string list_path = dir_.Path(std::string(kRoot) + std::string(def_.factor_list));
  failures_.Note(ReadIdList(fs, list_path, &state_->factor_list));
  paths_.resize(state_->factor_list.size());
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (!dir_.IdPath(kExpandedFolder, state_->factor_list[i], "EX.dat", &paths_[i]).ok()) {
      failures_.NoteRefusedId(state_->factor_list[i]);
    }
  }
  WorkAll();
  for (const Status& s : masters_.failures()) failures_.Note(s);
  if (out_) failures_.Note(out_->Close());

  StepResult result = FinishStep(failures_, std::string(def_.factor_done));
  // Statistics no record was coded with did not matter.
  const std::vector<std::string> none;
  for (const std::string& missing : state_->record_counter > 0 ? masters_.missing() : none) {
    result.messages.push_back("Statistics file missing, its codes are the defaults: " + missing);
  }
  return result;
}

}  // namespace

FactorCalculators LiveFactorCalculators() {
  FactorCalculators calcs;
  const std::string_view kKeys[] = {"AgariKey", "PaceKey", "SohaKey"};
  for (int i = 0; i < 3; ++i) {
    const CalculatorInfo* c = FindCalculator(kKeys[i]);
    calcs.fns[static_cast<size_t>(i)] = c ? c->fn : nullptr;
  }
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    const CalculatorInfo* c = LiveCalculator(k);
    calcs.fns[static_cast<size_t>(k + 2)] = c ? c->fn : nullptr;
  }
  calcs.masters = {MasterFile::kJockeyStats, MasterFile::kTrainerStats, MasterFile::kHorseRates,
                   MasterFile::kStallions};
  return calcs;
}

StepResult FactorStep(const StepContext& ctx, Surface surface, CategoryWindowState* state,
                      const FactorCalculators& calculators, int threads) {
  Step step(ctx, SurfaceDefOf(surface), state, calculators, threads);
  return step.Run();
}

}  // namespace orvan
