// The folder dialog behind the folder-backed JV-Link's settings dialog: asks
// the user for the JV-Data source folder. Needs a display; headless runs do
// not wire it, so their settings dialog fails.
#ifndef ORVAN_DOWNLOAD_SOURCE_FOLDER_DIALOG_H_
#define ORVAN_DOWNLOAD_SOURCE_FOLDER_DIALOG_H_

#include <string>

namespace orvan {

// Starts at current; false when the user cancels.
bool ChooseSourceFolder(const std::string& current, std::string* chosen);

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_SOURCE_FOLDER_DIALOG_H_
