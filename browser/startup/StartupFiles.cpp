/*
 * Prepares what start-up needs from the registry, the data folder and the command line.
 * StartupFolders only builds paths, CreateStartupFolders makes the missing ones on disk, and
 * ReadCommandLineFiles feeds each plain argument to AddCommandLineFile for sorting.
 */
#include "browser/startup/StartupFiles.h"

#include <algorithm>

#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/TextCase.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

bool ReadJustInstalled() {
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(kSettingsKey, false)) return false;
    std::string value;
    const bool just = reg.ReadString("JustInstalled", value) && SameText(value, "TRUE");
    // Written whatever was read, even when the value was missing; an exception here makes the
    // result false.
    reg.WriteString("JustInstalled", "FALSE");
    return just;
  } catch (...) {
    return false;
  }
}

TStartupFolders StartupFolders() {
  const std::string data = DataDir();
  TStartupFolders folders;
  folders.Favorites = JoinPath(data, "Favorites") + "/";
  folders.Links = folders.Favorites + "links/";
  folders.Office = JoinPath(data, "Office") + "/";
  folders.BannerCache = JoinPath(JoinPath(data, "Projects.QDL"), "banners.dat");
  folders.Banners = JoinPath(data, "Banners") + "/";
  return folders;
}

bool CreateStartupFolders(const TStartupFolders& folders) {
  bool ok = true;
  for (const std::string& folder :
       {folders.Favorites, folders.Links, folders.Office, folders.Banners, ExtractFileDir(folders.BannerCache)}) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // A failure doesn't stop the loop, so the remaining folders are still tried.
    if (!DirectoryExists(path) && !ForceDirectories(path)) ok = false;
  }
  return ok;
}

void AddCommandLineFile(TCommandLineFiles& files, const std::string& file) {
  const std::string name = ExtractFileName(file);
  const size_t dot = name.rfind('.');
  // Taken from the last dot of the file name alone: "a.b.kwz" gives "kwz", while "x.kwz/readme"
  // has no extension and goes to Documents.
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  std::vector<std::string>& list = SameText(ext, "KWX") || SameText(ext, "KWZ") ? files.Import : files.Documents;
  if (std::find(list.begin(), list.end(), file) == list.end()) list.push_back(file);
}

void ReadCommandLineFiles(const TCmdLine& cmdLine, TCommandLineFiles& files) {
  std::string file;
  for (int n = 1; cmdLine.FindParam("", n, file); ++n) AddCommandLineFile(files, file);
}
