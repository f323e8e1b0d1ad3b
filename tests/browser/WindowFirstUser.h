// The first-user set-up of a fresh data folder as the window's live tests
// answer it: the administrator "admin" with the password "secret".
#pragma once

#include <QDialog>
#include <QLineEdit>

#include "collab/FConfig.h"
#include "ui/controls/CPassEdit.h"

// False (nothing filled) when the dialog is not the set-up.
inline bool FillWindowFirstUser(QDialog& dialog) {
  auto* config = qobject_cast<TConfigForm*>(&dialog);
  if (!config) return false;
  TConfigForm& form = *config;
  form.edtName->setText("The Administrator");
  form.edtUserName->setText("admin");
  form.edtDesc->setText("Testing");
  form.edtEmail->setText("admin@example.com");
  form.edtPassword->setText("secret");
  form.edtRetypePassword->setText("secret");
  return true;
}
