/*
 * Tests the main window by pressing its buttons over a scripted fake component and comparing the
 * captured headless output, the shared state and the files in a temporary data directory. A fake's
 * results are queued before the press, since a press returns only after the whole step, modal
 * dialog included. The last test starts the built program instead and judges it by exit status,
 * standard output and files.
 */
#include "download/zemf1setup20z.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QPlainTextEdit>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "download/download_testing.h"
#include "jvlink/fake_jvlink.h"
#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/testing/window_layout.h"

namespace orvan {
namespace {

using download_testing::Opened;
using download_testing::Received;
using download_testing::Stored;

std::string TempDir(const char* name) {
  // mkdtemp replaces the six X in place, so the template has to be a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / name).string() + "_XXXXXX";
  EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
  return tmpl;
}

// A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
void WriteHost(const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(FileSystem::Default()->Open(path, OpenMode::kTruncate, &f).ok()) << path;
  ASSERT_TRUE(f->Append(bytes).ok());
  ASSERT_TRUE(f->Close().ok());
}

std::string ReadHost(const std::string& path) {
  std::string s;
  EXPECT_TRUE(FileSystem::Default()->ReadFile(path, &s).ok()) << path;
  return s;
}

class ZEMF1SETUP20ZTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made.
    EnsureApplication();
    root_ = TempDir("orvan_quendal");
  }
  void TearDown() override {
    // Windows go before the directory they work on.
    Window::UnloadAll();
    std::filesystem::remove_all(root_);
  }

  // The window over a fake JVLink1, which the test keeps a pointer to.
  ZEMF1SETUP20Z* Open() {
    auto jv = std::make_unique<FakeJVLink>();
    // Taken before the move, which empties jv. The window owns the fake, so jv_ must not be used
    // once the window is gone.
    jv_ = jv.get();
    return Window::Open<ZEMF1SETUP20Z>(DataDir(root_, FileSystem::Default()), std::move(jv));
  }

  std::string root_;
  FakeJVLink* jv_ = nullptr;
};

TEST_F(ZEMF1SETUP20ZTest, WindowAsDesigned) {
  // A second copy of the layout, independent of the window's own table, so that a change there
  // fails here.
  const testing_layout::ExpectedControl kControls[] = {
      {"Command1", "設定", 240, 720, 2655, 495},
      {"Command2", "2020年1月1日セットアップ", 240, 1560, 2655, 495},
      {"Command3", "HSチェック", 3360, 2640, 3615, 615},
      {"Text1", "", 3360, 720, 3735, 1215},
  };
  ZEMF1SETUP20Z* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name(), "ZEMF1SETUP20Z");
  EXPECT_EQ(w->widget()->windowTitle().toStdString(), "ZEMF1C：メイン");
  // 15 layout units make a pixel: 7320 x 3900 gives 488 x 260.
  EXPECT_EQ(w->widget()->size(), QSize(7320 / 15, 3900 / 15));
  // Catches a control that was added to the window but not to the list above.
  EXPECT_EQ(kZEMF1SETUP20ZWindow.controls.size(), std::size(kControls));
  testing_layout::ExpectControlsAt(w, kControls);
  // Several lines, both scroll bars.
  auto* text = w->widget()->findChild<QPlainTextEdit*>("Text1");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(w->jvlink1(), jv_);
}

TEST_F(ZEMF1SETUP20ZTest, SettingsShowOnlyAFailure) {
  // -2 shows that the step tests for -1 exactly, not for any negative result.
  for (int32_t result : {0, -1, -2}) {
    SCOPED_TRACE(result);
    HeadlessCapture capture;
    ZEMF1SETUP20Z* w = Open();
    jv_->SetSettingsResult(result);
    ASSERT_TRUE(w->Press("Command1").ok());
    EXPECT_EQ(jv_->calls(), std::vector<std::string>{"SettingsDialog"});
    EXPECT_EQ(
        capture.lines(),
        result == -1
            ? std::vector<std::string>{"MessageBox: エラーのためJV-Linkの設定に失敗しました。"}
            : std::vector<std::string>{});
    EXPECT_EQ(w->Text("Text1"), "");
    // Lets the next round open its own window, with a new fake behind jv_.
    Window::UnloadAll();
  }
}

TEST_F(ZEMF1SETUP20ZTest, DownloadThroughTheDialog) {
  HeadlessCapture capture;
  ZEMF1SETUP20Z* w = Open();
  // The last argument is the download count: the dialog polls until the status reaches 2, so the
  // two statuses below make exactly two DownloadStatus calls.
  jv_->AddOpenResult(Opened(0, 3, 2));
  jv_->AddStatus(1);
  jv_->AddStatus(2);
  jv_->AddRecord(Received("RA", "r1"));
  jv_->AddRecord(Received("HS", "m1"));
  jv_->AddRecord(Received("SE", "s1"));
  ASSERT_TRUE(w->Press("Command2").ok());
  // The whole output is one line, so a download without errors shows no message box.
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"ZEMF1SETUP20Z.Text1: 終了"});
  EXPECT_EQ(w->Text("Text1"), "終了");
  EXPECT_EQ(jv_->CallCount("DownloadStatus"), 2u);
  EXPECT_EQ(w->state().download_count, 2);
  EXPECT_EQ(w->state().dialog_result, 0);
  EXPECT_EQ(w->state().record_counters[0], 1);
  EXPECT_EQ(w->state().record_counters[1], 1);
  // RA is expected in its Stored() form, while HS below is kept just as it was received.
  EXPECT_EQ(ReadHost(root_ + "/RA20200101.dat"), Stored(Received("RA", "r1")));
  EXPECT_EQ(ReadHost(root_ + "/HS20200101.dat"), Received("HS", "m1"));
  // The dialog must have closed itself, as nothing here presses a button on it.
  EXPECT_EQ(Window::FindOpen("ZEMF2SETUP20Z"), nullptr);
}

