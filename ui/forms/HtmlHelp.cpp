/*
 * Turns a help command into at most one call on the registered host, choosing the page file at the
 * moment of the call. HtmlHelpCall builds a temporary THtmlHelp from the current folder and host
 * pointer, so a host set later counts from the next call. The 0 or 1 that Call answers is passed
 * up, and ShowHelp turns a 0 into a message box.
 */
#include "ui/forms/HtmlHelp.h"

#include <QFileInfo>
#include <QDir>
#include <QUrl>

#include "core/ProgramPages.h"
#include "ui/forms/FBase.h"

namespace {

// Not owned: it must be set to null before the host is destroyed.
IHelpHost* gHelpHost = nullptr;

}  // namespace

int WinHelpToHtmlHelpCommand(int command) {
  switch (command) {
    case 1: return kHelpContext;
    case 2: return kHelpCloseAll;
    case 3:
    case 11: return kHelpDisplayTopic;
    case 8: return kHelpTextPopup;
    case 0x101:
    case 0x105:
    case 0x201: return kHelpKeywordLookup;
    default: return -1;
  }
}

QString THtmlHelp::ExistingPage(const QString& name) const {
  const QString path = fFolder + "/" + name;
  return QFileInfo(path).isFile() ? path : QString();
}

int THtmlHelp::Call(int command, THelpContext context, const QString& text) {
  // Without help pages there is no help to show or close.
  if (!fHost || !QFileInfo(fFolder).isDir()) return 0;
  QString page;
  switch (command) {
    case kHelpCloseAll:
      fHost->CloseHelpPages();
      return 1;
    case kHelpTextPopup:
      if (text.isEmpty()) return 0;
      fHost->ShowHelpPopup(text);
      return 1;
    case kHelpContext:
      // Context 1120 looks for "1120.html" and, if that file is missing, for "index.html".
      page = ExistingPage(QString::number(context) + ".html");
      if (page.isEmpty()) page = ExistingPage("index.html");
      break;
    case kHelpDisplayTopic:
    case kHelpKeywordLookup:
      page = ExistingPage("index.html");
      break;
    default:
      return 0;
  }
  // Reached with an empty page when the folder exists but lacks "index.html" too.
  if (page.isEmpty()) return 0;
  fHost->OpenHelpPage(QUrl::fromLocalFile(page).toString());
  return 1;
}

void SetHtmlHelpHost(IHelpHost* host) { gHelpHost = host; }

QString HtmlHelpFolder() { return QString::fromStdString(HelpFolder()); }

int HtmlHelpCall(int command, THelpContext context, const QString& text) {
  return THtmlHelp(HtmlHelpFolder(), gHelpHost).Call(command, context, text);
}

void ShowHelp(int command, THelpContext context) {
  if (HtmlHelpCall(command, context) != 0) return;
  MessageDlg("The help pages are not installed (" + QDir(HtmlHelpFolder()).filePath("index.html").toStdString() + ").",
             TMsgDlgType::Information, QMessageBox::Ok);
}

int HtmlHelpCloseAll() { return HtmlHelpCall(kHelpCloseAll); }
