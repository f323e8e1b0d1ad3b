// The view frame's tab list and what the tab strip asks of it.
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

// ---- the tab list ---------------------------------------------------------------------------------

QWidget* THtmlViewerFrame::TabAtIndex(int index) const {
  return index >= 0 && index < TabCount() ? fTabs[size_t(index)].Page : nullptr;
}

// Null is answered at once, so it can't match an entry whose Page is unset. The other lookups by
// widget here go through this one and treat -1 as "not in the list".
int THtmlViewerFrame::IndexOfTab(const QWidget* tab) const {
  if (!tab) return -1;
  for (size_t i = 0; i < fTabs.size(); ++i)
    if (fTabs[i].Page == tab) return int(i);
  return -1;
}

QWidget* THtmlViewerFrame::FirstPageTab() const { return fFirstPage; }

// The result points into fTabs itself, so use it before tabs are added or removed and look it up
// again afterwards.
THtmlViewerFrame::TViewerTab* THtmlViewerFrame::EntryOf(const QWidget* tab) {
  const int index = IndexOfTab(tab);
  return index < 0 ? nullptr : &fTabs[size_t(index)];
}

const THtmlViewerFrame::TViewerTab* THtmlViewerFrame::EntryOf(const QWidget* tab) const {
  const int index = IndexOfTab(tab);
  return index < 0 ? nullptr : &fTabs[size_t(index)];
}

// The tab of a browser: searched from the last tab down.
THtmlViewerFrame::TViewerTab* THtmlViewerFrame::EntryOfHost(const IBrowserHost& host) {
  // The test runs before the decrement, which suits an unsigned index: three tabs give 2, 1, 0,
  // and an empty list never enters the loop.
  for (size_t i = fTabs.size(); i-- > 0;)
    if (fTabs[i].Browser && fTabs[i].Browser->Browser() && &fTabs[i].Browser->Browser()->Host() == &host)
      return &fTabs[i];
  return nullptr;
}

TBrowserTabSheet* THtmlViewerFrame::TabOfBrowser(const IBrowserHost& host) {
  TViewerTab* entry = EntryOfHost(host);
  return entry ? entry->Browser : nullptr;
}

bool THtmlViewerFrame::Viewed(const TBrowserTabSheet* tab) const {
  const TViewerTab* entry = EntryOf(tab);
  return entry && entry->Viewed;
}

int THtmlViewerFrame::DownloadCount(const TBrowserTabSheet* tab) const {
  const TViewerTab* entry = EntryOf(tab);
  return entry ? entry->Downloads : 0;
}

// Returned by reference, so an unlisted tab needs an empty string that outlives the call; hence
// the static one. For a listed tab the reference points into its entry.
const std::string& THtmlViewerFrame::StatusTextOf(const TBrowserTabSheet* tab) const {
  static const std::string none;
  const TViewerTab* entry = EntryOf(tab);
  return entry ? entry->Status : none;
}

// ---- the strip's side ---------------------------------------------------------------------------

TStripTab THtmlViewerFrame::TabAt(int index) const {
  TStripTab shown;
  if (index < 0 || index >= TabCount()) return shown;
  const TViewerTab& entry = fTabs[size_t(index)];
  // The caption comes from the strip at the same index, so the strip and fTabs must keep the same
  // order.
  shown.Caption = fStrip->tabText(index).toStdString();
  switch (entry.Kind) {
    case TViewerKind::Browser: {
      shown.Kind = TStripTabKind::Browser;
      shown.Viewed = entry.Viewed;
      // A browser tab may have no browser object; it then counts as not busy.
      TZTWWebBrowser* browser = entry.Browser->Browser();
      shown.Busy = browser && browser->Host().Busy();
      // The lists and the position are only there for the call; just its result is used.
      std::vector<std::string> urls, titles;
      int current = -1;
      shown.HasHistory = entry.Browser->History().GetEntries(urls, titles, current);
      break;
    }
    case TViewerKind::Document:
      shown.Kind = TStripTabKind::Document;
      shown.EditorFlag = entry.Document->EditorFlag();
      break;
    default:
      shown.Kind = TStripTabKind::FirstPage;
      break;
  }
  return shown;
}

// Gives -1 when there is no last browser tab or it is no longer in the list.
int THtmlViewerFrame::LastBrowserTab() const { return IndexOfTab(fLastBrowserTab); }

void THtmlViewerFrame::ActivateTab(int index) { ActivateTab(TabAtIndex(index)); }

void THtmlViewerFrame::CloseTab(int index) { CloseTabAsked(TabAtIndex(index)); }

// False for a bad index or a tab without a browser, and the caller's lists are then left
// untouched.
bool THtmlViewerFrame::TabHistory(int index, std::vector<std::string>& urls, std::vector<std::string>& titles,
                                  int& current) const {
  const TViewerTab* entry = index >= 0 && index < TabCount() ? &fTabs[size_t(index)] : nullptr;
  return entry && entry->Browser && entry->Browser->History().GetEntries(urls, titles, current);
}

void THtmlViewerFrame::TravelTo(int index, int offset) {
  if (TBrowserTabSheet* tab = index >= 0 && index < TabCount() ? fTabs[size_t(index)].Browser : nullptr)
    tab->History().TravelTo(offset);
}
