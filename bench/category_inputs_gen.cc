// factor_file_gen: writes the benchmark factor files (factor_files.h) into a
// data directory, for the categorisation rows of bench/run while the factor
// steps do not run on the road. A file that exists is left alone.
//
//   factor_file_gen DATA_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/factor_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: factor_file_gen DATA_DIR\n");
    return 2;
  }
  for (const orvan::SurfaceDef& s : orvan::kSurfaces) {
    const std::string path = std::string(argv[1]) + "/" + std::string(s.factor_file);
    if (std::filesystem::exists(path)) continue;
    std::ofstream out(path, std::ios::binary);
    out << orvan::bench::MakeFactorFile(s.surface);
    if (!out.flush()) {
      std::fprintf(stderr, "factor_file_gen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
