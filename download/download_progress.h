// DownloadProgress: what the progress dialog ZEMF2SETUP20Z does, apart from
// its widgets. While JV-Link downloads, the dialog polls DownloadStatus on
// every tick of its 10 ms timer, shows the files downloaded against
// DownloadCount in its progress bar and label ("12 / 345"), and closes
// itself when the download is complete (a status at or above DownloadCount)
// or has failed (a negative status, shown as "ダウンロード失敗。RC=" and the
// status; DialogResult stays 0). Its button "キャンセル" and its close box
// both cancel: DownloadCancel, DialogResult -1, close.
//
// The status is taken as the 32-bit number JV-Link returns. The widgets are
// reached through ProgressDialogControls, so tests drive the logic with a
// timer they step themselves.
#ifndef ORVAN_DOWNLOAD_DOWNLOAD_PROGRESS_H_
#define ORVAN_DOWNLOAD_DOWNLOAD_PROGRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "download/download_step.h"
#include "jvlink/jvlink.h"

namespace orvan {

// The dialog's controls as the logic uses them.
class ProgressDialogControls {
 public:
  virtual ~ProgressDialogControls() = default;
  // ProgressBar1.
  virtual void SetBarMax(int32_t v) = 0;
  virtual void SetBarMin(int32_t v) = 0;
  virtual void SetBarValue(int32_t v) = 0;
  // Label1's caption.
  virtual void SetLabel(std::string_view utf8) = 0;
  // Timer1.
  virtual void SetTimerInterval(int ms) = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;
  // A message box with an OK button; returns when it is acknowledged.
  virtual void ShowMessage(std::string_view utf8) = 0;
  // Closes (unloads) the dialog.
  virtual void Close() = 0;
};

// "12 / 345".
std::string ProgressLabel(int32_t status, int32_t download_count);

class DownloadProgress {
 public:
  // jvlink is the main window's JVLink1, state its window-level state; both
  // and controls must outlive this object.
  DownloadProgress(JVLink* jvlink, DownloadState* state, ProgressDialogControls* controls)
      : jv_(jvlink), state_(state), controls_(controls) {}

  // When the dialog loads: the bar from 0 to DownloadCount, the timer on.
  void Load();
  // One tick of Timer1.
  void Tick();
  // "キャンセル", or the close box.
  void Cancel();

  bool closed() const { return closed_; }

 private:
  void Close();

  JVLink* const jv_;
  DownloadState* const state_;
  ProgressDialogControls* const controls_;
  bool closed_ = false;
};

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_DOWNLOAD_PROGRESS_H_
