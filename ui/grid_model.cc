#include "ui/grid_model.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <algorithm>

namespace orvan {

GridModel::GridModel(int rows, int cols, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(std::max(rows, 0)),
      cols_(std::max(cols, 0)),
      cells_(size_t(rows_) * size_t(cols_)) {}

void GridModel::Reshape(int rows, int cols) {
  std::vector<std::string> cells(size_t(rows) * size_t(cols));
  const int keep_rows = std::min(rows, rows_);
  const int keep_cols = std::min(cols, cols_);
  for (int r = 0; r < keep_rows; ++r) {
    for (int c = 0; c < keep_cols; ++c) {
      cells[size_t(r) * cols + c] = std::move(cells_[size_t(r) * cols_ + c]);
    }
  }
  cells_ = std::move(cells);
  rows_ = rows;
  cols_ = cols;
}

// Removals and insertions are announced one dimension at a time, so that
// the view keeps the widths of the columns (and heights of the rows) that
// remain; the cells match the counts at every announcement.
void GridModel::Resize(int rows, int cols) {
  // A negative count would become a huge size_t in Reshape.
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  if (cols < cols_) {
    beginRemoveColumns(QModelIndex(), cols, cols_ - 1);
    Reshape(rows_, cols);
    endRemoveColumns();
  }
  if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    Reshape(rows, cols_);
    endRemoveRows();
  }
  if (cols > cols_) {
    beginInsertColumns(QModelIndex(), cols_, cols - 1);
    Reshape(rows_, cols);
    endInsertColumns();
  }
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    Reshape(rows, cols_);
    endInsertRows();
  }
}

void GridModel::SetFixed(int fixed_rows, int fixed_cols) {
  fixed_rows_ = std::max(fixed_rows, 0);
  fixed_cols_ = std::max(fixed_cols, 0);
  // An empty grid has no corner cells to name. Without a role list the signal covers every role,
  // so the shading is refreshed too.
  if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
}

bool GridModel::SetCell(int row, int col, std::string_view utf8) {
  if (!Inside(row, col)) return false;
  cells_[size_t(row) * cols_ + col].assign(utf8);
  if (batch_depth_ > 0) {
    if (first_row_ > last_row_) {
      first_row_ = last_row_ = row;
      first_col_ = last_col_ = col;
    } else {
      first_row_ = std::min(first_row_, row);
      last_row_ = std::max(last_row_, row);
      first_col_ = std::min(first_col_, col);
      last_col_ = std::max(last_col_, col);
    }
    return true;
  }
  const QModelIndex at = index(row, col);
  emit dataChanged(at, at, {Qt::DisplayRole});
  return true;
}

const std::string& GridModel::Cell(int row, int col) const {
  static const std::string kNone;
  if (!Inside(row, col)) return kNone;
  return cells_[size_t(row) * cols_ + col];
}

void GridModel::BeginBatch() {
  if (batch_depth_++ == 0) {
    first_row_ = 0;
    last_row_ = -1;
  }
}

void GridModel::EndBatch() {
  if (batch_depth_ == 0 || --batch_depth_ > 0) return;
  // The grid may have shrunk since the cells were written.
  const int last_row = std::min(last_row_, rows_ - 1), last_col = std::min(last_col_, cols_ - 1);
  if (first_row_ <= last_row && first_col_ <= last_col) {
    emit dataChanged(index(first_row_, first_col_), index(last_row, last_col), {Qt::DisplayRole});
  }
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !Inside(index.row(), index.column())) return QVariant();
  const bool fixed = index.row() < fixed_rows_ || index.column() < fixed_cols_;
  switch (role) {
    case Qt::DisplayRole: {
      const std::string& cell = cells_[size_t(index.row()) * cols_ + index.column()];
      return QString::fromUtf8(cell.data(), qsizetype(cell.size()));
    }
    case Qt::BackgroundRole:
      if (fixed) return QApplication::palette().button();
      return QVariant();
    default:
      return QVariant();
  }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Fixed cells stay enabled but cannot be selected.
  if (index.row() < fixed_rows_ || index.column() < fixed_cols_) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace orvan
