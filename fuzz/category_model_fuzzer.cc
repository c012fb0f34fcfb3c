// Fuzz target of the category model reader (CategoryModel::ParseSurface):
// the input is the five files of one surface, cut at the byte 0x1E (total,
// categories, Agari, Pace and Soha weights; missing parts are empty files).
//
// Checked against a literal reading of the same items: the surface loads
// exactly when the counts are whole numbers and every file holds the items
// they call for, with each weight within single precision; otherwise the
// failure names one of the five files and so does failed_file. The rows held
// are the rows read whole, each value the item read for it; CategoryRowOf of
// any value is the first row of its slot with that text (the scan), and
// of a text that is no value 0; a prediction is the slot-order sum.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "category/category_model.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "fuzz/fuzz_check.h"

namespace orvan {
namespace {

const std::array<std::string, kModelFileCount> kNames = {"total", "categories", "agari", "pace",
                                                         "soha"};

// The literal reading: rows of (value, three weights) per slot; ok when
// the whole surface was read.
struct Literal {
  bool ok = true;
  std::vector<std::vector<std::string>> values = std::vector<std::vector<std::string>>(31);
  std::vector<std::vector<std::array<float, 3>>> weights =
      std::vector<std::vector<std::array<float, 3>>>(31);
};

Literal ReadLiterally(const std::array<std::string, kModelFileCount>& files) {
  Literal l;
  TextFileReader total;
  total.Reset(files[0], "total");
  std::vector<int64_t> counts(31, 0);
  for (int k = 1; k <= 30; ++k) {
    std::string_view item;
    double v;
    if (!total.ReadItem(&item).ok() || vb::CDbl(item, &v) != vb::ConvertResult::kOk || v < 0 ||
        v > 2147483647.0 || v != std::floor(v)) {
      l.ok = false;
      return l;
    }
    counts[k] = static_cast<int64_t>(v);
  }
  TextFileReader cats;
  cats.Reset(files[1], "categories");
  for (int k = 1; k <= 30; ++k) {
    for (int64_t j = 0; j < counts[k]; ++j) {
      std::string_view item;
      if (!cats.ReadItem(&item).ok()) {
        l.ok = false;
        l.values.assign(31, {});
        return l;
      }
      l.values[k].emplace_back(item);
    }
  }
  TextFileReader w[3];
  for (int t = 0; t < 3; ++t) w[t].Reset(files[2 + t], kNames[2 + t]);
  for (int k = 1; k <= 30; ++k) {
    for (int64_t j = 0; j < counts[k]; ++j) {
      std::array<float, 3> row;
      for (int t = 0; t < 3; ++t) {
        std::string_view item;
        if (!w[t].ReadItem(&item).ok()) {
          l.ok = false;
          return l;
        }
        row[t] = static_cast<float>(vb::Val(item));
        if (!std::isfinite(row[t])) {
          l.ok = false;
          return l;
        }
      }
      l.weights[k].push_back(row);
    }
  }
  return l;
}

}  // namespace
}  // namespace orvan

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvan;
  std::string_view x = FuzzInput(data, size);
  std::array<std::string, kModelFileCount> files;
  for (int f = 0; f < kModelFileCount && !x.empty(); ++f) {
    const size_t cut = f + 1 < kModelFileCount ? x.find('\x1e') : std::string_view::npos;
    files[f] = std::string(x.substr(0, cut));
    x = cut == std::string_view::npos ? std::string_view() : x.substr(cut + 1);
  }
  const Literal l = ReadLiterally(files);
  CategoryModel m;
  const Status s = m.ParseSurface(Surface::kDirt, files, kNames);
  FUZZ_CHECK(s.ok() == l.ok);
  FUZZ_CHECK(m.loaded(Surface::kDirt) == l.ok);
  FUZZ_CHECK(!m.loaded(Surface::kTurf));
  if (!s.ok()) {
    FUZZ_CHECK(m.failed_file(Surface::kDirt) == s.file());
    bool named = false;
    for (const std::string& n : kNames) named = named || n == s.file();
    FUZZ_CHECK(named);
  } else {
    FUZZ_CHECK(m.failed_file(Surface::kDirt).empty());
  }
  CategoryRowSet rows{};
  float sum = 0;
  for (int k = 1; k <= 30; ++k) {
    const size_t held = std::min(l.values[k].size(), l.weights[k].size());
    FUZZ_CHECK(m.count(Surface::kDirt, k) == static_cast<int32_t>(held));
    for (size_t j = 0; j < held; ++j) {
      const std::string& v = l.values[k][j];
      FUZZ_CHECK(m.value(Surface::kDirt, k, static_cast<int32_t>(j + 1)) == v);
      for (int t = 0; t < 3; ++t) {
        const float w =
            m.weight(Surface::kDirt, static_cast<ModelTarget>(t), k, static_cast<int32_t>(j + 1));
        FUZZ_CHECK(w == l.weights[k][j][t]);
      }
      size_t first = 0;
      while (l.values[k][first] != v) ++first;
      FUZZ_CHECK(m.CategoryRowOf(Surface::kDirt, k, v) == static_cast<int32_t>(first + 1));
      // The value with one byte more or less is another text.
      const std::string longer = v + '\0';
      int32_t longer_row = 0;
      for (size_t i = 0; i < held && longer_row == 0; ++i) {
        if (l.values[k][i] == longer) longer_row = static_cast<int32_t>(i + 1);
      }
      FUZZ_CHECK(m.CategoryRowOf(Surface::kDirt, k, longer) == longer_row);
    }
    if (held > 0) {
      rows[k] = static_cast<int32_t>(held);
      sum = sum + l.weights[k][held - 1][1];
    }
  }
  FUZZ_CHECK(
      m.Prediction(Surface::kDirt, ModelTarget::kPace, rows) == sum ||
      (std::isnan(sum) && std::isnan(m.Prediction(Surface::kDirt, ModelTarget::kPace, rows))));
  return 0;
}
