/*
 * Asks for a folder with Qt's modal directory dialog, owned by the active window.
 */
#include "download/source_folder_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>

namespace orvan {

bool ChooseSourceFolder(const std::string& current, std::string* chosen) {
  const QString dir = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), QStringLiteral("JV-Link: JV-Dataのフォルダ"),
      QString::fromStdString(current));
  // Qt returns an empty string on cancel; *chosen then keeps its value.
  if (dir.isEmpty()) return false;
  *chosen = dir.toStdString();
  return true;
}

}  // namespace orvan
