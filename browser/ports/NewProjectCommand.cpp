/*
 * Turns two requests for a new project into messages posted to the main window, after checking
 * that a user is logged on.
 */
#include "browser/ports/NewProjectCommand.h"

#include "browser/services/MainWindow.h"
#include "browser/services/WindowLogic.h"
#include "browser/session/ConnectionPorts.h"
#include "workspace/FNewProject.h"

namespace {

bool LoggedOn(const IMainWindow& window) {
  return window.Client() && window.Logic().ConnectionState() == csLoggedOn;
}

}  // namespace

bool NewProjectCommand(IMainWindow& window, const std::string& handler) {
  if (handler != "miProjectNewClick") return false;
  // True although nothing ran: the name was recognised, and false is kept for names that belong to
  // another command.
  if (!LoggedOn(window)) return true;
  // The wizard is the program's own: its button is always offered.
  if (TNewProjectForm::Execute(*window.Client(), window.Hooks(), &window.Widget(), true) == kNewProjectUseWizard)
    window.PostToWindow(IMainWindow::WM_NEW_PROJECT_WIZARD_CREATE);
  return true;
}

void StartNewProjectInFolder(IMainWindow& window, int32_t folderId) {
  if (folderId != 0 && LoggedOn(window)) window.PostToWindow(IMainWindow::WM_NEW_PROJECT_WIZARD, folderId);
}
