// The main window's "Project Properties..." command: the properties dialog
// on the open project (workspace/EditProjectProperties.h); and the same for
// the user's Scrapbook project from the first page's "Properties".
#pragma once

#include <string>

class TBrowserForm;

// Runs the command when `name` is its name; false for another name.
bool ProjectPropertiesCommand(TBrowserForm& window, const std::string& name);
