// The assembly of an ExpandedRunRecord (expanded_run_record.h) from what the
// expanded run builder's lookups found for one run of one horse.
//
// A record is assembled in two parts. The horse part (bytes 40-41 and
// 43-489: foal ordinal, sale block, horse block, ancestor slots) is the same
// in every record of a horse's file and is filled once per horse; the run
// part (the run head, the weekday code and bytes 490-1340) is filled per
// run. Every value is left-aligned and cut or blank-padded to its field's
// width, so a value that a lookup did not find (an empty view) gives blanks.
// The unset bytes (slot 3 at 320-353 and byte 526) hold zero bytes.
#ifndef ORVAN_HISTORY_EXPANDED_RUN_ASSEMBLER_H_
#define ORVAN_HISTORY_EXPANDED_RUN_ASSEMBLER_H_

#include <array>
#include <string_view>

#include "history/expanded_run_record.h"
#include "history/sale_table.h"

namespace orvan {

// One AncestorSlot's values from the breeding-horse master.
struct AncestorValues {
  std::string_view breeding_number;
  std::string_view birth_year;
  std::string_view birthplace;
};

// The values of a horse, found once per horse.
struct ExpandedHorseValues {
  std::string_view foal_ordinal;
  const SaleRow* sale = nullptr;  // null: DefaultSaleValues()
  std::string_view birth_date;    // year, month and day joined
  std::string_view invitation_region;
  std::string_view breeder_code;
  std::string_view birthplace;
  std::array<AncestorValues, kAncestorSlotCount> ancestors;  // slot k at k - 1; slot 3 unused
};

// The records of one run: its RaceRunnerRecord, and the RaceDetailRecord and
// JockeyMasterRecord its lookups found (empty when none: blank fields).
struct ExpandedRunSources {
  std::string_view run;
  std::string_view race;
  std::string_view jockey;
};

// Writes value into field f of record: left-aligned, cut or blank-padded.
void PutField(char* record, StoredField f, std::string_view value);

// Fills the horse part and the unset bytes of a record buffer of
// kExpandedRunRecordLength bytes.
void AssembleHorsePart(const ExpandedHorseValues& horse, char* record);
// Fills the run part: everything AssembleHorsePart does not.
void AssembleRunPart(const ExpandedRunSources& run, char* record);

}  // namespace orvan

#endif  // ORVAN_HISTORY_EXPANDED_RUN_ASSEMBLER_H_
