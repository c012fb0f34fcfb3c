// Fuzz target of the expanded-history window's sale-table parser: the input
// is a whole HS20200101.dat, cut into lines (SaleTable) and each line into
// a sale row (SaleRowOf).
//
// Checked: the table holds one row per line (a line ends at CR LF, a lone CR
// or a lone LF; a last line without an end counts), each row's texts are
// the bytes of its line at the market-sale offsets and widths (shorter or
// empty where the line is short; start and end each the eight bytes of year,
// month and day), and Find gives the last row of a pedigree number.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "history/sale_table.h"

namespace orvan {
namespace {

std::string_view At(std::string_view line, size_t offset, size_t width) {
  return offset >= line.size() ? std::string_view() : line.substr(offset, width);
}

// The lines of x, cut here without the shared line reader.
std::vector<std::string_view> Lines(std::string_view x) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] != '\r' && x[i] != '\n') continue;
    lines.push_back(x.substr(start, i - start));
    if (x[i] == '\r' && i + 1 < x.size() && x[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < x.size()) lines.push_back(x.substr(start));
  return lines;
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view x = FuzzInput(data, size);
  const SaleTable table{std::string(x)};
  const std::vector<std::string_view> lines = Lines(x);
  FUZZ_CHECK(table.size() == lines.size());
  std::map<std::string_view, size_t> last;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const SaleRow& row = table.row(i);
    FUZZ_CHECK(row.pedigree_number == At(line, 11, 10));
    FUZZ_CHECK(row.market_code == At(line, 45, 6));
    FUZZ_CHECK(row.organiser_name == At(line, 51, 40));
    FUZZ_CHECK(row.market_name == At(line, 91, 80));
    FUZZ_CHECK(row.sale_start == At(line, 171, 8));
    FUZZ_CHECK(row.sale_end == At(line, 179, 8));
    FUZZ_CHECK(row.age_at_sale == At(line, 187, 1));
    FUZZ_CHECK(row.price == At(line, 188, 10));
    const SaleRow again = SaleRowOf(line);
    FUZZ_CHECK(again.pedigree_number == row.pedigree_number && again.price == row.price);
    last[row.pedigree_number] = i;
  }
  for (const auto& [number, i] : last) FUZZ_CHECK(table.Find(number) == &table.row(i));
  return 0;
}
