// Test fixtures of the expanded-history steps: a data directory with its
// folders, and the source records built field by field (blanks, then the
// fields set; CR LF at the end as stored).
#ifndef ORVAN_HISTORY_TESTING_HISTORY_FIXTURE_H_
#define ORVAN_HISTORY_TESTING_HISTORY_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/file_system.h"
#include "common/testing/temp_dir.h"
#include "history/expanded_run_record.h"
#include "records/layout.h"

namespace orvan {
namespace testing_history {

// A record of n bytes: blanks, CR LF at the end.
inline std::string Blank(size_t n) {
  std::string r(n, ' ');
  r.replace(n - 2, 2, "\r\n");
  return r;
}

inline void SetAt(std::string* r, size_t offset, std::string_view text) {
  ASSERT_LE(offset + text.size(), r->size()) << "field at " << offset;
  r->replace(offset, text.size(), text);
}

// Every byte from a pattern: byte i of a record with seed s is one of 94
// printable characters, all different within any 94 consecutive bytes, so a
// copy from a wrong offset shows. CR LF at the end as stored.
inline std::string Patterned(size_t n, int seed) {
  std::string r(n, ' ');
  for (size_t i = 0; i < n; ++i) r[i] = static_cast<char>(33 + (i * 31 + size_t(seed) * 7) % 94);
  r.replace(n - 2, 2, "\r\n");
  return r;
}

// A run: date "yyyymmdd", course, race number, pedigree number, jockey.
inline std::string RunRecord(std::string_view date, std::string_view course, std::string_view race,
                             std::string_view pedigree, std::string_view jockey = "00001") {
  std::string r = Blank(kRaceRunnerRecordLength);
  SetAt(&r, 0, "SE7");
  SetAt(&r, 3, "20240101");
  SetAt(&r, 11, date);
  SetAt(&r, 19, course);
  SetAt(&r, 21, "0102");  // meeting and day
  SetAt(&r, 25, race);
  SetAt(&r, 30, pedigree);
  SetAt(&r, 296, jockey);
  return r;
}

// A race: date, course, race number, weekday code, distance, track code.
inline std::string RaceRecord(std::string_view date, std::string_view course, std::string_view race,
                              std::string_view weekday = "1", std::string_view distance = "1600",
                              std::string_view track = "11") {
  std::string r = Blank(kRaceDetailRecordLength);
  SetAt(&r, 0, "RA7");
  SetAt(&r, 11, date);
  SetAt(&r, 19, course);
  SetAt(&r, 21, "0102");
  SetAt(&r, 25, race);
  SetAt(&r, 27, weekday);
  SetAt(&r, 697, distance);
  SetAt(&r, 705, track);
  return r;
}

// A horse master record: pedigree number, birth date, dam, and the other
// five ancestors of the slots (sire, second dam, sire's sire, third dam,
// sire's dam; empty ones left blank).
struct HorseSpec {
  // Defaults for every member, so that a designated initializer names only
  // what a test sets.
  std::string pedigree{};
  std::string birth_date = "20180401";
  std::string dam{};
  std::string sire{}, second_dam{}, sires_sire{}, third_dam{}, sires_dam{};
  std::string breeder = "BR000001";
  std::string birthplace = "PLACE";
  std::string region = "REGION";
};
inline std::string HorseRecord(const HorseSpec& h) {
  std::string r = Blank(kHorseMasterRecordLength);
  SetAt(&r, 0, "UM1");
  SetAt(&r, 11, h.pedigree);
  SetAt(&r, 38, h.birth_date);
  SetAt(&r, 204, h.sire);
  SetAt(&r, 250, h.dam);
  SetAt(&r, 296, h.sires_sire);
  SetAt(&r, 342, h.sires_dam);
  SetAt(&r, 434, h.second_dam);
  SetAt(&r, 802, h.third_dam);
  SetAt(&r, 862, h.region);
  SetAt(&r, 882, h.breeder);
  SetAt(&r, 962, h.birthplace);
  return r;
}

inline std::string BreedingRecord(std::string_view number, std::string_view year,
                                  std::string_view place) {
  std::string r = Blank(kBreedingHorseRecordLength);
  SetAt(&r, 0, "HN1");
  SetAt(&r, 11, number);
  SetAt(&r, 196, year);
  SetAt(&r, 209, place);
  return r;
}

inline std::string JockeyRecord(std::string_view code, std::string_view birth_date = "19900101") {
  std::string r = Blank(kJockeyMasterRecordLength);
  SetAt(&r, 0, "KS1");
  SetAt(&r, 11, code);
  SetAt(&r, 33, birth_date);
  SetAt(&r, 227, "1");
  SetAt(&r, 228, "0");
  SetAt(&r, 231, "JREGION");
  return r;
}

// A progeny record of a dam's file: the foal's pedigree number.
inline std::string FoalRecord(std::string_view pedigree) {
  std::string r = Blank(kProgenyRecordLength);
  SetAt(&r, 0, "SK1");
  SetAt(&r, 11, pedigree);
  return r;
}

// A market-sale line: pedigree number, market code, price (CR LF at 198).
inline std::string SaleLine(std::string_view pedigree, std::string_view market,
                            std::string_view price) {
  std::string r = Blank(kMarketSaleRecordLength);
  SetAt(&r, 0, "HS1");
  SetAt(&r, 11, pedigree);
  SetAt(&r, 45, market);
  SetAt(&r, 51, "ORGANISER");
  SetAt(&r, 91, "MARKET");
  SetAt(&r, 171, "20190501");
  SetAt(&r, 179, "20190510");
  SetAt(&r, 187, "1");
  SetAt(&r, 188, price);
  return r;
}

inline std::string Joined(std::initializer_list<std::string> records) {
  std::string all;
  for (const std::string& r : records) all += r;
  return all;
}

inline std::string IdListOf(std::initializer_list<std::string_view> ids) {
  std::string all;
  for (std::string_view id : ids) all += "\"" + std::string(id) + "\"\r\n";
  return all;
}

// The records of an expanded run file.
inline std::vector<std::string> ExpandedRecords(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % kExpandedRunRecordLength, 0u);
  std::vector<std::string> records;
  for (size_t at = 0; at + kExpandedRunRecordLength <= bytes.size();
       at += kExpandedRunRecordLength) {
    records.push_back(bytes.substr(at, kExpandedRunRecordLength));
  }
  return records;
}

inline std::string_view FieldOf(std::string_view record, StoredField f) {
  return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

// A data directory with the folders the expanded-history steps use.
class HistoryDirTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* f : {"UMAGOTOSETUP", "UMAGOTOEXSETUP", "HAHAHAN"}) {
      std::filesystem::create_directory(P(f));
    }
  }
  DataDir Dir(FileSystem* fs = FileSystem::Default()) const { return DataDir(path(), fs); }
  // Empty masters and lists, so a step runs; tests put what they need over them.
  void PutEmptyInputs() {
    for (const char* f : {"KETTONUM20200101.dat", "UM20200101NEW.dat", "HN20200101NEW.dat",
                          "KS20200101NEW.dat", "RA20200101NEW.dat"}) {
      Put(f, "");
    }
  }
};

}  // namespace testing_history
}  // namespace orvan

#endif  // ORVAN_HISTORY_TESTING_HISTORY_FIXTURE_H_
