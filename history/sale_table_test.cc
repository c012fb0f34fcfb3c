/*
 * Checks how a sale line is cut, which line wins for a repeated number, what the defaults hold and
 * how loading treats a missing file. Lines come from SaleLine, whose CR LF sits at offset 198, so
 * taking 198 bytes gives a line without its end.
 */
#include "history/sale_table.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp932.h"
#include "history/testing/history_fixture.h"

namespace orvan {
namespace {

using namespace testing_history;

TEST(SaleTableTest, ARowIsTheLinesFieldsCutByWidthWithTheDatesJoined) {
  const std::string line = SaleLine("2019100001", "M00001", "0001234567");
  // The row views line, which therefore has to outlive it.
  const SaleRow row = SaleRowOf(std::string_view(line).substr(0, 198));
  EXPECT_EQ(row.pedigree_number, "2019100001");
  EXPECT_EQ(row.market_code, "M00001");
  EXPECT_EQ(row.organiser_name, "ORGANISER" + std::string(31, ' '));
  EXPECT_EQ(row.market_name, "MARKET" + std::string(74, ' '));
  EXPECT_EQ(row.sale_start, "20190501");
  EXPECT_EQ(row.sale_end, "20190510");
  EXPECT_EQ(row.age_at_sale, "1");
  EXPECT_EQ(row.price, "0001234567");
  // A short line gives short or empty texts, and nothing else.
  const SaleRow short_row = SaleRowOf(std::string_view(line).substr(0, 50));
  EXPECT_EQ(short_row.pedigree_number, "2019100001");
  // The market code takes bytes 45 to 50, so a line of 50 bytes keeps five of its six; the
  // organiser starts at 51, past the end, and is empty.
  EXPECT_EQ(short_row.market_code, "M0000");
  EXPECT_EQ(short_row.organiser_name, "");
  EXPECT_EQ(short_row.price, "");
}

TEST(SaleTableTest, TheLastLineOfANumberWinsAndEveryLineIsARow) {
  const SaleTable table(
      SaleLine("2019100001", "M00001", "1") + SaleLine("2019100002", "M00002", "2") +
      SaleLine("2019100001", "M00003", "3").substr(0, 198));  // no end on the last
  ASSERT_EQ(table.size(), 3u);
  ASSERT_NE(table.Find("2019100001"), nullptr);
  EXPECT_EQ(table.Find("2019100001")->market_code, "M00003");
  EXPECT_EQ(table.Find("2019100002")->market_code, "M00002");
  EXPECT_EQ(table.Find("2019100003"), nullptr);
  // One digit short of a stored number: a prefix must not match.
  EXPECT_EQ(table.Find("201910000"), nullptr);  // exact comparison
}

TEST(SaleTableTest, TheDefaultsAreThoseTheRecordCuts) {
  const SaleRow& d = DefaultSaleValues();
  const std::string unknown = Utf8ToCp932("不明");
  // Two characters of two bytes each in Shift-JIS.
  EXPECT_EQ(unknown, "\x95\x73\x96\xbe");
  EXPECT_EQ(d.market_code, std::string(9, ' '));
  EXPECT_EQ(d.organiser_name, unknown);
  EXPECT_EQ(d.market_name, unknown);
  EXPECT_EQ(d.sale_start, unknown);
  EXPECT_EQ(d.sale_end, unknown);
  EXPECT_EQ(d.age_at_sale, " ");
  EXPECT_EQ(d.price, std::string(15, ' '));
}

class SaleTableFileTest : public HistoryDirTest {};

TEST_F(SaleTableFileTest, LoadReadsTheFileAndAMissingOneIsItsFailure) {
  // SaleLine already ends in CR LF, so the added one makes a second, empty line.
  Put("HS20200101.dat", SaleLine("2019100001", "M00001", "1") + "\r\n");
  SaleTable table;
  ASSERT_TRUE(LoadSaleTable(Dir(), &table).ok());
  EXPECT_EQ(table.size(), 2u);  // an empty line is a row too
  std::filesystem::remove(P("HS20200101.dat"));
  const Status s = LoadSaleTable(Dir(), &table);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.file(), P("HS20200101.dat"));
  // The table held two rows before this load, so 0 shows that a failed load also drops the old
  // ones.
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace orvan
