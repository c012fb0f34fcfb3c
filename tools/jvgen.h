// GenerateJVData: writes a synthetic JV-Data source folder for the
// folder-backed JV-Link component, the same bytes for the same seed.
//
// Files, each named by its data kind first (the component serves a file by
// the kind its name begins with), records CR LF terminated, Shift-JIS:
//   DIFNUMnnnn.jvd DIFNKS0001.jvd DIFNCHnnnn.jvd DIFNBRnnnn.jvd
//   DIFNBNnnnn.jvd DIFNRC0001.jvd    horse, jockey, trainer, breeder, owner
//                                    masters; RC is dropped by the download
//   BLDNHNnnnn.jvd BLDNSKnnnn.jvd BLDNBT0001.jvd    breeding horses, progeny
//   HOSNHSnnnn.jvd                   market sales
//   RACEyyyymmdd.jvd                 one race day: every version of every race
//                                    (RA, then SE in horse-number order), HR
//   TOKUTK0001.jvd SLOPHC0001.jvd YSCHYS0001.jvd    types the download drops
// Files of those kinds left in the folder by an earlier run are deleted
// first, so the folder holds this run's data only.
#ifndef ORVAN_TOOLS_JVGEN_H_
#define ORVAN_TOOLS_JVGEN_H_

#include <cstdint>
#include <map>
#include <string>

#include "common/file_system.h"
#include "common/status.h"
#include "tools/jvgen_world.h"

namespace orvan {

struct JvGenOptions {
  JvGenScale scale;
  uint64_t seed = 1;
  double damage_rate = 0;  // share of records damaged, 0 to 1
  std::string out_dir;
  int threads = 0;  // 0: one per core, at most 8
};

struct JvGenSummary {
  std::map<std::string, int64_t> records;  // by type id, damaged ones included
  int64_t damaged = 0;
  int64_t files = 0;
  uint64_t bytes = 0;
};

Status GenerateJVData(const JvGenOptions& options, FileSystem* fs, JvGenSummary* summary);

// The same, over a world already built (tests look into the world).
Status WriteJVData(const JvGenWorld& world, const JvGenOptions& options, FileSystem* fs,
                   JvGenSummary* summary);

}  // namespace orvan

#endif  // ORVAN_TOOLS_JVGEN_H_
