/*
 * Sorts a chosen path into an action and then carries that action out. ChooseFolderItemAction
 * sends the path to ShortcutChoice or DocumentChoice, and each gives back either an opening action
 * with its target or a refusal built by Refused. These deciding steps read files but show and
 * start nothing. OpenFolderItem alone acts on the result, through the caller's ports or an error
 * box.
 */
#include "browser/chrome/FolderItemOpen.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include "core/FileUtils.h"
#include "core/TextCase.h"
#include "core/UrlUtils.h"
#include "ui/forms/FBase.h"

namespace {

// The length test keeps size() - 4 from wrapping around on short paths. It also rules out a path
// that is nothing but ".url": "a.url" has 5 characters and passes, ".url" has 4 and does not.
bool IsShortcutFile(const std::string& path) {
  return path.size() > 4 && SameText(std::string_view(path).substr(path.size() - 4), ".url");
}

std::string NameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

// Kinds that start something when the desktop "opens" them, whatever their
// extension claims.
bool IsProgramKind(const QMimeType& type) {
  // This list is needed beside IsDocumentKind: "text/x-python" begins with "text/" and would pass
  // there as a document. inherits() also matches types derived from a listed one, so a more
  // specific kind of script is caught too.
  static const char* const kPrograms[] = {
      "application/x-executable",    "application/x-sharedlib",        "application/x-shellscript",
      "application/x-desktop",       "application/x-ms-dos-executable", "application/x-msdownload",
      "application/x-msi",           "application/x-java-archive",     "application/x-iso9660-appimage",
      "application/vnd.appimage",    "application/vnd.flatpak.ref",    "application/vnd.flatpak",
      "application/x-perl",          "application/x-ruby",             "text/x-python",
      "text/x-python3",              "application/x-csh",              "application/javascript",
      "application/x-executable-script"};
  for (const char* program : kPrograms)
    if (type.inherits(QString::fromLatin1(program))) return true;
  return false;
}

// The families of documents an office folder holds.
bool IsDocumentKind(const QMimeType& type) {
  // Compares the type's own name and ignores its ancestors, so a kind that merely derives from
  // text/plain does not count as a document through that.
  const QString name = type.name();
  static const char* const kPrefixes[] = {"text/",
                                          "image/",
                                          "audio/",
                                          "video/",
                                          "application/pdf",
                                          "application/rtf",
                                          "application/msword",
                                          "application/vnd.ms-",
                                          "application/vnd.openxmlformats-officedocument.",
                                          "application/vnd.oasis.opendocument.",
                                          "application/xhtml+xml"};
  for (const char* prefix : kPrefixes)
    if (name.startsWith(QString::fromLatin1(prefix))) return true;
  return false;
}

// Target stays empty; only Reason is meant to be read.
TFolderItemChoice Refused(std::string reason) { return {TFolderItemAction::Refuse, {}, std::move(reason)}; }

TFolderItemChoice ShortcutChoice(const std::string& path) {
  const std::string url = ResolveInternetShortcut(path);
  if (url.empty()) return Refused("The shortcut \"" + NameOf(path) + "\" holds no address.");
  TURLParts parts;
  // CrackURL comes first because it fills the parts that the later tests read. A "file:" address
  // fails on the scheme, and an http address without a host fails on the last test.
  const bool web = CrackURL(url, parts) && (parts.SchemeNo == usHttp || parts.SchemeNo == usHttps) && !parts.Host.empty();
  if (!web)
    return Refused("The shortcut \"" + NameOf(path) + "\" points at \"" + url +
                   "\", which is not a web address. Only web pages open from shortcuts.");
  return {TFolderItemAction::OpenUrl, url, {}};
}

TFolderItemChoice DocumentChoice(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  // Turns away folders and missing paths before any type is looked up. Folders usually carry the
  // execute permission, so further down they would be reported as programs.
  if (!info.isFile()) return Refused("\"" + NameOf(path) + "\" is not a document.");
  // The default lookup weighs the content as well as the name, so the extension alone need not
  // settle the type.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
  // A document marked executable runs as a program when opened.
  if (info.isExecutable() || IsProgramKind(type) || !IsDocumentKind(type))
    return Refused("\"" + NameOf(path) + "\" is not a document (" + type.name().toStdString() +
                   "). Programs are not started from this menu.");
  return {TFolderItemAction::OpenDocument, path, {}};
}

}  // namespace

TFolderItemChoice ChooseFolderItemAction(TBrowserFolder folder, const std::string& path) {
  // Tested before the folder, so a ".url" file in the Office folder must also hold a web address
  // and does not reach DocumentChoice.
  if (IsShortcutFile(path)) return ShortcutChoice(path);
  if (folder != TBrowserFolder::Office)
    return Refused("\"" + NameOf(path) + "\" is not an Internet shortcut; only shortcuts open from this menu.");
  return DocumentChoice(path);
}

void OpenFolderItem(TBrowserFolder folder, const std::string& path, const TFolderItemPorts& ports) {
  const TFolderItemChoice choice = ChooseFolderItemAction(folder, path);
  switch (choice.Action) {
    case TFolderItemAction::OpenUrl:
      // Calling an empty std::function throws, hence the test.
      if (ports.OpenUrl) ports.OpenUrl(choice.Target);
      return;
    case TFolderItemAction::OpenDocument:
      // An unset port and one that returns false both end in the error box below.
      if (ports.OpenDocument && ports.OpenDocument(choice.Target)) return;
      MessageDlg("Unable to open \"" + NameOf(path) + "\": no application for it was found.", TMsgDlgType::Error,
                 QMessageBox::Ok);
      return;
    case TFolderItemAction::Refuse:
      MessageDlg(choice.Reason, TMsgDlgType::Error, QMessageBox::Ok);
      return;
  }
}
