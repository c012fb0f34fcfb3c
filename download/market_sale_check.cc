/*
 * Loads the whole file into memory and walks it once; a failed read goes into the step's failures
 * and leaves the count at 0.
 */
#include "download/market_sale_check.h"

#include <string>

#include "download/download_tables.h"
#include "records/record_parser.h"

namespace orvan {

int64_t CountMarketSaleLines(std::string_view text) {
  int64_t lines = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    // The check cuts every line; nothing of the parse is kept.
    ParsedMarketSale parsed = ParseHS(text.substr(pos, end - pos));
    (void)parsed;
    ++lines;
    if (end == text.size()) break;
    // Steps over CR LF as one line end: in "a\r\nb" pos goes from 0 to 3, in "a\rb" to 2.
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

StepResult MarketSaleCheck(const DataDir& dir, int32_t* hs_line_count) {
  *hs_line_count = 0;
  StepFailures failures;
  std::string text;
  if (failures.Note(dir.fs()->ReadFile(dir.Path(kMarketSaleFile), &text))) {
    *hs_line_count = static_cast<int32_t>(CountMarketSaleLines(text));
  }
  return FinishStep(failures, std::string());
}

}  // namespace orvan
