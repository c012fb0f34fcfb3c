// ZEMF2SETUP20Z: the download progress dialog, shown modal over
// ZEMF1SETUP20Z while JV-Link downloads (download_progress.h holds what it
// does). It reads and writes the main window's DownloadState and polls the
// main window's JVLink1.
#ifndef ORVAN_DOWNLOAD_ZEMF2SETUP20Z_H_
#define ORVAN_DOWNLOAD_ZEMF2SETUP20Z_H_

#include <cstdint>
#include <string_view>

#include "download/download_progress.h"
#include "download/download_step.h"
#include "jvlink/jvlink.h"
#include "ui/control_table.h"
#include "ui/window.h"

namespace orvan {

// The dialog as its designer laid it out.
extern const WindowDef kZEMF2SETUP20ZWindow;

class ZEMF2SETUP20Z : public Window, private ProgressDialogControls {
 public:
  // jvlink1 and main_state belong to the main window and outlive the dialog.
  ZEMF2SETUP20Z(JVLink* jvlink1, DownloadState* main_state);

 protected:
  Status Load() override;
  // The close box cancels like "キャンセル".
  void CloseBox() override;

 private:
  void SetBarMax(int32_t v) override;
  void SetBarMin(int32_t v) override;
  void SetBarValue(int32_t v) override;
  void SetLabel(std::string_view utf8) override;
  void SetTimerInterval(int ms) override;
  void SetTimerEnabled(bool enabled) override;
  void ShowMessage(std::string_view utf8) override;
  void Close() override;

  DownloadProgress progress_;
};

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_ZEMF2SETUP20Z_H_
