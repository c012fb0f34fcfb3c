#include "ui/control_handles.h"

#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>
#include <algorithm>

#include "ui/control.h"
#include "ui/grid_model.h"

namespace orvan {

namespace {
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QTableView* View(Control* c) { return static_cast<QTableView*>(c->widget); }
QListWidget* List(Control* c) { return static_cast<QListWidget*>(c->widget); }
QProgressBar* Bar(Control* c) { return static_cast<QProgressBar*>(c->widget); }

// The values live in the control, so that a range change never resets the
// bar the way QProgressBar does when its value falls outside.
void ApplyBar(Control* c) {
  // std::clamp needs its lower bound not to exceed the upper one.
  if (c->bar_max < c->bar_min) c->bar_max = c->bar_min;
  c->bar_value = std::clamp(c->bar_value, c->bar_min, c->bar_max);
  QProgressBar* bar = Bar(c);
  // Range goes first, since QProgressBar ignores a value outside its range. With value 80,
  // SetMax(50) stores 50, the range change resets the widget, and setValue then shows 50.
  bar->setRange(c->bar_min, c->bar_max);
  bar->setValue(c->bar_value);
}
}  // namespace

int GridControl::rows() const { return c_->grid->rows(); }
int GridControl::cols() const { return c_->grid->cols(); }
int GridControl::fixed_rows() const { return c_->grid->fixed_rows(); }
int GridControl::fixed_cols() const { return c_->grid->fixed_cols(); }
// Resize takes both sizes, so the other one is passed unchanged: SetRows(5) on a new grid asks for
// 5 by 2.
void GridControl::SetRows(int rows) { c_->grid->Resize(rows, c_->grid->cols()); }
void GridControl::SetCols(int cols) { c_->grid->Resize(c_->grid->rows(), cols); }
void GridControl::SetFixedRows(int n) { c_->grid->SetFixed(n, c_->grid->fixed_cols()); }
void GridControl::SetFixedCols(int n) { c_->grid->SetFixed(c_->grid->fixed_rows(), n); }

bool GridControl::SetText(int row, int col, std::string_view utf8) {
  return c_->grid->SetCell(row, col, utf8);
}

std::string GridControl::Text(int row, int col) const { return c_->grid->Cell(row, col); }

GridControl::Batch::Batch(GridControl grid) : c_(grid.c_) { c_->grid->BeginBatch(); }
GridControl::Batch::~Batch() { c_->grid->EndBatch(); }

bool GridControl::SetColWidth(int col, int twips) {
  if (col < 0 || col >= c_->grid->cols()) return false;
  // Widths are held in whole pixels, so 1000 twips become 67 pixels and ColWidth reads back 1005.
  View(c_)->setColumnWidth(col, TwipsToPixels(twips));
  return true;
}

int GridControl::ColWidth(int col) const {
  // The 0 for a missing column looks the same as that of a column with no width.
  if (col < 0 || col >= c_->grid->cols()) return 0;
  return PixelsToTwips(View(c_)->columnWidth(col));
}

void ListBoxControl::AddItem(std::string_view utf8) { List(c_)->addItem(Utf8(utf8)); }
void ListBoxControl::Clear() { List(c_)->clear(); }
int ListBoxControl::count() const { return List(c_)->count(); }

std::string ListBoxControl::Item(int index) const {
  // QListWidget gives null for an index outside the list.
  QListWidgetItem* item = List(c_)->item(index);
  return item != nullptr ? item->text().toStdString() : std::string();
}

void ProgressBarControl::SetMax(int v) {
  c_->bar_max = v;
  // Min must move before ApplyBar, which would otherwise raise Max back to the old Min. With
  // 50..100, SetMax(20) leaves Min, Max and Value all at 20.
  if (c_->bar_min > v) c_->bar_min = v;
  ApplyBar(c_);
}

void ProgressBarControl::SetMin(int v) {
  c_->bar_min = v;
  if (c_->bar_max < v) c_->bar_max = v;
  ApplyBar(c_);
}

void ProgressBarControl::SetValue(int v) {
  // May be out of range for a moment; ApplyBar clamps it, so 130 in 0..100 is stored as 100.
  c_->bar_value = v;
  ApplyBar(c_);
}

int ProgressBarControl::max() const { return c_->bar_max; }
int ProgressBarControl::min() const { return c_->bar_min; }
int ProgressBarControl::value() const { return c_->bar_value; }

void TimerControl::SetInterval(int ms) {
  // Stored even while the timer is disabled, and used when it is enabled again.
  c_->interval_ms = ms;
  ApplyTimer(*c_);
}

void TimerControl::SetEnabled(bool enabled) {
  c_->enabled = enabled;
  ApplyTimer(*c_);
}

int TimerControl::interval() const { return c_->interval_ms; }
bool TimerControl::enabled() const { return c_->enabled; }

}  // namespace orvan
