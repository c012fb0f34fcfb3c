// GridModel: the cells of a grid control, addressed by row and column from
// 0 as the window code sees them (fixed rows and columns are ordinary cells
// that are drawn shaded). Changing the row or column count keeps the texts
// of the cells that remain. Internal to the window layer.
//
// Cells hold UTF-8 bytes; the view asks for a QString only for the cells it
// draws, so a grid of many thousand cells costs little more than its texts.
// Writes inside a batch (BeginBatch .. EndBatch) are announced to the view
// once, at its end, as one block instead of cell by cell.
#ifndef ORVAN_UI_GRID_MODEL_H_
#define ORVAN_UI_GRID_MODEL_H_

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace orvan {

class GridModel : public QAbstractTableModel {
 public:
  GridModel(int rows, int cols, QObject* parent);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int fixed_rows() const { return fixed_rows_; }
  int fixed_cols() const { return fixed_cols_; }

  void Resize(int rows, int cols);
  void SetFixed(int fixed_rows, int fixed_cols);
  // False (and nothing changes) outside the grid.
  bool SetCell(int row, int col, std::string_view utf8);
  // Empty outside the grid.
  const std::string& Cell(int row, int col) const;

  // Batches nest; the outermost EndBatch announces every cell written since
  // its BeginBatch.
  void BeginBatch();
  void EndBatch();

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // Rebuilds the cells for rows x cols, keeping the texts that remain.
  void Reshape(int rows, int cols);
  bool Inside(int row, int col) const { return row >= 0 && col >= 0 && row < rows_ && col < cols_; }

  int rows_;
  int cols_;
  int fixed_rows_ = 0;
  int fixed_cols_ = 0;
  std::vector<std::string> cells_;  // row-major, rows_ * cols_, UTF-8
  int batch_depth_ = 0;
  // The block written in the current batch (empty while first_row_ > last_row_).
  int first_row_ = 0, last_row_ = -1, first_col_ = 0, last_col_ = -1;
};

}  // namespace orvan

#endif  // ORVAN_UI_GRID_MODEL_H_
