/*
 * Carries documents from a later start of the program to the running window. The later start turns
 * its arguments into macros with ShellMacrosFromArguments; the running one acts on them through
 * Execute, which picks the open or the import path by topic. With no project open, both paths put
 * the name in the port's waiting lists.
 */
#include "browser/startup/ShellRequests.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "browser/startup/StartupFiles.h"
#include "core/OCmdLine.h"
#include "core/debug.h"

namespace {

bool AddOnce(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}

bool FirstDocument(const std::vector<std::string>& lines, std::string& document) {
  return !lines.empty() && MacroDocument(lines.front(), document);
}

// A URL names its scheme before "://" (or is a mail or about link); a
// Windows-like "c:\..." or a plain path is a file.
bool LooksLikeUrl(const std::string& argument) {
  const QUrl url(QString::fromStdString(argument), QUrl::StrictMode);
  // A scheme of one letter is taken for a drive letter, so "c:/a.htm" counts as a file.
  if (!url.isValid() || url.scheme().size() < 2) return false;
  return argument.find("://") != std::string::npos || url.scheme() == "mailto" || url.scheme() == "about";
}

bool IsImportFile(const std::string& file) {
  // Runs the start-up sorting on a scratch list, so forwarded files and start-up files are told
  // apart by the same extensions.
  TCommandLineFiles sorted;
  AddCommandLineFile(sorted, file);
  return !sorted.Import.empty();
}

}  // namespace

void TShellRequests::Execute(const TShellMacro& macro) {
  if (TraceOn) DSA("TBrowserForm.ShellRequest %s %s", macro.Topic, macro.Line);
  if (macro.Topic == kTopicOpenFile)
    OpenFileExecuteMacro({macro.Line});
  else if (macro.Topic == kTopicImportFile)
    ImportFileExecuteMacro({macro.Line});
}

void TShellRequests::OpenFileExecuteMacro(const std::vector<std::string>& lines) {
  std::string document;
  if (!FirstDocument(lines, document)) return;
  if (fPort.ProjectOpen())
    fPort.OpenInNewTab(document);
  else
    AddOnce(fPort.WaitingFiles().Documents, document);
}

void TShellRequests::ImportFileExecuteMacro(const std::vector<std::string>& lines) {
  std::string file;
  if (!FirstDocument(lines, file)) return;
  if (fPort.ProjectOpen()) {
    fPort.ShowImportWizard(file);
    return;
  }
  AddOnce(fPort.WaitingFiles().Import, file);
  // Runs even when the file was already waiting, since the result of AddOnce is not used here.
  if (fPort.LoggedOn()) fPort.ImportWaitingFiles();
}

std::vector<TShellMacro> ShellMacrosFromArguments(const TCmdLine& cmdLine) {
  std::vector<TShellMacro> macros;
  std::string argument;
  for (int n = 1; cmdLine.FindParam("", n, argument); ++n) {
    if (argument.empty()) continue;
    if (LooksLikeUrl(argument)) {
      // The prefix goes before the whole URL, its own scheme included: "about:blank" is sent as
      // "http:about:blank".
      macros.push_back({kTopicOpenFile, "http:" + argument});
      continue;
    }
    // The running copy has another working folder.
    const std::string path = QFileInfo(QString::fromStdString(argument)).absoluteFilePath().toStdString();
    if (IsImportFile(path))
      macros.push_back({kTopicImportFile, "file:" + path});
    else
      macros.push_back({kTopicOpenFile, "htmlfile:" + path});
  }
  return macros;
}
