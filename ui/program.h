// The entry point of a program's main():
//
//   int main(int argc, char** argv) {
//     return orvan::RunProgram(argc, argv, [] { return std::make_unique<orvan::FormPelmora>(); });
//   }
//
// "prog --headless ACTION..." runs the headless driver (headless_driver.h)
// on Qt's offscreen platform (unless QT_QPA_PLATFORM is set): it opens the
// main window, runs the actions, prints status texts and message boxes to
// standard output, errors to standard error, and returns 0, 1 or 2. Without
// --headless the main window is shown and the program ends when its last
// window closes (status 0).
#ifndef ORVAN_UI_PROGRAM_H_
#define ORVAN_UI_PROGRAM_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvan {

class Window;

using MainWindowFactory = std::function<std::unique_ptr<Window>()>;

constexpr int kExitOk = 0;
constexpr int kExitMessageBox = 1;
constexpr int kExitBadAction = 2;

int RunProgram(int argc, char** argv, const MainWindowFactory& make_main);

// The headless run inside an existing QApplication, with the headless
// output already set (SetHeadless or HeadlessCapture): opens the main
// window, runs the actions, unloads every window. Returns the exit status;
// for a bad action *error says why.
int RunHeadless(const MainWindowFactory& make_main, const std::vector<std::string>& actions,
                std::string* error);

}  // namespace orvan

#endif  // ORVAN_UI_PROGRAM_H_
