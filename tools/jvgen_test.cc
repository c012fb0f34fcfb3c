/*
 * Generates a small synthetic source folder once for the whole suite, reads it back record by
 * record, and checks names, widths, cross references and values at fixed byte offsets. The tests
 * share root_, summary_ and folder_, and treat folder "a" as read-only; those that need another
 * seed, thread count or damage rate generate into sibling folders. The last fixture test serves
 * folder "a" through FolderJVLink and expects the records that ReadFolder saw. Folder "a" also
 * holds notes.txt, which sorts last and counts as one record, so several tests have to take it
 * out.
 */
#include "tools/jvgen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "jvlink/folder_jvlink.h"
#include "jvlink/jvlink_settings.h"
#include "jvlink/record_reader.h"
#include "records/layout.h"
#include "records/record_parser.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

// Removes only the ASCII blanks that pad a field on the right. AllKatakana needs this, since it
// rejects a blank.
std::string Trim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Well-formed Shift-JIS: ASCII, half-width katakana, lead and trail pairs.
bool ValidShiftJis(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Bytes that match neither this test nor the lead ranges, such as 0x7F, 0x80, 0xA0 and other
    // control characters, fall through to the return of false.
    if (c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) continue;
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (i + 1 >= s.size()) return false;
      // The increment consumes the trail byte, so the loop goes on with the next character. A
      // trail may have an ASCII value such as 0x5C and must not be judged on its own.
      unsigned char t = static_cast<unsigned char>(s[++i]);
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) continue;
    }
    return false;
  }
  return true;
}

// Every UTF-8 character of s is full-width katakana.
bool AllKatakana(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c != 0xE3 || i + 2 >= utf8.size()) return false;
    // The masks also undo the sign extension of a signed char. Example: E3 82 A2 gives 0x3000 |
    // 0x80 | 0x22 = U+30A2.
    uint32_t cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
    if (cp < 0x30A0 || cp > 0x30FF) return false;
    i += 3;
  }
  // An empty name fails, so a blank field cannot pass as katakana.
  return !utf8.empty();
}

// True when at least one character is a kanji. The scan steps by single bytes, which works because
// UTF-8 continuation bytes lie in 0x80 to 0xBF and cannot be taken for a lead byte E4 to E9.
bool HasKanji(const std::string& utf8) {
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xE4 && c <= 0xE9) return true;  // U+4000..U+9FFF
  }
  return false;
}

// The folder's records in file-name order, and which file each came from.
struct Folder {
  std::vector<std::string> files;
  std::vector<std::string> records;
  // Runs parallel to records: file_of[i] is the index in files of the file that held records[i].
  std::vector<size_t> file_of;
};

Folder ReadFolder(const fs::path& dir) {
  Folder f;
  for (const auto& e : fs::directory_iterator(dir)) f.files.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order. Sorting makes two folders comparable and puts the
  // records in the order the serving test expects.
  std::sort(f.files.begin(), f.files.end());
  for (size_t k = 0; k < f.files.size(); ++k) {
    RecordReader reader;
    EXPECT_TRUE(reader.Open(FileSystem::Default(), (dir / f.files[k]).string()).ok());
    for (;;) {
      std::string_view rec;
      bool got = false;
      EXPECT_TRUE(reader.Next(&rec, &got).ok());
      if (!got) break;
      // The record is copied out of the reader's view before the next call to Next.
      f.records.emplace_back(rec);
      f.file_of.push_back(k);
    }
  }
  return f;
}

// Offsets count bytes from 0. A record too short for the field gives an empty string, where substr
// alone could throw or return a shortened value; an empty string then fails the set lookups.
std::string Field(const std::string& rec, size_t offset, size_t width) {
  return rec.size() >= offset + width ? rec.substr(offset, width) : std::string();
}

class JvGenTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so generation and reading are paid for once.
  // The members are pointers because they are filled here and released in TearDownTestSuite.
  static void SetUpTestSuite() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/jvgen_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = new fs::path(tmpl);
    fs::create_directories(*root_ / "a");
    // A leftover of an earlier run must go; a file of no data kind stays.
    std::ofstream(*root_ / "a" / "RACE99991231.jvd") << "RA old\r\n";
    std::ofstream(*root_ / "a" / "notes.txt") << "mine\n";
    // The damage rate is 0, so the tests on this folder may demand exact widths and valid text of
    // every generated record.
    JvGenOptions o = Options(*root_ / "a", 7, 0);
    ASSERT_TRUE(GenerateJVData(o, FileSystem::Default(), summary_ = new JvGenSummary).ok());
    folder_ = new Folder(ReadFolder(*root_ / "a"));
  }
  static void TearDownTestSuite() {
    // The folder has to be removed before root_ is deleted, since its path is read from there.
    fs::remove_all(*root_);
    delete folder_;
    delete summary_;
    delete root_;
  }

  static JvGenOptions Options(const fs::path& out, uint64_t seed, double damage) {
    JvGenOptions o;
    // EXPECT is used because the ASSERT macros return without a value and would not compile in a
    // function that returns options.
    EXPECT_TRUE(JvGenScale::FromName("small", &o.scale));
    o.seed = seed;
    o.damage_rate = damage;
    o.out_dir = out.string();
    return o;
  }

  // Records of one type id.
  static std::vector<const std::string*> OfType(std::string_view type) {
    std::vector<const std::string*> out;
    for (const std::string& r : folder_->records) {
      // Compares the two-letter type id at the start. The pointers lead into folder_->records and
      // stay valid as long as that vector is left unchanged.
      if (r.compare(0, 2, type) == 0) out.push_back(&r);
    }
    return out;
  }

  static fs::path* root_;
  static JvGenSummary* summary_;
  static Folder* folder_;
};

fs::path* JvGenTest::root_ = nullptr;
JvGenSummary* JvGenTest::summary_ = nullptr;
Folder* JvGenTest::folder_ = nullptr;

TEST_F(JvGenTest, FilesAreNamedByKindAndHoldWellFormedRecords) {
  EXPECT_FALSE(fs::exists(*root_ / "a" / "RACE99991231.jvd"));
  EXPECT_TRUE(fs::exists(*root_ / "a" / "notes.txt"));
  std::set<std::string> kinds;
  for (const std::string& name : folder_->files) {
    if (name == "notes.txt") continue;
    kinds.insert(name.substr(0, 4));
    EXPECT_EQ(name.substr(name.size() - 4), ".jvd") << name;
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"BLDN", "DIFN", "HOSN", "RACE", "SLOP", "TOKU", "YSCH"}));

  std::map<std::string, int64_t> counted;
  for (size_t i = 0; i < folder_->records.size(); ++i) {
    const std::string& rec = folder_->records[i];
    if (folder_->files[folder_->file_of[i]] == "notes.txt") continue;
    // 13 bytes are the type id (2), the data category (1), the make date (8) and CR LF (2). The
    // assertion also protects the substr calls below, which would throw or wrap on a shorter
    // record.
    ASSERT_GE(rec.size(), 13u);
    EXPECT_EQ(rec.substr(rec.size() - 2), "\r\n");
    EXPECT_TRUE(ValidShiftJis(rec)) << rec;
    ++counted[rec.substr(0, 2)];
    const RecordLayout* layout = FindLayout(rec.substr(0, 2));
    // Types without a layout get only the checks above. The dropped types are expected among them,
    // so their presence is checked by count further down.
    if (layout == nullptr) continue;
    // Every stored type at its received width; it parses and builds.
    ASSERT_EQ(static_cast<int32_t>(rec.size()), layout->received_length) << rec.substr(0, 2);
    std::vector<std::string_view> fields(layout->fields.size());
    ParseFields(*layout, rec, fields.data());
    // The cut widths must add up to the whole record, so the layout leaves no byte uncovered and
    // counts none twice.
    size_t sum = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
      EXPECT_EQ(fields[k].size(), static_cast<size_t>(layout->fields[k].cut_width));
      sum += fields[k].size();
    }
    EXPECT_EQ(sum, rec.size());
    std::string stored(static_cast<size_t>(layout->stored_length), '\0');
    BuildStoredRecord(*layout, fields.data(), stored.data());
    // With equal lengths, parsing and building must give back the same bytes. Where the stored
    // form differs in length, only its line end is checked.
    if (layout->stored_length == layout->received_length) {
      EXPECT_EQ(stored, rec);
    }
    EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
  }
  // This comparison has to come before the loops below: counted[type] inserts a zero entry for a
  // missing type, and the maps would then differ for that reason alone.
  EXPECT_EQ(counted, summary_->records);
  for (const char* type : {"RA", "SE", "UM", "HN", "SK", "KS", "CH", "BR", "BN", "HS"}) {
    EXPECT_GT(counted[type], 0) << type;
  }
  // Types the download drops are there too.
  for (const char* type : {"TK", "HR", "RC", "BT", "HC", "YS"}) EXPECT_GT(counted[type], 0) << type;
  EXPECT_EQ(summary_->damaged, 0);
  EXPECT_GT(folder_->records.size(), 2000u);
}

