#include "category/master_files.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

std::string Rec(std::string_view key, char fill, size_t length = 121) {
  std::string r(length, fill);
  r.replace(0, key.size(), key);
  return r;
}

TEST(MasterFilesTest, FirstEqualKeyOfTheFileAsItStands) {
  TempDir tmp;
  DataDir dir(tmp.path(), FileSystem::Default());
  // Duplicate keys: the first wins; a partial last record reads blank-padded.
  tmp.Put("KISHUSEISEI.dat", Rec("00123", 'a') + Rec("00456", 'b') + Rec("00123", 'c') +
                                 Rec("00789", 'd').substr(0, 100));
  MasterFiles masters(&dir);
  std::string_view r;
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_EQ(r, Rec("00123", 'a'));
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00789", &r).ok());
  EXPECT_EQ(r.substr(99), std::string("d") + std::string(21, ' '));
  // A missing key, a key of another width.
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00999", &r).ok());
  EXPECT_TRUE(r.empty());
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "0012", &r).ok());
  EXPECT_TRUE(r.empty());
  EXPECT_TRUE(masters.missing().empty());
}

TEST(MasterFilesTest, MissingFileFindsNothingAndCreatesNothing) {
  TempDir tmp;
  DataDir dir(tmp.path(), FileSystem::Default());
  MasterFiles masters(&dir);
  std::string_view r;
  ASSERT_TRUE(masters.Lookup(MasterFile::kTrainerStats, "00001", &r).ok());
  EXPECT_TRUE(r.empty());
  EXPECT_FALSE(FileSystem::Default()->FileExists(tmp.P("CHOKYOSEISEI.dat")));
  ASSERT_EQ(masters.missing().size(), 1u);
  EXPECT_EQ(masters.missing()[0], tmp.P("CHOKYOSEISEI.dat"));
}

}  // namespace
}  // namespace orvan
