// Fuzz target of the alternative factor calculators of slots 1 to 16 and 30
// over arbitrary expanded runs and statistics files.
//
// Input: byte 0 picks the current run, byte 1 the number of runs (1 to 3);
// the runs follow, 1341 bytes each (a short last one reads blank-padded as
// in a file); the rest is written as every statistics file the calculators
// look keys up in and as the current jockey's ride file, each read with its
// own record length.
//
// Checked: every calculator returns (a code or a failure) without touching
// memory it does not own, gives the same answer twice, and no code runs
// away in length; the lookups create no file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "category/calculator.h"
#include "category/master_files.h"
#include "common/data_dir.h"
#include "common/file_system.h"
#include "fuzz/fuzz_check.h"
#include "history/expanded_run_record.h"

namespace orvan {
namespace {

constexpr std::string_view kStatsFiles[] = {
    "KISHUSEISEI.dat",       "OPTION1N/KYOSOBA.dat", "OPTION1N/KYOSOBAA.dat",
    "OPTION1N/STALLION.dat", "OPTION1N/HAHAUMA.dat", "OPTION1N/DONICHI.dat",
    "BANUSISEISEI.dat",
};

// A folder of its own for the whole run of the fuzzer, removed at exit.
const std::string& Root() {
  static const std::string root = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_fuzz_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    std::filesystem::create_directories(tmpl + "/OPTION1N");
    std::filesystem::create_directories(tmpl + "/KISHUGOTOSETUP");
    return tmpl;
  }();
  static const bool cleaned_at_exit = [] {
    return std::atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(root, ignored);
           }) == 0;
  }();
  (void)cleaned_at_exit;
  return root;
}

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t CountFiles(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  if (size < 2) return 0;
  std::string_view x = FuzzInput(data, size);
  const int32_t runs_wanted = 1 + static_cast<unsigned char>(x[1]) % 3;
  x.remove_prefix(2);
  const size_t run_bytes = std::min(x.size(), size_t(runs_wanted) * kExpandedRunRecordLength);
  HorseRuns runs{std::string(x.substr(0, run_bytes))};
  const std::string_view blob = x.substr(run_bytes);
  if (runs.count() == 0) return 0;
  const int32_t pos = 1 + static_cast<unsigned char>(data[0]) % runs.count();

  const std::string& root = Root();
  static std::string last_rides;  // the ride file of the input before
  if (!last_rides.empty()) std::filesystem::remove(last_rides);
  last_rides.clear();
  for (std::string_view f : kStatsFiles) Write(root + "/" + std::string(f), blob);
  const std::string_view jockey = FieldBytes(runs.record(pos), ex::kJockeyCode);
  if (IsSafeId(jockey)) {
    last_rides = root + "/KISHUGOTOSETUP/" + std::string(jockey) + ".dat";
    Write(last_rides, blob);
  }
  const size_t files = CountFiles(root);

  DataDir dir(root, FileSystem::Default());
  MasterFiles masters(&dir);
  CalcContext ctx;
  ctx.runs = &runs;
  ctx.pos = pos;
  ctx.masters = &masters;
  ctx.dir = &dir;
  for (std::span<const CalculatorInfo> table :
       {AltSlots1To2Calculators(), AltSlots3To5Calculators(), AltSlots6To8Calculators(),
        AltSlots9To14Calculators(), AltSlots15To16And30Calculators()}) {
    for (const CalculatorInfo& c : table) {
      const CalcResult a = c.fn(ctx);
      const CalcResult b = c.fn(ctx);
      FUZZ_CHECK(a == b);
      FUZZ_CHECK(!a || a->size() <= 16);
    }
  }
  FUZZ_CHECK(CountFiles(root) == files);
  return 0;
}
