#include "download/download_step.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "common/buffered_writer.h"
#include "records/record_parser.h"

namespace orvan {
namespace {

std::string WithCode(std::string_view text, int32_t code) {
  return std::string(text) + std::to_string(code);
}

// True when every field is stored with the width it is cut with. The stored
// record is then the received one cut or blank-padded to the record length
// (what the appender does), so the field-by-field copy can be skipped.
constexpr bool StoredAsReceived(const RecordLayout& layout) {
  for (const FieldSpec& f : layout.fields) {
    if (f.cut_width != f.stored_width) return false;
  }
  return layout.received_length == layout.stored_length;
}

constexpr std::array<bool, kRawRecordFileCount> kStoredAsReceived = [] {
  std::array<bool, kRawRecordFileCount> a{};
  for (size_t i = 0; i < kRawRecordFiles.size(); ++i) {
    a[i] = StoredAsReceived(LayoutOf(kRawRecordFiles[i].type));
  }
  return a;
}();
static_assert(kStoredAsReceived[0] && kStoredAsReceived[1] && !kStoredAsReceived[4]);

// One run of the step, from the deletions to SessionClose.
class SetupDownload {
 public:
  SetupDownload(const DataDir& dir, JVLink* jvlink, DownloadState* state, size_t buffer_size)
      : dir_(dir), fs_(dir.fs()), jv_(jvlink), state_(state), buffer_size_(buffer_size) {}

  StepResult Run(const ShowProgressDialogFn& show_progress);

 private:
  // Opens each file the step writes for writing, and closes it again.
  Status CheckWritable();
  void EmptyFiles();
  // False when the session is not to be read (failure, nothing to read,
  // cancel).
  bool Open(const ShowProgressDialogFn& show_progress);
  int32_t CallJVOpen();
  // Opens the raw files, reads every record, closes the files.
  void ReadAll();
  // Stores one record. A file that failed takes no more records; the
  // others go on.
  void Store(std::string_view record);
  void StoreMarketSale(std::string_view record);
  void CloseFiles();

  const DataDir& dir_;
  FileSystem* const fs_;
  JVLink* const jv_;
  DownloadState* const state_;
  const size_t buffer_size_;
  StepFailures failures_;
  std::vector<std::string> messages_;

