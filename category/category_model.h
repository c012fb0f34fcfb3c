// CategoryModel: the fitted additive model of speed, read from the folder
// OPTION1N (period tag 201401N2018) when a category window opens. For each surface
// and factor slot k (1..30) it holds C(k) categories: row j (1..C(k)) has
// a category value V(j, k), a text, and three single-precision weights, one
// per target speed (Agari, Pace, Soha). A prediction is the sum of the
// weights of the rows into which the thirty factor codes of a record fall.
//
// The five files of a surface ("Siba", "Dirt", "Shog" in the names) are
// comma-separated texts read item by item:
//   KV7SibaTotalData201401N2018.dat        the 30 counts C(1)..C(30)
//   SibaItemCategory201401N2018.dat        for k = 1..30, j = 1..C(k): V(j, k), quoted
//   KV7SibaAgariWeightData201401N2018.dat  the same order: the Agari weights
//   KV7SibaPaceWeightData201401N2018.dat   the Pace weights
//   KV7SibaSohaWeightData201401N2018.dat   the Soha weights
// A count must be a whole number from 0 on; a weight is the value of its
// item and must fit single precision. There is no cap on the counts.
//
// Values are matched with factor fields as whole texts, trailing blanks
// included: the first row of the slot whose value is the same text, found
// through a hash of (surface, slot, value) instead of a scan of the rows.
#ifndef ORVAN_CATEGORY_CATEGORY_MODEL_H_
#define ORVAN_CATEGORY_CATEGORY_MODEL_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "category/factor_record.h"
#include "category/surface.h"
#include "common/data_dir.h"
#include "common/status.h"

namespace orvan {

class TextFileReader;  // common/text_file.h

enum class ModelTarget { kAgari = 0, kPace = 1, kSoha = 2 };
inline constexpr int kModelTargetCount = 3;

// The model surface of a run by its track code: 0 to 22 turf, 23 to 49
// dirt, any other value steeplechase. One rule for the row lookups, the
// predictions and the sum the residuals read.
constexpr Surface ModelSurfaceOf(int32_t track_code) {
  if (track_code >= 0 && track_code <= 22) return Surface::kTurf;
  if (track_code >= 23 && track_code <= 49) return Surface::kDirt;
  return Surface::kSteeplechase;
}

// R(1)..R(30): the model row of each factor field, 0 when absent; index 0
// is unused.
using CategoryRowSet = std::array<int32_t, kFactorSlotCount + 1>;

// The five files of a surface, in reading order.
enum class ModelFile { kTotal = 0, kCategories = 1, kAgari = 2, kPace = 3, kSoha = 4 };
inline constexpr int kModelFileCount = 5;
// "C:\ORVANPROJECT\OPTION1N\KV7SibaTotalData201401N2018.dat" and the others.
std::string ModelFilePath(Surface s, ModelFile f);

class CategoryModel {
 public:
  CategoryModel();
  ~CategoryModel();
  CategoryModel(CategoryModel&&) noexcept;
  CategoryModel& operator=(CategoryModel&&) noexcept;

  // Reads the five files of surface s from dir. A file that is missing,
  // cannot be read, ends before the items its counts call for, or holds a
  // count that is no whole number or a weight beyond single precision: its
  // failure (naming the file), the surface is not loaded and failed_file
  // names the file; the rows read whole before it (value and three weights)
  // are kept.
  Status LoadSurface(const DataDir& dir, Surface s);
  // The same from the files' contents in hand (names for the failures).
  Status ParseSurface(Surface s, const std::array<std::string, kModelFileCount>& contents,
                      const std::array<std::string, kModelFileCount>& names);

  // Whether the surface's five files were read whole when the window opened.
  bool loaded(Surface s) const { return loaded_[static_cast<int>(s)]; }
  // The host path of the first model file of the surface that could not be
  // read whole (empty when loaded).
  const std::string& failed_file(Surface s) const { return failed_file_[static_cast<int>(s)]; }

  // C(k) of slot k (1..30): the rows held; 0 outside 1..30.
  int32_t count(Surface s, int k) const;
  // V(j, k); empty outside 1..C(k).
  std::string_view value(Surface s, int k, int32_t j) const;
  // The weight of row j of slot k; 0 for row 0 and outside the table.
  float weight(Surface s, ModelTarget t, int k, int32_t j) const;

  // The first row j of slot k whose value equals value, byte for byte and
  // of the same length; 0 when none does.
  int32_t CategoryRowOf(Surface s, int k, std::string_view value) const;
  // R(k) for k = 1..30 from the thirty factor fields of a FactorRecord
  // (blanks included).
  CategoryRowSet CategoryRows(Surface s, std::string_view factor_record) const;
  // The sum of the weights of rows R(1)..R(30), slot by slot in that order,
  // each addition rounded to single precision; a row 0 adds 0.
  float Prediction(Surface s, ModelTarget t, const CategoryRowSet& rows) const;

 private:
  struct Slot;
  using OpenFn = std::function<Status(ModelFile f, TextFileReader* reader)>;
  // Reads surface s; open gives each file's reader when its turn comes.
  Status Read(Surface s, const OpenFn& open, const std::array<std::string, kModelFileCount>& names);
  Status ReadTables(Surface s, const OpenFn& open);
  Slot& slot(Surface s, int k);
  const Slot* slot_or_null(Surface s, int k) const;

  // [surface][k - 1]
  std::array<std::unique_ptr<Slot[]>, kSurfaceCount> slots_;
  std::array<bool, kSurfaceCount> loaded_{};
  std::array<std::string, kSurfaceCount> failed_file_;
};

// The window's prediction sums of one target, one per surface: only the
// model surface's is set, the other two stay 0.
using PredictionSums = std::array<float, kSurfaceCount>;
// The model surface is that of the track code of the run in the buffer.
PredictionSums AgariPrediction(const CategoryModel& model, int32_t track_code,
                               const CategoryRowSet& rows);
PredictionSums PacePrediction(const CategoryModel& model, int32_t track_code,
                              const CategoryRowSet& rows);
// No step or calculator calls it; kept with the model for its refits.
PredictionSums SumSohaWeights(const CategoryModel& model, int32_t track_code,
                              const CategoryRowSet& rows);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CATEGORY_MODEL_H_
