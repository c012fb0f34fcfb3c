/*
 * Runs ExtractionStep on real files in a temporary directory and compares the list files it
 * writes. Horses fills the window's horse list and writes the expanded files, Extract runs the
 * step on state_, and List builds the expected text. state_ lasts for a whole test, so a later
 * extraction sees the surface and buffers left by the earlier one. The refusal test swaps in a new
 * state for each case, so nothing carries over there.
 */
#include "category/extraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "category/calculator_testing.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

// A run of a month at a course on a track code (TestRun: turf, 2020-01-05,
// course 05, track 11).
std::string MonthRun(std::string_view yyyymm, std::string_view course, std::string_view track) {
  // "202001" gives year "2020" and month-day "0105"; the day is always the 5th.
  return TestRun({{ex::kYear, yyyymm.substr(0, 4)},
                  {ex::kMonthDay, std::string(yyyymm.substr(4, 2)) + "05"},
                  {ex::kCourseCode, course},
                  {ex::kTrackCode, track}});
}

class ExtractionTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Without this folder the step fails its folder check and writes no list.
    std::filesystem::create_directory(P("UMAGOTOEXSETUP"));
  }

  // The horses of the window's list and their expanded files (a horse
  // without runs given has no file).
  void Horses(const std::vector<std::pair<std::string, std::vector<std::string>>>& horses) {
    // The list is replaced, but files of an earlier call stay on disk unless the same id is
    // written again.
    state_.horse_list.clear();
    state_.horse_list_ok = true;
    for (const auto& [id, runs] : horses) {
      state_.horse_list.push_back(id);
      if (!runs.empty()) Put("UMAGOTOEXSETUP/" + id + "EX.dat", JoinRuns(runs));
    }
  }

  StepResult Extract(std::string_view period, int option) {
    StepContext ctx;
    ctx.dir = &dir_data_;
    return ExtractionStep(ctx, &state_, period, option);
  }

  // The files of the data directory's root, by name.
  std::map<std::string, std::string> RootFiles() {
    // Takes regular files of the root only, so a file made inside UMAGOTOEXSETUP does not show in
    // the map.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.is_regular_file())
        files[e.path().filename().string()] = Get(e.path().filename().string());
    }
    return files;
  }

  DataDir dir_data_{dir_, FileSystem::Default()};
  CategoryWindowState state_;
};

std::string List(std::initializer_list<const char*> ids) {
  std::string out;
  for (const char* id : ids) out += "\"" + std::string(id) + "\"\r\n";
  return out;
}

// Which horses a list holds, surface by surface, for period 202001.
TEST_F(ExtractionTest, HorsesWithAQualifyingRun) {
  Horses({
      {"2017100001", {MonthRun("201912", "05", "11")}},  // December only
      {"2017100002",
       {MonthRun("201912", "05", "11"), MonthRun("202001", "05", "11")}},  // then January
      {"2017100003",
       {MonthRun("202003", "05", "24"), MonthRun("202003", "12", "11")}},  // dirt 05, turf 12
      {"2017100004", {MonthRun("202002", "01", "11"), MonthRun("202003", "10", "18")}},  // twice
      {"2017100005", {MonthRun("202002", "05", "50"), MonthRun("202002", "05", "60")}},  // 50, 60
      {"2017100006", {MonthRun("202002", "05", "51")}},
      {"2017100007", {MonthRun("202002", "05", "59")}},
      {"2017100008",
       {MonthRun("202002", "05", "  "), MonthRun("202002", "05", "22")}},  // blank, then 22
      {"2017100009",
       {MonthRun("202002", "05", "1X"), MonthRun("202002", "05", "2 ")}},  // no number, "2 "
      {"2017100010", {MonthRun("2020X2", "05", "11")}},                    // month no number
      {"2017100011",
       {MonthRun("202002", "11", "11"), MonthRun("202002", "00", "23")}},  // courses 11, 00
      {"2017100012", {MonthRun("202001", "05", "29"), MonthRun("202001", "05", "30")}},
      {"2017100013", {}},  // no expanded file
  });
  // Surface 1 takes tracks 0 to 22. Horse 2 is listed for its second run: December is too early,
  // and January, the period's own month, counts. Horse 4 has two qualifying runs but gets one
  // line. Horse 9's "1X" is no number, yet its "2 " reads as 2. Horse 3's turf run was at course
  // 12, outside 01 to 10.
  ASSERT_EQ(Extract("202001", 1).text, "終わり");
  EXPECT_EQ(Get("SIBA202001N.dat"), List({"2017100002", "2017100004", "2017100008", "2017100009"}));
  ASSERT_EQ(Extract("202001", 2).text, "終わり");
  // Track 29 is the last dirt code and brings in horse 12; its 30 belongs to no surface. Horse
  // 11's dirt run at course "00" does not count.
  EXPECT_EQ(Get("DIRT202001N.dat"), List({"2017100003", "2017100012"}));
  ASSERT_EQ(Extract("202001", 3).text, "終わり");
  // 51 and 59 are the ends of the range; horse 5, with 50 and 60, is in none of the three lists.
  EXPECT_EQ(Get("SHOG202001N.dat"), List({"2017100006", "2017100007"}));
  // The horse without a file gets an empty one, as a random-access open
  // makes it.
  EXPECT_EQ(Get("UMAGOTOEXSETUP/2017100013EX.dat"), "");
  EXPECT_EQ(state_.surface_number, 3);
  // The last horse's newly created file has no records, so the count ends at 0.
  EXPECT_EQ(state_.run_count, 0);
}

