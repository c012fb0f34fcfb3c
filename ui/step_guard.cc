#include "ui/step_guard.h"

namespace orvan {

namespace {
// One window thread: a plain flag suffices.
bool g_step_running = false;
}  // namespace

StepGuard::Scope::Scope() : held_(!g_step_running) {
  if (held_) g_step_running = true;
}

StepGuard::Scope::~Scope() {
  if (held_) g_step_running = false;
}

bool StepGuard::Run(const std::function<void()>& step) {
  Scope scope;
  if (!scope.ok()) return false;
  step();
  return true;
}

bool StepGuard::Busy() { return g_step_running; }

}  // namespace orvan
