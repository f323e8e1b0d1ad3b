/*
 * Tests at start-up whether the program can write its machine settings key and its temporary
 * folder, and tells the user when it can't. A failing check passes its text to ShowStartupMessage,
 * which traces it and hands it to the installed sink or to the default box, and then returns
 * false. The temporary-folder check carries the reason for a failure in errno.
 */
#include "browser/startup/StartupChecks.h"

#include <errno.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/Streams.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

std::mutex gSinkLock;
TStartupMessageSink gSink;

void DefaultSink(const std::string& caption, const std::string& text) {
  // A message box needs a QApplication; with a plain QCoreApplication, or no application object at
  // all, the cast gives null and nothing is shown.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

// Writes the file's own path into it; errno describes a failure.
bool WriteSelfNamedFile(const std::string& path) {
  TFileStream file(path, TFileStream::Create);
  if (!file.IsOpen()) {
    errno = file.Errno();
    return false;
  }
  try {
    WriteBuffer(file, path.data(), path.size());
  } catch (const EStreamError&) {
    // Relies on the caller having set errno to 0, so that a failed write without a system code
    // still reports EIO.
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

void SetStartupMessageSink(TStartupMessageSink sink) {
  std::lock_guard<std::mutex> guard(gSinkLock);
  gSink = std::move(sink);
}

void ShowStartupMessage(const std::string& text) {
  DSA("Start-up message: %s", text);
  TStartupMessageSink sink;
  {
    std::lock_guard<std::mutex> guard(gSinkLock);
    // The sink is copied so that the lock is free during the call; a sink that installs another
    // sink would otherwise deadlock.
    sink = gSink;
  }
  (sink ? sink : DefaultSink)(kProductName, text);
}

bool CanAccessRegistry() {
  std::string why;
  if (RegKeyWritable(HKEY_LOCAL_MACHINE, kSettingsKey, &why)) return true;
  DS("CanAccessRegistry failed");
  if (!why.empty()) DSA("CanAccessRegistry: %s", why);
  std::string node = fmt::sprintf(
      "Unable to access registry node\r\nHKEY_LOCAL_MACHINE\\%s\r\nSee your PC administrator to enable permissions",
      kSettingsKey);
  ShowStartupMessage(fmt::sprintf("Error %d: %s", 5123, node));
  return false;
}

bool TestTempFolder() {
  const std::string folder = JoinPath(TempDir(), "snippets");
  const std::string file = JoinPath(folder, "file.dat");
  errno = 0;
  bool ok = ForceDirectories(folder) && WriteSelfNamedFile(file);
  // Saved at once, because the existence checks and the trace below may change errno.
  int why = errno;
  ok = ok && DirectoryExists(folder) && FileExists(file);
  DSA("TestTempFolder file=%s result=%s", file, BoolText[ok]);
  if (!ok) {
    std::string reason;
    SysErrorText(why, reason);
    ShowStartupMessage(
        "Unable to access Windows Temporary folder due to Windows login permissions.  See your PC "
        "administrator to enable permissions.\r\n\r\n" + reason);
  }
  ::unlink(file.c_str());
  ::rmdir(folder.c_str());
  return ok;
}
