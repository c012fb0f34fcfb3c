/*
 * Checks the throttle against real sleeps and zero-delay Qt timers; the clock state is shared
 * across the process, so the tests affect each other.
 */
#include "ui/window_yield.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <thread>

#include "ui/application.h"

namespace orvan {
namespace {

TEST(WindowYieldTest, WithoutAnApplicationDoesNothing) {
  // Holds only while nothing earlier in the process has created an application.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  for (int i = 0; i < 1000; ++i) WindowYield()();
}

TEST(WindowYieldTest, ProcessesPendingEventsAtMostOncePerInterval) {
  EnsureApplication();
  int ran = 0;
  // Yields without an application also stamp the clock, so outwait the previous test's.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kYieldIntervalMs));
  QTimer::singleShot(0, [&] { ++ran; });
  YieldToWindows();
  EXPECT_EQ(ran, 1);

  const auto start = std::chrono::steady_clock::now();
  QTimer::singleShot(0, [&] { ++ran; });
  YieldToWindows();  // too soon after the last pass
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A stalled run could let the second yield through legitimately, so check only below 10 ms.
  if (elapsed < std::chrono::milliseconds(kYieldIntervalMs / 2)) {
    EXPECT_EQ(ran, 1);
  }

  // The second timer runs here unless it already did; either way the total is 2.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kYieldIntervalMs));
  YieldToWindows();
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace orvan
