/*
 * Counts the CPUs in the process's affinity mask on Linux, else falls back to the hardware thread
 * count.
 */
#include "common/cpus.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace orvan {

int UsableCpus() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace orvan
