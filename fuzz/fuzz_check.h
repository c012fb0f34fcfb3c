// FUZZ_CHECK: the invariant check of the fuzz targets.
//
// A broken invariant prints what was expected and where, then aborts, so
// libFuzzer records the input as a crash with its stack, just as it does for
// a sanitizer report. Kept in release builds: the targets check, not assert.
#ifndef ORVAN_FUZZ_FUZZ_CHECK_H_
#define ORVAN_FUZZ_FUZZ_CHECK_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace orvan {

inline std::string_view FuzzInput(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// True when view lies inside [whole.data(), whole.data() + whole.size()];
// an empty view may sit at the end.
inline bool ViewInside(std::string_view view, std::string_view whole) {
  const auto begin = reinterpret_cast<uintptr_t>(whole.data());
  const auto end = begin + whole.size();
  const auto p = reinterpret_cast<uintptr_t>(view.data());
  return p >= begin && p <= end && view.size() <= end - p;
}

}  // namespace orvan

#endif  // ORVAN_FUZZ_FUZZ_CHECK_H_
