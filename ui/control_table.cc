/*
 * Gives each control kind a fixed lower-case name; the views point at string literals, so they
 * stay valid for the whole run.
 */
#include "ui/control_table.h"

namespace orvan {

std::string_view ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kButton:
      return "button";
    case ControlKind::kTextBox:
      return "text box";
    case ControlKind::kMultiLineTextBox:
      return "multi-line text box";
    case ControlKind::kLabel:
      return "label";
    case ControlKind::kFrame:
      return "frame";
    case ControlKind::kOptionButton:
      return "option button";
    case ControlKind::kListBox:
      return "list box";
    case ControlKind::kGrid:
      return "grid";
    case ControlKind::kProgressBar:
      return "progress bar";
    case ControlKind::kTimer:
      return "timer";
  }
  // Reached only by a value that matches no enumerator.
  return "control";
}

}  // namespace orvan
