/*
 * Runs the horse master step and the list rebuild on small made-up record files in temporary
 * directories and compares the written files, counts, messages and completion text with expected
 * bytes. The record builders give the count fields predictable values, so the expected numbers can
 * be worked out by hand from a field's offset. The fixture makes a fresh directory for a test,
 * writes the raw file, runs the step on the directory that root_ names at that moment, and reads
 * the outputs back. One randomized test instead takes its expectations from a plain sequential
 * procedure in this file and repeats the comparison with several thread counts.
 */
#include "setup/horse_master.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/text_file.h"
#include "setup/horse_stats.h"

namespace orvan {
namespace {

// Length of a horse master record including its CR LF: the line end put at offset 1607 fills the
// last two bytes.
constexpr size_t kUm = 1609;
// Length of a rate record: 10 bytes of pedigree number, four 6-byte fields, four 9-byte amounts,
// 25 group rates of 6 bytes, a 6-byte running style code and CR LF, so 10 + 24 + 36 + 150 + 6 + 2
// = 228.
constexpr size_t kRate = 228;

// Pads with zeros in front, so Digits(13, 3) is "013". The value must not be negative and its text
// must not be longer than width: the pad length is an unsigned difference and would wrap around.
std::string Digits(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

// Overwrites as many bytes as the text has, so the record keeps its length as long as the text
// ends inside it. An empty text changes nothing.
void Put(std::string* rec, size_t offset, std::string_view text) {
  rec->replace(offset, text.size(), text);
}

// A horse master record. Its 166 three-digit counts (offsets 1106 to 1603)
// hold base, base + 1, ... (mod 1000), so every count field has its own
// value and an offset slip shows. `marker` goes into the horse name.
std::string Horse(char category, std::string_view pedigree, std::string_view flag = "0",
                  std::string_view races = "012", int base = 1, std::string_view marker = "") {
  std::string r(kUm, ' ');
  Put(&r, 0, "UM");
  r[2] = category;
  Put(&r, 3, "20240101");
  Put(&r, 11, pedigree);
  Put(&r, 21, flag);
  Put(&r, 46, marker);
  // Count number m sits at 1106 + 3 * m. With the default base of 1 its value is m + 1, so the row
  // at offset 1142 (m = 12) starts with "013". The last count, m = 165, ends right before the race
  // count at 1604.
  for (int m = 0; m < 166; ++m)
    Put(&r, 1106 + 3 * static_cast<size_t>(m), Digits((base + m) % 1000, 3));
  Put(&r, 1052, "111111111");  // main prize, flat
  Put(&r, 1061, "222222222");  // main prize, steeplechase
  Put(&r, 1088, "000012345");  // earned prize, flat
  Put(&r, 1097, "000000000");  // earned prize, steeplechase
  Put(&r, 1604, races);
  Put(&r, 1607, "\r\n");
  return r;
}

std::string Join(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += r;
  return s;
}

// One line of an id list as the step writes it: the id in double quotes, its blanks kept, then CR
// LF.
std::string Quoted(std::string_view id) { return "\"" + std::string(id) + "\"\r\n"; }

// Owns the temporary directories of one test. The helpers that take a bare file name resolve it
// against root_, so a test can move to another directory by assigning root_.
class HorseMasterTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = MakeRoot(); }
  void TearDown() override {
    for (const std::string& r : roots_) std::filesystem::remove_all(r);
  }

  std::string MakeRoot() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvan_um_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so tmpl holds the real path
    // afterwards. EXPECT is used because the ASSERT macros return without a value and need a void
    // function.
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    // The step fails at once when one of these three folders is missing, so each new root gets
    // them all.
    for (const char* f : {"KYOSOBA", "KYOSOBAN", "OPTION1N"}) {
      std::filesystem::create_directory(tmpl + "/" + f);
    }
    roots_.push_back(tmpl);
    return tmpl;
  }

