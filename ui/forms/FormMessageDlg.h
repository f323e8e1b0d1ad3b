// A message box over a form that may stay on top of other windows: the form
// stops staying on top first, so the box is not hidden behind it.
#pragma once

#include <string>

#include "ui/forms/FBase.h"

int FormMessageDlg(QWidget* form, const std::string& message, TMsgDlgType type, THelpContext helpContext,
                   QMessageBox::StandardButtons buttons);
