/*
 * Reads the category values and weights of one surface from five text files and answers lookups
 * from memory. Read replaces the surface's slots, ReadTables fills them in file order, and Read
 * then sets the row counts and builds each value index. A prediction takes two steps: CategoryRows
 * turns the fields of a factor record into row numbers, and Prediction adds the weights of those
 * rows. Row 0 means that no category was found and has weight 0, so unknown values and surfaces
 * not yet read add nothing.
 */
#include "category/category_model.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

#include "common/text_file.h"
#include "common/vb_convert.h"

namespace orvan {
namespace {

constexpr std::string_view kTag = "201401N2018";

// The first row of each value of one slot. The factor fields are at most 11
// bytes wide, so a value of up to 15 bytes is packed into two words with
// its length and found in an open-addressed table in a probe or two; the
// residuals look up thirty fields twice per kept run. Longer values (no
// factor field equals one) go to a map.
class ValueIndex {
 public:
  void Build(const std::vector<std::string_view>& values) {
    // The capacity stays a power of two so that mask_ can replace a modulo, and at least twice the
    // number of values, so that a free entry ends every probe. 20 values need 40 entries and get
    // 64.
    size_t cap = 16;
    while (cap < 2 * values.size()) cap *= 2;
    table_.assign(cap, Entry{});
    mask_ = cap - 1;
    for (size_t j = 0; j < values.size(); ++j) {
      const int32_t row = static_cast<int32_t>(j + 1);
      std::string_view v = values[j];
      if (v.size() > kPacked) {
        long_.emplace(v, row);  // keeps the first row of a value
        continue;
      }
      Key key = Pack(v);
      for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
        Entry& e = table_[i];
        if (e.row == 0) {
          e = Entry{key.a, key.b, row};
          break;
        }
        if (e.a == key.a && e.b == key.b) break;  // an earlier row has it
      }
    }
  }

  // Returns the 1-based row of the value, or 0 if it has none. The probe follows the same path as
  // in Build, so a free entry proves that the value is absent.
  int32_t Find(std::string_view v) const {
    if (v.size() > kPacked) {
      auto it = long_.find(v);
      return it == long_.end() ? 0 : it->second;
    }
    // Before Build there is no entry to look at, not even at index 0.
    if (table_.empty()) return 0;
    Key key = Pack(v);
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      const Entry& e = table_[i];
      if (e.row == 0) return 0;
      if (e.a == key.a && e.b == key.b) return e.row;
    }
  }

 private:
  static constexpr size_t kPacked = 15;
  struct Key {
    uint64_t a, b;
  };
  // Being free is told by the row and not by the key, because the empty text packs to a key of all
  // zeros and is a value like any other.
  struct Entry {
    uint64_t a = 0, b = 0;
    int32_t row = 0;  // 0: free
  };

  // Bytes 0-7 in a, bytes 8-14 and the length in b: texts of different
  // lengths differ in b, so a NUL byte is not taken for the end.
  static Key Pack(std::string_view v) {
    // The zero fill makes the unused bytes equal for equal texts; without it the key comparison
    // would depend on leftover stack contents.
    unsigned char buf[16] = {};
    std::memcpy(buf, v.data(), v.size());
    buf[15] = static_cast<unsigned char>(v.size());
    Key k;
    std::memcpy(&k.a, buf, 8);
    std::memcpy(&k.b, buf + 8, 8);
    return k;
  }
  // The low bits of a product depend only on the low bits of its factors. As the mask keeps just
  // the low bits, the high ones are folded down first.
  static size_t Hash(Key k) {
    uint64_t h =
        k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
  }

  std::vector<Entry> table_;
  size_t mask_ = 0;
  // The keys are views into the text the index was built from, so that text must neither change
  // nor move while the index is in use.
  std::unordered_map<std::string_view, int32_t> long_;
};