  std::string P(const std::string& name) const { return root_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(FileSystem::Default()->Open(P(name), OpenMode::kTruncate, &f).ok()) << name;
    ASSERT_TRUE(f->Append(bytes).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  std::string ReadFile(const std::string& name) const { return ReadHostFile(P(name)); }
  static std::string ReadHostFile(const std::string& path) {
    std::string s;
    EXPECT_TRUE(FileSystem::Default()->ReadFile(path, &s).ok()) << path;
    return s;
  }

  // A threads value of 0 leaves the number of workers to the hardware. When yields is given, it is
  // increased once per call of the step's yield callback; otherwise the callback stays empty.
  StepResult Run(int32_t* count, int threads = 0, int* yields = nullptr) {
    DataDir dir(root_, FileSystem::Default());
    StepContext ctx{&dir, {}};
    if (yields != nullptr) ctx.yield = [yields] { ++*yields; };
    return HorseMasterStep(ctx, count, threads);
  }

  // Every file of a folder, by name.
  std::map<std::string, std::string> Folder(const std::string& root, const std::string& folder) {
    // The map orders entries by name, so two folders compare equal whatever order the directory
    // iterator returns. Each entry must be a readable file, since its content is loaded too.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(root + "/" + folder)) {
      files[e.path().filename().string()] = ReadHostFile(e.path().string());
    }
    return files;
  }

  // The directory in use; tests may reassign it.
  std::string root_;
  // Each directory ever made for this test. TearDown removes these rather than root_, so
  // directories that root_ no longer names go as well.
  std::vector<std::string> roots_;
};

TEST_F(HorseMasterTest, EveryOutputOfOneHorseHoldsItsOwnFields) {
  const std::string horse = Horse('1', "2019100001");
  WriteFile("UM20200101.dat", horse);
  int32_t count = -1;
  StepResult r = Run(&count);
  ASSERT_FALSE(r.failed) << r.text;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ReadFile("UM20200101NEW.dat"), horse);
  EXPECT_EQ(ReadFile("KETTONUM20200101.dat"), Quoted("2019100001"));
  EXPECT_EQ(ReadFile("KETTOMASSHO.dat"), "\"2019100001\",\"0012\"\r\n");

