// The expanded run build as its description reads, scan for scan: every
// lookup a full linear scan without early exit over tables of texts, one
// open of a dam's file per horse master record, the files opened and
// written record by record. Only the blanking of a failed lookup (the
// current values are blank before each horse's and each run's lookups) and
// the zero bytes of the unset bytes are as the builder has them. Tests hold
// the fast builder against it file by file.
#ifndef ORVAN_HISTORY_TESTING_LITERAL_BUILDER_H_
#define ORVAN_HISTORY_TESTING_LITERAL_BUILDER_H_

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "history/expanded_run_record.h"
#include "history/sale_table.h"

namespace orvan {
namespace testing_history {

// The record field by field, as the record's description lays it out: value
// left-aligned, cut or blank-padded.
inline void Lay(std::string* rec, int offset, int width, std::string_view value) {
  // Cut to width here and padded below, v is exactly width bytes, so the replace overwrites in
  // place and no later field shifts.
  std::string v(value.substr(0, std::min<size_t>(value.size(), size_t(width))));
  v.resize(static_cast<size_t>(width), ' ');
  rec->replace(static_cast<size_t>(offset), static_cast<size_t>(width), v);
}

// Unlike a plain substr, an offset past the end gives an empty text instead of throwing, and Lay
// then turns it into blanks. This lets a lookup that found nothing go through the same code as a
// found one.
inline std::string Sub(std::string_view s, size_t offset, size_t width) {
  return offset >= s.size() ? std::string() : std::string(s.substr(offset, width));
}

// The current values of the build, as texts.
struct LiteralValues {
  // One of these is made per horse. These texts, slots and sale are filled once for the horse;
  // jockey, conditions, race_block and weekday are emptied again for each run.
  std::string ordinal, birth_date, breeder, birthplace, region;
  std::array<std::array<std::string, 3>, 8> slots;  // slot k at k
  std::array<std::string, 7> sale;
  std::array<std::string, 4> jockey;  // birth date, region, sex, qualification
  std::string conditions, race_block, weekday;
};

inline std::string LiteralRecord(std::string_view run, const LiteralValues& v) {
  // Zero bytes come first so that whatever no Lay below covers keeps them: bytes 320 to 353 and
  // byte 526. A covered field with an empty value gets blanks instead, so the two cases stay
  // distinct.
  std::string rec(kExpandedRunRecordLength, '\0');
  Lay(&rec, 0, 40, Sub(run, 0, 40));
  Lay(&rec, 40, 2, v.ordinal);
  Lay(&rec, 42, 1, v.weekday);
  const int sale_at[7][2] = {{43, 6}, {49, 40}, {89, 80}, {169, 8}, {177, 8}, {185, 1}, {186, 10}};
  for (int i = 0; i < 7; ++i) Lay(&rec, sale_at[i][0], sale_at[i][1], v.sale[size_t(i)]);
  Lay(&rec, 196, 4, Sub(v.birth_date, 0, 4));
  Lay(&rec, 200, 2, Sub(v.birth_date, 4, 2));
  Lay(&rec, 202, 2, Sub(v.birth_date, 6, 2));
  Lay(&rec, 204, 20, v.region);
  Lay(&rec, 224, 8, v.breeder);
  Lay(&rec, 232, 20, v.birthplace);
  for (int k : {1, 2, 4, 5, 6, 7}) {
    // The slots lie 34 bytes apart by number: slot 4 starts at 252 + 34 * 3 = 354. The skipped
    // slot 3 leaves a gap rather than moving the later ones up.
    const int at = 252 + 34 * (k - 1);
    Lay(&rec, at, 10, v.slots[size_t(k)][0]);
    Lay(&rec, at + 10, 4, v.slots[size_t(k)][1]);
    Lay(&rec, at + 14, 20, v.slots[size_t(k)][2]);
  }
  Lay(&rec, 490, 36, Sub(run, 40, 36));
  const int runner[][3] = {{527, 76, 2},  {529, 78, 1},  {530, 79, 1},  {531, 80, 2},
                           {533, 84, 1},  {534, 85, 5},  {539, 98, 6},  {545, 168, 60},
                           {605, 288, 3}, {608, 291, 3}, {611, 294, 1}, {612, 295, 1},
                           {613, 296, 5}};
  for (const auto& f : runner) Lay(&rec, f[0], f[2], Sub(run, size_t(f[1]), size_t(f[2])));
  Lay(&rec, 618, 4, Sub(v.jockey[0], 0, 4));
  Lay(&rec, 622, 2, Sub(v.jockey[0], 4, 2));
  Lay(&rec, 624, 2, Sub(v.jockey[0], 6, 2));
  Lay(&rec, 626, 1, v.jockey[2]);
  Lay(&rec, 627, 20, v.jockey[1]);
  Lay(&rec, 647, 1, v.jockey[3]);
  Lay(&rec, 648, 92, Sub(run, 301, 92));
  Lay(&rec, 740, 4, Sub(run, 531, 4));
  Lay(&rec, 744, 23, v.conditions);
  Lay(&rec, 767, 572, v.race_block);
  Lay(&rec, 1339, 2, Sub(run, 553, 2));
  return rec;
}

// Record i of a file for random access (1-based), blank-padded.
inline std::string Get(RecordFile* f, int64_t i) {
  std::string r;
  EXPECT_TRUE(f->Read(i, &r).ok());
  return r;
}

// Works in three passes: every listed horse's expanded file is emptied, the master and race files
// are read into memory, then each horse's runs are written one by one.
inline void LiteralBuild(const DataDir& dir, const SaleTable& sales) {
  FileSystem* fs = dir.fs();
  auto path = [&](std::string_view p) { return dir.Path(p); };
  auto length = [&](const std::string& p) {
    uint64_t n = 0;
    fs->FileSize(p, &n).ok();
    return n;
  };
  auto open = [&](const std::string& p, size_t len) {
    std::unique_ptr<RecordFile> f;
    EXPECT_TRUE(RecordFile::Open(fs, p, len, &f).ok()) << p;
    return f;
  };
  std::vector<std::string> ids;
  ReadIdList(fs, path("C:\\ORVANPROJECT\\KETTONUM20200101.dat"), &ids).ok();
  for (const std::string& id : ids) {
    const std::string ex = path("C:\\ORVANPROJECT\\UMAGOTOEXSETUP\\" + id + "EX.dat");
    RemoveFileIfExists(fs, ex).ok();
    // Opening the removed file creates it empty, so a horse without history records, skipped
    // further down, still has an expanded file.
    open(ex, kExpandedRunRecordLength)->Close().ok();
  }

  // UmLookupTable: floor count; column 8 FoalOrdinal.
  std::vector<std::array<std::string, 12>> um_rows;
  {
    const std::string p = path("C:\\ORVANPROJECT\\UM20200101NEW.dat");
    auto f = open(p, kHorseMasterRecordLength);
    const uint64_t n = length(p) / kHorseMasterRecordLength;
    for (uint64_t i = 1; i <= n; ++i) {
      const std::string u = Get(f.get(), int64_t(i));
      std::string ordinal;
      const std::string dam_dir = dir.Path("C:\\ORVANPROJECT\\HAHAHAN\\");
      // Without the progeny folder the ordinal stays empty and is written as blanks, unlike a
      // horse not found in its dam's file, which gets "00".
      if (fs->DirExists(dam_dir)) {
        const std::string dp = dam_dir + Sub(u, 250, 10) + ".dat";
        auto d = open(dp, kProgenyRecordLength);
        int64_t count = 0;
        d->Count(&count).ok();
        int64_t c = 0;
        for (int64_t k = 1; k <= count; ++k) {
          if (Sub(Get(d.get(), k), 11, 10) == Sub(u, 11, 10)) c = k;
        }
        // Adding 100 keeps a leading zero when the last two digits are taken: 7 gives 107 and
        // "07", 0 gives "00", and 123 gives 223 and "23".
        ordinal = std::to_string(c + 100);
        ordinal = ordinal.substr(ordinal.size() - 2);
      }
      um_rows.push_back({Sub(u, 11, 10), Sub(u, 38, 8), Sub(u, 204, 10), Sub(u, 250, 10),
                         Sub(u, 434, 10), Sub(u, 882, 8), Sub(u, 962, 20), Sub(u, 862, 20), ordinal,
                         Sub(u, 802, 10), Sub(u, 296, 10), Sub(u, 342, 10)});
    }
  }
  auto table = [&](std::string_view name, size_t len, bool rounded) {
    const std::string p = path(name);
    auto f = open(p, len);
    int64_t n = 0;
    f->Count(&n).ok();
    // Count may take in a partial last record; the division drops it. Which of the two applies is
    // fixed per file by the caller.
    if (!rounded) n = int64_t(length(p) / len);
    std::vector<std::string> rows;
    for (int64_t i = 1; i <= n; ++i) rows.push_back(Get(f.get(), i));
    return rows;
  };
  const auto hn = table("C:\\ORVANPROJECT\\HN20200101NEW.dat", kBreedingHorseRecordLength, false);
  const auto ks = table("C:\\ORVANPROJECT\\KS20200101NEW.dat", kJockeyMasterRecordLength, true);
  const auto ra = table("C:\\ORVANPROJECT\\RA20200101NEW.dat", kRaceDetailRecordLength, true);
  // The key is course, year, month and day, race number, for example "06" + "2021" + "0105" +
  // "04". Meeting and day of meeting take no part, and the same offsets serve race and run
  // records.
  auto race_key = [](std::string_view r) {
    return Sub(r, 19, 2) + Sub(r, 11, 4) + Sub(r, 15, 4) + Sub(r, 25, 2);
  };

  for (const std::string& id : ids) {
    const std::string ex = path("C:\\ORVANPROJECT\\\\UMAGOTOEXSETUP\\" + id + "EX.dat");
    const std::string hp = path("C:\\ORVANPROJECT\\\\UMAGOTOSETUP\\" + id + ".dat");
    auto out = open(ex, kExpandedRunRecordLength);
    auto hist = open(hp, kRaceRunnerRecordLength);
    const uint64_t r = length(hp) / kRaceRunnerRecordLength;
    if (r == 0) continue;
    std::string run;
    for (uint64_t j = 1; j <= r; ++j) {
      run = Get(hist.get(), int64_t(j));
      const std::string course = Sub(run, 19, 2);
      // The first run on a course from 01 to 10 supplies the horse's number; when there is none,
      // run still holds the last record and that one supplies it.
      if (course >= "01" && course <= "10") break;
    }
    const std::string key = Sub(run, 30, 10);
    LiteralValues v;
    for (const auto& row : um_rows) {
      // There is no break, so with duplicate rows the last one sets the plain values. Its slots
      // replace earlier ones only where hn has the number.
      if (row[0] != key) continue;
      v.birth_date = row[1];
      v.breeder = row[5];
      v.birthplace = row[6];
      v.region = row[7];
      v.ordinal = row[8];
      for (const std::string& h : hn) {
        const std::string number = Sub(h, 11, 10);
        const std::array<std::string, 3> triple = {number, Sub(h, 196, 4), Sub(h, 209, 20)};
        // Separate tests, because one breeding horse can fill several slots. Columns 9 and 10 go
        // to slots 6 and 5, in that crossed order.
        if (row[2] == number) v.slots[1] = triple;
        if (row[3] == number) v.slots[2] = triple;
        if (row[4] == number) v.slots[4] = triple;
        if (row[9] == number) v.slots[6] = triple;
        if (row[10] == number) v.slots[5] = triple;
        if (row[11] == number) v.slots[7] = triple;
      }
    }
    auto values = [](const SaleRow& r) {
      return std::array<std::string, 7>{std::string(r.market_code), std::string(r.organiser_name),
                                        std::string(r.market_name), std::string(r.sale_start),
                                        std::string(r.sale_end),    std::string(r.age_at_sale),
                                        std::string(r.price)};
    };
    // Defaults come first and stay when no sale row has the horse's number; with several rows the
    // last one wins.
    v.sale = values(DefaultSaleValues());
    for (size_t k = 0; k < sales.size(); ++k) {
      const SaleRow& s = sales.row(k);
      if (s.pedigree_number == key) {
        v.sale = values(s);
      }
    }
    for (uint64_t j = 1; j <= r; ++j) {
      run = Get(hist.get(), int64_t(j));
      // Without this reset a run whose race is not found would carry the previous run's jockey and
      // race values.
      v.jockey = {};
      v.conditions.clear();
      v.race_block.clear();
      v.weekday.clear();
      for (const std::string& race : ra) {
        if (race_key(race) != race_key(run)) continue;
        v.jockey = {};
        // The jockey is looked up only inside a matching race, so a run without one gets a blank
        // jockey even if ks knows the code.
        for (const std::string& k : ks) {
          if (Sub(k, 11, 5) == Sub(run, 296, 5)) {
            v.jockey = {Sub(k, 33, 8), Sub(k, 231, 20), Sub(k, 227, 1), Sub(k, 228, 1)};
          }
        }
        v.conditions = Sub(race, 614, 23);
        v.race_block = Sub(race, 697, 572);
        v.weekday = Sub(race, 27, 1);
      }
      EXPECT_TRUE(out->Write(int64_t(j), LiteralRecord(run, v)).ok());
    }
    out->Close().ok();
    hist->Close().ok();
  }
}

}  // namespace testing_history
}  // namespace orvan

#endif  // ORVAN_HISTORY_TESTING_LITERAL_BUILDER_H_
