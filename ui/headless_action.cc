/*
 * Turns one command-line action and its argument into a HeadlessAction whose fields are views into
 * those strings, and builds the error texts that quote both. Parsing cuts off the value first and
 * the window name second, so the checks for empty names at the end serve all three kinds of
 * action.
 */
#include "ui/headless_action.h"

#include <string>

namespace orvan {

Status HeadlessActionError(std::string_view action, std::string_view arg, std::string_view why) {
  std::string s(action);
  s.append(" ").append(arg).append(": ").append(why);
  return Status::InvalidArgument(s);
}

bool IsHeadlessActionName(std::string_view action) {
  return action == "--press" || action == "--type" || action == "--select";
}

Status ParseHeadlessAction(std::string_view action, std::string_view arg, HeadlessAction* out) {
  *out = HeadlessAction();
  std::string_view target = arg;
  if (action == "--press") {
    out->kind = HeadlessAction::Kind::kPress;
  } else if (action == "--type" || action == "--select") {
    out->kind = action == "--type" ? HeadlessAction::Kind::kType : HeadlessAction::Kind::kSelect;
    // The first '=' ends the target, so the value may hold more of them:
    // "FormMain.Text2=2020=01.x" gives the value "2020=01.x". An empty value is accepted.
    const size_t eq = arg.find('=');
    if (eq == std::string_view::npos) {
      return HeadlessActionError(
          action, arg,
          action == "--type" ? "expected WINDOW.CONTROL=TEXT" : "expected WINDOW.CONTROL=ITEM");
    }
    target = arg.substr(0, eq);
    out->value = arg.substr(eq + 1);
  } else {
    return Status::InvalidArgument("unknown action " + std::string(action) +
                                   " (expected --press, --type or --select)");
  }
  // Searches target, not arg, so a dot in typed text cannot name a window. Only the first dot
  // splits: "A.B.C" is control "B.C" of window "A".
  const size_t dot = target.find('.');
  if (dot == std::string_view::npos) {
    out->control = target;
  } else {
    out->main_window = false;
    out->window = target.substr(0, dot);
    out->control = target.substr(dot + 1);
  }
  if (!out->main_window && out->window.empty()) {
    return HeadlessActionError(action, arg, "the window name is empty");
  }
  if (out->control.empty()) return HeadlessActionError(action, arg, "the control name is empty");
  return Status::OK();
}

}  // namespace orvan
