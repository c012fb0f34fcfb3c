// MasterFiles: the statistics files that calculators look keys up in.
//
// A master lookup finds the first record of the file, from record 1 on,
// whose key field (offset 0, the file's key width) equals the key byte for
// byte; no equal record gives nothing and the calculator takes its default.
// The files are held in memory; a file whose keys strictly ascend (as the
// steps that write the large ones leave them) is searched by halving, any
// other gets an index of each key's first record, so a lookup costs a
// search or a hash probe instead of a scan; the result is that of the scan
// of the file as it stands.
//
// "As it stands": the first lookup in a file after construction or after
// Revalidate() checks the file's size and modification time and reads it
// again when either changed. A step calls Revalidate() when it starts: a
// user can change a file between two steps, but no step runs beside
// another, so the file stays as checked while the step runs. Checking on
// every lookup would cost a stat call each, millions per step.
//
// A missing file holds no record: the lookup finds nothing and creates no
// file, and the file is remembered in missing() so the step can say that it
// ran on missing statistics. A file that exists but cannot be read fails the
// lookup (and so the calculator), and is remembered in failures().
#ifndef ORVAN_CATEGORY_MASTER_FILES_H_
#define ORVAN_CATEGORY_MASTER_FILES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/status.h"

namespace orvan {

enum class MasterFile {
  kJockeyStats,       // KISHUSEISEI.dat, JockeyTrainerStatsRecord
  kTrainerStats,      // CHOKYOSEISEI.dat, JockeyTrainerStatsRecord
  kHorseRates,        // OPTION1N\KYOSOBA.dat, HorseRateRecord
  kActiveHorseRates,  // OPTION1N\KYOSOBAA.dat, HorseRateRecord
  kStallions,         // OPTION1N\STALLION.dat, StallionRecord
  kSecondDams,        // OPTION1N\HAHAUMA.dat, SecondDamRecord (8-character key)
  kCourseDayPlace,    // OPTION1N\DONICHI.dat, CourseDayPlaceRecord
  kBreederStats,      // BREEDERSEISEI.dat, BreederOwnerStatsRecord
  kOwnerStats,        // BANUSISEISEI.dat, BreederOwnerStatsRecord
};
inline constexpr int kMasterFileCount = 9;

struct MasterFileDef {
  MasterFile file;
  std::string_view path;  // system path
  int32_t record_length;
  int32_t key_width;
};

const MasterFileDef& MasterFileDefOf(MasterFile file);

class MasterFiles {
 public:
  explicit MasterFiles(const DataDir* dir);
  ~MasterFiles();
  MasterFiles(const MasterFiles&) = delete;
  MasterFiles& operator=(const MasterFiles&) = delete;

  // The first record whose key field equals key, into *record (the file's
  // record length, valid until the next lookup in that file); empty when no
  // record has that key (a key of another width never has one) or the file
  // is missing. A file that cannot be read: its status, *record empty.
  Status Lookup(MasterFile file, std::string_view key, std::string_view* record);

  // The next lookup in each file checks it again (size and modification
  // time) and reads it anew when it changed, was created or went away.
  void Revalidate();

  // Checks (and reads where needed) every file now. Until the next
  // Revalidate, lookups then only read, so several threads may look up at
  // once.
  void LoadAll();

  // Host paths of the files found missing (each once) / the failures of
  // unreadable ones so far, in the order first met.
  const std::vector<std::string>& missing() const { return missing_; }
  const std::vector<Status>& failures() const { return failures_; }

 private:
  struct Loaded;
  Status Ensure(MasterFile file, Loaded** loaded);

  void NoteMissing(const std::string& path);

  const DataDir* dir_;
  std::array<std::unique_ptr<Loaded>, kMasterFileCount> files_;
  std::vector<std::string> missing_;
  std::vector<Status> failures_;
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_MASTER_FILES_H_
