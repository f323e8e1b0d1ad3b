#include "workspace/ProjectsDialogs.h"

#include <QFileDialog>

#include "ui/forms/FBase.h"

namespace projects_dialogs {

// The save dialog: the program's own (not the desktop's), so that it runs
// through the one modal loop and tests can answer it.
bool AskSaveFileName(QWidget* owner, const std::string& title, const std::string& folder,
                     const std::string& proposedName, std::string& path) {
  QFileDialog dialog(owner, QString::fromStdString(title), QString::fromStdString(folder), "All Files (*)");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setSizeGripEnabled(true);
  dialog.selectFile(QString::fromStdString(proposedName));
  if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}

}  // namespace projects_dialogs

using namespace projects_dialogs;

TProjectsDialogs DefaultProjectsDialogs(TBrowserClient&, THooks&) {
  TProjectsDialogs dialogs;
  dialogs.SaveFileName = AskSaveFileName;
  return dialogs;
}
