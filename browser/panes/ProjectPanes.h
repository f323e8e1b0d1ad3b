// TProjectPanes: the main window's panes of the open project, each a report
// view with its adapter: project bookmarks, link summary (every visited
// page), resources, navigation history, snippets, the items new since a
// date, and the user's Scrapbook (its bookmarks, from logon to logoff, on
// lists of its own: no project switch touches them). The adapters follow
// their collections on the hub, so what another client changes shows
// without a reload.
//
// Attaching fills one pane per turn of the event loop, and a large list
// fills its pane over several turns (ui/adapters/TurnQueue.h): the GUI thread never
// holds still for the whole project at once. Filled() tells when every pane
// shows its whole list; a new attach or a detach drops the slices not run
// yet, so nothing of the old project reaches the new one.
//
// OnCountChange hears a pane's row count after each change its adapter
// reports, once the view has laid the change out (a large list's count is
// told when its sliced layout is published, not for every slice). GUI
// thread only.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

#include "browser/chrome/CategoryMenu.h"
#include "browser/session/ProjectSwitchPorts.h"
#include "ui/adapters/BookmarkRVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportAdapter.h"
#include "ui/adapters/ReportView.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "ui/adapters/SnippetRVProxy.h"
#include "ui/adapters/UrlsRVProxy.h"

class TProjectPanes : public IProjectPanes {
 public:
  // The views are made children of `parent` (may be null); adapters
  // listen on `hub` (null: the main hub).
  explicit TProjectPanes(QWidget* parent = nullptr, THooks* hub = nullptr);
  ~TProjectPanes() override;

  void ResetPaneColumns() override;
  void AttachPanes(const TProjectLists* lists) override;
  bool Filled() const;

  TBookmarkRVProxy& Bookmarks() { return *fBookmarks; }
  TBookmarkRVProxy& LinkSummary() { return *fLinks; }
  TResourceRVProxy& Resources() { return *fResources; }
  TUrlsRVProxy& Navigation() { return *fUrls; }
  TSnippetRVProxy& Snippets() { return *fSnippets; }
  TBookmarkRVProxy& Scrapbook() { return *fScrapbook; }
  TProjectSearchRVProxy& WhatsNew() { return *fWhatsNew; }

  // The user list the panes name creators, last users and lockers from
  // (null: none, "??"); UsersChanged repaints the names.
  void SetUsers(const TEnumUsers* users);
  void UsersChanged();

  // The Scrapbook's lists (null: none, at logoff).
  void AttachScrapbook(const TEnumBookmarks* bookmarks, const TProjectCategories* categories);
  // The new items' pane shows the open project's lists (null: none).
  void AttachWhatsNew(const TProjectLists* lists);

  // The pane's view and the rows it shows (group lines not counted).
  QWidget* View(TCountedPane pane) const;
  int RowCount(TCountedPane pane) const;
  std::function<void(TCountedPane pane, int rows)> OnCountChange;


 private:
  // Queues the step; the steps run one per turn of the event loop.
  void Slice(std::function<void()> step);
  void RunNextSlice();
  bool Downloading(TCountedPane pane) const;
  void GatherWhileDownloading(TCountedPane pane);
  std::vector<const TReportAdapter*> Adapters() const;
  // Every pane's adapter, the new items' too.
  std::vector<TReportAdapter*> NamingAdapters() const;
  TReportAdapter* Adapter(TCountedPane pane) const;
  // Tells OnCountChange once the pane's model has settled; changes meanwhile
  // are heard in that one count.
  void CountChanged(TCountedPane pane);

  TOpenProjectLists fOpen;
  // The attached lists, to tell a pane whose list still downloads.
  TProjectLists fLists;
  int fGatherRows = 0;  // the models' own threshold, kept once a download ends
  std::deque<std::function<void()>> fSteps;
  std::unique_ptr<TReportView> fBookmarksView, fLinksView, fResourcesView, fUrlsView, fSnippetsView, fScrapbookView,
      fWhatsNewView;
  std::unique_ptr<TBookmarkRVProxy> fBookmarks, fLinks;
  std::unique_ptr<TResourceRVProxy> fResources;
  std::unique_ptr<TUrlsRVProxy> fUrls;
  std::unique_ptr<TSnippetRVProxy> fSnippets;
  std::unique_ptr<TBookmarkRVProxy> fScrapbook;
  std::unique_ptr<TProjectSearchRVProxy> fWhatsNew;
  std::vector<TCountedPane> fCountWaiting;
};
