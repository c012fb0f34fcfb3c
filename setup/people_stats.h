// The statistics records of the people masters.
//
// JockeyTrainerStatsRecord (121 bytes; KISHUSEISEI.dat, CHOKYOSEISEI.dat),
// from the three 1048-byte result blocks of a jockey or trainer record (this
// year, last year, career):
//   0   5  code (offset 11 of the master)
//   5   6  top-3 rates, SixDigitRate(top-3 count, runs): this year turf,
//          dirt; last year turf, dirt; career turf, dirt, steeplechase
//   47  6  the same seven as top-2 rates (1st and 2nd places over runs)
//   89  9  career main prize money, flat, copied as stored
//   98  9  career main prize money, steeplechase, copied as stored
//   107 6  SixDigitCount(career turf runs + career dirt runs)
//   113 6  SixDigitCount(career steeplechase runs)
//   119 2  CR LF
// Turf is distance bands 0-2, dirt bands 3-5, steeplechase the steeplechase
// placing row.
//
// BreederOwnerStatsRecord (35 bytes; BREEDERSEISEI.dat, BANUSISEISEI.dat),
// from the career block (60 bytes) of a breeder or owner record:
//   0   6  code: the first 6 bytes of the code at offset 11
//   6   6  SixDigitRate(top-3 count, runs)
//   12  6  SixDigitRate(top-2 count, runs)
//   18  9  main prize money: the first 9 of its 10 bytes (cut, not rounded)
//   27  6  SixDigitCount(runs)
//   33  2  CR LF
//
// Placing counts are summed in 64 bits, so no sum overflows; a count that
// cannot be taken as a whole number counts 0 (PlacingCount).
#ifndef ORVAN_SETUP_PEOPLE_STATS_H_
#define ORVAN_SETUP_PEOPLE_STATS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

inline constexpr size_t kJockeyTrainerStatsRecordLength = 121;
inline constexpr size_t kBreederOwnerStatsRecordLength = 35;

// A 6-byte placing count: its value taken as a whole number (blanks around
// it allowed, a fraction rounded half to even), or 0 when it is not a
// number or does not fit 32 bits.
int64_t PlacingCount(std::string_view field);

// Writes the stats record of a jockey or trainer master record whose
// result block 0 starts at first_block_offset (1015 in a jockey record, 704
// in a trainer record) at out (kJockeyTrainerStatsRecordLength bytes), or
// appends it to *out. A short record reads as if blank-padded.
void FormatJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset, char* out);
void AppendJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset,
                                    std::string* out);
std::string BuildJockeyTrainerStatsRecord(std::string_view master, int32_t first_block_offset);

// Writes the stats record of a breeder or owner master record whose career
// block starts at career_block_offset (483 in a breeder record, 415 in an
// owner record) at out (kBreederOwnerStatsRecordLength bytes), or appends it
// to *out. A short record reads as if blank-padded.
void FormatBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset, char* out);
void AppendBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset,
                                   std::string* out);
std::string BuildBreederOwnerStatsRecord(std::string_view master, int32_t career_block_offset);

enum class PeopleStatsKind { kJockeyTrainer, kBreederOwner };

// A statistics file: which record it holds and where the master's blocks are.
struct PeopleStatsFile {
  PeopleStatsKind kind;
  int32_t block_offset;  // as the Append function of the kind takes it
  // The jockey and trainer files are opened only for a record, so with no
  // masters they stay deleted; the breeder and owner files are opened once
  // per pass and so exist, empty.
  bool create_when_empty;
};

// The length of a stats record of file's kind.
size_t StatsRecordLength(const PeopleStatsFile& file);
// Writes the stats record of one master, of file's kind, at out.
void FormatStatsRecord(const PeopleStatsFile& file, std::string_view master, char* out);

// Rebuilds path from scratch with the given stats records (record n for
// master n): written anew, or deleted when there are none and the file is
// not created empty. Returns the first failure.
Status WriteStatsFileAnew(FileSystem* fs, const std::string& path, std::string_view records,
                          const PeopleStatsFile& file);

}  // namespace orvan

#endif  // ORVAN_SETUP_PEOPLE_STATS_H_
