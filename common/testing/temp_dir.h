// A temporary folder for tests: made under the system's temp folder, removed
// with all it holds when the test ends. TempDir is the folder itself, for a
// plain TEST; TempDirTest is a fixture that holds one (dir_ is its path).
#ifndef ORVAN_COMMON_TESTING_TEMP_DIR_H_
#define ORVAN_COMMON_TESTING_TEMP_DIR_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/file_system.h"

namespace orvan {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_test_XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // False when the folder could not be made.
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // The path of `name` in the folder.
  std::string P(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` (created or emptied); returns its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(P(name), std::ios::binary) << bytes;
    return P(name);
  }
  // The bytes of `name`; a read failure fails the test.
  std::string Get(const std::string& name) const {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(P(name), &s).ok()) << P(name);
    return s;
  }

 private:
  std::string path_;
};

class TempDirTest : public ::testing::Test, public TempDir {
 protected:
  void SetUp() override { ASSERT_TRUE(ok()) << "cannot make a temporary folder"; }

  const std::string dir_ = path();
};

}  // namespace orvan

#endif  // ORVAN_COMMON_TESTING_TEMP_DIR_H_