// "3", " 12", "0": a whole number from 0 on; "2.5", "-1", "a" and the empty
// text are not counts.
bool ParseCount(std::string_view item, int32_t* count) {
  double v;
  if (vb::CDbl(item, &v) != vb::ConvertResult::kOk) return false;
  // Written as a negated range test so that a NaN is refused too. The upper bound comes before the
  // cast, which would be undefined for 2147483648 and above.
  if (!(v >= 0 && v <= std::numeric_limits<int32_t>::max()) || v != std::floor(v)) return false;
  *count = static_cast<int32_t>(v);
  return true;
}

std::string Quoted(std::string_view item) { return "\"" + std::string(item) + "\""; }

std::string_view FileName(Surface s, ModelFile f) {
  // Built once, on the first call, and kept for the life of the program, so the returned views
  // stay valid. The names in each row must stand in the numeric order of ModelFile, which is used
  // as the index.
  static const std::array<std::array<std::string, kModelFileCount>, kSurfaceCount> names = [] {
    std::array<std::array<std::string, kModelFileCount>, kSurfaceCount> n;
    for (const SurfaceDef& d : kSurfaces) {
      const std::string m(d.model_name);
      const std::string t(kTag);
      n[static_cast<int>(d.surface)] = {
          "KV7" + m + "TotalData" + t + ".dat", m + "ItemCategory" + t + ".dat",
          "KV7" + m + "AgariWeightData" + t + ".dat", "KV7" + m + "PaceWeightData" + t + ".dat",
          "KV7" + m + "SohaWeightData" + t + ".dat"};
    }
    return n;
  }();
  return names[static_cast<int>(s)][static_cast<int>(f)];
}

}  // namespace

std::string ModelFilePath(Surface s, ModelFile f) {
  return "C:\\ORVANPROJECT\\OPTION1N\\" + std::string(FileName(s, f));
}

// One factor of one surface. The values \"ab\", \"\" and \"c\" are stored as \"abc\" with ends 2,
// 2 and 3, so value(2) starts and ends at 2 and is empty. Row j has its weights at index j - 1.
struct CategoryModel::Slot {
  std::string values;          // the values back to back
  std::vector<uint32_t> ends;  // end of value j at ends[j - 1]
  std::vector<float> weights[kModelTargetCount];
  int32_t rows = 0;  // rows held whole: value and three weights
  ValueIndex index;

  std::string_view value(int32_t j) const {
    const uint32_t begin = j == 1 ? 0 : ends[static_cast<size_t>(j - 2)];
    return std::string_view(values).substr(begin, ends[static_cast<size_t>(j - 1)] - begin);
  }
};

// The special members are defaulted below the definition of Slot, because destroying an array of
// slots needs the complete type. A move hands over the array itself, so the views in the indexes
// stay valid.
CategoryModel::CategoryModel() = default;
CategoryModel::~CategoryModel() = default;
CategoryModel::CategoryModel(CategoryModel&&) noexcept = default;
CategoryModel& CategoryModel::operator=(CategoryModel&&) noexcept = default;

CategoryModel::Slot& CategoryModel::slot(Surface s, int k) {
  return slots_[static_cast<int>(s)][static_cast<size_t>(k - 1)];
}

// Gives null for a surface that has not been read and for a factor outside 1 to kFactorSlotCount;
// the public lookups turn that into 0 or an empty text.
const CategoryModel::Slot* CategoryModel::slot_or_null(Surface s, int k) const {
  const auto& slots = slots_[static_cast<int>(s)];
  if (!slots || k < 1 || k > kFactorSlotCount) return nullptr;
  return &slots[static_cast<size_t>(k - 1)];
}

// The paths are worked out before anything is opened, since Read also needs them to name a failed
// file.
Status CategoryModel::LoadSurface(const DataDir& dir, Surface s) {
  std::array<std::string, kModelFileCount> names;
  for (int f = 0; f < kModelFileCount; ++f) {
    names[f] = dir.Path(ModelFilePath(s, static_cast<ModelFile>(f)));
  }
  return Read(
      s,
      [&](ModelFile f, TextFileReader* r) { return r->Open(dir.fs(), names[static_cast<int>(f)]); },
      names);
}

// Takes the same way through Read as LoadSurface, with texts in memory in place of opened files.
Status CategoryModel::ParseSurface(Surface s,
                                   const std::array<std::string, kModelFileCount>& contents,
                                   const std::array<std::string, kModelFileCount>& names) {
  return Read(
      s,
      [&](ModelFile f, TextFileReader* r) {
        r->Reset(contents[static_cast<int>(f)], names[static_cast<int>(f)]);
        return Status::OK();
      },
      names);
}

Status CategoryModel::Read(Surface s, const OpenFn& open,
                           const std::array<std::string, kModelFileCount>& names) {
  const int si = static_cast<int>(s);
  // New slots drop whatever an earlier read of this surface left, so rows of two reads never mix,
  // and views handed out before are no longer valid.
  slots_[si] = std::make_unique<Slot[]>(kFactorSlotCount);
  loaded_[si] = false;
  failed_file_[si].clear();
  Status st = ReadTables(s, open);
  // The rows read whole stay, and are found through their index.
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    Slot& sl = slot(s, k);
    // ReadTables adds the three weights of a row together, so the size of the last list is the
    // number of complete rows. If 10 values were read but a weight file ended before weight 4, the
    // slot has 3 rows; if the values could not be read, it has 0.
    sl.rows =
        static_cast<int32_t>(std::min(sl.ends.size(), sl.weights[kModelTargetCount - 1].size()));
    std::vector<std::string_view> values;
    values.reserve(static_cast<size_t>(sl.rows));
    for (int32_t j = 1; j <= sl.rows; ++j) values.push_back(sl.value(j));
    sl.index.Build(values);
  }
  if (st.ok()) {
    loaded_[si] = true;
  } else {
    failed_file_[si] = st.file().empty() ? names[0] : st.file();
  }
  return st;
}

// The files carry no mark between factors: the counts alone tell where one ends. With counts 2 and
// 3, items 1 and 2 belong to factor 1 and items 3 to 5 to factor 2, so all files must be read in
// the same factor and row order. Items after the last counted one are not looked at.
Status CategoryModel::ReadTables(Surface s, const OpenFn& open) {
  TextFileReader total;
  if (Status st = open(ModelFile::kTotal, &total); !st.ok()) return st;
  std::array<int32_t, kFactorSlotCount + 1> counts{};
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    std::string_view item;
    if (!total.ReadItem(&item).ok()) {
      return Status::Corruption(total.name(), "ends before count " + std::to_string(k) + " of " +
                                                  std::to_string(kFactorSlotCount));
    }
    if (!ParseCount(item, &counts[k])) {
      return Status::Corruption(total.name(), "count " + std::to_string(k) + " " + Quoted(item) +
                                                  " is not a whole number");
    }
  }

  TextFileReader categories;
  if (Status st = open(ModelFile::kCategories, &categories); !st.ok()) return st;
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    Slot& sl = slot(s, k);
    for (int32_t j = 1; j <= counts[k]; ++j) {
      std::string_view item;
      if (!categories.ReadItem(&item).ok()) {
        return Status::Corruption(categories.name(), "ends before value " + std::to_string(j) +
                                                         " of factor " + std::to_string(k) + " (" +
                                                         std::to_string(counts[k]) + " counted)");
      }
      // Checked before appending, because ends holds 32-bit offsets and a larger one would wrap
      // and cut values at the wrong place.
      if (sl.values.size() + item.size() > std::numeric_limits<uint32_t>::max()) {
        return Status::Corruption(categories.name(), "values beyond 4 GiB");
      }
      sl.values.append(item);
      sl.ends.push_back(static_cast<uint32_t>(sl.values.size()));
    }
  }

  // The three weight files are open together and read in step.
  constexpr ModelFile kWeightFiles[kModelTargetCount] = {ModelFile::kAgari, ModelFile::kPace,
                                                         ModelFile::kSoha};
  TextFileReader weights[kModelTargetCount];
  for (int t = 0; t < kModelTargetCount; ++t) {
    if (Status st = open(kWeightFiles[t], &weights[t]); !st.ok()) return st;
  }
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    Slot& sl = slot(s, k);
    for (int32_t j = 1; j <= counts[k]; ++j) {
      // The row is collected here first and stored once all three weights are read, so a failure
      // in the second or third file leaves no list longer than the others.
      float w[kModelTargetCount];
      for (int t = 0; t < kModelTargetCount; ++t) {
        std::string_view item;
        if (!weights[t].ReadItem(&item).ok()) {
          return Status::Corruption(weights[t].name(), "ends before weight " + std::to_string(j) +
                                                           " of factor " + std::to_string(k));
        }
        w[t] = static_cast<float>(vb::Val(item));
        // The largest float is about 3.4E38; a weight of 1E39 is refused here, as an infinite one
        // would swamp every sum it entered.
        if (!std::isfinite(w[t])) {
          return Status::Corruption(
              weights[t].name(), "weight " + std::to_string(j) + " of factor " + std::to_string(k) +
                                     " " + Quoted(item) + " is beyond single precision");
        }
      }
      for (int t = 0; t < kModelTargetCount; ++t) sl.weights[t].push_back(w[t]);
    }
  }
  return Status::OK();
}

