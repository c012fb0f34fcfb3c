// FormPelmora: the main window of pelmora, a panel of step buttons and the
// status text box Text1. A click on a step button runs its step on the
// window thread (one step at a time, in any window); the step's completion
// text or failure goes to Text1 and its messages to message boxes.
// RecordCount is the window's count, 0 when it opens, which the steps set.
#ifndef ORVAN_SETUP_FORM_PELMORA_H_
#define ORVAN_SETUP_FORM_PELMORA_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "common/data_dir.h"
#include "common/step.h"
#include "ui/control_table.h"
#include "ui/window.h"

namespace orvan {

// The window as its designer laid it out.
extern const WindowDef kFormPelmoraWindow;

using StepFn = StepResult (*)(const StepContext& ctx, int32_t* record_count);

// The step each step button runs.
struct StepButton {
  std::string_view control;
  StepFn step;
};
std::span<const StepButton> FormPelmoraSteps();

class FormPelmora : public Window {
 public:
  // On the data directory of the environment (ORVANPROJECT_ROOT).
  FormPelmora();
  explicit FormPelmora(DataDir dir);

  int32_t record_count() const { return record_count_; }

 private:
  void RunStep(StepFn step, const YieldFn& yield);

  DataDir dir_;
  int32_t record_count_ = 0;
};

}  // namespace orvan

#endif  // ORVAN_SETUP_FORM_PELMORA_H_
