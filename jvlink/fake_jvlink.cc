/*
 * Plays back scripted results and logs the calls, so code that drives a JVLink can run in a test
 * without a real one. A test fills the queues first; JVInit, JVOpen, JVRead and DownloadStatus
 * then each pop the front of their own queue, in the order added. JVOpen also leaves its download
 * count behind, for DownloadStatus to fall back on.
 */
#include "jvlink/fake_jvlink.h"

#include <string>

namespace orvan {

void FakeJVLink::AddRecord(std::string record, std::string file_name) {
  ReadResult r;
  // Taken before record is moved from. An empty record gets result 0, so JVRead hands it out like
  // the end.
  r.result = static_cast<int32_t>(record.size());
  r.record = std::move(record);
  r.file_name = std::move(file_name);
  reads_.push_back(std::move(r));
}

void FakeJVLink::AddReadResult(int32_t result, std::string file_name) {
  ReadResult r;
  r.result = result;
  r.file_name = std::move(file_name);
  reads_.push_back(std::move(r));
}

size_t FakeJVLink::CallCount(std::string_view op) const {
  size_t n = 0;
  for (const std::string& c : calls_) {
    std::string_view name(c);
    // Cuts off the arguments: "JVOpen(RACE,...)" becomes "JVOpen". An entry without "(" stays
    // whole, since find gives npos.
    name = name.substr(0, name.find('('));
    if (name == op) ++n;
  }
  return n;
}

int32_t FakeJVLink::JVInit(std::string_view software_id) {
  calls_.push_back("JVInit(" + std::string(software_id) + ")");
  if (init_results_.empty()) return 0;
  int32_t r = init_results_.front();
  init_results_.pop_front();
  return r;
}

int32_t FakeJVLink::JVOpen(std::string_view data_kinds, std::string_view from_time, int32_t option,
                           int32_t* read_count, int32_t* download_count,
                           std::string* last_file_timestamp) {
  calls_.push_back("JVOpen(" + std::string(data_kinds) + "," + std::string(from_time) + "," +
                   std::to_string(option) + ")");
  // All zero unless a result is queued. The outputs are written even when the scripted result is a
  // failure.
  OpenResult r;
  if (!open_results_.empty()) {
    r = std::move(open_results_.front());
    open_results_.pop_front();
  }
  *read_count = r.read_count;
  *download_count = r.download_count;
  *last_file_timestamp = r.last_file_timestamp;
  last_download_count_ = r.download_count;
  return r.result;
}

int32_t FakeJVLink::JVRead(std::string* buffer, int32_t* size, std::string* file_name) {
  calls_.push_back("JVRead");
  // Returns with the outputs untouched; a scripted 0 still sets *file_name.
  if (reads_.empty()) return 0;
  ReadResult r = std::move(reads_.front());
  reads_.pop_front();
  *file_name = r.file_name;
  // The incoming *size is not compared, so a record longer than it is still handed out.
  if (r.result > 0) {
    *buffer = std::move(r.record);
    *size = static_cast<int32_t>(buffer->size());
  }
  return r.result;
}

int32_t FakeJVLink::DeleteDownloadedFile(std::string_view file_name) {
  calls_.push_back("DeleteDownloadedFile(" + std::string(file_name) + ")");
  return 0;
}

int32_t FakeJVLink::SessionClose() {
  calls_.push_back("SessionClose");
  return 0;
}

int32_t FakeJVLink::SettingsDialog() {
  calls_.push_back("SettingsDialog");
  return settings_result_;
}

int32_t FakeJVLink::DownloadStatus() {
  calls_.push_back("DownloadStatus");
  if (!statuses_.empty()) {
    last_status_ = statuses_.front();
    statuses_.pop_front();
    // Stays set from here on: a later JVOpen no longer changes what DownloadStatus gives.
    status_scripted_ = true;
  }
  return status_scripted_ ? last_status_ : last_download_count_;
}

int32_t FakeJVLink::DownloadCancel() {
  calls_.push_back("DownloadCancel");
  return 0;
}

}  // namespace orvan
