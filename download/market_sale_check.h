// The market-sale check of ZEMF1SETUP20Z's button "HSチェック": reads
// HS20200101.dat back line by line, cuts each line (without its line end)
// with ParseHS and counts the lines into HsLineCount. It shows nothing and
// writes nothing; a file that cannot be read is shown in a message box
// naming it and its OS error, and in the status text.
//
// A line ends at CR LF, or at a lone CR or LF; a last line without a line
// end counts too.
#ifndef ORVAN_DOWNLOAD_MARKET_SALE_CHECK_H_
#define ORVAN_DOWNLOAD_MARKET_SALE_CHECK_H_

#include <cstdint>
#include <string_view>

#include "common/data_dir.h"
#include "common/step.h"

namespace orvan {

// The lines of a text, as the check reads them.
int64_t CountMarketSaleLines(std::string_view text);

StepResult MarketSaleCheck(const DataDir& dir, int32_t* hs_line_count);

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_MARKET_SALE_CHECK_H_
