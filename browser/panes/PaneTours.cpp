/*
 * Turns a pane's selection, or a visited page, into tour sites and sends them through the client,
 * to an existing tour or along with a new one. FillPaneToursMenu builds the submenu, whose
 * handlers call NewTourWithSites and AddSitesToTour. Both ask the context's Sites function when an
 * item is chosen, so what is sent is the selection of that moment, not of the menu's filling.
 */
#include "browser/panes/PaneTours.h"

#include <QAction>
#include <QMenu>

#include "browser/panes/ProjectPanes.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/MenuModelFill.h"
#include "workspace/FTourProps.h"
#include "workspace/ToursMenu.h"

namespace {

TEnumTourSite TourSite(uint8_t kind, int32_t id) {
  TEnumTourSite site;
  site.ItemKind = kind;
  site.ItemId = static_cast<uint32_t>(id);
  return site;
}

template <class TList>
void AddSites(std::vector<TEnumTourSite>& sites, uint8_t kind, const TList& list) {
  // Null entries are skipped and the order is kept: three entries with one null add two sites.
  for (const auto* item : list)
    if (item) sites.push_back(TourSite(kind, item->Id));
}

}  // namespace

// A visited page has a record of its own in the list too: only a real
// bookmark (not marked for deletion) makes a site.
std::vector<TEnumTourSite> PageSites(const std::string& url, const TEnumBookmarks* projectBookmarks) {
  const int index = projectBookmarks && !url.empty() ? projectBookmarks->IndexOfURL(url) : -1;
  if (index < 0) return {};
  const TEnumBookmark* bookmark = projectBookmarks->GetItem(index);
  if (!(bookmark->Status & kBookmarked) || (bookmark->Status & kBookmarkMarked)) return {};
  return {TourSite(kTourSiteBookmark, bookmark->Id)};
}

std::vector<TEnumTourSite> PaneSelectionSites(TProjectPanes& panes, TPaneKind pane,
                                              const TEnumBookmarks* projectBookmarks) {
  std::vector<TEnumTourSite> sites;
  switch (pane) {
    case pkResearch: AddSites(sites, kTourSiteBookmark, panes.LinkSummary().GetSelectedList()); break;
    case pkBookmarks: AddSites(sites, kTourSiteBookmark, panes.Bookmarks().GetSelectedList()); break;
    case pkScrapbook: AddSites(sites, kTourSiteScrapbook, panes.Scrapbook().GetSelectedList()); break;
    case pkResources: AddSites(sites, kTourSiteResource, panes.Resources().GetSelectedList()); break;
    case pkSnippets: AddSites(sites, kTourSiteSnippet, panes.Snippets().GetSelectedList()); break;
    case pkNavigation:
      // A null visit becomes an empty URL, which gives no site. Visits are not merged: two to the
      // same bookmarked page add its site twice.
      for (const TEnumUrl* visit : panes.Navigation().GetSelectedList())
        for (const TEnumTourSite& site : PageSites(visit ? visit->Url : std::string(), projectBookmarks))
          sites.push_back(site);
      break;
    default: break;
  }
  return sites;
}

bool AddSitesToTour(const TPaneTours& context, int32_t tourId) {
  if (tourId <= 0 || !context.Client || !context.Sites) return false;
  const std::vector<TEnumTourSite> sites = context.Sites();
  if (sites.empty()) return false;
  context.Client->ToursUpdateSite(context.ProjectId, tourId, TourEntriesText(sites), {});
  return true;
}

bool NewTourWithSites(const TPaneTours& context) {
  if (!context.Client || !context.Tours || !context.Sites) return false;
  TTourPropsForm dialog(*context.Tours, context.Client->Folders, context.DialogOwner.data());
  dialog.SetProject(context.ProjectId);
  // Cancel ends here with nothing sent. After OK the sites may be empty: the tour is then created
  // without entries, where AddSitesToTour would refuse.
  if (!dialog.Execute()) return false;
  context.Client->ToursUpdate(context.ProjectId, TourHeaderRecord(dialog.Tour()), TourEntriesText(context.Sites()));
  return true;
}

namespace {

// The tours of the filled menu and of its "More..." levels.
void GreyTours(QMenu& menu) {
  for (QAction* item : menu.actions()) {
    // An item with a submenu is entered, not greyed, so the tours below it can still be looked at.
    // Items whose data is not above 0, such as those without data, stay enabled.
    if (item->menu()) {
      GreyTours(*item->menu());
    } else if (item->data().toLongLong() > 0) {
      item->setEnabled(false);
      item->setStatusTip(QStringLiteral("Only a project bookmark, resource or snippet joins a tour"));
    }
  }
}

}  // namespace

void FillPaneToursMenu(QMenu& menu, const TPaneTours& context) {
  ClearMenu(&menu);
  TMenuModelItem model;
  // The handlers run after this function has returned, so they capture the context by value; the
  // reference could be dangling by then.
  BuildToursMenu(
      model, context.Tours, [context](const TMenuModelItem&) { NewTourWithSites(context); },
      [context](const TMenuModelItem& item) { AddSitesToTour(context, static_cast<int32_t>(item.Tag)); });
  FillMenuFromModel(&menu, model);
  // Nothing selected that a tour can take (a page that is no project
  // bookmark): the tours stay greyed; a new tour can still be made.
  if (context.Sites && context.Sites().empty()) GreyTours(menu);
}
