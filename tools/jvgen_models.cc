/*
 * Builds the category model of each surface from a data directory's own expanded runs. Workers
 * take one horse at a time, code each run that a surface accepts into a factor record, and add its
 * key values to their own tallies under each slot's field text. After the workers end, the tallies
 * are merged per surface, and each category's mean speed becomes a weight. A surface's files are
 * written from lists that share one order, slot first and then text, so values and weights match
 * line by line.
 */
#include "tools/jvgen_models.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "category/calculator.h"
#include "category/category_model.h"
#include "category/category_window_state.h"
#include "category/factor_record.h"
#include "category/master_files.h"
#include "category/speed_keys.h"
#include "category/surface.h"
#include "common/buffered_writer.h"
#include "common/step_threads.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\";
// No calculator runs for these slots here. CodeRun fills them with a constant, the tally passes
// over them, and WriteCategoryModel gives them a fixed set of codes instead.
constexpr int kResidualSlots[] = {17, 29};
constexpr StoredField kKeyFields[kModelTargetCount] = {kAgariKeyField, kPaceKeyField,
                                                       kSohaKeyField};
// The speed a target takes when no run gives one, km/h.
constexpr double kDefaultSpeed = 60.0;

bool IsResidualSlot(int k) { return k == kResidualSlots[0] || k == kResidualSlots[1]; }

// What the runs of one category (or of a whole surface) add up to: key
// values, whole numbers, so the sums do not depend on the order.
struct Sums {
  // Counts each record added, while keys[t] counts just those whose key t could be read, so a mean
  // must divide by keys[t] and not by runs.
  int64_t runs = 0;
  std::array<int64_t, kModelTargetCount> key_sum{};
  std::array<int64_t, kModelTargetCount> keys{};

  void Add(const std::string& record) {
    ++runs;
    for (int t = 0; t < kModelTargetCount; ++t) {
      const std::string_view key = FieldBytes(record, kKeyFields[t]);
      if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;  // blank: no final-section time
      }
      int32_t v = 0;
      if (vb::CLng(key, &v) != vb::ConvertResult::kOk) continue;
      key_sum[t] += v;
      ++keys[t];
    }
  }
  void Merge(const Sums& o) {
    runs += o.runs;
    for (int t = 0; t < kModelTargetCount; ++t) {
      key_sum[t] += o.key_sum[t];
      keys[t] += o.keys[t];
    }
  }
  // Keys are speeds times 100000: two keys adding up to 12200000 give 12200000 / 2 / 100000 = 61.0
  // km/h. With no key read, the caller's fallback is returned, which also avoids a division by
  // zero.
  double Mean(int t, double otherwise) const {
    return keys[t] > 0 ? static_cast<double>(key_sum[t]) / static_cast<double>(keys[t]) / 100000.0
                       : otherwise;
  }
};

// One worker's tallies: per surface the whole and each slot's field texts.
struct Tally {
  std::array<Sums, kSurfaceCount> surface;
  // One element more than there are slots, so that slot numbers, which start at 1, index directly;
  // element 0 stays empty.
  std::array<std::array<std::unordered_map<std::string, Sums>, kFactorSlotCount + 1>, kSurfaceCount>
      slots;
};

bool IsCourse01To10(std::string_view course) {
  return (course[0] == '0' && course[1] >= '1' && course[1] <= '9') || course == "10";
}

// The surface whose factor step codes the run, or -1.
int FactorSurfaceOf(std::string_view run) {
  if (!IsCourse01To10(FieldBytes(run, ex::kCourseCode))) return -1;
  // Year and month are joined into one number to compare: December 2019 gives 201912, below
  // 202001, so that run belongs to no surface.
  std::string month(FieldBytes(run, ex::kYear));
  month.append(FieldBytes(run, ex::kMonthDay).substr(0, 2));
  int32_t m = 0, t = 0;
  if (vb::CLng(month, &m) != vb::ConvertResult::kOk || m < 202001) return -1;
  if (vb::CInt(FieldBytes(run, ex::kTrackCode), &t) != vb::ConvertResult::kOk) return -1;
  for (const SurfaceDef& d : kSurfaces) {
    if (t >= d.track_min && t <= d.track_max) return static_cast<int>(d.surface);
  }
  return -1;
}

