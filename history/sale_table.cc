#include "history/sale_table.h"

#include <utility>

#include "common/cp932.h"
#include "common/text_file.h"
#include "records/offsets.h"
#include "records/record_parser.h"

namespace orvan {

namespace {
constexpr std::string_view kSaleFile = "C:\\ORVANPROJECT\\HS20200101.dat";
}  // namespace

SaleRow SaleRowOf(std::string_view line) {
  const ParsedMarketSale hs = ParseHS(line);
  auto joined = [&](int year) {
    std::string date(hs[year]);
    date.append(hs[year + 1]).append(hs[year + 2]);
    return date;
  };
  SaleRow row;
  row.pedigree_number = hs[hs::kPedigreeNumberText];
  row.market_code = hs[hs::kMarketCodeText];
  row.organiser_name = hs[hs::kOrganiserNameText];
  row.market_name = hs[hs::kMarketNameText];
  row.sale_start = joined(hs::kSaleStartYearText);
  row.sale_end = joined(hs::kSaleEndYearText);
  row.age_at_sale = hs[hs::kAgeAtSaleText];
  row.price = hs[hs::kPriceText];
  return row;
}

const SaleRow& DefaultSaleValues() {
  static const SaleRow kDefaults = [] {
    const std::string unknown = Utf8ToCp932("不明");
    SaleRow row;
    row.market_code = std::string(9, ' ');
    row.organiser_name = unknown;
    row.market_name = unknown;
    row.sale_start = unknown;
    row.sale_end = unknown;
    row.age_at_sale = " ";
    row.price = std::string(15, ' ');
    return row;
  }();
  return kDefaults;
}

void SaleTable::Add(SaleRow row) {
  last_[row.pedigree_number] = rows_.size();
  rows_.push_back(std::move(row));
}

const SaleRow* SaleTable::Find(std::string_view pedigree_number) const {
  auto it = last_.find(std::string(pedigree_number));
  return it == last_.end() ? nullptr : &rows_[it->second];
}

void AddSaleLines(std::string_view text, SaleTable* table) {
  size_t pos = 0;
  for (std::string_view line; NextTextLine(text, &pos, &line);) table->Add(SaleRowOf(line));
}

Status LoadSaleTable(const DataDir& dir, SaleTable* table) {
  *table = SaleTable();
  std::string text;
  Status s = dir.fs()->ReadFile(dir.Path(kSaleFile), &text);
  if (s.ok()) AddSaleLines(text, table);
  return s;
}

}  // namespace orvan
