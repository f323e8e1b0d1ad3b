/*
 * Makes the program the handler of the browser types in the user's association list, and can put
 * the earlier lines back. Making it the default first copies the user's lines to a registry key,
 * then writes the desktop entry, and only then changes the list. Restoring replays those copies
 * into the list and deletes the key once the list is saved. The key is the only state that links
 * the two operations, so its value types must mean the same to both.
 */
#include "core/DefaultBrowser.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "core/DesktopEntry.h"
#include "core/ErrorRec.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

// A saved type whose line was missing in the user's list.
constexpr int32_t kHadNoLine = 0;

// An empty Program stands for the running program's own path.
std::string ProgramOf(const TBrowserRegistration& where) {
  return where.Program.empty() ? ProgramFilePath() : where.Program;
}

std::string OurDesktopFile(const TBrowserRegistration& where) {
  return JoinPath(JoinPath(where.Dirs.DataHome, "applications"), kOurDesktopId);
}

// The path is quoted as an Exec argument first and the result is then escaped as a value.
// IsOurDesktopEntry undoes this in reverse order, unescaping before it splits, so the two must
// change together.
std::string OurDesktopText(const std::string& program) {
  std::string types;
  for (const char* type : kBrowserMimeTypes) types += std::string(type) + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Corvallumen Browser\n"
         "GenericName=Web Browser\n"
         "Exec=" + EscapeDesktopValue(QuoteDesktopExecArgument(program) + " %u") + "\n"
         "Terminal=false\n"
         "Categories=Network;WebBrowser;\n"
         "MimeType=" + types + "\n";
}

bool Fail(uint16_t code, const std::string& text) {
  SetLastErr(code, 0, text);
  DSA("DefaultBrowser Exception %s", text);
  return false;
}

// The desktop may cache which entries handle what; tell it when it can be told.
void NotifyDesktop(const TBrowserRegistration& where) {
  const QString tool = QStandardPaths::findExecutable("update-desktop-database");
  if (tool.isEmpty()) return;
  // Started detached, so the caller does not wait for the tool and its outcome is not looked at.
  QProcess::startDetached(tool, {QString::fromStdString(JoinPath(where.Dirs.DataHome, "applications"))});
}

// Saves the user's line for each type whose handler in force is not ours.
bool SavePreviousHandlers(const TBrowserRegistration& where, const TDesktopFile& list) {
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kPreviousHandlersKey, true)) return Fail(kDefaultBrowserWriteFailed, reg.ErrorText());
  for (const char* type : kBrowserMimeTypes) {
    const std::string current = DefaultDesktopId(where.Dirs, type);
    // Types that are already ours are skipped. Otherwise a second call would replace the user's
    // saved line with our own, and restoring would bring back nothing of theirs.
    if (!current.empty() && IsOurDesktopEntry(where, current)) continue;
    std::string raw;
    // The value's type carries the meaning: a string is the line as it stood, an integer says
    // there was none. RestoreDefaultBrowser writes the first back and removes the key for the
    // second.
    const bool ok = list.RawValue(kDefaultAppsGroup, type, raw) ? reg.WriteString(type, raw)
                                                                 : reg.WriteInteger(type, kHadNoLine);
    if (!ok) return Fail(kDefaultBrowserWriteFailed, reg.ErrorText());
  }
  return true;
}

bool LoadUserList(const TBrowserRegistration& where, TDesktopFile& list) {
  bool missing = false;
  std::string error;
  // The missing flag is not looked at, so a list reported only as missing is no failure here.
  if (!LoadKeyFile(UserMimeAppsList(where.Dirs), list, missing, error))
    return Fail(kDefaultBrowserDamagedList, error);
  return true;
}

bool SaveUserList(const TBrowserRegistration& where, const TDesktopFile& list) {
  std::string error;
  if (!SaveKeyFile(UserMimeAppsList(where.Dirs), list.Text(), error)) return Fail(kDefaultBrowserWriteFailed, error);
  return true;
}

}  // namespace

bool IsOurDesktopEntry(const TBrowserRegistration& where, const std::string& desktopId) {
  const std::string path = FindDesktopFile(where.Dirs, desktopId);
  TDesktopFile entry;
  bool missing = false;
  std::string error, raw;
  // An entry that cannot be found or read counts as not ours.
  if (path.empty() || !LoadKeyFile(path, entry, missing, error) || missing) return false;
  if (!entry.RawValue("Desktop Entry", "Exec", raw)) return false;
  // Quoted or bare, the program must be the whole first word: "/opt/cv/prog"
  // is not "/opt/cv/prog-old".
  std::vector<std::string> argv;
  if (!SplitDesktopExec(UnescapeDesktopValue(raw), argv)) return false;
  // A link to the program is the program.
  const QString canonical = QFileInfo(QString::fromStdString(argv.front())).canonicalFilePath();
  // The word is compared as written and with its links resolved. The canonical path is empty when
  // the file does not exist, hence the test before comparing.
  return argv.front() == ProgramOf(where) || (!canonical.isEmpty() && canonical.toStdString() == ProgramOf(where));
}

// Only the first browser type is asked about. False means that we handle it or that no handler is
// set at all.
bool NotDefaultBrowser(const TBrowserRegistration& where) {
  const std::string current = DefaultDesktopId(where.Dirs, kBrowserMimeTypes[0]);
  if (current.empty()) return false;
  return !IsOurDesktopEntry(where, current);
}

bool MakeDefaultBrowser(const TBrowserRegistration& where) {
  TDesktopFile list;
  // The user's lines have to be copied before the list is saved below, because saving replaces
  // them. A failure at one step skips the later ones, while the desktop is notified in either
  // case.
  bool done = LoadUserList(where, list) && SavePreviousHandlers(where, list);
  if (done) {
    std::string error;
    if (!SaveKeyFile(OurDesktopFile(where), OurDesktopText(ProgramOf(where)), error))
      done = Fail(kDefaultBrowserWriteFailed, error);
  }
  if (done) {
    for (const char* type : kBrowserMimeTypes) list.SetRawValue(kDefaultAppsGroup, type, std::string(kOurDesktopId) + ";");
    done = SaveUserList(where, list);
  }
  NotifyDesktop(where);
  return done;
}

bool RestoreDefaultBrowser(const TBrowserRegistration& where) {
  TRegistry reg(HKEY_CURRENT_USER);
  // With no key or no values in it there is nothing to put back, which counts as success.
  if (!reg.OpenKeyReadOnly(kPreviousHandlersKey)) return true;
  const std::vector<std::string> saved = reg.GetValueNames();
  if (saved.empty()) return true;
  TDesktopFile list;
  if (!LoadUserList(where, list)) return false;
  for (const std::string& type : saved) {
    std::string raw;
    if (reg.GetDataType(type) == TRegDataType::rdString && reg.ReadString(type, raw))
      list.SetRawValue(kDefaultAppsGroup, type, raw);
    else
      list.RemoveKey(kDefaultAppsGroup, type);
  }
  // If the list cannot be saved the copies stay in the registry, so a later call can still restore
  // from them.
  if (!SaveUserList(where, list)) return false;
  reg.CloseKey();
  // Once the lines are back the copies have done their work.
  if (!reg.DeleteKey(std::string("\\") + kPreviousHandlersKey)) return Fail(kDefaultBrowserWriteFailed, reg.ErrorText());
  NotifyDesktop(where);
  return true;
}
