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
  FileStat stat;         // as checked before the file was read
  bool checked = false;  // since the last Revalidate()
  // Keys strictly ascending from record 1 on, as the steps that write the
  // large files leave them: a key's only record is found by halving, and
  // no index is built (the horse rates hold hundreds of thousands).
  bool ascending = false;
  // Otherwise: key field -> first record number with it.
  std::unordered_map<std::string_view, int64_t> first;

  std::string_view KeyOf(int64_t n, size_t width) const { return view.record(n).substr(0, width); }
  int64_t Find(std::string_view key) const;
};

int64_t MasterFiles::Loaded::Find(std::string_view key) const {
  if (!ascending) {
    auto it = first.find(key);
    return it == first.end() ? 0 : it->second;
  }
  int64_t lo = 1, hi = view.count();  // the key, if held, is in [lo, hi]
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    const int c = KeyOf(mid, key.size()).compare(key);
    if (c == 0) return mid;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return 0;
}

MasterFiles::MasterFiles(const DataDir* dir) : dir_(dir) {}
MasterFiles::~MasterFiles() = default;

void MasterFiles::Revalidate() {
  for (std::unique_ptr<Loaded>& l : files_) {
    if (l) l->checked = false;
  }
}

void MasterFiles::LoadAll() {
  for (int f = 0; f < kMasterFileCount; ++f) {
    Loaded* l = nullptr;
    Ensure(static_cast<MasterFile>(f), &l).ok();  // a failure is kept for the lookups
  }
}

void MasterFiles::NoteMissing(const std::string& path) {
  for (const std::string& m : missing_) {
    if (m == path) return;
  }
  missing_.push_back(path);
}

Status MasterFiles::Ensure(MasterFile file, Loaded** loaded) {
  std::unique_ptr<Loaded>& slot = files_[static_cast<int>(file)];
  if (!slot || !slot->checked) {
    const MasterFileDef& def = MasterFileDefOf(file);
    const std::string path = dir_->Path(def.path);
    // The time and size before the read: a change during the read shows at
    // the next check.
    FileStat st;
    Status s = dir_->fs()->Stat(path, &st);
    const bool missing = s.IsNotFound();
    const bool same = slot && s.ok() && slot->failure.ok() && !slot->missing && slot->stat == st;
    if (same || (slot && missing && slot->missing)) {
      slot->checked = true;
    } else {
      auto l = std::make_unique<Loaded>();
      l->checked = true;
      l->stat = st;
      if (s.ok()) {
        s = l->view.Load(dir_->fs(), path, static_cast<size_t>(def.record_length),
                         RecordFileView::Missing::kNotFound);
      }
      if (s.IsNotFound()) {
        l->missing = true;
        NoteMissing(path);
      } else if (!s.ok()) {
        l->failure = s;
        failures_.push_back(s);
      } else {
        const size_t width = static_cast<size_t>(def.key_width);
        l->ascending = true;
        for (int64_t n = 2; n <= l->view.count() && l->ascending; ++n) {
          l->ascending = l->KeyOf(n - 1, width) < l->KeyOf(n, width);
        }
        if (!l->ascending) {
          l->first.reserve(static_cast<size_t>(l->view.count()));
          for (int64_t n = 1; n <= l->view.count(); ++n) l->first.emplace(l->KeyOf(n, width), n);
        }
      }
      slot = std::move(l);
    }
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
  const int64_t n = l->Find(key);
  if (n > 0) *record = l->view.record(n);
  return Status::OK();
}

}  // namespace orvan
