// The category window's steps as rows of the fault-injection table. They
// live in a file of their own: the category headers and the main window's
// share type names, so the two are not included into one file.
#ifndef ORVAN_TESTS_FAULT_INJECTION_CATEGORY_H_
#define ORVAN_TESTS_FAULT_INJECTION_CATEGORY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/step.h"

namespace orvan {

struct FaultCase {
  const char* name;
  std::function<StepResult(const StepContext&, int32_t*)> run;
  std::vector<std::string_view> outputs;  // relative to the data directory
  // Writes, where they are missing, inputs no step of the road makes yet.
  std::function<void(const std::string& root)> make_inputs;
};

// In the order of the road, after the main window's steps.
std::vector<FaultCase> CategoryWindowFaultCases();

}  // namespace orvan

#endif  // ORVAN_TESTS_FAULT_INJECTION_CATEGORY_H_
