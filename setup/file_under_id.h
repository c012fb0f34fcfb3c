// FileUnderId: the rule by which a record is filed into an id's history
// file (a random-access record file of whole records, numbered from 1).
//
// Filing key: the record's make date (8 bytes at offset 3) followed by its
// identity, a few fields of the record joined in order. A new record
// overwrites the FIRST stored record of the same identity whose make date is
// not newer than its own (both dates taken as whole numbers; a date that is
// not a whole number makes the date test count as met, the identity must
// still match); when there is none it becomes the new last record.
//
// IdHistory keeps one file's records in memory and files into them by this
// rule through a hash index, so a step builds each history whole and writes
// it once. FileRecordsUnderIds is the whole per-id filing pass that the
// per-horse, per-jockey and per-dam steps share.
#ifndef ORVAN_SETUP_FILE_UNDER_ID_H_
#define ORVAN_SETUP_FILE_UNDER_ID_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"
#include "common/step.h"
#include "common/step_failures.h"
#include "records/field_table.h"

namespace orvan {

// The identity part of a filing key: byte ranges of the record, in order.
using FilingIdentity = std::span<const StoredField>;

// The filing key text: make date (8 bytes) then the identity fields.
std::string FilingKey(std::string_view record, FilingIdentity identity);

// The date test of a filing: new_date >= stored_date as whole numbers; met
// when either text is not a whole number.
bool FilingDateMet(std::string_view new_date, std::string_view stored_date);

// One history file's records in memory. The records are views; the bytes
// they point into must outlive the IdHistory (or its next Clear()).
class IdHistory {
 public:
  // identity must outlive this object.
  explicit IdHistory(FilingIdentity identity) : identity_(identity) {}

  // Files record by the rule above.
  void FileUnderId(std::string_view record) { FileUnderId(record, IdentityHash(record)); }
  // The same with IdentityHash(record) computed beforehand (a caller that
  // walks its records in file order hashes them where they are in cache).
  void FileUnderId(std::string_view record, uint64_t identity_hash);

  uint64_t IdentityHash(std::string_view record) const;

  // Empties the history, keeping its capacity for the next id.
  void Clear();

  const std::vector<std::string_view>& records() const { return records_; }

 private:
  struct Chain {
    uint32_t head;
    uint32_t tail;
  };
  // Histories shorter than this are scanned; longer ones get a hash index.
  static constexpr uint32_t kIndexFrom = 16;

  bool SameIdentity(std::string_view a, std::string_view b) const;
  // Whether record, filed now, overwrites stored.
  bool Takes(std::string_view stored, std::string_view record) const;
  void Index(uint32_t pos, uint64_t identity_hash);

  FilingIdentity identity_;
  std::vector<std::string_view> records_;
  std::vector<uint64_t> hashes_;  // IdentityHash of each stored record
  bool indexed_ = false;
  // Stored position -> next stored position of the same identity hash.
  std::vector<uint32_t> next_;
  std::unordered_map<uint64_t, Chain> chains_;
};

// Writes records back to back as the whole content of path (emptied first).
Status WriteHistoryFile(FileSystem* fs, const std::string& path,
                        std::span<const std::string_view> records);

// The per-id filing pass:
// 1. Read the id list (an IdList); every item is a list position. Items that
//    are refused as file names are skipped (noted in the failures); a
//    missing or unreadable list is a failure and gives no positions.
// 2. Load the record file (created empty when missing); *record_count := its
//    record count n.
// 3. Every record whose id field equals a listed item exactly is filed,
//    with FileUnderId, into that item's history.
// 4. Every listed item's file, folder + item + ".dat", is written anew with
//    its history (an item without records gets an empty file). Files of ids
//    not in the list are left alone.
// The result is byte for byte that of emptying each listed file and then
// filing record after record into the files on disk. The caller has checked
// the folders. Yields on the calling thread as the flags say; the hashing
// and the writes run on worker threads, and meanwhile the calling thread
// yields (when ctx has a yield) or works along. The record file is loaded
// whole first (a few milliseconds, without yielding).
struct IdFilingJob {
  std::string_view list_path;     // system path, e.g. "C:\\ORVANPROJECT\\KISHUNUM20200101.dat"
  std::string_view records_path;  // system path of the record file
  size_t record_length = 0;
  StoredField id_field;     // the id of a record, compared with the list items
  FilingIdentity identity;  // identity of the filing key
  std::string_view folder;  // system path of the history folder
  bool yield_per_list_item = false;
  bool yield_per_record = false;
  int threads = 0;  // worker threads for hashing and writing; 0 = one per hardware thread
};

void FileRecordsUnderIds(const StepContext& ctx, const IdFilingJob& job, StepFailures* failures,
                         int64_t* record_count);

}  // namespace orvan

#endif  // ORVAN_SETUP_FILE_UNDER_ID_H_
