// Unattended set-up of the project database from an INI file named by the
// switch "u". Runs without any window; the caller ends the process after it.
#pragma once

// Returns at once when the switch "u" is absent.
void RunAutoSetup();
