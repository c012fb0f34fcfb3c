/*
 * Joins DownloadProgress, which decides what happens, to the real controls. Timer ticks, the
 * cancel button and the close box go in as calls on progress_; its answers come back through the
 * ProgressDialogControls overrides, which set the bar, label and timer, show messages and unload
 * the window.
 */
#include "download/zemf2setup20z.h"

namespace orvan {
namespace {

constexpr ControlDef kControls[] = {
    {"ProgressBar1", ControlKind::kProgressBar, "", 720, 120, 2895, 495},
    {"Command1", ControlKind::kButton, "キャンセル", 3840, 240, 1455, 375},
    {"Label1", ControlKind::kLabel, "Label1", 360, 720, 4695, 375},
    {"Timer1", ControlKind::kTimer, "", 0, 0, 0, 0},
};

}  // namespace

// The designer's outer size is taken as the client area, so that Label1
// (down to 1095) shows whole.
const WindowDef kZEMF2SETUP20ZWindow{"ZEMF2SETUP20Z", "ZEMF2C:ダウンロード", 5505, 1125, kControls};

// Passing this is sound because both bases are built before progress_.
ZEMF2SETUP20Z::ZEMF2SETUP20Z(JVLink* jvlink1, DownloadState* main_state)
    : Window(kZEMF2SETUP20ZWindow), progress_(jvlink1, main_state, this) {
  OnTimer("Timer1", [this] { progress_.Tick(); });
  OnClick("Command1", [this] { progress_.Cancel(); });
}

// Work starts at load, so constructing the dialog makes no call on the component.
Status ZEMF2SETUP20Z::Load() {
  progress_.Load();
  return Status::OK();
}

// Same path as the button, so either way dialog_result ends as -1 after one DownloadCancel.
void ZEMF2SETUP20Z::CloseBox() { progress_.Cancel(); }

void ZEMF2SETUP20Z::SetBarMax(int32_t v) { ProgressBar("ProgressBar1").SetMax(v); }
void ZEMF2SETUP20Z::SetBarMin(int32_t v) { ProgressBar("ProgressBar1").SetMin(v); }
void ZEMF2SETUP20Z::SetBarValue(int32_t v) { ProgressBar("ProgressBar1").SetValue(v); }
void ZEMF2SETUP20Z::SetLabel(std::string_view utf8) { SetText("Label1", utf8); }
void ZEMF2SETUP20Z::SetTimerInterval(int ms) { Timer("Timer1").SetInterval(ms); }
void ZEMF2SETUP20Z::SetTimerEnabled(bool enabled) { Timer("Timer1").SetEnabled(enabled); }
void ZEMF2SETUP20Z::ShowMessage(std::string_view utf8) { MessageBox(utf8); }
void ZEMF2SETUP20Z::Close() { Unload(); }

}  // namespace orvan
