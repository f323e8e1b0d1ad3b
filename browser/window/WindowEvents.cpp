/*
 * Answers the hub's tab, user, GUI-record and resource-job events by calling the window port in a
 * fixed order. The class keeps no state but the port reference, so each handler works from its
 * arguments and from what the port tells it. The free functions work out captions, menu texts and
 * the icon width from plain values, and both tab handlers share them, so the caption and the
 * secure icon follow the same rules on a tab change and on a title change.
 */
#include "browser/window/WindowEvents.h"

#include <QString>

namespace {

constexpr int kHubCurrentUserChanged = 209;

std::string Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

std::string MenuCaptionOf(const std::string& text) {
  // Trimming comes before the empty test, so a text of blanks also becomes "(Empty)". Qt menus
  // take a single "&" as the mnemonic mark, hence the doubling: " R&D " becomes "R&&D".
  QString caption = QString::fromStdString(text).trimmed();
  if (caption.isEmpty()) return "(Empty)";
  return caption.replace("&", "&&").toStdString();
}

// An empty string and nullopt differ here: the first page's empty string is still passed to
// SetCaption, while nullopt makes the callers leave both caption and secure icon as they are.
std::optional<std::string> WindowCaptionFor(const TTabCaptionSource& tab) {
  if (!tab.Current) return std::nullopt;
  switch (tab.Kind) {
    case TFrameTabKind::Browser: {
      const std::string title = Trimmed(tab.Title);
      return title.empty() ? Trimmed(tab.Url) : title;
    }
    case TFrameTabKind::Document: return Trimmed(tab.Title);
    case TFrameTabKind::FirstPage: return std::string();
    default: return std::nullopt;
  }
}

std::string WindowsItemTextFor(const TTabCaptionSource& tab) {
  switch (tab.Kind) {
    // Trimming only decides between title and URL; the text itself is returned untrimmed, and
    // TabCaptionEvent passes it through MenuCaptionOf, which trims it.
    case TFrameTabKind::Browser: return Trimmed(tab.Title).empty() ? tab.Url : tab.Title;
    case TFrameTabKind::Document: return tab.Title;
    default: return "(Untitled)";
  }
}

void TWindowEvents::TabCaptionEvent(const TActiveTab& tab, bool current, bool projectPage) {
  const TTabCaptionSource source{tab.Kind, current, tab.Title, tab.Url};
  // A background tab skips this block and changes nothing but its Windows menu item.
  if (current) {
    if (tab.Kind == TFrameTabKind::Browser) {
      fPort.ShowUrlImage(tab.Url);
      fPort.FindSiteItems(tab.Url);
      if (tab.FrameCount > 0) fPort.SiteItemsFrame(tab.Tab);
      fPort.UseMainMenuOf(0);
    } else if (tab.Kind == TFrameTabKind::Document) {
      fPort.UseMainMenuOf(tab.HasOwnMenu ? tab.Tab : 0);
      fPort.SetProjectPage(tab.Tab, projectPage);
    }
    if (const std::optional<std::string> caption = WindowCaptionFor(source)) {
      fPort.SetCaption(*caption);
      fPort.ShowSecureIcon(SecureIconWidth(tab.Kind, tab.Url));
    }
  }
  fPort.SetWindowsItemText(tab.Tab, MenuCaptionOf(WindowsItemTextFor(source)));
}

void TWindowEvents::ResourcesEvent(bool fromOpenProject, int subCode) {
  // Both conditions must hold; other sub-codes and other projects' collections are ignored.
  if (!fromOpenProject || subCode != 0x0F) return;
  if (fPort.StartPageSetting() == 1) fPort.OpenProjectDocuments(2);
  fPort.ShowResourcesPane(true);
}

void TWindowEvents::UsersEvent(int subCode, intptr_t user, int32_t userId) {
  fPort.ShowLastModified();
  // The last-modified display is refreshed for every user event; the rest needs a record, the
  // logged-on user's own id and sub-code 0x01.
  if (user == 0 || userId != fPort.LoggedOnUserId() || subCode != 0x01) return;
  // The record goes in first, because the three calls after it take no user and depend on what the
  // port holds.
  fPort.AssignUserRecord(user);
  fPort.ShowUserName();
  fPort.ApplyInactivityTimeout();
  fPort.ApplyTabFont();
  // Version 29 is the first to pass; at 28 the sticky notes stay as they were.
  if (fPort.ProtocolVersion() > 28) fPort.SetStickyNotesEnabled(fPort.StickyOptionOn(user));
  // Fired last, so the hub's listeners run after the window has taken over the new record.
  fPort.FireHub(kHubCurrentUserChanged, user);
}

void TWindowEvents::UserGuiEvent(int subCode, intptr_t record) {
  if (subCode == 0) {
    fPort.SetUserGuiLoaded();
    // Assigned before the layouts and flags, which are passed as numbers only, not as values.
    fPort.AssignGuiRecord(record);
    // Texts 0, 3, 2, 4, 1, 10 and 13 of the record, in this order of views.
    const std::pair<TLayoutView, int> layouts[] = {{lvProjectBookmarks, 0}, {lvLinkSummary, 3}, {lvNavHistory, 2},
                                                   {lvScrapbook, 4},        {lvResources, 1},   {lvWhatsNew, 10},
                                                   {lvSnippets, 13}};
    for (const auto& [view, text] : layouts) fPort.LoadColumnProps(view, text);
    for (int flag = 0; flag <= 9; ++flag) fPort.ApplyViewFlag(flag);
    fPort.LoadSecuritySettings();
    fPort.RepaintStatusBar();
  }
  // Sub-code 0x80 reapplies the font size alone; 0 does so after the full load.
  if (subCode == 0 || subCode == 0x80) fPort.ApplyPageFontSizeToTabs();
}

void TWindowEvents::ResourceEditEvent(int subCode, intptr_t job, int kind) {
  if (!fPort.JobAlive(job)) return;  // an ended job does nothing
  switch (subCode) {
    case 0x80:
      if (!fPort.JobForOutsideProgram(job)) fPort.EditDocPage(job);
      break;
    case 0x81: fPort.ResourceJobOpened(job, kind); break;
    case 0x83:
    case 0x84: fPort.ActivateResourceTab(job); break;
    case 0x85: fPort.ResourceJobReopen(job); break;
    default: break;
  }
}

int SecureIconWidth(TFrameTabKind kind, const std::string& url) {
  return kind == TFrameTabKind::Browser && QString::fromStdString(url).toLower().startsWith("https:") ? 16 : 0;
}

void TWindowEvents::ActiveTabEvent(const TActiveTab& tab) {
  const bool browser = tab.Kind == TFrameTabKind::Browser;
  // Detached first for any tab, so that the box stays detached unless a browser tab takes it.
  fPort.AttachSnippetBox(0);
  if (browser) fPort.AttachSnippetBox(tab.Tab);
  fPort.ArbitrateBannerArea(true);
  fPort.CloseFindDialog();
  switch (tab.Kind) {
    case TFrameTabKind::Browser:
      fPort.SetUrlButtonEnabled(true);
      fPort.SetTrailButtonDown(fPort.HistoryWindowVisible());
      fPort.SetPageItemsEnabled(true);
      fPort.ShowUrlImage(tab.Url);
      fPort.SetStatusGraphShown(fPort.ClientAndProjectOpen());
      if (!tab.Busy && tab.FrameCount > 0) fPort.SiteItemsFrame(tab.Tab);
      // Second arbitration, now that the tab's own state is set; false leaves the search bar
      // alone.
      fPort.ArbitrateBannerArea(false);
      fPort.UseMainMenuOf(0);
      break;
    case TFrameTabKind::FirstPage:
    case TFrameTabKind::Document: {
      const bool document = tab.Kind == TFrameTabKind::Document;
      fPort.SetUrlButtonEnabled(false);
      fPort.SetTrailButtonDown(false);
      fPort.SetPageItemsEnabled(false);
      fPort.SetStatusGraphShown(document && fPort.ClientAndProjectOpen());
      fPort.SiteItemsFrame(0);
      fPort.ArbitrateBannerArea(false);
      // "&&" binds tighter than "?:", so the first page and a document without its own menu both
      // pass 0.
      fPort.UseMainMenuOf(document && tab.HasOwnMenu ? tab.Tab : 0);
      break;
    }
    default: break;
  }
  const std::optional<std::string> caption = WindowCaptionFor({tab.Kind, true, tab.Title, tab.Url});
  if (caption) {
    if (browser) fPort.FindSiteItems(tab.Url);
    fPort.SetCaption(*caption);
    fPort.ShowSecureIcon(SecureIconWidth(tab.Kind, tab.Url));
  }
  fPort.CheckWindowsItem(tab.Tab);
}
