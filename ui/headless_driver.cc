/*
 * Runs a flat list of action and argument pairs in two passes: the first parses every pair without
 * touching a window, the second parses each again and carries it out on a window looked up at that
 * moment. The first failure ends either pass. Between actions, pending events run and closed
 * windows are destroyed, so the next lookup sees what the last action left.
 */
#include "ui/headless_driver.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "ui/headless_action.h"
#include "ui/window.h"

namespace orvan {

namespace {

Status RunOne(Window* main, std::string_view action, std::string_view arg) {
  HeadlessAction a;
  if (Status s = ParseHeadlessAction(action, arg, &a); !s.ok()) return s;
  Window* window = main;
  // An earlier action may have closed the main window, so it is checked before each use. Windows
  // reached by name still work after that.
  if (a.main_window) {
    if (!Window::IsOpen(main)) return HeadlessActionError(action, arg, "the main window is closed");
  } else {
    window = Window::FindOpen(a.window);
    if (window == nullptr)
      return HeadlessActionError(action, arg, "no open window named " + std::string(a.window));
  }
  Status s;
  switch (a.kind) {
    case HeadlessAction::Kind::kPress:
      s = window->Press(a.control);
      break;
    case HeadlessAction::Kind::kType:
      s = window->Type(a.control, a.value);
      break;
    case HeadlessAction::Kind::kSelect:
      s = window->Select(a.control, a.value);
      break;
  }
  return s.ok() ? s : HeadlessActionError(action, arg, s.message());
}

}  // namespace

Status CheckHeadlessActions(const std::vector<std::string>& actions) {
  // Actions sit at even positions, their arguments at odd ones. With three entries the last action
  // is at i = 2, and i + 1 = 3 shows that its argument is lacking.
  for (size_t i = 0; i < actions.size(); i += 2) {
    const std::string& action = actions[i];
    if (!IsHeadlessActionName(action)) {
      return Status::InvalidArgument("unknown action " + action +
                                     " (expected --press, --type or --select)");
    }
    if (i + 1 >= actions.size()) return Status::InvalidArgument(action + " needs an argument");
    HeadlessAction a;
    if (Status s = ParseHeadlessAction(action, actions[i + 1], &a); !s.ok()) return s;
  }
  return Status::OK();
}

Status RunHeadlessActions(Window* main, const std::vector<std::string>& actions,
                          std::ostream* times) {
  // Also ensures an even count, without which actions[i + 1] below could read past the end.
  if (Status s = CheckHeadlessActions(actions); !s.ok()) return s;
  for (size_t i = 0; i < actions.size(); i += 2) {
    const std::string& action = actions[i];
    const auto start = std::chrono::steady_clock::now();
    Status s = RunOne(main, action, actions[i + 1]);
    if (!s.ok()) return s;
    // Let what the action posted (deferred work, repaints) run, and destroy
    // the windows it closed.
    QCoreApplication::processEvents();
    Window::DestroyUnloaded();
    if (times != nullptr) {
      // The time includes the event processing and the window destruction above. A failed action
      // has already returned, so it writes no line.
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6f", took.count());
      *times << action << ' ' << actions[i + 1] << ": " << seconds << " s\n" << std::flush;
    }
  }
  return Status::OK();
}

}  // namespace orvan
