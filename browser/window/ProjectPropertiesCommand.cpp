#include "browser/window/ProjectPropertiesCommand.h"

#include "browser/window/FBrowser.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/EditProjectProperties.h"

bool ProjectPropertiesCommand(TBrowserForm& window, const std::string& name) {
  if (name != "frmHtmlViewerbtnProjectPropertiesClick") return false;
  // Nothing to edit while no project is open.
  if (window.Client() && window.CurrentProjectId() > 0)
    EditProjectProperties(*window.Client(), window.Hooks(), window.CurrentProjectId(), {}, DialogOwner());
  return true;
}
