/*
 * Runs PerDamStep against real files in a temporary directory and compares the bytes it leaves
 * there. A test writes a dam list and a progeny file through PutInputs, calls Run, and then checks
 * the result text, the messages and the content of HAHAHAN. Expected files are either spelled out
 * in the test or computed by LiteralFiling, a slow record-by-record model that shares no code with
 * the step. Both sides are maps from dam number to file content, so one comparison finds missing,
 * extra and wrong files alike.
 */
#include "setup/per_dam.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/data_dir.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLength = 208;

struct Foal {
  std::string horse_id;  // 10 bytes
  std::string dam;       // 10 bytes
  std::string make_date = "20240101";
};

// Every field goes to an absolute offset of the blank record, so make_date must be 8 bytes to end
// where the horse id starts at 11.
std::string ProgenyRecord(const Foal& f) {
  std::string r(kLength, ' ');
  r.replace(0, 3, "SK1");
  r.replace(3, f.make_date.size(), f.make_date);
  r.replace(11, 10, f.horse_id);
  r.replace(21, 8, "20210401");
  r.replace(66, 10, "S000000001");
  r.replace(76, 10, f.dam);
  // This has to come last. A dam number of 9 bytes leaves the record at 207, and replacing from
  // 206 then takes out one byte and puts in two, which makes it 208 again.
  r.replace(206, 2, "\r\n");
  return r;
}

std::string IdListText(const std::vector<std::string>& ids) {
  std::string s;
  for (const std::string& id : ids) s += "\"" + id + "\"\r\n";
  return s;
}

// The filing as the step's rules describe it, record by record: every listed
// dam's file emptied, then each record, for every list position holding its
// dam, overwrites the first stored record with its horse id and a make date
// not newer (a date that is not a number counts as not newer), else is
// appended.
std::map<std::string, std::string> LiteralFiling(const std::vector<std::string>& list,
                                                 const std::vector<Foal>& foals) {
  // False means not a number, and *v is then left alone. Eight digits fit a long of 32 bits, so
  // stol cannot throw on a make date.
  auto date = [](const std::string& d, long* v) {
    if (d.empty() || d.find_first_not_of("0123456789") != std::string::npos) return false;
    *v = std::stol(d);
    return true;
  };
  std::map<std::string, std::vector<std::string>> files;
  for (const std::string& dam : list) files[dam].clear();
  for (const Foal& f : foals) {
    const std::string rec = ProgenyRecord(f);
    // Goes by list position, not by distinct dam. A dam listed twice meets the record twice, but
    // the second visit finds it already stored with the same id and an equal date and overwrites
    // it with itself, so it is not doubled.
    for (const std::string& dam : list) {
      if (f.dam != dam) continue;
      std::vector<std::string>& stored = files[dam];
      bool placed = false;
      for (std::string& s : stored) {
        long nv = 0, sv = 0;
        // With 20240505 stored, an arriving 20230101 is not met, so the search runs on and the
        // older record is appended as a second one for the same foal. An arriving 2024ABCD is met
        // and overwrites.
        const bool met = !date(rec.substr(3, 8), &nv) || !date(s.substr(3, 8), &sv) || nv >= sv;
        if (s.substr(11, 10) == rec.substr(11, 10) && met) {
          s = rec;
          placed = true;
          break;
        }
      }
      if (!placed) stored.push_back(rec);
    }
  }
  std::map<std::string, std::string> out;
  for (auto& [dam, records] : files) {
    for (const std::string& r : records) out[dam] += r;
  }
  return out;
}

// Each test gets its own object and folder, but several Run calls inside one test share the folder
// and add to the same yields_.
class PerDamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "orvan_perdam_XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside tmpl itself, so root_ can be set only after it.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    fs::create_directory(root_ + "/HAHAHAN");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteHostFile(root_ + "/" + name, bytes));
  }
  // Returns a bool rather than asserting, so that Put can check opening, writing and closing in
  // one assertion.
  static bool WriteHostFile(const std::string& path, const std::string& bytes) {
    std::unique_ptr<File> f;
    if (!FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok()) return false;
    return f->WriteAt(0, bytes).ok() && f->Close().ok();
  }
  std::string Get(const std::string& name) {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(root_ + "/" + name, &s).ok()) << name;
    return s;
  }
  void PutInputs(const std::vector<std::string>& list, const std::vector<Foal>& foals) {
    Put("HAHAHANNUM20200101.dat", IdListText(list));
    std::string sk;
    for (const Foal& f : foals) sk += ProgenyRecord(f);
    Put("SK20200101NEW.dat", sk);
  }
  // The files of HAHAHAN, by name without ".dat".
  std::map<std::string, std::string> DamFiles() {
    std::map<std::string, std::string> out;
    // The directory order is unspecified; the map sorts it. Every entry is read as a file, so a
    // subfolder here would fail the test in Get.
    for (const auto& e : fs::directory_iterator(root_ + "/HAHAHAN")) {
      std::string name = e.path().filename().string();
      out[name.substr(0, name.size() - 4)] = Get("HAHAHAN/" + name);
    }
    return out;
  }
  StepResult Run() {
    DataDir dir(root_, FileSystem::Default());
    StepContext ctx;
    ctx.dir = &dir;
    ctx.yield = [this] { ++yields_; };
    // A value no count can take, so that even a step writing 0 would be noticed.
    int32_t record_count = -7;
    StepResult r = PerDamStep(ctx, &record_count);
    EXPECT_EQ(record_count, -7);  // not the per-dam step's to set
    return r;
  }

  std::string root_;
  int yields_ = 0;
};