  // The block: counts by track from 1142 (count number 12 on), by going
  // from 1268, by distance from 1484, then the running styles and main
  // prizes, all races (1106), JRA races (1124) and line 29.
  std::string block = ReadFile("KYOSOBA/2019100001.dat");
  std::vector<std::string> lines;
  // Splits at each CR LF. Text after the last one would not be collected, so the line count below
  // covers complete lines.
  for (size_t at = 0, end; (end = block.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(block.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 29u);
  // With base 1 a count's value is its position counted from 1, so counts(13) is the row "013" to
  // "018", taken from offset 1106 + 3 * 12 = 1142.
  auto counts = [](int first) {
    std::string s;
    for (int c = 0; c < 6; ++c) s += (c ? ",\"" : "\"") + Digits(first + c, 3) + "\"";
    return s;
  };
  EXPECT_EQ(lines[0], counts(13));    // turf straight
  EXPECT_EQ(lines[6], counts(49));    // steeplechase
  EXPECT_EQ(lines[7], counts(55));    // turf, good
  EXPECT_EQ(lines[18], counts(121));  // steeplechase, bad
  EXPECT_EQ(lines[19], counts(127));  // turf up to 1600 m
  EXPECT_EQ(lines[24], counts(157));  // dirt over 2200 m
  EXPECT_EQ(lines[25], "\"163\",\"164\",\"165\",\"166\",\"111111111\",\"222222222\"");
  EXPECT_EQ(lines[26], counts(1));  // all races
  EXPECT_EQ(lines[27], counts(7));  // JRA races
  // Two constant zeros, the flag for flat earnings (12345 is above 0, so "001"), the flag for
  // steeplechase earnings (0, so "000"), then both totals as they stand in the record.
  EXPECT_EQ(lines[28], "\"000\",\"000\",\"001\",\"000\",\"000012345\",\"000000000\"");

  // The item list: t1 ... t174, one per line.
  std::string totals = ReadFile("KYOSOBAN/2019100001.dat");
  std::string want;
  // Items are written as numbers, so the zeros in front are gone: t1 is "13", not "013", and t150
  // is "162".
  for (int k = 1; k <= 150; ++k) want += std::to_string(12 + k) + "\r\n";  // lines 1-25
  for (int v : {163, 164, 165, 166, 111111111, 222222222}) want += std::to_string(v) + "\r\n";
  for (int k = 1; k <= 12; ++k) want += std::to_string(k) + "\r\n";  // lines 27-28
  for (int v : {0, 0, 1, 0, 12345, 0}) want += std::to_string(v) + "\r\n";
  EXPECT_EQ(totals, want);

  // The rate record, field by field.
  std::string rate = ReadFile("OPTION1N/KYOSOBA.dat");
  ASSERT_EQ(rate.size(), kRate);
  struct Field {
    size_t offset;
    const char* text;
  };
  // Worked from the counts: the overall top-3 rate is (1+2+3)/21 = 0.285714, cut to five decimals
  // and written as "028571". The JRA rate is 24/57, giving "042105", with 57 runs. Steeplechase
  // counts 49 to 54 add up to 309 runs. Offset 70 is group 1, 42/93; offset 106 is group 7,
  // 150/309. For the running style, (165+166)/(163+164) rounds down to 1, hence "1100  ".
  const Field kFields[] = {
      {0, "2019100001"}, {10, "028571"},    {16, "042105"},    {22, "000057"},    {28, "000309"},
      {34, "111111111"}, {43, "222222222"}, {52, "000012345"}, {61, "000000000"}, {70, "045161"},
      {106, "048543"},   {220, "1100  "},   {226, "\r\n"},
  };
  for (const Field& f : kFields) {
    EXPECT_EQ(rate.substr(f.offset, std::string_view(f.text).size()), f.text) << f.offset;
  }
  EXPECT_EQ(r.text, "UM 終わり  0 1");
}

TEST_F(HorseMasterTest, CleaningKeepsTheFirstRecordOfEachNumberInSortedOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> raw;
    // An empty list means the case is checked by pedigree numbers instead of markers.
    std::vector<std::string> kept;  // markers
  };
  // The sort does not keep file order among equal numbers, and the first two cases fix which
  // record comes out in front. The category is tested after that choice: in the second case B0
  // heads its run and is dropped, and B1 does not take its place, so the number vanishes
  // altogether.
  const Case kCases[] = {
      {"three records of one number: the sort puts record 3 first",
       {Horse('1', "2019100001", "0", "012", 1, "X1"),
        Horse('1', "2019100001", "0", "012", 1, "X2"),
        Horse('1', "2019100001", "0", "012", 1, "X3")},
       {"X3"}},
      {"the first record in sorted order has category 0: no horse, the others stay",
       {Horse('1', "2019100000", "0", "012", 1, "A"), Horse('1', "2019100002", "0", "012", 1, "B1"),
        Horse('0', "2019100002", "0", "012", 1, "B0"),
        Horse('1', "2019100003", "0", "012", 1, "C")},
       {"A", "C"}},
      {"categories 1, 2, 3, 4 and 9 are kept, in pedigree number order",
       {Horse('9', "2019100009"), Horse('0', "2019100000"), Horse('5', "2019100005"),
        Horse('4', "2019100004"), Horse('7', "2019100007"), Horse('3', "2019100003"),
        Horse('2', "2019100002"), Horse('A', "2019100010"), Horse('1', "2019100001")},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile("UM20200101.dat", Join(c.raw));
    int32_t count = -1;
    ASSERT_FALSE(Run(&count).failed);
    std::string cleaned = ReadFile("UM20200101NEW.dat");
    std::vector<std::string> markers, pedigrees;
    for (size_t at = 0; at + kUm <= cleaned.size(); at += kUm) {
      std::string m = cleaned.substr(at + 46, 4);
      // For an all-blank name find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
      // string is erased and no marker is recorded.
      m.erase(m.find_last_not_of(' ') + 1);
      if (!m.empty()) markers.push_back(m);
      pedigrees.push_back(cleaned.substr(at + 11, 10));
    }
    if (!c.kept.empty()) {
      EXPECT_EQ(markers, c.kept);
    } else {
      EXPECT_EQ(pedigrees, (std::vector<std::string>{"2019100001", "2019100002", "2019100003",
                                                     "2019100004", "2019100009"}));
    }
    // The count ends as the number of cleaned records, although the step first sets it to the raw
    // count.
    EXPECT_EQ(count, static_cast<int32_t>(cleaned.size() / kUm));
  }
}

TEST_F(HorseMasterTest, IdListLeavesOutDeregisteredHorsesWithoutRaces) {
  // The trailing underscore keeps this type from hiding the Horse function, which the loop below
  // calls.
  struct Horse_ {
    const char* pedigree;
    const char* flag;
    const char* races;
    bool listed;
  };
  const Horse_ kHorses[] = {
      {"2019100001", "1", "000", false}, {"2019100002", "1", "012", true},
      {"2019100003", "0", "000", true},  {"2019100004", "1", "000", false},
      {"2019100005", "0", "007", true},
  };
  std::vector<std::string> raw;
  std::string want_list, want_status;
  for (const Horse_& h : kHorses) {
    raw.push_back(Horse('1', h.pedigree, h.flag, h.races));
    if (h.listed) want_list += Quoted(h.pedigree);
    // The status is the deregistration flag followed by the race count, so the first horse gives
    // "1000". It is added outside the listed test because horses left out of the id list still get
    // a status line.
    want_status += "\"" + std::string(h.pedigree) + "\",\"" + h.flag + h.races + "\"\r\n";
  }
  WriteFile("UM20200101.dat", Join(raw));
  int32_t count = 0;
  int yields = 0;
  StepResult r = Run(&count, 0, &yields);
  EXPECT_EQ(ReadFile("KETTONUM20200101.dat"), want_list);
  // Every horse has its status line, its files and its rate record.
  EXPECT_EQ(ReadFile("KETTOMASSHO.dat"), want_status);
  EXPECT_EQ(Folder(root_, "KYOSOBA").size(), 5u);
  EXPECT_EQ(Folder(root_, "KYOSOBAN").size(), 5u);
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBA.dat").size(), 5 * kRate);
  // Horses 1 and 4 are the two with flag "1" and races "000".
  EXPECT_EQ(yields, 2);  // once per horse left out
  EXPECT_EQ(count, 5);
  EXPECT_EQ(r.text, "UM 終わり  0 5");
}

TEST_F(HorseMasterTest, CompletionTextByteForByte) {
  WriteFile("UM20200101.dat", Join({Horse('1', "2019100001"), Horse('1', "2019100002"),
                                    Horse('1', "2019100003"), Horse('1', "2019100003")}));
  int32_t count = 0;
  // The Japanese word is spelled out as its UTF-8 bytes, so the check does not depend on how this
  // source file is encoded. Four raw records with one repeated number leave three horses.
  EXPECT_EQ(Run(&count).text, "UM \xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A  0 3");
}

TEST_F(HorseMasterTest, RateFileAndPerHorseFilesAreWrittenAnew) {
  WriteFile("UM20200101.dat",
            Join({Horse('1', "2019100001"), Horse('1', "2019100002"), Horse('1', "2019100003")}));
  int32_t count = 0;
  ASSERT_FALSE(Run(&count).failed);
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBA.dat").size(), 3 * kRate);
  const std::string block = ReadFile("KYOSOBA/2019100002.dat");
  const std::string totals = ReadFile("KYOSOBAN/2019100002.dat");
  // Longer files than the step writes: nothing of them may stay behind.
  WriteFile("KYOSOBA/2019100002.dat", std::string(5000, 'x'));
  // The second run must reproduce the first run's bytes, which holds because horse 2 is built from
  // the same arguments both times.
  WriteFile("KYOSOBAN/2019100002.dat", std::string(5000, 'x'));
  WriteFile("UM20200101.dat", Join({Horse('1', "2019100004"), Horse('1', "2019100002")}));
  ASSERT_FALSE(Run(&count).failed);
  EXPECT_EQ(ReadFile("KYOSOBA/2019100002.dat"), block);
  EXPECT_EQ(ReadFile("KYOSOBAN/2019100002.dat"), totals);
  std::string rates = ReadFile("OPTION1N/KYOSOBA.dat");
  ASSERT_EQ(rates.size(), 2 * kRate);
  // The raw file names horse 4 first, but the rate records follow the cleaned order, so horse 2 is
  // record 1.
  EXPECT_EQ(rates.substr(0, 10), "2019100002");
  EXPECT_EQ(rates.substr(kRate, 10), "2019100004");
  // Per-horse files of horses no longer cleaned stay.
  EXPECT_EQ(Folder(root_, "KYOSOBA").size(), 4u);
}

TEST_F(HorseMasterTest, MissingRawFileGivesEmptyOutputs) {
  WriteFile("KETTONUM20200101.dat", Quoted("2019100001"));
  WriteFile("KETTOMASSHO.dat", "old");
  WriteFile("UM20200101NEW.dat", Horse('1', "2019100001"));
  WriteFile("OPTION1N/KYOSOBA.dat", std::string(kRate, 'x'));
  // Starts at a value other than 0, so the check shows that the step really sets it.
  int32_t count = 5;
  StepResult r = Run(&count);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "UM 終わり  0 0");
  EXPECT_EQ(count, 0);
  // The raw file is in this list too: after the run it exists and is empty, although the test
  // never wrote it. Earlier outputs are emptied, not left as they were.
  for (const char* f : {"UM20200101.dat", "UM20200101NEW.dat", "KETTONUM20200101.dat",
                        "KETTOMASSHO.dat", "OPTION1N/KYOSOBA.dat"}) {
    EXPECT_EQ(ReadFile(f), "") << f;
  }
  EXPECT_TRUE(Folder(root_, "KYOSOBA").empty());
}

TEST_F(HorseMasterTest, MissingFolderTouchesNothing) {
  WriteFile("UM20200101.dat", Horse('1', "2019100001"));
  WriteFile("KETTONUM20200101.dat", "earlier");
  for (const char* folder : {"KYOSOBA", "KYOSOBAN", "OPTION1N"}) {
    SCOPED_TRACE(folder);
    // One folder is missing per round while the other two are present, so each is shown to be
    // needed by itself.
    std::filesystem::rename(P(folder), P("moved"));
    int32_t count = 7;
    StepResult r = Run(&count);
    // Moved back before the checks, since a failing ASSERT leaves the test at once and the next
    // round needs all three folders.
    std::filesystem::rename(P("moved"), P(folder));
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(P(folder)), std::string::npos) << r.messages[0];
    EXPECT_EQ(r.text.find("終わり"), std::string::npos);
    // The count keeps the caller's value, so the folders are checked before the first assignment
    // to it.
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(std::filesystem::exists(P("UM20200101NEW.dat")));
    EXPECT_EQ(ReadFile("KETTONUM20200101.dat"), "earlier");
  }
}

