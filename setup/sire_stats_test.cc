/*
 * Runs the sire step on small hand-built progeny and horse master files and checks the lists,
 * per-sire files, sums and records it leaves. The progeny file decides which sires are listed,
 * while the horse master decides under which sire a horse is filed, so a sire can be listed
 * without horses or have horses without being listed. BlockText makes the expected per-sire text
 * through WriteHorseStatBlock, so comparisons with it test where blocks go, not what a block says.
 */
#include "setup/sire_stats.h"

#include <gtest/gtest.h>

#include "common/buffered_writer.h"
#include "common/text_file.h"
#include "setup/family_stats_testing.h"

namespace orvan {
namespace {

using testing_family::FamilyDir;
using testing_family::Horse;
using testing_family::HorseRecord;

// The HorseStatBlock text of one horse, as the horse master step writes it.
std::string BlockText(const Horse& h) {
  FamilyDir scratch;
  const std::string path = scratch.root() + "/block.txt";
  std::unique_ptr<BufferedWriter> out;
  EXPECT_TRUE(BufferedWriter::Open(FileSystem::Default(), path, OpenMode::kTruncate, &out).ok());
  TextFileWriter w(out.get());
  WriteHorseStatBlock(&w, HorseRecord(h));
  // The writer buffers, so the file is read back only after Close has succeeded.
  EXPECT_TRUE(out->Close().ok());
  return scratch.Read("block.txt");
}

StepResult RunStep(const FamilyDir& d, int32_t* count) {
  DataDir dir = d.dir();
  return SireStatsStep(StepContext{&dir, {}}, count);
}

class SireStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.WriteProgeny({
        {"1", "H000000003", "S000000002", "D000000002", "G000000001"},
        {"9", "H000000001", "S000000001", "D000000003", "G000000001"},
        {"1", "H000000002", "S000000003", "D000000001", "G000000001"},  // no horses
        {"2", "H000000003", "S000000002", "D000000002", "G000000001"},
    });
    d_.WriteHorses(kHorses);
  }

  // S000000001 gets two horses, S000000002 one and the listed S000000003 none; S000000009 occurs
  // only here, not in the progeny file.
  const std::vector<Horse> kHorses = {
      {"H000000001", "S000000001", "G000000001", 1},
      {"H000000002", "S000000002", "G000000001", 2},
      {"H000000003", "S000000001", "G000000001", 3},
      {"H000000004", "S000000009", "G000000001", 4},  // sire not listed
  };
  FamilyDir d_;
};

TEST_F(SireStatsTest, ListsEveryDamAndSireOfTheRawFileAndFilesEveryHorse) {
  int32_t count = -1;
  StepResult r = RunStep(d_, &count);
  EXPECT_FALSE(r.failed);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.text, "SK 終わり  4");
  // The same text spelled as UTF-8 bytes, so the check does not depend on how the literal above
  // was encoded.
  EXPECT_EQ(r.text, "SK \xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A  4");
  EXPECT_EQ(count, 4);  // the horse master's count, not the progeny file's

  // Every category, duplicates once, ascending.
  EXPECT_EQ(d_.Read("HAHAHANNUM20200101.dat"),
            "\"D000000001\"\r\n\"D000000002\"\r\n\"D000000003\"\r\n");
  EXPECT_EQ(d_.Read("TITIHANNUM20200101.dat"),
            "\"S000000001\"\r\n\"S000000002\"\r\n\"S000000003\"\r\n");
  // One progeny record per horse id whose first record in sorted order is of
  // category 1 or 2: not H000000001 (category 9).
  std::string cleaned = d_.Read("SK20200101NEW.dat");
  // H000000003 has two records, of categories 1 and 2, and keeps one; with H000000002 that makes
  // two.
  ASSERT_EQ(cleaned.size(), 2u * kProgenyRecordLength);
  EXPECT_EQ(cleaned.substr(11, 10), "H000000002");
  EXPECT_EQ(cleaned.substr(kProgenyRecordLength + 11, 10), "H000000003");

  // The progeny file gives H000000003 the sire S000000002, but the horse master says S000000001,
  // and that is where its block goes. Blocks follow horse master order.
  EXPECT_EQ(d_.Read("SHUBOBA/S000000001.dat"), BlockText(kHorses[0]) + BlockText(kHorses[2]));
  EXPECT_EQ(d_.Read("SHUBOBA/S000000002.dat"), BlockText(kHorses[1]));
  EXPECT_EQ(d_.Read("SHUBOBA/S000000009.dat"), BlockText(kHorses[3]));
  EXPECT_EQ(d_.Read("OPTION1N/STALLION.dat").size(), 3 * kStallionRecordLength);
}

