// Family statistics: the placing and prize statistics of the horses filed
// under one ancestor, shared by the sire step (families by sire) and the
// second-dam step (families by second dam).
//
// One run of FamilyStatsStep:
// 1. SK20200101.dat is cleaned into SK20200101NEW.dat (SortKeysAscending of
//    the horse ids, KeepOnePerKey first-record variant, data category "1"
//    or "2").
// 2. The distinct ancestor numbers of every raw progeny record, ascending,
//    become the family list (an IdList); the sire step also writes the
//    distinct dam numbers to HAHAHANNUM20200101.dat.
// 3. The HorseStatBlock of every horse of UM20200101NEW.dat is filed under
//    its own ancestor number in the family folder: a listed ancestor's file
//    is written anew (empty when no horse has that number), an unlisted
//    one's file is appended to and grows with every run.
// 4. Per entry k of the family list: the 64-bit item-wise sums of its blocks
//    into the totals folder (HorseStatTotals), and record k of the record
//    file (StallionRecord or SecondDamRecord), which is emptied first.
//
// Blank and all-zero numbers are ids like any other; ids that are not safe
// file names are refused (counted, skipped; their record holds zeros).
#ifndef ORVAN_SETUP_FAMILY_STATS_H_
#define ORVAN_SETUP_FAMILY_STATS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/step.h"
#include "records/field_table.h"
#include "setup/horse_stats.h"

namespace orvan {

// Sums of t1..t174 over a family (index k - 1 for tk).
using FamilyTotals = std::array<int64_t, kStatItemCount>;

// The rates, counts, amounts, running-style code and CR LF that follow the
// key of both family records.
inline constexpr size_t kFamilyRecordBodyLength = 392;
inline constexpr size_t kStallionKeyLength = 10;
inline constexpr size_t kSecondDamKeyLength = 8;
inline constexpr size_t kStallionRecordLength = kStallionKeyLength + kFamilyRecordBodyLength;
inline constexpr size_t kSecondDamRecordLength = kSecondDamKeyLength + kFamilyRecordBodyLength;
static_assert(kStallionRecordLength == 402 && kSecondDamRecordLength == 400);

// The 392 bytes after the key (offsets below count from the record start of
// a StallionRecord; a SecondDamRecord has each two bytes earlier):
//   10 top-3 rate, all races      16 top-3 rate, JRA races
//   22 horses with flat earnings  28 horses with steeplechase earnings
//   34 JRA runs                   40 steeplechase runs (block line 7)
//   46, 55 main prize flat, steeplechase (9 each)
//   64, 73 earned prize flat, steeplechase (9 each)
//   82 + 6(g - 1) top-3 rate of block line g = 1..25
//   232, 238 top-2 rate, all and JRA races
//   244 + 6(g - 1) top-2 rate of block line g
//   394 running-style code, 400 CR LF
std::string FamilyRecordBody(const FamilyTotals& t);

// 402 bytes: the sire number left-aligned, blank-padded, cut to 10; the body.
std::string BuildStallionRecord(std::string_view sire_number, const FamilyTotals& t);
// 400 bytes: the first 8 bytes of the second-dam number (blank-padded); the
// body.
std::string BuildSecondDamRecord(std::string_view second_dam_number, const FamilyTotals& t);

// Ancestor numbers are at most this long (both are 10 bytes).
inline constexpr size_t kMaxFamilyNumberLength = 16;

// What tells the two steps apart.
struct FamilySettings {
  StoredField progeny_key;  // ancestor number in a ProgenyRecord
  StoredField horse_key;    // the same ancestor in a HorseMasterRecord
  bool writes_dam_list;     // also write the dam list to HAHAHANNUM20200101.dat
  const char* family_list;  // IdList of the family numbers
  const char* family_folder;
  const char* totals_folder;
  const char* record_file;
  size_t record_key_length;  // the record: this much of the number, then the body
};

// Runs the step; *record_count ends as the horse master's record count
// (after holding the raw progeny count), which the completion text shows.
// Inputs that exist but cannot be read end the step before anything is
// changed. Other file failures are collected and reported at the end.
StepResult FamilyStatsStep(const StepContext& ctx, const FamilySettings& settings,
                           int32_t* record_count);

// Completion label of both steps.
inline constexpr char kFamilyStatsLabel[] = "SK 終わり";

}  // namespace orvan

#endif  // ORVAN_SETUP_FAMILY_STATS_H_
