// One step at a time. A step is a long batch procedure started by a button;
// some steps yield to the window loop, and a click that arrives during such
// a yield must not start a second step over the same window state and data
// files. StepGuard is process-wide (all windows share one window thread)
// and knows nothing of widgets, so steps and their tests can use it alone.
//
// A step gets its yield as a YieldFn argument: the window layer passes the
// throttled window yield (window_yield.h), tests pass their own.
#ifndef ORVAN_UI_STEP_GUARD_H_
#define ORVAN_UI_STEP_GUARD_H_

#include <functional>

namespace orvan {

using YieldFn = std::function<void()>;

class StepGuard {
 public:
  // Runs step unless another step is running; returns whether it ran.
  static bool Run(const std::function<void()>& step);
  // True while a step runs.
  static bool Busy();

  // Scoped form of Run: ok() tells whether this scope holds the guard.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool ok() const { return held_; }

   private:
    bool held_;
  };
};

}  // namespace orvan

#endif  // ORVAN_UI_STEP_GUARD_H_