TEST_F(JvGenTest, EveryReferenceLeadsToARecord) {
  // The keys of every referenced entity are collected first, since records refer to types that may
  // stand in later files.
  std::set<std::string> races, horses, breeding, jockeys, trainers, breeders, owners;
  std::map<std::string, std::string> dam_of, sire_of;  // of breeding horses
  for (const std::string* r : OfType("RA")) races.insert(Field(*r, 11, 16));
  for (const std::string* r : OfType("UM")) horses.insert(Field(*r, 11, 10));
  for (const std::string* r : OfType("HN")) {
    breeding.insert(Field(*r, 11, 10));
    // A breeding horse may have several records; the last one read decides its parents here.
    sire_of[Field(*r, 11, 10)] = Field(*r, 229, 10);
    dam_of[Field(*r, 11, 10)] = Field(*r, 239, 10);
  }
  for (const std::string* r : OfType("KS")) jockeys.insert(Field(*r, 11, 5));
  for (const std::string* r : OfType("CH")) trainers.insert(Field(*r, 11, 5));
  for (const std::string* r : OfType("BR")) breeders.insert(Field(*r, 11, 8));
  for (const std::string* r : OfType("BN")) owners.insert(Field(*r, 11, 6));

  for (const std::string* r : OfType("SE")) {
    EXPECT_TRUE(races.count(Field(*r, 11, 16))) << "race of " << Field(*r, 11, 16);
    EXPECT_TRUE(horses.count(Field(*r, 30, 10))) << "horse " << Field(*r, 30, 10);
    EXPECT_TRUE(jockeys.count(Field(*r, 296, 5))) << "jockey " << Field(*r, 296, 5);
    EXPECT_TRUE(trainers.count(Field(*r, 85, 5)));
    EXPECT_TRUE(owners.count(Field(*r, 98, 6)));
  }
  std::map<std::string, std::string> horse_dam, horse_sire;
  for (const std::string* r : OfType("UM")) {
    const std::string id = Field(*r, 11, 10);
    // All 14 ancestors, and the dam's female line to the twelfth dam.
    for (int e = 0; e < 14; ++e) {
      // The ancestor entries are 46 bytes apart, each starting with the ten-digit number. Entry 0
      // (204) is the sire, entry 1 (250) the dam and entry 5 (434) the second dam.
      EXPECT_TRUE(breeding.count(Field(*r, 204 + 46 * e, 10))) << id << " ancestor " << e;
    }
    EXPECT_EQ(Field(*r, 204 + 46 * 5, 10), dam_of[Field(*r, 250, 10)]);  // second dam
    std::string dam = Field(*r, 250, 10);
    for (int level = 1; level <= 12; ++level) {
      // Level 1 is the dam itself. Stopping here keeps dam_of[dam] from adding an empty entry for
      // an unknown number. The number fetched after level 12 is not checked, so the line may end
      // there.
      ASSERT_TRUE(breeding.count(dam)) << id << " dam level " << level;
      dam = dam_of[dam];
    }
    EXPECT_TRUE(trainers.count(Field(*r, 849, 5)));
    EXPECT_TRUE(breeders.count(Field(*r, 882, 8)));
    EXPECT_TRUE(owners.count(Field(*r, 982, 6)));
    horse_sire[id] = Field(*r, 204, 10);
    horse_dam[id] = Field(*r, 250, 10);
  }
  // Every horse is a progeny record of its dam, with the same sire.
  std::set<std::string> progeny_of_dam;
  for (const std::string* r : OfType("SK")) {
    // Progeny, dam and sire numbers are joined into one key. Each is ten bytes wide, so two
    // different triples cannot give the same string.
    progeny_of_dam.insert(Field(*r, 11, 10) + Field(*r, 76, 10) + Field(*r, 66, 10));
    for (int e = 0; e < 14; ++e) EXPECT_TRUE(breeding.count(Field(*r, 66 + 10 * e, 10)));
    EXPECT_TRUE(breeders.count(Field(*r, 38, 8)));
  }
  for (const auto& [id, dam] : horse_dam) {
    EXPECT_TRUE(progeny_of_dam.count(id + dam + horse_sire[id])) << id;
  }
  // Breeding horses' parents are breeding horses, or unknown.
  int blank = 0, zeros = 0;
  for (const auto& [number, dam] : dam_of) {
    // sire_of and dam_of were filled from the same records, so this lookup finds its key.
    for (const std::string& parent : {dam, sire_of[number]}) {
      if (parent == std::string(10, ' ')) {
        ++blank;
      } else if (parent == std::string(10, '0')) {
        ++zeros;
      } else {
        EXPECT_TRUE(breeding.count(parent)) << number;
      }
    }
  }
  // Unknown parents come in two forms, ten blanks and ten zeros, and both must occur so that code
  // reading the records meets each.
  EXPECT_GT(blank, 0);
  EXPECT_GT(zeros, 0);
  // Market sales name real horses and their parents.
  for (const std::string* r : OfType("HS")) {
    const std::string id = Field(*r, 11, 10);
    ASSERT_TRUE(horses.count(id)) << id;
    EXPECT_EQ(Field(*r, 21, 10), horse_sire[id]);
    EXPECT_EQ(Field(*r, 31, 10), horse_dam[id]);
  }
}