TEST_F(HorseMasterTest, UnsafePedigreeNumberGetsNoFilesButKeepsItsPlaces) {
  WriteFile("UM20200101.dat",
            Join({Horse('1', "2019100001"), Horse('1', "../../x.y"), Horse('1', "2019100003")}));
  int32_t count = 0;
  StepResult r = Run(&count);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "UM 終わり  0 3");
  // The refusal is reported as a message, but the step does not count as failed and still
  // completes with all three horses.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0],
            "1 id refused as file names (only letters, digits and blanks): \"../../x.y \"");
  EXPECT_EQ(Folder(root_, "KYOSOBA").size(), 2u);
  EXPECT_EQ(Folder(root_, "KYOSOBAN").size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/x.y"));
  // The list, the status list and the rate file are data, not file names.
  EXPECT_EQ(ReadFile("KETTONUM20200101.dat"),
            Quoted("../../x.y ") + Quoted("2019100001") + Quoted("2019100003"));
  // The id has nine characters and gets a blank as its tenth. '.' sorts before the digits, so this
  // horse is record 1 of the rate file.
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBA.dat").substr(0, 10), "../../x.y ");
}

TEST_F(HorseMasterTest, AFailingPerHorseFileIsReportedAndTheRestWritten) {
  WriteFile("UM20200101.dat",
            Join({Horse('1', "2019100001"), Horse('1', "2019100002"), Horse('1', "2019100003")}));
  // A folder where the item list of horse 2 goes: it cannot be opened.
  std::filesystem::create_directory(P("KYOSOBAN/2019100002.dat"));
  int32_t count = 0;
  StepResult r = Run(&count, 2);
  EXPECT_TRUE(r.failed);
  ASSERT_GE(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(P("KYOSOBAN/2019100002.dat")), std::string::npos) << r.messages[0];
  EXPECT_NE(r.messages[0].find("1 failure"), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.text.find("終わり"), std::string::npos);
  // Horse 2 has its block file although its item list failed: one failing file does not stop the
  // horse's other outputs.
  EXPECT_EQ(Folder(root_, "KYOSOBA").size(), 3u);
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBA.dat").size(), 3 * kRate);
  // Reads a single file instead of the folder, because the folder now holds a directory that
  // cannot be read as a file.
  EXPECT_FALSE(ReadFile("KYOSOBAN/2019100003.dat").empty());
}

