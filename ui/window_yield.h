// The yield of the steps that give the window loop a turn while they run
// (so windows repaint and stay responsive). Called once per record or per
// horse, so it must cost nothing measurable: it reads a coarse monotonic
// clock and processes pending events at most once every kYieldIntervalMs.
// Without a QApplication it does nothing, so steps run in plain tests.
#ifndef ORVAN_UI_WINDOW_YIELD_H_
#define ORVAN_UI_WINDOW_YIELD_H_

#include "ui/step_guard.h"

namespace orvan {

constexpr int kYieldIntervalMs = 20;

// Processes pending window events if kYieldIntervalMs have passed since the
// last time it did.
void YieldToWindows();

// YieldToWindows as the YieldFn handed to steps.
const YieldFn& WindowYield();

}  // namespace orvan

#endif  // ORVAN_UI_WINDOW_YIELD_H_
