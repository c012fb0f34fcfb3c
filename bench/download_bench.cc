// The setup download at full scale: jvgen's full-scale source (the volume
// of a real setup download since 2020) downloaded by DownloadStep through
// the folder-backed JV-Link component, the progress dialog polling every
// 10 ms as the window's does.
//
// Reported: wall time of the whole step and of its two phases (the wait in
// the dialog while the component copies the source into its cache, and the
// read that stores every record), peak memory while the step runs (VmHWM,
// reset before it), and the ratio to the floor: `cp -r` of the same source
// folder (the same bytes, the same number of files). Every timing starts
// after a sync, so none pays the write-back of the one before.
//
// Everything is written under $ORVAN_BENCH_DIR/download_bench (default
// /tmp) and removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "download/download_progress.h"
#include "download/download_step.h"
#include "download/download_testing.h"
#include "jvlink/folder_jvlink.h"
#include "jvlink/jvlink_settings.h"
#include "tools/jvgen.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

fs::path Root() { return bench::FixedBenchDir("download_bench"); }

using bench::Since;

uint64_t g_source_bytes = 0;
double g_cp_seconds = 0;

// In a child process, so that the generator's memory stays out of the
// step's peak.
void BM_GenerateFullSource(benchmark::State& state) {
  for (auto _ : state) {
    fs::remove_all(Root());
    fs::create_directories(Root() / "source");
    const pid_t pid = fork();
    if (pid == 0) {
      JvGenOptions o;
      JvGenScale::FromName("full", &o.scale);
      o.seed = 1;
      o.out_dir = (Root() / "source").string();
      JvGenSummary summary;
      _exit(GenerateJVData(o, FileSystem::Default(), &summary).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("jvgen failed");
  }
  g_source_bytes = 0;
  int files = 0;
  for (const auto& e : fs::directory_iterator(Root() / "source")) {
    g_source_bytes += e.file_size();
    ++files;
  }
  state.counters["source_MiB"] = static_cast<double>(g_source_bytes) / (1 << 20);
  state.counters["files"] = files;
}
BENCHMARK(BM_GenerateFullSource)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The floor: cp of the source folder (best of three).
void BM_CopyFloor(benchmark::State& state) {
  const std::string command =
      "cp -r '" + (Root() / "source").string() + "' '" + (Root() / "copy").string() + "'";
  for (auto _ : state) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      fs::remove_all(Root() / "copy");
      sync();  // no timing pays the write-back of an earlier one
      const auto t0 = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
      best = std::min(best, Since(t0));
    }
    g_cp_seconds = best;
    fs::remove_all(Root() / "copy");
  }
  state.counters["cp_s"] = g_cp_seconds;
  state.SetBytesProcessed(static_cast<int64_t>(g_source_bytes));
}
BENCHMARK(BM_CopyFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The step (best of three runs, each a fresh download).
void BM_DownloadStep(benchmark::State& state) {
  unsetenv(kJVLinkSourceDirEnv);
  const std::string config = (Root() / "config").string();
  WriteJVLinkSourceSetting(FileSystem::Default(), config, (Root() / "source").string());
  const std::string data = (Root() / "ORVANPROJECT").string();
  fs::create_directories(data);
  FolderJVLinkOptions o;
  o.cache_dir = (Root() / "cache").string();
  o.config_dir = config;
  DataDir dir(data, FileSystem::Default());

  double best = 1e9, best_wait = 0, best_read = 0, peak = 0;
  uint64_t stored_bytes = 0;
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      FolderJVLink jv(o);
      DownloadState ds;
      bench::ResetPeakMemory();
      sync();
      const auto t0 = std::chrono::steady_clock::now();
      double wait = 0;
      StepResult r = DownloadStep(dir, &jv, &ds, [&](std::vector<std::string>*) {
        download_testing::SteppedDialogControls controls;
        DownloadProgress progress(&jv, &ds, &controls);
        progress.Load();
        while (!progress.closed()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(kProgressTickMs));
          progress.Tick();
        }
        wait = Since(t0);
      });
      const double total = Since(t0);
      peak = std::max(peak, bench::PeakMemoryMiB());
      if (r.text != "終了") state.SkipWithError(r.text.c_str());
      if (total < best) {
        best = total;
        best_wait = wait;
        best_read = total - wait;
      }
    }
  }
  stored_bytes = 0;
  for (const auto& e : fs::directory_iterator(data)) stored_bytes += e.file_size();
  state.counters["step_s"] = best;
  state.counters["dialog_wait_s"] = best_wait;
  state.counters["read_store_s"] = best_read;
  state.counters["peak_MiB"] = peak;
  state.counters["stored_MiB"] = static_cast<double>(stored_bytes) / (1 << 20);
  if (g_cp_seconds > 0) {
    state.counters["ratio_to_cp"] = best / g_cp_seconds;
    state.counters["read_store_ratio_to_cp"] = best_read / g_cp_seconds;
  }
  state.SetBytesProcessed(static_cast<int64_t>(g_source_bytes));
}
BENCHMARK(BM_DownloadStep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvan

int main(int argc, char** argv) {
  return orvan::bench::RunBenchmarksAndRemove(argc, argv, orvan::Root());
}
