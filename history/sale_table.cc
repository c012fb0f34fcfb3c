/*
 * Cuts each line of the sale file into views and indexes the rows by pedigree number, so a lookup
 * costs one hash search and copies no text. The rows and the index keys point into the text the
 * table owns, and so live only as long as it does.
 */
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
  SaleRow row;
  row.pedigree_number = hs[hs::kPedigreeNumberText];
  row.market_code = hs[hs::kMarketCodeText];
  row.organiser_name = hs[hs::kOrganiserNameText];
  row.market_name = hs[hs::kMarketNameText];
  // Year, month and day, cut one after the other: together the line's
  // bytes of the whole date.
  row.sale_start = FieldBytes(line, hs::kSaleStart);
  row.sale_end = FieldBytes(line, hs::kSaleEnd);
  row.age_at_sale = hs[hs::kAgeAtSaleText];
  row.price = hs[hs::kPriceText];
  return row;
}

const SaleRow& DefaultSaleValues() {
  // Must be built before kDefaults and be static like it, because four of the default views point
  // into this string.
  static const std::string kUnknown = Utf8ToCp932("不明");
  static const SaleRow kDefaults = [] {
    SaleRow row;
    row.market_code = "         ";
    row.organiser_name = kUnknown;
    row.market_name = kUnknown;
    row.sale_start = kUnknown;
    row.sale_end = kUnknown;
    row.age_at_sale = " ";
    row.price = "               ";
    return row;
  }();
  return kDefaults;
}

// The text sits behind a pointer so that a move leaves its characters in place; a short
// std::string held directly could carry them to a new address.
SaleTable::SaleTable(std::string text)
    : text_(std::make_unique<const std::string>(std::move(text))) {
  size_t pos = 0;
  for (std::string_view line; NextTextLine(*text_, &pos, &line);) {
    // The size before the push is the index of the row about to be added; a repeated number
    // overwrites the earlier index.
    last_[FieldBytes(line, hs::kPedigreeNumber)] = rows_.size();
    rows_.push_back(SaleRowOf(line));
  }
}

const SaleRow* SaleTable::Find(std::string_view pedigree_number) const {
  auto it = last_.find(pedigree_number);
  return it == last_.end() ? nullptr : &rows_[it->second];
}

Status LoadSaleTable(const DataDir& dir, SaleTable* table) {
  *table = SaleTable();
  std::string text;
  Status s = dir.fs()->ReadFile(dir.Path(kSaleFile), &text);
  if (s.ok()) *table = SaleTable(std::move(text));
  return s;
}

}  // namespace orvan
