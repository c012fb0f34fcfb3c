// A step is a plain function over the data directory: it gets what it needs
// (the data directory, a yield callback, the window state it changes) as
// arguments and returns what its window shows when it ends. It never touches
// a widget, so it runs in tests without a display.
#ifndef ORVAN_COMMON_STEP_H_
#define ORVAN_COMMON_STEP_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/step_failures.h"

namespace orvan {

// What a step needs from its window besides its own state.
struct StepContext {
  const DataDir* dir = nullptr;
  // Called where the step yields to the window's message loop (throttled by
  // the window layer); empty in tests.
  std::function<void()> yield;

  void Yield() const {
    if (yield) yield();
  }
};

// What the window shows when a step ends: the status text, and the message
// boxes in order (UTF-8).
struct StepResult {
  std::string text;
  std::vector<std::string> messages;
  bool failed = false;  // a file failure replaced the completion text
};

// "RA 終わり" and 5 -> "RA 終わり  5": the label, a blank, and the count as
// VB's Str writes it (with a blank of its own when not negative).
std::string CompletionText(std::string_view label, int64_t count);

// The end of every step: the completion text when nothing failed; otherwise
// a message box naming the first failing file, its OS error and the number of
// failures, and that failure in the status text instead of the completion
// text. Refused ids are reported in a message box of their own, which names
// the first few.
StepResult FinishStep(const StepFailures& failures, std::string completion_text);

// The check a step runs before it deletes, truncates or rewrites anything:
// when the data directory or one of the folders is missing, the result holds
// a message box naming it and a failure text; *ok is false then.
StepResult CheckStepFolders(const DataDir& dir, std::initializer_list<std::string_view> folders,
                            bool* ok);

// The same for input files a step cannot do without (a list it works
// through): when one is missing, the result holds a message box naming it
// ("File missing: PATH") and a failure text; *ok is false then.
StepResult CheckStepFiles(const DataDir& dir, std::initializer_list<std::string_view> files,
                          bool* ok);

}  // namespace orvan

#endif  // ORVAN_COMMON_STEP_H_
