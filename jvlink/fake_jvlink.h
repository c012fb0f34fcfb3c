// FakeJVLink: a scripted JV-Link for tests of the download step. Each
// operation takes its next scripted result; every call is logged.
//
// When a script runs out: JVInit gives 0; JVOpen gives 0 with nothing to
// read; JVRead gives 0 (the end); DownloadStatus repeats its last scripted
// status, or gives the download count of the last JVOpen when none was
// scripted; SettingsDialog, DeleteDownloadedFile, SessionClose and
// DownloadCancel give 0.
//
// The log holds one text per call, e.g. "JVInit(UNKNOWN)",
// "JVOpen(TOKURACE,20200101000000,3)", "JVRead", "DeleteDownloadedFile(X)",
// "SessionClose", "SettingsDialog", "DownloadStatus", "DownloadCancel".
#ifndef ORVAN_JVLINK_FAKE_JVLINK_H_
#define ORVAN_JVLINK_FAKE_JVLINK_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "jvlink/jvlink.h"

namespace orvan {

class FakeJVLink : public JVLink {
 public:
  struct OpenResult {
    int32_t result = 0;
    int32_t read_count = 0;
    int32_t download_count = 0;
    std::string last_file_timestamp;
  };

  // One JVRead: its result, the record it hands out (result > 0 only) and
  // the file name it gives.
  struct ReadResult {
    int32_t result = 0;
    std::string record;
    std::string file_name;
  };

  void AddInitResult(int32_t result) { init_results_.push_back(result); }
  void AddOpenResult(OpenResult r) { open_results_.push_back(std::move(r)); }
  // A record to hand out; the result is its length.
  void AddRecord(std::string record, std::string file_name = {});
  // A JVRead without a record: -1, 0, -403 or a failure.
  void AddReadResult(int32_t result, std::string file_name = {});
  void AddStatus(int32_t status) { statuses_.push_back(status); }
  void SetSettingsResult(int32_t result) { settings_result_ = result; }

  const std::vector<std::string>& calls() const { return calls_; }
  // How many calls of operation op ("JVRead", "JVOpen", ...) were made.
  size_t CallCount(std::string_view op) const;
  // Scripted reads not yet handed out.
  size_t reads_left() const { return reads_.size(); }

  int32_t JVInit(std::string_view software_id) override;
  int32_t JVOpen(std::string_view data_kinds, std::string_view from_time, int32_t option,
                 int32_t* read_count, int32_t* download_count,
                 std::string* last_file_timestamp) override;
  int32_t JVRead(std::string* buffer, int32_t* size, std::string* file_name) override;
  int32_t DeleteDownloadedFile(std::string_view file_name) override;
  int32_t SessionClose() override;
  int32_t SettingsDialog() override;
  int32_t DownloadStatus() override;
  int32_t DownloadCancel() override;

 private:
  std::deque<int32_t> init_results_;
  std::deque<OpenResult> open_results_;
  std::deque<ReadResult> reads_;
  std::deque<int32_t> statuses_;
  int32_t last_status_ = 0;
  bool status_scripted_ = false;
  int32_t last_download_count_ = 0;
  int32_t settings_result_ = 0;
  std::vector<std::string> calls_;
};

}  // namespace orvan

#endif  // ORVAN_JVLINK_FAKE_JVLINK_H_
