// FormORVANEXPDSETUP2024Z: the expanded-history window. Opened by the main
// window's button "ORVANEXPD", one more window per click; each has its own
// sale table, list and grid.
// - Load: the sale table from HS20200101.dat (a file that cannot be read is
//   shown in a message box; the window opens with an empty table and every
//   horse takes the sale defaults).
// - Command1 "計算": the expanded run builder (expanded_run_builder.h).
// - Command2 "表示": the list and the standard-time samples
//   (standard_time.h); List1 is never cleared.
// - A click on an item of List1: the run-history grid EXPFG (run_grid.h).
// The three are steps: while any step runs, in any window, the others
// ignore their clicks.
#ifndef ORVAN_HISTORY_FORM_ORVANEXPDSETUP2024Z_H_
#define ORVAN_HISTORY_FORM_ORVANEXPDSETUP2024Z_H_

#include <string>

#include "common/data_dir.h"
#include "common/step.h"
#include "history/sale_table.h"
#include "ui/control_table.h"
#include "ui/window.h"

namespace orvan {

extern const WindowDef kFormOrvanExpdSetup2024zWindow;

// The window load as a step: fills *table; on failure the result holds the
// message box naming the file.
StepResult LoadSaleTableStep(const DataDir& dir, SaleTable* table);

class FormORVANEXPDSETUP2024Z : public Window {
 public:
  // On the data directory of the environment (ORVANPROJECT_ROOT).
  FormORVANEXPDSETUP2024Z();
  explicit FormORVANEXPDSETUP2024Z(DataDir dir);

  const SaleTable& sale_table() const { return sales_; }

 protected:
  Status Load() override;

 private:
  void Show(const StepResult& result);
  void ShowGrid(const std::string& item);

  DataDir dir_;
  SaleTable sales_;
};

}  // namespace orvan

#endif  // ORVAN_HISTORY_FORM_ORVANEXPDSETUP2024Z_H_
