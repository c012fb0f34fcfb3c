// Control: one control of a window as the layer holds it: its table row,
// its widget (or timer) and its handlers. Internal to the window layer;
// window classes reach controls by name through Window and the handles of
// control_handles.h.
#ifndef ORVAN_UI_CONTROL_H_
#define ORVAN_UI_CONTROL_H_

#include <QString>
#include <functional>
#include <string>

#include "ui/control_table.h"

class QWidget;
class QTimer;
class QTableView;

namespace orvan {

class GridModel;

struct Control {
  std::string name;
  ControlKind kind = ControlKind::kButton;
  QWidget* widget = nullptr;  // owned by the window's widget; null for a timer
  QTimer* timer = nullptr;    // timers only
  GridModel* grid = nullptr;  // grids only (widget is the QTableView)

  // Timer properties as the window code sets them; the timer runs while
  // enabled with an interval above 0.
  int interval_ms = 0;
  bool enabled = true;

  // Progress bar Min, Max and Value (Value kept within Min..Max).
  int bar_min = 0;
  int bar_max = 100;
  int bar_value = 0;

  bool in_tick = false;  // a timer's handler runs

  std::function<void()> on_click;                        // button, option, timer tick
  std::function<void(const std::string& item)> on_item;  // list box click
};

// Makes the widget (or timer) of def as a child of parent, placed at its
// rectangle less origin (the parent's own place in the window, in pixels).
void BuildControl(const ControlDef& def, QWidget* parent, int origin_x, int origin_y,
                  Control* control);

// The text a control shows: a text box's text, a caption, a list box's
// selected item. Empty for controls without one.
QString ControlText(const Control& control);
// Sets it; false when the control has no text of its own (list box, grid,
// progress bar, timer).
bool SetControlText(Control& control, const QString& text);

// Starts or stops the timer to match interval_ms and enabled.
void ApplyTimer(Control& control);

}  // namespace orvan

#endif  // ORVAN_UI_CONTROL_H_