  int32_t read_count_ = 0;
  std::string last_file_timestamp_;
  std::array<std::unique_ptr<RecordAppender>, kRawRecordFileCount> files_;
  std::array<bool, kRawRecordFileCount> noted_{};  // a failure already counted
  std::unique_ptr<BufferedWriter> market_sales_;
  bool market_sales_noted_ = false;  // its open or a write failed
  std::string stored_;
};

StepResult SetupDownload::Run(const ShowProgressDialogFn& show_progress) {
  bool folders_ok = false;
  StepResult checked = CheckStepFolders(dir_, {}, &folders_ok);
  if (!folders_ok) return checked;
  if (Status s = CheckWritable(); !s.ok()) {
    StepFailures unwritable;
    unwritable.Note(s);
    return FinishStep(unwritable, {});
  }

  EmptyFiles();
  const int32_t init = jv_->JVInit(kSoftwareId);
  if (init != 0) messages_.push_back(WithCode(download_text::kJVInitError, init));
  if (Open(show_progress)) ReadAll();
  jv_->SessionClose();

  StepResult result = FinishStep(failures_, std::string(download_text::kDone));
  messages_.insert(messages_.end(), result.messages.begin(), result.messages.end());
  result.messages = std::move(messages_);
  return result;
}

Status SetupDownload::CheckWritable() {
  std::vector<std::string> paths;
  for (const RawRecordFileDef& def : kRawRecordFiles) paths.push_back(dir_.Path(def.path));
  paths.push_back(dir_.Path(kMarketSaleFile));
  std::vector<std::string> created;
  Status s;
  for (const std::string& path : paths) {
    const bool existed = fs_->FileExists(path);
    std::unique_ptr<File> f;
    s = fs_->Open(path, OpenMode::kReadWrite, &f);
    if (s.ok() && !existed) created.push_back(path);
    if (s.ok()) s = f->Close();
    if (!s.ok()) break;
  }
  // Refused: the directory stays as it was.
  if (!s.ok()) {
    for (const std::string& path : created) RemoveFileIfExists(fs_, path);
  }
  return s;
}

void SetupDownload::EmptyFiles() {
  // A file that cannot be deleted keeps its records; the new ones follow
  // them (the counters start at the records it holds). The old files'
  // pages are freed behind, while the download goes on.
  for (const RawRecordFileDef& def : kRawRecordFiles) {
    failures_.Note(RemoveFileIfExists(fs_, dir_.Path(def.path), /*in_background=*/true));
  }
  std::unique_ptr<File> hs;
  Status s = fs_->Open(dir_.Path(kMarketSaleFile), OpenMode::kTruncate, &hs);
  if (s.ok()) s = hs->Close();
  failures_.Note(s);
}

int32_t SetupDownload::CallJVOpen() {
  return jv_->JVOpen(kSetupDataKinds, kSetupFromTime, kSetupOption, &read_count_,
                     &state_->download_count, &last_file_timestamp_);
}

bool SetupDownload::Open(const ShowProgressDialogFn& show_progress) {
  const int32_t rc = CallJVOpen();
  if (rc < 0) {
    messages_.push_back(WithCode(download_text::kJVOpenError, rc));
    return false;
  }
  if (read_count_ == 0) {
    messages_.emplace_back(download_text::kNoData);
    return false;
  }
  if (state_->download_count != 0) {
    state_->dialog_result = kDialogCompleted;
    if (show_progress) show_progress(&messages_);
    if (state_->dialog_result == kDialogCancelled) return false;
  }
  return true;
}

void SetupDownload::ReadAll() {
  // A file that does not open takes no records; the others go on.
  for (size_t i = 0; i < kRawRecordFiles.size(); ++i) {
    const RawRecordFileDef& def = kRawRecordFiles[i];
    state_->record_counters[i] = 0;
    if (failures_.Note(RecordAppender::Open(fs_, dir_.Path(def.path),
                                            LayoutOf(def.type).stored_length, &files_[i],
                                            buffer_size_))) {
      state_->record_counters[i] = static_cast<int32_t>(files_[i]->count());
    } else {
      noted_[i] = true;
    }
  }

  if (read_count_ > 0) {
    std::string_view record;
    std::string file_name;
    for (;;) {
      // The record is stored straight from the component's memory: one
      // copy of every byte fewer than through a buffer of ours.
      const int32_t r = jv_->JVReadView(kJVReadBufferSize, &record, &file_name);
      if (r > 0) {
        Store(record);
      } else if (r == kJVReadFileSwitch) {
        continue;
      } else if (r == kJVReadEnd) {
        break;
      } else if (r == kJVReadDamagedFile) {
        jv_->DeleteDownloadedFile(file_name);
        jv_->SessionClose();
        const int32_t rc = CallJVOpen();
        if (rc < 0) {
          messages_.push_back(WithCode(download_text::kJVOpenError, rc));
          break;
        }
      } else {
        messages_.push_back(WithCode(download_text::kJVReadError, r));
        break;
      }
    }
  }
  CloseFiles();
}

void SetupDownload::Store(std::string_view record) {
  const int i = RawRecordFileIndex(record);
  if (i < 0) {
    if (record.substr(0, 2) == kMarketSaleTypeId) StoreMarketSale(record);
    return;  // or a type the download drops
  }
  const size_t k = static_cast<size_t>(i);
  if (files_[k] == nullptr || noted_[k]) return;
  RecordAppender& file = *files_[k];
  Status s;
  if (kStoredAsReceived[k]) {
    s = file.Append(record.substr(0, std::min(record.size(), file.record_length())));
  } else {
    StoreRecord(LayoutOf(kRawRecordFiles[k].type), record, &stored_);
    s = file.Append(stored_);
  }
  state_->record_counters[k] = static_cast<int32_t>(file.count());
  if (s.ok()) return;
  noted_[k] = true;
  failures_.Note(s);
}

void SetupDownload::StoreMarketSale(std::string_view record) {
  if (market_sales_noted_) return;
  if (market_sales_ == nullptr) {
    // Opened at the first market-sale record and kept open to the end.
    Status s = BufferedWriter::Open(fs_, dir_.Path(kMarketSaleFile), OpenMode::kAppend,
                                    &market_sales_, buffer_size_);
    if (!s.ok()) {
      market_sales_noted_ = true;
      failures_.Note(s);
      return;
    }
  }
  // The record's own CR LF ends the line.
  market_sales_->Write(record);
  if (market_sales_->status().ok()) return;
  market_sales_noted_ = true;
  failures_.Note(market_sales_->status());
}

void SetupDownload::CloseFiles() {
  if (market_sales_ != nullptr) {
    Status s = market_sales_->Close();
    if (!market_sales_noted_) failures_.Note(s);
    market_sales_.reset();
  }
  for (size_t k = files_.size(); k-- > 0;) {
    if (files_[k] == nullptr) continue;
    Status s = files_[k]->Close();
    if (!noted_[k]) failures_.Note(s);
    // Only what reached the file counts.
    state_->record_counters[k] = static_cast<int32_t>(files_[k]->count());
    files_[k].reset();
  }
}

}  // namespace

StepResult DownloadStep(const DataDir& dir, JVLink* jvlink, DownloadState* state,
                        const ShowProgressDialogFn& show_progress, size_t write_buffer_size) {
  SetupDownload run(dir, jvlink, state, write_buffer_size);
  return run.Run(show_progress);
}

}  // namespace orvan
