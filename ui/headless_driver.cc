#include "ui/headless_driver.h"

#include <QCoreApplication>
#include <string_view>

#include "ui/window.h"

namespace orvan {

namespace {

Status Bad(std::string_view action, std::string_view arg, std::string_view why) {
  std::string s(action);
  s.append(" ").append(arg).append(": ").append(why);
  return Status::InvalidArgument(s);
}

// Splits "WINDOW.CONTROL" (or "CONTROL": the main window) and finds the window.
Status Target(Window* main, std::string_view action, std::string_view arg, std::string_view target,
              Window** window, std::string_view* control) {
  const size_t dot = target.find('.');
  if (dot == std::string_view::npos) {
    *control = target;
    if (!Window::IsOpen(main)) return Bad(action, arg, "the main window is closed");
    *window = main;
  } else {
    const std::string_view name = target.substr(0, dot);
    *control = target.substr(dot + 1);
    *window = Window::FindOpen(name);
    if (*window == nullptr) return Bad(action, arg, "no open window named " + std::string(name));
  }
  if (control->empty()) return Bad(action, arg, "no control named");
  return Status::OK();
}

Status RunOne(Window* main, std::string_view action, std::string_view arg) {
  Window* window = nullptr;
  std::string_view control;
  if (action == "--press") {
    if (Status s = Target(main, action, arg, arg, &window, &control); !s.ok()) return s;
    Status s = window->Press(control);
    return s.ok() ? s : Bad(action, arg, s.message());
  }
  const size_t eq = arg.find('=');
  if (eq == std::string_view::npos) {
    return Bad(
        action, arg,
        action == "--type" ? "expected WINDOW.CONTROL=TEXT" : "expected WINDOW.CONTROL=ITEM");
  }
  Status s = Target(main, action, arg, arg.substr(0, eq), &window, &control);
  if (!s.ok()) return s;
  const std::string_view value = arg.substr(eq + 1);
  s = action == "--type" ? window->Type(control, value) : window->Select(control, value);
  return s.ok() ? s : Bad(action, arg, s.message());
}

}  // namespace

Status RunHeadlessActions(Window* main, const std::vector<std::string>& actions) {
  for (size_t i = 0; i < actions.size(); i += 2) {
    const std::string& action = actions[i];
    if (action != "--press" && action != "--type" && action != "--select") {
      return Status::InvalidArgument("unknown action " + action +
                                     " (expected --press, --type or --select)");
    }
    if (i + 1 >= actions.size()) return Status::InvalidArgument(action + " needs an argument");
    Status s = RunOne(main, action, actions[i + 1]);
    if (!s.ok()) return s;
    // Let what the action posted (deferred work, repaints) run, and destroy
    // the windows it closed.
    QCoreApplication::processEvents();
    Window::DestroyUnloaded();
  }
  return Status::OK();
}

}  // namespace orvan
