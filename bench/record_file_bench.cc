// Loading a whole record file: 500,000 records of 251 bytes (the raw
// breeding-horse file at full scale, about 125 MB), from the page cache.
//
// - BM_ReadFileString: FileSystem::ReadFile into a std::string, as
//   RecordFileView::Load read before it had a LoadBuffer (zero-filled, then
//   faulted in page by page).
// - BM_RecordFileViewLoad: RecordFileView::Load as the steps call it.
// - BM_ReadWholeFile/threads:N: the shared loader on N reading threads.
// - BM_PickRecords/buffer:B: one byte of every record in a shuffled order
//   after the load (B = 0 std::string, 1 LoadBuffer), the scattered reads a
//   filing pass makes, on small pages and on huge ones.
//
// The file is written into ORVAN_BENCH_DIR (default the system's temp
// folder) and removed at the end.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "common/file_system.h"
#include "common/load_buffer.h"
#include "common/record_file.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr size_t kRecordLength = 251;
constexpr int kRecords = 500000;

class BenchFile {
 public:
  BenchFile() {
    const char* base = getenv("ORVAN_BENCH_DIR");
    std::string tmpl =
        ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "orvan_rf_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    dir_ = tmpl;
    path_ = dir_ + "/HN20200101.dat";
    std::mt19937 rng(251);
    std::string bytes(kRecordLength * kRecords, ' ');
    for (char& c : bytes) c = static_cast<char>('0' + rng() % 10);
    std::unique_ptr<File> f;
    if (!FileSystem::Default()->Open(path_, OpenMode::kTruncate, &f).ok() ||
        !f->WriteAt(0, bytes).ok() || !f->Close().ok()) {
      fprintf(stderr, "cannot write %s\n", path_.c_str());
      abort();
    }
  }
  ~BenchFile() { fs::remove_all(dir_); }

  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

const BenchFile& TheFile() {
  static const BenchFile file;  // removed at exit
  return file;
}

void Bytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRecordLength) * kRecords);
}

void BM_ReadFileString(benchmark::State& state) {
  const std::string& path = TheFile().path();
  for (auto _ : state) {
    std::string data;
    if (!FileSystem::Default()->ReadFile(path, &data).ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data.data());
  }
  Bytes(state);
}
BENCHMARK(BM_ReadFileString)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordFileViewLoad(benchmark::State& state) {
  const std::string& path = TheFile().path();
  for (auto _ : state) {
    RecordFileView view;
    if (!view.Load(FileSystem::Default(), path, kRecordLength).ok()) {
      state.SkipWithError("load failed");
    }
    benchmark::DoNotOptimize(view.record(1).data());
  }
  Bytes(state);
}
BENCHMARK(BM_RecordFileViewLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWholeFile(benchmark::State& state) {
  const std::string& path = TheFile().path();
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<File> f;
    LoadBuffer buffer;
    if (!FileSystem::Default()->Open(path, OpenMode::kRead, &f).ok() ||
        !ReadWholeFile(f.get(), &buffer, threads).ok()) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  Bytes(state);
}
BENCHMARK(BM_ReadWholeFile)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PickRecords(benchmark::State& state) {
  const std::string& path = TheFile().path();
  std::string text;
  LoadBuffer buffer;
  std::string_view data;
  if (state.range(0) == 0) {
    if (!FileSystem::Default()->ReadFile(path, &text).ok()) state.SkipWithError("read failed");
    data = text;
  } else {
    if (!FileSystem::Default()->ReadFileInto(path, &buffer).ok()) {
      state.SkipWithError("read failed");
    }
    data = buffer.view();
  }
  std::vector<uint32_t> order(kRecords);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint32_t r : order) sum += static_cast<unsigned char>(data[r * kRecordLength + 11]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PickRecords)->ArgName("buffer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
