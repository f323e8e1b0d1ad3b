// The view frame's numbered commands, their masks, zoom, encoding, the
// offline switch, and the commands it does itself (properties, shortcuts).
#include <fmt/printf.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "browser/viewer/EncodingMenu.h"
#include "browser/viewer/FFavoriteName.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/PageContextMenu.h"
#include "browser/viewer/ViewerCommands.h"
#include "browser/viewer/ViewerToolbar.h"
#include "core/FileUtils.h"
#include "core/UrlUtils.h"
#include "core/debug.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/forms/FBase.h"
#include "web/host/FindPrompt.h"
#include "web/host/HostPrinting.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// The commands a document tab does.
bool DocumentCommand(uint8_t command) {
  // ExecuteCommand passes these on to the current document tab and drops the others while such a
  // tab is in front.
  return command == fcCopy || command == fcSelectAll || command == fcPrint || command == fcPrintPreview ||
         command == fcPageSetup || command == fcFind;
}

// Whether the browser shows a document (the page dialogs need one).
bool HasDocument(TZTWWebBrowser& browser) { return !browser.Host().Frames().empty(); }

// The frame commands that go into the masks (paste is never asked).
constexpr uint8_t kMaskedCommands[] = {fcCut, fcCopy, fcClearSelection, fcSelectAll, fcSaveAs, fcViewSource};

// A file name in the folder that is not taken yet: "name.ext", "name (2).ext", ...
QString FreeFileName(const QString& folder, const std::string& base, const char* extension) {
  const QString name = QString::fromStdString(base);
  QString path = QDir(folder).filePath(name + extension);
  // Numbering starts at 2 and stops at the first gap: with "News.url" and "News (2).url" in the
  // folder, the result is "News (3).url".
  for (int n = 2; QFileInfo::exists(path); ++n) path = QDir(folder).filePath(QString("%1 (%2)%3").arg(name).arg(n).arg(extension));
  return path;
}

// QSaveFile writes to a temporary file and moves it into place on commit, so a failed open, short
// write or failed commit returns false and leaves no partial file under the path. The commit would
// replace a file already there, which is why callers take the path from FreeFileName.
bool WriteNewFile(const QString& path, const std::string& text) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size()) &&
         file.commit();
}

}  // namespace

void THtmlViewerFrame::ExecuteCommand(TURLFrame* frame, uint8_t command, bool useLastBrowser) {
  DSA("THtmlViewerFrame.ExecuteCommand(aCmd=%d)", int(command));
  // A current document tab ends the matter here, even for fcInternetOptions or when a browser
  // frame was passed.
  if (fCurrentDocTab) {
    if (DocumentCommand(command)) fCurrentDocTab->ExecuteCommand(command);
    return;
  }
  // This command needs no tab, so it is settled before one is looked up.
  if (command == fcInternetOptions) {
    if (ShowSecuritySettings) ShowSecuritySettings();
    return;
  }
  TBrowserTabSheet* tab = nullptr;
  // The frame pointer is only compared, never followed, so one that belongs to no open tab matches
  // nothing and the current browser tab is used instead. useLastBrowser counts only when there is
  // no current browser tab either.
  if (frame)
    for (const TViewerTab& entry : fTabs)
      if (entry.Browser)
        for (const auto& owned : entry.Browser->Frames())
          if (owned.get() == frame) tab = entry.Browser;
  if (!tab) tab = fCurrentBrowserTab;
  if (!tab && useLastBrowser) tab = fLastBrowserTab;
  if (!tab || !tab->Browser()) return;
  if (IsPageDialogCommand(command)) {
    PageDialogCommand(tab, command);
    return;
  }
  IBrowserHost& host = tab->Browser()->Host();
  // A negative number means the host has no command of its own for this one; of those, only
  // fcProperties is done here and the rest are ignored.
  const int hostCommand = HostCommandOfFrameCommand(command);
  if (hostCommand >= 0) host.ExecCommand(hostCommand);
  else if (command == fcProperties) ShowProperties(host.URL(), host.Title());
}

// Bit n of the mask stands for command n, so command numbers must stay below 16 to fit. The
// enabled bits are merged in at the end, so with a browser current, an enabled command is also a
// supported one.
uint16_t THtmlViewerFrame::GetSupportedCommands() const {
  if (fCurrentDocTab) return kDocumentSupportedMask;
  TZTWWebBrowser* browser = CurrentBrowser();
  if (!browser) return 0;
  uint16_t mask = uint16_t(1u << fcProperties | 1u << fcPrint | 1u << fcPrintPreview | 1u << fcPageSetup | 1u << fcFind);
  for (uint8_t command : kMaskedCommands)
    if (browser->Host().CommandStatus(HostCommandOfFrameCommand(command)) & kCmdSupported) mask |= uint16_t(1u << command);
  return mask | GetEnabledCommands();
}

