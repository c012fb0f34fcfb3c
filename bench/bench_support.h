// What the step benchmarks share: a clock, the process's peak memory, the
// data folder they build their inputs in, and the I/O floor every step is
// compared with -- a plain single-threaded program that reads the step's
// inputs and writes the step's output bytes into as many files.
//
// Peak memory is VmHWM of /proc/self/status, which ResetPeakMemory sets back
// to the current resident size (getrusage's maxrss is the lifetime peak).
#ifndef ORVAN_BENCH_BENCH_SUPPORT_H_
#define ORVAN_BENCH_BENCH_SUPPORT_H_

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "common/file_system.h"
#include "common/step.h"

namespace orvan {
namespace bench {

// ---- Time and memory

inline double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return Since(t0);
}

inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// VmHWM in kB, or -1 where the kernel does not report it.
inline long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

inline double PeakMemoryMiB() {
  const long kib = PeakMemoryKiB();
  return kib < 0 ? 0 : static_cast<double>(kib) / 1024.0;
}

// The process's lifetime peak (getrusage's maxrss).
inline double MaxRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The best time and the highest peak over a benchmark's runs of a step.
struct StepTimes {
  double best = 1e9;
  double peak_mib = 0;
};

// One timed run of a step: peak memory reset before it; the run's time is
// the iteration's; a failed step ends the benchmark with the step's text.
inline void TimeStepRun(benchmark::State& state, const std::function<StepResult()>& run,
                        StepTimes* times) {
  ResetPeakMemory();
  StepResult r;
  const double s = Seconds([&] { r = run(); });
  times->peak_mib = std::max(times->peak_mib, PeakMemoryMiB());
  times->best = std::min(times->best, s);
  state.SetIterationTime(s);
  if (r.failed) state.SkipWithError(r.text.c_str());
}

// The counters every step benchmark prints.
inline void ReportStep(benchmark::State& state, const StepTimes& times, double floor_s) {
  state.counters["wall_s"] = times.best;
  state.counters["floor_s"] = floor_s;
  state.counters["ratio"] = times.best / floor_s;
  state.counters["peak_MiB"] = times.peak_mib;
}

// ---- The data folder

// A fresh folder named prefix_XXXXXX under ORVAN_BENCH_DIR (default the
// system's temp folder).
inline std::string MakeBenchDir(const std::string& prefix) {
  const char* base = getenv("ORVAN_BENCH_DIR");
  std::string tmpl =
      ((base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
      (prefix + "_XXXXXX");
  if (mkdtemp(tmpl.data()) == nullptr) abort();
  return tmpl;
}

// The fixed folder ORVAN_BENCH_DIR/name (default /tmp/name).
inline std::filesystem::path FixedBenchDir(const std::string& name) {
  const char* dir = getenv("ORVAN_BENCH_DIR");
  return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/tmp") / name;
}

// Writes an input file whole; a failure ends the program.
inline void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  if (!FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok() ||
      !f->WriteAt(0, bytes).ok() || !f->Close().ok()) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    abort();
  }
}

// v in decimal, zero-padded to width (never cut).
inline std::string Digits(uint64_t v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(width) - std::min<size_t>(s.size(), width), '0') + s;
}

// Runs the benchmarks named on the command line, then removes `root`.
inline int RunBenchmarksAndRemove(int argc, char** argv, const std::filesystem::path& root) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}

// ---- The I/O floor

struct FloorJob {
  std::vector<std::string> inputs;  // read whole
  // Of these only the last tail_bytes are read (files shorter are not read).
  std::vector<std::string> tails;
  size_t tail_bytes = 0;
  std::vector<std::string> outputs;  // written with sizes[i] bytes each
  std::vector<uint64_t> sizes;
  // Written over the old content and cut to size, as a step rewrites its
  // files, instead of emptied first.
  bool in_place = false;
  // Each input read into a buffer of its own size and the outputs written
  // from the last one, instead of read through one 1 MiB buffer.
  bool hold_inputs = false;
};

// The seconds the plain program takes for `job`.
inline double IoFloor(const FloorJob& job) {
  return Seconds([&] {
    std::vector<char> buf(1 << 20, 'x');
    std::vector<std::unique_ptr<char[]>> held;  // uninitialised, as a plain program reads into
    size_t held_size = 0;
    for (const std::string& p : job.inputs) {
      int fd = open(p.c_str(), O_RDONLY);
      if (job.hold_inputs) {
        struct stat st;
        fstat(fd, &st);
        const size_t n = static_cast<size_t>(st.st_size);
        std::unique_ptr<char[]> data(new char[n + 1]);
        size_t got = 0;
        while (got < n) {
          ssize_t r = read(fd, data.get() + got, n - got);
          if (r <= 0) break;
          got += static_cast<size_t>(r);
        }
        held_size = got;
        held.push_back(std::move(data));
      } else {
        while (read(fd, buf.data(), buf.size()) > 0) {
        }
      }
      close(fd);
    }
    for (const std::string& p : job.tails) {
      int fd = open(p.c_str(), O_RDONLY);
      struct stat st;
      fstat(fd, &st);
      const off_t tail = static_cast<off_t>(job.tail_bytes);
      if (st.st_size >= tail && pread(fd, buf.data(), job.tail_bytes, st.st_size - tail) < 0) {
        abort();
      }
      close(fd);
    }
    const bool from_held = job.hold_inputs && !held.empty();
    const char* source = from_held ? held.back().get() : buf.data();
    const size_t chunk = from_held ? std::min(buf.size(), held_size) : buf.size();
    for (size_t i = 0; i < job.outputs.size(); ++i) {
      int fd =
          open(job.outputs[i].c_str(), O_WRONLY | O_CREAT | (job.in_place ? 0 : O_TRUNC), 0644);
      for (uint64_t left = job.sizes[i]; left > 0;) {
        ssize_t n = write(fd, source, std::min<uint64_t>(left, chunk));
        if (n <= 0) abort();
        left -= static_cast<uint64_t>(n);
      }
      if (job.in_place && ftruncate(fd, static_cast<off_t>(job.sizes[i])) != 0) abort();
      close(fd);
    }
    benchmark::DoNotOptimize(held.data());
  });
}

}  // namespace bench
}  // namespace orvan

#endif  // ORVAN_BENCH_BENCH_SUPPORT_H_
