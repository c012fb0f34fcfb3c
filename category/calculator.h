// The calculator contract: what every factor calculator of the category
// window sees and how it answers.
//
// A calculator is a plain function of the horse's runs (its expanded run
// file held in memory), the position of the run being coded, the window's
// FactorRecord buffer as it stands, and read-only views of the master files
// and the window's tables. It returns its code as a text, or nothing when
// one of its operations cannot be done (a text that must be a number is not
// one, a logarithm of 0 or less, a division by zero, a result too large for
// its type, an index out of range, a file that cannot be read). The factor
// step puts a failed calculator's field to blanks.
//
// Words the calculators use:
// - current run: record pos of the horse's file.
// - previous run: found by record number alone (PreviousRun): none at pos 1;
//   record pos - 1 when its abnormality code (offset 678) is "0"; otherwise
//   record pos - 2, or record 1 at pos 2. Only that one record is tested.
// - master lookup: the first record of a statistics file whose key field
//   equals the key (master_files.h).
// - log code: LogCode below.
//
// Every calculator is listed in the registry (AllCalculators) with its slot
// and whether a factor step calls it (live) or it is kept for refits of the
// model (alternative). Each calculator module lists its own table; the
// registry joins them.
#ifndef ORVAN_CATEGORY_CALCULATOR_H_
#define ORVAN_CATEGORY_CALCULATOR_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/data_dir.h"

namespace orvan {

class CategoryModel;    // category/category_model.h
class FemaleLineTable;  // category/female_line_table.h
class MasterFiles;      // category/master_files.h

// The runs of one horse: its expanded run file in memory. Records follow the
// random-access rule: count() is the length / 1341 rounded half to even, a
// partial last record reads blank-padded.
class HorseRuns {
 public:
  HorseRuns() = default;
  explicit HorseRuns(std::string bytes) { Assign(std::move(bytes)); }
  void Assign(std::string bytes);

  int32_t count() const { return count_; }
  // Record j (1..count()), 1341 bytes. Outside that range: 1341 blanks.
  std::string_view record(int32_t j) const;

 private:
  std::string bytes_;
  std::string padded_last_;
  int32_t count_ = 0;
};

// What a calculator reads. Pointers the calculator does not need may be null
// in tests.
struct CalcContext {
  const HorseRuns* runs = nullptr;
  int32_t pos = 0;  // the current run, 1..runs->count()
  // The FactorRecord buffer while the step fills it: the keys and the slots
  // before the calculator's own hold this run's texts, the later slots those
  // of the record put into the buffer before.
  std::string_view factor_buffer;
  MasterFiles* masters = nullptr;
  const CategoryModel* model = nullptr;
  const FemaleLineTable* female_lines = nullptr;
  const DataDir* dir = nullptr;  // for the per-jockey history files

  // The run count n of the horse's file.
  int32_t run_count() const { return runs->count(); }
  std::string_view current() const { return runs->record(pos); }
  std::string_view run(int32_t j) const { return runs->record(j); }
  // Record number of the previous run, 0 at pos 1.
  int32_t PreviousRun() const;
};

// A code, or nothing when the calculator failed.
using CalcResult = std::optional<std::string>;
using Calculator = CalcResult (*)(const CalcContext& ctx);

// ---- Readings shared by every calculator.

// log code: for x > 0 the greatest whole number not above (10 * ln x) / ln 10
// in double precision, the product first (1000 gives 29, 1000000 gives 59);
// nothing for x <= 0 (or a value that is not a number).
std::optional<int32_t> LogCode(double x);

// A text taken *as a number*, strictly (vb::CInt, vb::CLng): the whole text
// must be a number, rounded half to even, inside the type's range.
std::optional<int32_t> AsInt16(std::string_view text);
std::optional<int32_t> AsInt32(std::string_view text);
// The same to single and double precision (no rounding to whole numbers); a
// value outside the type's finite range fails.
std::optional<float> AsSingle(std::string_view text);
std::optional<double> AsDouble(std::string_view text);
// *The value of* a text (vb::Val): its leading number, 0 when there is none.
double ValueOf(std::string_view text);
// Int: the floor.
double Int(double x);
// A whole number as text, no leading blank ("7", "-3").
std::string NumberText(int64_t n);

// ---- The registry.

struct CalculatorInfo {
  int slot;               // 1..30; 0 for the speed keys
  std::string_view name;  // the calculator's name
  bool live;              // called by the factor steps
  Calculator fn;
};

// Every calculator, module by module.
std::span<const CalculatorInfo> AllCalculators();
// By name; null when there is none.
const CalculatorInfo* FindCalculator(std::string_view name);
// The live calculator of slot k (1..30), null while it is not built.
const CalculatorInfo* LiveCalculator(int slot);

// The tables of the calculator modules (each in its own .cc), joined by
// AllCalculators in this order.
std::span<const CalculatorInfo> SpeedKeyCalculators();
std::span<const CalculatorInfo> ResidualCalculators();
std::span<const CalculatorInfo> RunHistoryCalculators();
std::span<const CalculatorInfo> MasterStatsCalculators();
// The alternative codings, kept for refits of the model; no step calls them.
std::span<const CalculatorInfo> AltSlots1To2Calculators();
std::span<const CalculatorInfo> AltSlots3To5Calculators();
std::span<const CalculatorInfo> AltSlots6To8Calculators();
std::span<const CalculatorInfo> AltSlots9To14Calculators();
std::span<const CalculatorInfo> AltSlots15To16And30Calculators();
std::span<const CalculatorInfo> AltSlot17Calculators();
std::span<const CalculatorInfo> AltSlots18To22Calculators();
std::span<const CalculatorInfo> AltSlot23Calculators();
std::span<const CalculatorInfo> AltSlots24To28Calculators();
std::span<const CalculatorInfo> AltSlots29To30Calculators();

}  // namespace orvan

#endif  // ORVAN_CATEGORY_CALCULATOR_H_
