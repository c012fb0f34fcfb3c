/*
 * Checks JockeyHistory::Load on files written into a temporary data directory: rides by number,
 * codes that name no file, and a path that cannot be read. The fixture makes the KISHUGOTOSETUP
 * folder before a test body runs.
 */
#include "category/jockey_history.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

std::string Ride(char fill) { return std::string(kJockeyRideLength, fill); }

class JockeyHistoryTest : public TempDirTest {
 protected:
  JockeyHistoryTest() { std::filesystem::create_directories(P("KISHUGOTOSETUP")); }
  DataDir dir{path(), FileSystem::Default()};
};

TEST_F(JockeyHistoryTest, RidesOfTheJockeysFile) {
  // 555 + 555 + 300 = 1410 bytes, and 1410 / 555 is about 2.54, which rounds to 3 records.
  Put("KISHUGOTOSETUP/01014.dat", Ride('a') + Ride('b') + Ride('c').substr(0, 300));
  JockeyHistory h;
  ASSERT_TRUE(h.Load(dir, "01014").ok());
  ASSERT_EQ(h.count(), 3);  // a partial last ride past half a record counts
  EXPECT_EQ(h.ride(2), Ride('b'));
  EXPECT_EQ(h.ride(3), Ride('c').substr(0, 300) + std::string(kJockeyRideLength - 300, ' '));
  EXPECT_EQ(h.ride(4), std::string(kJockeyRideLength, ' '));
}

TEST_F(JockeyHistoryTest, MissingOrRefusedCodesHaveNoRidesAndCreateNothing) {
  // Lies one folder above the rides, where "../secret" would lead, so a count of 0 shows that the
  // code was refused.
  Put("secret.dat", Ride('x'));
  struct Case {
    const char* code;
    const char* rule;
  };
  const Case kCases[] = {
      {"00777", "no file for this jockey"},
      {"../secret", "a code the id helper refuses names no file"},
      {"", "an empty code"},
  };
  for (const Case& c : kCases) {
    JockeyHistory h;
    EXPECT_TRUE(h.Load(dir, c.code).ok()) << c.rule;
    EXPECT_EQ(h.count(), 0) << c.rule;
  }
  EXPECT_FALSE(std::filesystem::exists(P("KISHUGOTOSETUP/00777.dat")));
}

TEST_F(JockeyHistoryTest, AnUnreadableFileFails) {
  // The path exists, so this is not the missing-file case that Load turns into OK.
  std::filesystem::create_directories(P("KISHUGOTOSETUP/00888.dat"));  // a folder
  JockeyHistory h;
  EXPECT_FALSE(h.Load(dir, "00888").ok());
  EXPECT_EQ(h.count(), 0);
}

}  // namespace
}  // namespace orvan
