// The Tools menu's "A&dministration...": the administration window, modal,
// for an administrator who is logged on (anyone else gets nothing). The
// session counts it as a modal time like every other modal form of the
// window. GUI thread only.
#pragma once

#include <string>

class TBrowserForm;

// Runs the command of that handler name; false for another name.
bool AdministrationCommand(TBrowserForm& window, const std::string& handler);
