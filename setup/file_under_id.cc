#include "setup/file_under_id.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/buffered_writer.h"
#include "common/id_list.h"
#include "common/record_file.h"
#include "common/step_threads.h"
#include "common/vb_convert.h"
#include "records/record_header.h"
#include "setup/horse_stats.h"

namespace orvan {

namespace {

constexpr uint32_t kNoNext = UINT32_MAX;

// The make date as a whole number, or false when it is not one.
bool MakeDateValue(std::string_view date, int32_t* value) {
  return vb::CLng(date, value) == vb::ConvertResult::kOk;
}

}  // namespace

std::string FilingKey(std::string_view record, FilingIdentity identity) {
  std::string key(FieldBytes(record, header::kMakeDate));
  for (const StoredField& f : identity) key.append(FieldBytes(record, f));
  return key;
}

bool FilingDateMet(std::string_view new_date, std::string_view stored_date) {
  int32_t new_value = 0;
  int32_t stored_value = 0;
  if (!MakeDateValue(new_date, &new_value) || !MakeDateValue(stored_date, &stored_value)) {
    return true;
  }
  return new_value >= stored_value;
}

// ---- IdHistory

uint64_t IdHistory::IdentityHash(std::string_view record) const {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const StoredField& f : identity_) {
    for (unsigned char c : FieldBytes(record, f)) {
      h ^= c;
      h *= 1099511628211ull;
    }
    h ^= 0xff;  // field boundary, so short records do not collide by shifting
    h *= 1099511628211ull;
  }
  return h;
}

bool IdHistory::SameIdentity(std::string_view a, std::string_view b) const {
  for (const StoredField& f : identity_) {
    if (FieldBytes(a, f) != FieldBytes(b, f)) return false;
  }
  return true;
}

bool IdHistory::Takes(std::string_view stored, std::string_view record) const {
  return SameIdentity(stored, record) && FilingDateMet(FieldBytes(record, header::kMakeDate),
                                                       FieldBytes(stored, header::kMakeDate));
}

void IdHistory::Index(uint32_t pos, uint64_t identity_hash) {
  auto [it, inserted] = chains_.try_emplace(identity_hash, Chain{pos, pos});
  if (!inserted) {
    next_[it->second.tail] = pos;
    it->second.tail = pos;
  }
}

void IdHistory::FileUnderId(std::string_view record, uint64_t identity_hash) {
  const uint32_t pos = static_cast<uint32_t>(records_.size());
  if (!indexed_ && pos < kIndexFrom) {
    // A short history: scanning it is cheaper than a hash table.
    for (uint32_t q = 0; q < pos; ++q) {
      if (hashes_[q] == identity_hash && Takes(records_[q], record)) {
        records_[q] = record;
        return;
      }
    }
    records_.push_back(record);
    hashes_.push_back(identity_hash);
    return;
  }
  if (!indexed_) {
    indexed_ = true;
    next_.assign(records_.size(), kNoNext);
    for (uint32_t q = 0; q < pos; ++q) Index(q, hashes_[q]);
  }
  auto it = chains_.find(identity_hash);
  if (it != chains_.end()) {
    // Stored records of this hash, in file order: the first that has the
    // same identity and is not newer takes the record.
    for (uint32_t q = it->second.head; q != kNoNext; q = next_[q]) {
      if (Takes(records_[q], record)) {
        records_[q] = record;
        return;
      }
    }
  }
  records_.push_back(record);
  hashes_.push_back(identity_hash);
  next_.push_back(kNoNext);
  Index(pos, identity_hash);
}

void IdHistory::Clear() {
  records_.clear();
  hashes_.clear();
  if (indexed_) {
    indexed_ = false;
    next_.clear();
    chains_.clear();
  }
}

// ---- Writing

namespace {

Status WriteJoined(FileSystem* fs, const std::string& path,
                   std::span<const std::string_view> records, std::string* buf) {
  buf->clear();
  for (std::string_view r : records) buf->append(r);
  std::unique_ptr<File> file;
  Status s = fs->Open(path, OpenMode::kTruncate, &file);
  if (!s.ok()) return s;
  if (!buf->empty()) s = file->WriteAt(0, *buf);
  Status c = file->Close();
  return s.ok() ? c : s;
}

}  // namespace

Status WriteHistoryFile(FileSystem* fs, const std::string& path,
                        std::span<const std::string_view> records) {
  std::string buf;
  return WriteJoined(fs, path, records, &buf);
}

