/*
 * Generates breeding-horse records, puts them in a temporary directory and compares the output of
 * BreedingHorseStep, FemaleLineTable and WriteFemaleLineFile with text computed here. In the step
 * tests PutRaw writes the raw file, Run executes the step over the directory, and Get or
 * FemaleLines reads back the cleaned master and the female-line file. The table tests skip the
 * step and hand byte views of generated records straight to FemaleLineTable. HorseRecord, Cells
 * and Line are the shared model of the formats: a changed offset, cell width or line layout has to
 * be changed there, or the expectations go wrong together.
 */
#include "setup/breeding_horses.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/data_dir.h"

namespace orvan {

using main_window::FemaleLineTable;
namespace {

namespace fs = std::filesystem;

constexpr size_t kLength = 251;

// Filled by position in the tests' brace lists, so a new field belongs at the end with a default.
// The default category '1' is one that passes the cleaning.
struct Horse {
  std::string number;  // 10 bytes
  char sex;            // '2' mare
  std::string dam;     // 10 bytes
  char category = '1';
  char tag = ' ';  // tells apart raw records of one number
};

// A raw breeding-horse record; the columns of the female line are filled
// from the number so each cell is recognisable. The name holds full-width
// Shift-JIS bytes.
std::string HorseRecord(const Horse& h) {
  // Starts all blank, so a column not set below reads as spaces. Each put overwrites as many bytes
  // as its text has, which keeps the length at 251 as long as the text fits behind its offset.
  std::string r(kLength, ' ');
  auto put = [&r](size_t offset, const std::string& text) { r.replace(offset, text.size(), text); };
  put(0, "HN");
  r[2] = h.category;
  put(3, "20240101");
  put(11, h.number);
  put(29, "2015100000");
  // Four name bytes and the first eight of the number: H000000123 gives H0000001, so horses that
  // differ only in the last two digits share this part of the name. The cells made from offsets
  // 229 and 11 still tell them apart.
  put(40, "\x83\x7d\x83\x43" + h.number.substr(0, 8));  // "マイ" and the number
  // Byte 75 is the last of the 36-byte name cell (40 to 75). The tag therefore shows up in Cells
  // as well as in the whole record, and two records of one number can be told apart in either
  // output.
  r[75] = h.tag;
  put(196, "2015");
  r[200] = h.sex;
  put(209, "P" + h.number.substr(0, 9));
  put(229, "S" + h.number.substr(1, 9));
  put(239, h.dam);
  put(249, "\r\n");
  return r;
}

// The six cells as the record holds them, at the offsets of the format.
std::vector<std::string> Cells(const std::string& r) {
  // Needs a full-length record: substr throws when a start offset lies beyond the end, and cuts
  // silently when only the width does.
  return {r.substr(11, 10),  r.substr(40, 36),  r.substr(196, 4),
          r.substr(209, 20), r.substr(229, 10), r.substr(239, 10)};
}

// Cells that are not given come out as empty quoted ones, so Line({}) is still a whole line of six
// cells, and Line({number}) is a number followed by five empty cells.
std::string Line(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t c = 0; c < 6; ++c) {
    if (c > 0) s += ',';
    s += '"' + (c < cells.size() ? cells[c] : std::string()) + '"';
  }
  return s + "\r\n";
}

// Pads to nine digits, so 42 with 'H' gives H000000042 and byte order equals numeric order. Takes
// 0 to 999999999; with ten digits the unsigned padding count would wrap around.
std::string Num(char letter, int i) {
  std::string d = std::to_string(i);
  return letter + std::string(9 - d.size(), '0') + d;
}

class BreedingHorseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "orvan_hn_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string itself, so root_ can take the path only after
    // the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces what the file held, which lets one test run several cases in the same directory. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  void Put(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(root_ + "/" + name, OpenMode::kTruncate, &f).ok());
    ASSERT_TRUE(f->WriteAt(0, bytes).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  std::string Get(const std::string& name) {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(root_ + "/" + name, &s).ok()) << name;
    return s;
  }
  // Records go into the file in vector order, so the element at index i is raw record i + 1.
  void PutRaw(const std::vector<Horse>& horses) {
    std::string raw;
    for (const Horse& h : horses) raw += HorseRecord(h);
    Put("HN20200101.dat", raw);
  }
  StepResult Run(int32_t* record_count = nullptr) {
    DataDir dir(root_, FileSystem::Default());
    StepContext ctx;
    ctx.dir = &dir;
    // A value no run should report, so a step that never sets the count cannot pass for one that
    // counted 0.
    int32_t count = -7;
    StepResult r = BreedingHorseStep(ctx, &count);
    if (record_count) *record_count = count;
    return r;
  }
  // The 13 lines of each mare of FL20200101.dat, by her breeding number.
  std::map<std::string, std::vector<std::string>> FemaleLines() {
    std::string fl = Get("FL20200101.dat");
    std::vector<std::string> lines;
    for (size_t p = 0; p < fl.size();) {
      size_t e = fl.find("\r\n", p);
      EXPECT_NE(e, std::string::npos) << "line without CR LF";
      if (e == std::string::npos) break;
      lines.push_back(fl.substr(p, e + 2 - p));
      p = e + 2;
    }
    // A remainder means some mare has too few or too many lines; the loop below then ignores the
    // incomplete tail.
    EXPECT_EQ(lines.size() % 13, 0u);
    std::map<std::string, std::vector<std::string>> out;
    for (size_t i = 0; i + 13 <= lines.size(); i += 13) {
      // The first line of a group begins with the mare's own number; substr(1, 10) skips the
      // opening quote. The map loses the order of the file, so a test of row order has to compare
      // the file text instead.
      out[lines[i].substr(1, 10)].assign(lines.begin() + i, lines.begin() + i + 13);
    }
    return out;
  }

