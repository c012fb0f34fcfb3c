// Fuzz target of the comma-separated item reader (TextFileReader): the
// input is a whole file, read item by item to its end, once with ReadItem
// and once with ReadNumber, on one reader reused across inputs (Reset must
// leave nothing of the previous file).
//
// Checked on every read: a read fails exactly when only blanks (or nothing)
// are left, and then leaves the reader at its end with an empty item; a
// successful read moves strictly forward (so reading always ends) and its
// item is bytes of the input between the old and the new position, holding
// no line end, and for an unquoted item no comma and no edge blanks, for a
// quoted one no quote. ReadNumber walks the same items as ReadItem, and
// gives vb::ValToLong's value or fails only for a number out of range.
// Where the strict vb::CLng reads an item, the lenient conversion agrees.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"
#include "common/vb_convert.h"
#include "fuzz/fuzz_check.h"

namespace orvan {
namespace {

struct Step {
  size_t end = 0;  // position after the read
  std::string item;
};

bool OnlyBlanksFrom(std::string_view x, size_t pos) {
  return pos >= x.size() || x.find_first_not_of(' ', pos) == std::string_view::npos;
}

std::vector<Step> ReadItems(TextFileReader* reader, std::string_view x) {
  std::vector<Step> steps;
  for (;;) {
    const size_t before = reader->position();
    FUZZ_CHECK(before <= x.size());
    FUZZ_CHECK(reader->AtEnd() == (before >= x.size()));
    std::string_view item = "not cleared";
    const Status s = reader->ReadItem(&item);
    if (!s.ok()) {
      FUZZ_CHECK(OnlyBlanksFrom(x, before));
      FUZZ_CHECK(item.empty());
      FUZZ_CHECK(reader->AtEnd() && reader->position() == x.size());
      FUZZ_CHECK(s.code() == Status::Code::kCorruption && s.file() == reader->name());
      return steps;
    }
    FUZZ_CHECK(!OnlyBlanksFrom(x, before));
    const size_t after = reader->position();
    FUZZ_CHECK(after > before && after <= x.size());
    FUZZ_CHECK(x.substr(before, after - before).find(item) != std::string_view::npos);
    FUZZ_CHECK(item.find_first_of("\r\n") == std::string_view::npos);
    const bool quoted = x[x.find_first_not_of(' ', before)] == '"';
    if (quoted) {
      FUZZ_CHECK(item.find('"') == std::string_view::npos);
    } else {
      FUZZ_CHECK(item.find(',') == std::string_view::npos);
      FUZZ_CHECK(item.empty() || (item.front() != ' ' && item.back() != ' '));
    }
    steps.push_back(Step{after, std::string(item)});
  }
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  const std::string_view x = FuzzInput(data, size);
  static TextFileReader reader;

  reader.Reset(std::string(x), "fuzz.txt");
  FUZZ_CHECK(reader.position() == 0 && reader.name() == "fuzz.txt");
  const std::vector<Step> items = ReadItems(&reader, x);
  FUZZ_CHECK(items.size() <= x.size());

  reader.Reset(std::string(x), "fuzz.txt");
  for (const Step& step : items) {
    int32_t value = -1;
    const Status s = reader.ReadNumber(&value);
    FUZZ_CHECK(reader.position() == step.end);
    int32_t want = 0;
    const vb::ConvertResult r = vb::ValToLong(step.item, &want);
    FUZZ_CHECK(r != vb::ConvertResult::kNotANumber);
    if (r == vb::ConvertResult::kOk) {
      FUZZ_CHECK(s.ok() && value == want);
    } else {
      FUZZ_CHECK(s.code() == Status::Code::kCorruption);
    }
    int32_t strict = 0;
    if (vb::CLng(step.item, &strict) == vb::ConvertResult::kOk) {
      FUZZ_CHECK(r == vb::ConvertResult::kOk && strict == want);
    }
  }
  int32_t value = 0;
  FUZZ_CHECK(!reader.ReadNumber(&value).ok() && reader.AtEnd());
  return 0;
}
