// The mode a new file of the user's gets: 0666 less the process's umask.
// Files the user keeps (saved pages, downloads, the start-up check's local
// files) get it, whoever wrote them first and with whatever mode.
#pragma once

#include <string>

unsigned UsualFileMode();
// Gives the file that mode; false when it cannot.
bool GiveUsualFileMode(const std::string& path);
