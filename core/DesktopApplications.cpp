/*
 * Merges three sources into one ordered list of applications: the default for the kinds, the ids
 * the mimeapps.list files add, and the installed entries that name a kind themselves.
 * ApplicationsForMimeTypes gathers ids first and settles their order, then loads each id's entry
 * and drops what is removed or unusable. ReadDesktopApplication is the single test of what is
 * usable. Nothing is cached, so each call reads the lists and entries from disk again.
 */
#include "core/DesktopApplications.h"

#include <QDir>
#include <algorithm>
#include <set>

#include "core/DesktopEntry.h"
#include "core/debug.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kEntryGroup = "Desktop Entry";
constexpr const char* kAddedGroup = "Added Associations";
constexpr const char* kRemovedGroup = "Removed Associations";

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The ids a group of the mimeapps.list files names for the kind, in order.
std::vector<std::string> ListedIds(const TXdgDirs& dirs, const char* group, const std::string& mimeType) {
  std::vector<std::string> ids;
  for (const std::string& path : MimeAppsListFiles(dirs)) {
    if (!FileExists(path)) continue;
    TDesktopFile list;
    bool missing = false;
    std::string error, raw;
    // A list that cannot be read or lacks the key adds nothing, and the walk goes on to the next
    // file. An id named twice keeps its first place.
    if (!LoadKeyFile(path, list, missing, error) || !list.RawValue(group, mimeType, raw)) continue;
    for (const std::string& id : SplitDesktopList(raw))
      if (!Contains(ids, id)) ids.push_back(id);
  }
  return ids;
}

// Every installed entry's id, the user's folder first (its entries hide
// the system's of the same id).
std::vector<std::string> InstalledIds(const TXdgDirs& dirs) {
  std::vector<std::string> folders{dirs.DataHome};
  folders.insert(folders.end(), dirs.DataDirs.begin(), dirs.DataDirs.end());
  std::vector<std::string> ids;
  for (const std::string& folder : folders) {
    const QDir applications(QString::fromStdString(JoinPath(folder, "applications")));
    // Sorting by name keeps the order within a folder independent of how the disk returns it.
    // Subfolders are not entered.
    for (const QString& name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name))
      if (!Contains(ids, name.toStdString())) ids.push_back(name.toStdString());
  }
  return ids;
}

// Hands back the parsed entry beside the application, so the caller can read MimeType without
// loading the file twice.
bool LoadApplication(const TXdgDirs& dirs, const std::string& id, TDesktopApplication& application,
                     TDesktopFile& entry) {
  const std::string path = FindDesktopFile(dirs, id);
  bool missing = false;
  std::string error;
  if (path.empty() || !LoadKeyFile(path, entry, missing, error) || missing) {
    if (!error.empty()) DSA("ApplicationsForMimeTypes passes over %s", error);
    return false;
  }
  return ReadDesktopApplication(entry, id, application);
}

}  // namespace

bool ReadDesktopApplication(const TDesktopFile& entry, const std::string& id, TDesktopApplication& application) {
  std::string raw;
  if (!entry.RawValue(kEntryGroup, "Type", raw) || UnescapeDesktopValue(raw) != "Application") return false;
  if (entry.RawValue(kEntryGroup, "Hidden", raw) && UnescapeDesktopValue(raw) == "true") return false;
  std::vector<std::string> command;
  // The value's escapes must go before the quotes are read, because the two layers nest: "a\\\\b"
  // in the file unescapes to "a\\b", which splits to the argument a\b.
  if (!entry.RawValue(kEntryGroup, "Exec", raw) || !SplitDesktopExec(UnescapeDesktopValue(raw), command) ||
      command.empty() || command.front().empty())
    return false;
  // The result is written only from here on, so a refused entry leaves the application as it was.
  application.Id = id;
  application.Name = entry.RawValue(kEntryGroup, "Name", raw) ? UnescapeDesktopValue(raw) : id;
  if (application.Name.empty()) application.Name = id;
  application.Command = std::move(command);
  return true;
}

std::vector<TDesktopApplication> ApplicationsForMimeTypes(const TXdgDirs& dirs,
                                                          const std::vector<std::string>& mimeTypes) {
  std::vector<std::string> order;
  std::set<std::string> removed;
  std::string defaultId;
  for (const std::string& type : mimeTypes) {
    if (defaultId.empty()) defaultId = DefaultDesktopId(dirs, type);
    // Runs at most once, since the order is no longer empty afterwards. With two kinds of which
    // only the second has a default, that default still comes first.
    if (!defaultId.empty() && order.empty()) order.push_back(defaultId);
    // Removals are pooled: an id removed for one of the kinds is left out for all of them.
    for (const std::string& id : ListedIds(dirs, kRemovedGroup, type)) removed.insert(id);
  }
  for (const std::string& type : mimeTypes)
    for (const std::string& id : ListedIds(dirs, kAddedGroup, type))
      if (!Contains(order, id)) order.push_back(id);
  // The entries that name the kinds themselves.
  for (const std::string& id : InstalledIds(dirs)) {
    // Ids already placed need no look at their MimeType; their entries are loaded in the last
    // loop.
    if (Contains(order, id)) continue;
    TDesktopFile entry;
    TDesktopApplication application;
    std::string raw;
    if (!LoadApplication(dirs, id, application, entry) || !entry.RawValue(kEntryGroup, "MimeType", raw)) continue;
    const std::vector<std::string> kinds = SplitDesktopList(raw);
    if (std::any_of(mimeTypes.begin(), mimeTypes.end(), [&kinds](const std::string& type) { return Contains(kinds, type); }))
      order.push_back(id);
  }
  std::vector<TDesktopApplication> applications;
  for (const std::string& id : order) {
    // The default stays even when a list removes it elsewhere.
    if (removed.count(id) && id != defaultId) continue;
    TDesktopFile entry;
    TDesktopApplication application;
    // The lists can name applications that are not installed, and these drop out here. If the
    // default itself fails to load, no result has Default set, so the first result is not
    // necessarily the default.
    if (!LoadApplication(dirs, id, application, entry)) continue;
    application.Default = id == defaultId;
    applications.push_back(std::move(application));
  }
  return applications;
}
