// The "Add to Tour" submenu of the pane menus and of the Project menu: the
// open project's tours and "New Tour...". A tour gets the sites of what the
// menu was opened over, sent only when there is a site; "New Tour..." asks
// for the tour's properties and sends it with its sites.
//
// A site's kind: 1 a project bookmark, 2 a resource, 3 a snippet, 4 a
// Scrapbook bookmark. A visited page (navigation history, a browser tab's
// page) stands for the project bookmark of exactly its URL, or for nothing.
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/panes/PaneKinds.h"
#include "core/records/EnumTours.h"

class QMenu;
class QWidget;
class TBrowserClient;
class TEnumBookmarks;
class TProjectPanes;

enum : uint8_t { kTourSiteBookmark = 1, kTourSiteResource = 2, kTourSiteSnippet = 3, kTourSiteScrapbook = 4 };

// The sites of the pane's selection, in selection order.
std::vector<TEnumTourSite> PaneSelectionSites(TProjectPanes& panes, TPaneKind pane,
                                              const TEnumBookmarks* projectBookmarks);
// A page's site: the project bookmark of exactly its URL; none when it is
// not one (a page only visited is no bookmark).
std::vector<TEnumTourSite> PageSites(const std::string& url, const TEnumBookmarks* projectBookmarks);

struct TPaneTours {
  TBrowserClient* Client = nullptr;
  int32_t ProjectId = 0;
  const TEnumTours* Tours = nullptr;
  QPointer<QWidget> DialogOwner;
  // The sites, asked for when an item is chosen.
  std::function<std::vector<TEnumTourSite>()> Sites;
};

// A tour (id above 0) gets the sites; false (nothing sent) without one.
bool AddSitesToTour(const TPaneTours& context, int32_t tourId);
// The tour properties dialog; OK sends the new tour with the sites.
bool NewTourWithSites(const TPaneTours& context);
// The submenu rebuilt: the tours by name, "New Tour...".
void FillPaneToursMenu(QMenu& menu, const TPaneTours& context);
