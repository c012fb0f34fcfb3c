// Test fixtures of the people-master steps (tests only): blank master
// records with header and code set, placing rows, and a temporary data
// directory that holds the step's files.
#ifndef ORVAN_SETUP_PEOPLE_TEST_FIXTURES_H_
#define ORVAN_SETUP_PEOPLE_TEST_FIXTURES_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/file_system.h"
#include "records/field_table.h"
#include "records/record_header.h"

namespace orvan {
namespace people_test {

inline void Put(std::string* record, StoredField f, std::string_view text) {
  ASSERT_LE(text.size(), static_cast<size_t>(f.width));
  record->replace(static_cast<size_t>(f.offset), text.size(), text);
}

// A blank record of `length` bytes: type id, data category, make date, the
// code at offset 11 and CR LF at the end.
inline std::string Master(int32_t length, std::string_view type_id, std::string_view category,
                          std::string_view make_date, std::string_view code) {
  std::string r(static_cast<size_t>(length), ' ');
  r.replace(0, 2, type_id);
  r.replace(2, 1, category);
  r.replace(3, 8, make_date);
  r.replace(11, code.size(), code);
  r.replace(r.size() - 2, 2, "\r\n");
  return r;
}

// Six placing counts as stored: six digits each.
inline std::string Row(const std::array<int, 6>& counts) {
  std::string row;
  for (int c : counts) {
    char digits[16];
    snprintf(digits, sizeof(digits), "%06d", c);
    row += digits;
  }
  return row;
}

inline std::string Join(const std::vector<std::string>& records) {
  std::string all;
  for (const std::string& r : records) all += r;
  return all;
}

// A data directory in a fresh temporary folder, removed at the end.
class TempDataDir {
 public:
  TempDataDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_people_XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) root_ = tmpl;
    EXPECT_FALSE(root_.empty());
  }
  ~TempDataDir() { std::filesystem::remove_all(root_); }

  const std::string& root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(Path(name), OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->Append(bytes).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(Path(name), &bytes).ok()) << name;
    return bytes;
  }
  bool Exists(const std::string& name) const {
    return FileSystem::Default()->FileExists(Path(name));
  }

 private:
  std::string root_;
};

}  // namespace people_test
}  // namespace orvan

#endif  // ORVAN_SETUP_PEOPLE_TEST_FIXTURES_H_
