/*
 * Runs action lists against the FormMain test window and compares the exit status, the reported
 * lines and the error text with a table. Each row opens a fresh main window through RunHeadless
 * and expects none to be left open afterwards. The timing test calls RunHeadlessActions directly
 * to pass in its own stream, and so opens and unloads its windows itself.
 */
#include "ui/headless_driver.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "ui/application.h"
#include "ui/headless_output.h"
#include "ui/program.h"
#include "ui/testing_windows.h"

namespace orvan {
namespace {

using testing_windows::FormMain;

// One row of the table. The name becomes the last part of the test's name, so GoogleTest needs it
// to be unique and made of letters, digits or underscores.
struct Case {
  const char* name;
  std::vector<std::string> actions;
  int exit_status;
  // What the run reports, in order, including what came before a bad action stopped it.
  std::vector<std::string> lines;
  std::string error;  // for exit status 2
};

// Names the case in test logs instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeadlessDriverTest : public ::testing::TestWithParam<Case> {
 protected:
  // Qt needs an application object before the first widget is made. This runs before each row, so
  // the call has to bear repeating in one process.
  void SetUp() override { EnsureApplication(); }
};

TEST_P(HeadlessDriverTest, RunsActionsInOrderAndReports) {
  const Case& c = GetParam();
  // Must exist before RunHeadless, which expects headless output to be set already, and must live
  // until its lines have been compared.
  HeadlessCapture capture;
  std::string error;
  const int status = RunHeadless([] { return std::make_unique<FormMain>(); }, c.actions, &error);
  EXPECT_EQ(status, c.exit_status);
  EXPECT_EQ(capture.lines(), c.lines);
  EXPECT_EQ(error, c.error);
  // RunHeadless unloads the windows after a failed action too, so this holds for every row and no
  // row inherits windows from the one before.
  EXPECT_EQ(Window::OpenCount(), 0);  // every window unloaded at the end
}

// Two kinds of bad action give different lines. A syntax error is found before the first action,
// so MissingArgumentAfterAGoodAction expects nothing from its Command1. An unknown window or
// control is found only when its turn comes, so UnknownWindow keeps the line of the first Command1
// and lacks that of the second. Status 2 takes precedence over 1, as ErrorWinsOverMessageBox
// shows.
const Case kCases[] = {
    {"NoActions", {}, 0, {}, ""},
    {"PressMainWindowButton", {"--press", "Command1"}, 0, {"FormMain.Text1: 終了"}, ""},
    {"PressByWindowName", {"--press", "FormMain.Command1"}, 0, {"FormMain.Text1: 終了"}, ""},
    {"MessageBoxesInOrder",
     {"--press", "Command2", "--press", "Command1", "--press", "Command2"},
     1,
     {"MessageBox: 一", "MessageBox: 二", "FormMain.Text1: 終了", "MessageBox: 一",
      "MessageBox: 二"},
     ""},
    {"NewestWindowOfAName",
     {"--press", "Command3", "--press", "Command3", "--press", "FormChild.Command1"},
     0,
     {"FormChild.Text1: child 2"},
     ""},
    {"ModalDialogRunsItsTimerAndReturns",
     {"--press", "Command4", "--press", "Command1"},
     1,
     {"MessageBox: 閉じる", "FormMain.Text1: 7", "FormMain.Text1: 終了"},
     ""},
    {"TypedTextIsInputNotReported",
     {"--type", "FormMain.Text2=2020=01.x", "--press", "Command5"},
     0,
     {"FormMain.Text1: 2020=01.x"},
     ""},
    {"TypeIntoMainWindowWithoutItsName",
     {"--type", "Text2=芝", "--press", "Command5"},
     0,
     {"FormMain.Text1: 芝"},
     ""},
    {"SelectListItemRunsItsClick", {"--select", "FormMain.List1=B"}, 0, {"FormMain.Text1: B"}, ""},
    {"SelectOptionOfFrameByCaption",
     {"--press", "Command6", "--select", "FormMain.Frame1=ダート", "--press", "Command6"},
     0,
     {"FormMain.Text1: none", "FormMain.Text1: Option2"},
     ""},
    {"SelectOptionButtonItself",
     {"--select", "FormMain.Option1=True", "--press", "Command6"},
     0,
     {"FormMain.Text1: Option1"},
     ""},
    // Bad actions: exit status 2, what ran before stays, nothing after runs.
    {"UnknownWindow",
     {"--press", "Command1", "--press", "FormNone.Command1", "--press", "Command1"},
     2,
     {"FormMain.Text1: 終了"},
     "--press FormNone.Command1: no open window named FormNone"},
    {"UnknownControl",
     {"--press", "Command99"},
     2,
     {},
     "--press Command99: window FormMain has no control Command99"},
    {"UnknownControlOfNamedWindow",
     {"--select", "FormMain.List9=A"},
     2,
     {},
     "--select FormMain.List9=A: window FormMain has no control List9"},
    {"TypeWithoutEquals",
     {"--type", "FormMain.Text2"},
     2,
     {},
     "--type FormMain.Text2: expected WINDOW.CONTROL=TEXT"},
    {"SelectWithoutEquals",
     {"--select", "FormMain.List1"},
     2,
     {},
     "--select FormMain.List1: expected WINDOW.CONTROL=ITEM"},
    {"UnknownAction",
     {"--click", "Command1"},
     2,
     {},
     "unknown action --click (expected --press, --type or --select)"},
    {"MissingArgument", {"--press"}, 2, {}, "--press needs an argument"},
    {"TypeIntoAButton",
     {"--type", "FormMain.Command1=x"},
     2,
     {},
     "--type FormMain.Command1=x: FormMain.Command1 is a button, not a text box"},
    {"PressATextBox",
     {"--press", "Text1"},
     2,
     {},
     "--press Text1: FormMain.Text1 is a text box, not a button"},
    {"UnknownListItem",
     {"--select", "FormMain.List1=C"},
     2,
     {},
     "--select FormMain.List1=C: FormMain.List1 has no item \"C\""},
    {"UnknownOption",
     {"--select", "FormMain.Frame1=障害"},
     2,
     {},
     "--select FormMain.Frame1=障害: FormMain.Frame1 has no option button \"障害\""},
    {"MainWindowClosed",
     {"--press", "Command7", "--press", "Command1"},
     2,
     {},
     "--press Command1: the main window is closed"},
    {"ChildClosedWithMainGone",
     {"--press", "Command3", "--press", "Command7", "--press", "FormChild.Command1"},
     0,
     {"FormChild.Text1: child 1"},
     ""},
    // The syntax of every action is checked before the first runs.
    {"MissingArgumentAfterAGoodAction",
     {"--press", "Command1", "--press"},
     2,
     {},
     "--press needs an argument"},
    {"EmptyControlName",
     {"--press", "Command1", "--type", "=x"},
     2,
     {},
     "--type =x: the control name is empty"},
    {"EmptyControlOfNamedWindow",
     {"--press", "FormMain."},
     2,
     {},
     "--press FormMain.: the control name is empty"},
    {"EmptyWindowName",
     {"--select", ".List1=A"},
     2,
     {},
     "--select .List1=A: the window name is empty"},
    {"UnknownActionAfterAGoodOne",
     {"--press", "Command2", "--help", "x"},
     2,
     {},
     "unknown action --help (expected --press, --type or --select)"},
    {"ErrorWinsOverMessageBox",
     {"--press", "Command2", "--press", "FormMain.Nope"},
     2,
     {"MessageBox: 一", "MessageBox: 二"},
     "--press FormMain.Nope: window FormMain has no control Nope"},
};

// Each action that ran gets one timing line, in order; a bad action none.
TEST(HeadlessDriverTimes, OneLinePerActionThatRan) {
  EnsureApplication();
  HeadlessCapture capture;
  // Opened here because RunHeadless takes its timing stream from the environment and not from its
  // caller.
  Window* main = Window::OpenWindow(std::make_unique<FormMain>());
  ASSERT_NE(main, nullptr);
  std::ostringstream times;
  // All three actions are well formed, so the check beforehand passes and the first two run.
  // Command99 fails only when the window looks for it, before its time would be written.
  Status s = RunHeadlessActions(
      main, {"--press", "Command1", "--type", "Text2=x", "--press", "Command99"}, &times);
  // Comes before the expectations, so that an ASSERT that ends the test early leaves no window
  // open for later tests.
  Window::UnloadAll();
  EXPECT_FALSE(s.ok());
  // Only the form of the time can be checked, not its value: digits, a point and exactly six
  // decimals, as "%.6f" prints them.
  const std::regex line(R"((--press Command1|--type Text2=x): [0-9]+\.[0-9]{6} s)");
  std::istringstream in(times.str());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Fatal on a mismatch, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 2u) << times.str();
  EXPECT_TRUE(std::regex_match(lines[0], line)) << lines[0];
  // The pattern accepts either action on either line, so these prefix checks are what pin the
  // order.
  EXPECT_EQ(lines[0].rfind("--press Command1: ", 0), 0u);
  EXPECT_TRUE(std::regex_match(lines[1], line)) << lines[1];
  EXPECT_EQ(lines[1].rfind("--type Text2=x: ", 0), 0u);
}

// Uses the row's name instead of an index, giving names such as
// Actions/HeadlessDriverTest.RunsActionsInOrderAndReports/NoActions.
INSTANTIATE_TEST_SUITE_P(Actions, HeadlessDriverTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvan
