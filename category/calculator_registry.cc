// The registry of every calculator: the modules' tables joined in one list.
#include <vector>

#include "category/calculator.h"

namespace orvan {

// The list is built on the first call, which C++ makes thread-safe for a local static, and is not
// changed afterwards. The pointers that the two lookups below return into it therefore stay valid
// between calls.
std::span<const CalculatorInfo> AllCalculators() {
  static const std::vector<CalculatorInfo> all = [] {
    std::vector<CalculatorInfo> v;
    for (std::span<const CalculatorInfo> table :
         {SpeedKeyCalculators(), ResidualCalculators(), RunHistoryCalculators(),
          MasterStatsCalculators(), AltSlots1To2Calculators(), AltSlots3To5Calculators(),
          AltSlots6To8Calculators(), AltSlots9To14Calculators(), AltSlots15To16And30Calculators(),
          AltSlot17Calculators(), AltSlots18To22Calculators(), AltSlot23Calculators(),
          AltSlots24To28Calculators(), AltSlots29To30Calculators()}) {
      v.insert(v.end(), table.begin(), table.end());
    }
    return v;
  }();
  return all;
}

const CalculatorInfo* FindCalculator(std::string_view name) {
  for (const CalculatorInfo& c : AllCalculators()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Scans in joined order, so the first live entry wins should a slot have two.
const CalculatorInfo* LiveCalculator(int slot) {
  for (const CalculatorInfo& c : AllCalculators()) {
    if (c.live && c.slot == slot) return &c;
  }
  return nullptr;
}

}  // namespace orvan
