// One action of the headless driver's command line, parsed without touching
// a window, so the syntax can be checked (and fuzzed) on its own:
//   --press CONTROL | --press WINDOW.CONTROL
//   --type  [WINDOW.]CONTROL=TEXT
//   --select [WINDOW.]CONTROL=ITEM
#ifndef ORVAN_UI_HEADLESS_ACTION_H_
#define ORVAN_UI_HEADLESS_ACTION_H_

#include <string_view>

#include "common/status.h"

namespace orvan {

struct HeadlessAction {
  enum class Kind { kPress, kType, kSelect };
  Kind kind = Kind::kPress;
  bool main_window = true;   // no WINDOW. part: the main window
  std::string_view window;   // the WINDOW part, when there is one
  std::string_view control;  // never empty on success
  std::string_view value;    // the text or item (kType, kSelect)
};

// Parses action (such as "--press") and its argument. The views point into
// the arguments. Errors read "ACTION ARG: why".
Status ParseHeadlessAction(std::string_view action, std::string_view arg, HeadlessAction* out);

// The error of a bad action: "ACTION ARG: why".
Status HeadlessActionError(std::string_view action, std::string_view arg, std::string_view why);

// True for the three action names.
bool IsHeadlessActionName(std::string_view action);

}  // namespace orvan

#endif  // ORVAN_UI_HEADLESS_ACTION_H_