// Counts the rows held whole, which after a failed read can be fewer than the totals file states.
int32_t CategoryModel::count(Surface s, int k) const {
  const Slot* sl = slot_or_null(s, k);
  return sl == nullptr ? 0 : sl->rows;
}

// The view points into the slot and lasts until the surface is read again or the model goes away.
// An empty result can mean a row out of range or an empty value.
std::string_view CategoryModel::value(Surface s, int k, int32_t j) const {
  const Slot* sl = slot_or_null(s, k);
  if (sl == nullptr || j < 1 || j > sl->rows) return {};
  return sl->value(j);
}

float CategoryModel::weight(Surface s, ModelTarget t, int k, int32_t j) const {
  const Slot* sl = slot_or_null(s, k);
  if (sl == nullptr || j < 1 || j > sl->rows) return 0;
  return sl->weights[static_cast<int>(t)][static_cast<size_t>(j - 1)];
}

int32_t CategoryModel::CategoryRowOf(Surface s, int k, std::string_view value) const {
  const Slot* sl = slot_or_null(s, k);
  return sl == nullptr ? 0 : sl->index.Find(value);
}

// Element 0 stays 0 and is not used, as factors count from 1. The rows hold for surface s alone,
// since each surface has its own row numbers.
CategoryRowSet CategoryModel::CategoryRows(Surface s, std::string_view factor_record) const {
  CategoryRowSet rows{};
  for (int k = 1; k <= kFactorSlotCount; ++k) {
    rows[k] = CategoryRowOf(s, k, FactorFieldText(factor_record, k));
  }
  return rows;
}

// Adds in single precision in factor order. Rounding depends on both, so another order or a double
// sum could change the last digits. If two factors have rows with weights 0.5 and 0.25 and the
// others have row 0, the result is 0.75.
float CategoryModel::Prediction(Surface s, ModelTarget t, const CategoryRowSet& rows) const {
  float sum = 0;
  for (int k = 1; k <= kFactorSlotCount; ++k) sum = sum + weight(s, t, k, rows[k]);
  return sum;
}

namespace {

// Fills just the element of the surface that the track code belongs to; the others stay 0. The
// rows passed in must have been looked up for that same surface.
PredictionSums SumsOf(const CategoryModel& model, ModelTarget t, int32_t track_code,
                      const CategoryRowSet& rows) {
  PredictionSums sums{};
  const Surface s = ModelSurfaceOf(track_code);
  sums[static_cast<int>(s)] = model.Prediction(s, t, rows);
  return sums;
}

}  // namespace

PredictionSums AgariPrediction(const CategoryModel& model, int32_t track_code,
                               const CategoryRowSet& rows) {
  return SumsOf(model, ModelTarget::kAgari, track_code, rows);
}

PredictionSums PacePrediction(const CategoryModel& model, int32_t track_code,
                              const CategoryRowSet& rows) {
  return SumsOf(model, ModelTarget::kPace, track_code, rows);
}

PredictionSums SumSohaWeights(const CategoryModel& model, int32_t track_code,
                              const CategoryRowSet& rows) {
  return SumsOf(model, ModelTarget::kSoha, track_code, rows);
}

}  // namespace orvan