// Message boxes keep the order the step and the dialog meet them in.
TEST_F(ZEMF1SETUP20ZTest, MessagesInOrder) {
  HeadlessCapture capture;
  ZEMF1SETUP20Z* w = Open();
  // One failure for each stage: initialisation, the status polled by the dialog, and reading. None
  // of them ends the step, so the status text still comes last. The first message belongs to the
  // step but must appear before the dialog's; it would come after it if the step's messages were
  // shown only at the end.
  jv_->AddInitResult(-5);
  jv_->AddOpenResult(Opened(0, 3, 2));
  jv_->AddStatus(-1);
  jv_->AddReadResult(-9);
  ASSERT_TRUE(w->Press("Command2").ok());
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "MessageBox: JVInitエラー。RC=-5",
                                 "MessageBox: ダウンロード失敗。RC=-1",
                                 "MessageBox: JVReadエラー。 RC=-9",
                                 "ZEMF1SETUP20Z.Text1: 終了",
                             }));
  EXPECT_EQ(MessageBoxCount(), 3);
}

TEST_F(ZEMF1SETUP20ZTest, MarketSaleCheck) {
  // Two records in the file give a line count of 2. The check works from the file alone, hence no
  // call to the component, and a good file brings neither a message nor a status text.
  WriteHost(root_ + "/HS20200101.dat", Received("HS", "a") + Received("HS", "b"));
  HeadlessCapture capture;
  ZEMF1SETUP20Z* w = Open();
  ASSERT_TRUE(w->Press("Command3").ok());
  EXPECT_EQ(w->hs_line_count(), 2);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_TRUE(jv_->calls().empty());
}

#ifdef ORVAN_QUENDAL_BINARY
// The program itself, headless, over its folder-backed JV-Link.
TEST(QuendalProgramTest, HeadlessDownload) {
  const std::string root = TempDir("orvan_quendal_root");
  const std::string home = TempDir("orvan_quendal_home");
  const std::string source = home + "/source";
  std::filesystem::create_directory(source);
  const std::string ra = Received("RA", "r1"), se1 = Received("SE", "s1"),
                    se2 = Received("SE", "s2"), um = Received("UM", "u1"), rc = Received("RC", "x"),
                    hs = Received("HS", "m1");
  WriteHost(source + "/RACE20200104.jvd", ra + se1 + se2);
  WriteHost(source + "/DIFNUM0001.jvd", um + rc);
  WriteHost(source + "/HOSNHS0001.jvd", hs);
  // Its record would land in the RA file, so the exact comparison of that file below shows that
  // this source was skipped.
  WriteHost(source + "/OTHER.jvd", Received("RA", "never"));  // no data kind of ours

  // Runs the program through the shell and returns its exit status, with standard output in *out.
  // The data root, source, cache and configuration all point into temporary directories, which
  // keeps the user's own settings out of the test; the offscreen platform lets Qt start without a
  // display.
  auto run = [&](const std::string& args, std::string* out) {
    const std::string command = "ORVANPROJECT_ROOT='" + root + "' JVLINK_SOURCE_DIR='" + source +
                                "' XDG_CACHE_HOME='" + home + "/cache' XDG_CONFIG_HOME='" + home +
                                "/config' QT_QPA_PLATFORM=offscreen '" + ORVAN_QUENDAL_BINARY +
                                "' --headless " + args;
    FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    out->clear();
    char buf[256];
    // Reads to the end of the output before pclose, so the program is never cut off while still
    // writing.
    for (size_t got; (got = fread(buf, 1, sizeof(buf), p)) > 0;) out->append(buf, got);
    const int status = pclose(p);
    // WEXITSTATUS means something only after a normal exit, not after a signal.
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
  };

  std::string out;
  // Both presses happen in one run, so the check reads the HS file the download has just written.
  // It adds no output of its own, which leaves the single line of the download.
  EXPECT_EQ(run("--press Command2 --press Command3", &out), 0) << out;
  EXPECT_EQ(out, "ZEMF1SETUP20Z.Text1: 終了\n");
  EXPECT_EQ(ReadHost(root + "/RA20200101.dat"), Stored(ra));
  EXPECT_EQ(ReadHost(root + "/SE20200101.dat"), Stored(se1) + Stored(se2));
  EXPECT_EQ(ReadHost(root + "/UM20200101.dat"), Stored(um));
  EXPECT_EQ(ReadHost(root + "/HS20200101.dat"), hs);
  // The source holds no BN record, so this file stays empty.
  EXPECT_EQ(ReadHost(root + "/BN20200101.dat"), "");

  // Headless, nobody can answer the settings dialog.
  EXPECT_EQ(run("--press Command1", &out), 1) << out;
  EXPECT_EQ(out, "MessageBox: エラーのためJV-Linkの設定に失敗しました。\n");
  // The window has no Command9. The statuses expected here are 0 for a run without messages, 1
  // where a message box was printed and 2 for an unknown control.
  EXPECT_EQ(run("--press Command9", &out), 2) << out;

  // With the data root gone, the download must name the missing path in a message, must not report
  // the end, and must not create the directory again.
  std::filesystem::remove_all(root);
  EXPECT_EQ(run("--press Command2", &out), 1) << out;
  EXPECT_NE(out.find("MessageBox: "), std::string::npos) << out;
  EXPECT_NE(out.find(root), std::string::npos) << out;
  EXPECT_EQ(out.find("終了"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(root));
  std::filesystem::remove_all(home);
}
#endif

}  // namespace
}  // namespace orvan
