// Test helpers of the download module: received JV-Data records built from
// the record layouts, a file system that fails chosen operations on chosen
// files, and progress dialogs that tests step by hand.
#ifndef ORVAN_DOWNLOAD_DOWNLOAD_TESTING_H_
#define ORVAN_DOWNLOAD_DOWNLOAD_TESTING_H_

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "download/download_progress.h"
#include "download/download_step.h"
#include "jvlink/fake_jvlink.h"
#include "records/layout.h"
#include "records/record_parser.h"

namespace orvan::download_testing {

// What the fake's JVOpen answers: the result, the read count and the
// download count.
inline FakeJVLink::OpenResult Opened(int32_t result, int32_t read_count, int32_t download_count) {
  FakeJVLink::OpenResult r;
  r.result = result;
  r.read_count = read_count;
  r.download_count = download_count;
  return r;
}

// A received record of type_id ("RA", "HS", "XX", ...) of the layout's
// received length (20 bytes for an unknown type): the type id, data
// category '1', make date, then tag from offset 11, blanks, CR LF.
inline std::string Received(std::string_view type_id, std::string_view tag) {
  const RecordLayout* layout = FindLayout(type_id);
  std::string r(layout != nullptr ? static_cast<size_t>(layout->received_length) : 20, ' ');
  r.replace(0, 2, type_id);
  r.replace(2, 9, "120240101");
  r.replace(11, tag.size(), tag);
  r.replace(r.size() - 2, 2, "\r\n");
  return r;
}

// What the raw file of the record's type holds for it.
inline std::string Stored(std::string_view received) {
  std::string out;
  StoreRecord(*FindLayout(received.substr(0, 2)), received, &out);
  return out;
}

// Fails operations of files whose path ends with a given name.
class PathFaultFileSystem : public FileSystem {
 public:
  // kOpenAppend fails only opens for appending.
  enum Op { kOpen, kOpenAppend, kDelete, kWrite, kClose };

  explicit PathFaultFileSystem(FileSystem* base) : base_(base) {}

  // Op on a file named name fails with os_error; kWrite fails once
  // after_bytes bytes of that file have been written.
  void Fail(Op op, std::string name, int os_error, uint64_t after_bytes = 0) {
    rules_.push_back({op, std::move(name), os_error, after_bytes});
  }

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (int e = Error(kOpen, path); e != 0) return Status::IOError(path, e);
    if (int e = Error(kOpenAppend, path); e != 0 && mode == OpenMode::kAppend) {
      return Status::IOError(path, e);
    }
    std::unique_ptr<File> f;
    Status s = base_->Open(path, mode, &f);
    if (s.ok()) file->reset(new FaultFile(this, std::move(f)));
    return s;
  }
  Status ReadFile(const std::string& path, std::string* contents) override {
    if (int e = Error(kOpen, path); e != 0) return Status::IOError(path, e);
    return base_->ReadFile(path, contents);
  }
  Status Delete(const std::string& path) override {
    if (int e = Error(kDelete, path); e != 0) return Status::IOError(path, e);
    return base_->Delete(path);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status FileSize(const std::string& path, uint64_t* size) override {
    return base_->FileSize(path, size);
  }
  bool FileExists(const std::string& path) override { return base_->FileExists(path); }
  bool DirExists(const std::string& path) override { return base_->DirExists(path); }
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListFiles(dir, names);
  }

 private:
  struct Rule {
    Op op;
    std::string name;
    int os_error;
    uint64_t after_bytes;
    uint64_t written = 0;
  };

  class FaultFile : public File {
   public:
    FaultFile(PathFaultFileSystem* fs, std::unique_ptr<File> f) : fs_(fs), f_(std::move(f)) {}
    Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) override {
      return f_->ReadAt(offset, n, buf, got);
    }
    Status WriteAt(uint64_t offset, std::string_view data) override {
      if (int e = fs_->WriteError(path(), data.size()); e != 0) return Status::IOError(path(), e);
      return f_->WriteAt(offset, data);
    }
    Status Append(std::string_view data) override {
      if (int e = fs_->WriteError(path(), data.size()); e != 0) return Status::IOError(path(), e);
      return f_->Append(data);
    }
    Status Size(uint64_t* size) override { return f_->Size(size); }
    Status Truncate(uint64_t size) override { return f_->Truncate(size); }
    Status Close() override {
      Status s = f_->Close();
      if (int e = fs_->Error(kClose, path()); e != 0 && s.ok()) return Status::IOError(path(), e);
      return s;
    }
    const std::string& path() const override { return f_->path(); }

   private:
    PathFaultFileSystem* fs_;
    std::unique_ptr<File> f_;
  };

  static bool Names(const std::string& path, const std::string& name) {
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
  }
  int Error(Op op, const std::string& path) {
    for (const Rule& r : rules_) {
      if (r.op == op && Names(path, r.name)) return r.os_error;
    }
    return 0;
  }
  int WriteError(const std::string& path, size_t n) {
    for (Rule& r : rules_) {
      if (r.op != kWrite || !Names(path, r.name)) continue;
      if (r.written + n > r.after_bytes) return r.os_error;
      r.written += n;
    }
    return 0;
  }

  FileSystem* base_;
  std::vector<Rule> rules_;
};

// The dialog's controls as a test sees them, with a timer the test steps.
class SteppedDialogControls : public ProgressDialogControls {
 public:
  void SetBarMax(int32_t v) override { bar_max = v; }
  void SetBarMin(int32_t v) override { bar_min = v; }
  void SetBarValue(int32_t v) override { bar_value = v; }
  void SetLabel(std::string_view utf8) override { label.assign(utf8); }
  void SetTimerInterval(int ms) override { timer_interval = ms; }
  void SetTimerEnabled(bool enabled) override { timer_enabled = enabled; }
  void ShowMessage(std::string_view utf8) override { messages.emplace_back(utf8); }
  void Close() override { ++closes; }

  int32_t bar_max = 100, bar_min = 0, bar_value = 0;
  std::string label = "Label1";
  int timer_interval = 0;
  bool timer_enabled = true;  // a new timer is enabled with interval 0
  std::vector<std::string> messages;
  int closes = 0;
};

// The progress dialog for tests of the download step: it loads, ticks
// while its timer runs (at most max_ticks), and presses "キャンセル" after
// cancel_after ticks (never when negative).
class SteppedProgressDialog {
 public:
  SteppedProgressDialog(JVLink* jvlink, DownloadState* state, int cancel_after = -1,
                        int max_ticks = 10000)
      : jv_(jvlink), state_(state), cancel_after_(cancel_after), max_ticks_(max_ticks) {}

  ShowProgressDialogFn Fn() {
    return [this](std::vector<std::string>* messages) {
      ++shown;
      messages_before = *messages;
      SteppedDialogControls controls;
      DownloadProgress progress(jv_, state_, &controls);
      progress.Load();
      for (int t = 0; !progress.closed() && t < max_ticks_; ++t) {
        if (t == cancel_after_) {
          progress.Cancel();
          break;
        }
        if (controls.timer_enabled && controls.timer_interval > 0) progress.Tick();
        ++ticks;
      }
      dialog_messages.insert(dialog_messages.end(), controls.messages.begin(),
                             controls.messages.end());
    };
  }

  int shown = 0;
  int ticks = 0;
  std::vector<std::string> messages_before;  // what the step had met before
  std::vector<std::string> dialog_messages;

 private:
  JVLink* jv_;
  DownloadState* state_;
  int cancel_after_;
  int max_ticks_;
};

}  // namespace orvan::download_testing

#endif  // ORVAN_DOWNLOAD_DOWNLOAD_TESTING_H_