TEST_F(HorseMasterTest, ACleanedFileThatCannotBeWrittenStillGivesTheOtherOutputs) {
  WriteFile("UM20200101.dat", Join({Horse('1', "2019100001"), Horse('1', "2019100002")}));
  // A directory under the output's name makes opening it fail. The other outputs below are
  // complete all the same, so they cannot have been read back from the cleaned file.
  std::filesystem::create_directory(P("UM20200101NEW.dat"));
  int32_t count = 0;
  StepResult r = Run(&count);
  EXPECT_TRUE(r.failed);
  ASSERT_GE(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(P("UM20200101NEW.dat")), std::string::npos) << r.messages[0];
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ReadFile("KETTONUM20200101.dat"), Quoted("2019100001") + Quoted("2019100002"));
  EXPECT_EQ(ReadFile("OPTION1N/KYOSOBA.dat").size(), 2 * kRate);
  EXPECT_EQ(Folder(root_, "KYOSOBA").size(), 2u);
}

// ---- The literal per-horse procedure: for each cleaned record, write the
// block file, read its items back from disk, write the item list and write
// the rate record as record r of the rate file.
void LiteralPerHorse(const std::string& root) {
  FileSystem* fs = FileSystem::Default();
  std::string cleaned;
  ASSERT_TRUE(fs->ReadFile(root + "/UM20200101NEW.dat", &cleaned).ok());
  std::unique_ptr<RecordFile> rates;
  ASSERT_TRUE(RecordFile::Open(fs, root + "/OPTION1N/KYOSOBA.dat", kRate, &rates).ok());
  std::unique_ptr<BufferedWriter> list, status;
  ASSERT_TRUE(
      BufferedWriter::Open(fs, root + "/KETTONUM20200101.dat", OpenMode::kTruncate, &list).ok());
  ASSERT_TRUE(
      BufferedWriter::Open(fs, root + "/KETTOMASSHO.dat", OpenMode::kTruncate, &status).ok());
  TextFileWriter list_writer(list.get()), status_writer(status.get());
  // Records are numbered from 1 in this procedure, as in the rate file, so record r starts at byte
  // (r - 1) * kUm.
  const size_t m = cleaned.size() / kUm;
  for (size_t r = 1; r <= m; ++r) {
    const std::string horse = cleaned.substr((r - 1) * kUm, kUm);
    // Both conditions must hold for a horse to be left out. A deregistered horse with races, or a
    // registered one without, stays in the list.
    if (!(horse.substr(21, 1) == "1" && horse.substr(1604, 3) == "000")) {
      WriteIdListLine(&list_writer, horse.substr(11, 10));
    }
  }
  for (size_t r = 1; r <= m; ++r)
    WriteHorseStatusEntry(&status_writer, cleaned.substr((r - 1) * kUm, kUm));
  ASSERT_TRUE(list->Close().ok());
  ASSERT_TRUE(status->Close().ok());
  for (size_t r = 1; r <= m; ++r) {
    const std::string horse = cleaned.substr((r - 1) * kUm, kUm);
    const std::string pedigree = horse.substr(11, 10);
    std::unique_ptr<BufferedWriter> out;
    ASSERT_TRUE(
        BufferedWriter::Open(fs, root + "/KYOSOBA/" + pedigree + ".dat", OpenMode::kTruncate, &out)
            .ok());
    TextFileWriter block(out.get());
    WriteHorseStatBlock(&block, horse);
    // The block must be closed before the reader opens it, or buffered lines could still be
    // missing from the file.
    ASSERT_TRUE(out->Close().ok());
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(fs, root + "/KYOSOBA/" + pedigree + ".dat").ok());
    StatItems t{};
    // The items come from the text on disk, not from the record. Equal results therefore also show
    // that the step's values match what a reader of the block file gets.
    ASSERT_TRUE(ReadStatItems(&reader, &t).ok());
    ASSERT_TRUE(
        BufferedWriter::Open(fs, root + "/KYOSOBAN/" + pedigree + ".dat", OpenMode::kTruncate, &out)
            .ok());
    TextFileWriter totals(out.get());
    WriteHorseStatTotals(&totals, t);
    ASSERT_TRUE(out->Close().ok());
    ASSERT_TRUE(rates->Write(static_cast<int64_t>(r), BuildHorseRateRecord(pedigree, t)).ok());
  }
  ASSERT_TRUE(rates->Close().ok());
}

