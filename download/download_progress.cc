/*
 * Polls the download for a dialog: Load arms the timer, Tick turns one status into the bar, the
 * label and perhaps an ending, and both endings and Cancel pass through Close, whose closed_ flag
 * turns later Tick and Cancel calls into no-ops.
 */
#include "download/download_progress.h"

#include "download/download_tables.h"

namespace orvan {

std::string ProgressLabel(int32_t status, int32_t download_count) {
  return std::to_string(status) + " / " + std::to_string(download_count);
}

void DownloadProgress::Load() {
  controls_->SetBarMax(state_->download_count);
  controls_->SetBarMin(0);
  controls_->SetBarValue(0);
  controls_->SetTimerInterval(kProgressTickMs);
  controls_->SetTimerEnabled(true);
}

void DownloadProgress::Tick() {
  if (closed_) return;
  const int32_t s = jv_->DownloadStatus();
  // dialog_result keeps the step's 0 here, so the caller still reads; the timer stops before the
  // box blocks.
  if (s < 0) {
    controls_->SetTimerEnabled(false);
    controls_->ShowMessage(std::string(download_text::kDownloadFailed) + std::to_string(s));
    Close();
    return;
  }
  controls_->SetBarValue(s);
  controls_->SetLabel(ProgressLabel(s, state_->download_count));
  // At or above: a count that overshoots must not keep the dialog open.
  if (s >= state_->download_count) {
    state_->dialog_result = kDialogCompleted;
    Close();
  }
}

void DownloadProgress::Cancel() {
  if (closed_) return;
  jv_->DownloadCancel();
  state_->dialog_result = kDialogCancelled;
  Close();
}

void DownloadProgress::Close() {
  closed_ = true;
  controls_->SetTimerEnabled(false);
  controls_->Close();
}

}  // namespace orvan
