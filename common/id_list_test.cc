/*
 * Round-trips ids of two widths through a file in a temporary folder, checking the exact bytes,
 * then reads a missing list.
 */
#include "common/id_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

class IdListTest : public TempDirTest {};

TEST_F(IdListTest, WritesQuotedLinesAndReadsThemBack) {
  std::unique_ptr<BufferedWriter> out;
  ASSERT_TRUE(
      BufferedWriter::Open(FileSystem::Default(), P("KETTONUM.dat"), OpenMode::kTruncate, &out)
          .ok());
  TextFileWriter w(out.get());
  WriteIdListLine(&w, "2019100001");
  WriteIdListLine(&w, "12345     ");  // blanks kept
  WriteIdListLine(&w, "00001");
  // Closed before the file is read back, as lines may still be buffered until then.
  ASSERT_TRUE(out->Close().ok());
  // Quotes and CR LF add 4 bytes to each id: 14 + 14 + 9 = 37.
  EXPECT_EQ(Get("KETTONUM.dat"), "\"2019100001\"\r\n\"12345     \"\r\n\"00001\"\r\n");

  std::vector<std::string> got;
  ASSERT_TRUE(ReadIdList(FileSystem::Default(), P("KETTONUM.dat"), &got).ok());
  EXPECT_EQ(got, (std::vector<std::string>{"2019100001", "12345     ", "00001"}));
}

TEST_F(IdListTest, MissingListIsNotFoundAndEmpty) {
  // Starts non-empty, so the last check fails unless ReadIdList itself clears the vector.
  std::vector<std::string> got{"stale"};
  EXPECT_EQ(ReadIdList(FileSystem::Default(), P("none.dat"), &got).code(), Status::Code::kNotFound);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace orvan
