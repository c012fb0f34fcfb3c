// Factor files made for the benchmarks while the factor steps do not run on
// the full-scale road: as many records as the road's files have (turf
// 150,000, dirt 180,000, steeplechase 15,000 runs from 2020 on), keys of
// 55 to 70 km/h with 3% of runs without a final-section time, and per slot
// a number of codes like the calculators give (a few dozen for the log
// codes and bands, hundreds for the rates and residuals, thousands for the
// course-and-post and sire-rate codes, slot 23 past the grid's 5700 rows),
// the low codes far more frequent than the high ones.
#ifndef ORVAN_BENCH_FACTOR_FILES_H_
#define ORVAN_BENCH_FACTOR_FILES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "category/factor_record.h"
#include "category/surface.h"

namespace orvan {
namespace bench {

inline int64_t FactorRecordsOf(Surface s) {
  switch (s) {
    case Surface::kTurf:
      return 150000;
    case Surface::kDirt:
      return 180000;
    default:
      return 15000;
  }
}

// Codes per slot 1..30.
inline constexpr std::array<int, kFactorSlotCount> kCodesPerSlot = {
    40,  2500, 300, 40,  60, 50,  400, 100,  60, 80, 150, 20,  80, 300, 40,
    500, 400,  200, 800, 60, 100, 200, 6000, 18, 30, 200, 600, 18, 500, 60};

inline std::string MakeFactorFile(Surface s, uint64_t seed = 1) {
  const int64_t n = FactorRecordsOf(s);
  std::mt19937_64 rng(seed * 3 + static_cast<uint64_t>(s));
  std::uniform_real_distribution<double> unit(0, 1);
  std::string file;
  file.reserve(static_cast<size_t>(n) * kFactorRecordLength);
  std::string record = NewFactorRecordBuffer();
  char text[32];
  for (int64_t r = 0; r < n; ++r) {
    const bool no_final_section = unit(rng) < 0.03;
    auto key = [&] {
      snprintf(text, sizeof(text), "%07d", 5500000 + static_cast<int>(rng() % 1500000));
      return std::string(text);
    };
    PutFactorField(&record, kAgariKeyField, no_final_section ? "" : key());
    PutFactorField(&record, kPaceKeyField, no_final_section ? "" : key());
    PutFactorField(&record, kSohaKeyField, key());
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      const double u = unit(rng);
      const int code = static_cast<int>(kCodesPerSlot[static_cast<size_t>(j - 1)] * u * u);
      const int width = std::min(FactorSlotOf(j).field.width, 6);
      snprintf(text, sizeof(text), "%0*d", width, code);
      PutFactorField(&record, FactorSlotOf(j).field, text);
    }
    record.replace(kFactorCrLfField.offset, 2, "\r\n");
    file += record;
  }
  return file;
}

}  // namespace bench
}  // namespace orvan

#endif  // ORVAN_BENCH_FACTOR_FILES_H_