uint16_t THtmlViewerFrame::GetEnabledCommands() const {
  // For a document, copy is added only while it has a selection.
  if (fCurrentDocTab) return uint16_t(kDocumentEnabledMask | (fCurrentDocTab->HasSelection() ? 1u << fcCopy : 0u));
  uint16_t mask = kNoDocumentBits;
  TZTWWebBrowser* browser = CurrentBrowser();
  if (!browser) return mask;
  mask |= uint16_t(1u << fcProperties);
  // GetSupportedCommands reports these four for any current browser; they are enabled only once
  // the host has a frame, the same test PageDialogCommand makes before it opens a dialog.
  if (HasDocument(*browser)) mask |= uint16_t(1u << fcPrint | 1u << fcPrintPreview | 1u << fcPageSetup | 1u << fcFind);
  for (uint8_t command : kMaskedCommands)
    if (browser->Host().CommandStatus(HostCommandOfFrameCommand(command)) & kCmdEnabled) mask |= uint16_t(1u << command);
  return mask;
}

// The flags are the whole state, not a change to it: a bit that is missing turns its button off.
void THtmlViewerFrame::SetNavButtons(uint8_t flags) {
  fNavButtons.Back = flags & kCmdBack;
  fNavButtons.Forward = flags & kCmdForward;
  fNavButtons.Stop = flags & kCmdBusy;
  fNavButtons.Refresh = flags & kCmdRefresh;
  // Either of the two bits is enough to enable Go.
  fNavButtons.Go = flags & (kCmdHome | kCmdIdleSpare);
  const std::pair<TViewerToolbar::TButton, bool> buttons[] = {{TViewerToolbar::btnBack, fNavButtons.Back},
                                                              {TViewerToolbar::btnForward, fNavButtons.Forward},
                                                              {TViewerToolbar::btnStop, fNavButtons.Stop},
                                                              {TViewerToolbar::btnRefresh, fNavButtons.Refresh},
                                                              {TViewerToolbar::btnGo, fNavButtons.Go}};
  for (const auto& [button, enabled] : buttons) fToolbar->Button(button).SetEnabled(enabled);
}

// Sizes run from 0 to 4, and a larger one such as 7 becomes 4. The size is kept as well as
// applied, because FrameComplete sets it again on the host whenever a frame has loaded.
void THtmlViewerFrame::SetTextSize(uint8_t size) {
  if (size > 4) size = 4;
  fTextSize = size;
  for (const TViewerTab& entry : fTabs)
    if (entry.Browser && entry.Browser->Browser()) entry.Browser->Browser()->Host().SetZoomLevel(size);
}

// Without an engine the frame counts as online, and SetOffline then does nothing and remembers
// nothing.
bool THtmlViewerFrame::IsOffline() const { return fEngine && fEngine->Offline(); }

void THtmlViewerFrame::SetOffline(bool on) {
  if (fEngine) fEngine->SetOffline(on);
}

void THtmlViewerFrame::BuildEncodingMenu(QMenu& menu) {
  TPageContextMenu::BuildEncodingMenu(menu);
  for (QAction* item : menu.actions())
    if (!item->isSeparator())
      connect(item, &QAction::triggered, this, [this, item] { fContextMenu->CommandItemClick(*item); });
}

void THtmlViewerFrame::SelectEncoding(int commandId) {
  // The tab the context menu was opened on comes before the current one; an id that is neither
  // auto-detect nor in the encoding table changes nothing.
  TZTWWebBrowser* browser = fContextTab && fContextTab->Browser() ? fContextTab->Browser() : CurrentBrowser();
  if (!browser) return;
  if (commandId == kMenuAutoDetect) {
    browser->Host().SetEncoding(std::string());
  } else if (const TEncodingEntry* entry = EncodingOfCommand(commandId)) {
    browser->Host().SetEncoding(entry->Name);
  }
}

