// The factor steps of the category window (Command2 "芝因子設定", Command3
// "ダ因子設定", Command4 "障因子設定"): every run of the surface's extraction
// list SIBA202001N.dat (DIRT..., SHOG...) that passes four tests becomes one
// 199-byte FactorRecord of SIBAITEM202001N2024.dat (DIRTITEM..., SHOGITEM...):
// the three speed keys and the thirty factor codes.
//
// For every listed horse, in list order (a horse listed twice counts twice),
// its expanded run file UMAGOTOEXSETUP\<id>EX.dat is read whole once (a
// missing one is created empty), and each of its runs is kept when
//   A. its year and month (offset 11, 4 + 2 characters) as a number are
//      above 202000 and its SohaKey is not "0000000"; a year, month or
//      SohaKey that cannot be evaluated lets the run pass;
//   B. the value of characters 2 to 4 of its time gap (the sign not looked
//      at; blanks skipped, 0 when there are no digits) is below the
//      surface's limit (turf 60, dirt 70, steeplechase 100 tenths);
//   C. its course code is one of "01" to "10";
//   D. its track code as a number lies in the surface's range (turf 0-22,
//      dirt 23-29, steeplechase 51-59); one that is no number fails.
// A kept run takes the next record number. Its record is the window's
// FactorRecord buffer after the 33 calculators have put their texts into
// it in record order; a calculator that fails puts blanks of its field's
// width. The buffer is never cleared otherwise, so the residuals of slots
// 17 and 29, which read it, see this run's texts before their own slot and
// the last record's after it (NUL characters in a new window).
//
// Worker threads read and code the horses ahead, every slot but the buffer
// readers 17 and 29; those two and the writing follow on the calling thread
// in record order, so the file is that of the one-by-one fill. Calculators
// other than the buffer readers must not read the buffer, and their master
// lookups must keep to the files listed with them.
//
// Refusals, before any file is touched: the surface's category model could
// not be read when the window opened (a message names the model file); the
// data directory or UMAGOTOEXSETUP\ is missing. Failures: an extraction
// list that is missing or unreadable, an expanded file that exists but
// cannot be read, a factor file that cannot be written, an unreadable master
// file: a message box naming the first one and no completion text (the
// factor file keeps what was written). Master files that are missing: the
// calculators' defaults apply, and when a record was coded a message after
// the completion text names each.
#ifndef ORVAN_CATEGORY_FACTOR_STEP_H_
#define ORVAN_CATEGORY_FACTOR_STEP_H_

#include <array>
#include <vector>

#include "category/calculator.h"
#include "category/category_window_state.h"
#include "category/master_files.h"
#include "category/surface.h"
#include "common/step.h"

namespace orvan {

inline constexpr int kFactorCalculatorCount = 3 + kFactorSlotCount;

// The calculators a factor step calls, in record order: AgariKey, PaceKey,
// SohaKey, then slots 1 to 30 (a null entry counts as a calculator that
// fails); and the master files they look keys up in, which the step loads
// before its threads start.
struct FactorCalculators {
  std::array<Calculator, kFactorCalculatorCount> fns{};
  std::vector<MasterFile> masters;
};

// The live calculators of the registry and their master files.
FactorCalculators LiveFactorCalculators();

// The slots whose calculators read the FactorRecord buffer.
inline constexpr int kBufferReadingSlots[] = {17, 29};

// The factor step of one surface. threads: 0 for one per usable CPU.
StepResult FactorStep(const StepContext& ctx, Surface surface, CategoryWindowState* state,
                      const FactorCalculators& calculators, int threads = 0);
inline StepResult FactorStep(const StepContext& ctx, Surface surface, CategoryWindowState* state) {
  return FactorStep(ctx, surface, state, LiveFactorCalculators());
}

}  // namespace orvan

#endif  // ORVAN_CATEGORY_FACTOR_STEP_H_
