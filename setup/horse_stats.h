// The horse statistics formats that the main window's steps share.
//
// - HorseStatusEntry: one line of KETTOMASSHO.dat: the pedigree number and a
//   4-byte status (deregistration flag, then the registered race count).
// - HorseStatBlock: 29 lines of 6 quoted items, the 174 placing and prize
//   items of one horse master record (table in horse_stats.cc). Line 29 is
//   "000", "000", the flat and steeplechase earner flags ("001" when the
//   earned total reads as a number above 0, else "000") and the two earned
//   totals.
// - HorseStatTotals: 174 lines of one bare whole number each.
// - SixDigitRate, SixDigitCount, NineDigitAmount, the running-style code: the
//   fixed-width number encodings of the statistics records.
// - HorseRateRecord: 228 bytes per horse in OPTION1N\KYOSOBA.dat.
//
// Item values t1..t174 are held as StatItems, index k - 1 for tk.
#ifndef ORVAN_SETUP_HORSE_STATS_H_
#define ORVAN_SETUP_HORSE_STATS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"
#include "common/text_file.h"

namespace orvan {

inline constexpr int kStatItemCount = 174;
inline constexpr int kStatBlockLines = 29;
inline constexpr int kStatItemsPerLine = 6;
inline constexpr size_t kHorseRateRecordLength = 228;
// The horse master record the block is taken from.
inline constexpr size_t kStatHorseMasterLength = 1609;

// t1..t174 at indexes 0..173.
using StatItems = std::array<int32_t, kStatItemCount>;

// ---- HorseStatusEntry

// The 4-byte status of a horse master record: flag (offset 21) and the
// registered race count (offset 1604, 3 bytes), as they stand.
std::string HorseStatus(std::string_view horse);
// Writes the horse's KETTOMASSHO.dat line: pedigree number (offset 11, 10
// bytes) and HorseStatus, both quoted.
void WriteHorseStatusEntry(TextFileWriter* file, std::string_view horse);

// ---- HorseStatBlock

// The 174 item texts of one horse's block, in item order. Field items are
// views into the record given to FormHorseStatBlock; the line 29 constants
// and flags are static texts. Valid while that record lives.
struct HorseStatBlock {
  std::array<std::string_view, kStatItemCount> items;
};

// Forms the block of a horse master record (kStatHorseMasterLength bytes; a
// shorter record reads as if blank-padded, and then *padded holds the padded
// copy the views point into).
HorseStatBlock FormHorseStatBlock(std::string_view horse, std::string* padded);

// Writes the horse's 29 block lines, line 1 to 29, each of 6 quoted items.
void WriteHorseStatBlock(TextFileWriter* file, std::string_view horse);
void WriteHorseStatBlock(TextFileWriter* file, const HorseStatBlock& block);

// The item values of a block as they would be read back from its file.
StatItems StatItemsOf(const HorseStatBlock& block);

// Reads the next 174 items as whole numbers (vb::Val rounded). On a failure
// (past the end, a number beyond 32 bits) the items read before it are set,
// the rest are 0, and the failure names the file.
Status ReadStatItems(TextFileReader* file, StatItems* items);

// ---- HorseStatTotals

// Writes 174 lines, line k holding tk bare.
void WriteHorseStatTotals(TextFileWriter* file, const StatItems& items);

// ---- Encodings

// p of q in units of 1/100,000 through a single-precision quotient (7 of 10
// is "069999"); q = 0 gives "000000". Callers give 0 <= p <= q.
std::string SixDigitRate(int64_t p, int64_t q);
// n with leading zeros to six digits; the last six digits above 999,999.
std::string SixDigitCount(int64_t n);
// n mod 1,000,000,000 as nine digits with leading zeros (n >= 0).
std::string NineDigitAmount(int64_t n);
// The 6-byte running-style field: "0000" when s1 + s2 = 0, else "1d00" with
// d = floor((s3 + s4) / (s1 + s2)) capped at 4; then two blanks.
std::string RunningStyleCode(int64_t s1, int64_t s2, int64_t s3, int64_t s4);

// ---- HorseRateRecord

// The 228-byte record of a horse: pedigree number (left-aligned, blank-padded,
// cut to 10), the rates, counts and amounts of t, the running-style code and
// CR LF. Every field is set anew.
std::string BuildHorseRateRecord(std::string_view pedigree_number, const StatItems& t);

}  // namespace orvan

#endif  // ORVAN_SETUP_HORSE_STATS_H_
