/*
 * Turns only a result of -1 into a message; other results give an empty StepResult.
 */
#include "download/settings_operation.h"

#include "download/download_tables.h"

namespace orvan {

StepResult SettingsOperation(JVLink* jvlink) {
  StepResult result;
  if (jvlink->SettingsDialog() == -1) result.messages.emplace_back(download_text::kSettingsFailed);
  return result;
}

}  // namespace orvan
