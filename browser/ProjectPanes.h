// TProjectPanes: the main window's panes of the open project, each a report
// view with its adapter: project bookmarks, link summary (every visited
// page), resources, navigation history and snippets. The adapters follow
// their collections on the hub, so what another client changes shows
// without a reload.
//
// Attaching fills one pane per turn of the event loop: the GUI thread
// never holds still for the whole project at once. Filled() tells when the
// last pane holds its list; a new attach or a detach drops the slices not
// run yet. GUI thread only.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

#include "browser/ProjectSwitchPorts.h"
#include "ui/BookmarkRVProxy.h"
#include "ui/ReportAdapter.h"
#include "ui/ReportView.h"
#include "ui/ResourceRVProxy.h"
#include "ui/SnippetRVProxy.h"
#include "ui/UrlsRVProxy.h"

class TProjectPanes : public IProjectPanes {
 public:
  // The views are made children of `parent` (may be null); adapters
  // listen on `hub` (null: the main hub).
  explicit TProjectPanes(QWidget* parent = nullptr, THooks* hub = nullptr);
  ~TProjectPanes() override;

  void ResetPaneColumns() override;
  void AttachPanes(const TProjectLists* lists) override;
  bool Filled() const { return fSteps.empty(); }

  TBookmarkRVProxy& Bookmarks() { return *fBookmarks; }
  TBookmarkRVProxy& LinkSummary() { return *fLinks; }
  TResourceRVProxy& Resources() { return *fResources; }
  TUrlsRVProxy& Navigation() { return *fUrls; }
  TSnippetRVProxy& Snippets() { return *fSnippets; }

  // The views with their captions, in the order the window shows them.
  struct TPaneView {
    QString Caption;
    QWidget* View;
  };
  std::vector<TPaneView> Views() const;

 private:
  // Queues the step; the steps run one per turn of the event loop.
  void Slice(std::function<void()> step);
  void RunNextSlice();

  std::unique_ptr<QObject> fSlices;  // the slices' context: freed, it drops them
  TOpenProjectLists fOpen;
  std::deque<std::function<void()>> fSteps;
  bool fScheduled = false;
  std::unique_ptr<TReportView> fBookmarksView, fLinksView, fResourcesView, fUrlsView, fSnippetsView;
  std::unique_ptr<TBookmarkRVProxy> fBookmarks, fLinks;
  std::unique_ptr<TResourceRVProxy> fResources;
  std::unique_ptr<TUrlsRVProxy> fUrls;
  std::unique_ptr<TSnippetRVProxy> fSnippets;
};
