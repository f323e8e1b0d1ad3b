// The main window's side of the project wizard: at most one at a time, and
// only while a client is there. It is run modally, owned by the main
// window, from a folder of the Project Manager (message 0x0806), from the
// new-project dialog's "Use Wizard" in its create mode (0x0821), from the
// Project menu's "Project &Wizard..." and the project side's switch and
// access-time paths, and as the offer after each logon (0x0804). When it
// does not end with OK while no project is open, the user's last project
// opens. The wizard's import choice reaches the window as 0x0807.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class IMainWindow;

enum class TWizardStart { Plain, Create, AfterLogon };

// Runs the wizard; true when it ended with OK (a project opens or is made).
// `startFolder` (0: none) starts it on page 1 with that topic folder.
bool RunNewProjectWizard(IMainWindow& window, int32_t startFolder, TWizardStart start);

// The Project menu's "Project &Wizard..."; false for another handler name.
bool NewProjectWizardCommand(IMainWindow& window, const std::string& handler);
