/*
 * Tests the sample filters on single records in memory, then the whole step on a temporary data
 * directory. Both start from one record that passes every filter and change a field or two, so a
 * rejection can be traced to the field that was changed.
 */
#include "history/standard_time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/testing/history_fixture.h"

namespace orvan {
namespace {

using namespace testing_history;

// An expanded run that passes all five filters, then fields changed.
std::string Sample(std::initializer_list<std::pair<StoredField, std::string_view>> fields = {}) {
  // The base run is of a horse aged 2005 - 2002 = 3.
  std::string r(kExpandedRunRecordLength, ' ');
  SetAt(&r, ex::kYear.offset, "2005");
  SetAt(&r, ex::kCourseCode.offset, "05");
  SetAt(&r, ex::kBirthYear.offset, "2002");
  SetAt(&r, ex::kYoungestAgeCondition.offset, "010");
  SetAt(&r, ex::kDistance.offset, "1600");
  SetAt(&r, ex::kTrackCode.offset, "11");
  SetAt(&r, ex::kRunTime.offset, "1345");
  SetAt(&r, ex::kWeatherCode.offset, "123");  // weather, turf and dirt going
  SetAt(&r, ex::kCrLf.offset, "\r\n");
  // Applied after the base values and in the order given, so where a field is named twice the last
  // text stays.
  for (const auto& [f, text] : fields) SetAt(&r, f.offset, text);
  return r;
}

TEST(StandardTimeSampleTest, FiveFiltersAtTheirBoundaries) {
  struct Case {
    const char* rule;
    StoredField field;
    const char* value;
    bool kept;
    // The race-year rows set their own birth year to hold the age at 3 or 4, as in 2009 - 2005 =
    // 4; otherwise the age filter could reject the record and hide a wrong year bound.
    const char* birth_year = "2002";
  } kCases[] = {
      {"youngest-age condition from 005", ex::kYoungestAgeCondition, "005", true},
      {"youngest-age condition to 100", ex::kYoungestAgeCondition, "100", true},
      {"youngest-age condition below 005", ex::kYoungestAgeCondition, "004", false},
      {"youngest-age condition above 100", ex::kYoungestAgeCondition, "101", false},
      {"distance 1200", ex::kDistance, "1200", true},
      {"distance 1700", ex::kDistance, "1700", true},
      {"distance 1800", ex::kDistance, "1800", true},
      {"distance 2000", ex::kDistance, "2000", true},
      {"distance 1400 is no sample distance", ex::kDistance, "1400", false},
      {"course 01", ex::kCourseCode, "01", true},
      {"course 10", ex::kCourseCode, "10", true},
      {"course 00", ex::kCourseCode, "00", false},
      {"course 11", ex::kCourseCode, "11", false},
      {"race year 2001", ex::kYear, "2001", true, "1998"},
      {"race year 2008", ex::kYear, "2008", true, "2004"},
      {"race year 2000", ex::kYear, "2000", false, "1997"},
      {"race year 2009", ex::kYear, "2009", false, "2005"},
      {"data since 2020 fails the year", ex::kYear, "2021", false, "2018"},
      {"age 4", ex::kBirthYear, "2001", true},
      {"age 5", ex::kBirthYear, "2000", false},
      {"age 2", ex::kBirthYear, "2003", false},
      {"birth year no number", ex::kBirthYear, "    ", false},
      {"birth year not whole", ex::kBirthYear, "20x2", false},
      {"birth year beyond 16 bits", ex::kBirthYear, "99E9", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rule);
    std::string line;
    // The birth year goes in first, so the rows that test the birth year itself overwrite it with
    // their value: "2001" gives age 4, "2003" age 2.
    const std::string run = Sample({{ex::kBirthYear, c.birth_year}, {c.field, c.value}});
    EXPECT_EQ(AppendStandardTimeSample(run, &line), c.kept);
    // A rejected record must leave the output untouched, not just return false.
    EXPECT_EQ(line.empty(), !c.kept);
  }
  std::string line;
  ASSERT_TRUE(AppendStandardTimeSample(Sample(), &line));
  // The age is the one computed item, 2005 - 2002, and has no leading zero; the other nine are
  // copied as stored.
  EXPECT_EQ(line, "\"2005\",\"3\",\"05\",\"11\",\"1600\",\"1345\",\"010\",\"1\",\"2\",\"3\"\r\n");
}

class StandardTimeStepTest : public HistoryDirTest {
 protected:
  StepResult Show(std::vector<std::string>* items) {
    // A named local, because the context holds only a pointer to it and the step reads through
    // that pointer during the call.
    const DataDir dir = Dir();
    return StandardTimeStep(StepContext{&dir, nullptr}, items);
  }
};

TEST_F(StandardTimeStepTest, ListsEveryActiveHorseAndWritesTheSamplesInOrder) {
  // The second horse has no run file. It must still be listed, and it adds no line between those
  // of its neighbours.
  Put("KETTONUM20200101Q.dat", IdListOf({"2002100001", "2002100002", "2002100003"}));
  // The middle record fails the race-year filter, so this horse gives two samples, told apart by
  // their run times 1345 and 1350.
  Put("UMAGOTOEXSETUP/2002100001EX.dat",
      Sample() + Sample({{ex::kYear, "2021"}}) + Sample({{ex::kRunTime, "1350"}}));
  // Race year 2006 makes this horse 2006 - 2002 = 4, the other accepted age.
  Put("UMAGOTOEXSETUP/2002100003EX.dat", Sample({{ex::kYear, "2006"}}));
  Put("KIJUNTIME.dat", "old lines\r\n");
  std::vector<std::string> items;
  StepResult r = Show(&items);
  EXPECT_EQ(r.text, "終わり");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(items,
            (std::vector<std::string>{"2002100001EX.dat", "2002100002EX.dat", "2002100003EX.dat"}));
  // The old line is gone: the file is replaced, not extended.
  EXPECT_EQ(Get("KIJUNTIME.dat"),
            "\"2005\",\"3\",\"05\",\"11\",\"1600\",\"1345\",\"010\",\"1\",\"2\",\"3\"\r\n"
            "\"2005\",\"3\",\"05\",\"11\",\"1600\",\"1350\",\"010\",\"1\",\"2\",\"3\"\r\n"
            "\"2006\",\"4\",\"05\",\"11\",\"1600\",\"1345\",\"010\",\"1\",\"2\",\"3\"\r\n");
  EXPECT_TRUE(std::filesystem::exists(P("UMAGOTOEXSETUP/2002100002EX.dat")));  // created empty

  // A second time: the same samples, every horse listed again.
  const std::string samples = Get("KIJUNTIME.dat");
  ASSERT_EQ(Show(&items).text, "終わり");
  // The same vector is passed again without clearing, so 3 + 3 items are expected, while the
  // sample file does not grow.
  EXPECT_EQ(items.size(), 6u);
  EXPECT_EQ(Get("KIJUNTIME.dat"), samples);
}

TEST_F(StandardTimeStepTest, AMissingListOrFolderIsShownAndNothingChanges) {
  Put("KIJUNTIME.dat", "old lines\r\n");
  for (const char* missing : {"KETTONUM20200101Q.dat", "UMAGOTOEXSETUP"}) {
    SCOPED_TRACE(missing);
    // Each round puts back both inputs before removing one, so exactly one is missing; remove_all
    // works for the file as well as the folder.
    Put("KETTONUM20200101Q.dat", IdListOf({"2002100001"}));
    std::filesystem::create_directories(P("UMAGOTOEXSETUP"));
    std::filesystem::remove_all(P(missing));
    std::vector<std::string> items;
    StepResult r = Show(&items);
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(P(missing)), std::string::npos) << r.messages[0];
    // The checks come before the list is read, so no item has been added when the step gives up.
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(Get("KIJUNTIME.dat"), "old lines\r\n");
  }
}

}  // namespace
}  // namespace orvan
