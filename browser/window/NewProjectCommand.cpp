/*
 * Starts a new project from the menu or in a given folder. Both routes need a logged-on client and
 * reach the wizard by a queued window message; the menu route does so only when the form returns
 * kNewProjectUseWizard.
 */
#include "browser/window/NewProjectCommand.h"

#include <QMetaObject>

#include "browser/session/ConnectionPorts.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowLogic.h"
#include "workspace/FNewProject.h"
#include "workspace/ProjectsSeams.h"

namespace {

bool LoggedOn(const TBrowserForm& window) {
  return window.Client() && window.Logic().ConnectionState() == csLoggedOn;
}

// A message to the window, handled once the current event is done.
void PostToWindow(TBrowserForm& window, uint32_t message, intptr_t lParam) {
  // The window is also the context object, so Qt drops the queued call if the window is destroyed
  // first.
  QMetaObject::invokeMethod(
      &window, [&window, message, lParam] { window.HandleMessage(message, 0, lParam); }, Qt::QueuedConnection);
}

}  // namespace

bool NewProjectCommand(TBrowserForm& window, const std::string& handler) {
  if (handler != "miProjectNewClick") return false;
  // True means that the name was recognised, not that a project was created.
  if (!LoggedOn(window)) return true;
  if (TNewProjectForm::Execute(*window.Client(), window.Hooks(), &window,
                              ProjectsServices().Offers(IProjectsServices::TService::NewProjectWizard)) == kNewProjectUseWizard)
    PostToWindow(window, TBrowserForm::WM_NEW_PROJECT_WIZARD_CREATE, 0);
  return true;
}

void StartNewProjectInFolder(TBrowserForm& window, int32_t folderId) {
  if (folderId != 0 && LoggedOn(window)) PostToWindow(window, TBrowserForm::WM_NEW_PROJECT_WIZARD, folderId);
}
