// The full-scale synthetic JV-Data source: how long jvgen takes to write
// it, and how fast the folder-backed JV-Link component downloads (copies)
// and hands it out record by record, against a plain chunked read of the
// same files (the I/O floor of JVRead).
//
// The source and the component's cache are written under
// $ORVAN_BENCH_DIR/jvgen_bench (default /tmp) and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "common/file_system.h"
#include "jvlink/folder_jvlink.h"
#include "jvlink/jvlink_settings.h"
#include "jvlink/record_reader.h"
#include "tools/jvgen.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

}  // namespace

fs::path BenchRoot() { return bench::FixedBenchDir("jvgen_bench"); }

namespace {

uint64_t g_bytes = 0;

void BM_GenerateFull(benchmark::State& state) {
  JvGenOptions o;
  JvGenScale::FromName("full", &o.scale);
  o.seed = 1;
  o.damage_rate = 0.0001;
  o.out_dir = (BenchRoot() / "source").string();
  fs::create_directories(o.out_dir);
  JvGenSummary summary;
  for (auto _ : state) {
    Status s = GenerateJVData(o, FileSystem::Default(), &summary);
    if (!s.ok()) state.SkipWithError(s.ToString().c_str());
  }
  g_bytes = summary.bytes;
  state.SetBytesProcessed(static_cast<int64_t>(summary.bytes));
  state.counters["files"] = static_cast<double>(summary.files);
  state.counters["peak_MiB"] = bench::MaxRssMiB();
}
BENCHMARK(BM_GenerateFull)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Plain chunked read of every file: what JVRead cannot beat.
void BM_ReadFloor(benchmark::State& state) {
  uint64_t bytes = 0, records = 0;
  for (auto _ : state) {
    for (const auto& e : fs::directory_iterator(BenchRoot() / "source")) {
      RecordReader reader;
      reader.Open(FileSystem::Default(), e.path().string());
      std::string_view rec;
      bool got = true;
      while (reader.Next(&rec, &got).ok() && got) {
        bytes += rec.size();
        ++records;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ReadFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JVLinkDownloadAndRead(benchmark::State& state) {
  setenv(kJVLinkSourceDirEnv, (BenchRoot() / "source").c_str(), 1);
  FolderJVLinkOptions o;
  o.cache_dir = (BenchRoot() / "cache").string();
  o.config_dir = (BenchRoot() / "config").string();
  uint64_t bytes = 0, records = 0;
  double copy_seconds = 0;
  for (auto _ : state) {
    FolderJVLink link(o);
    link.JVInit("UNKNOWN");
    int32_t reads = 0, downloads = 0;
    std::string stamp;
    const auto start = std::chrono::steady_clock::now();
    if (link.JVOpen("TOKURACEDIFNBLDNSLOPYSCHHOSN", "20200101000000", 3, &reads, &downloads,
                    &stamp) != 0) {
      state.SkipWithError("JVOpen failed");
      break;
    }
    // As the progress dialog does: wait for the download, then read.
    while (link.DownloadStatus() >= 0 && link.DownloadStatus() < downloads) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    copy_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string buffer;
    std::string file;
    for (;;) {
      int32_t size = kJVReadBufferSize;
      int32_t r = link.JVRead(&buffer, &size, &file);
      if (r > 0) {
        bytes += static_cast<uint64_t>(size);
        ++records;
      } else if (r != kJVReadFileSwitch) {
        break;
      }
    }
    link.SessionClose();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["records"] = static_cast<double>(records);
  state.counters["copy_s"] = copy_seconds;
  state.counters["peak_MiB"] = bench::MaxRssMiB();
}
BENCHMARK(BM_JVLinkDownloadAndRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvan

int main(int argc, char** argv) {
  return orvan::bench::RunBenchmarksAndRemove(argc, argv, orvan::BenchRoot());
}
