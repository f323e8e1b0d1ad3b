#include "browser/ports/NewProjectWizardPort.h"

#include <QPointer>

#include "browser/services/MainWindow.h"
#include "browser/services/WindowLogic.h"
#include "browser/session/ConnectionPorts.h"
#include "core/debug.h"
#include "rpc/BrowserClient.h"
#include "workspace/FNewProjectWiz.h"

namespace {

// The one wizard of the process while it runs.
QPointer<TNewProjectWizForm>& RunningWizard() {
  static QPointer<TNewProjectWizForm> wizard;
  return wizard;
}

}  // namespace

bool RunNewProjectWizard(IMainWindow& window, int32_t startFolder, TWizardStart start) {
  TBrowserClient* client = window.Client();
  if (!client || RunningWizard()) return false;
  if (TraceOn) DS("Viewing project wizard");
  TNewProjectWizForm wizard(*client, window.Hooks(), &window.Widget());
  RunningWizard() = &wizard;
  wizard.PostToMainWindow = [&window](uint32_t message) { window.PostToWindow(message); };
  if (start == TWizardStart::AfterLogon) wizard.Prepare();
  if (startFolder != 0) wizard.StartInFolder(startFolder);
  else if (start == TWizardStart::Create) wizard.GoToPage(1);
  const bool ok = RunModal(&wizard) == QDialog::Accepted;
  RunningWizard() = nullptr;
  // Without a project the user's last one opens; after a logon the window
  // does that itself once its own steps are done.
  if (!ok && start != TWizardStart::AfterLogon && window.CurrentProjectId() == 0 && window.Client())
    window.AskToOpenProject(window.Client()->User.RecentProjects[0]);
  return ok;
}

bool NewProjectWizardCommand(IMainWindow& window, const std::string& handler) {
  if (handler != "miProjectNewProjectClick") return false;
  RunNewProjectWizard(window, 0, TWizardStart::Plain);
  return true;
}
