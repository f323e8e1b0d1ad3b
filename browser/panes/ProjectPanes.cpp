// The open project's panes (browser/panes/ProjectPanes.h).
#include "browser/panes/ProjectPanes.h"

#include <algorithm>

#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/TurnQueue.h"

// Members are initialized in the order the class declares them, not in the order of this list, so
// the views must be declared ahead of the adapters that take their raw pointers.
TProjectPanes::TProjectPanes(QWidget* parent, THooks* hub)
    : fBookmarksView(std::make_unique<TReportView>("rvBookmarks", parent)),
      fLinksView(std::make_unique<TReportView>("rvLinkSummary", parent)),
      fResourcesView(std::make_unique<TReportView>("rvResources", parent)),
      fUrlsView(std::make_unique<TReportView>("rvNavHistory", parent)),
      fSnippetsView(std::make_unique<TReportView>("rvSnippets", parent)),
      fScrapbookView(std::make_unique<TReportView>("rvTempBookmarks", parent)),
      fWhatsNewView(std::make_unique<TReportView>("rvWhatsNew", parent)),
      fBookmarks(std::make_unique<TBookmarkRVProxy>(fBookmarksView.get(), hub)),
      fLinks(std::make_unique<TBookmarkRVProxy>(fLinksView.get(), hub)),
      fResources(std::make_unique<TResourceRVProxy>(fResourcesView.get(), hub)),
      fUrls(std::make_unique<TUrlsRVProxy>(fUrlsView.get(), hub)),
      fSnippets(std::make_unique<TSnippetRVProxy>(fSnippetsView.get(), hub)),
      fScrapbook(std::make_unique<TBookmarkRVProxy>(fScrapbookView.get(), hub)),
      fWhatsNew(std::make_unique<TProjectSearchRVProxy>(fWhatsNewView.get(), nullptr, hub)) {
  fLinks->SetResearchColumns();
  // These five adapters keep the address of fOpen, so AttachPanes can change its contents in place
  // without telling them. The Scrapbook and What's New adapters are not given it.
  for (TReportAdapter* a : {static_cast<TReportAdapter*>(fBookmarks.get()), static_cast<TReportAdapter*>(fLinks.get()),
                            static_cast<TReportAdapter*>(fResources.get()), static_cast<TReportAdapter*>(fUrls.get()),
                            static_cast<TReportAdapter*>(fSnippets.get())})
    a->OpenProject = &fOpen;
  for (TCountedPane pane : {TCountedPane::ProjectBookmarks, TCountedPane::LinkSummary, TCountedPane::Resources,
                            TCountedPane::NavigationHistory, TCountedPane::Snippets, TCountedPane::Scrapbook})
    Adapter(pane)->OnChange = [this, pane](THubAdapter&, const void*) {
      GatherWhileDownloading(pane);
      CountChanged(pane);
    };
  // Must be read before GatherWhileDownloading first runs, since that may set the model's value to
  // 0. The bookmarks model's value then serves as the normal one for the six counted panes.
  fGatherRows = fBookmarks->Model().GatherRows;
}

bool TProjectPanes::Downloading(TCountedPane pane) const {
  // A missing list counts as not downloading. Link Summary shares the bookmarks list, so both
  // panes change state together; the Scrapbook's list is not part of fLists.
  auto running = [](const auto* list) { return list && !list->IsComplete(); };
  switch (pane) {
    case TCountedPane::ProjectBookmarks:
    case TCountedPane::LinkSummary: return running(fLists.Bookmarks);
    case TCountedPane::Resources: return running(fLists.Resources);
    case TCountedPane::NavigationHistory: return running(fLists.URLs);
    case TCountedPane::Snippets: return running(fLists.Snippets);
    case TCountedPane::Scrapbook: return false;
  }
  return false;
}

void TProjectPanes::GatherWhileDownloading(TCountedPane pane) {
  // While a project downloads its lists grow a chunk at a time: each chunk's
  // batch waits the gather interval even while the list is short, so the
  // view lays out and paints once for several chunks and the download is
  // not held back by a layout for each. Once complete, a change shows at once.
  Adapter(pane)->Model().GatherRows = Downloading(pane) ? 0 : fGatherRows;
}

TProjectPanes::~TProjectPanes() {
  OnCountChange = nullptr;  // the listener may already be half gone
  fSteps.clear();
  // The queued turn captures a bare this, so it is cancelled before the members go away.
  TTurnQueue::Gui().Cancel(this);
  AttachPanes(nullptr);
  AttachScrapbook(nullptr, nullptr);
}

void TProjectPanes::ResetPaneColumns() {
  fBookmarks->ResetColumns();
  fLinks->ResetColumns();
  fResources->ResetColumns();
  fUrls->ResetColumns();
  fSnippets->ResetColumns();
  fScrapbook->ResetColumns();
  fWhatsNew->ResetColumns();
}

bool TProjectPanes::Filled() const {
  // Steps are checked first because a pane whose step has not run yet can have an idle model and
  // would look finished. What's New is not in Adapters() and does not count here.
  if (!fSteps.empty()) return false;
  for (const TReportAdapter* a : Adapters())
    if (a->Model().Busy()) return false;
  return true;
}

void TProjectPanes::SetUsers(const TEnumUsers* users) {
  for (TReportAdapter* adapter : NamingAdapters()) adapter->Users = users;
  UsersChanged();
}

void TProjectPanes::UsersChanged() {
  for (TReportAdapter* adapter : NamingAdapters()) adapter->Model().Invalidate();
}

