#include "ui/forms/FormMessageDlg.h"

#include <QWidget>

int FormMessageDlg(QWidget* form, const std::string& message, TMsgDlgType type, THelpContext helpContext,
                   QMessageBox::StandardButtons buttons) {
  if (form && form->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
    // Changing a window's flags hides it; it stays where it was.
    const bool visible = form->isVisible();
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) form->show();
  }
  return MessageDlg(message, type, buttons, helpContext);
}
