/*
 * Tests the progress dialog twice over: built alone, for its layout, and opened by the main
 * window's download step, for its behaviour while a download is stuck. A modal dialog blocks the
 * press that opened it, so the tests act on it from a timer that fires inside the dialog's own
 * event loop. Once the press has returned, they check the state, the calls and the files left
 * behind.
 */
#include "download/zemf2setup20z.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "download/download_testing.h"
#include "download/zemf1setup20z.h"
#include "jvlink/fake_jvlink.h"
#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/testing/window_layout.h"

namespace orvan {
namespace {

using download_testing::Opened;
using download_testing::Received;

TEST(ZEMF2SETUP20ZTest, DialogAsDesigned) {
  EnsureApplication();
  const testing_layout::ExpectedControl kControls[] = {
      {"ProgressBar1", "", 720, 120, 2895, 495},
      {"Command1", "キャンセル", 3840, 240, 1455, 375},
      {"Label1", "Label1", 360, 720, 4695, 375},
  };
  FakeJVLink jv;
  DownloadState state;
  ZEMF2SETUP20Z dialog(&jv, &state);
  EXPECT_EQ(dialog.name(), "ZEMF2SETUP20Z");
  EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "ZEMF2C:ダウンロード");
  // 15 units to a pixel: 5505 x 1125 gives 367 x 75.
  EXPECT_EQ(dialog.widget()->size(), QSize(5505 / 15, 1125 / 15));
  // The extra one is Timer1, which has no place on the screen and is checked by name below.
  EXPECT_EQ(kZEMF2SETUP20ZWindow.controls.size(), std::size(kControls) + 1);
  testing_layout::ExpectControlsAt(&dialog, kControls, /*check_empty_captions=*/false);
  EXPECT_TRUE(dialog.HasControl("Timer1"));
  EXPECT_TRUE(jv.calls().empty());  // nothing happens before it loads
}

// The dialog shown by the download step of a main window over a fake whose
// download stays at 12 of 345 until the test acts on the open dialog.
class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    root_ = (std::filesystem::temp_directory_path() / "orvan_zemf2_XXXXXX").string();
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
    auto jv = std::make_unique<FakeJVLink>();
    jv_ = jv.get();
    main_ = Window::Open<ZEMF1SETUP20Z>(DataDir(root_, FileSystem::Default()), std::move(jv));
    jv_->AddOpenResult(Opened(0, 2, 345));
    // One status is enough: the fake goes on reporting 12, which never reaches 345, so the dialog
    // cannot finish by itself.
    jv_->AddStatus(12);
    // Ready to be read, so that a cancel which failed to stop the step would show up as a JVRead
    // call and an RA file.
    jv_->AddRecord(Received("RA", "r1"));
  }
  void TearDown() override {
    Window::UnloadAll();
    std::filesystem::remove_all(root_);
  }

  // Presses Command2; once the dialog has ticked a few times, runs act on it.
  void DownloadAnd(const std::function<void(Window* dialog)>& act) {
    // Keeps act to a single run, though the timer may fire again before the dialog is gone.
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      Window* d = Window::FindOpen("ZEMF2SETUP20Z");
      // Three status calls mean that the dialog has loaded and ticked, so its label and bar hold
      // real values.
      if (acted || d == nullptr || jv_->CallCount("DownloadStatus") < 3) return;
      acted = true;
      act(d);
    });
    poll.start();
    // Returns only when the dialog has closed, so act has to end it.
    ASSERT_TRUE(main_->Press("Command2").ok());
    // Without this, a dialog that closed too early would let the test pass with none of the checks
    // in act made.
    EXPECT_TRUE(acted);
  }

  std::string root_;
  FakeJVLink* jv_ = nullptr;
  ZEMF1SETUP20Z* main_ = nullptr;
};

TEST_F(ProgressDialogTest, ShowsProgressAndCancels) {
  HeadlessCapture capture;
  DownloadAnd([](Window* d) {
    EXPECT_EQ(d->Text("Label1"), "12 / 345");
    auto* bar = d->widget()->findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 345);
    EXPECT_EQ(bar->value(), 12);
    ASSERT_TRUE(d->Press("Command1").ok());  // キャンセル
  });
  // Cancelling skips the reading but not the end of the step: the session is still closed, as the
  // last call, and the status text is still set.
  EXPECT_EQ(main_->state().dialog_result, -1);
  EXPECT_EQ(jv_->CallCount("DownloadCancel"), 1u);
  EXPECT_EQ(jv_->CallCount("JVRead"), 0u);
  EXPECT_EQ(jv_->calls().back(), "SessionClose");
  EXPECT_EQ(main_->Text("Text1"), "終了");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/RA20200101.dat"));
  EXPECT_EQ(Window::FindOpen("ZEMF2SETUP20Z"), nullptr);
}

TEST_F(ProgressDialogTest, TheCloseBoxCancelsToo) {
  HeadlessCapture capture;
  // Closes the widget itself, as the window's close box does, instead of pressing the button; the
  // results must match those of the button.
  DownloadAnd([](Window* d) { d->widget()->close(); });
  EXPECT_EQ(main_->state().dialog_result, -1);
  EXPECT_EQ(jv_->CallCount("DownloadCancel"), 1u);
  EXPECT_EQ(jv_->CallCount("JVRead"), 0u);
  EXPECT_EQ(main_->Text("Text1"), "終了");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/RA20200101.dat"));
  EXPECT_EQ(Window::FindOpen("ZEMF2SETUP20Z"), nullptr);
}

}  // namespace
}  // namespace orvan
