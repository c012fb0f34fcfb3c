/*
 * Runs the step on small files written to a test folder and checks the table, the record count and
 * the messages. One test covers the count and the winners for present, missing, empty and partly
 * written files; the other covers the early return when the list or the folder is missing. The
 * count is preset before the calls that must leave it alone, so an unwanted write shows.
 */
#include "history/winning_margins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/testing/history_fixture.h"

namespace orvan {
namespace {

using namespace testing_history;

// An expanded run of one race with its arrival order and margin code.
std::string Finish(std::string_view race_number, std::string_view order, std::string_view margin) {
  // The rest stays blank, as the step reads only the race key, arrival order and margin code.
  std::string r(kExpandedRunRecordLength, ' ');
  SetAt(&r, 11, "20210105");  // year, month and day
  SetAt(&r, 19, "0601");      // course, meeting
  SetAt(&r, 23, "02");        // day of meeting
  SetAt(&r, 25, race_number);
  SetAt(&r, ex::kArrivalOrder.offset, order);
  SetAt(&r, ex::kMarginCode.offset, margin);
  SetAt(&r, ex::kCrLf.offset, "\r\n");
  return r;
}

std::string Finishes(int n) {
  std::string all;
  // Order "05" raises a file's record count without adding a row to the table.
  for (int i = 0; i < n; ++i) all += Finish("01", "05", "A  ");
  return all;
}

class WinningMarginsTest : public HistoryDirTest {
 protected:
  StepResult Margins(std::vector<WinningMarginRow>* rows, int32_t* count) {
    // The context holds only a pointer, so dir has to outlive the call.
    const DataDir dir = Dir();
    return ReadWinningMargins(StepContext{&dir, nullptr}, rows, count);
  }
};

TEST_F(WinningMarginsTest, RecordCountIsTheLastListedHorsesAndTheTableHoldsTheWinners) {
  Put("KETTONUM20200101Q.dat", IdListOf({"2019100001", "2019100002", "2019100003"}));
  Put("UMAGOTOEXSETUP/2019100001EX.dat",
      Finishes(3) + Finish("04", "01", "1  ") + Finish("05", "01", "D  "));         // 5 records
  Put("UMAGOTOEXSETUP/2019100003EX.dat", Finishes(6) + Finish("04", "01", "2  "));  // 7
  std::vector<WinningMarginRow> rows;
  int32_t count = -1;
  const StepResult r = Margins(&rows, &count);
  EXPECT_FALSE(r.failed);
  EXPECT_TRUE(r.text.empty());  // 着差 shows nothing
  EXPECT_TRUE(r.messages.empty());
  // The files give 5, 0 and 7 in list order, and the last one stands.
  EXPECT_EQ(count, 7);
  ASSERT_EQ(rows.size(), 3u);
  // A dead heat: two winners of race 04, one row each.
  EXPECT_EQ(rows[0].race_key, "202106010204");
  EXPECT_EQ(rows[0].arrival_order, "01");
  EXPECT_EQ(rows[0].margin_code, "1  ");
  EXPECT_EQ(rows[1].race_key, "202106010205");
  EXPECT_EQ(rows[2].race_key, "202106010204");
  EXPECT_EQ(rows[2].margin_code, "2  ");
  EXPECT_TRUE(std::filesystem::exists(P("UMAGOTOEXSETUP/2019100002EX.dat")));  // created empty

  // The last listed file empty: 0. An empty list leaves the count alone.
  Put("KETTONUM20200101Q.dat", IdListOf({"2019100003", "2019100002"}));
  ASSERT_FALSE(Margins(&rows, &count).failed);
  EXPECT_EQ(count, 0);
  Put("KETTONUM20200101Q.dat", "");
  count = 9;
  ASSERT_FALSE(Margins(&rows, &count).failed);
  EXPECT_EQ(count, 9);
  // The call before left one row, so this also shows that the table is cleared.
  EXPECT_TRUE(rows.empty());

  // A partial last record counts when it is at least half a record.
  Put("UMAGOTOEXSETUP/2019100001EX.dat", Finishes(2) + Finish("04", "01", "3  ").substr(0, 700));
  Put("KETTONUM20200101Q.dat", IdListOf({"2019100001"}));
  ASSERT_FALSE(Margins(&rows, &count).failed);
  // Two whole records and 700 bytes round up to 3, and the partial one still gives its row.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rows.size(), 1u);
}

TEST_F(WinningMarginsTest, AMissingListOrFolderIsShownAndTheCountStays) {
  for (const char* missing : {"KETTONUM20200101Q.dat", "UMAGOTOEXSETUP"}) {
    SCOPED_TRACE(missing);
    Put("KETTONUM20200101Q.dat", IdListOf({"2019100001"}));
    std::filesystem::create_directories(P("UMAGOTOEXSETUP"));
    std::filesystem::remove_all(P(missing));
    std::vector<WinningMarginRow> rows;
    int32_t count = 4;
    const DataDir dir = Dir();
    const StepResult r = WinningMarginStep(StepContext{&dir, nullptr}, &count);
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(P(missing)), std::string::npos) << r.messages[0];
    EXPECT_EQ(count, 4);
    // The step returns before any horse's file is opened, so none is created.
    EXPECT_FALSE(std::filesystem::exists(P("UMAGOTOEXSETUP/2019100001EX.dat")));
  }
}

}  // namespace
}  // namespace orvan
