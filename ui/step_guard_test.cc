#include "ui/step_guard.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

// A step run by code, without any window: its yield hands control to
// something that tries to start another step, as a click during a yield
// would.
TEST(StepGuardTest, RefusesASecondStepWhileOneRunsAndAllowsOneAfterwards) {
  std::vector<std::string> log;
  auto second = [&] { log.push_back("second"); };
  YieldFn yield = [&] { log.push_back(StepGuard::Run(second) ? "ran" : "refused"); };
  auto first = [&](const YieldFn& y) {
    log.push_back("first");
    y();
    y();
  };

  EXPECT_FALSE(StepGuard::Busy());
  EXPECT_TRUE(StepGuard::Run([&] { first(yield); }));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "refused", "refused"}));
  EXPECT_FALSE(StepGuard::Busy());
  EXPECT_TRUE(StepGuard::Run(second));
  EXPECT_EQ(log.back(), "second");
}

TEST(StepGuardTest, ScopeHoldsTheGuardOnlyWhenItWasFree) {
  {
    StepGuard::Scope outer;
    EXPECT_TRUE(outer.ok());
    EXPECT_TRUE(StepGuard::Busy());
    {
      StepGuard::Scope inner;
      EXPECT_FALSE(inner.ok());
    }
    EXPECT_TRUE(StepGuard::Busy());  // the refused scope released nothing
  }
  EXPECT_FALSE(StepGuard::Busy());
}

}  // namespace
}  // namespace orvan