// Codes run pos as the factor step does: the keys, then slots 1 to 30, a
// failing calculator's field blank; the residuals' slots hold "10".
void CodeRun(const CalcContext& base, std::string* record) {
  // A copy, because factor_buffer changes from slot to slot while the caller's context is const.
  CalcContext ctx = base;
  const std::string_view run = ctx.current();
  const CalcResult keys[kModelTargetCount] = {AgariKey(run), PaceKey(run), SohaKey(run)};
  for (int t = 0; t < kModelTargetCount; ++t) {
    PutFactorField(record, kKeyFields[t], keys[t] ? *keys[t] : std::string());
  }
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    const StoredField f = FactorSlotOf(k).field;
    if (IsResidualSlot(k)) {
      PutFactorField(record, f, "10");
      continue;
    }
    const CalculatorInfo* c = LiveCalculator(k);
    if (c == nullptr) continue;
    // Refreshed before each call, so the calculator of slot k is handed this run's keys and the
    // fields already coded for the slots below k. The ascending slot order therefore matters.
    ctx.factor_buffer = *record;
    const CalcResult r = c->fn(ctx);
    PutFactorField(record, f, r ? *r : std::string());
  }
}

// A value the comma-separated reader gives back as it was written.
bool Writable(std::string_view v) { return v.find_first_of("\"\r\n") == std::string_view::npos; }

// Seven significant digits: 2 is written as "2", and 61.25 / 30 as "2.041667".
std::string WeightText(double w) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.7g", w);
  return buf;
}

Status WriteItems(FileSystem* fs, const std::string& path, const std::vector<TextItem>& items) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out);
  if (!s.ok()) return s;
  TextFileWriter w(out.get());
  for (const TextItem& item : items) {
    w.Item(item);
    w.EndLine();
  }
  return out->Close();
}

}  // namespace