TEST_F(SireStatsTest, ASireWithoutHorsesGetsZeros) {
  int32_t count = 0;
  RunStep(d_, &count);
  EXPECT_EQ(d_.Read("SHUBOBA/S000000003.dat"), "");
  std::string zeros;
  for (int k = 0; k < kStatItemCount; ++k) zeros += "0\r\n";
  EXPECT_EQ(d_.Read("SHUBOBAN/S000000003.dat"), zeros);
  // The expected record adds up to the full length: 10 for the number, 6 x 6 = 36, 4 x 9 = 36, 52
  // x 6 = 312, then 4 digits, 2 blanks and CR LF, 402 bytes in all.
  std::string want = "S000000003";
  for (int i = 0; i < 6; ++i) want += "000000";
  for (int i = 0; i < 4; ++i) want += "000000000";
  for (int i = 0; i < 25 + 2 + 25; ++i) want += "000000";
  want += "0000  \r\n";
  // S000000003 is the third line of the sire list, so its record starts after two others.
  EXPECT_EQ(d_.Read("OPTION1N/STALLION.dat").substr(2 * kStallionRecordLength), want);
}

TEST_F(SireStatsTest, AnUnlistedSiresFileGrowsWithEveryRunAndAListedOneDoesNot) {
  // Both files start with old text. The listed sire's file is begun anew by each run; the unlisted
  // one is only appended to, so two runs leave the old line and two blocks.
  d_.Write("SHUBOBA/S000000009.dat", "\"old\"\r\n");
  d_.Write("SHUBOBA/S000000002.dat", "\"old\"\r\n");
  int32_t count = 0;
  for (int run = 1; run <= 2; ++run) RunStep(d_, &count);
  std::string block = BlockText(kHorses[3]);
  EXPECT_EQ(d_.Read("SHUBOBA/S000000009.dat"), "\"old\"\r\n" + block + block);
  EXPECT_EQ(d_.Read("SHUBOBA/S000000002.dat"), BlockText(kHorses[1]));
  // It enters no sums and no record.
  EXPECT_FALSE(d_.Exists("SHUBOBAN/S000000009.dat"));
  EXPECT_EQ(d_.Read("OPTION1N/STALLION.dat").size(), 3 * kStallionRecordLength);
}

TEST_F(SireStatsTest, SumsAre64BitAndAmountsKeepTheirLastNineDigits) {
  std::string all;
  for (const char* id : {"H000000001", "H000000002", "H000000003"}) {
    std::string h = HorseRecord({id, "S000000001", "G000000001", 1});
    // Nine digits replace nine, so the fields behind them keep their offsets.
    h.replace(1088, 9, "999999999");  // earned prize, flat
    all += h;
  }
  d_.Write("UM20200101NEW.dat", all);
  int32_t count = 0;
  RunStep(d_, &count);
  std::string totals = d_.Read("SHUBOBAN/S000000001.dat");
  // 3 x 999999999 = 2999999997, beyond the signed 32-bit maximum of 2147483647. The line breaks in
  // the pattern make it match a whole line, not part of a longer number.
  EXPECT_NE(totals.find("\r\n2999999997\r\n"), std::string::npos);
  std::string rec = d_.Read("OPTION1N/STALLION.dat").substr(0, kStallionRecordLength);
  // The amounts start at 10 + 36 = 46, so 64 is the third; its nine digits drop the leading 2 of
  // the sum.
  EXPECT_EQ(rec.substr(64, 9), "999999997");
  EXPECT_EQ(rec.substr(22, 6), "000003");  // three horses with flat earnings
}

TEST_F(SireStatsTest, EmptyProgenyFileLeavesNoRecordFile) {
  d_.Write("SK20200101.dat", "");
  d_.Write("OPTION1N/STALLION.dat", std::string(kStallionRecordLength, 'x'));
  int32_t count = 0;
  StepResult r = RunStep(d_, &count);
  EXPECT_EQ(r.text, "SK 終わり  4");
  EXPECT_EQ(d_.Read("SK20200101NEW.dat"), "");
  EXPECT_EQ(d_.Read("TITIHANNUM20200101.dat"), "");
  EXPECT_EQ(d_.Read("HAHAHANNUM20200101.dat"), "");
  // A record left by an earlier run must not survive when no sire is listed.
  EXPECT_FALSE(d_.Exists("OPTION1N/STALLION.dat"));
  // The horses are still filed under their (now unlisted) sires.
  EXPECT_EQ(d_.Read("SHUBOBA/S000000002.dat"), BlockText(kHorses[1]));
}

TEST(SireStatsMissingInputsTest, MissingFilesAreCreatedEmptyAndCountZero) {
  FamilyDir d;
  DataDir dir = d.dir();
  // Starts at 7 so that the zero below can only come from the step.
  int32_t count = 7;
  StepResult r = SireStatsStep(StepContext{&dir, {}}, &count);
  EXPECT_EQ(r.text, "SK 終わり  0");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(d.Read("SK20200101.dat"), "");
  EXPECT_EQ(d.Read("UM20200101NEW.dat"), "");
  EXPECT_EQ(d.Read("SK20200101NEW.dat"), "");
}

}  // namespace
}  // namespace orvan