TEST_F(PerDamTest, FilesFoalsUnderListedDamsInHorseIdOrder) {
  // Horse ids ascend A1 < B1 < A2 < C1 < A3; make dates do not.
  const std::vector<Foal> foals = {
      {"2019100001", "D000000001", "20240301"}, {"2019100002", "D000000002", "20240101"},
      {"2019100003", "D000000001", "20230101"}, {"2019100004", "D000000009", "20240101"},
      {"2019100005", "D000000001", "20240201"},
  };
  PutInputs({"D000000001", "D000000002", "D000000003"}, foals);
  // Three records of old content where none are expected: the file must be emptied, not just left
  // unwritten.
  Put("HAHAHAN/D000000003.dat", std::string(3 * kLength, 'x'));  // an earlier run's file
  Put("HAHAHAN/D000000009.dat", "left alone");                   // a mare not listed

  StepResult r = Run();
  EXPECT_FALSE(r.failed);
  // Counts all records of the progeny file, including the foal of the unlisted D000000009.
  EXPECT_EQ(r.text, "SK/HN 終わり  5");
  EXPECT_TRUE(r.messages.empty());
  std::map<std::string, std::string> want = {
      {"D000000001", ProgenyRecord(foals[0]) + ProgenyRecord(foals[2]) + ProgenyRecord(foals[4])},
      {"D000000002", ProgenyRecord(foals[1])},
      {"D000000003", ""},
      {"D000000009", "left alone"},
  };
  EXPECT_EQ(DamFiles(), want);
  EXPECT_GE(yields_, 5);  // at least once per progeny record
}

