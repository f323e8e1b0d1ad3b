/*
 * Registers itself as the global help host while it lives and shows help pages in the window's
 * view frame. Opening reuses the tab HelpTab finds, else it adds one and remembers it; closing
 * goes by the URLs of the open tabs. Without a view frame, opening and closing do nothing.
 */
#include "browser/window/WindowHelpHost.h"

#include <QCursor>
#include <QToolTip>
#include <QUrl>
#include <vector>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"
#include "web/tab/OBrowserTab.h"

namespace {

// The URL begins with the help folder's.
bool IsHelpUrl(const std::string& url) {
  // The trailing slash keeps a sibling folder whose name merely starts the same from matching.
  const std::string folder = QUrl::fromLocalFile(HtmlHelpFolder() + "/").toString().toStdString();
  return url.rfind(folder, 0) == 0;
}

}  // namespace

TWindowHelpHost::TWindowHelpHost(TBrowserForm& window) : fWindow(window) { SetHtmlHelpHost(this); }

TWindowHelpHost::~TWindowHelpHost() { SetHtmlHelpHost(nullptr); }

// The QPointer turns null when its tab is destroyed, and the index check rules out a tab the frame
// no longer holds.
TBrowserTabSheet* TWindowHelpHost::HelpTab() const {
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!frame) return nullptr;
  // The tab opened last may not have named its page yet.
  if (fHelpTab && frame->IndexOfTab(fHelpTab) >= 0 && (fHelpTab->URL().empty() || IsHelpUrl(fHelpTab->URL())))
    return fHelpTab;
  for (int i = 0; i < frame->TabCount(); ++i) {
    auto* tab = dynamic_cast<TBrowserTabSheet*>(frame->TabAtIndex(i));
    if (tab && IsHelpUrl(tab->URL())) return tab;
  }
  return nullptr;
}

void TWindowHelpHost::OpenHelpPage(const QString& url) {
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!frame) return;
  // The tab must be current before kGoCurrent is used; if activation fails, a new tab is opened
  // instead.
  if (TBrowserTabSheet* tab = HelpTab(); tab && frame->ActivateTab(tab)) {
    frame->GoUrl(url.toStdString(), kGoCurrent);
    return;
  }
  fHelpTab = frame->GoUrl(url.toStdString(), kGoNewTab);
}

void TWindowHelpHost::CloseHelpPages() {
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!frame) return;
  // Closing changes the tab indexes: the tabs are found first.
  std::vector<QWidget*> help;
  for (int i = 0; i < frame->TabCount(); ++i) {
    auto* tab = dynamic_cast<TBrowserTabSheet*>(frame->TabAtIndex(i));
    if (tab && IsHelpUrl(tab->URL())) help.push_back(tab);
  }
  for (QWidget* tab : help) frame->CloseWindow2(tab, true);
}

void TWindowHelpHost::ShowHelpPopup(const QString& text) { QToolTip::showText(QCursor::pos(), text); }
