// The headless driver: runs a program's windows from the command line,
// without a display. Actions run in order in one process:
//   --press CONTROL               a button of the main window
//   --press WINDOW.CONTROL        a button of the newest open window of that name
//   --type WINDOW.CONTROL=TEXT    types TEXT into a text box (CONTROL=TEXT: main window)
//   --select WINDOW.CONTROL=ITEM  a list box item (its click runs), or an
//                                 option button of a frame by caption or name
// Each action runs to its end (modal dialogs included) before the next.
// What the run prints is in headless_output.h; the exit status is 0 when no
// message box was shown, 1 when one was, 2 for a bad action.
//
// With ORVAN_ACTION_TIMES set (not empty) in the environment, the program
// also writes to standard error, after each action, "ACTION ARG: S s": the
// wall time of that action alone, without the program's start and exit.
#ifndef ORVAN_UI_HEADLESS_DRIVER_H_
#define ORVAN_UI_HEADLESS_DRIVER_H_

#include <ostream>
#include <string>
#include <vector>

#include "common/status.h"

namespace orvan {

class Window;

// Checks the syntax of every action (a known action name, an argument, a
// control named) without running any; the first bad one's error.
Status CheckHeadlessActions(const std::vector<std::string>& actions);

// Runs the actions against the open windows; main is the target of actions
// that name no window. Checks them all first (CheckHeadlessActions), so a
// bad one changes nothing; then stops at the first action that cannot run
// (unknown window or control, a control of the wrong kind) and returns its
// error. With times given, the wall time of each
// action that ran goes there as a line "ACTION ARG: S s".
Status RunHeadlessActions(Window* main, const std::vector<std::string>& actions,
                          std::ostream* times = nullptr);

}  // namespace orvan

#endif  // ORVAN_UI_HEADLESS_DRIVER_H_
