#include "category/female_line_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "common/text_file.h"

namespace orvan {
namespace {

// One mare as the HN step writes her: 13 lines of six quoted items; the
// generations above the mare carry only a breeding number.
std::string Mare(const std::string& number) {
  std::string out;
  for (int g = 0; g < kFemaleLineGenerations; ++g) {
    const std::string b = number.substr(0, 8) + (g < 10 ? "0" : "") + std::to_string(g);
    if (g == 0) {
      out += "\"" + b + "\",\"ハナコ" + number + "\",\"2015\",\"日高町\",\"S" + number +
             "\",\"D\"\r\n";
    } else {
      out += "\"" + b + "\",\"\",\"\",\"\",\"\",\"\"\r\n";
    }
  }
  return out;
}

TEST(FemaleLineTableTest, ReadsEveryMareWhole) {
  FemaleLineTable t;
  ASSERT_TRUE(t.Parse(Mare("1000000001") + Mare("1000000002"), "FL").ok());
  ASSERT_EQ(t.mare_count(), 2);
  EXPECT_EQ(t.Item(1, 0, FemaleLineItem::kBreedingNumber), "1000000000");
  EXPECT_EQ(t.Item(1, 0, FemaleLineItem::kName), "ハナコ1000000001");
  EXPECT_EQ(t.Item(2, 0, FemaleLineItem::kSireNumber), "S1000000002");
  EXPECT_EQ(t.Item(2, 0, FemaleLineItem::kDamNumber), "D");
  EXPECT_EQ(t.Item(2, 12, FemaleLineItem::kBreedingNumber), "1000000012");
  EXPECT_EQ(t.Item(2, 12, FemaleLineItem::kName), "");
  // Outside the table: nothing.
  EXPECT_EQ(t.Item(3, 0, FemaleLineItem::kBreedingNumber), "");
  EXPECT_EQ(t.Item(0, 0, FemaleLineItem::kBreedingNumber), "");
  EXPECT_EQ(t.Item(1, 13, FemaleLineItem::kBreedingNumber), "");
  EXPECT_TRUE(t.Parse("", "FL").ok());
  EXPECT_EQ(t.mare_count(), 0);
}

// A file that ends inside a mare names the file and keeps the mares before.
TEST(FemaleLineTableTest, AShortFileKeepsTheWholeMares) {
  const std::string two = Mare("1000000001") + Mare("1000000002");
  struct Case {
    const char* why;
    std::string contents;
    int32_t mares;
  };
  const Case kCases[] = {
      {"cut in the middle of mare 2", two.substr(0, two.size() - 40), 1},
      {"one item short", two.substr(0, two.rfind(",\"\"")) + "\r\n", 1},
      {"blanks after the last mare: a read finds the end", two + "  ", 2},
      {"an empty line after the last mare is one item more", two + "\r\n", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    FemaleLineTable t;
    Status s = t.Parse(c.contents, "/data/FL20200101.dat");
    EXPECT_EQ(s.code(), Status::Code::kCorruption);
    EXPECT_NE(s.ToString().find("/data/FL20200101.dat"), std::string::npos);
    EXPECT_EQ(t.mare_count(), c.mares);
    EXPECT_EQ(t.Item(c.mares, 12, FemaleLineItem::kBreedingNumber).substr(8), "12");
  }
}

TEST(FemaleLineTableTest, MissingFile) {
  TempDir tmp;
  FemaleLineTable t;
  EXPECT_TRUE(t.Load(FileSystem::Default(), tmp.P("FL20200101.dat")).IsNotFound());
  EXPECT_EQ(t.mare_count(), 0);
  tmp.Put("FL20200101.dat", Mare("1000000001"));
  ASSERT_TRUE(t.Load(FileSystem::Default(), tmp.P("FL20200101.dat")).ok());
  EXPECT_EQ(t.mare_count(), 1);
}

// Read in small pieces on several threads, the table holds the items the
// comma-separated text reader gives, one after another: odd items, lone CR
// and LF, unclosed quotes, blank lines and blanks everywhere.
TEST(FemaleLineTableTest, PiecesReadAsTheTextReaderReads) {
  std::mt19937 rng(7);
  const char kBytes[] = {'a', '1', ' ', ' ', ',', '"', '\r', '\n', '\n', 'x', '\x82', '\xa0'};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string contents;
    const size_t size = 2000 + rng() % 20000;
    while (contents.size() < size) contents += kBytes[rng() % sizeof(kBytes)];
    TextFileReader reader;
    reader.Reset(contents, "FL");
    std::vector<std::string> items;
    bool whole = true;
    while (!reader.AtEnd() && whole) {
      for (int i = 0; i < kFemaleLineItemsPerMare; ++i) {
        std::string_view item;
        if (!reader.ReadItem(&item).ok()) {
          whole = false;
          break;
        }
        items.emplace_back(item);
      }
    }
    FemaleLineTable t;
    Status s = t.Parse(contents, "FL", 1 + rng() % 500);
    EXPECT_EQ(s.ok(), whole);
    ASSERT_EQ(t.mare_count(), static_cast<int32_t>(items.size() / kFemaleLineItemsPerMare));
    for (int32_t m = 1; m <= t.mare_count(); ++m) {
      for (int g = 0; g < kFemaleLineGenerations; ++g) {
        for (int i = 0; i < kFemaleLineItems; ++i) {
          const size_t k = static_cast<size_t>(m - 1) * kFemaleLineItemsPerMare +
                           static_cast<size_t>(g * kFemaleLineItems + i);
          ASSERT_EQ(t.Item(m, g, static_cast<FemaleLineItem>(i)), items[k]) << m << " " << g;
        }
      }
    }
  }
}

// A file of a few MiB is read on several threads, each piece into its place.
TEST(FemaleLineTableTest, ALargeFileOnSeveralThreads) {
  std::string contents;
  for (int m = 0; m < 12000; ++m) contents += Mare(std::to_string(1000000000 + m));
  ASSERT_GT(contents.size(), size_t{4} << 20);
  FemaleLineTable t;
  ASSERT_TRUE(t.Parse(contents, "FL", 256 << 10).ok());
  ASSERT_EQ(t.mare_count(), 12000);
  for (int32_t m : {1, 777, 2048, 12000}) {
    EXPECT_EQ(t.Item(m, 0, FemaleLineItem::kName), "ハナコ" + std::to_string(999999999 + m));
    EXPECT_EQ(t.Item(m, 12, FemaleLineItem::kDamNumber), "");
  }
}

}  // namespace
}  // namespace orvan
