// JockeyHistory: the rides of one jockey, read for the calculators that rate
// a jockey on his own rides.
//
// The file is KISHUGOTOSETUP\ + jockey code + ".dat" in the data directory:
// 555-byte RaceRunnerRecords, one per ride, oldest first, written by the
// SE/KS step. Its record count follows the random-access rule (length / 555
// rounded half to even; a partial last record reads blank-padded).
//
// The jockey code names the file only through the id helper: a code it
// refuses (anything but letters, digits and blanks, or empty) can name no
// file, and counts as a jockey without rides. A missing file is a jockey
// without rides too; reading creates nothing. A file that exists but cannot
// be read fails the load, and so the calculator.
#ifndef ORVAN_CATEGORY_JOCKEY_HISTORY_H_
#define ORVAN_CATEGORY_JOCKEY_HISTORY_H_

#include <cstdint>
#include <string_view>

#include "common/data_dir.h"
#include "common/record_file.h"
#include "common/status.h"

namespace orvan {

inline constexpr int32_t kJockeyRideLength = 555;

class JockeyHistory {
 public:
  JockeyHistory() = default;
  JockeyHistory(const JockeyHistory&) = delete;
  JockeyHistory& operator=(const JockeyHistory&) = delete;

  // Reads the rides of `jockey_code` (the 5-character 騎手コード as stored).
  Status Load(const DataDir& dir, std::string_view jockey_code);

  int64_t count() const { return view_.count(); }
  // Ride n (1..count()), 555 bytes; blanks outside that range.
  std::string_view ride(int64_t n) const { return view_.record(n); }

 private:
  RecordFileView view_;
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_JOCKEY_HISTORY_H_
