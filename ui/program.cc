#include "ui/program.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ui/application.h"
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

int RunProgram(int argc, char** argv, const MainWindowFactory& make_main) {
  const std::string name = BaseName(argc > 0 ? argv[0] : "orvan");
  const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
  QtMessageHandler previous = nullptr;
  if (headless) {
    DefaultToOffscreen();
    previous = qInstallMessageHandler(QuietQtMessages);
  }
  // Headless arguments are ours alone: Qt sees only the program name.
  int qt_argc = headless ? 1 : argc;
  QApplication app(qt_argc, argv);
  QCoreApplication::setApplicationName(QString::fromStdString(name));
  ConfigureApplication();

  if (headless) {
    SetHeadless(StdoutSink());
    std::string error;
    const int status =
        RunHeadless(make_main, std::vector<std::string>(argv + 2, argv + argc), &error);
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    SetWindowed();
    qInstallMessageHandler(previous);
    return status;
  }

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
