// What start-up reads and prepares on disk: the first-run flag, the folders
// of the data folder that menus and banners use, and the files named on the
// command line.
#pragma once

#include <string>
#include <vector>

class TCmdLine;

// Reads the machine key's "JustInstalled" ("TRUE" in any case gives true)
// and writes "FALSE" back, so only the first start after installing sees it.
// A missing key gives false and writes nothing.
bool ReadJustInstalled();

// The data folder's folders the menus and the banner area use.
struct TStartupFolders {
  std::string Favorites;    // "Favorites/"
  std::string Links;        // "Favorites/links/"
  std::string Office;       // "Office/"
  std::string BannerCache;  // "Projects.QDL/banners.dat"
  std::string Banners;      // "Banners/"
};
TStartupFolders StartupFolders();
// Creates Favorites, Favorites/links, Office, Banners and the banner
// cache's folder when missing; false when one cannot be made.
bool CreateStartupFolders(const TStartupFolders& folders);

// The plain arguments of the command line in two lists: files to import
// (extension "KWX" or "KWZ" in any case) and documents to open; each file
// once (exact match), in the order given.
struct TCommandLineFiles {
  std::vector<std::string> Import;
  std::vector<std::string> Documents;
};
// Adds the file to the list its extension picks, unless it is there already.
void AddCommandLineFile(TCommandLineFiles& files, const std::string& file);
void ReadCommandLineFiles(const TCmdLine& cmdLine, TCommandLineFiles& files);
