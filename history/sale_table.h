// SaleTable: the market sales of HS20200101.dat, one row per line (a
// MarketSaleRecord cut with ParseHS), loaded once when an expanded-history
// window opens. A row keeps the pedigree number and the seven sale values
// the expanded run record carries: market code, organiser, market name,
// sale start and sale end (year, month and day joined), age at sale and
// price, each the bytes cut from the line (shorter, or empty, where a line
// is short). A horse takes the values of the last line of its pedigree
// number; a horse without a line takes the defaults.
#ifndef ORVAN_HISTORY_SALE_TABLE_H_
#define ORVAN_HISTORY_SALE_TABLE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/data_dir.h"
#include "common/status.h"

namespace orvan {

// Views into the text the row was cut from.
struct SaleRow {
  std::string_view pedigree_number;
  std::string_view market_code;
  std::string_view organiser_name;
  std::string_view market_name;
  std::string_view sale_start;
  std::string_view sale_end;
  std::string_view age_at_sale;
  std::string_view price;
};

// The row of one line of HS20200101.dat (without its line end); its views
// point into line.
SaleRow SaleRowOf(std::string_view line);

// The values of a horse without a sale line: market code 9 blanks,
// organiser, market name, start and end "不明" (Shift-JIS), age 1 blank,
// price 15 blanks; the record's field widths cut them to 6 and 10 blanks.
const SaleRow& DefaultSaleValues();

// The rows of one text, which the table keeps. Moving a table keeps its
// rows valid.
class SaleTable {
 public:
  SaleTable() = default;
  // The rows of a whole text, line by line (a line ends at CR LF, or at a
  // lone CR or LF; a last line without an end counts too).
  explicit SaleTable(std::string text);

  // The last row of this pedigree number, or null.
  const SaleRow* Find(std::string_view pedigree_number) const;
  size_t size() const { return rows_.size(); }
  const SaleRow& row(size_t i) const { return rows_[i]; }

 private:
  std::unique_ptr<const std::string> text_;
  std::vector<SaleRow> rows_;
  std::unordered_map<std::string_view, size_t> last_;  // pedigree number -> row
};

// Reads C:\ORVANPROJECT\HS20200101.dat into an empty *table. A missing or
// unreadable file is returned as its failure and leaves the table empty.
Status LoadSaleTable(const DataDir& dir, SaleTable* table);

}  // namespace orvan

#endif  // ORVAN_HISTORY_SALE_TABLE_H_
