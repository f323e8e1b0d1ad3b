// The first-user set-up of a fresh data folder as the window's live tests
// answer it: the administrator "admin" with the password "secret"; and the
// answer to the wizard each logon offers.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "collab/FConfig.h"
#include "ui/controls/CPassEdit.h"
#include "browser/window/FBrowser.h"
#include "platform/Messages.h"
#include "ui/forms/FBase.h"
#include "workspace/FNewProjectWiz.h"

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

// Every logon offers the Getting Started wizard modally. Tests that only
// need to be logged on turn the offer down as a user would, with Esc, so
// the user's last project opens as it does without the offer. Queue it
// right after the answers of the dialogs that come before the logon ends.
inline void AnswerAfterLogonWizard() {
  AnswerNextModal([](QDialog& dialog) {
    EXPECT_NE(qobject_cast<TNewProjectWizForm*>(&dialog), nullptr)
        << "the after-logon wizard was expected, not " << dialog.windowTitle().toStdString();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    return static_cast<int>(QDialog::Rejected);
  });
}

// The offer was answered (turned down): the user's last project is open.
// Tests wait for it before they show boxes of their own, which would
// otherwise take the wizard's answer.
inline bool WaitUntilLogonOfferAnswered(TBrowserForm& window) {
  return ProcessMessagesUntil([&window] { return window.CurrentProjectId() != 0; }, 60000);
}
