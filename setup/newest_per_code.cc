#include "setup/newest_per_code.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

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

// The ordered pass reads this many bytes' worth of records at a time and
// writes the cleaned file in pieces of exactly this size, at offsets that
// are multiples of it: the page cache then backs a write with a few large
// folios instead of many small ones, which costs half as much.
constexpr size_t kOrderedPieceBytes = 128 << 10;
enum class Ordered { kCleaned, kNotOrdered, kFailed };

// Opens a raw file for reading, a missing one created empty (the
// random-access rule), and measures it.
Status OpenRaw(FileSystem* fs, const std::string& path, std::unique_ptr<File>* file,
               uint64_t* size) {
  Status s = fs->Open(path, OpenMode::kRead, file);
  if (s.IsNotFound()) s = fs->Open(path, OpenMode::kReadWrite, file);
  if (s.ok()) s = (*file)->Size(size);
  return s;
}

// The cleaning pass of a raw file whose keys stand in strictly ascending
// order, as the download writes them, in one reading. Read from its end to
// its start the records come in cleaned-file order (keys that all differ
// have one sorted order, whichever sort finds it), and the first record of
// each run of equal codes is the chosen one: each kept record is formed and
// written as it comes. The first key that is not below the one after it
// stops the pass with kNotOrdered (the cleaned file may then hold some
// records, which the full pass writes over), with nothing noted. A read
// failure is noted (kFailed): a failed first read changes nothing; a later
// one leaves the cleaned file and *formed empty. *started tells whether any
// record was read.
Ordered CleanOrdered(FileSystem* fs, File* raw, uint64_t size, int64_t n,
                     const std::string& cleaned_path, const NewestPerCodeRule& rule,
                     const KeptRecordForm& form, LoadBuffer* formed, int32_t* kept_count,
                     bool* started, StepFailures* failures) {
  const size_t length = static_cast<size_t>(rule.record_length);
  const size_t width = NewestPerCodeKeyWidth(rule.code_width);
  const size_t compared = std::min(rule.compare_length, width);
  *started = false;
  if (compared == 0 || n > std::numeric_limits<int32_t>::max()) return Ordered::kNotOrdered;
  const size_t per_piece = std::max<size_t>(1, kOrderedPieceBytes / length);
  const bool forming = formed != nullptr && form.width > 0;
  LoadBuffer in, out;
  if (!in.Reset(per_piece * length) || !out.Reset(kOrderedPieceBytes + length) ||
      (forming && !formed->Reset(static_cast<size_t>(n) * form.width))) {
    failures->Note(Status::IOError(raw->path(), ENOMEM));
    return Ordered::kFailed;
  }

  // The cleaned file is opened with the first records to write, so a raw
  // file that cannot be read at all leaves it as it is.
  std::unique_ptr<File> cleaned;
  Status written;
  size_t kept = 0;
  uint64_t flushed = 0;  // bytes of the cleaned file written so far
  size_t fill = 0;       // bytes in out after those
  // Writes the first `bytes` bytes of out and moves the rest to its front.
  auto flush = [&](size_t bytes) {
    if (cleaned == nullptr && written.ok()) {
      written = fs->Open(cleaned_path, OpenMode::kReadWrite, &cleaned);
    }
    if (written.ok() && bytes > 0) {
      written = cleaned->WriteAt(flushed, std::string_view(out.data(), bytes));
    }
    std::memmove(out.data(), out.data() + bytes, fill - bytes);
    fill -= bytes;
    flushed += bytes;
  };

  std::string key(width, ' ');
  std::string later(width, ' ');  // the key of the record after it
  for (int64_t hi = n; hi >= 1; hi -= static_cast<int64_t>(per_piece)) {
    const int64_t lo = std::max<int64_t>(1, hi - static_cast<int64_t>(per_piece) + 1);
    const uint64_t offset = static_cast<uint64_t>(lo - 1) * length;
    const size_t bytes = static_cast<size_t>(hi - lo + 1) * length;
    size_t got = 0;
    Status s = raw->ReadAt(offset, static_cast<size_t>(std::min<uint64_t>(bytes, size - offset)),
                           in.data(), &got);
    if (!failures->Note(s)) {
      if (formed != nullptr) formed->Clear();
      if (*started) {
        if (cleaned == nullptr) flush(0);
        failures->Note(written);
        if (cleaned != nullptr) {
          failures->Note(cleaned->Truncate(0));
          failures->Note(cleaned->Close());
        }
      }
      return Ordered::kFailed;
    }
    // A partial last record reads blank-padded, as everywhere.
    if (got < bytes) std::memset(in.data() + got, ' ', bytes - got);
    for (int64_t i = hi; i >= lo; --i) {
      const std::string_view record(in.data() + static_cast<size_t>(i - lo) * length, length);
      std::memset(key.data(), ' ', width);
      CutNewestPerCodeKey(record, rule.code_width, key.data());
      if (*started && std::memcmp(key.data(), later.data(), width) >= 0) {
        if (cleaned != nullptr) cleaned->Close();
        if (formed != nullptr) formed->Clear();
        return Ordered::kNotOrdered;
      }
      const bool chosen = !*started || std::memcmp(key.data(), later.data(), compared) != 0;
      *started = true;
      key.swap(later);
      if (!chosen || (rule.filter != nullptr && !rule.filter(record))) continue;
      if (forming) form.format(record, formed->data() + kept * form.width);
      std::memcpy(out.data() + fill, record.data(), length);
      fill += length;
      ++kept;
      if (fill >= kOrderedPieceBytes) flush(kOrderedPieceBytes);
    }
  }
  flush(fill);
  if (forming) formed->Resize(kept * form.width);
  *kept_count = static_cast<int32_t>(kept);
  // Cut to the new length, or to nothing after a failed write.
  const bool ok = failures->Note(written);
  if (cleaned != nullptr) {
    failures->Note(cleaned->Truncate(ok ? static_cast<uint64_t>(kept) * length : 0));
    failures->Note(cleaned->Close());
  }
  return Ordered::kCleaned;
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
                        const KeptRecordForm& form, LoadBuffer* formed) {
  const size_t length = static_cast<size_t>(rule.record_length);
  {
    std::unique_ptr<File> file;
    uint64_t size = 0;
    if (!failures->Note(OpenRaw(fs, raw_path, &file, &size))) return false;
    const int64_t count = RecordCountOf(size, length);
    bool started = false;
    const Ordered ordered = CleanOrdered(fs, file.get(), size, count, cleaned_path, rule, form,
                                         formed, kept_count, &started, failures);
    if (ordered != Ordered::kNotOrdered) {
      if (started || ordered == Ordered::kCleaned) *raw_count = static_cast<int32_t>(count);
      failures->Note(file->Close());
      return ordered == Ordered::kCleaned;
    }
    file->Close();
  }

  // Keys out of order, or equal: every key, then the window's sort. Records
  // were read already, and some may have been written, so a failure from
  // here on leaves the cleaned file empty.
  auto abandon = [&] {
    std::unique_ptr<File> cleaned;
    if (failures->Note(fs->Open(cleaned_path, OpenMode::kReadWrite, &cleaned))) {
      failures->Note(cleaned->Truncate(0));
      failures->Note(cleaned->Close());
    }
    return false;
  };
  std::unique_ptr<RecordFileReader> raw;
  if (!failures->Note(RecordFileReader::Open(fs, raw_path, length, &raw))) return abandon();
  const int32_t n = static_cast<int32_t>(raw->count());

  // One pass for the keys and the filter, through a small buffer.
  KeyArray keys(NewestPerCodeKeyWidth(rule.code_width), n);
  std::vector<char> passes(static_cast<size_t>(n) + 1, 0);
  Status s = raw->Scan(1, [&](int, int64_t first, std::string_view records) {
    for (size_t at = 0; at < records.size() && first <= n; at += length, ++first) {
      const std::string_view record = records.substr(at, length);
      const int32_t i = static_cast<int32_t>(first);
      CutNewestPerCodeKey(record, rule.code_width, keys.mutable_key(i));
      passes[static_cast<size_t>(i)] = rule.filter == nullptr || rule.filter(record);
    }
  });
  if (!failures->Note(s)) return abandon();
  *raw_count = n;
  const std::vector<int32_t> kept = ChooseNewestPerCode(&keys, rule, passes);
  *kept_count = static_cast<int32_t>(kept.size());
  const bool forming = formed != nullptr && form.width > 0;
  if (forming && !formed->Reset(kept.size() * form.width)) {
    failures->Note(Status::IOError(raw_path, ENOMEM));
    return abandon();
  }

  // The kept records in a second pass, a piece of the cleaned file at a
  // time: formed, then written at its place over the old content, which is
  // then cut to the new length (to nothing after a failure). The end is
  // that of emptying the file first, but a rerun keeps the file's pages.
  // Records that lie together in the raw file are read together.
  std::unique_ptr<File> out;
  Status written = fs->Open(cleaned_path, OpenMode::kReadWrite, &out);
  const bool opened = failures->Note(written);
  s = raw->Gather(kept, 1, [&](int, size_t k, std::string_view records) {
    if (forming) {
      char* to = formed->data() + k * form.width;
      for (size_t at = 0; at < records.size(); at += length, to += form.width) {
        form.format(records.substr(at, length), to);
      }
    }
    if (written.ok()) written = out->WriteAt(static_cast<uint64_t>(k) * length, records);
  });
  const bool read = failures->Note(s);
  if (!read && formed != nullptr) formed->Clear();
  if (opened) {
    const bool ok = failures->Note(written) && read;
    failures->Note(out->Truncate(ok ? static_cast<uint64_t>(kept.size()) * length : 0));
    failures->Note(out->Close());
  }
  failures->Note(raw->Close());
  return read;
}

}  // namespace orvan
