#include "category/master_files.h"

#include <unordered_map>

#include "common/record_file.h"

namespace orvan {
namespace {

constexpr MasterFileDef kMasterFiles[kMasterFileCount] = {
    {MasterFile::kJockeyStats, "C:\\ORVANPROJECT\\KISHUSEISEI.dat", 121, 5},
    {MasterFile::kTrainerStats, "C:\\ORVANPROJECT\\CHOKYOSEISEI.dat", 121, 5},
    {MasterFile::kHorseRates, "C:\\ORVANPROJECT\\OPTION1N\\KYOSOBA.dat", 228, 10},
    {MasterFile::kActiveHorseRates, "C:\\ORVANPROJECT\\OPTION1N\\KYOSOBAA.dat", 228, 10},
    {MasterFile::kStallions, "C:\\ORVANPROJECT\\OPTION1N\\STALLION.dat", 402, 10},
    {MasterFile::kSecondDams, "C:\\ORVANPROJECT\\OPTION1N\\HAHAUMA.dat", 400, 8},
    {MasterFile::kCourseDayPlace, "C:\\ORVANPROJECT\\OPTION1N\\DONICHI.dat", 127, 5},
    {MasterFile::kBreederStats, "C:\\ORVANPROJECT\\BREEDERSEISEI.dat", 35, 6},
    {MasterFile::kOwnerStats, "C:\\ORVANPROJECT\\BANUSISEISEI.dat", 35, 6},
};

}  // namespace

const MasterFileDef& MasterFileDefOf(MasterFile file) {
  return kMasterFiles[static_cast<int>(file)];
}

struct MasterFiles::Loaded {
  RecordFileView view;
  bool missing = false;
  Status failure;
  // Key field -> first record number with it.
  std::unordered_map<std::string_view, int64_t> first;
};

MasterFiles::MasterFiles(const DataDir* dir) : dir_(dir) {}
MasterFiles::~MasterFiles() = default;

Status MasterFiles::Ensure(MasterFile file, Loaded** loaded) {
  std::unique_ptr<Loaded>& slot = files_[static_cast<int>(file)];
  if (!slot) {
    const MasterFileDef& def = MasterFileDefOf(file);
    auto l = std::make_unique<Loaded>();
    std::string path = dir_->Path(def.path);
    Status s = l->view.Load(dir_->fs(), path, static_cast<size_t>(def.record_length),
                            RecordFileView::Missing::kNotFound);
    if (s.IsNotFound()) {
      l->missing = true;
      missing_.push_back(path);
    } else if (!s.ok()) {
      l->failure = s;
      failures_.push_back(s);
    } else {
      l->first.reserve(static_cast<size_t>(l->view.count()));
      for (int64_t n = 1; n <= l->view.count(); ++n) {
        l->first.emplace(l->view.record(n).substr(0, static_cast<size_t>(def.key_width)), n);
      }
    }
    slot = std::move(l);
  }
  *loaded = slot.get();
  return slot->failure;
}

Status MasterFiles::Lookup(MasterFile file, std::string_view key, std::string_view* record) {
  *record = {};
  Loaded* l = nullptr;
  Status s = Ensure(file, &l);
  if (!s.ok()) return s;
  if (l->missing || static_cast<int32_t>(key.size()) != MasterFileDefOf(file).key_width) {
    return Status::OK();
  }
  auto it = l->first.find(key);
  if (it != l->first.end()) *record = l->view.record(it->second);
  return Status::OK();
}

}  // namespace orvan
