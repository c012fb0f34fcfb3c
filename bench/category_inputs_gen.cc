// category_inputs_gen: what the categorisation rows of bench/run need while
// the factor steps do not run on the road, written into a data directory
// where it is missing: the benchmark factor files (factor_files.h) and, so
// that the category window opens without a message, a fitted model of no
// categories for each surface (thirty counts 0, the other files empty).
//
//   category_inputs_gen DATA_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/factor_files.h"
#include "category/category_model.h"
#include "common/data_dir.h"

namespace {

bool WriteIfMissing(const std::string& path, const std::string& bytes) {
  if (std::filesystem::exists(path)) return true;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (out.flush()) return true;
  std::fprintf(stderr, "category_inputs_gen: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvan;
  if (argc != 2) {
    std::fprintf(stderr, "usage: category_inputs_gen DATA_DIR\n");
    return 2;
  }
  const DataDir dir(argv[1], FileSystem::Default());
  std::string zero_counts;
  for (int k = 0; k < kFactorSlotCount; ++k) zero_counts += "0\r\n";
  bool ok = true;
  for (const SurfaceDef& s : kSurfaces) {
    const std::string factor_file = dir.Path(s.factor_file);
    if (!std::filesystem::exists(factor_file)) {
      ok = WriteIfMissing(factor_file, bench::MakeFactorFile(s.surface)) && ok;
    }
    for (int f = 0; f < kModelFileCount; ++f) {
      const std::string path = dir.Path(ModelFilePath(s.surface, static_cast<ModelFile>(f)));
      ok = WriteIfMissing(path, f == static_cast<int>(ModelFile::kTotal) ? zero_counts : "") && ok;
    }
  }
  return ok ? 0 : 1;
}
