/*
 * Calls RunProgram the way main() would, with a made-up argument list, and checks the exit status,
 * both output streams and how many main windows were made. RunArgs builds the argument array, and
 * RunCounted adds the captured output and a counting factory. The platform and display are chosen
 * through environment variables, which the whole process shares, so tests that need them only for
 * a while change them through ScopedEnv.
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
  // The pointers lead into the strings of args, which is taken by value so that they are writable
  // and live until RunProgram returns. The closing null matches what main() receives and is not
  // counted in argc.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return RunProgram(int(args.size()), argv.data(), make_main);
}

// Hands over a factory and not a window, because a widget can be made only once RunProgram has
// created its QApplication.
MainWindowFactory MakeMain() {
  return [] { return std::make_unique<FormMain>(); };
}

TEST(ProgramTest, HeadlessRunNeedsNoDisplayAndPrintsToStandardOutput) {
  // With no platform set, the run has to choose offscreen by itself, which the end of the test
  // checks.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Every action succeeds, yet the status is 1, because Command2 and Command4 show message boxes.
  const int status = RunArgs({"/usr/local/bin/pelmora", "--headless", "--press", "Command2",
                              "--press", "Command4", "--press", "Command1"},
                             MakeMain());
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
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
  // The second action is well formed, so it passes the check up front and fails only at its turn,
  // after Command1 has printed. Errors from the run itself carry no "(see quendal --help)", unlike
  // those found before anything opens. The "./" is cut from the program name.
  const int status = RunArgs(
      {"./quendal", "--headless", "--press", "Command1", "--press", "ZEMF2SETUP20Z.Command1"},
      MakeMain());
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kExitBadAction);
  EXPECT_EQ(out, "FormMain.Text1: 終了\n");
  EXPECT_EQ(err, "quendal: --press ZEMF2SETUP20Z.Command1: no open window named ZEMF2SETUP20Z\n");
}

// Sets (or, with null, unsets) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, because changing the variable can invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name); old != nullptr) old_ = old;
    had_ = std::getenv(name) != nullptr;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was not set is removed again, which restoring an empty old_ would not do.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer, so the name must outlive this object; string literals do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// RunCounted fills this by position, so the order of the fields matters.
struct Outcome {
  int status;
  std::string out, err;
  int windows_made;
};

// Runs the program, with the main window counted when it is made.
Outcome RunCounted(std::vector<std::string> args) {
  int made = 0;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Capturing made by reference works because RunArgs returns before made goes out of scope. A
  // count of 0 afterwards proves that the program stopped before opening its main window.
  const int status = RunArgs(std::move(args), [&made] {
    ++made;
    return std::make_unique<FormMain>();
  });
  Outcome o{status, ::testing::internal::GetCapturedStdout(),
            ::testing::internal::GetCapturedStderr(), made};
  return o;
}

TEST(ProgramTest, HelpTellsTheActionsTheEnvironmentAndTheExitStatuses) {
  // Asks for help alone and in the place of an action. In the second list "--help" is at index 2
  // of the actions, an even position, so it wins over the valid press before it.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"quendal", "--help"}, {"pelmora", "--headless", "--press", "Command1", "--help"}}) {
    SCOPED_TRACE(args.back());
    const Outcome o = RunCounted(args);
    EXPECT_EQ(o.status, kExitOk);
    EXPECT_EQ(o.windows_made, 0);  // nothing runs
    EXPECT_EQ(o.err, "");
    // The last word spans a line break of the usage text, so rewrapping that text breaks this
    // check.
    for (const char* word :
         {"--headless", "--press WINDOW.CONTROL", "--type", "--select", "ORVANPROJECT_ROOT",
          "ORVAN_ACTION_TIMES", "DISPLAY", "Exit status", "2 for a usage\nerror"}) {
      EXPECT_NE(o.out.find(word), std::string::npos) << word << " in\n" << o.out;
    }
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(o.out.rfind("Usage: " + args[0] + " ", 0), 0u) << o.out;
  }
}

// A usage error is one line on standard error and status 2, and nothing
// opens or runs: every action is checked before the first.
TEST(ProgramTest, UsageErrorsChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The third row contains --headless and still fails, because it counts only as the first
  // argument.
  const Case kCases[] = {
      // An argument the program does not know.
      {{"pelmora", "--bogus"}, "pelmora: unknown argument --bogus (see pelmora --help)\n"},
      // An action without --headless.
      {{"pelmora", "--press", "Command1"},
       "pelmora: --press needs --headless before it: pelmora --headless --press ... "
       "(see pelmora --help)\n"},
      {{"quendal", "--press", "Command2", "--headless"},
       "quendal: --press needs --headless before it: quendal --headless --press ... "
       "(see quendal --help)\n"},
      // A bad action after a good one.
      {{"pelmora", "--headless", "--press", "Command1", "--press"},
       "pelmora: --press needs an argument (see pelmora --help)\n"},
      {{"pelmora", "--headless", "--press", "Command1", "--type", "=x"},
       "pelmora: --type =x: the control name is empty (see pelmora --help)\n"},
      {{"pelmora", "--headless", "--press", "Command1", "--click", "Command2"},
       "pelmora: unknown action --click (expected --press, --type or --select) "
       "(see pelmora --help)\n"},
  };
  // Offscreen passes the display check, so a lacking display cannot be what stops these runs.
  ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);
    const Outcome o = RunCounted(c.args);
    EXPECT_EQ(o.status, kExitBadAction);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.windows_made, 0);
  }
}

// Without --headless and without a display: one line saying what to do,
// status 2, instead of an abort inside the window system's start.
TEST(ProgramTest, NoDisplayWithoutHeadlessIsAUsageError) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  // With no platform set, either display variable would do; "wayland;xcb" is refused only after
  // both entries have failed. The cast gives the list one element type, which a bare nullptr would
  // prevent.
  for (const char* platform : {static_cast<const char*>(nullptr), "xcb", "wayland;xcb"}) {
    SCOPED_TRACE(platform != nullptr ? platform : "(no platform set)");
    // Made anew in each round, so the old value is back before the next platform is tried.
    ScopedEnv qpa("QT_QPA_PLATFORM", platform);
    const Outcome o = RunCounted({"pelmora"});
    EXPECT_EQ(o.status, kExitBadAction);
    EXPECT_EQ(o.err,
              "pelmora: no display to open a window on: use --headless, or set DISPLAY to a "
              "display you can reach\n");
    EXPECT_EQ(o.windows_made, 0);
  }
}

TEST(ProgramDeathTest, ADisplayThatCannotBeReachedIsAUsageError) {
  // This style starts the test binary afresh for the child, so Qt starts there without state from
  // earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A display is named, so the check for one passes and the failure comes inside the QApplication
  // constructor. The message handler then prints one line and ends the process, hence the death
  // test. The pattern's "^" and "$" also show that Qt's held notes stay unprinted.
  ScopedEnv display("DISPLAY", ":4711");
  ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
  EXPECT_EXIT(RunArgs({"pelmora"}, MakeMain()), ::testing::ExitedWithCode(kExitBadAction),
              "^pelmora: cannot open a window on display :4711: use --headless, or set DISPLAY "
              "to a display you can reach\n$");
}

// The main window opens a second window and both close themselves by timer,
// the main window first: the program goes on until the last one is closed.
class SelfClosing : public Window {
 public:
  // The log is borrowed and must outlive both windows, which write to it from their timers.
  SelfClosing(int ms, std::vector<std::string>* log, bool open_other)
      : Window(kChildWindow), ms_(ms), log_(log), open_other_(open_other) {}

 protected:
  Status Load() override {
    // The second window waits three times as long, 30 ms against 10 ms, and gets false here so
    // that it opens no third one.
    if (open_other_) Window::Open<SelfClosing>(ms_ * 3, log_, false);
    // The widget owns the timer, so the timer is deleted along with it.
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
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<std::string> log;
  // If the event loop ended with the main window, the "closed after 30 ms" line would be missing
  // from the log.
  const int status =
      RunArgs({"pelmora"}, [&log] { return std::make_unique<SelfClosing>(10, &log, true); });
  EXPECT_EQ(status, kExitOk);
  EXPECT_EQ(log, (std::vector<std::string>{"closed after 10 ms", "closed after 30 ms"}));
  EXPECT_EQ(Window::OpenCount(), 0);
}

}  // namespace
}  // namespace orvan