void THtmlViewerFrame::PageDialogCommand(TBrowserTabSheet* tab, uint8_t command) {
  if (!tab || IndexOfTab(tab) < 0 || !tab->Browser() || !HasDocument(*tab->Browser())) return;
  // The tab may close while a dialog shows: its host is looked up anew.
  const QPointer<TBrowserTabSheet> target(tab);
  // The list is checked as well as the pointer: a tab closed under a dialog leaves fTabs at once
  // but is freed only after the modal loops end, so the pointer alone would still find it. Callers
  // must expect null.
  const THostGetter host = [this, target]() -> IBrowserHost* {
    return target && IndexOfTab(target) >= 0 && target->Browser() ? &target->Browser()->Host() : nullptr;
  };
  if (!fPrinting) fPrinting = std::make_shared<THostPrinting>();
  // This second reference keeps the printing object alive until the call returns, even if the
  // frame goes while a dialog is open.
  const std::shared_ptr<THostPrinting> printing = fPrinting;  // the frame's dialogs run nested loops
  // Copied now, since the tab may be gone when a failed print is reported.
  const std::string url = tab->Browser()->Host().URL();
  switch (command) {
    case fcPrint: {
      // The engine answers from its own callback: the user is told in the
      // frame's next turn, while the frame lives.
      const QPointer<THtmlViewerFrame> frame(this);
      printing->Print(host, this, [frame, url](bool ok) {
        if (ok) return;
        DSA("THtmlViewerFrame: printing %s failed", url);
        if (frame)
          QMetaObject::invokeMethod(frame, [url] {
            MessageDlg(fmt::sprintf("The page \"%s\" could not be printed.", url), TMsgDlgType::Error, QMessageBox::Ok);
          }, Qt::QueuedConnection);
      });
      break;
    }
    case fcPrintPreview:
      printing->Preview(host, this);
      break;
    case fcPageSetup:
      printing->PageSetup(this);
      break;
    case fcFind:
      ShowFindPrompt(host, this);
      break;
    default:
      break;
  }
}

void THtmlViewerFrame::ShowProperties(const std::string& url, const std::string& title) {
  std::string age;
  if (fCurrentBrowserTab) age = fCurrentBrowserTab->GetPageAge();
  const QUrl parsed(QString::fromStdString(url));
  const std::string type = parsed.scheme().isEmpty() ? std::string("Unknown")
                                                     : parsed.scheme().toUpper().toStdString() + " document";
  std::string text = "Title: " + title + "\nURL: " + url + "\nType: " + type;
  if (!age.empty()) text += "\nAge: " + age;
  MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
}

// Returns true only when the file was written. A missing address or folder fails silently, while a
// failed write is reported to the user.
bool THtmlViewerFrame::CreateDesktopLink(const std::string& url, const std::string& title) {
  const QString folder = !DesktopFolder.empty() ? QString::fromStdString(DesktopFolder)
                                                : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (url.empty() || folder.isEmpty()) return false;
  QDir().mkpath(folder);
  const QString path = FreeFileName(folder, SafeBaseName(title.empty() ? url : title), ".desktop");
  if (WriteNewFile(path, DesktopLinkText(url, title.empty() ? url : title))) {
    // Many Linux desktops start a .desktop file only if it is executable, so the owner's execute
    // bit is added to the permissions it already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return true;
  }
  MessageDlg("Could not create the shortcut " + path.toStdString(), TMsgDlgType::Error, QMessageBox::Ok);
  return false;
}

// False without a message means there was no address or folder, or the user cancelled the name
// dialog; only a failed write shows an error.
bool THtmlViewerFrame::AddToFavorites(const std::string& url, const std::string& title) {
  if (url.empty() || FavoritesFolder.empty()) return false;
  const QString folder = QString::fromStdString(FavoritesFolder);
  QDir().mkpath(folder);
  std::string name;
  if (!AskFavoriteName(title.empty() ? TitleFromURL(url, url) : title, name, this)) return false;
  // The name the user confirmed, as a file name that stays in the folder.
  const QString path = FreeFileName(folder, SafeBaseName(name), ".url");
  if (WriteNewFile(path, InternetShortcutText(url))) return true;
  MessageDlg("Could not create the shortcut " + path.toStdString(), TMsgDlgType::Error, QMessageBox::Ok);
  return false;
}

// ---- the page context menu ---------------------------------------------------------------

void THtmlViewerFrame::ShowContextMenu(TZTWWebBrowser& browser, const TContextInfo& info) {
  TBrowserTabSheet* tab = TabOfBrowser(browser.Host());
  if (!tab) return;
  // The click position is relative to the browser's widget and the menu needs screen coordinates;
  // without a widget the mouse position is used.
  const QPoint at = browser.Widget() ? browser.Widget()->mapToGlobal(QPoint(info.X, info.Y)) : QCursor::pos();
  fContextMenu->Popup(*tab, info, at);
}

QMenu& THtmlViewerFrame::ContextMenuWidget() const { return fContextMenu->Menu(); }
const TContextInfo& THtmlViewerFrame::ContextMenuClick() const { return fContextMenu->Context(); }
