/*
 * Ties two button names to the same properties editor, once for the open project and once for the
 * Scrapbook. A known name returns true even when the client or a project id is lacking, so the
 * result does not tell whether a dialog opened.
 */
#include "browser/window/ProjectPropertiesCommand.h"

#include "browser/window/FBrowser.h"
#include "browser/window/WindowProjects.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/EditProjectProperties.h"

bool ProjectPropertiesCommand(TBrowserForm& window, const std::string& name) {
  if (name == "frmHtmlViewerbtnProjectPropertiesClick") {
    // Nothing to edit while no project is open.
    if (window.Client() && window.CurrentProjectId() > 0)
      EditProjectProperties(*window.Client(), window.Hooks(), window.CurrentProjectId(), {}, DialogOwner());
    return true;
  }
  if (name == "frmHtmlViewerbtnTempBookmarksPropertiesClick") {
    // The user's Scrapbook project; its keywords are not the open project's.
    const TWindowProjects* projects = window.Projects();
    // Without a projects object the id is 0, which the test below turns away like a missing
    // Scrapbook.
    const int32_t scrapbook = projects ? projects->ScrapbookProjectId() : 0;
    TProjectPropertiesOptions options;
    options.AnnounceKeywords = false;
    if (window.Client() && scrapbook > 0)
      EditProjectProperties(*window.Client(), window.Hooks(), scrapbook, options, DialogOwner());
    return true;
  }
  return false;
}
