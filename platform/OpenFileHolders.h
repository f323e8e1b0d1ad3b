// Whether any process of this user holds a file open, read from the
// descriptor links under /proc.
//
// This is how the program tells that an application it handed a file to has
// let go of it: Linux has no exclusive open that would fail while another
// program has the file, so the open descriptors themselves are looked at.
// Processes of other users cannot be looked into and do not count; a file
// replaced by a rename (an editor's safe save) counts as held only where a
// process opened the new file.
#pragma once

#include <string>

// True when a process's open descriptor names the file (the calling process
// included). False for a missing file.
bool FileHeldOpen(const std::string& path);
