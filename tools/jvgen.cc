/*
 * Turns a built world into a folder of record files. The world is cut into independent tasks, one
 * per output file, and each task renders its file in memory before writing it with one append. A
 * pool of threads takes task numbers from a shared counter. Result i belongs to task i, and the
 * same number seeds the damage in that file, so neither thread count nor scheduling affects the
 * contents. Old files of the known kinds are removed before the workers start, and the summary is
 * added up after they have joined.
 */
#include "tools/jvgen.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/jvgen_records.h"

namespace orvan {
namespace {

// WriteJVData deletes by these prefixes, so a file name in MakeTasks that begins with anything
// else would survive into the next run.
constexpr std::array<std::string_view, 7> kDataKinds = {"TOKU", "RACE", "DIFN", "BLDN",
                                                        "SLOP", "YSCH", "HOSN"};

// One output file and what goes into it.
struct Task {
  std::string name;
  std::function<void(RecordSink*)> fill;
};

struct TaskResult {
  Status status;
  std::map<std::string, int64_t> records;
  int64_t damaged = 0;
  uint64_t bytes = 0;
};

std::string Numbered(const char* prefix, int n) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%s%04d.jvd", prefix, n);
  return buf;
}

// Files of `count` entities, `per_file` each, filled by append(i).
void AddChunked(std::vector<Task>* tasks, const char* prefix, uint32_t count, uint32_t per_file,
                std::function<void(uint32_t, RecordSink*)> append) {
  // A count of 45000 at 20000 per file gives the ranges 0 to 19999, 20000 to 39999 and 40000 to
  // 44999 in files 0001 to 0003. A count of zero adds no file.
  for (uint32_t begin = 0, n = 1; begin < count; begin += per_file, ++n) {
    const uint32_t end = std::min(count, begin + per_file);
    // Everything is captured by value because the task runs after this call has returned.
    tasks->push_back({Numbered(prefix, static_cast<int>(n)), [append, begin, end](RecordSink* s) {
                        for (uint32_t i = begin; i < end; ++i) append(i, s);
                      }});
  }
}

std::vector<Task> MakeTasks(const JvGenWorld& w) {
  // The tasks keep this pointer, so the world must outlive them and stay unchanged while they run.
  const JvGenWorld* pw = &w;
  std::vector<Task> tasks;
  auto u32 = [](size_t n) { return static_cast<uint32_t>(n); };
  const JvGenScale& s = w.scale;
  AddChunked(&tasks, "DIFNUM", u32(w.horses.size()), 20000,
             [pw](uint32_t i, RecordSink* k) { AppendHorseMaster(*pw, i, k); });
  AddChunked(&tasks, "DIFNKS", u32(s.jockeys), 5000,
             [pw](uint32_t i, RecordSink* k) { AppendJockey(*pw, i, k); });
  AddChunked(&tasks, "DIFNCH", u32(s.trainers), 5000,
             [pw](uint32_t i, RecordSink* k) { AppendTrainer(*pw, i, k); });
  AddChunked(&tasks, "DIFNBR", u32(s.breeders), 20000,
             [pw](uint32_t i, RecordSink* k) { AppendBreeder(*pw, i, k); });
  AddChunked(&tasks, "DIFNBN", u32(s.owners), 40000,
             [pw](uint32_t i, RecordSink* k) { AppendOwner(*pw, i, k); });
  AddChunked(&tasks, "DIFNRC", std::max(10u, u32(s.races) / 100), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendDropped(*pw, "RC", i, k); });
  AddChunked(&tasks, "BLDNHN", u32(w.hn.size()), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendBreedingHorse(*pw, i, k); });
  AddChunked(&tasks, "BLDNSK", u32(w.horses.size() + w.foals.size()), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendProgeny(*pw, i, k); });
  AddChunked(&tasks, "BLDNBT", std::max(10u, u32(w.hn.size()) / 50), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendDropped(*pw, "BT", i, k); });
  AddChunked(&tasks, "HOSNHS", u32(w.sales.size()), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendSale(*pw, i, k); });
  AddChunked(&tasks, "TOKUTK", std::max(10u, u32(s.races) / 20), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendDropped(*pw, "TK", i, k); });
  AddChunked(&tasks, "SLOPHC", std::max(20u, u32(s.races) / 2), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendDropped(*pw, "HC", i, k); });
  // day_begin holds one entry more than there are days and must not be empty.
  AddChunked(&tasks, "YSCHYS", std::max(1u, u32(w.day_begin.size() - 1)), 100000,
             [pw](uint32_t i, RecordSink* k) { AppendDropped(*pw, "YS", i, k); });
  for (size_t day = 0; day + 1 < w.day_begin.size(); ++day) {
    // A day without races gets no file; its begin index would point at a later day's race or past
    // the end.
    if (w.day_begin[day] == w.day_begin[day + 1]) continue;
    const Race& first = w.races[w.day_begin[day]];
    int32_t y, m, d;
    CivilFromDays(first.day, &y, &m, &d);
    char name[32];
    std::snprintf(name, sizeof(name), "RACE%04d%02d%02d.jvd", y, m, d);
    tasks.push_back({name, [pw, day](RecordSink* k) { AppendRaceDay(*pw, day, k); }});
  }
  return tasks;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