TEST_F(ExtractionTest, ListsAreRebuiltPerSurfaceAndPeriod) {
  Horses({{"2017100001", {MonthRun("202001", "05", "11")}},
          {"2017100002", {MonthRun("202003", "05", "11")}}});
  ASSERT_EQ(Extract("202001", 1).text, "終わり");
  EXPECT_EQ(Get("SIBA202001N.dat"), List({"2017100001", "2017100002"}));
  ASSERT_EQ(Extract("202002", 1).text, "終わり");  // another period: another file
  // Horse 1 ran in January only, and 202001 is below the period 202002.
  EXPECT_EQ(Get("SIBA202002N.dat"), List({"2017100002"}));
  Horses({{"2017100002", {MonthRun("202003", "05", "11")}}});
  // No option set: the surface of the last extraction.
  ASSERT_EQ(Extract("202001", 0).text, "終わり");
  EXPECT_EQ(Get("SIBA202001N.dat"), List({"2017100002"}));
  // Still the list of the second extraction: the one above wrote only the file of period 202001.
  EXPECT_EQ(Get("SIBA202002N.dat"), List({"2017100002"}));
  EXPECT_EQ(state_.run_count, 1);
  EXPECT_EQ(state_.expanded_buffer, MonthRun("202003", "05", "11"));
}

// Refusals: a message box, no text for Text1, no file touched.
TEST_F(ExtractionTest, RefusedWithoutTouchingAFile) {
  // The second horse has no expanded file. A scan would create one, so its absence after each case
  // shows that the refusal came before any scan.
  Horses({{"2017100001", {MonthRun("202001", "05", "11")}}, {"2017100002", {}}});
  struct Case {
    const char* why;
    std::string period;
    int option;
    bool list_ok;
    const char* message_part;
  };
  const Case kCases[] = {
      {"a new window with no surface chosen", "202001", 0, true, "surface"},
      {"a completion text in Text1", "終わり", 1, true, "終わり"},
      {"five digits", "20201", 1, true, "six digits"},
      {"seven digits", "2020011", 1, true, "six digits"},
      {"blanks around", " 202001", 1, true, "six digits"},
      {"full-width digits", "２０２００１", 1, true, "six digits"},
      {"empty", "", 1, true, "six digits"},
      {"the horse list could not be read", "202001", 1, false, "KETTONUM20200101.dat"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A new state has surface 0, which the first case needs: with a surface left over, option 0
    // would be accepted.
    CategoryWindowState fresh;
    fresh.horse_list = state_.horse_list;
    fresh.horse_list_ok = c.list_ok;
    fresh.horse_list_file = dir_data_.Path(kHorseListPath);
    std::swap(fresh, state_);
    const auto before = RootFiles();
    StepResult r = Extract(c.period, c.option);
    EXPECT_EQ(r.text, "");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(c.message_part), std::string::npos) << r.messages[0];
    EXPECT_EQ(RootFiles(), before);
    EXPECT_FALSE(std::filesystem::exists(P("UMAGOTOEXSETUP/2017100002EX.dat")));
    std::swap(fresh, state_);
  }
}

TEST_F(ExtractionTest, RefusedIdsAndMissingFolderAndPartialRecord) {
  // A partial last record reads blank-padded: its run still counts.
  Horses({{"../../x", {}},
          {"2017100001", {MonthRun("201901", "05", "11"), MonthRun("202001", "05", "11")}}});
  // The first run is a year too early, so only the second record, cut short by 500 bytes, can list
  // the horse.
  std::string two = JoinRuns({MonthRun("201901", "05", "11"), MonthRun("202001", "05", "11")});
  Put("UMAGOTOEXSETUP/2017100001EX.dat", two.substr(0, two.size() - 500));
  StepResult r = Extract("202001", 1);
  // A refused id is reported, but the step still finishes and lists the other horse.
  EXPECT_EQ(r.text, "終わり");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("1 id refused"), std::string::npos);
  EXPECT_NE(r.messages[0].find("../../x"), std::string::npos);
  EXPECT_EQ(Get("SIBA202001N.dat"), List({"2017100001"}));

  std::filesystem::remove_all(P("UMAGOTOEXSETUP"));
  // Removed so that the last check can show that no new list was made.
  std::filesystem::remove(P("SIBA202001N.dat"));
  r = Extract("202001", 1);
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("UMAGOTOEXSETUP"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(P("SIBA202001N.dat")));
}

}  // namespace
}  // namespace orvan
