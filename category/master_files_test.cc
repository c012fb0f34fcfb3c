#include "category/master_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// Lookups between steps see the file as it stands: rewritten (same size,
// another time), created after it was missing, deleted.
TEST(MasterFilesTest, EachStepSeesTheFileAsItStandsThen) {
  TempDir tmp;
  DataDir dir(tmp.path(), FileSystem::Default());
  const std::string path = tmp.P("KISHUSEISEI.dat");
  auto touch = [&](int seconds) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  };
  MasterFiles masters(&dir);
  std::string_view r;
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_TRUE(r.empty());
  ASSERT_EQ(masters.missing().size(), 1u);

  tmp.Put("KISHUSEISEI.dat", Rec("00123", 'a'));
  masters.Revalidate();
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_EQ(r, Rec("00123", 'a'));

  // Within a step the file is read once: a rewrite shows after Revalidate.
  tmp.Put("KISHUSEISEI.dat", Rec("00456", 'b') + Rec("00123", 'c'));
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_EQ(r, Rec("00123", 'a'));
  masters.Revalidate();
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_EQ(r, Rec("00123", 'c'));

  // The same size, a later modification time.
  tmp.Put("KISHUSEISEI.dat", Rec("00123", 'd') + Rec("00123", 'e'));
  touch(5);
  masters.Revalidate();
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_EQ(r, Rec("00123", 'd'));

  std::filesystem::remove(path);
  masters.Revalidate();
  ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, "00123", &r).ok());
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(masters.missing().size(), 1u);  // each file listed once
}

}  // namespace
}  // namespace orvan
