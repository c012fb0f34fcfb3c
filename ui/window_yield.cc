#include "ui/window_yield.h"

#include <time.h>

#include <QCoreApplication>
#include <cstdint>

namespace orvan {

namespace {

// The coarse clock is read from the vDSO without a system call, in a few
// nanoseconds; its resolution (a few ms) is ample for a 20 ms throttle.
int64_t CoarseMillis() {
  timespec ts;
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
  clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int64_t g_last_yield_ms = INT64_MIN / 2;

}  // namespace

void YieldToWindows() {
  const int64_t now = CoarseMillis();
  if (now - g_last_yield_ms < kYieldIntervalMs) return;
  g_last_yield_ms = now;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

const YieldFn& WindowYield() {
  static const YieldFn* yield = new YieldFn(&YieldToWindows);
  return *yield;
}

}  // namespace orvan