TEST_F(HorseMasterTest, MatchesTheLiteralProcedureOnAnyNumberOfThreads) {
  // The fixed seed repeats the same data on each run of a build. No expected value is tied to
  // particular draws, because the expectations are computed from the same records.
  std::mt19937 rng(2106);
  std::vector<std::string> raw;
  for (int i = 0; i < 400; ++i) {
    // 400 records share at most 300 numbers, so there are at least 100 repeats for the cleaning to
    // drop.
    const std::string pedigree = "2019" + Digits(static_cast<int>(rng() % 300), 6);
    // One category in eight is '0', which is not kept; the others are. Half of the horses get a
    // race count of "000" outright and a third are deregistered, so both list outcomes occur.
    std::string h = Horse("12349012"[rng() % 8], pedigree, rng() % 3 ? "0" : "1",
                          rng() % 2 ? "000" : Digits(static_cast<int>(rng() % 40), 3),
                          static_cast<int>(rng() % 1000));
    // Some horses without runs, some with earnings of either kind.
    if (rng() % 5 == 0) {
      // All counts zero reaches the division by zero guards: the rates become "000000" and the
      // running style code "0000  ".
      for (size_t at = 1106; at < 1604; ++at) h[at] = '0';
    }
    Put(&h, 1088, Digits(static_cast<int>(rng() % 3) * 1000, 9));
    Put(&h, 1097, Digits(static_cast<int>(rng() % 2) * 777, 9));
    raw.push_back(h);
  }
  const std::string raw_bytes = Join(raw);
  const std::string first = root_;
  std::map<std::string, std::string> want_blocks, want_totals;
  std::string want_rates, want_list, want_status;
  // The value 1 must come first, since that round fills the expectations which the later rounds
  // use.
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    root_ = MakeRoot();
    WriteFile("UM20200101.dat", raw_bytes);
    int32_t count = 0;
    ASSERT_FALSE(Run(&count, threads).failed);
    if (threads == 1) {
      // The literal procedure over the cleaned file, in a directory of its own.
      const std::string literal = MakeRoot();
      // Starting from the step's own cleaned file limits this comparison to the outputs made after
      // cleaning; the cleaning rule has its own test above.
      std::filesystem::copy_file(P("UM20200101NEW.dat"), literal + "/UM20200101NEW.dat");
      LiteralPerHorse(literal);
      want_blocks = Folder(literal, "KYOSOBA");
      want_totals = Folder(literal, "KYOSOBAN");
      want_rates = ReadHostFile(literal + "/OPTION1N/KYOSOBA.dat");
      want_list = ReadHostFile(literal + "/KETTONUM20200101.dat");
      want_status = ReadHostFile(literal + "/KETTOMASSHO.dat");
      // Guards against an empty comparison, in which both sides would match without any horse
      // being written.
      ASSERT_GT(want_blocks.size(), 100u);
    }
    EXPECT_EQ(Folder(root_, "KYOSOBA"), want_blocks);
    EXPECT_EQ(Folder(root_, "KYOSOBAN"), want_totals);
    EXPECT_EQ(ReadFile("OPTION1N/KYOSOBA.dat"), want_rates);
    EXPECT_EQ(ReadFile("KETTONUM20200101.dat"), want_list);
    EXPECT_EQ(ReadFile("KETTOMASSHO.dat"), want_status);
  }
  root_ = first;
}

