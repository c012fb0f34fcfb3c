/*
 * Covers the line count on literal texts, then the whole step on real files. The fixture gives
 * each file test its own temporary directory and removes it afterwards. Records come from
 * Received, which ends them with CR LF, so joined records already form separate lines.
 */
#include "download/market_sale_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "download/download_testing.h"

namespace orvan {
namespace {

using download_testing::Received;

TEST(MarketSaleCheckTest, CountsLines) {
  const std::string a = Received("HS", "a");
  const std::string b = Received("HS", "b");
  const struct {
    std::string text;
    int64_t lines;
  } kCases[] = {
      {"", 0},
      {a, 1},
      {a + b, 2},
      {a + b.substr(0, 198), 2},  // a last line without its line end
      {a + "\r\n" + b, 3},        // an empty line counts
      {"x\ry\nz", 3},             // a lone CR or LF ends a line too
      {"\r\n", 1},
  };
  for (const auto& c : kCases) {
    // Adds the text to a failure's output, since all cases share the one expectation.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CountMarketSaleLines(c.text), c.lines);
  }
}

class MarketSaleCheckFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (std::filesystem::temp_directory_path() / "orvan_hscheck_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so root_ holds the real directory name only after
    // this call.
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string root_;
};

TEST_F(MarketSaleCheckFileTest, ReadsTheFileAndShowsNothing) {
  const std::string path = root_ + "/HS20200101.dat";
  {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->Append(Received("HS", "a") + Received("HS", "b") + Received("HS", "c")).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  DataDir dir(root_, FileSystem::Default());
  // A value no count can give, so the 3 below must come from the check.
  int32_t count = -5;
  StepResult r = MarketSaleCheck(dir, &count);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(r.text.empty());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(r.failed);
  uint64_t size = 0;
  ASSERT_TRUE(FileSystem::Default()->FileSize(path, &size).ok());
  // Three records of 200 bytes, line ends included: the length is unchanged after the check.
  EXPECT_EQ(size, 600u);
}

TEST_F(MarketSaleCheckFileTest, AMissingFileIsNamed) {
  DataDir dir(root_, FileSystem::Default());
  // Nonzero, so the 0 below shows that a failed read also resets the count.
  int32_t count = 9;
  StepResult r = MarketSaleCheck(dir, &count);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(root_ + "/HS20200101.dat: No such file or directory"),
            std::string::npos)
      << r.messages[0];
  EXPECT_TRUE(r.failed);
  // The failed read must not create the file.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/HS20200101.dat"));
}

}  // namespace
}  // namespace orvan
