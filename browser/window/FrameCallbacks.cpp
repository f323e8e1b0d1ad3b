#include "browser/window/FrameCallbacks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/MenuRules.h"
#include "core/ProgramPages.h"
#include "core/records/BannedUrls.h"
#include "ui/forms/FBase.h"
#include "web/tab/OURLFrame.h"

namespace {

constexpr uint32_t kOptionTightFocusEnforced = 1u << 0;
constexpr uint32_t kOptionTightFocus = 1u << 4;

constexpr int kOnActiveTab = 193, kOnStatusText = 196, kOnProgress = 197, kOnCommandState = 198,
              kOnCaption = 199, kOnTabList = 201;

std::string Format(const char* pattern, const std::string& value) {
  return QString::fromUtf8(pattern).arg(QString::fromStdString(value)).toStdString();
}

}  // namespace

TFrameCallbacks::TFrameCallbacks(TMainMenu& menu, TBrowserCommands& commands, IMenuFramePort& frame,
                                 IMenuWindowPort& window, IFrameCallbackPort& port)
    : fMenu(menu), fCommands(commands), fFrame(frame), fWindow(window), fPort(port) {}

bool TFrameCallbacks::LinkNavigationPrompt(const TURLFrame& frame) { return LinkNavigationPrompt(frame.Entry()); }

bool TFrameCallbacks::LinkNavigationPrompt(const TNavigationEntry& entry) {
  // The focus rule keeps research on its track; the program's own pages are none.
  if ((entry.Flags & kEntrySnippetPage) || IsProgramPage(entry.URL)) return false;
  if (!(fPort.UserOptionFlags() & (kOptionTightFocusEnforced | kOptionTightFocus))) return false;
  if (fPort.IsProjectBookmark(entry.URL)) return false;
  const std::string choice = fPort.ShowLinkMenu();
  if (choice.empty()) return true;  // dismissed
  fCancelNavigation = false;
  RunContextCommand(choice, entry.URL, 0);
  return fCancelNavigation;
}

void TFrameCallbacks::RunContextCommand(const std::string& handler, const std::string& contextUrl, int siteType) {
  if (handler == "miBrowserContinueNavClick") return;
  if (handler == "miBrowserCancelClick") {
    fCancelNavigation = true;
  } else if (handler == "miBrowserOpenInNewWindowClick" || handler == "miBrowserSendToNewWindowClick") {
    // The page opens in a tab of its own instead.
    fFrame.GoUrl(contextUrl, handler == "miBrowserOpenInNewWindowClick" ? 1 : 2, siteType);
    fCancelNavigation = true;
  } else if (handler == "miBrowserCopyLinkClick") {
    QApplication::clipboard()->setText(QString::fromStdString(contextUrl));
  } else {
    fCommands.Run(handler);
  }
}

void TFrameCallbacks::AddVisitedUrls(const std::vector<const TURLFrame*>& frames) {
  // The program's own pages (help, questions, start page) are no research:
  // they make no page hit and no history entry.
  for (const TURLFrame* frame : frames)
    if (frame && !frame->Entry().URL.empty() && !IsProgramPage(frame->Entry().URL)) fPort.AddPendingUrl(frame->Entry());
  fPort.FlushPendingUrls();
}

bool TFrameCallbacks::CheckBlockedUrl(bool snippetsTab, const std::string& url) {
  if (snippetsTab) return true;
  const TBannedURL* entry = fPort.FindBlockedUrl(url);
  if (!entry) return true;
  if (fPort.ShowsBlockedMessages()) {
    const std::string text = entry->ContentPattern.empty()
                                 ? Format("The URLs containing \"%1\" are blocked", entry->UrlPattern)
                                 : Format("The content for this URL \"%1\" is blocked", url);
    MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
  }
  return false;
}

void TFrameCallbacks::ViewFrameNotify(int code, intptr_t tab, const std::string& text) {
  const TMenuFrameState frame = fFrame.FrameState();
  const bool browserCurrent = frame.TabKind == TFrameTabKind::Browser;
  const bool forCurrent = tab == frame.CurrentTab;
  // 1. The frame lays itself out again without a browser page.
  if (code == kOnActiveTab && (tab == 0 || frame.TabKind == TFrameTabKind::Document)) fFrame.FrameResize();
  // 2. Closing follows the tab kind; 713 is a tab being removed.
  if ((code & 0xFF) == kOnActiveTab || (code & 0xFF) == kOnTabList) EnableCloseItems(fMenu, frame);
  // 3, 4. Secondary windows give way while no browser tab is current.
  if (code == kOnActiveTab) fWindow.TempHideSecondaryWindows(!browserCurrent);
  if (code >= kOnActiveTab && code <= 195 && forCurrent) fWindow.KeywordWindowNotify(code);
  // 5. The status text of the current browser tab.
  if (code == kOnActiveTab || code == kOnStatusText) {
    if ((browserCurrent && forCurrent) || (!browserCurrent && tab == 0))
      fWindow.SetStatusSecondaryText(browserCurrent ? frame.StatusText : std::string());
    fWindow.RepaintStatusBar();
  } else if (code == kOnProgress && browserCurrent && forCurrent) {
    fWindow.RepaintStatusBar();
  }
  // 6. Navigation buttons and items.
  if ((code == kOnActiveTab || code == kOnCommandState) && forCurrent) {
    fFrame.SetNavButtons(frame.NavFlags);
    EnableNavigationItems(fMenu, frame.NavFlags);
  }
  // 7. Comments of the page, or the pane showing.
  if (code == kOnActiveTab || code == kOnCaption) {
    if (browserCurrent && forCurrent)
      fWindow.ShowCommentsFor(frame.Url, true);
    else if ((tab == 0 && !browserCurrent) || (forCurrent && frame.TabKind == TFrameTabKind::FirstPage))
      fWindow.RefreshPane();
    else if (forCurrent && frame.TabKind == TFrameTabKind::Document)
      fWindow.ShowCommentsFor(std::string(), false);
  }
  // 8. Sending the page needs a browser page.
  fMenu.Item("miProjectEmailLink")->setEnabled(browserCurrent);
  fMenu.Item("miProjectEmailPage")->setEnabled(browserCurrent);
  // 9. A new caption lets the web-search bar give way.
  if (code == kOnCaption && browserCurrent && forCurrent) fWindow.ArbitrateBannerArea(true);
  // 10. Always last.
  fWindow.FireHub(code, tab, text);
}