TEST_F(HorseMasterTest, RebuildNumberListsRewritesBothLists) {
  std::string jockeys;
  // The codes are not in ascending order, so the check below shows that the list follows the file
  // and is not sorted.
  for (const char* code : {"01001", "00666"}) {
    std::string j(4161, ' ');
    Put(&j, 0, "KS1");
    Put(&j, 11, code);
    jockeys += j;
  }
  WriteFile("KS20200101NEW.dat", jockeys);
  WriteFile("UM20200101NEW.dat", Join({Horse('1', "2019100001", "1", "000"),
                                       Horse('1', "2019100002"), Horse('1', "2019100003")}));
  // One line longer than the new list, so a leftover tail would be noticed.
  WriteFile("KISHUNUM20200101.dat", Quoted("99999") + Quoted("99998") + Quoted("99997"));
  DataDir dir(root_, FileSystem::Default());
  int yields = 0;
  StepContext ctx{&dir, [&yields] { ++yields; }};
  int32_t count = 0;
  StepResult r = RebuildNumberLists(ctx, &count);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(ReadFile("KISHUNUM20200101.dat"), Quoted("01001") + Quoted("00666"));
  EXPECT_EQ(ReadFile("KETTONUM20200101.dat"), Quoted("2019100002") + Quoted("2019100003"));
  EXPECT_EQ(yields, 1);
  // The count is that of the cleaned records, 3, although only two are listed: horse 1 is left
  // out, which is also the single yield.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(r.text, "KISHUNUM 終わり  3");
}

}  // namespace
}  // namespace orvan
