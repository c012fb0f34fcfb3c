#include "common/step.h"

#include "common/cp932.h"
#include "common/vb_convert.h"

namespace orvan {

namespace {
// Shown in the status text box in place of the completion text.
constexpr std::string_view kFailurePrefix = "エラー: ";

// An id as a message shows it, quoted: its CP932 text, with control
// characters, quotes and backslashes as \xNN (\u00NN for the C1 controls),
// so that no id can break the line or pass for another.
std::string ShownId(std::string_view id) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string text = Cp932ToUtf8(id);
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      out.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 15]);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      const unsigned char cp = static_cast<unsigned char>(text[++i]);  // U+0080..U+009F
      out.append("\\u00").append(1, kHex[cp >> 4]).append(1, kHex[cp & 15]);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A missing folder or input file, found before the step touched anything.
StepResult MissingResult(std::string message) {
  StepResult r;
  r.text = std::string(kFailurePrefix) + message;
  r.messages.push_back(std::move(message));
  r.failed = true;
  return r;
}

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
    r.text = std::string(kFailurePrefix) + message;
    r.messages.push_back(std::move(message));
    r.failed = true;
  }
  if (const int64_t refused = failures.refused_ids(); refused > 0) {
    std::string message = std::to_string(refused) + (refused == 1 ? " id" : " ids") +
                          " refused as file names (only letters, digits and blanks): ";
    const std::vector<std::string> named = failures.named_refused_ids();
    for (size_t i = 0; i < named.size(); ++i) {
      if (i > 0) message += ", ";
      message += ShownId(named[i]);
    }
    if (refused > static_cast<int64_t>(named.size())) message += ", …";
    r.messages.push_back(std::move(message));
  }
  return r;
}

StepResult CheckStepFolders(const DataDir& dir, std::initializer_list<std::string_view> folders,
                            bool* ok) {
  Status s = dir.CheckFolders(folders);
  *ok = s.ok();
  return s.ok() ? StepResult() : MissingResult("Folder missing: " + s.file());
}

StepResult CheckStepFiles(const DataDir& dir, std::initializer_list<std::string_view> files,
                          bool* ok) {
  *ok = true;
  for (std::string_view file : files) {
    const std::string path = dir.Path(file);
    if (!dir.fs()->FileExists(path)) {
      *ok = false;
      return MissingResult("File missing: " + path);
    }
  }
  return StepResult();
}

}  // namespace orvan
