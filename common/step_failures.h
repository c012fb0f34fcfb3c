// StepFailures: what a step collects while it goes on past failing file
// operations. A step that meets a failure where its rules say to go on calls
// Note(status) and carries on; at its end, if !ok(), it shows Message() in a
// message box and in its status text instead of the completion text.
// Ids refused as file names (data_dir.h) are counted here too.
// Thread-safe, so a step's worker threads may share one.
#ifndef ORVAN_COMMON_STEP_FAILURES_H_
#define ORVAN_COMMON_STEP_FAILURES_H_

#include <cstdint>
#include <mutex>
#include <string>

#include "common/status.h"

namespace orvan {

class StepFailures {
 public:
  StepFailures() = default;
  StepFailures(const StepFailures&) = delete;
  StepFailures& operator=(const StepFailures&) = delete;

  // Records s if it failed. Returns s.ok(), for `if (!f.Note(s)) continue;`.
  bool Note(const Status& s);
  // Counts one id refused as a file name.
  void NoteRefusedId();

  bool ok() const;
  // The first failure noted (OK if none).
  Status first() const;
  // Failures noted (refused ids not included).
  int64_t count() const;
  int64_t refused_ids() const;

  // UTF-8 text for the message box: "<file>: <OS error> (N failures)",
  // e.g. "/home/u/ORVANPROJECT/SE20200101.dat: No space left on device
  // (3 failures)"; "1 failure" for one. Empty when ok().
  std::string Message() const;

 private:
  mutable std::mutex mu_;
  Status first_;
  int64_t count_ = 0;
  int64_t refused_ = 0;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_STEP_FAILURES_H_
