/*
 * Binds each button to a step and shows what the step returns: message boxes first, then the
 * status text. The window owns the component and the DownloadState and lends both to the download
 * step and the progress dialog, so all of them work on one state.
 */
#include "download/zemf1setup20z.h"

#include <string>
#include <utility>
#include <vector>

#include "download/market_sale_check.h"
#include "download/settings_operation.h"
#include "download/source_folder_dialog.h"
#include "download/zemf2setup20z.h"
#include "jvlink/folder_jvlink.h"
#include "ui/headless_output.h"

namespace orvan {
namespace {

// Left, top, width and height, 15 units to a pixel.
constexpr ControlDef kControls[] = {
    {"Command1", ControlKind::kButton, "設定", 240, 720, 2655, 495},
    {"Command2", ControlKind::kButton, "2020年1月1日セットアップ", 240, 1560, 2655, 495},
    {"Command3", ControlKind::kButton, "HSチェック", 3360, 2640, 3615, 615},
    {"Text1", ControlKind::kMultiLineTextBox, "", 3360, 720, 3735, 1215},
};

}  // namespace

// The designer's outer size is taken as the client area, so that Command3
// (down to 3255) shows whole.
const WindowDef kZEMF1SETUP20ZWindow{"ZEMF1SETUP20Z", "ZEMF1C：メイン", 7320, 3900, kControls};

std::unique_ptr<JVLink> MakeProgramJVLink() {
  FolderJVLinkOptions options;
  if (!IsHeadless()) options.choose_folder = ChooseSourceFolder;
  return std::make_unique<FolderJVLink>(std::move(options));
}

ZEMF1SETUP20Z::ZEMF1SETUP20Z() : ZEMF1SETUP20Z(DataDir::FromEnvironment(), MakeProgramJVLink()) {}

ZEMF1SETUP20Z::ZEMF1SETUP20Z(DataDir dir, std::unique_ptr<JVLink> jvlink1)
    : Window(kZEMF1SETUP20ZWindow), dir_(std::move(dir)), jvlink1_(std::move(jvlink1)) {
  OnStep("Command1", [this](const YieldFn&) { Show(SettingsOperation(jvlink1_.get())); });
  // The download does not yield: the window waits only in the modal dialog.
  OnStep("Command2", [this](const YieldFn&) {
    // Called in the middle of the step. Earlier messages are shown and cleared first, so they come
    // before the dialog's own and Show() does not repeat them. ShowModal returns once the dialog
    // is gone, with its outcome in state_.
    Show(DownloadStep(dir_, jvlink1_.get(), &state_, [this](std::vector<std::string>* messages) {
      for (const std::string& m : *messages) MessageBox(m);
      messages->clear();
      ShowModal<ZEMF2SETUP20Z>(jvlink1_.get(), &state_);
    }));
  });
  OnStep("Command3", [this](const YieldFn&) { Show(MarketSaleCheck(dir_, &hs_line_count_)); });
}

void ZEMF1SETUP20Z::Show(const StepResult& result) {
  for (const std::string& m : result.messages) MessageBox(m);
  // An empty text leaves Text1 alone, so a step without a status keeps the last one.
  if (!result.text.empty()) SetText("Text1", result.text);
}

}  // namespace orvan
