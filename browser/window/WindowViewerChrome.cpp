// The window's side of the frame, for the chrome: the banner area, the
// META-tag hint and the site-items glyph follow the current page, and the
// drag-hover tick switches tabs. (The Windows menu follows the tabs through
// the hub's tab-list events, browser/window/FBrowserMenus.cpp.)
#include <QCursor>

#include "browser/chrome/BannerArea.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/WindowsMenu.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowViewer.h"
#include "core/OSettings.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/OBrowserTab.h"

void TWindowViewer::FrameNotified(int code, QWidget* tab) {
  TWindowChrome* chrome = fWindow.Chrome();
  if (!chrome) return;
  switch (code) {
    case kNotifyActivated:
      CurrentPageChanged();
      break;
    case kNotifyCaption:
    case kNotifyFrameRegistered:
      if (tab && tab == fFrame.CurrentTab()) CurrentPageChanged();
      break;
    default:
      break;
  }
}

// The current tab or its page changed: the banner area's comments, the
// META-tag hint and the site-items glyph follow it.
void TWindowViewer::CurrentPageChanged() {
  fWindow.Chrome()->Banner().CurrentPageChanged();
  ShowMetaTagsHint();
  TBrowserTabSheet* tab = fFrame.CurrentBrowserTab();
  FindSiteItems(tab ? tab->URL() : std::string());
}

void TWindowViewer::FindSiteItems(const std::string& url) {
  // The site-items window is asked once per address shown.
  if (url == fSiteItemsUrl) return;
  fSiteItemsUrl = url;
  fSiteGlyph.Update(!url.empty() && fWindow.SiteItemsWindow().FindSiteItems(url));
}

void TWindowViewer::RefreshSiteItems() {
  // Asked again however often: the window's change may be the items'.
  if (fRefreshingSiteItems) return;
  fRefreshingSiteItems = true;
  TBrowserTabSheet* tab = fFrame.CurrentBrowserTab();
  fSiteItemsUrl = tab ? tab->URL() : std::string();
  fSiteGlyph.Update(!fSiteItemsUrl.empty() && fWindow.SiteItemsWindow().FindSiteItems(fSiteItemsUrl));
  fRefreshingSiteItems = false;
}

void TWindowViewer::ShowMetaTagsHint() {
  const int frame = fFrame.CurrentFrame();
  std::function<std::optional<QString>(const QString&)> meta;
  if (frame >= 0)
    meta = [this, frame](const QString& name) -> std::optional<QString> {
      const std::string text = fFrame.MetaText(frame, name.toStdString());
      if (text.empty()) return std::nullopt;
      return QString::fromStdString(text);
    };
  TBrowserStatusPanels& panels = fWindow.Chrome()->Panels();
  const QString old = fWindow.Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kPageAge).Hint();
  panels.SetPageTagsHint(MetaTagsHint(meta, QString::fromStdString(fWindow.Settings().MetaTagList), old));
}

void TWindowViewer::HoverTabTick() {
  fWindow.Timers().Kill(TBrowserForm::kTimerHoverTab);
  QWidget* tab = fFrame.TakeHoverTab();
  const int index = fFrame.IndexOfTab(tab);
  if (index < 0) return;
  THtmlTabStrip& strip = fFrame.Strip();
  const QPoint mouse = strip.mapFromGlobal(QCursor::pos());
  if (!strip.rect().contains(mouse) || strip.tabAt(mouse) != index) return;
  const QRect before = strip.tabRect(index);
  fFrame.ActivateTab(tab);
  const int now = fFrame.IndexOfTab(tab);
  if (now >= 0 && strip.tabRect(now) != before) QCursor::setPos(strip.mapToGlobal(strip.tabRect(now).bottomRight()));
  if (tab == fFrame.FirstPageTab()) fFrame.ShowCorehallSection(kSectionBookmarks);
}
