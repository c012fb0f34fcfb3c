// Test fixtures of the family statistics steps: a temporary data directory
// with the folders the steps write, and progeny and horse master records
// built as blank records with their fields set at the named offsets.
#ifndef ORVAN_SETUP_FAMILY_STATS_TESTING_H_
#define ORVAN_SETUP_FAMILY_STATS_TESTING_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/file_system.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace testing_family {

inline void Put(std::string* rec, StoredField f, std::string_view text) {
  std::string v(text.substr(0, static_cast<size_t>(f.width)));
  v.resize(static_cast<size_t>(f.width), ' ');
  rec->replace(static_cast<size_t>(f.offset), v.size(), v);
}

inline std::string Digits(int64_t v, int width) {
  std::string s = std::to_string(v);
  if (s.size() < static_cast<size_t>(width))
    s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

struct Progeny {
  const char* category;
  const char* horse_id;
  const char* sire;
  const char* dam;
  const char* second_dam;
};

inline std::string ProgenyRecord(const Progeny& p) {
  std::string rec(kProgenyRecordLength, ' ');
  Put(&rec, header::kRecordTypeId, "SK");
  Put(&rec, header::kDataCategory, p.category);
  Put(&rec, header::kMakeDate, "20240101");
  Put(&rec, sk::kPedigreeNumber, p.horse_id);
  Put(&rec, sk::kSireBreedingNumber, p.sire);
  Put(&rec, sk::kDamBreedingNumber, p.dam);
  Put(&rec, sk::kSecondDamBreedingNumber, p.second_dam);
  Put(&rec, sk::kCrLf, "\r\n");
  return rec;
}

// The 166 three-byte counts of a horse master record (placings and running
// styles, offsets 1106 to 1603).
inline constexpr int kHorseCountFields = 166;
inline constexpr int32_t kFirstCountOffset = 1106;

struct Horse {
  const char* pedigree;
  const char* sire;
  const char* second_dam;
  int seed;  // count field c holds (seed * 7 + c) % 1000; prizes grow with it
};

inline std::string HorseRecord(const Horse& h) {
  std::string rec(kHorseMasterRecordLength, ' ');
  Put(&rec, header::kRecordTypeId, "UM");
  Put(&rec, header::kDataCategory, "1");
  Put(&rec, um::kPedigreeNumber, h.pedigree);
  Put(&rec, um::kDeregistrationFlag, "0");
  Put(&rec, um::kSireBreedingNumber, h.sire);
  Put(&rec, um::kSecondDamBreedingNumber, h.second_dam);
  for (int c = 0; c < kHorseCountFields; ++c) {
    Put(&rec, StoredField{kFirstCountOffset + 3 * c, 3}, Digits((h.seed * 7 + c) % 1000, 3));
  }
  Put(&rec, um::kFlatMainPrize, Digits(h.seed * 1000 + 1, 9));
  Put(&rec, um::kSteepleMainPrize, Digits(h.seed * 10 % 3, 9));
  Put(&rec, um::kFlatEarnedPrize, Digits(h.seed % 2 == 0 ? 0 : h.seed * 2000 + 5, 9));
  Put(&rec, um::kSteepleEarnedPrize, Digits(h.seed % 3 == 0 ? 777 : 0, 9));
  Put(&rec, um::kRegisteredRaceCount, "012");
  Put(&rec, um::kCrLf, "\r\n");
  return rec;
}

template <typename T, typename Fn>
std::string Concat(const std::vector<T>& items, Fn fn) {
  std::string out;
  for (const T& item : items) out += fn(item);
  return out;
}

// A temporary data directory with every folder the two steps write.
class FamilyDir {
 public:
  FamilyDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_fam_XXXXXX").string();
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    for (const char* f : {"SHUBOBA", "SHUBOBAN", "HAHA", "HAHAN", "OPTION1N"}) {
      std::filesystem::create_directory(root_ + "/" + f);
    }
  }
  ~FamilyDir() { std::filesystem::remove_all(root_); }
  FamilyDir(const FamilyDir&) = delete;
  FamilyDir& operator=(const FamilyDir&) = delete;

  const std::string& root() const { return root_; }
  DataDir dir(FileSystem* fs = FileSystem::Default()) const { return DataDir(root_, fs); }

  // name is relative to the root, '/' separated.
  void Write(const std::string& name, std::string_view data) const {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(P(name), OpenMode::kTruncate, &f).ok()) << name;
    ASSERT_TRUE(f->Append(data).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  std::string Read(const std::string& name) const {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(P(name), &s).ok()) << name;
    return s;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(P(name)); }

  void WriteProgeny(const std::vector<Progeny>& p) const {
    Write("SK20200101.dat", Concat(p, ProgenyRecord));
  }
  void WriteHorses(const std::vector<Horse>& h) const {
    Write("UM20200101NEW.dat", Concat(h, HorseRecord));
  }

  // Every regular file below the root, by relative path, with its bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
      if (!e.is_regular_file()) continue;
      std::string rel = std::filesystem::relative(e.path(), root_).string();
      tree[rel] = Read(rel);
    }
    return tree;
  }

 private:
  std::string P(const std::string& name) const { return root_ + "/" + name; }
  std::string root_;
};

}  // namespace testing_family
}  // namespace orvan

#endif  // ORVAN_SETUP_FAMILY_STATS_TESTING_H_
