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

namespace {

// Key i: the code, then the make date. The array starts blank, so a record
// too short for a field keys blanks.
void CutNewestPerCodeKey(std::string_view record, size_t code_width, char* key) {
  const StoredField code_field{kPeopleCodeOffset, static_cast<int32_t>(code_width)};
  const std::string_view code = FieldBytes(record, code_field);
  const std::string_view date = FieldBytes(record, header::kMakeDate);
  std::memcpy(key, code.data(), code.size());
  std::memcpy(key + code_width, date.data(), date.size());
}

size_t NewestPerCodeKeyWidth(size_t code_width) {
  return code_width + static_cast<size_t>(header::kMakeDate.width);
}

// The record numbers kept, in cleaned-file order: the sorted walk over the
// keys, then the filter, whose result for record r is passes[r].
std::vector<int32_t> ChooseNewestPerCode(KeyArray* keys, const NewestPerCodeRule& rule,
                                         const std::vector<char>& passes) {
  SortKeysDescending(keys, 1, keys->size());
  std::vector<int32_t> kept;
  for (int32_t r : ChooseOnePerKey(*keys, KeepVariant::kFirstRecord, rule.compare_length)) {
    if (passes[static_cast<size_t>(r)] != 0) kept.push_back(r);
  }
  return kept;
}

}  // namespace

KeyArray NewestPerCodeKeys(const RecordFileView& raw, size_t code_width) {
  const int32_t n = static_cast<int32_t>(raw.count());
  KeyArray keys(NewestPerCodeKeyWidth(code_width), n);
  for (int32_t i = 1; i <= n; ++i)
    CutNewestPerCodeKey(raw.record(i), code_width, keys.mutable_key(i));
  return keys;
}

std::vector<std::string_view> KeepNewestPerCode(const RecordFileView& raw,
                                                const NewestPerCodeRule& rule) {
  KeyArray keys = NewestPerCodeKeys(raw, rule.code_width);
  std::vector<char> passes(static_cast<size_t>(keys.size()) + 1, 0);
  for (int32_t i = 1; i <= keys.size(); ++i) {
    passes[static_cast<size_t>(i)] = rule.filter == nullptr || rule.filter(raw.record(i));
  }
  std::vector<std::string_view> kept;
  for (int32_t r : ChooseNewestPerCode(&keys, rule, passes)) kept.push_back(raw.record(r));
  return kept;
}

bool CleanNewestPerCode(FileSystem* fs, const std::string& raw_path,
                        const std::string& cleaned_path, const NewestPerCodeRule& rule,
                        int32_t* kept_count, int32_t* raw_count, StepFailures* failures,
                        const KeptRecordFn& each) {
  const size_t length = static_cast<size_t>(rule.record_length);
  std::unique_ptr<RecordFileReader> raw;
  if (!failures->Note(RecordFileReader::Open(fs, raw_path, length, &raw))) return false;
  const int32_t n = static_cast<int32_t>(raw->count());

  // One pass for the keys and the filter, through a small buffer.
  KeyArray keys(NewestPerCodeKeyWidth(rule.code_width), n);
  std::vector<char> passes(static_cast<size_t>(n) + 1, 0);
  Status s = raw->Scan(0, [&](int, int64_t first, std::string_view records) {
    for (size_t at = 0; at < records.size() && first <= n; at += length, ++first) {
      const std::string_view record = records.substr(at, length);
      const int32_t i = static_cast<int32_t>(first);
      CutNewestPerCodeKey(record, rule.code_width, keys.mutable_key(i));
      passes[static_cast<size_t>(i)] = rule.filter == nullptr || rule.filter(record);
    }
  });
  if (!failures->Note(s)) return false;
  *raw_count = n;
  const std::vector<int32_t> kept = ChooseNewestPerCode(&keys, rule, passes);
  *kept_count = static_cast<int32_t>(kept.size());

  // The kept records in a second pass, in cleaned-file order, written over
  // the old content and then cut to the new length (to nothing after a
  // failure): the end is that of emptying the file first, but a rerun keeps
  // the file's pages. Records that lie together in the raw file are read
  // together.
  std::unique_ptr<File> out;
  Status written = fs->Open(cleaned_path, OpenMode::kReadWrite, &out);
  const bool opened = failures->Note(written);
  s = raw->Gather(kept, 1, [&](int, size_t k, std::string_view records) {
    if (written.ok()) written = out->WriteAt(static_cast<uint64_t>(k) * length, records);
    if (!each) return;
    for (size_t at = 0; at < records.size(); at += length) each(records.substr(at, length));
  });
  const bool read = failures->Note(s);
  if (opened) {
    const bool ok = failures->Note(written) && read;
    failures->Note(out->Truncate(ok ? static_cast<uint64_t>(kept.size()) * length : 0));
    failures->Note(out->Close());
  }
  failures->Note(raw->Close());
  return read;
}

}  // namespace orvan
