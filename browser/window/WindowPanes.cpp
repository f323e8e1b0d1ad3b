/*
 * Joins the main window to the first page's panes by looking up the session, the open project's
 * lists and the view frame afresh on each call and keeping no state between calls. Menu filling
 * and find help read which section is showing; the comments follow the section they are given. The
 * delete questions first bring up the right section and then trigger the pane's own menu item, so
 * the work stays with that item's handler.
 */
#include "browser/window/WindowPanes.h"

#include <QAction>

#include "browser/chrome/BannerArea.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneTours.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/WhatsNewClick.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowSession.h"
#include "rpc/BrowserClient.h"
#include "web/tab/OBrowserTab.h"

namespace {

// Null when the window's logic is not a TWindowSession, so the caller has to test it.
TWindowSession* SessionOf(TBrowserForm& window) { return dynamic_cast<TWindowSession*>(&window.Logic()); }

bool FirstPageCurrent(TBrowserForm& window) {
  return window.Viewer() && window.Viewer()->CurrentTab() == window.Viewer()->FirstPageTab();
}

void ShowComments(TBrowserForm& window, const std::string& url, int32_t projectId) {
  if (window.Chrome()) window.Chrome()->Banner().ShowCommentsFor(url, projectId);
}

// No current bookmark becomes an empty URL with project 0, the same pair the panes without
// comments pass.
void ShowBookmarkComments(TBrowserForm& window, const TEnumBookmark* bookmark, int32_t projectId) {
  ShowComments(window, bookmark ? bookmark->Url : std::string(), bookmark ? projectId : 0);
}

// Runs the pane's item as its menu would, after its popup handler.
void RunPaneItem(TBrowserForm& window, TPaneKind pane, const char* name) {
  TWindowSession* session = SessionOf(window);
  TPaneMenus* menus = session ? session->PaneMenus() : nullptr;
  if (!menus) return;
  // Has to run before the test below, which goes by the state the item has once its menu is
  // prepared.
  menus->PrepareMenu(pane);
  QAction* item = menus->Item(name);
  if (item && item->isVisible() && item->isEnabled()) item->trigger();
}

}  // namespace

void FillWindowToursMenu(TBrowserForm& window, QMenu& menu) {
  TWindowProjects* projects = window.Projects();
  THtmlViewerFrame* frame = window.Viewer();
  if (!projects || !frame || !window.Client()) return;
  TPaneTours context;
  context.Client = window.Client();
  context.ProjectId = window.CurrentProjectId();
  context.Tours = &window.Client()->Tours;
  context.DialogOwner = &window;
  const TEnumBookmarks* bookmarks = projects->Switch.Lists().Bookmarks;
  if (const TBrowserTabSheet* tab = frame->CurrentBrowserTab()) {
    // The URL is copied now, so the tour gets the page current when the menu was filled, even if
    // the tab moves on before Sites runs.
    const std::string url = tab->URL();
    context.Sites = [url, bookmarks] { return PageSites(url, bookmarks); };
  } else {
    TProjectPanes* panes = &projects->Panes;
    // The section number is cast straight to a pane kind, so both enumerations must keep the same
    // values.
    const auto pane = static_cast<TPaneKind>(frame->FirstPage().Section());
    // The pane is fixed here but its selection is read only when Sites runs; the captured pointers
    // must still be valid then.
    context.Sites = [panes, pane, bookmarks] { return PaneSelectionSites(*panes, pane, bookmarks); };
  }
  FillPaneToursMenu(menu, context);
}

void RefreshPaneComments(TBrowserForm& window, int section) {
  TWindowProjects* projects = window.Projects();
  if (!projects || !window.Viewer()) return;
  TProjectPanes& panes = projects->Panes;
  const TFirstPage& page = window.Viewer()->FirstPage();
  switch (section) {
    case kSectionResearch:
      if (page.ResearchTabs().currentWidget() == &page.NewSincePage()) {
        WhatsNewClicked(panes.WhatsNew().GetSelected(), false, [&window](const std::string& url) {
          ShowComments(window, url, url.empty() ? 0 : window.CurrentProjectId());
        });
        return;
      }
      ShowComments(window, {}, 0);
      return;
    case kSectionResources:
    case kSectionSnippets: ShowComments(window, {}, 0); return;
    case kSectionBookmarks: ShowBookmarkComments(window, panes.Bookmarks().GetSelected(), window.CurrentProjectId()); return;
    case kSectionHistory:
      ShowComments(window, {}, 0);
      window.FlushPendingUrls();
      return;
    case kSectionScrapbook:
      // Scrapbook bookmarks go with the scrapbook's own project id, not the open project's.
      ShowBookmarkComments(window, panes.Scrapbook().GetSelected(), projects->ScrapbookProjectId());
      return;
    default: return;
  }
}

void ShowDeleteOldEntries(TBrowserForm& window, int32_t code) {
  THtmlViewerFrame* frame = window.Viewer();
  if (!frame) return;
  // Every code but 2202 takes the link summary branch, 2257 included.
  if (code == 2202) {
    frame->ShowCorehallSection(kSectionHistory);
    RunPaneItem(window, pkNavigation, "miNavHistDeleteUrls");
  } else {
    frame->ShowCorehallSection(kSectionResearch);
    frame->FirstPage().ShowLinkSummary();
    RunPaneItem(window, pkResearch, "miResearchDeleteOld");
  }
}

void SelectResourceCategory(TBrowserForm& window, int32_t categoryId) {
  TWindowProjects* projects = window.Projects();
  if (!projects) return;
  TResourceRVProxy& resources = projects->Panes.Resources();
  // The first match in the model's own order wins; without a match the selection stays as it was.
  for (const void* rec : resources.Model().Enumerate())
    if (static_cast<const TEnumResource*>(rec)->CategoryId == categoryId) {
      resources.View()->ShowRecord(rec);
      resources.View()->SelectRecords({rec});
      return;
    }
}

TRVFindHelper* PaneFindHelper(TBrowserForm& window) {
  TWindowProjects* projects = window.Projects();
  // A current first page also means there is a view frame, which the next line relies on.
  if (!projects || !FirstPageCurrent(window)) return nullptr;
  const TFirstPage& page = window.Viewer()->FirstPage();
  const auto pane = static_cast<TPaneKind>(page.Section());
  if (pane == pkResearch && !page.ShowingLinkSummary()) return nullptr;
  TReportAdapter* adapter = PaneAdapter(projects->Panes, pane);
  // Points into the pane's adapter, so the caller must not delete it.
  return adapter ? &adapter->FindHelper : nullptr;
}
