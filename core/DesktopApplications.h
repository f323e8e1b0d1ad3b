// The desktop's applications that open a kind of file, as the freedesktop
// standards list them: the default application of the mimeapps.list files,
// the associations those files add, and every installed application entry
// ("*.desktop" in the data folders' "applications") whose MimeType names
// the kind, less the associations the lists remove. Entries that are
// hidden, have no command or cannot be read are left out.
//
// Reads files only; nothing here starts a process.
#pragma once

#include <string>
#include <vector>

#include "core/MimeDefaults.h"

class TDesktopFile;

struct TDesktopApplication {
  std::string Id;    // the desktop id ("name.desktop")
  std::string Name;  // what the entry calls itself
  std::vector<std::string> Command;  // the program and its arguments, field codes dropped
  bool Default = false;  // the desktop's default for the kind
};

// The entry's application; false when it is no application the user may
// start with a file: not an Application, Hidden, or without a command.
bool ReadDesktopApplication(const TDesktopFile& entry, const std::string& id, TDesktopApplication& application);

// The applications for the kinds (a file's MIME type first, then the types
// it belongs to), each once: the default application of the first kind that
// has one first, then the others in the order the lists and the folders
// give them.
std::vector<TDesktopApplication> ApplicationsForMimeTypes(const TXdgDirs& dirs,
                                                          const std::vector<std::string>& mimeTypes);