// ---- The filing pass

void FileRecordsUnderIds(const StepContext& ctx, const IdFilingJob& job, StepFailures* failures,
                         int64_t* record_count) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  *record_count = 0;

  // 1. The list: one file per distinct safe item. An item listed twice files
  // each record twice into the same file; the second filing lands on the
  // first at the same position with the same bytes, so one filing is enough.
  std::vector<std::string> items;
  failures->Note(ReadIdList(fs, dir.Path(job.list_path), &items));
  std::vector<std::string> paths;
  std::unordered_map<std::string_view, uint32_t> slot_of;
  slot_of.reserve(items.size());
  for (const std::string& item : items) {
    if (job.yield_per_list_item) ctx.Yield();
    if (slot_of.count(item)) continue;
    std::string path;
    if (!dir.IdPath(job.folder, item, ".dat", &path).ok()) {
      failures->NoteRefusedId(item);
      continue;
    }
    slot_of.emplace(item, static_cast<uint32_t>(paths.size()));
    paths.push_back(std::move(path));
  }

  // 2. The records.
  RecordFileView records;  // a missing file is created empty
  if (failures->Note(records.Load(fs, dir.Path(job.records_path), job.record_length))) {
    *record_count = records.count();
  }
  const int64_t n = *record_count;

  // 3. Each record's slot and identity hash, taken in file order by chunks
  // on the workers; then each slot's record numbers in file order (a
  // counting sort).
  const IdHistory hasher(job.identity);
  std::vector<uint32_t> slot_of_record(static_cast<size_t>(n), kNoNext);
  std::vector<uint64_t> hash_of_record(static_cast<size_t>(n));
  constexpr int64_t kChunk = 1 << 15;
  const size_t chunks = static_cast<size_t>((n + kChunk - 1) / kChunk);
  RunStepWorkers(ctx, chunks, StepWorkerCount(job.threads, chunks), [&](int, size_t c) {
    const int64_t end = std::min<int64_t>(n, static_cast<int64_t>(c + 1) * kChunk);
    for (int64_t k = static_cast<int64_t>(c) * kChunk + 1; k <= end; ++k) {
      const std::string_view record = records.record(k);
      auto it = slot_of.find(FieldBytes(record, job.id_field));
      if (it == slot_of.end()) continue;
      slot_of_record[k - 1] = it->second;
      hash_of_record[k - 1] = hasher.IdentityHash(record);
    }
  });
  std::vector<uint32_t> first(paths.size() + 1, 0);
  for (int64_t k = 1; k <= n; ++k) {
    if (job.yield_per_record) ctx.Yield();
    if (slot_of_record[k - 1] != kNoNext) ++first[slot_of_record[k - 1] + 1];
  }
  for (size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
  std::vector<uint32_t> order(first.back());
  std::vector<uint64_t> order_hash(first.back());
  {
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (int64_t k = 1; k <= n; ++k) {
      const uint32_t s = slot_of_record[k - 1];
      if (s == kNoNext) continue;
      order_hash[fill[s]] = hash_of_record[k - 1];
      order[fill[s]++] = static_cast<uint32_t>(k);
    }
  }
  std::vector<uint32_t>().swap(slot_of_record);
  std::vector<uint64_t>().swap(hash_of_record);

  // 4. File and write each slot; failures are noted in slot order afterwards
  // so the first one named does not depend on thread timing.
  std::mutex fail_mu;
  std::map<size_t, Status> failed;
  struct Worker {
    explicit Worker(FilingIdentity identity) : history(identity) {}
    IdHistory history;
    std::string buf;
  };
  const int workers = StepWorkerCount(job.threads, paths.size());
  std::vector<Worker> state(static_cast<size_t>(workers), Worker(job.identity));
  RunStepWorkers(ctx, paths.size(), workers, [&](int worker, size_t slot) {
    IdHistory& history = state[worker].history;
    history.Clear();
    for (uint32_t i = first[slot]; i < first[slot + 1]; ++i) {
      history.FileUnderId(records.record(order[i]), order_hash[i]);
    }
    Status s = WriteJoined(fs, paths[slot], history.records(), &state[worker].buf);
    if (!s.ok()) {
      std::lock_guard<std::mutex> lock(fail_mu);
      failed.emplace(slot, std::move(s));
    }
  });
  for (auto& [slot, s] : failed) failures->Note(s);
}

}  // namespace orvan
