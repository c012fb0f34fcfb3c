#include "category/master_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// Files in strictly ascending key order are searched by halving, others
// through the index: both find what the scan finds.
TEST(MasterFilesTest, OrderedAndUnorderedFilesFindWhatTheScanFinds) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // the file's records, in order
  };
  const Case cases[] = {
      {"ascending", {"00100", "00200", "00300", "00400", "00500", "00600", "00700"}},
      {"one record", {"00300"}},
      {"an equal pair", {"00100", "00200", "00200", "00300"}},
      {"one key out of order", {"00100", "00300", "00200", "00400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    DataDir dir(tmp.path(), FileSystem::Default());
    std::string file;
    for (size_t i = 0; i < c.keys.size(); ++i) file += Rec(c.keys[i], static_cast<char>('a' + i));
    tmp.Put("KISHUSEISEI.dat", file.substr(0, file.size() - 10));  // the last record partial
    MasterFiles masters(&dir);
    for (int k = 0; k <= 800; k += 50) {
      char key[6];
      std::snprintf(key, sizeof key, "%05d", k);
      size_t first = c.keys.size();
      for (size_t i = 0; i < c.keys.size() && first == c.keys.size(); ++i) {
        if (c.keys[i] == key) first = i;
      }
      std::string_view r;
      ASSERT_TRUE(masters.Lookup(MasterFile::kJockeyStats, key, &r).ok());
      if (first == c.keys.size()) {
        EXPECT_TRUE(r.empty()) << key;
      } else {
        ASSERT_EQ(r.size(), 121u) << key;
        EXPECT_EQ(r.substr(0, 6), std::string(key) + static_cast<char>('a' + first)) << key;
      }
    }
  }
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
