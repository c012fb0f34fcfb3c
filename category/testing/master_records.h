// Test fixtures for master lookups: statistics records built field by field
// and a data directory of master files in a temporary folder.
#ifndef ORVAN_CATEGORY_TESTING_MASTER_RECORDS_H_
#define ORVAN_CATEGORY_TESTING_MASTER_RECORDS_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "category/master_files.h"
#include "common/data_dir.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace testing_runs {

struct At {
  int32_t offset;
  std::string_view text;
};

// A record of `file`: its key at 0, zeros in every other field (a rate of
// 0), the texts at their offsets and CR LF at the end.
inline std::string MasterRec(MasterFile file, std::string_view key,
                             std::initializer_list<At> fields = {}) {
  const MasterFileDef& def = MasterFileDefOf(file);
  EXPECT_EQ(key.size(), static_cast<size_t>(def.key_width));
  std::string r(static_cast<size_t>(def.record_length), '0');
  r.replace(0, key.size(), key);
  for (const At& f : fields) r.replace(static_cast<size_t>(f.offset), f.text.size(), f.text);
  r.replace(r.size() - 2, 2, "\r\n");
  return r;
}

// A SixDigitRate of a whole percent ("035000" for 35).
inline std::string SixDigitPct(int pct) {
  std::string t = std::to_string(1000000 + pct * 1000);
  return t.substr(t.size() - 6);
}

// One ride of a jockey's history file (a 555-byte RaceRunnerRecord): the
// data category, the race date "yyyymmdd" and the arrival order.
inline std::string Ride(std::string_view date, std::string_view arrival,
                        std::string_view category = "7") {
  std::string r(555, ' ');
  r.replace(2, 1, category);
  r.replace(11, 8, date);
  r.replace(332, 2, arrival);
  r.replace(553, 2, "\r\n");
  return r;
}

// A data directory in a temporary folder with the master files put there.
class MasterDir {
 public:
  MasterDir() : dir_(tmp_.path(), FileSystem::Default()) {
    std::filesystem::create_directories(tmp_.P("OPTION1N"));
    std::filesystem::create_directories(tmp_.P("KISHUGOTOSETUP"));
  }
  // Writes the records as the file's contents.
  void Put(MasterFile file, const std::string& records) {
    std::ofstream(dir_.Path(MasterFileDefOf(file).path), std::ios::binary) << records;
  }
  // Writes a file below the data directory (a system path).
  void PutFile(std::string_view windows_path, const std::string& bytes) {
    std::ofstream(dir_.Path(windows_path), std::ios::binary) << bytes;
  }
  // Writes the jockey's history file KISHUGOTOSETUP\ + code + ".dat".
  void PutRides(std::string_view code, const std::string& rides) {
    PutFile("C:\\ORVANPROJECT\\KISHUGOTOSETUP\\" + std::string(code) + ".dat", rides);
  }
  bool Exists(std::string_view windows_path) const {
    return std::filesystem::exists(dir_.Path(windows_path));
  }
  const DataDir& dir() const { return dir_; }
  // Fresh lookups over the files as they stand.
  MasterFiles* masters() {
    masters_ = std::make_unique<MasterFiles>(&dir_);
    return masters_.get();
  }

 private:
  TempDir tmp_;
  DataDir dir_;
  std::unique_ptr<MasterFiles> masters_;
};

}  // namespace testing_runs
}  // namespace orvan

#endif  // ORVAN_CATEGORY_TESTING_MASTER_RECORDS_H_
