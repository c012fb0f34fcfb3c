/*
 * Runs whole programs through RunProgram, with the arguments a main() would get, and checks the
 * exit status and what is printed. The two headless tests capture the standard streams; the
 * windowed test lets windows close themselves by timer, so that the event loop ends without a
 * user. RunProgram creates and destroys a QApplication in each call, so the calls must follow one
 * another and not overlap.
 */
#include "ui/program.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "ui/testing_windows.h"
#include "ui/window.h"

namespace orvan {
namespace {

using testing_windows::FormMain;
using testing_windows::kChildWindow;

// RunProgram makes its own QApplication: this test binary has none else.
int RunArgs(std::vector<std::string> args, const MainWindowFactory& make_main) {
  // The pointers lead into the strings of args, which is a by-value parameter and so lives until
  // RunProgram returns.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // argv ends with a null pointer, as in main(), and it is not counted in the size passed below.
  argv.push_back(nullptr);
  return RunProgram(int(args.size()), argv.data(), make_main);
}

MainWindowFactory MakeMain() {
  return [] { return std::make_unique<FormMain>(); };
}

TEST(ProgramTest, HeadlessRunNeedsNoDisplayAndPrintsToStandardOutput) {
  // With these unset, the run has to choose the offscreen platform by itself; the end of the test
  // checks that it did.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunArgs({"/usr/local/bin/pelmora", "--headless", "--press", "Command2",
                              "--press", "Command4", "--press", "Command1"},
                             MakeMain());
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The message boxes decide the status, although the last action shows none.
  EXPECT_EQ(status, kExitMessageBox);
  EXPECT_EQ(out,
            "MessageBox: 一\nMessageBox: 二\nMessageBox: 閉じる\nFormMain.Text1: 7\n"
            "FormMain.Text1: 終了\n");
  EXPECT_EQ(err, "");  // Qt's notes about the platform are kept out
  ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
}

TEST(ProgramTest, HeadlessBadActionNamesTheProgramAndTheCauseOnStandardError) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunArgs(
      {"./quendal", "--headless", "--press", "Command1", "--press", "ZEMF2SETUP20Z.Command1"},
      MakeMain());
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kExitBadAction);
  EXPECT_EQ(out, "FormMain.Text1: 終了\n");
  // The program name is printed without its directory: ./quendal becomes quendal. The line from
  // the first action is still on standard output, since a bad action does not undo earlier ones.
  EXPECT_EQ(err, "quendal: --press ZEMF2SETUP20Z.Command1: no open window named ZEMF2SETUP20Z\n");
}

// The main window opens a second window and both close themselves by timer,
// the main window first: the program goes on until the last one is closed.
class SelfClosing : public Window {
 public:
  SelfClosing(int ms, std::vector<std::string>* log, bool open_other)
      : Window(kChildWindow), ms_(ms), log_(log), open_other_(open_other) {}

 protected:
  Status Load() override {
    // The other window waits three times as long, 30 ms for 10, and gets false so that it opens no
    // further window.
    if (open_other_) Window::Open<SelfClosing>(ms_ * 3, log_, false);
    // The widget is the timer's parent, so the timer is destroyed with it and cannot fire for a
    // window that is gone.
    auto* timer = new QTimer(widget());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [this] {
      log_->push_back("closed after " + std::to_string(ms_) + " ms");
      widget()->close();  // the close box
    });
    timer->start(ms_);
    return Status::OK();
  }

 private:
  int ms_;
  std::vector<std::string>* log_;
  bool open_other_;
};

TEST(ProgramTest, WindowedProgramEndsWhenItsLastWindowCloses) {
  // A windowed run does not choose the offscreen platform itself, so the test sets it.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<std::string> log;
  const int status =
      RunArgs({"pelmora"}, [&log] { return std::make_unique<SelfClosing>(10, &log, true); });
  EXPECT_EQ(status, kExitOk);
  // The second entry shows that the loop outlived the main window: had it ended at the first
  // close, the 30 ms timer would not have fired.
  EXPECT_EQ(log, (std::vector<std::string>{"closed after 10 ms", "closed after 30 ms"}));
  EXPECT_EQ(Window::OpenCount(), 0);
}

}  // namespace
}  // namespace orvan
