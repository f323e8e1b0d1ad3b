// The computer's network name and the mapping of local paths to network
// names. This platform has no share or universal-name service for the
// program to ask, so no path is ever rewritten: callers keep the local path.
#pragma once

#include <string>

std::string GetComputerNameStr();  // the host name; empty when the system gives none
// True and the path rewritten as "//computer/share/rest" when the path lies
// inside a folder this computer shares. Always false here.
bool LocalPathToShare(std::string& path);
// True and the path rewritten as its universal name when it lies on a
// connected network drive. Always false here.
bool DrivePathToUNC(std::string& path);
