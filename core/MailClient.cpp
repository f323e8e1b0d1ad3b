/*
 * Goes from a link scheme to a running program: the default desktop id, its entry file, the Exec
 * line split into arguments, and finally a detached process. A step that fails ends the run with a
 * result that tells a missing registration from a failed start.
 */
#include "core/MailClient.h"

#include <QProcess>
#include <QStringList>
#include <vector>

#include "core/DesktopEntry.h"
#include "core/debug.h"

namespace {

std::string SchemeTypeOf(const std::string& kind) {
  // Any kind other than exactly "News" is handled as mail.
  return kind == "News" ? "x-scheme-handler/news" : "x-scheme-handler/mailto";
}

}  // namespace

TMailClientResult RunMailClient(const std::string& kind, std::string& clientName, const TXdgDirs& dirs) {
  clientName.clear();
  const std::string id = DefaultDesktopId(dirs, SchemeTypeOf(kind));
  if (id.empty()) return TMailClientResult::NotRegistered;
  // The id stands in as the name until the entry supplies one, so a failure to load the entry can
  // still be reported with a name.
  clientName = id;
  TDesktopFile entry;
  bool missing = false;
  std::string error, raw;
  if (!LoadKeyFile(FindDesktopFile(dirs, id), entry, missing, error) || missing) {
    DSA("RunMailClient %s: %s", kind, error);
    return TMailClientResult::StartFailed;
  }
  if (entry.RawValue("Desktop Entry", "Name", raw)) clientName = UnescapeDesktopValue(raw);
  std::vector<std::string> argv;
  if (!entry.RawValue("Desktop Entry", "Exec", raw)) return TMailClientResult::NotRegistered;
  if (!SplitDesktopExec(UnescapeDesktopValue(raw), argv)) return TMailClientResult::StartFailed;
  QStringList arguments;
  for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
  if (!QProcess::startDetached(QString::fromStdString(argv[0]), arguments)) {
    DSA("RunMailClient %s: %s cannot be started", kind, argv[0]);
    return TMailClientResult::StartFailed;
  }
  return TMailClientResult::Started;
}
