/*
 * Checks the text file format from both sides: the exact bytes the writer produces, the items the
 * reader finds in hand-made bytes, and a round trip between the two. The fixture's Written() runs
 * a callback on a writer over out.dat in the temporary folder and returns the bytes, and some
 * tests then open that same file with a reader. Number conversion, failures on opening and
 * NextTextLine() have tests of their own.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "common/fault_injection_file_system.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

class TextFileTest : public TempDirTest {
 protected:
  // Writes lines through a TextFileWriter and returns the file's bytes.
  template <typename Fn>
  std::string Written(Fn fn) {
    std::unique_ptr<BufferedWriter> out;
    EXPECT_TRUE(
        BufferedWriter::Open(FileSystem::Default(), P("out.dat"), OpenMode::kTruncate, &out).ok());
    TextFileWriter w(out.get());
    fn(&w);
    // Closed before the file is read back; write failures are also reported here, as WriteLine()
    // returns nothing.
    EXPECT_TRUE(out->Close().ok());
    return Get("out.dat");
  }
};

TEST_F(TextFileTest, WritesTextsQuotedAndNumbersBare) {
  std::string bytes = Written([](TextFileWriter* w) {
    w->WriteLine({"abc", 5, -12, "a,b", "  x  "});
    // The smallest int64_t is the longest number the writer can meet: 19 digits and a sign.
    w->WriteLine({int64_t{0}, std::numeric_limits<int64_t>::min(), std::string("")});
    w->WriteLine({"\x83\x5c\x93\x8c", TextItem::Bare("56.12345")});  // Shift-JIS as is
    w->WriteLine({size_t{7}, int16_t{-3}});
    w->WriteLine({});
  });
  EXPECT_EQ(bytes,
            "\"abc\",5,-12,\"a,b\",\"  x  \"\r\n"
            "0,-9223372036854775808,\"\"\r\n"
            "\"\x83\x5c\x93\x8c\",56.12345\r\n"
            "7,-3\r\n"
            "\r\n");
}

TEST_F(TextFileTest, BuildsLinesItemByItem) {
  std::string bytes = Written([](TextFileWriter* w) {
    w->Item(5);
    w->Item(30);
    w->EndLine();
    // The writer's buffer still holds "5,30" and its line end at this point, so this also shows
    // that the old line is not written twice.
    w->EndLine();  // a line without items
    for (int i = 0; i < 3; ++i) w->Item("k");
    w->EndLine();
  });
  EXPECT_EQ(bytes, "5,30\r\n\r\n\"k\",\"k\",\"k\"\r\n");

  std::string line;
  AppendTextLine(&line, {"0123456789", 7});
  EXPECT_EQ(line, "\"0123456789\",7\r\n");
}

// Collects items until the data ends. The break covers data that ends in blanks, where AtEnd() is
// still false but no item is left.
std::vector<std::string> ReadAll(TextFileReader* r) {
  std::vector<std::string> items;
  while (!r->AtEnd()) {
    std::string_view item;
    if (!r->ReadItem(&item).ok()) break;
    items.emplace_back(item);
  }
  return items;
}

TEST_F(TextFileTest, ReadsItemByItemAcrossLines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> items;
  };
  // A line end after the last item closes that item and adds none, so "a,b" reads the same with or
  // without it. In "a," followed by CR LF, the comma ends "a" and the CR LF ends an empty second
  // item.
  const Case kCases[] = {
      {"lines of quoted items", "\"a\",\"b\"\r\n\"c\"\r\n", {"a", "b", "c"}},
      {"a comma inside quotes", "\"x,y\",1\r\n", {"x,y", "1"}},
      {"blanks inside quotes kept", "\"  a  \"\r\n", {"  a  "}},
      {"blanks around bare items", " \"a\",  5  ,6\r\n", {"a", "5", "6"}},
      {"lone LF and CR end items", "a\nb\rc", {"a", "b", "c"}},
      {"an empty line is an empty item", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a comma before the line end", "a,\r\n", {"a", ""}},
      {"no line end at the end", "a,b", {"a", "b"}},
      {"bytes after the closing quote dropped", "\"a\"xyz,b\r\n", {"a", "b"}},
      {"an unclosed quote ends at the line end", "\"abc\r\nd\r\n", {"abc", "d"}},
      {"Shift-JIS bytes untouched",
       "\"\x83\x5c\x83\x74\",\"\x81\x40\"\r\n",
       {"\x83\x5c\x83\x74", "\x81\x40"}},
      {"an empty file", "", {}},
  };
  for (const Case& c : kCases) {
    TextFileReader r;
    r.Reset(c.bytes, "t.dat");
    EXPECT_EQ(ReadAll(&r), c.items) << c.what;
    EXPECT_TRUE(r.AtEnd()) << c.what;
  }
}

TEST_F(TextFileTest, ReadingPastTheEndFailsNamingTheFile) {
  TextFileReader r;
  r.Reset("\"a\"\r\n", "C:\\ORVANPROJECT\\KETTONUM20200101.dat");
  std::string_view item;
  ASSERT_TRUE(r.ReadItem(&item).ok());
  EXPECT_EQ(item, "a");
  // The CR LF was consumed along with the item, so the end is reached without another read.
  EXPECT_TRUE(r.AtEnd());
  Status s = r.ReadItem(&item);
  EXPECT_EQ(s.code(), Status::Code::kCorruption);
  EXPECT_EQ(s.file(), "C:\\ORVANPROJECT\\KETTONUM20200101.dat");
  EXPECT_TRUE(item.empty());
  int32_t v = 0;
  // ReadNumber() passes on the failure of ReadItem() instead of giving 0.
  EXPECT_FALSE(r.ReadNumber(&v).ok());
}

TEST_F(TextFileTest, ReadsNumbersAsTheirLeadingValueRounded) {
  TextFileReader r;
  // Quotes make no difference to a number. Halves go to the even neighbour, so 2.5 gives 2 and 3.5
  // gives 4, and a text without a leading number gives 0. 9999999999 lies above 2147483647 and is
  // the one item that must fail.
  r.Reset("5,-3,\"  12\",abc,2.5,3.5,\"000012345\",\"\"\r\n9999999999,7\r\n", "n.dat");
  const int32_t kWant[] = {5, -3, 12, 0, 2, 4, 12345, 0};
  for (int32_t want : kWant) {
    // None of the expected values is -1, so a call that left v unset would show.
    int32_t v = -1;
    ASSERT_TRUE(r.ReadNumber(&v).ok());
    EXPECT_EQ(v, want);
  }
  int32_t v = -1;
  Status s = r.ReadNumber(&v);  // does not fit 32 bits
  EXPECT_EQ(s.code(), Status::Code::kCorruption);
  EXPECT_EQ(s.file(), "n.dat");
  ASSERT_TRUE(r.ReadNumber(&v).ok());  // the bad item was consumed
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(TextFileTest, RoundTripsWhatTheWriterWrote) {
  Written([](TextFileWriter* w) {
    w->WriteLine({"2019100001", "0012"});
    w->WriteLine({"12345     ", 0, -1, 999999999});
    // Written as "a,"b",2147483647, this reads back as a, because the inner quote closes the item
    // and the bytes after it are dropped up to the next comma. The number behind it still comes
    // out whole.
    w->WriteLine({"a,\"b", 2147483647});  // a quote inside a text is not escaped
  });
  TextFileReader r;
  ASSERT_TRUE(r.Open(FileSystem::Default(), P("out.dat")).ok());
  EXPECT_EQ(r.name(), P("out.dat"));
  std::vector<std::string> want = {"2019100001", "0012",      "12345     ", "0",
                                   "-1",         "999999999", "a,",         "2147483647"};
  EXPECT_EQ(ReadAll(&r), want);
}

TEST_F(TextFileTest, OpenReportsAMissingOrUnreadableFile) {
  TextFileReader r;
  Status s = r.Open(FileSystem::Default(), P("missing.dat"));
  EXPECT_EQ(s.code(), Status::Code::kNotFound);
  EXPECT_TRUE(r.AtEnd());

  Written([](TextFileWriter* w) { w->WriteLine({"a"}); });
  FaultInjectionFileSystem fs(FileSystem::Default());
  fs.FailAt(1, EIO);
  // A file that exists but cannot be read has to come back as an I/O error with its errno,
  // distinct from NotFound, and the reader must again be empty.
  s = r.Open(&fs, P("out.dat"));
  EXPECT_EQ(s.code(), Status::Code::kIOError);
  EXPECT_EQ(s.os_error(), EIO);
  EXPECT_TRUE(r.AtEnd());
}

TEST(NextTextLineTest, SplitsAtCrLfAndAtALoneCrOrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},                // a last line without its end
      {"a\r\n\r\nb", {"a", "", "b"}},        // an empty line counts
      {"x\ry\nz\n\r", {"x", "y", "z", ""}},  // LF CR is two ends
      {"\r\n", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    size_t pos = 0;
    // In the case ending in LF CR, the LF ends "z" and the CR then ends an empty line, which gives
    // the fourth entry.
    for (std::string_view line; NextTextLine(c.text, &pos, &line);) got.emplace_back(line);
    EXPECT_EQ(got, c.lines);
    // The position must land exactly on the size, whether or not the last line has a line end, as
    // the next call returns false only from there.
    EXPECT_EQ(pos, c.text.size());
  }
}

}  // namespace
}  // namespace orvan
