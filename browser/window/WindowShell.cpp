/*
 * Answers both ports by asking the window afresh on each call, keeping no copy of project, logon
 * or client state.
 */
#include "browser/window/WindowShell.h"

#include "browser/services/WindowSeams.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/startup/StartupFiles.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowServices.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"
#include "rpc/UserRecordUpdate.h"

// Both members receive this object as their port before fWindow, declared after them, is bound, so
// their constructors must not call back through it.
TWindowShell::TWindowShell(TBrowserForm& window)
    : Requests(static_cast<IShellRequestPort&>(*this)),
      DefaultBrowser(static_cast<IDefaultBrowserPort&>(*this)),
      fWindow(window) {}

// Project id 0 counts as none open.
bool TWindowShell::ProjectOpen() const { return fWindow.CurrentProjectId() != 0; }

bool TWindowShell::LoggedOn() const { return fWindow.Logic().ConnectionState() == csLoggedOn; }

void TWindowShell::OpenInNewTab(const std::string& document) { fWindow.Hooks().Post(hkOpenURL, 1, document); }

void TWindowShell::ShowImportWizard(const std::string& file) { fWindow.Services().ShowImportWizard(file); }

void TWindowShell::ImportWaitingFiles() {
  fWindow.HandleMessage(TBrowserForm::WM_IMPORT_COMMAND_LINE_FILE, 0, 0);
}

TCommandLineFiles& TWindowShell::WaitingFiles() { return fWindow.CommandLineFiles(); }

// Null while the window has no client; otherwise it points into the client, so don't keep it
// beyond the client's life.
TEnumUser* TWindowShell::User() { return fWindow.Client() ? &fWindow.Client()->User : nullptr; }

// Without a client the update is dropped and the caller isn't told.
void TWindowShell::SendUserUpdate(const TEnumUser& user) {
  if (fWindow.Client()) SendUserRecord(*fWindow.Client(), user);
}

