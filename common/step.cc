/*
 * Builds what a window shows around a step: CheckStepFolders before the work, FinishStep from the
 * failures collected during it. On failure both put one message in the status text, behind a
 * prefix, and in a message box, without it.
 */
#include "common/step.h"

#include "common/vb_convert.h"

namespace orvan {

namespace {
// Shown in the status text box in place of the completion text.
constexpr std::string_view kFailurePrefix = "エラー: ";
}  // namespace

std::string CompletionText(std::string_view label, int64_t count) {
  std::string text(label);
  text += ' ';
  text += vb::Str(count);
  return text;
}

StepResult FinishStep(const StepFailures& failures, std::string completion_text) {
  StepResult r;
  if (failures.ok()) {
    r.text = std::move(completion_text);
  } else {
    std::string message = failures.Message();
    // Copies message into the text first, because the next statement moves it away.
    r.text = std::string(kFailurePrefix) + message;
    r.messages.push_back(std::move(message));
    r.failed = true;
  }
  // Runs on both paths: refused ids add their own box after any failure box and leave text and
  // failed alone.
  if (failures.refused_ids() > 0) {
    r.messages.push_back(std::to_string(failures.refused_ids()) +
                         " ids refused as file names (only letters, digits and blanks)");
  }
  return r;
}

StepResult CheckStepFolders(const DataDir& dir, std::initializer_list<std::string_view> folders,
                            bool* ok) {
  StepResult r;
  Status s = dir.CheckFolders(folders);
  *ok = s.ok();
  if (!s.ok()) {
    std::string message = "Folder missing: " + s.file();
    r.text = std::string(kFailurePrefix) + message;
    r.messages.push_back(std::move(message));
    r.failed = true;
  }
  return r;
}

}  // namespace orvan
