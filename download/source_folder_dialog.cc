/*
 * Wraps Qt's modal folder picker, converting paths between UTF-8 strings and QString.
 */
#include "download/source_folder_dialog.h"

#include <QFileDialog>
#include <QString>

#include "ui/window.h"

namespace orvan {

bool ChooseSourceFolder(const std::string& current, std::string* chosen) {
  const QString dir = QFileDialog::getExistingDirectory(
      Window::DialogOwner(), QStringLiteral("JV-Link: JV-Dataのフォルダ"),
      QString::fromStdString(current));
  // Cancelling yields an empty string; chosen then keeps its old value.
  if (dir.isEmpty()) return false;
  *chosen = dir.toStdString();
  return true;
}

}  // namespace orvan
