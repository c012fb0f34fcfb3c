// jvgen: writes a synthetic JV-Data source folder.
//
//   jvgen --scale small|full|Nx [--seed N] [--damage-rate R] [--threads T] --out DIR
//   jvgen --models DATA_DIR [--threads T]
//
// DIR is created when missing. Point JVLINK_SOURCE_DIR at it to download
// from it. With --models, jvgen writes the fifteen category model files into
// DATA_DIR's OPTION1N folder from that data directory's own runs
// (tools/jvgen_models.h): run it once the expanded run files are there.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "jvlink/jvlink_settings.h"
#include "tools/jvgen.h"
#include "tools/jvgen_models.h"

namespace {

int Usage(const char* why) {
  std::fprintf(stderr,
               "jvgen: %s\nusage: jvgen --scale small|full|Nx [--seed N] [--damage-rate R] "
               "[--threads T] --out DIR\n       jvgen --models DATA_DIR [--threads T]\n",
               why);
  return 2;
}

bool ParseUint(const char* s, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s, &end, 10);
  // strtoull accepts a minus sign and wraps the value, hence the look at the first character. end
  // == s catches text without digits, and *end catches a tail such as the x in 12x.
  if (errno != 0 || end == s || *end != '\0' || s[0] == '-') return false;
  *out = v;
  return true;
}

// The category model of a data directory; prints the runs coded and the
// categories written per surface.
int WriteModels(const std::string& data_dir, int threads) {
  orvan::DataDir dir(data_dir, orvan::FileSystem::Default());
  orvan::Status s = orvan::CreateFolders(dir.Path("C:\\ORVANPROJECT\\OPTION1N\\"));
  orvan::CategoryModelSummary summary;
  if (s.ok()) s = orvan::WriteCategoryModel(dir, threads, &summary);
  if (!s.ok()) {
    std::fprintf(stderr, "jvgen: %s\n", s.ToString().c_str());
    return 1;
  }
  const char* kNames[] = {"Siba", "Dirt", "Shog"};
  for (int i = 0; i < 3; ++i) {
    std::printf("model %s runs %lld categories %lld\n", kNames[i],
                static_cast<long long>(summary.runs[i]),
                static_cast<long long>(summary.categories[i]));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  orvan::JvGenOptions options;
  std::string scale;
  std::string models;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage("missing value after an option");
    const char* value = argv[++i];
    if (arg == "--scale") {
      scale = value;
    } else if (arg == "--seed") {
      if (!ParseUint(value, &options.seed)) return Usage("--seed takes a whole number");
    } else if (arg == "--damage-rate") {
      char* end = nullptr;
      options.damage_rate = std::strtod(value, &end);
      if (end == value || *end != '\0' || !(options.damage_rate >= 0 && options.damage_rate <= 1)) {
        return Usage("--damage-rate takes a number from 0 to 1");
      }
    } else if (arg == "--threads") {
      uint64_t t = 0;
      if (!ParseUint(value, &t) || t > 256) return Usage("--threads takes a whole number");
      options.threads = static_cast<int>(t);
    } else if (arg == "--out") {
      options.out_dir = value;
    } else if (arg == "--models") {
      models = value;
    } else {
      return Usage(("unknown option " + std::string(arg)).c_str());
    }
  }
  if (!models.empty()) {
    if (!scale.empty() || !options.out_dir.empty()) return Usage("--models goes alone");
    return WriteModels(models, options.threads);
  }
  if (!orvan::JvGenScale::FromName(scale, &options.scale))
    return Usage("--scale small, full or a multiple of full such as 4x");
  if (options.out_dir.empty()) return Usage("--out DIR is needed");

  orvan::Status s = orvan::CreateFolders(options.out_dir);
  if (!s.ok()) {
    std::fprintf(stderr, "jvgen: cannot create %s\n", s.ToString().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  orvan::JvGenSummary summary;
  s = orvan::GenerateJVData(options, orvan::FileSystem::Default(), &summary);
  if (!s.ok()) {
    std::fprintf(stderr, "jvgen: %s\n", s.ToString().c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& [type, n] : summary.records) {
    std::printf("%s %lld\n", type.c_str(), static_cast<long long>(n));
  }
  std::printf("damaged %lld\nfiles %lld\nbytes %llu\nseconds %.1f\n",
              static_cast<long long>(summary.damaged), static_cast<long long>(summary.files),
              static_cast<unsigned long long>(summary.bytes), seconds);
  return 0;
}
