/*
 * Holds one server console form for the window: Show creates it when none is held, then restores
 * and raises it. The window makes the port itself on first use.
 */
#include "browser/window/ServerConsolePort.h"

#include "browser/window/FBrowser.h"
#include "collab/fserver.h"

TServerConsolePort::TServerConsolePort(TBrowserForm& window) : fWindow(window) {}

TServerConsolePort::~TServerConsolePort() { Release(); }

TServerForm* TServerConsolePort::Show() {
  if (!fForm) {
    if (!fWindow.Client()) return nullptr;
    fForm = new TServerForm(*fWindow.Client(), &fWindow.Hooks());
  }
  fForm->showNormal();
  fForm->raise();
  fForm->activateWindow();
  return fForm.data();
}

TServerForm* TServerConsolePort::Form() const { return fForm.data(); }

void TServerConsolePort::Release() {
  TServerForm* form = fForm.data();
  // Emptied before the form is taken apart, so Form() already gives null during DetachViews and
  // the deletion.
  fForm.clear();
  if (!form) return;
  form->DetachViews();
  form->hide();
  delete form;
}

TServerConsolePort& TBrowserForm::ServerConsole() {
  if (!fServerConsole) fServerConsole = std::make_unique<TServerConsolePort>(*this);
  return *fServerConsole;
}
