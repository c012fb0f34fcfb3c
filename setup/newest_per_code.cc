#include "setup/newest_per_code.h"

#include <cstring>
#include <memory>

#include "common/buffered_writer.h"
#include "records/record_header.h"

namespace orvan {

bool DataCategoryOneOrTwo(std::string_view record) {
  std::string_view category = FieldBytes(record, header::kDataCategory);
  return category == "1" || category == "2";
}

KeyArray NewestPerCodeKeys(const RecordFileView& raw, size_t code_width) {
  const StoredField code_field{kPeopleCodeOffset, static_cast<int32_t>(code_width)};
  const size_t width = code_width + static_cast<size_t>(header::kMakeDate.width);
  const int32_t n = static_cast<int32_t>(raw.count());
  KeyArray keys(width, n);
  for (int32_t i = 1; i <= n; ++i) {
    std::string_view record = raw.record(i);
    std::string_view code = FieldBytes(record, code_field);
    std::string_view date = FieldBytes(record, header::kMakeDate);
    // The array starts blank, so a record too short for a field keys blanks.
    char* key = keys.mutable_key(i);
    std::memcpy(key, code.data(), code.size());
    std::memcpy(key + code_width, date.data(), date.size());
  }
  return keys;
}

std::vector<std::string_view> KeepNewestPerCode(const RecordFileView& raw,
                                                const NewestPerCodeRule& rule) {
  KeyArray keys = NewestPerCodeKeys(raw, rule.code_width);
  SortKeysDescending(&keys, 1, keys.size());
  std::vector<std::string_view> kept;
  for (int32_t r : ChooseOnePerKey(keys, KeepVariant::kFirstRecord, rule.compare_length)) {
    std::string_view record = raw.record(r);
    if (rule.filter == nullptr || rule.filter(record)) kept.push_back(record);
  }
  return kept;
}

Status WriteRecordsAnew(FileSystem* fs, const std::string& path,
                        const std::vector<std::string_view>& records, const KeptRecordFn& each) {
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(fs, path, OpenMode::kTruncate, &out);
  for (std::string_view record : records) {
    if (out != nullptr) out->Write(record);
    if (each) each(record);
  }
  if (!s.ok()) return s;
  return out->Close();
}

bool CleanNewestPerCode(FileSystem* fs, const std::string& raw_path,
                        const std::string& cleaned_path, const NewestPerCodeRule& rule,
                        CleanedMaster* out, int32_t* raw_count, StepFailures* failures,
                        const KeptRecordFn& each) {
  out->records.clear();
  if (!failures->Note(out->raw.Load(fs, raw_path, static_cast<size_t>(rule.record_length)))) {
    return false;
  }
  *raw_count = static_cast<int32_t>(out->raw.count());
  out->records = KeepNewestPerCode(out->raw, rule);
  failures->Note(WriteRecordsAnew(fs, cleaned_path, out->records, each));
  return true;
}

}  // namespace orvan