TEST_F(JvGenTest, WhatTheCleaningStepsMustHandle) {
  // Several versions of each race, data categories "1" to "7", "A", "B",
  // "0" and "9".
  std::map<std::string, std::set<char>> race_versions;
  std::set<char> categories;
  for (const std::string* r : OfType("RA")) {
    // The sets hold data categories, so a race needs three different ones below; a repeated record
    // with the same category does not count.
    race_versions[Field(*r, 11, 16)].insert((*r)[2]);
    categories.insert((*r)[2]);
  }
  for (char c : std::string("1234567AB09")) EXPECT_TRUE(categories.count(c)) << c;
  for (const auto& [key, versions] : race_versions) EXPECT_GE(versions.size(), 3u) << key;
  std::set<char> runner_categories;
  for (const std::string* r : OfType("SE")) runner_categories.insert((*r)[2]);
  EXPECT_EQ(runner_categories, categories);

  // Masters repeated with other make dates and categories.
  for (const char* type : {"UM", "HN", "SK", "KS", "CH", "BR", "BN"}) {
    // The length of the code at offset 11 differs by type. Too wide a cut would take in bytes of
    // the next field and could split one entity into several.
    const size_t code_width = std::string_view(type) == "KS" || std::string_view(type) == "CH" ? 5
                              : std::string_view(type) == "BR"                                 ? 8
                              : std::string_view(type) == "BN"                                 ? 6
                                                                                               : 10;
    std::map<std::string, std::set<std::string>> dates;
    std::set<char> cats;
    for (const std::string* r : OfType(type)) {
      dates[Field(*r, 11, code_width)].insert(Field(*r, 3, 8));
      cats.insert((*r)[2]);
    }
    size_t repeated = 0;
    // Counts the codes that appear under at least two make dates; the comparison adds 0 or 1.
    for (const auto& [code, d] : dates) repeated += d.size() > 1;
    EXPECT_GT(repeated, 0u) << type;
    EXPECT_GT(cats.size(), 1u) << type;
  }
  // Breeders sharing the first six code characters.
  std::map<std::string, std::set<std::string>> by_six;
  // Groups the eight-character codes by their first six. A group with two members has codes that
  // differ only in the last two characters.
  for (const std::string* r : OfType("BR")) by_six[Field(*r, 11, 6)].insert(Field(*r, 11, 8));
  size_t shared = 0;
  for (const auto& [six, codes] : by_six) shared += codes.size() > 1;
  EXPECT_GT(shared, 0u);

  // Deregistered horses, some without a race; horses that ran.
  int deregistered = 0, without_race = 0, ran = 0;
  for (const std::string* r : OfType("UM")) {
    if ((*r)[21] == '1') {
      ++deregistered;
      // Three digits of "000" at 1604 mean that the horse has not run. These are counts of
      // records, so a horse with several versions is counted several times.
      without_race += Field(*r, 1604, 3) == "000";
    }
    ran += Field(*r, 1604, 3) != "000";
  }
  EXPECT_GT(deregistered, 0);
  EXPECT_GT(without_race, 0);
  EXPECT_GT(ran, 0);
}

