// Which program the desktop opens a kind of document or link with: the
// "[Default Applications]" entries of the mimeapps.list files, looked up in
// the order the desktop's own tools use, and the application entries
// (".desktop" files) they name.
//
// Everything here reads or writes files only; nothing starts a process, so a
// check every few seconds stays cheap.
#pragma once

#include <string>
#include <vector>

class TDesktopFile;

inline constexpr const char* kDefaultAppsGroup = "Default Applications";

// The folders of the XDG base directories, from the environment with their
// standard defaults (a relative path in a variable is ignored, as the
// standard asks).
struct TXdgDirs {
  std::string ConfigHome;                // $XDG_CONFIG_HOME or ~/.config
  std::vector<std::string> ConfigDirs;   // $XDG_CONFIG_DIRS or /etc/xdg
  std::string DataHome;                  // $XDG_DATA_HOME or ~/.local/share
  std::vector<std::string> DataDirs;     // $XDG_DATA_DIRS or /usr/local/share, /usr/share
  std::vector<std::string> Desktops;     // $XDG_CURRENT_DESKTOP, lower case
};
TXdgDirs CurrentXdgDirs();

// The user's own list, the one this program changes.
std::string UserMimeAppsList(const TXdgDirs& dirs);
// Every mimeapps.list to look at, first the one that wins.
std::vector<std::string> MimeAppsListFiles(const TXdgDirs& dirs);
// The installed application entry of a desktop id ("name.desktop"); empty
// when none of the data folders has it. Ids holding "/" or ".." name none.
std::string FindDesktopFile(const TXdgDirs& dirs, const std::string& desktopId);

// The desktop id that opens `mimeType` by default: in the first list that
// names one for it, the first named entry that is installed. Empty when
// there is none. A damaged list is passed over (and traced).
std::string DefaultDesktopId(const TXdgDirs& dirs, const std::string& mimeType);

// Reads a key file. A missing file gives true and an empty object with
// `missing` set; an unreadable or damaged one gives false with `error`.
bool LoadKeyFile(const std::string& path, TDesktopFile& file, bool& missing, std::string& error);
// Writes the whole text to a temporary file beside `path` and renames it
// over, creating the folder when needed: the old file stays whole on any
// failure. False with `error`.
bool SaveKeyFile(const std::string& path, const std::string& text, std::string& error);
