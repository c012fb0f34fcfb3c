#include "ui/program.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ui/application.h"
#include "ui/headless_action.h"
#include "ui/headless_driver.h"
#include "ui/headless_output.h"
#include "ui/window.h"

namespace orvan {

namespace {

std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Headless runs keep standard error for their own errors: Qt's notes about
// the offscreen platform are dropped, its critical messages kept.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

// Where the wall time of each headless action goes, if anywhere: a
// benchmark wants the step without the program's start and exit.
std::ostream* ActionTimes() {
  const char* v = std::getenv("ORVAN_ACTION_TIMES");
  return v != nullptr && *v != '\0' ? &std::cerr : nullptr;
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

std::string Usage(const std::string& name, std::string_view environment) {
  std::string u;
  u += "Usage: " + name + "                       open the main window (needs a display)\n";
  u += "       " + name + " --headless ACTION...  run the actions, without a display\n";
  u += "       " + name + " --help                this text\n";
  u += R"(
Actions, run in order, each to its end (modal dialogs included):
  --press CONTROL                 click a button of the main window
  --press WINDOW.CONTROL          click a button of the newest open window of that name
  --type [WINDOW.]CONTROL=TEXT    type TEXT into a text box
  --select [WINDOW.]CONTROL=ITEM  click the list box item ITEM; or, on a frame, its
                                  option button with caption or name ITEM; or, on
                                  an option button, True or False
Every status text change is printed as "WINDOW.CONTROL: TEXT" and every message
box as "MessageBox: TEXT"; message boxes are acknowledged at once.

Environment:
  ORVANPROJECT_ROOT   the data directory C:\ORVANPROJECT\ (default ~/ORVANPROJECT)
)";
  u += environment;
  u += R"(  ORVAN_ACTION_TIMES  when not empty, each action's wall time goes to standard error
  DISPLAY             the display the windows open on (not needed with --headless)

Exit status: 0 when no message box was shown, 1 when one was, 2 for a usage
error or a bad action (unknown action, window or control).
)";
  return u;
}

int UsageError(const std::string& name, const std::string& why, bool see_help = true) {
  std::string line = name + ": " + why;
  if (see_help) line += " (see " + name + " --help)";
  std::fprintf(stderr, "%s\n", line.c_str());
  return kExitBadAction;
}

// Whether one of the window-system platforms asked for (QT_QPA_PLATFORM,
// "xcb;wayland" style) or, unset, the default has the display it needs.
// Platforms that need none (offscreen, vnc, ...) always have one.
bool HasDisplay() {
  const char* platforms = Env("QT_QPA_PLATFORM");
  if (platforms == nullptr) return Env("DISPLAY") != nullptr || Env("WAYLAND_DISPLAY") != nullptr;
  std::string_view rest = platforms;
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    std::string_view p = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    p = p.substr(0, p.find(':'));  // options follow a colon
    if (p == "xcb") {
      if (Env("DISPLAY") != nullptr) return true;
    } else if (p.rfind("wayland", 0) == 0) {
      if (Env("WAYLAND_DISPLAY") != nullptr) return true;
    } else if (!p.empty()) {
      return true;
    }
  }
  return false;
}

std::string NoDisplayText() {
  const char* display = Env("DISPLAY");
  std::string why = display != nullptr ? "cannot open a window on display " + std::string(display)
                                       : "no display to open a window on";
  return why + ": use --headless, or set DISPLAY to a display you can reach";
}

// While the windowed QApplication starts: a display that cannot be reached
// is a fatal error inside Qt, which would abort. It becomes our one-line
// usage error instead; Qt's notes on the way are held back, and shown only
// when the start succeeds.
std::string* g_program_name = nullptr;
std::vector<std::string>* g_held_messages = nullptr;

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (type == QtFatalMsg) {
    std::fflush(stdout);
    UsageError(*g_program_name, NoDisplayText(), /*see_help=*/false);
    std::fflush(stderr);
    ::_exit(kExitBadAction);
  }
  g_held_messages->push_back(qFormatLogMessage(type, context, msg).toStdString());
}

}  // namespace

int RunHeadless(const MainWindowFactory& make_main, const std::vector<std::string>& actions,
                std::string* error) {
  ResetMessageBoxCount();
  Window* main = Window::OpenWindow(make_main());
  int status = kExitOk;
  // The window's first paint belongs to its opening, as a user sees the
  // window before clicking, and not to the first action.
  if (main != nullptr) QCoreApplication::processEvents();
  if (main == nullptr) {
    *error = "the main window did not open";
    status = kExitMessageBox;
  } else if (Status s = RunHeadlessActions(main, actions, ActionTimes()); !s.ok()) {
    *error = s.message();
    status = kExitBadAction;
  } else if (MessageBoxCount() > 0) {
    status = kExitMessageBox;
  }
  Window::UnloadAll();
  return status;
}

int RunProgram(int argc, char** argv, const MainWindowFactory& make_main,
               std::string_view environment) {
  std::string name = BaseName(argc > 0 ? argv[0] : "orvan");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool headless = !args.empty() && args[0] == "--headless";
  const std::vector<std::string> actions(args.begin() + (headless ? 1 : 0), args.end());
  // Everything on the command line is checked before anything opens.
  bool help = false;
  for (size_t i = 0; i < actions.size(); i += 2) {
    if (actions[i] == "--help" || actions[i] == "-h") help = true;
    if (!headless) break;
  }
  if (help) {
    std::fputs(Usage(name, environment).c_str(), stdout);
    return kExitOk;
  }
  if (!headless && !args.empty()) {
    if (IsHeadlessActionName(args[0])) {
      return UsageError(name, args[0] + " needs --headless before it: " + name + " --headless " +
                                  args[0] + " ...");
    }
    return UsageError(name, "unknown argument " + args[0]);
  }
  if (headless) {
    if (Status s = CheckHeadlessActions(actions); !s.ok()) return UsageError(name, s.message());
  } else if (!HasDisplay()) {
    return UsageError(name, NoDisplayText(), /*see_help=*/false);
  }

  QtMessageHandler previous = nullptr;
  std::vector<std::string> held;
  if (headless) {
    DefaultToOffscreen();
    previous = qInstallMessageHandler(QuietQtMessages);
  } else {
    g_program_name = &name;
    g_held_messages = &held;
    previous = qInstallMessageHandler(StartupMessages);
  }
  // The arguments are ours alone: Qt sees only the program name.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  QCoreApplication::setApplicationName(QString::fromStdString(name));
  ConfigureApplication();

  if (headless) {
    SetHeadless(StdoutSink());
    std::string error;
    const int status = RunHeadless(make_main, actions, &error);
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    SetWindowed();
    qInstallMessageHandler(previous);
    return status;
  }

  qInstallMessageHandler(previous);
  g_held_messages = nullptr;
  g_program_name = nullptr;
  for (const std::string& m : held) std::fprintf(stderr, "%s\n", m.c_str());

  if (Window::OpenWindow(make_main()) == nullptr) return kExitMessageBox;
  int status = kExitOk;
  if (Window::OpenCount() > 0) {
    Window::SetQuitWhenLastClosed(true);
    status = QApplication::exec();
    Window::SetQuitWhenLastClosed(false);
  }
  Window::UnloadAll();
  return status;
}

}  // namespace orvan