TEST_F(JvGenTest, NamesAndValuesLookReal) {
  for (const std::string* r : OfType("UM")) {
    // The raw field is padded with blanks and converted from Shift-JIS, so it is trimmed before
    // the check.
    EXPECT_TRUE(AllKatakana(Cp932ToUtf8(Trim(Field(*r, 46, 36)))))
        << Cp932ToUtf8(Field(*r, 46, 36));
  }
  for (const std::string* r : OfType("KS")) EXPECT_TRUE(HasKanji(Cp932ToUtf8(Field(*r, 41, 34))));
  for (const std::string* r : OfType("CH")) EXPECT_TRUE(HasKanji(Cp932ToUtf8(Field(*r, 41, 34))));
  for (const std::string* r : OfType("UM")) EXPECT_TRUE(HasKanji(Cp932ToUtf8(Field(*r, 962, 20))));

  std::set<int> surfaces;
  for (const std::string* r : OfType("RA")) {
    // stoi reads decimal, so "08" gives 8. A field that is not a number throws and fails the test.
    const int course = std::stoi(Field(*r, 19, 2));
    EXPECT_GE(course, 1);
    EXPECT_LE(course, 10);
    const int track = std::stoi(Field(*r, 705, 2));
    const int distance = std::stoi(Field(*r, 697, 4));
    // Track codes 10 to 22 are turf, 23 to 29 dirt, and anything else must be 51 to 59,
    // steeplechase. Each surface has its own distance limits, and the set at the end proves that
    // all three branches were reached.
    if (track >= 10 && track <= 22) {
      surfaces.insert(0);
      EXPECT_GE(distance, 1000);
      EXPECT_LE(distance, 3600);
    } else if (track >= 23 && track <= 29) {
      surfaces.insert(1);
      EXPECT_LE(distance, 2400);
    } else {
      EXPECT_GE(track, 51);
      EXPECT_LE(track, 59);
      EXPECT_GE(distance, 2750);
      surfaces.insert(2);
    }
  }
  EXPECT_EQ(surfaces, (std::set<int>{0, 1, 2}));
  int winners = 0;
  for (const std::string* r : OfType("SE")) {
    // Only winners in records of data category "7" are examined; the positive limits below are not
    // demanded of other runners or versions.
    if ((*r)[2] != '7' || Field(*r, 334, 2) != "01") continue;
    ++winners;
    // The digits are compared as a plain number: "1335" stands for 1:33.5 and is read as 1335, so
    // this is only a rough lower limit.
    EXPECT_GT(std::stoi(Field(*r, 338, 4)), 50);   // run time m:ss.t
    EXPECT_GT(std::stoi(Field(*r, 359, 4)), 10);   // odds
    EXPECT_GT(std::stoi(Field(*r, 324, 3)), 380);  // body weight
    EXPECT_GT(std::stoi(Field(*r, 365, 8)), 0);    // prize
    EXPECT_GE(std::stoi(Field(*r, 288, 3)), 500);  // weight carried
  }
  // Without this count the loop could pass by finding no winner at all.
  EXPECT_GT(winners, 10);
}

TEST_F(JvGenTest, SameSeedSameBytesOtherSeedOtherBytes) {
  auto generate = [](const fs::path& out, uint64_t seed, int threads) {
    fs::create_directories(out);
    JvGenOptions o = Options(out, seed, 0);
    o.threads = threads;
    JvGenSummary s;
    EXPECT_TRUE(GenerateJVData(o, FileSystem::Default(), &s).ok());
  };
  // Folder "b" repeats the seed of "a" on a single thread, so equality also shows that the thread
  // count has no effect. Folder "c" changes the seed.
  generate(*root_ / "b", 7, 1);
  generate(*root_ / "c", 8, 3);
  Folder b = ReadFolder(*root_ / "b");
  Folder c = ReadFolder(*root_ / "c");
  // Works on a copy, because the entries removed below must stay in the shared folder_ for the
  // other tests.
  Folder a = *folder_;
  // Folder a holds one more file (notes.txt).
  a.files.erase(std::find(a.files.begin(), a.files.end(), "notes.txt"));
  // notes.txt sorts last, as lowercase letters follow the uppercase kinds in byte order, and its
  // single line is the last record. file_of is left as it was and is not compared.
  a.records.pop_back();
  EXPECT_EQ(a.files, b.files);
  // EXPECT_TRUE on the comparison keeps a failure from printing thousands of records.
  EXPECT_TRUE(a.records == b.records);
  EXPECT_FALSE(a.records == c.records);
}