  std::string root_;
};

TEST_F(BreedingHorseTest, MasterKeepsTheFirstSortedRecordOfEachNumberWhenItsCategoryPasses) {
  struct Case {
    const char* name;
    std::vector<Horse> raw;
    std::vector<int> master;  // raw record numbers (1-based), in master order
  };
  // Records of equal number are not left in file order by the sort, so the expected record is the
  // one the sort puts first. The filter looks at that record alone: in the second case record 2
  // has category '7', and record 1 does not step in although its '1' would pass. In the last case
  // blanks sort before digits and digits before letters, giving 5, 4, 3, 1.
  const Case kCases[] = {
      {"two records of one number: record 2 comes first in the sort",
       {{"B000000001", '1', "D000000001", '1', 'a'}, {"B000000001", '1', "D000000001", '2', 'b'}},
       {2}},
      {"the first sorted record fails the filter: the number is missing",
       {{"B000000001", '1', "D000000001", '1', 'a'}, {"B000000001", '1', "D000000001", '7', 'b'}},
       {}},
      {"five records of one number sort as 4, 5, 3, 1, 2",
       {{"B000000001", '2', "D000000001", '1', 'a'},
        {"B000000001", '2', "D000000001", '1', 'b'},
        {"B000000001", '2', "D000000001", '1', 'c'},
        {"B000000001", '2', "D000000001", '1', 'd'},
        {"B000000001", '2', "D000000001", '1', 'e'}},
       {4}},
      {"categories other than 1 and 2 are dropped; ascending number order",
       {{"B000000003", '1', "D000000001", '2'},
        {"B000000001", '2', "D000000001", 'A'},
        {"B000000002", '2', "D000000001", '1'},
        {"0000000000", '2', "D000000001", '1'},
        {"          ", '1', "D000000001", '2'}},
       {5, 4, 3, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one directory, so the second, which expects an empty master, also checks
    // that the record left by the first is gone.
    PutRaw(c.raw);
    int32_t record_count = 0;
    StepResult r = Run(&record_count);
    EXPECT_FALSE(r.failed);
    std::string want;
    int mares = 0;
    for (int k : c.master) {
      want += HorseRecord(c.raw[static_cast<size_t>(k - 1)]);
      // Only mares that reach the master count. In the last case records 4 and 3 are mares and 5
      // and 1 are not, so the text ends in "4 2".
      mares += c.raw[static_cast<size_t>(k - 1)].sex == '2';
    }
    EXPECT_EQ(Get("HN20200101NEW.dat"), want);
    EXPECT_EQ(record_count, static_cast<int32_t>(c.master.size()));
    EXPECT_EQ(r.text,
              "HN 終わり  " + std::to_string(c.master.size()) + " " + std::to_string(mares));
  }
}

// Enough records that the master is read back and written in several
// pieces: every kept record at its place, in number order.
TEST_F(BreedingHorseTest, MasterOfManyRecordsIsInNumberOrder) {
  std::mt19937 rng(3);
  std::vector<Horse> raw;
  for (int i = 0; i < 3000; ++i) {
    // Numbers are distinct, so the order among equal keys plays no part here. About half the
    // records draw '9' or '3' and must be dropped.
    raw.push_back({Num('H', i), i % 3 == 0 ? '1' : '2', Num('H', i / 2), "1293"[rng() % 4]});
  }
  std::shuffle(raw.begin(), raw.end(), rng);
  PutRaw(raw);
  int32_t record_count = 0;
  ASSERT_FALSE(Run(&record_count).failed);
  std::vector<Horse> kept;
  for (const Horse& h : raw) {
    if (h.category == '1' || h.category == '2') kept.push_back(h);
  }
  std::sort(kept.begin(), kept.end(),
            [](const Horse& a, const Horse& b) { return a.number < b.number; });
  std::string want;
  for (const Horse& h : kept) want += HorseRecord(h);
  EXPECT_EQ(record_count, static_cast<int32_t>(kept.size()));
  // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes of record
  // bytes.
  EXPECT_TRUE(Get("HN20200101NEW.dat") == want);
}

TEST_F(BreedingHorseTest, FemaleLines) {
  // Levels: "=N" the six cells of horse N's record, "N" the number alone;
  // levels not given are empty.
  struct Case {
    const char* name;
    std::vector<Horse> raw;
    std::string mare;
    std::vector<std::string> levels;
  };
  std::vector<Horse> chain;  // M0's dam is M1, ..., M13's dam is absent
  // Written from M13 down to M0, so the raw file runs against the number order of the master.
  for (int i = 13; i >= 0; --i) chain.push_back({Num('M', i), '2', Num('M', i + 1)});
  std::vector<std::string> from_m0, from_m3;
  // Levels 0 to 11 hold full cells, which with the lone number at level 12 makes all 13 lines.
  for (int i = 0; i <= 11; ++i) from_m0.push_back("=" + Num('M', i));
  from_m0.push_back(Num('M', 12));  // level 12: the twelfth dam's number only
  // M3 to M13 fill levels 0 to 10; M14 has no record, so level 11 shows only its number.
  for (int i = 3; i <= 13; ++i) from_m3.push_back("=" + Num('M', i));
  from_m3.push_back(Num('M', 14));  // level 11 not found: its number, level 12 empty

  const std::string x = "X000000001";
  const std::vector<Case> kCases = {
      {"chain of 14 mares, from the youngest", chain, Num('M', 0), from_m0},
      {"chain of 14 mares, from the fourth", chain, Num('M', 3), from_m3},
      {"chain of 14 mares, the oldest", chain, Num('M', 13), {"=" + Num('M', 13), Num('M', 14)}},
      {"dam is a stallion",
       {{"F000000001", '2', "S000000001"}, {"S000000001", '1', "D000000009"}},
       "F000000001",
       {"=F000000001", "S000000001"}},
      {"absent dam",
       {{"F000000001", '2', "D000000009"}},
       "F000000001",
       {"=F000000001", "D000000009"}},
      {"dam dropped by the cleaning",
       {{"F000000001", '2', "D000000001"}, {"D000000001", '2', "D000000002", '9'}},
       "F000000001",
       {"=F000000001", "D000000001"}},
      {"self-cycle",
       {{x, '2', x}},
       x,
       {"=" + x, "=" + x, "=" + x, "=" + x, "=" + x, "=" + x, "=" + x, "=" + x, "=" + x, "=" + x,
        "=" + x, "=" + x, x}},
      {"all-zero dam number without a row",
       {{"F000000001", '2', "0000000000"}},
       "F000000001",
       {"=F000000001", "0000000000"}},
      {"blank numbers are ids like any other",
       {{"F000000001", '2', "          "}, {"          ", '2', "G000000001"}},
       "F000000001",
       {"=F000000001", "=          ", "G000000001"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PutRaw(c.raw);
    StepResult r = Run();
    EXPECT_FALSE(r.failed);
    std::map<std::string, std::string> record_of;
    for (const Horse& h : c.raw) record_of[h.number] = HorseRecord(h);
    std::vector<std::string> want;
    for (int level = 0; level < 13; ++level) {
      if (level >= static_cast<int>(c.levels.size())) {
        want.push_back(Line({}));
      } else if (c.levels[level][0] == '=') {
        // The number after '=' must be in the case's raw list: an unknown one would give an empty
        // record, on which Cells throws.
        want.push_back(Line(Cells(record_of[c.levels[level].substr(1)])));
      } else {
        want.push_back(Line({c.levels[level]}));
      }
    }
    std::map<std::string, std::vector<std::string>> lines = FemaleLines();
    EXPECT_EQ(lines[c.mare], want);
    int mares = 0;
    // Testing for '9' alone is enough because these cases use no other category that is dropped.
    // Stallions and dropped mares get no lines of their own.
    for (const Horse& h : c.raw) mares += h.sex == '2' && h.category != '9';
    EXPECT_EQ(lines.size(), static_cast<size_t>(mares));
  }
}

// The female-line file equals the table built as the rules describe it:
// eleven passes, each searching all rows from the first for every row.
TEST_F(BreedingHorseTest, SameFileAsTheLevelByLevelSearch) {
  std::mt19937 rng(8);
  std::vector<Horse> raw;
  // Every record keeps category '1', so the cleaning drops none and the mares are simply those
  // with sex '2'. Dam numbers run to 439 while horses stop at 399.
  for (int i = 0; i < 400; ++i) {
    // Dams drawn from a range a little wider than the horses: some absent,
    // some stallions, cycles and long lines among the rest.
    raw.push_back(
        {Num('H', i), rng() % 5 == 0 ? '1' : '2', Num('H', static_cast<int>(rng() % 440))});
  }
  PutRaw(raw);
  ASSERT_FALSE(Run().failed);

  std::vector<std::string> mares;  // master order: ascending number
  for (const Horse& h : raw) {
    if (h.sex == '2') mares.push_back(HorseRecord(h));
  }
  std::sort(mares.begin(), mares.end(), [](const std::string& a, const std::string& b) {
    return a.substr(11, 10) < b.substr(11, 10);
  });
  const size_t m_count = mares.size();
  // Indexed by row, level and cell. An empty cell 0 means that the line ended at an earlier level;
  // a real number is never empty, since even a blank one is ten spaces.
  std::vector<std::vector<std::vector<std::string>>> table(
      m_count, std::vector<std::vector<std::string>>(13, std::vector<std::string>(6)));
  for (size_t m = 0; m < m_count; ++m) {
    table[m][0] = Cells(mares[m]);
    table[m][1][0] = table[m][0][5];
  }
  // Stops at 11 because each pass also writes the number of the next level. Level 12 thus receives
  // a number but is never searched, which leaves its other five cells empty.
  for (int level = 1; level <= 11; ++level) {
    for (size_t m = 0; m < m_count; ++m) {
      if (table[m][level][0].empty()) continue;
      for (size_t j = 0; j < m_count; ++j) {
        if (table[j][0][0] != table[m][level][0]) continue;
        for (int c = 1; c < 6; ++c) table[m][level][c] = table[j][0][c];
        // Level 1 of row j holds its dam's number from the start, and passes write numbers only
        // from level 2 on, so the value does not depend on the order of rows.
        table[m][level + 1][0] = table[j][1][0];
        break;
      }
    }
  }
  std::string want;
  for (const auto& row : table) {
    for (const auto& cells : row) want += Line(cells);
  }
  EXPECT_EQ(Get("FL20200101.dat"), want);
}

// The file is formatted in slices by several workers; it comes out in row
// order whatever the number of workers.
TEST_F(BreedingHorseTest, FemaleLineFileIsInRowOrderWithAnyNumberOfWorkers) {
  std::vector<std::string> records;
  for (int i = 0; i < 9000; ++i)
    records.push_back(HorseRecord({Num('H', i), '2', Num('H', i / 2)}));
  // The views point into records, which must stay unchanged and alive while they are used.
  std::vector<std::string_view> rows(records.begin(), records.end());
  const FemaleLineTable table(rows);
  std::string want;
  // The reference text is put together row by row in one loop, and the file must equal it for
  // every thread count.
  for (int32_t m = 0; m < table.row_count(); ++m) table.AppendRowLines(m, &want);
  for (int threads : {1, 3, 16}) {
    SCOPED_TRACE(threads);
    const std::string path = root_ + "/FL.dat";
    ASSERT_TRUE(WriteFemaleLineFile(FileSystem::Default(), path, table, threads).ok());
    EXPECT_TRUE(Get("FL.dat") == want);
  }
}

// A number borne by two rows is found in the first, wherever the two fall
// among the slices the table is built in.
TEST_F(BreedingHorseTest, ANumberOfTwoRowsIsFoundInTheFirst) {
  constexpr int kNumbers = 4500;
  std::vector<std::string> records;
  // Rows i and i + 4500 carry the same number and the same dam and differ only in the tag, which
  // is what shows the row a lookup found.
  for (int i = 0; i < 2 * kNumbers; ++i) {
    records.push_back(HorseRecord({Num('H', i % kNumbers), '2', Num('H', (i * 7) % kNumbers), '1',
                                   i < kNumbers ? 'a' : 'b'}));
  }
  std::vector<std::string_view> rows(records.begin(), records.end());
  const FemaleLineTable table(rows);
  for (int32_t m = 0; m < table.row_count(); ++m) {
    // The index stays below 4500, so the expected dam is the copy tagged 'a'. For row 4501, 31507
    // % 4500 is 7: row 7 must be found, not row 4507 with the same number.
    const std::string& dam = records[static_cast<size_t>((m * 7) % kNumbers)];
    const FemaleLineEntry e = table.Entry(m, 1);
    ASSERT_EQ(std::vector<std::string>(e.cells.begin(), e.cells.end()), Cells(dam)) << m;
  }
}

// Rows whose records end early (the table takes any byte views): their
// cells are cut where the record ends, in the file as in the lines of a row.
TEST_F(BreedingHorseTest, FemaleLineFileOfShortRecords) {
  std::vector<std::string> records;
  // The cuts fall in different places: 249 loses only the CR LF, 240 leaves one byte of the dam
  // number, 215 six bytes of the cell at 209, 15 four bytes of the horse's own number, and 5 ends
  // before the first cell.
  const size_t kLengths[] = {kLength, 249, 240, 215, 100, 30, 15, 5};
  for (int i = 0; i < 40; ++i) {
    std::string r = HorseRecord({Num('H', i), '2', Num('H', (i + 1) % 40)});
    r.resize(kLengths[static_cast<size_t>(i) % std::size(kLengths)]);
    records.push_back(r);
  }
  std::vector<std::string_view> rows(records.begin(), records.end());
  const FemaleLineTable table(rows);
  std::string want;
  for (int32_t m = 0; m < table.row_count(); ++m) table.AppendRowLines(m, &want);
  // The expected text comes from the same table as the file, so this checks separately that real
  // cells are in it: the first row's number followed by the start of its name.
  EXPECT_NE(want.find("\"H000000000\",\"\x83\x7d"), std::string::npos);
  ASSERT_TRUE(WriteFemaleLineFile(FileSystem::Default(), root_ + "/FL.dat", table, 2).ok());
  EXPECT_EQ(Get("FL.dat"), want);
}

TEST_F(BreedingHorseTest, NoMaresGivesAnEmptyFemaleLineFile) {
  PutRaw({{"S000000001", '1', "D000000001"}, {"S000000002", '1', "D000000002"}});
  // Old content that has to be gone afterwards: with no mares the file is still rewritten, as an
  // empty one.
  Put("FL20200101.dat", Line({"left", "from", "before"}));
  StepResult r = Run();
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "HN 終わり  2 0");
  EXPECT_EQ(Get("FL20200101.dat"), "");
}

TEST_F(BreedingHorseTest, MissingInputsAndFolders) {
  {
    SCOPED_TRACE("no raw file: created empty; master and female lines emptied");
    // Leftovers of an earlier run; a missing raw file counts as one without records, so both
    // outputs must end up empty.
    Put("HN20200101NEW.dat", std::string(kLength, 'x'));
    Put("FL20200101.dat", Line({"x"}));
    int32_t record_count = -1;
    StepResult r = Run(&record_count);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.text, "HN 終わり  0 0");
    EXPECT_EQ(record_count, 0);
    // Get also expects the read to succeed, so the raw file has to be readable after the run and
    // not merely absent.
    EXPECT_EQ(Get("HN20200101.dat"), "");
    EXPECT_EQ(Get("HN20200101NEW.dat"), "");
    EXPECT_EQ(Get("FL20200101.dat"), "");
  }
  {
    SCOPED_TRACE("no data directory: reported, nothing created");
    fs::remove_all(root_);
    StepResult r = Run();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(root_));
    fs::create_directory(root_);
  }
}

TEST_F(BreedingHorseTest, AFemaleLineFileThatCannotBeWrittenIsReported) {
  const Horse mare{"F000000001", '2', "D000000001"};
  PutRaw({mare});
  // A directory of that name makes opening the file for writing fail whatever the user's
  // permissions are.
  fs::create_directory(root_ + "/FL20200101.dat");
  StepResult r = Run();
  EXPECT_TRUE(r.failed);
  // Stops the test here when there is no message, since the next line reads the first one.
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("FL20200101.dat"), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("終わり"), std::string::npos) << r.text;
  // The master is complete although the female-line file failed: the later failure does not take
  // back the earlier output.
  EXPECT_EQ(Get("HN20200101NEW.dat"), HorseRecord(mare));
}

}  // namespace
}  // namespace orvan
