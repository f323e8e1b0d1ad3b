// The main window's options dialog "Configuration": from Tools >
// "Config&uration...", from the close request's question about the mail
// server (on the Setup page) and from a right click on the web-search bar
// (on the WebSearch page).
#pragma once

#include <string>

class TBrowserForm;

// Runs the dialog modally on the page given (-1: the first page shown).
// Nothing happens while the window has no client.
void ShowOptionsDialog(TBrowserForm& window, int page = -1);
// Runs the menu command when `name` is its name; false for another name.
bool OptionsCommand(TBrowserForm& window, const std::string& name);
