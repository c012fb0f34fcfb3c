#include "setup/form_pelmora.h"

#include <utility>

#include "category/form_categorysetup2024z.h"
#include "history/form_orvanexpdsetup2024z.h"
#include "history/winning_margins.h"
#include "setup/active_horses.h"
#include "setup/breeding_horses.h"
#include "setup/horse_master.h"
#include "setup/jockey_master.h"
#include "setup/people_masters.h"
#include "setup/per_dam.h"
#include "setup/race_cleaning.h"
#include "setup/race_histories.h"
#include "setup/second_dam_stats.h"
#include "setup/sire_stats.h"

namespace orvan {
namespace {

// The four numbers are left, top, width and height: Command8 ends at 4440 + 495 = 4935, inside the
// window height of 4995.
constexpr ControlDef kControls[] = {
    {"Command1", ControlKind::kButton, "RA(レース）", 120, 120, 1575, 495},
    {"Command2", ControlKind::kButton, "SE(詳細)", 120, 720, 1575, 495},
    {"Command3", ControlKind::kButton, "UM(競走馬)", 120, 1320, 1575, 495},
    {"Command5", ControlKind::kButton, "SK（父産駒）", 120, 1920, 1575, 495},
    {"Command7", ControlKind::kButton, "HN（繁殖）", 120, 2520, 1575, 495},
    {"Command12", ControlKind::kButton, "KS(騎手）", 120, 3120, 1575, 495},
    {"Command14", ControlKind::kButton, "CH/BR/BN", 120, 3720, 1575, 495},
    {"Command4", ControlKind::kButton, "SK（母母産駒）", 120, 4320, 1575, 495},
    {"Command6", ControlKind::kButton, "SE/UM", 2040, 1320, 1575, 495},
    {"Command11", ControlKind::kButton, "SK/HN", 2040, 1920, 1575, 540},
    {"Command9", ControlKind::kButton, "ORVANEXPD", 2040, 2520, 1575, 495},
    {"Command15", ControlKind::kButton, "SE/KS", 2040, 3120, 1575, 495},
    {"Command10", ControlKind::kButton, "CATEGORY2006", 2040, 3720, 1575, 495},
    {"Command8", ControlKind::kButton, "血統Q、騎手", 2040, 4440, 1575, 495},
    {"Command13", ControlKind::kButton, "着差", 3960, 1320, 1455, 495},
    {"Command16", ControlKind::kButton, "", 3960, 1920, 1455, 495},
    {"Text1", ControlKind::kTextBox, "Text1", 2040, 480, 2295, 615},
};

// The step buttons and their steps. Command9 opens an expanded-history
// window and Command10 a category window; Command16 has no handler at all.
constexpr StepButton kStepButtons[] = {
    {"Command1", RaceCleaningStep},
    {"Command2", RunnerCleaningStep},
    {"Command3", HorseMasterStep},
    {"Command4", SecondDamStatsStep},
    {"Command5", SireStatsStep},
    {"Command6", HorseHistoryStep},
    {"Command7", BreedingHorseStep},
    {"Command8", ActiveHorseStep},
    {"Command11", PerDamStep},
    {"Command12", JockeyMasterStep},
    {"Command14", TrainerBreederOwnerStep},
    {"Command15", JockeyHistoryStep},
    {"Command13", WinningMarginStep},  // reads what the history window wrote
};

}  // namespace

// The designer's outer size is taken as the client area, so that the
// lowest button (Command8, down to 4935) shows whole.
const WindowDef kFormPelmoraWindow{"FormPelmora", "ORVANPROJECT 20200101SETUPC", 5580, 4995,
                                   kControls};

std::span<const StepButton> FormPelmoraSteps() { return kStepButtons; }

FormPelmora::FormPelmora() : FormPelmora(DataDir::FromEnvironment()) {}

FormPelmora::FormPelmora(DataDir dir) : Window(kFormPelmoraWindow), dir_(std::move(dir)) {
  for (const StepButton& b : kStepButtons) {
    StepFn step = b.step;
    OnStep(b.control, [this, step](const YieldFn& yield) { RunStep(step, yield); });
  }
  // One more category window per click, modeless; it loads before it shows.
  OnClick("Command10", [this] { Window::Open<FormCATEGORYSETUP2024Z>(dir_); });
  // A new expanded-history window per click, shown without waiting for it.
  OnClick("Command9", [this] { Window::Open<FormORVANEXPDSETUP2024Z>(dir_); });
}

void FormPelmora::RunStep(StepFn step, const YieldFn& yield) {
  StepContext ctx{&dir_, yield};
  // The step writes straight into record_count_: the count can change before the step returns, and
  // a step that stops before setting it leaves the previous count.
  StepResult result = step(ctx, &record_count_);
  // An empty text leaves Text1 showing what it showed before.
  if (!result.text.empty()) SetText("Text1", result.text);
  for (const std::string& message : result.messages) MessageBox(message);
}

}  // namespace orvan
