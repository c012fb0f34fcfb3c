// ZEMF1SETUP20Z: the main window of quendal. "設定" (Command1) opens
// JV-Link's settings dialog, "2020年1月1日セットアップ" (Command2) runs the
// setup download, "HSチェック" (Command3) reads the market-sale file back.
// Texts go to the status text box Text1, messages to message boxes.
//
// JVLink1, the window's JV-Link component, is an object of the window, not
// a widget: the folder-backed component in the program, any JVLink in
// tests. DownloadCount, DialogResult and the record counters are the
// window-level DownloadState that the progress dialog ZEMF2SETUP20Z shares.
#ifndef ORVAN_DOWNLOAD_ZEMF1SETUP20Z_H_
#define ORVAN_DOWNLOAD_ZEMF1SETUP20Z_H_

#include <cstdint>
#include <memory>

#include "common/data_dir.h"
#include "common/step.h"
#include "download/download_step.h"
#include "jvlink/jvlink.h"
#include "ui/control_table.h"
#include "ui/window.h"

namespace orvan {

// The window as its designer laid it out (JVLink1 has no rectangle).
extern const WindowDef kZEMF1SETUP20ZWindow;

// The folder-backed component as the program uses it: its settings dialog
// asks for the source folder with a folder dialog, except in headless runs,
// where nobody can answer and the settings dialog fails.
std::unique_ptr<JVLink> MakeProgramJVLink();

class ZEMF1SETUP20Z : public Window {
 public:
  // On the data directory of the environment, with MakeProgramJVLink().
  ZEMF1SETUP20Z();
  ZEMF1SETUP20Z(DataDir dir, std::unique_ptr<JVLink> jvlink1);

  JVLink* jvlink1() const { return jvlink1_.get(); }
  const DownloadState& state() const { return state_; }
  int32_t hs_line_count() const { return hs_line_count_; }

 private:
  void Show(const StepResult& result);

  DataDir dir_;
  std::unique_ptr<JVLink> jvlink1_;
  DownloadState state_;
  int32_t hs_line_count_ = 0;  // HsLineCount
};

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_ZEMF1SETUP20Z_H_
