// The three categorisation steps at full scale, on factor files made for the
// benchmark (factor_files.h), each with the grid fill that ends it.
//
// Each step runs on a factor file written beforehand into a temporary data
// directory (ORVAN_BENCH_DIR, default the system's temp folder). Reported
// per surface: wall time of the step (and its CPU time, all threads) and of
// the grid fill, peak memory of
// the process while the step runs (VmHWM, reset before it), and the ratio of
// step and fill together to the I/O floor: a plain program that reads the
// factor file and writes the step's output bytes into six files.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/factor_files.h"
#include "benchmark/benchmark.h"
#include "category/categorisation_step.h"
#include "category/category_grid.h"
#include "category/category_table.h"
#include "category/category_window_state.h"
#include "common/data_dir.h"
#include "ui/application.h"
#include "ui/window.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr ControlDef kControls[] = {
    {"ItemCategoryFG", ControlKind::kGrid, "", 240, 3600, 6015, 5415},
};
constexpr WindowDef kGridWindow{"FormCategoryGridBench", "grid", 6645, 9360, kControls};

class FormCategoryGridBench : public Window {
 public:
  FormCategoryGridBench() : Window(kGridWindow) { ShapeCategoryGrid(Grid("ItemCategoryFG")); }
};

// User and system time of every thread of the process so far.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const std::string& Root() {
  static const std::string root = bench::MakeBenchDir("orvan_categories");
  return root;
}

void BM_Categorisation(benchmark::State& state) {
  const Surface surface = static_cast<Surface>(state.range(0));
  const std::string factor_path = Root() + "/" + std::string(SurfaceDefOf(surface).factor_file);
  if (!fs::exists(factor_path)) bench::WriteHostFile(factor_path, bench::MakeFactorFile(surface));
  EnsureApplication();
  FormCategoryGridBench* window = Window::Open<FormCategoryGridBench>();
  DataDir dir(Root(), FileSystem::Default());
  StepContext ctx{&dir, nullptr};
  CategoryWindowState window_state;
  CategoryTable table;
  bench::StepTimes times;
  double best_fill = 1e9, best_total = 1e9, best_cpu = 1e9;
  for (auto _ : state) {
    sync();
    double step_s = 0;
    bench::ResetPeakMemory();
    StepResult r;
    const double cpu0 = ProcessCpuSeconds();
    step_s = bench::Seconds([&] { r = CategorisationStep(ctx, surface, &window_state, &table); });
    best_cpu = std::min(best_cpu, ProcessCpuSeconds() - cpu0);
    times.peak_mib = std::max(times.peak_mib, bench::PeakMemoryMiB());
    if (r.failed) {
      state.SkipWithError(r.text.c_str());
      break;
    }
    const double fill_s =
        bench::Seconds([&] { FillCategoryGrid(window->Grid("ItemCategoryFG"), surface, table); });
    times.best = std::min(times.best, step_s);
    best_fill = std::min(best_fill, fill_s);
    best_total = std::min(best_total, step_s + fill_s);
    state.SetIterationTime(step_s + fill_s);
  }
  const CategorisationFiles& f = CategorisationFilesOf(surface);
  bench::FloorJob job;
  job.inputs = {factor_path};
  for (std::string_view name :
       {f.value_list, f.count_list, f.total_data, f.agari_data, f.pace_data, f.soha_data}) {
    job.outputs.push_back(Root() + "/floor_" + std::string(name));
    job.sizes.push_back(fs::file_size(Root() + "/" + std::string(name)));
  }
  double floor_s = 1e9;
  for (int i = 0; i < 3; ++i) {
    sync();
    floor_s = std::min(floor_s, bench::IoFloor(job));
    for (const std::string& p : job.outputs) fs::remove(p);
  }
  state.counters["records"] = static_cast<double>(window_state.record_counter);
  state.counters["step_s"] = times.best;
  state.counters["step_cpu_s"] = best_cpu;
  state.counters["fill_s"] = best_fill;
  state.counters["wall_s"] = best_total;
  state.counters["floor_s"] = floor_s;
  state.counters["ratio"] = best_total / floor_s;
  state.counters["peak_MiB"] = times.peak_mib;
  Window::UnloadAll();
}
BENCHMARK(BM_Categorisation)
    ->ArgName("surface")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

int main(int argc, char** argv) {
  orvan::DefaultToOffscreen();
  return orvan::bench::RunBenchmarksAndRemove(argc, argv, orvan::Root());
}
