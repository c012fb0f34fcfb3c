/*
 * Lays out the category window and ties its buttons to the steps behind them. The constructor
 * hooks up two groups of buttons: rows of a step table, which go through RunStep, and one
 * categorise button per surface, which goes through RunCategorisation. Both paths hand the step
 * the window's own state_, so what one click leaves there is what the next click starts from, and
 * both show the result in Text1 and message boxes.
 */
#include "category/form_categorysetup2024z.h"

#include <utility>

#include "category/categorisation_step.h"
#include "category/category_grid.h"
#include "category/extraction.h"
#include "category/factor_step.h"

namespace orvan {
namespace {

// The four numbers are left, top, width and height: the grid starts at 3600 and is 5415 high, so
// it ends at 9015. Code below finds controls by these name strings, so a rename has to be made in
// both places.
constexpr ControlDef kControls[] = {
    {"Label1", ControlKind::kLabel, "抽出期間(例　200101->201401）から", 240, 120, 3495, 255},
    {"Text1", ControlKind::kTextBox, "Text1", 240, 600, 2055, 375},
    {"Frame1", ControlKind::kFrame, "コース選択", 240, 1200, 2055, 2055},
    {"Option1", ControlKind::kOptionButton, "芝", 600, 1440, 1335, 375},
    {"Option2", ControlKind::kOptionButton, "ダート", 600, 2040, 1335, 375},
    {"Option3", ControlKind::kOptionButton, "障害", 600, 2640, 1215, 375},
    {"Command1", ControlKind::kButton, "抽出", 2760, 600, 1575, 375},
    {"Command2", ControlKind::kButton, "芝因子設定", 2760, 1440, 1575, 375},
    {"Command3", ControlKind::kButton, "ダ因子設定", 2760, 2040, 1575, 375},
    {"Command4", ControlKind::kButton, "障因子設定", 2760, 2640, 1575, 375},
    {"Command5", ControlKind::kButton, "芝カテゴリー化", 4680, 1440, 1575, 375},
    {"Command6", ControlKind::kButton, "ダカテゴリー化", 4680, 2040, 1575, 375},
    {"Command7", ControlKind::kButton, "障カテゴリー化", 4680, 2640, 1575, 375},
    {"ItemCategoryFG", ControlKind::kGrid, "", 240, 3600, 6015, 5415},
};

StepResult Extraction(const StepContext& ctx, CategoryWindowState* state,
                      const CategoryWindowInputs& in) {
  return ExtractionStep(ctx, state, in.text1, in.option);
}

// The surface is a template argument so that each instance is a plain function that fits
// CategoryStepFn. The inputs are ignored: Command3 works on dirt whichever option button is set.
template <Surface S>
StepResult Factors(const StepContext& ctx, CategoryWindowState* state,
                   const CategoryWindowInputs&) {
  return FactorStep(ctx, S, state);
}

// The step buttons and their steps.
constexpr CategoryStepButton kStepButtons[] = {
    {"Command1", Extraction},
    {"Command2", Factors<Surface::kTurf>},
    {"Command3", Factors<Surface::kDirt>},
    {"Command4", Factors<Surface::kSteeplechase>},
};

}  // namespace

// The designer's outer size is taken as the client area, so that the grid
// (down to 9015) shows whole.
const WindowDef kFormCATEGORYSETUP2024ZWindow{"FormCATEGORYSETUP2024Z",
                                              "CATEGORYSETUP20200101SETUPC", 6645, 9360, kControls};

std::span<const CategoryStepButton> CategoryWindowSteps() { return kStepButtons; }

FormCATEGORYSETUP2024Z::FormCATEGORYSETUP2024Z()
    : FormCATEGORYSETUP2024Z(DataDir::FromEnvironment()) {}

FormCATEGORYSETUP2024Z::FormCATEGORYSETUP2024Z(DataDir dir)
    : Window(kFormCATEGORYSETUP2024ZWindow), dir_(std::move(dir)) {
  for (const CategoryStepButton& b : kStepButtons) {
    CategoryStepFn step = b.step;
    // The steps never yield: the window neither repaints nor takes clicks
    // while one runs.
    OnStep(b.control, [this, step](const YieldFn&) { RunStep(step); });
  }
  // These buttons stay out of kStepButtons because their step also fills the grid, which a
  // CategoryStepFn is not given.
  for (const SurfaceDef& d : kSurfaces) {
    OnStep(d.categorise_button,
           [this, surface = d.surface](const YieldFn&) { RunCategorisation(surface); });
  }
  ShapeCategoryGrid(Grid("ItemCategoryFG"));
}

Status FormCATEGORYSETUP2024Z::Load() {
  for (const std::string& message : LoadCategoryWindow(dir_, &state_)) MessageBox(message);
  return Status::OK();
}

void FormCATEGORYSETUP2024Z::RunStep(CategoryStepFn step) {
  CategoryWindowInputs in;
  in.text1 = Text("Text1");
  // Options count from 1 while kSurfaces counts from 0, so a set button in kSurfaces[1] gives 2.
  // With none set, option stays 0.
  for (int i = 1; i <= kSurfaceCount; ++i) {
    if (Value(kSurfaces[static_cast<size_t>(i - 1)].option)) in.option = i;
  }
  StepContext ctx{&dir_, {}};
  StepResult result = step(ctx, &state_, in);
  // Text1 is input as well as output: a non-empty result replaces what was typed, and the next
  // click reads that text. An empty result leaves it alone.
  if (!result.text.empty()) SetText("Text1", result.text);
  for (const std::string& message : result.messages) MessageBox(message);
}

void FormCATEGORYSETUP2024Z::RunCategorisation(Surface surface) {
  StepContext ctx{&dir_, {}};
  // The grid is filled while the design files are written.
  StepResult result = CategorisationStep(ctx, surface, &state_, &state_.categories, [&] {
    // Reads the same table the step was given to fill, so it must run only after the counting. It
    // holds references to this call's locals and must not be kept past the step's return.
    FillCategoryGrid(Grid("ItemCategoryFG"), surface, state_.categories);
  });
  if (!result.text.empty()) SetText("Text1", result.text);
  for (const std::string& message : result.messages) MessageBox(message);
}

}  // namespace orvan
