// A click in the what's-new pane while no browser tab is current: the
// comments show the clicked bookmark's URL in the open project, or go
// empty when the row is no bookmark (a snippet, a resource, a group line).
// With a browser tab current the comments follow its page instead.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/adapters/ProjectItem.h"

// `showCommentsFor` gets the URL, or "" to clear the comments.
void WhatsNewClicked(const TProjectRecord& current, bool browserTabCurrent,
                     const std::function<void(const std::string& url)>& showCommentsFor);
