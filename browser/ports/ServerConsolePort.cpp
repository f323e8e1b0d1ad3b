/*
 * Makes the server console when first asked for, then shows that same window on each request until
 * Release detaches and frees it.
 */
#include "browser/ports/ServerConsolePort.h"

#include "browser/services/MainWindow.h"
#include "collab/fserver.h"
#include "ui/forms/WindowHelpers.h"

TServerConsolePort::TServerConsolePort(IMainWindow& window) : fWindow(window) {}

TServerConsolePort::~TServerConsolePort() { Release(); }

TServerForm* TServerConsolePort::Show() {
  if (!fForm) {
    if (!fWindow.Client()) return nullptr;
    fForm = new TServerForm(*fWindow.Client(), &fWindow.Hooks());
  }
  // showNormal rather than show, so a minimised console is restored too.
  fForm->showNormal();
  fForm->raise();
  fForm->activateWindow();
  return fForm.data();
}

TServerForm* TServerConsolePort::Form() const { return fForm.data(); }

void TServerConsolePort::Release() {
  // Clearing the pointer first makes a repeated Release, such as the destructor's, return early.
  TServerForm* form = fForm.data();
  fForm.clear();
  if (!form) return;
  form->DetachViews();
  form->hide();
  FreeWindow(form);
}
