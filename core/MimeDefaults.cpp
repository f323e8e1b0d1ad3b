/*
 * Finds the application that opens a MIME type by default, following the XDG folders and their
 * mimeapps.list files, and reads and writes such key files. CurrentXdgDirs takes a snapshot of the
 * environment, and the lookups work from that snapshot alone. DefaultDesktopId walks the lists in
 * order of precedence, loads each through LoadKeyFile and accepts an id only if FindDesktopFile
 * locates its entry.
 */
#include "core/MimeDefaults.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdlib>

#include "core/DesktopEntry.h"
#include "core/debug.h"
#include "platform/Paths.h"

namespace {

std::string HomeDir() { return QDir::homePath().toStdString(); }

// A relative path counts as unset.
std::string EnvFolder(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return value;
  return fallback;
}

// Keeps the order and drops empty or relative parts: "/a::b:/c" gives /a and /c. The fallback
// applies only when nothing usable remains.
std::vector<std::string> EnvFolders(const char* name, const std::vector<std::string>& fallback) {
  const char* value = std::getenv(name);
  std::vector<std::string> folders;
  if (value) {
    std::string all = value;
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      const std::string folder = all.substr(start, end - start);
      if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
      start = end + 1;
    }
  }
  return folders.empty() ? fallback : folders;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The lists of one folder: the desktops' own first, then the shared one.
void AddListsOf(const TXdgDirs& dirs, const std::string& folder, std::vector<std::string>& files) {
  for (const std::string& desktop : dirs.Desktops) files.push_back(JoinPath(folder, desktop + "-mimeapps.list"));
  files.push_back(JoinPath(folder, "mimeapps.list"));
}

}  // namespace

TXdgDirs CurrentXdgDirs() {
  TXdgDirs dirs;
  const std::string home = HomeDir();
  dirs.ConfigHome = EnvFolder("XDG_CONFIG_HOME", JoinPath(home, ".config"));
  dirs.ConfigDirs = EnvFolders("XDG_CONFIG_DIRS", {"/etc/xdg"});
  dirs.DataHome = EnvFolder("XDG_DATA_HOME", JoinPath(home, ".local/share"));
  dirs.DataDirs = EnvFolders("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
  if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP")) {
    std::string all = desktops;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      const std::string name = Lower(all.substr(start, end - start));
      // The name becomes part of a file name, where a slash would lead into another folder.
      if (!name.empty() && name.find('/') == std::string::npos) dirs.Desktops.push_back(name);
      start = end + 1;
    }
  }
  return dirs;
}

// In the search order, the desktops' own lists in the same folder come before this one.
std::string UserMimeAppsList(const TXdgDirs& dirs) { return JoinPath(dirs.ConfigHome, "mimeapps.list"); }

// Earlier files win. The paths are not checked for existence: with one desktop and the default
// folders there are 2 * (1 + 1 + 1 + 2) = 10.
std::vector<std::string> MimeAppsListFiles(const TXdgDirs& dirs) {
  std::vector<std::string> files;
  AddListsOf(dirs, dirs.ConfigHome, files);
  for (const std::string& folder : dirs.ConfigDirs) AddListsOf(dirs, folder, files);
  AddListsOf(dirs, JoinPath(dirs.DataHome, "applications"), files);
  for (const std::string& folder : dirs.DataDirs) AddListsOf(dirs, JoinPath(folder, "applications"), files);
  return files;
}

// The id must be a plain file name, so that the path stays inside an applications folder. The
// user's data folder is searched first, so an entry there hides a system one of the same name.
std::string FindDesktopFile(const TXdgDirs& dirs, const std::string& desktopId) {
  if (desktopId.empty() || desktopId.find('/') != std::string::npos || desktopId == "." || desktopId == "..")
    return {};
  std::vector<std::string> folders{dirs.DataHome};
  folders.insert(folders.end(), dirs.DataDirs.begin(), dirs.DataDirs.end());
  for (const std::string& folder : folders) {
    const std::string path = JoinPath(JoinPath(folder, "applications"), desktopId);
    if (FileExists(path)) return path;
  }
  return {};
}

std::string DefaultDesktopId(const TXdgDirs& dirs, const std::string& mimeType) {
  for (const std::string& path : MimeAppsListFiles(dirs)) {
    if (!FileExists(path)) continue;
    TDesktopFile list;
    bool missing = false;
    std::string error, raw;
    if (!LoadKeyFile(path, list, missing, error)) {
      // One unreadable or damaged list is logged and does not end the search.
      DSA("DefaultDesktopId passes over %s: %s", path, error);
      continue;
    }
    if (!list.RawValue(kDefaultAppsGroup, mimeType, raw)) continue;
    // Ids whose entry is not installed are skipped; if none is left, the next list gets its turn.
    for (const std::string& id : SplitDesktopList(raw))
      if (!FindDesktopFile(dirs, id).empty()) return id;
  }
  return {};
}

// A file that does not exist is handled as empty text, with `missing` telling the caller the
// difference.
bool LoadKeyFile(const std::string& path, TDesktopFile& file, bool& missing, std::string& error) {
  missing = false;
  QFile in(QString::fromStdString(path));
  if (!in.exists()) {
    missing = true;
    return file.Parse({}, error);
  }
  if (!in.open(QIODevice::ReadOnly)) {
    error = fmt::sprintf("%s cannot be read: %s", path, in.errorString().toStdString());
    return false;
  }
  const QByteArray bytes = in.readAll();
  // readAll reports no failure itself, so a broken read shows only here.
  if (in.error() != QFileDevice::NoError) {
    error = fmt::sprintf("%s cannot be read: %s", path, in.errorString().toStdString());
    return false;
  }
  if (!file.Parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), error)) {
    error = fmt::sprintf("%s is damaged (%s)", path, error);
    return false;
  }
  return true;
}

bool SaveKeyFile(const std::string& path, const std::string& text, std::string& error) {
  if (!ForceDirectories(ExtractFileDir(path))) {
    error = fmt::sprintf("the folder of %s cannot be made", path);
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the old content in place. The folder must exist before it is opened.
  QSaveFile out(QString::fromStdString(path));
  if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !out.commit()) {
    error = fmt::sprintf("%s cannot be written: %s", path, out.errorString().toStdString());
    return false;
  }
  return true;
}