// Lists and progeny files the cleaning would never write still file as the
// record-by-record rule does.
TEST_F(PerDamTest, SameFilesAsRecordByRecordFiling) {
  struct Case {
    const char* name;
    std::vector<std::string> list;
    std::vector<Foal> foals;
  };
  // In the make-date case the 20240505 record replaces the first one in place, and the 20230101
  // record is appended after the other foal, so the file ends with three records.
  const Case kCases[] = {
      {"dam listed twice",
       {"D000000001", "D000000002", "D000000001"},
       {{"2019100001", "D000000001"}, {"2019100002", "D000000002"}, {"2019100003", "D000000001"}}},
      {"one foal twice, newer then older make date",
       {"D000000001"},
       {{"2019100001", "D000000001", "20240101"},
        {"2019100002", "D000000001", "20240101"},
        {"2019100001", "D000000001", "20240505"},
        {"2019100001", "D000000001", "20230101"}}},
      {"make date not a number overwrites",
       {"D000000001"},
       {{"2019100001", "D000000001", "20240101"}, {"2019100001", "D000000001", "2024ABCD"}}},
      {"blank and all-zero dam numbers are ids like any other",
       {"          ", "0000000000"},
       {{"2019100001", "          "}, {"2019100002", "0000000000"}, {"2019100003", "          "}}},
      {"second-dam list: only those mares get files",
       {"G000000001"},
       {{"2019100001", "D000000001"}, {"2019100002", "G000000001"}}},
      {"empty list", {}, {{"2019100001", "D000000001"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The step leaves files of unlisted dams alone, so those of the previous case would otherwise
    // turn up in DamFiles.
    fs::remove_all(root_ + "/HAHAHAN");
    fs::create_directory(root_ + "/HAHAHAN");
    PutInputs(c.list, c.foals);
    StepResult r = Run();
    EXPECT_FALSE(r.failed) << r.text;
    EXPECT_EQ(r.text, "SK/HN 終わり  " + std::to_string(c.foals.size()));
    EXPECT_EQ(DamFiles(), LiteralFiling(c.list, c.foals));
  }
}

TEST_F(PerDamTest, RefusedIdsAreSkippedAndCounted) {
  // The last dam number is split into two literals because a \x escape takes in every hex digit
  // after it, and the zeros would join \x41. Its four leading bytes are two Shift_JIS characters.
  const std::vector<Foal> foals = {
      {"2019100001", "..\\..\\x00"},
      {"2019100002", "D000000001"},
      {"2019100003", "D/00000002"},
      {"2019100004",
       "\x83\x41\x83\x41"
       "000000"},
  };
  PutInputs({"..\\..\\x00", "D/00000002", "D000000001",
             "\x83\x41\x83\x41"
             "000000"},
            foals);
  StepResult r = Run();
  EXPECT_FALSE(r.failed);
  // Foals of refused dams still count: 4 records, although only one is filed.
  EXPECT_EQ(r.text, "SK/HN 終わり  4");
  ASSERT_EQ(r.messages.size(), 1u);
  // One message covers all three ids, in list order. A backslash is shown as \x5C, and the
  // Shift_JIS bytes as readable text.
  EXPECT_EQ(r.messages[0],
            "3 ids refused as file names (only letters, digits and blanks): "
            "\"..\\x5C..\\x5Cx00\", \"D/00000002\", \"アア000000\"");
  std::map<std::string, std::string> want = {{"D000000001", ProgenyRecord(foals[1])}};
  EXPECT_EQ(DamFiles(), want);
  // Nothing was written outside the folder.
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "HAHAHAN" || name == "HAHAHANNUM20200101.dat" ||
                name == "SK20200101NEW.dat" || name == "D000000001.dat")
        << e.path();
  }
}

// The blocks share one folder and build on each other, so their order matters: each removes what
// the one before left behind.
TEST_F(PerDamTest, MissingInputs) {
  {
    SCOPED_TRACE("no cleaned progeny file: listed dams get empty files, the count is 0");
    Put("HAHAHANNUM20200101.dat", IdListText({"D000000001"}));
    StepResult r = Run();
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.text, "SK/HN 終わり  0");
    EXPECT_EQ(DamFiles(), (std::map<std::string, std::string>{{"D000000001", ""}}));
    EXPECT_EQ(Get("SK20200101NEW.dat"), "");  // created empty, as a random-access open does
  }
  {
    SCOPED_TRACE("no dam list: reported, nothing filed");
    fs::remove(root_ + "/HAHAHANNUM20200101.dat");
    // Without this, the empty file from the first block would hide whether the step filed
    // anything.
    fs::remove(root_ + "/HAHAHAN/D000000001.dat");
    Put("SK20200101NEW.dat", ProgenyRecord({"2019100001", "D000000001"}));
    StepResult r = Run();
    EXPECT_TRUE(r.failed);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].find("HAHAHANNUM20200101.dat"), std::string::npos) << r.messages[0];
    // The completion word must not appear in the text of a failed run.
    EXPECT_EQ(r.text.find("終わり"), std::string::npos) << r.text;
    EXPECT_TRUE(DamFiles().empty());
  }
  {
    SCOPED_TRACE("no HAHAHAN folder: reported before anything is touched");
    fs::remove_all(root_ + "/HAHAHAN");
    fs::remove(root_ + "/SK20200101NEW.dat");
    Put("HAHAHANNUM20200101.dat", IdListText({"D000000001"}));
    StepResult r = Run();
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("HAHAHAN"), std::string::npos) << r.messages[0];
    // The first block shows that a run creates a missing progeny file, so its absence here proves
    // the folder was checked before that file was opened.
    EXPECT_FALSE(fs::exists(root_ + "/SK20200101NEW.dat"));
    EXPECT_FALSE(fs::exists(root_ + "/HAHAHAN"));
  }
}

TEST_F(PerDamTest, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  const std::vector<Foal> foals = {{"2019100001", "D000000001"}, {"2019100002", "D000000002"}};
  PutInputs({"D000000001", "D000000002"}, foals);
  // A directory under the file's name makes the open fail for any user, which permission bits
  // would not do for root.
  fs::create_directory(root_ + "/HAHAHAN/D000000001.dat");  // cannot be opened as a file
  StepResult r = Run();
  EXPECT_TRUE(r.failed);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.messages[0].find("D000000001.dat"), std::string::npos) << r.messages[0];
  // Read singly, since DamFiles would also try to read the directory.
  EXPECT_EQ(Get("HAHAHAN/D000000002.dat"), ProgenyRecord(foals[1]));
}

}  // namespace
}  // namespace orvan
