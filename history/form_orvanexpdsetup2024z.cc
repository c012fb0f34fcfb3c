#include "history/form_orvanexpdsetup2024z.h"

#include <utility>
#include <vector>

#include "history/expanded_run_builder.h"
#include "history/run_grid.h"
#include "history/standard_time.h"

namespace orvan {

namespace {

constexpr ControlDef kControls[] = {
    {"List1", ControlKind::kListBox, "", 360, 360, 2415, 8700},
    {"EXPFG", ControlKind::kGrid, "", 3240, 360, 10335, 8775},
    {"Command1", ControlKind::kButton, "計算", 360, 9360, 2415, 495},
    {"Command2", ControlKind::kButton, "表示", 3240, 9360, 2655, 495},
    {"Text1", ControlKind::kTextBox, "Text1", 6600, 9360, 2415, 495},
};

}  // namespace

// The designer's outer size is taken as the client area, as for the main
// window, so that the buttons along the bottom show whole.
const WindowDef kFormOrvanExpdSetup2024zWindow{"FormORVANEXPDSETUP2024Z", "ORVANEXPDSETUP2024",
                                               14100, 10080, kControls};

StepResult LoadSaleTableStep(const DataDir& dir, SaleTable* table) {
  StepFailures failures;
  failures.Note(LoadSaleTable(dir, table));
  return FinishStep(failures, std::string());
}

FormORVANEXPDSETUP2024Z::FormORVANEXPDSETUP2024Z()
    : FormORVANEXPDSETUP2024Z(DataDir::FromEnvironment()) {}

FormORVANEXPDSETUP2024Z::FormORVANEXPDSETUP2024Z(DataDir dir)
    : Window(kFormOrvanExpdSetup2024zWindow), dir_(std::move(dir)) {
  // As designed: the header row and 128 field rows, three columns, one
  // fixed row and one fixed column.
  GridControl grid = Grid("EXPFG");
  grid.SetRows(kRunGridRows);
  grid.SetCols(kRunGridDesignedCols);
  grid.SetFixedRows(1);
  grid.SetFixedCols(1);

  OnStep("Command1", [this](const YieldFn& yield) {
    StepContext ctx{&dir_, yield};
    Show(ExpandedRunStep(ctx, sales_));
  });
  OnStep("Command2", [this](const YieldFn&) {
    StepContext ctx{&dir_, nullptr};
    std::vector<std::string> items;
    StepResult result = StandardTimeStep(ctx, &items);
    ListBoxControl list = List("List1");
    for (const std::string& item : items) list.AddItem(item);
    Show(result);
  });
  OnItemStep("List1", [this](const std::string& item, const YieldFn&) { ShowGrid(item); });
}

Status FormORVANEXPDSETUP2024Z::Load() {
  // The window opens all the same: without the file every horse takes the
  // sale defaults.
  Show(LoadSaleTableStep(dir_, &sales_));
  return Status::OK();
}

void FormORVANEXPDSETUP2024Z::Show(const StepResult& result) {
  if (!result.text.empty()) SetText("Text1", result.text);
  for (const std::string& message : result.messages) MessageBox(message);
}

void FormORVANEXPDSETUP2024Z::ShowGrid(const std::string& item) {
  RunGridTexts texts;
  StepResult result = FillRunGrid(dir_, item, &texts);
  if (!result.failed && result.messages.empty()) {
    GridControl grid = Grid("EXPFG");
    grid.SetCols(texts.cols);
    GridControl::Batch batch(grid);  // one repaint for the whole fill
    for (int row = 0; row < kRunGridRows; ++row) {
      for (int col = 0; col < texts.cols; ++col) {
        if (row == 0 && col == 0) continue;  // never written
        grid.SetText(row, col, texts.cell(row, col));
      }
    }
    grid.SetColWidth(0, kRunGridCaptionWidth);
    for (int col = 1; col < texts.cols; ++col) grid.SetColWidth(col, kRunGridRunWidth);
  }
  Show(result);
}

}  // namespace orvan
