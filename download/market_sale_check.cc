/*
 * Loads the whole market-sale file into one string, then walks it line by line to count the lines.
 */
#include "download/market_sale_check.h"

#include <string>

#include "common/text_file.h"
#include "download/download_tables.h"
#include "records/record_parser.h"

namespace orvan {

int64_t CountMarketSaleLines(std::string_view text) {
  int64_t lines = 0;
  size_t pos = 0;
  for (std::string_view line; NextTextLine(text, &pos, &line);) {
    // The check cuts every line; nothing of the parse is kept.
    ParsedMarketSale parsed = ParseHS(line);
    (void)parsed;
    ++lines;
  }
  return lines;
}

StepResult MarketSaleCheck(const DataDir& dir, int32_t* hs_line_count) {
  *hs_line_count = 0;
  StepFailures failures;
  std::string text;
  // After a failed read the count stays at the 0 set above, and the noted failure goes into the
  // step's result.
  if (failures.Note(dir.fs()->ReadFile(dir.Path(kMarketSaleFile), &text))) {
    *hs_line_count = static_cast<int32_t>(CountMarketSaleLines(text));
  }
  return FinishStep(failures, std::string());
}

}  // namespace orvan
