// The settings operation of ZEMF1SETUP20Z's button "設定": JV-Link's own
// settings dialog. A result of -1 is shown as "エラーのためJV-Linkの設定に
// 失敗しました。"; nothing else changes and no status text is set.
#ifndef ORVAN_DOWNLOAD_SETTINGS_OPERATION_H_
#define ORVAN_DOWNLOAD_SETTINGS_OPERATION_H_

#include "common/step.h"
#include "jvlink/jvlink.h"

namespace orvan {

StepResult SettingsOperation(JVLink* jvlink);

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_SETTINGS_OPERATION_H_
