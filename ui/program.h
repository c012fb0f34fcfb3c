// The entry point of a program's main():
//
//   int main(int argc, char** argv) {
//     return orvan::RunProgram(argc, argv, [] { return std::make_unique<orvan::FormPelmora>(); });
//   }
//
// "prog" alone shows the main window, which needs a display, and ends when
// its last window closes (status 0). "prog --headless ACTION..." runs the
// headless driver (headless_driver.h) on Qt's offscreen platform (unless
// QT_QPA_PLATFORM is set): it checks every action, opens the main window,
// runs the actions, prints status texts and message boxes to standard
// output, errors to standard error, and returns 0, 1 or 2. "prog --help"
// prints the usage. Any other argument, an action without --headless, or
// no display for the window is a usage error: one line on standard error,
// status 2.
#ifndef ORVAN_UI_PROGRAM_H_
#define ORVAN_UI_PROGRAM_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvan {

class Window;

using MainWindowFactory = std::function<std::unique_ptr<Window>()>;

constexpr int kExitOk = 0;
constexpr int kExitMessageBox = 1;
constexpr int kExitBadAction = 2;  // also every usage error

// environment: the program's own environment settings for --help, one
// "  NAME  what it does" line each (may be empty).
int RunProgram(int argc, char** argv, const MainWindowFactory& make_main,
               std::string_view environment = {});

// The headless run inside an existing QApplication, with the headless
// output already set (SetHeadless or HeadlessCapture): opens the main
// window, runs the actions, unloads every window. Returns the exit status;
// for a bad action *error says why.
int RunHeadless(const MainWindowFactory& make_main, const std::vector<std::string>& actions,
                std::string* error);

}  // namespace orvan

#endif  // ORVAN_UI_PROGRAM_H_