// Clears the summary first. An error while writing returns at once, leaving the files written
// before it in place.
Status WriteCategoryModel(const DataDir& dir, int threads, CategoryModelSummary* summary) {
  *summary = {};
  CategoryWindowState state;
  Status s = LoadHorseList(dir, &state);
  if (!s.ok()) return s;
  const std::vector<std::string>& horses = state.horse_list;

  MasterFiles masters(&dir);
  // Loaded before the workers start, since they all share this one object through their contexts.
  masters.LoadAll();
  const int workers = StepWorkerCount(threads, horses.size());
  // One tally and one status per worker, indexed by worker number, so workers add without a lock.
  std::vector<Tally> tallies(static_cast<size_t>(workers));
  std::vector<Status> failures(static_cast<size_t>(workers));
  RunStepWorkers(StepContext{}, horses.size(), workers, [&](int w, size_t i) {
    std::string path;
    if (!dir.IdPath(kExpandedFolder, horses[i], "EX.dat", &path).ok()) return;
    std::string bytes;
    Status r = dir.fs()->ReadFile(path, &bytes);
    // A listed horse without a run file is passed over. Other read errors are kept, the first per
    // worker, and reported once the workers are done.
    if (r.IsNotFound()) return;
    if (!r.ok()) {
      if (failures[static_cast<size_t>(w)].ok()) failures[static_cast<size_t>(w)] = r;
      return;
    }
    const HorseRuns runs(std::move(bytes));
    Tally& tally = tallies[static_cast<size_t>(w)];
    std::string record = NewFactorRecordBuffer();
    CalcContext ctx;
    ctx.runs = &runs;
    ctx.masters = &masters;
    ctx.dir = &dir;
    for (int32_t pos = 1; pos <= runs.count(); ++pos) {
      const int surface = FactorSurfaceOf(runs.record(pos));
      if (surface < 0) continue;
      const CalcResult soha = SohaKey(runs.record(pos));
      // Tested before coding, so a run left out here counts neither in the surface's whole nor in
      // a slot.
      if (!soha || *soha == "0000000") continue;  // no race time
      ctx.pos = pos;
      CodeRun(ctx, &record);
      tally.surface[static_cast<size_t>(surface)].Add(record);
      for (int k = 1; k <= kFactorSlotCount; ++k) {
        if (IsResidualSlot(k) || LiveCalculator(k) == nullptr) continue;
        tally
            .slots[static_cast<size_t>(surface)][static_cast<size_t>(k)]
                  [std::string(FactorFieldText(record, k))]
            .Add(record);
      }
    }
  });
  for (const Status& f : failures) {
    if (!f.ok()) return f;
  }

  for (const SurfaceDef& d : kSurfaces) {
    const int si = static_cast<int>(d.surface);
    Sums whole;
    std::array<std::map<std::string, Sums>, kFactorSlotCount + 1> slots;  // byte order
    for (const Tally& t : tallies) {
      whole.Merge(t.surface[static_cast<size_t>(si)]);
      for (int k = 1; k <= kFactorSlotCount; ++k) {
        for (const auto& [v, sums] : t.slots[static_cast<size_t>(si)][static_cast<size_t>(k)]) {
          // A text dropped here loses its category, but its runs still count in the surface's
          // whole.
          if (Writable(v)) slots[static_cast<size_t>(k)][v].Merge(sums);
        }
      }
    }
    for (int k : kResidualSlots) {
      // Indexing alone creates the entry, with empty sums. Keys sort as text, so "10" to "15" come
      // between "1" and "2".
      for (int v = 0; v <= 15; ++v) slots[static_cast<size_t>(k)][std::to_string(v)];
    }
    // At least 2, as the residual slots always have categories, so the division below is never by
    // zero.
    int with_categories = 0;
    for (int k = 1; k <= kFactorSlotCount; ++k) {
      if (!slots[static_cast<size_t>(k)].empty()) ++with_categories;
    }
    std::array<double, kModelTargetCount> mean;
    for (int t = 0; t < kModelTargetCount; ++t) mean[t] = whole.Mean(t, kDefaultSpeed);

    std::vector<TextItem> counts, values, weights[kModelTargetCount];
    // A deque, because push_back leaves its existing elements where they are; a growing vector
    // would move the strings the items refer to.
    std::deque<std::string> texts;  // the bytes the items point at

    for (int k = 1; k <= kFactorSlotCount; ++k) {
      const auto& cats = slots[static_cast<size_t>(k)];
      counts.emplace_back(static_cast<int64_t>(cats.size()));
      summary->categories[static_cast<size_t>(si)] += static_cast<int64_t>(cats.size());
    }
    // The values as whole fields: a residual code "7" is "7" and blanks.
    for (int k = 1; k <= kFactorSlotCount; ++k) {
      const size_t width = static_cast<size_t>(FactorSlotOf(k).field.width);
      for (const auto& [v, sums] : slots[static_cast<size_t>(k)]) {
        std::string value = v;
        if (IsResidualSlot(k)) value.resize(width, ' ');
        texts.push_back(std::move(value));
        values.emplace_back(texts.back());
        for (int t = 0; t < kModelTargetCount; ++t) {
          double speed = sums.Mean(t, mean[t]);
          // Code 10 stands for the surface mean and each step for 0.25 km/h: with a mean of 60,
          // "0" gives 57.5 and "15" gives 61.25.
          if (IsResidualSlot(k)) speed = mean[t] + 0.25 * (std::stoi(v) - 10);
          // Each slot carries an equal share, so adding one weight per slot gives a speed again:
          // 30 slots at 60 km/h weigh 2 each and add up to 60.
          texts.push_back(WeightText(speed / with_categories));
          weights[t].push_back(TextItem::Bare(texts.back()));
        }
      }
    }
    summary->runs[static_cast<size_t>(si)] = whole.runs;

    // The position in this array is cast to ModelFile below, so the order must follow that enum's
    // values.
    const std::vector<TextItem>* items[kModelFileCount] = {&counts, &values, &weights[0],
                                                           &weights[1], &weights[2]};
    for (int f = 0; f < kModelFileCount; ++f) {
      s = WriteItems(dir.fs(), dir.Path(ModelFilePath(d.surface, static_cast<ModelFile>(f))),
                     *items[f]);
      if (!s.ok()) return s;
    }
  }
  return Status::OK();
}

}  // namespace orvan
