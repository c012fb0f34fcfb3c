#include "category/factor_step.h"

#include <memory>
#include <string>
#include <string_view>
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
// Horses worked on together: enough to keep the threads busy, few enough
// that their runs and records stay a few MiB.
constexpr size_t kBatchHorses = 512;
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
  void LoadAndTest(Horse* h);
  void Compute(Horse* h);
  void WarmMasters();
  void Write(const Horse& h);
  void WorkBatch(std::vector<Horse>* batch);

  const StepContext& ctx_;
  const DataDir& dir_;
  const SurfaceDef& def_;
  CategoryWindowState* state_;
  const FactorCalculators& calcs_;
  const int threads_;
  MasterFiles masters_;
  bool masters_warm_ = false;
  StepFailures failures_;
  std::unique_ptr<BufferedWriter> out_;
};

void Step::LoadAndTest(Horse* h) {
  if (h->path.empty()) return;
  h->status = LoadRuns(dir_.fs(), h->path, &h->runs);
  for (int32_t pos = 1; pos <= h->runs.count(); ++pos) {
    if (Kept(h->runs.record(pos), def_)) h->kept.push_back(pos);
  }
}

// Every field but the buffer readers', each calculator on its own: no
// calculator but those reads the buffer.
void Step::Compute(Horse* h) {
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

// The lookups of the worker threads only read: every file they use is
// checked and loaded here first, once any run is to be coded.
void Step::WarmMasters() {
  if (masters_warm_) return;
  masters_warm_ = true;
  masters_.Revalidate();
  std::string_view none;
  for (MasterFile f : calcs_.masters) masters_.Lookup(f, {}, &none);
  for (const Status& s : masters_.failures()) failures_.Note(s);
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

void Step::WorkBatch(std::vector<Horse>* batch) {
  const int workers = StepWorkerCount(threads_, batch->size());
  RunStepWorkers(ctx_, batch->size(), workers, [&](int, size_t i) { LoadAndTest(&(*batch)[i]); });
  bool any = false;
  for (Horse& h : *batch) {
    failures_.Note(h.status);
    any = any || !h.kept.empty();
  }
  if (!any) {
    for (const Horse& h : *batch) Write(h);
    return;
  }
  WarmMasters();
  RunStepWorkers(ctx_, batch->size(), workers, [&](int, size_t i) { Compute(&(*batch)[i]); });
  for (const Horse& h : *batch) Write(h);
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

  std::vector<Horse> batch;
  for (size_t first = 0; first < state_->factor_list.size(); first += kBatchHorses) {
    const size_t n = std::min(kBatchHorses, state_->factor_list.size() - first);
    batch.assign(n, Horse());
    for (size_t i = 0; i < n; ++i) {
      if (!dir_.IdPath(kExpandedFolder, state_->factor_list[first + i], "EX.dat", &batch[i].path)
               .ok()) {
        failures_.NoteRefusedId();
      }
    }
    WorkBatch(&batch);
    ctx_.Yield();
  }
  if (out_) failures_.Note(out_->Close());

  StepResult result = FinishStep(failures_, std::string(def_.factor_done));
  for (const std::string& missing : masters_.missing()) {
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