std::vector<TReportAdapter*> TProjectPanes::NamingAdapters() const {
  return {fBookmarks.get(), fLinks.get(),     fResources.get(), fUrls.get(),
          fSnippets.get(),  fScrapbook.get(), fWhatsNew.get()};
}

std::vector<const TReportAdapter*> TProjectPanes::Adapters() const {
  return {fBookmarks.get(), fLinks.get(), fResources.get(), fUrls.get(), fSnippets.get(), fScrapbook.get()};
}

void TProjectPanes::Slice(std::function<void()> step) {
  fSteps.push_back(std::move(step));
  TTurnQueue::Gui().Request(this, [this] { RunNextSlice(); });
}

void TProjectPanes::RunNextSlice() {
  // Slice asks for a turn with each step and this method asks again while steps remain, so a turn
  // must do no harm when none is left.
  if (fSteps.empty()) return;
  // The step is moved out and removed before it runs: if it leads to AttachPanes, which clears the
  // queue, the running function must not be destroyed with it.
  std::function<void()> step = std::move(fSteps.front());
  fSteps.pop_front();
  step();
  // The next one waits for a later turn, behind the slices this one asked
  // for (a large list's fill), so input and timers come between.
  if (!fSteps.empty()) TTurnQueue::Gui().Request(this, [this] { RunNextSlice(); });
}

void TProjectPanes::AttachPanes(const TProjectLists* lists) {
  fSteps.clear();  // an attach still queued is overtaken
  TTurnQueue::Gui().Cancel(this);
  // Set before any step runs, so Downloading already answers for the new lists and the loop below
  // gives the panes the right gather setting before their first fill.
  fLists = lists ? *lists : TProjectLists{};
  for (TCountedPane pane : {TCountedPane::ProjectBookmarks, TCountedPane::LinkSummary, TCountedPane::Resources,
                            TCountedPane::NavigationHistory, TCountedPane::Snippets})
    GatherWhileDownloading(pane);
  // Detaching happens at once, not in slices, so the five adapters have been given null when this
  // returns. With new lists, an adapter keeps its former data until its step runs; whoever frees
  // the former lists must therefore detach first.
  if (!lists) {
    fOpen = {};
    fBookmarks->SetData(nullptr, nullptr);
    fLinks->SetData(nullptr, nullptr);
    fResources->SetData(nullptr, nullptr);
    fUrls->SetData(nullptr);
    fSnippets->SetData(nullptr, nullptr);
    return;
  }
  // The steps copy this struct because they run after the call, when the caller's own may be gone.
  // Just the pointers are copied, so the lists themselves must live on until they are detached.
  const TProjectLists l = *lists;
  fOpen = {l.Bookmarks, l.Snippets, l.Resources, l.Categories};
  Slice([this, l] { fBookmarks->SetData(l.Bookmarks, l.Categories); });
  Slice([this, l] { fLinks->SetData(l.Bookmarks, l.Categories); });
  Slice([this, l] { fResources->SetData(l.Resources, l.Categories); });
  Slice([this, l] { fUrls->SetData(l.URLs); });
  Slice([this, l] { fSnippets->SetData(l.Snippets, l.Categories); });
}

void TProjectPanes::AttachScrapbook(const TEnumBookmarks* bookmarks, const TProjectCategories* categories) {
  fScrapbook->SetData(bookmarks, categories);
}

// Runs at once and apart from AttachPanes: detaching the other panes leaves these four pointers in
// place, so they need their own call with null.
void TProjectPanes::AttachWhatsNew(const TProjectLists* lists) {
  fWhatsNew->SetCategories(lists ? lists->Categories : nullptr);
  fWhatsNew->SetSnippets(lists ? lists->Snippets : nullptr);
  fWhatsNew->SetResources(lists ? lists->Resources : nullptr);
  fWhatsNew->SetBookmarks(lists ? lists->Bookmarks : nullptr);
}

TReportAdapter* TProjectPanes::Adapter(TCountedPane pane) const {
  switch (pane) {
    case TCountedPane::ProjectBookmarks: return fBookmarks.get();
    case TCountedPane::LinkSummary: return fLinks.get();
    case TCountedPane::Resources: return fResources.get();
    case TCountedPane::NavigationHistory: return fUrls.get();
    case TCountedPane::Snippets: return fSnippets.get();
    case TCountedPane::Scrapbook: return fScrapbook.get();
  }
  return nullptr;
}

QWidget* TProjectPanes::View(TCountedPane pane) const {
  const TReportAdapter* adapter = Adapter(pane);
  return adapter ? adapter->View() : nullptr;
}

int TProjectPanes::RowCount(TCountedPane pane) const {
  const TReportAdapter* adapter = Adapter(pane);
  return adapter ? static_cast<int>(adapter->Model().Enumerate().size()) : 0;
}

void TProjectPanes::CountChanged(TCountedPane pane) {
  if (!OnCountChange) return;
  // A pane already waiting is not queued twice: three changes before its model settles lead to one
  // call, with the row count found at the end.
  if (std::find(fCountWaiting.begin(), fCountWaiting.end(), pane) != fCountWaiting.end()) return;
  fCountWaiting.push_back(pane);
  Adapter(pane)->Model().WhenSettled([this, pane] {
    // Removed before the listener is called, so a change the listener itself causes can queue a
    // new report.
    fCountWaiting.erase(std::remove(fCountWaiting.begin(), fCountWaiting.end(), pane), fCountWaiting.end());
    // Tested again because the listener may have been cleared while the model was settling, as the
    // destructor does.
    if (OnCountChange) OnCountChange(pane, RowCount(pane));
  });
}
