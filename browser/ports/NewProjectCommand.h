// The main window's new-project commands: the Project menu's "New..."
// (the "Create New Project" dialog, owned by the main window; when it ends
// asking for the wizard, the wizard starts in its create mode, posted as
// message 0x0821), and a new project asked for in a folder of the Project
// Manager's tree (the wizard from that folder, posted as message 0x0806).
// Both do nothing while no user is logged on. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class IMainWindow;

// Runs the menu command of that handler name; false for another name.
bool NewProjectCommand(IMainWindow& window, const std::string& handler);

// The Project Manager closed with a folder to make a new project in (0:
// none): the wizard starts there once the current event is done.
void StartNewProjectInFolder(IMainWindow& window, int32_t folderId);
