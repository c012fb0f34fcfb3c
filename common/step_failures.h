// StepFailures: what a step collects while it goes on past failing file
// operations. A step that meets a failure where its rules say to go on calls
// Note(status) and carries on; at its end, if !ok(), it shows Message() in a
// message box and in its status text instead of the completion text.
// Ids refused as file names (data_dir.h) are counted here too, and the
// first few are kept, so the message can name them.
// Thread-safe, so a step's worker threads may share one.
#ifndef ORVAN_COMMON_STEP_FAILURES_H_
#define ORVAN_COMMON_STEP_FAILURES_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace orvan {

class StepFailures {
 public:
  StepFailures() = default;
  StepFailures(const StepFailures&) = delete;
  StepFailures& operator=(const StepFailures&) = delete;

  // Records s if it failed. Returns s.ok(), for `if (!f.Note(s)) continue;`.
  bool Note(const Status& s);
  // How many refused ids the message names.
  static constexpr size_t kNamedRefusedIds = 5;

  // Counts one id refused as a file name (its bytes, as they came).
  void NoteRefusedId(std::string_view id);

  bool ok() const;
  // The first failure noted (OK if none).
  Status first() const;
  // Failures noted (refused ids not included).
  int64_t count() const;
  int64_t refused_ids() const;
  // The first kNamedRefusedIds refused ids, in the order noted.
  std::vector<std::string> named_refused_ids() const;

  // UTF-8 text for the message box: "<file>: <OS error> (N failures)",
  // e.g. "/home/u/ORVANPROJECT/SE20200101.dat: No space left on device
  // (3 failures)"; "1 failure" for one. Empty when ok().
  std::string Message() const;

 private:
  mutable std::mutex mu_;
  Status first_;
  int64_t count_ = 0;
  int64_t refused_ = 0;
  std::vector<std::string> named_refused_;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_STEP_FAILURES_H_