TaskResult RunTask(const JvGenWorld& w, const JvGenOptions& options, FileSystem* fs,
                   const Task& task, size_t index) {
  TaskResult result;
  std::string out;
  // The task index gives each file its own damage stream, independent of the other files.
  RecordSink sink(&out, w.seed, index, options.damage_rate);
  task.fill(&sink);
  result.records = sink.records();
  result.damaged = sink.damaged();
  result.bytes = out.size();
  std::unique_ptr<File> file;
  Status s = fs->Open(JoinPath(options.out_dir, task.name), OpenMode::kTruncate, &file);
  if (s.ok()) s = file->Append(out);
  // The file is closed even after a failed append, and the earlier error is the one kept.
  if (file != nullptr) {
    Status c = file->Close();
    if (s.ok()) s = c;
  }
  result.status = s;
  return result;
}

}  // namespace

Status WriteJVData(const JvGenWorld& world, const JvGenOptions& options, FileSystem* fs,
                   JvGenSummary* summary) {
  *summary = JvGenSummary();
  if (!fs->DirExists(options.out_dir)) {
    return Status::NotFound(options.out_dir, "output folder does not exist");
  }
  // Nothing of an earlier run may be served with this one.
  std::vector<std::string> names;
  Status s = fs->ListFiles(options.out_dir, &names);
  if (!s.ok()) return s;
  for (const std::string& name : names) {
    for (std::string_view kind : kDataKinds) {
      if (std::string_view(name).substr(0, kind.size()) == kind) {
        s = RemoveFileIfExists(fs, JoinPath(options.out_dir, name));
        if (!s.ok()) return s;
        break;
      }
    }
  }

  const std::vector<Task> tasks = MakeTasks(world);
  // Sized before the threads start, so each worker writes its own elements without a lock.
  std::vector<TaskResult> results(tasks.size());
  int threads =
      options.threads > 0
          ? options.threads
          : static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  std::atomic<size_t> next{0};
  auto worker = [&] {
    // fetch_add hands each index to one worker; a worker stops once its index lies past the last
    // task.
    for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
      results[i] = RunTask(world, options, fs, tasks[i], i);
    }
  };
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too.
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();

  for (const TaskResult& r : results) {
    // The first failure in task order is returned. The summary then covers only the files before
    // it, and files already written stay in the folder.
    if (!r.status.ok()) return r.status;
    for (const auto& [type, n] : r.records) summary->records[type] += n;
    summary->damaged += r.damaged;
    summary->bytes += r.bytes;
    ++summary->files;
  }
  return Status::OK();
}

Status GenerateJVData(const JvGenOptions& options, FileSystem* fs, JvGenSummary* summary) {
  if (options.damage_rate < 0 || options.damage_rate > 1) {
    return Status::InvalidArgument("damage rate must lie between 0 and 1");
  }
  JvGenWorld world;
  BuildWorld(options.scale, options.seed, &world);
  return WriteJVData(world, options, fs, summary);
}

}  // namespace orvan
