// KeepNewestPerCode: the cleaning rule of the people masters (jockeys,
// trainers, breeders, owners) that keeps the newest record of each code.
//
// Key i is the code (code_width bytes at offset 11) followed by the make date
// (8 bytes at offset 3, yyyymmdd); the keys are sorted with
// SortKeysDescending and walked first-record-per-run, neighbours compared on
// their first compare_length bytes only. With compare_length = code_width
// that is the newest make date of each code; with a shorter length, codes
// that agree in their first bytes are one code, and the greatest code of
// them (then its newest date) is chosen. The filter is applied to the chosen
// record only: a chosen record that fails it leaves its code out, even when
// an older record would pass. Kept records come out in descending code order.
#ifndef ORVAN_SETUP_NEWEST_PER_CODE_H_
#define ORVAN_SETUP_NEWEST_PER_CODE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/load_buffer.h"
#include "common/record_file.h"
#include "common/sort_keys.h"
#include "common/step_failures.h"

namespace orvan {

inline constexpr int32_t kPeopleCodeOffset = 11;

struct NewestPerCodeRule {
  int32_t record_length;
  size_t code_width;      // w: the code at offset 11
  size_t compare_length;  // L <= w: the bytes of the key a run is told by
  // The step's filter on the chosen record; nullptr passes every record.
  bool (*filter)(std::string_view record);
};

// The filter of the jockey and trainer masters: data category "1" or "2".
bool DataCategoryOneOrTwo(std::string_view record);

// The key array of a raw file: code then make date, record number i at i.
KeyArray NewestPerCodeKeys(const RecordFileView& raw, size_t code_width);

// The records KeepNewestPerCode writes, in cleaned-file order: views into
// raw, valid while raw lives.
std::vector<std::string_view> KeepNewestPerCode(const RecordFileView& raw,
                                                const NewestPerCodeRule& rule);

// What a step makes of each kept record while its bytes are at hand (its
// statistics): `width` bytes written by format(record, out), those of kept
// record k (0 first, in cleaned-file order) at k * width.
struct KeptRecordForm {
  size_t width = 0;
  std::function<void(std::string_view record, char* out)> format;
};

// The cleaning pass of one master: keeps the newest record per code of
// raw_path (a missing file is created empty, the random-access rule) and
// writes cleaned_path anew with exactly those records (no record of an
// earlier run survives behind them); with a form and formed, *formed ends as
// the form of every kept record, side by side. *raw_count := the raw record
// count, *kept_count := the number of kept records. Neither file is held
// whole. A raw file whose keys stand in strictly ascending order, as the
// download writes them, is read once, from its end, and the kept records are
// written as they come; any other is read once for the keys and again for
// the kept records.
// Failures: a raw file that cannot be read at all is noted and returns
// false with nothing written: the earlier outputs are then left as they
// were rather than rebuilt from nothing. A failed read once records were
// read is noted, leaves the cleaned file and *formed empty and returns
// false: the step's other outputs would miss records. A failed write of the
// cleaned file is noted and leaves it empty, and every kept record is still
// formed.
bool CleanNewestPerCode(FileSystem* fs, const std::string& raw_path,
                        const std::string& cleaned_path, const NewestPerCodeRule& rule,
                        int32_t* kept_count, int32_t* raw_count, StepFailures* failures,
                        const KeptRecordForm& form = {}, LoadBuffer* formed = nullptr);

}  // namespace orvan

#endif  // ORVAN_SETUP_NEWEST_PER_CODE_H_
