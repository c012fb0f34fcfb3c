// FormCATEGORYSETUP2024Z: the category window. Each click on the main
// window's "CATEGORY2006" opens one more; each loads its own horse list,
// female-line table and category model when it opens (LoadCategoryWindow:
// a file that cannot be read gives a message box, and the window opens
// all the same) and keeps its own CategoryWindowState. Windows share
// nothing but the data directory.
//
// Its steps run on the window thread, one at a time in any window, and
// never give the message loop a turn. A step gets the window's state and
// what it reads of the controls (Text1, the option button set); its
// completion text goes to Text1 and its messages to message boxes.
//
// A step joins the window with a row of CategoryWindowSteps()
// (form_categorysetup2024z.cc): its button and its function. The
// categorisation steps (Command5 to Command7) fill the grid ItemCategoryFG
// from the window's CategoryTable once it is counted and the category
// lists are written, while the design files are written.
#ifndef ORVAN_CATEGORY_FORM_CATEGORYSETUP2024Z_H_
#define ORVAN_CATEGORY_FORM_CATEGORYSETUP2024Z_H_

#include <span>
#include <string>
#include <string_view>

#include "category/category_window_state.h"
#include "common/data_dir.h"
#include "common/step.h"
#include "ui/control_table.h"
#include "ui/window.h"

namespace orvan {

// The window as its designer laid it out.
extern const WindowDef kFormCATEGORYSETUP2024ZWindow;

// What a step reads of the window's controls when its button is clicked.
struct CategoryWindowInputs {
  std::string text1;  // Text1 as it stands (UTF-8)
  int option = 0;     // 1, 2 or 3 for Option1..Option3 set; 0 when none is
};

using CategoryStepFn = StepResult (*)(const StepContext& ctx, CategoryWindowState* state,
                                      const CategoryWindowInputs& inputs);

struct CategoryStepButton {
  std::string_view control;  // "Command1"
  CategoryStepFn step;
};
std::span<const CategoryStepButton> CategoryWindowSteps();

class FormCATEGORYSETUP2024Z : public Window {
 public:
  // On the data directory of the environment (ORVANPROJECT_ROOT).
  FormCATEGORYSETUP2024Z();
  explicit FormCATEGORYSETUP2024Z(DataDir dir);

  const CategoryWindowState& state() const { return state_; }

 protected:
  Status Load() override;

 private:
  void RunStep(CategoryStepFn step);
  void RunCategorisation(Surface surface);

  DataDir dir_;
  CategoryWindowState state_;
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_FORM_CATEGORYSETUP2024Z_H_
