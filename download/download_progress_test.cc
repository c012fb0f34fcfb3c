/*
 * Steps DownloadProgress by hand against a scripted JVLink and recording controls, with no real
 * timer or window. A table of cases runs Load, then a number of ticks with an optional cancel, and
 * compares what the dialog shows, the shared state and the JV-Link call counts. Further tests
 * check that a closed dialog stays inert and how the label reads.
 */
#include "download/download_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/download_testing.h"
#include "jvlink/fake_jvlink.h"

namespace orvan {
namespace {

using download_testing::SteppedDialogControls;

struct Case {
  const char* name;
  int32_t download_count;
  std::vector<int32_t> statuses;  // one per tick; the last repeats
  int ticks;                      // ticks the test steps
  int cancel_after;               // -1: never pressed
  // After the ticks:
  const char* label;
  int32_t bar_value;
  bool closed;
  int16_t dialog_result;
  std::vector<std::string> messages;
  // Polls made, which shows that a closed dialog stops asking: {12, 200, 345} gives 3 although 10
  // ticks are stepped.
  size_t status_calls;
};

TEST(DownloadProgressTest, Ticks) {
  // In the 40000 case the status 32768 is one above the largest signed 16-bit number; narrowed, it
  // would turn negative and be taken for a failure. After a negative status the label and bar keep
  // the last good value, as in "3 / 345".
  const Case kCases[] = {
      {"complete at the first tick", 345, {345}, 5, -1, "345 / 345", 345, true, 0, {}, 1},
      {"the label of 12 of 345", 345, {12}, 3, -1, "12 / 345", 12, false, 0, {}, 3},
      {"goes on until complete", 345, {12, 200, 345}, 10, -1, "345 / 345", 345, true, 0, {}, 3},
      {"a negative status",
       345,
       {3, -1},
       10,
       -1,
       "3 / 345",
       3,
       true,
       0,
       {"ダウンロード失敗。RC=-1"},
       2},
      {"cancel", 345, {12}, 10, 2, "12 / 345", 12, true, -1, {}, 2},
      {"cancel before the first tick", 345, {12}, 10, 0, "Label1", 0, true, -1, {}, 0},
      {"a status above the count completes", 3, {5}, 5, -1, "5 / 3", 5, true, 0, {}, 1},
      {"a count beyond 16 bits",
       40000,
       {32768, 40000},
       5,
       -1,
       "40000 / 40000",
       40000,
       true,
       0,
       {},
       2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeJVLink jv;
    for (int32_t s : c.statuses) jv.AddStatus(s);
    DownloadState state;
    state.download_count = c.download_count;
    state.dialog_result = 0;  // as the step leaves it
    SteppedDialogControls controls;
    DownloadProgress progress(&jv, &state, &controls);

    progress.Load();
    EXPECT_EQ(controls.bar_max, c.download_count);
    EXPECT_EQ(controls.bar_min, 0);
    EXPECT_EQ(controls.bar_value, 0);
    EXPECT_EQ(controls.timer_interval, 10);
    EXPECT_TRUE(controls.timer_enabled);
    EXPECT_EQ(controls.label, "Label1");

    // The steppable timer: a tick while it runs, the button when asked.
    for (int t = 0; t < c.ticks; ++t) {
      // The cancel comes before the tick of the same step, so cancel_after 2 leaves two polls, at
      // t 0 and 1, and 0 leaves none.
      if (t == c.cancel_after) progress.Cancel();
      if (controls.closes == 0 && controls.timer_enabled) progress.Tick();
    }
    EXPECT_EQ(controls.label, c.label);
    EXPECT_EQ(controls.bar_value, c.bar_value);
    EXPECT_EQ(progress.closed(), c.closed);
    EXPECT_EQ(controls.closes, c.closed ? 1 : 0);
    EXPECT_EQ(controls.timer_enabled, !c.closed);
    EXPECT_EQ(state.dialog_result, c.dialog_result);
    EXPECT_EQ(controls.messages, c.messages);
    EXPECT_EQ(jv.CallCount("DownloadStatus"), c.status_calls);
    EXPECT_EQ(jv.CallCount("DownloadCancel"), c.cancel_after >= 0 ? 1u : 0u);
  }
}

// Once closed, neither a late tick nor a second cancel does anything.
TEST(DownloadProgressTest, NothingAfterClosing) {
  FakeJVLink jv;
  jv.AddStatus(-7);
  DownloadState state;
  state.download_count = 2;
  SteppedDialogControls controls;
  DownloadProgress progress(&jv, &state, &controls);
  progress.Load();
  progress.Tick();
  progress.Tick();
  progress.Cancel();
  EXPECT_EQ(controls.messages, std::vector<std::string>{"ダウンロード失敗。RC=-7"});
  EXPECT_EQ(controls.closes, 1);
  // The late Cancel must not replace the failure's 0 with -1, which DownloadStep would take as a
  // reason to skip the read.
  EXPECT_EQ(state.dialog_result, 0);
  EXPECT_EQ(jv.CallCount("DownloadStatus"), 1u);
  EXPECT_EQ(jv.CallCount("DownloadCancel"), 0u);
}

TEST(DownloadProgressTest, Label) {
  EXPECT_EQ(ProgressLabel(12, 345), "12 / 345");
  EXPECT_EQ(ProgressLabel(0, 100000), "0 / 100000");
}

}  // namespace
}  // namespace orvan