TEST_F(JvGenTest, DamagedRecordsAtTheRateAsked) {
  const fs::path out = *root_ / "d";
  fs::create_directories(out);
  JvGenSummary s;
  ASSERT_TRUE(GenerateJVData(Options(out, 7, 0.05), FileSystem::Default(), &s).ok());
  Folder d = ReadFolder(out);
  int short_ones = 0, long_ones = 0, bad_bytes = 0;
  for (const std::string& r : d.records) {
    const RecordLayout* layout = FindLayout(r.substr(0, 2));
    if (layout == nullptr) continue;
    // Damage must leave the line end in place, so the next record still starts where it should.
    EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
    short_ones += static_cast<int32_t>(r.size()) < layout->received_length;
    long_ones += static_cast<int32_t>(r.size()) > layout->received_length;
    // Only records of the right length count here, which keeps this kind of damage apart from a
    // cut that happens to split a two-byte character.
    bad_bytes += static_cast<int32_t>(r.size()) == layout->received_length && !ValidShiftJis(r);
  }
  EXPECT_GT(short_ones, 0);
  EXPECT_GT(long_ones, 0);
  EXPECT_GT(bad_bytes, 0);
  const int64_t total = static_cast<int64_t>(d.records.size());
  // The band is 2.5 % to about 8.3 % of all records, around the 5 % asked for; the damage is drawn
  // at random, so the exact share is not fixed.
  EXPECT_GT(s.damaged, total / 40);
  EXPECT_LT(s.damaged, total / 12);
  EXPECT_EQ(s.records, summary_->records);  // the same records, some damaged

  JvGenOptions bad = Options(out, 7, 1.5);
  // A rate of 1.5 is no share of the records and must be refused. The next call shows that a
  // missing output folder is an error and is not created.
  EXPECT_FALSE(GenerateJVData(bad, FileSystem::Default(), &s).ok());
  EXPECT_FALSE(GenerateJVData(Options(*root_ / "missing", 7, 0), FileSystem::Default(), &s).ok());
}

TEST_F(JvGenTest, TheComponentServesEveryRecordInOrder) {
  // The component takes its source folder from this variable, so it is set before the link is
  // made. The cache and config folders lie under root_ and go with it at the end.
  setenv(kJVLinkSourceDirEnv, (*root_ / "a").c_str(), 1);
  FolderJVLinkOptions o;
  o.cache_dir = (*root_ / "cache").string();
  o.config_dir = (*root_ / "config").string();
  FolderJVLink link(o);
  ASSERT_EQ(link.JVInit("UNKNOWN"), 0);
  int32_t reads = 0, downloads = 0;
  std::string stamp;
  ASSERT_EQ(
      link.JVOpen("TOKURACEDIFNBLDNSLOPYSCHHOSN", "20200101000000", 3, &reads, &downloads, &stamp),
      0);
  EXPECT_EQ(reads, static_cast<int32_t>(folder_->files.size() - 1));  // not notes.txt
  std::vector<std::string> served;
  std::string buffer, file;
  for (;;) {
    // The size is passed by pointer, so it is set again before every read.
    int32_t size = kJVReadBufferSize;
    int32_t r = link.JVRead(&buffer, &size, &file);
    // A file switch is a negative code that carries no record, so it is handled before the check
    // for errors. Zero ends the loop.
    if (r == kJVReadFileSwitch) continue;
    ASSERT_GE(r, 0);
    if (r == 0) break;
    served.push_back(buffer);
  }
  std::vector<std::string> expected = folder_->records;
  expected.pop_back();  // notes.txt sorts last
  // The expected order is that of the sorted file names, from BLDN on, although the request names
  // TOKU first.
  EXPECT_TRUE(served == expected);
  unsetenv(kJVLinkSourceDirEnv);
}

TEST(JvGenScaleTest, MultiplesOfTheFullVolume) {
  JvGenScale full, four;
  ASSERT_TRUE(JvGenScale::FromName("full", &full));
  ASSERT_TRUE(JvGenScale::FromName("4x", &four));
  EXPECT_EQ(four.races, 4 * full.races);
  EXPECT_EQ(four.horses, 4 * full.horses);
  EXPECT_EQ(four.market_sales, 4 * full.market_sales);
  JvGenScale one;
  ASSERT_TRUE(JvGenScale::FromName("1x", &one));
  EXPECT_EQ(one.horses, full.horses);
  // Refused are a missing, zero, negative or fractional factor, a factor of 65, a missing or
  // uppercase suffix, and an unknown word.
  for (const char* bad : {"x", "0x", "65x", "4", "-2x", "2.5x", "4X", "large"}) {
    JvGenScale s;
    EXPECT_FALSE(JvGenScale::FromName(bad, &s)) << bad;
  }
}

}  // namespace
}  // namespace orvan
