// Handles to the controls that have more than a text: grid, list box,
// progress bar and timer. A handle is a small non-owning view of one
// control of an open window, got from Window::Grid("EXPFG") and the like;
// it stays valid as long as the window is loaded.
#ifndef ORVAN_UI_CONTROL_HANDLES_H_
#define ORVAN_UI_CONTROL_HANDLES_H_

#include <string>
#include <string_view>

namespace orvan {

struct Control;

// The part of a grid control the windows use: rows, columns, fixed rows and
// columns, cell text by (row, column) from 0, column widths in twips.
class GridControl {
 public:
  explicit GridControl(Control* c) : c_(c) {}
  int rows() const;
  int cols() const;
  int fixed_rows() const;
  int fixed_cols() const;
  // Cells that remain keep their texts.
  void SetRows(int rows);
  void SetCols(int cols);
  void SetFixedRows(int n);
  void SetFixedCols(int n);
  // A write outside the grid fails: false, nothing changes.
  bool SetText(int row, int col, std::string_view utf8);

  // While a Batch of the grid lives, its cell writes are shown when the
  // batch ends, all at once: a fill of many cells repaints once.
  class Batch {
   public:
    explicit Batch(GridControl grid);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Control* c_;
  };
  // Empty outside the grid.
  std::string Text(int row, int col) const;
  // Column width in twips; false for a column the grid does not have.
  bool SetColWidth(int col, int twips);
  int ColWidth(int col) const;

 private:
  Control* c_;
};

class ListBoxControl {
 public:
  explicit ListBoxControl(Control* c) : c_(c) {}
  void AddItem(std::string_view utf8);
  void Clear();
  int count() const;
  std::string Item(int index) const;  // empty outside 0..count()-1

 private:
  Control* c_;
};

// Max, Min and Value of a progress bar (a new one has 100, 0 and 0). Value
// is kept within Min..Max; a Max below Min moves Min down, and the reverse.
class ProgressBarControl {
 public:
  explicit ProgressBarControl(Control* c) : c_(c) {}
  void SetMax(int v);
  void SetMin(int v);
  void SetValue(int v);
  int max() const;
  int min() const;
  int value() const;

 private:
  Control* c_;
};

// A timer ticks every interval while enabled with an interval above 0;
// setting either restarts the countdown. A new timer is enabled with
// interval 0. A tick that comes while its handler still runs is dropped.
class TimerControl {
 public:
  explicit TimerControl(Control* c) : c_(c) {}
  void SetInterval(int ms);
  void SetEnabled(bool enabled);
  int interval() const;
  bool enabled() const;

 private:
  Control* c_;
};

}  // namespace orvan

#endif  // ORVAN_UI_CONTROL_HANDLES_H_
