// Parse plus build throughput of the record layer: received runner (SE) and
// horse (UM) records cut into byte views and copied into stored records, as
// the download step does for every record. Reports MB/s of received bytes.
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "records/record_parser.h"

namespace orvan {
namespace {

// Records with digits in short fields and full-width text in long ones,
// about what the download step receives.
std::vector<std::string> MakeRecords(const RecordLayout& layout, size_t count) {
  std::mt19937 rng(42);
  std::vector<std::string> records;
  for (size_t i = 0; i < count; ++i) {
    std::string r;
    for (const FieldSpec& f : layout.fields) {
      std::string field;
      if (f.cut_width >= 20) {
        while (field.size() + 2 <= static_cast<size_t>(f.cut_width) && rng() % 4 != 0) {
          field += static_cast<char>(0x88 + rng() % 8);
          field += static_cast<char>(0x9F + rng() % 90);
        }
        field.resize(static_cast<size_t>(f.cut_width), ' ');
      } else {
        for (int32_t k = 0; k < f.cut_width; ++k) field += static_cast<char>('0' + rng() % 10);
      }
      r += field;
    }
    r.replace(0, 2, layout.type_id);
    r.replace(r.size() - 2, 2, "\r\n");
    records.push_back(std::move(r));
  }
  return records;
}

template <RecordType T, typename Parser>
void BM_ParseAndBuild(benchmark::State& state, Parser parse) {
  const RecordLayout& layout = LayoutOf(T);
  const std::vector<std::string> records = MakeRecords(layout, 4096);
  std::string stored(static_cast<size_t>(layout.stored_length), ' ');
  size_t i = 0;
  for (auto _ : state) {
    const ParsedRecord<T> parsed = parse(records[i]);
    BuildFileRecord(parsed, stored.data());
    benchmark::DoNotOptimize(stored.data());
    benchmark::ClobberMemory();
    i = (i + 1) % records.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * layout.received_length);
}

void BM_StoreRecord(benchmark::State& state, RecordType type) {
  const RecordLayout& layout = LayoutOf(type);
  const std::vector<std::string> records = MakeRecords(layout, 4096);
  std::string stored;
  size_t i = 0;
  for (auto _ : state) {
    StoreRecord(layout, records[i], &stored);
    benchmark::DoNotOptimize(stored.data());
    benchmark::ClobberMemory();
    i = (i + 1) % records.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * layout.received_length);
}

void BM_ParseBuildSE(benchmark::State& state) { BM_ParseAndBuild<RecordType::kSE>(state, ParseSE); }
void BM_ParseBuildUM(benchmark::State& state) { BM_ParseAndBuild<RecordType::kUM>(state, ParseUM); }
void BM_StoreRecordSE(benchmark::State& state) { BM_StoreRecord(state, RecordType::kSE); }
void BM_StoreRecordUM(benchmark::State& state) { BM_StoreRecord(state, RecordType::kUM); }

BENCHMARK(BM_ParseBuildSE);
BENCHMARK(BM_ParseBuildUM);
BENCHMARK(BM_StoreRecordSE);
BENCHMARK(BM_StoreRecordUM);

}  // namespace
}  // namespace orvan

BENCHMARK_MAIN();
