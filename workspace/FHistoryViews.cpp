// The history window's views: making and freeing the six adapters, filling
// them, choosing the current view, switching view modes, progress, the
// arrows and the browser-tab filter.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>

#include "core/debug.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/TurnQueue.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryStatusBar.h"
#include "workspace/HistoryTours.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"
#include "workspace/UrlVLBProxy.h"

// ---- adapters

void THistoryForm::WireTree(THistoryTreeProxy& tree, bool folders) {
  // The tree gets a pointer to the client's own user table, not a copy, so the client must outlive
  // the adapter. All handlers go in before LoadViews can fill the tree, so a report from its first
  // fill already finds them.
  tree.Users = &fClient.Users;
  tree.OnSelect = [this](const TProxySender&, const TProxyRecord& record, void*) { ShowItemInfo(record); };
  if (folders) tree.OnFolderSelect = [this](const TProxySender&, int32_t count) { ShowFolderInfo(count); };
  tree.OnOpen = [this](const TProxySender& sender, const TProxyRecord& record, void* param) {
    fCommands->OpenItem(sender, record, param);
  };
  // The tree's address is the key ShowProgress keeps in fFilling, so the start and the end of a
  // fill must be reported through the same adapter. The captured reference holds because the
  // unique_ptr never moves the object it owns.
  tree.OnProgress = [this, &tree](const TProxySender&, int32_t stage, const std::string& text, int32_t value) {
    ShowProgress(&tree, stage, text, value);
  };
  tree.SetOnChange([this](const TProxySender&) { UpdateNavigation(); });
  tree.OnFindMatch = [this](const TProxySender& sender, const TProxyRecord& record, bool& found) {
    fCommands->MatchItem(sender, record, found);
  };
  tree.OnFindWrap = [this](IUnknown* adapter, bool& restart) { fCommands->ConfirmSearchRestart(adapter, restart); };
}

// Gives the bookmark, trail and history lists the handlers they share. Must run after the adapter
// is made and before LoadViews, or the first fill would report to nobody.
void THistoryForm::WireList(THistoryListProxy& list) {
  list.OnSelect = [this](const TProxySender&, const TProxyRecord& record, void*) { ShowItemInfo(record); };
  list.OnOpen = [this](const TProxySender& sender, const TProxyRecord& record, void* param) {
    fCommands->OpenItem(sender, record, param);
  };
  list.OnProgress = [this, &list](const TProxySender&, int32_t stage, const std::string& text, int32_t value) {
    ShowProgress(&list, stage, text, value);
  };
  list.SetOnChange([this](const TProxySender&) { UpdateNavigation(); });
  // The find cursor hands over raw rows: the list's own kind says what they are.
  const bool bookmarks = dynamic_cast<TBookmarkVLBProxy*>(&list) != nullptr;
  // The kind is worked out once, at wiring, and captured by value, so a long search does not
  // repeat the dynamic_cast for each row.
  list.SetOnFindMatch([this, &list, bookmarks](TListFind&, void* item, bool& found) {
    // Both arms cast the same untyped pointer. A list that held a third record type would need its
    // own arm, since a wrong cast reads the row with the wrong layout.
    const TProxyRecord record = bookmarks ? TProxyRecord(static_cast<const TEnumBookmark*>(item))
                                          : TProxyRecord(static_cast<const TEnumUrl*>(item));
    fCommands->MatchItem(list.Sender(), record, found);
  });
  // The void pointer must have started out as an IHistoryProxy pointer: a cast back from void does
  // not adjust the address between base classes.
  list.SetOnFindWrap([this](void* owner, bool& restart) {
    fCommands->ConfirmSearchRestart(static_cast<IHistoryProxy*>(owner), restart);
  });
}

// Lets go of the Contents pair. The plain pointers to the adapters are cleared before the adapters
// are destroyed, and fCurrent is touched only if it points at one of the two, so a current view on
// another tab survives.
void THistoryForm::FreeContentsAdapters() {
  if (fCurrent && (fCurrent == fContentsRef || fCurrent == static_cast<IHistoryProxy*>(fContentsTree.get()) ||
                   fCurrent == static_cast<IHistoryProxy*>(fContentsList.get())))
    fCurrent = nullptr;
  fContentsRef = nullptr;
  // The filled bits belong to the old adapters. Left set, they would make Fill skip the new ones,
  // which would then stay empty.
  fFilled &= ~(fillContentsTree | fillContentsList);
  // A turn requested earlier may still come. With these bits gone it has nothing of the Contents
  // left to fill.
  fWaiting &= ~(fillContentsTree | fillContentsList);
  fContentsTree.reset();
  fContentsList.reset();
}

// Clears fCurrent whatever it points at, even a Contents or Tours view, so the caller has to
// choose a current view afterwards. SetUrls does so on both of its paths.
void THistoryForm::FreeUrlAdapters() {
  fTrailRef = nullptr;
  fCurrent = nullptr;
  fFilled &= ~(fillHistoryList | fillTrailTree | fillTrailList);
  fWaiting &= ~(fillHistoryList | fillTrailTree | fillTrailList);
  fTrailTree.reset();
  fTrailList.reset();
  fHistoryList.reset();
}

void THistoryForm::FreeToursAdapter() {
  if (!fToursTree) return;
  if (fCurrent == static_cast<IHistoryProxy*>(fToursTree.get())) fCurrent = nullptr;
  // fTours is told while the old tree still exists, so it can drop its pointer before the reset
  // destroys the object.
  fTours->ToursAdapterChanged(nullptr);
  fToursTree.reset();
}

// Replaces the Contents tab's data. Null bookmarks only free the old pair: fContentsRef stays
// null, and Fillable then offers no Contents bits.
void THistoryForm::SetContents(const TEnumBookmarks2* bookmarks, const TEnumSnippets2* snippets,
                               const TProjectCategories2* categories, const TEnumResources2* resources) {
  // Adapters made but never filled go as well: nothing is kept on an old list.
  FreeContentsAdapters();
  // Only the pointers are kept here. Fill may read them on a later turn of the event loop, so the
  // lists have to stay alive until the next SetContents.
  fBookmarks = bookmarks;
  fSnippets = snippets;
  fCategories = categories;
  fResources = resources;
  // The tours' tips name their bookmarks' categories, which come with the contents.
  if (fToursTree) fToursTree->Categories = categories;
  if (bookmarks) {
    fContentsTree = std::make_unique<TItemsTVProxy>(tvBookmarks, nullptr);
    TItemsTVProxy& tree = *fContentsTree;
    tree.SetKind(pkContentsTree);
    WireTree(tree, true);
    tree.OnDeleteKey = [this](const TProxySender& sender, const TProxyRecord& record) {
      fCommands->DeleteItem(sender, record);
    };
    tree.Editor = &fClient.EditResources;
    tree.SetViewMode(vmByCategory);
    // Grouping, comparing and filtering are set before the data arrives, so the first fill already
    // builds the tree in its final order.
    tree.OnGetFolder = [this](const TProxyRecord& record, std::string& caption, int32_t& weight, int32_t& key) {
      ContentsGroupCaption(record, caption, weight, key);
    };
    tree.OnCompare = [this](const TProxyRecord& a, const TProxyRecord& b, int32_t& result) {
      ContentsCompare(a, b, result);
    };
    tree.OnFilter = [this](const TProxyRecord& record, bool& accept) { ContentsFilter(record, accept); };

    fContentsList = std::make_unique<TBookmarkVLBProxy>(vlbBookmarks);
    TBookmarkVLBProxy& list = *fContentsList;
    list.SetKind(pkBookmarkList);
    list.SetUsers(&fClient.Users);
    list.SetCategories(categories);
    WireList(list);
    list.OnDeleteKey = [this](const TProxySender& sender, const TEnumBookmark& bookmark) {
      fCommands->DeleteBookmarkKey(sender, bookmark);
    };
    // The bookmark's address becomes a TProxyRecord, so the list and the tree share one filter
    // rule.
    list.OnFilter = [this](const TEnumBookmark& bookmark, bool& accept) { ContentsFilter(&bookmark, accept); };

    fContentsRef = fContentsTree.get();
    // Sets the tree against the list inside the bookmarks panel. The panel this shows is
    // provisional: tabHistoryChange at the end chooses again by the selected tab.
    ShowViewPanels(fContentsRef);
    // A hidden window puts the work off. GoNext, GoPrevious and the hint getters call LoadViews
    // themselves, so the arrows work without the window being shown.
    if (isVisible()) LoadViews();
  }
  // The current view never stays on a freed adapter: choose it again.
  tabHistoryChange();
}

// One history list feeds three adapters: the trail's tree, the trail's list and the navigation
// history. They are made and freed together, which Fillable relies on.
void THistoryForm::SetUrls(const TEnumURLS2* urls) {
  FreeUrlAdapters();
  fUrls = urls;
  fCommands->UrlsProjectChanged(UrlsProjectId());
  // FreeUrlAdapters has cleared fCurrent, so the selected tab must choose its view again even when
  // there is no new history.
  if (!urls) {
    tabHistoryChange();
    return;
  }
  fTrailTree = std::make_unique<TUrlTVProxy>(tvNavTrail, nullptr);
  TUrlTVProxy& tree = *fTrailTree;
  tree.SetKind(pkUrlTree);
  WireTree(tree, true);
  tree.OnCompare = [this](const TEnumUrl& a, const TEnumUrl& b, int32_t& result) { TrailCompare(a, b, result); };
  tree.OnFilter = [this](const TEnumUrl& entry, bool& accept) { TrailFilter(entry, accept); };
  tree.SetOnGetFolder([this](const TEnumUrl& entry, std::string& caption, int32_t& key) {
    TrailGroupCaption(entry, caption, key);
  });
  tree.SetViewMode(vmBySite);

  fTrailList = std::make_unique<TUrlVLBProxy>(vlbNavTrail);
  fTrailList->SetKind(pkTrailList);
  fTrailList->SetUsers(&fClient.Users);
  WireList(*fTrailList);

  fHistoryList = std::make_unique<TUrlVLBProxy>(vlbNavHistory);
  fHistoryList->SetKind(pkHistoryList);
  fHistoryList->SetUsers(&fClient.Users);
  // The new list takes over the combo box's present choice, so changing the project keeps the tab
  // filter. Index 0 is passed as -1, index 3 as 3.
  fHistoryList->SetTabFilter(cboTab->currentIndex() > 0 ? cboTab->currentIndex() : -1);
  WireList(*fHistoryList);

  fTrailRef = fTrailTree.get();
  // Until the next tab change the arrows walk the navigation history.
  fCurrent = fHistoryList.get();
  if (isVisible()) LoadViews();
  UpdateNavigation();
  fCommands->ViewChanged();
}

void THistoryForm::SetTours(const TEnumTours2* tours) {
  FreeToursAdapter();
  fToursList = tours;
  if (tours) {
    fToursTree = std::make_unique<TToursTVProxy>(tvTours, nullptr);
    TToursTVProxy& tree = *fToursTree;
    tree.SetKind(pkToursTree);
    tree.Users = &fClient.Users;
    tree.Editor = &fClient.EditResources;
    // May still be null if the tours arrive before the contents. SetContents sets the pointer
    // again when the categories come.
    tree.Categories = fCategories;
    // The tours go in at once instead of through Fill, so this tree has no fill bit. The handlers
    // are attached afterwards, and nothing reported during this call reaches them.
    tree.SetTours(tours);
    tree.OnOpen = [this](const TProxySender& sender, const TProxyRecord& record, void* param) {
      fTours->OpenTourSite(sender, record, param);
    };
    tree.OnSelect = [this](const TProxySender& sender, const TProxyRecord& record, void*) {
      fTours->SelectTourSite(sender, record);
    };
    tree.OnDeleteKey = [this](const TProxySender& sender, const TProxyRecord& record) {
      fTours->DeleteKey(sender, record);
    };
    tree.OnFolderSelect = [this](const TProxySender& sender, int32_t count) { fTours->ShowTourInfo(sender, count); };
    tree.OnFindMatch = [this](const TProxySender& sender, const TProxyRecord& record, bool& found) {
      fCommands->MatchItem(sender, record, found);
    };
    tree.OnFindWrap = [this](IUnknown* adapter, bool& restart) { fCommands->ConfirmSearchRestart(adapter, restart); };
    tree.SetOnChange([this](const TProxySender&) { UpdateNavigation(); });
    fTours->ToursAdapterChanged(&tree);
  }
  tabHistoryChange();
}

// ---- filling

uint8_t THistoryForm::FillsOfTab(int32_t tab) const {
  // A tab with two views asks for both, so a later switch between tree and list finds the other
  // one filled. The Tours tab falls to the default, as SetTours fills its tree directly.
  switch (tab) {
    case tabContents:
      return fillContentsTree | fillContentsList;
    case tabNavHistory:
      return fillHistoryList;
    case tabNavTrail:
      return fillTrailTree | fillTrailList;
    default:
      return 0;
  }
}

uint8_t THistoryForm::FillOf(IHistoryProxy* view) const {
  // Needed because adapters may be unmade: a null view would equal the first null adapter below
  // and get that adapter's bit.
  if (!view) return 0;
  if (view == static_cast<IHistoryProxy*>(fContentsTree.get())) return fillContentsTree;
  if (view == static_cast<IHistoryProxy*>(fContentsList.get())) return fillContentsList;
  if (view == static_cast<IHistoryProxy*>(fHistoryList.get())) return fillHistoryList;
  if (view == static_cast<IHistoryProxy*>(fTrailTree.get())) return fillTrailTree;
  if (view == static_cast<IHistoryProxy*>(fTrailList.get())) return fillTrailList;
  return 0;
}

// The Contents views wait for the categories (the tree's folders are named
// after them), the navigation views for the history itself.
uint8_t THistoryForm::Fillable() const {
  uint8_t fills = 0;
  if (fContentsTree && fCategories) fills |= fillContentsTree | fillContentsList;
  // The trail tree answers for all three adapters, since SetUrls makes them together and
  // FreeUrlAdapters frees them together.
  if (fTrailTree) fills |= fillHistoryList | fillTrailTree | fillTrailList;
  return fills;
}

void THistoryForm::Fill(uint8_t fills) {
  // Drops what is already filled and what has no adapter or data yet, so the calls below can use
  // the pointers unchecked. Asked for tree and list when the tree is done, it leaves the list
  // alone.
  fills &= Fillable() & ~fFilled;
  fWaiting &= ~fills;
  // Marked before the fill: what the fill reports never starts it again.
  fFilled |= fills;
  if (fills & fillContentsTree) fContentsTree->SetData(fBookmarks, fSnippets, fCategories, fResources);
  if (fills & fillContentsList) fContentsList->SetBookmarks(fBookmarks);
  if (fills & fillHistoryList) fHistoryList->SetUrls(fUrls);
  if (fills & fillTrailTree) fTrailTree->SetUrls(fUrls);
  if (fills & fillTrailList) fTrailList->SetUrls(fUrls);
}

// The tab and fCurrent can differ: after SetUrls the history list is current even while the
// Contents tab is shown. Both Contents bits and the history bit are then filled here, as far as
// they are waiting.
void THistoryForm::FillCurrent() { Fill(fWaiting & (FillsOfTab(TabIndex()) | FillOf(fCurrent))); }

// The shown tab and the view the request acts on fill now; the hidden tabs'
// adapters each on a turn of their own, so a long history never holds the
// event loop for all of them at once.
void THistoryForm::LoadViews() {
  // When everything is filled this adds no bits, so callers may call LoadViews before each action
  // at little cost.
  fWaiting |= Fillable() & ~fFilled;
  FillCurrent();
  if (fWaiting) TTurnQueue::Gui().Request(&fWaiting, [this] { FillNextWaiting(); });
}

void THistoryForm::FillNextWaiting() {
  // Keeps the lowest set bit. With fWaiting at 20 (binary 00010100) the negated byte is 236
  // (11101100), and the two share only 4 (00000100). Zero stays zero, so a late turn with nothing
  // waiting is harmless.
  const uint8_t next = fWaiting & static_cast<uint8_t>(-fWaiting);  // the first in fill order
  // Cleared here and not left to Fill, which keeps the waiting bit of an adapter it cannot fill.
  // Such a bit would otherwise request a new turn without end.
  fWaiting &= ~next;
  Fill(next);
  if (fWaiting) TTurnQueue::Gui().Request(&fWaiting, [this] { FillNextWaiting(); });
}

// ---- the current view

void THistoryForm::ShowViewPanels(IHistoryProxy* view) {
  const int32_t kind = KindOf(view);
  // With no known kind the panels stay as they are.
  if (kind < 0) return;
  panelBookmarks->setVisible(kind == pkBookmarkList || kind == pkContentsTree);
  panelNavHistory->setVisible(kind == pkHistoryList);
  panelNavTrail->setVisible(kind == pkUrlTree || kind == pkTrailList);
  pnlTours->setVisible(kind == pkToursTree);
  // The tree and list of a panel are switched only when that panel is the one shown, so another
  // tab's choice is not disturbed.
  if (kind == pkUrlTree || kind == pkTrailList) {
    tvNavTrail->setVisible(kind == pkUrlTree);
    vlbNavTrail->setVisible(kind == pkTrailList);
  }
  if (kind == pkContentsTree || kind == pkBookmarkList) {
    tvBookmarks->setVisible(kind == pkContentsTree);
    vlbBookmarks->setVisible(kind == pkBookmarkList);
  }
}

// fContentsRef and fTrailRef remember which of two views was last in use, so coming back to a tab
// brings back that view. The answer is null while the tab's adapters are not made.
IHistoryProxy* THistoryForm::ViewOfTab(int32_t tab) const {
  switch (tab) {
    case tabContents:
      return fContentsRef;
    case tabNavHistory:
      return fHistoryList.get();
    case tabNavTrail:
      return fTrailRef;
    case tabTours:
      return fToursTree.get();
    default:
      return nullptr;
  }
}

void THistoryForm::tabHistoryChange() {
  fCurrent = ViewOfTab(TabIndex());
  // Fills only bits that LoadViews has marked as waiting, so a tab change before the first
  // LoadViews loads nothing. It runs before the selection is read below.
  FillCurrent();
  ShowViewPanels(fCurrent);
  const bool history = TabIndex() == tabNavHistory;
  lblTab->setVisible(history);
  cboTab->setVisible(history);
  // Cleared first: if the new view has no selected item, the details of the old view's item must
  // not stay.
  ClearItemInfo();
  UpdateNavigation();
  if (fCurrent) {
    const TProxyRecord record = SelectedRecord(fCurrent);
    if (record.TourSite())
      fTours->SelectTourSite(fToursTree->Sender(), record);
    else if (!record.Empty())
      ShowItemInfo(record);
  }
  fCommands->ViewChanged();
}

TProxyRecord THistoryForm::SelectedRecord(IHistoryProxy* view) {
  if (!view) return {};
  int32_t kind = kSelectedNone;
  const void* item = view->GetSelectedItem(kind);
  // A selection that is not a single item, or none at all, gives an empty record, which callers
  // test with Empty().
  if (kind != kSelectedItem || !item) return {};
  switch (KindOf(view)) {
    case pkContentsTree:
      // The tree mixes several record types, so it is asked for the typed record. The lists and
      // the trail tree hold one type each, and there the raw pointer can be cast by kind.
      return static_cast<TItemsTVProxy*>(view)->GetSelectedRecord();
    case pkToursTree:
      return TItemTree::RecordOf(static_cast<TToursTVProxy*>(view)->Nodes().Selected());
    case pkBookmarkList:
      return static_cast<const TEnumBookmark*>(item);
    case pkUrlTree:
    case pkTrailList:
    case pkHistoryList:
      return static_cast<const TEnumUrl*>(item);
    default:
      return {};
  }
}

void THistoryForm::SwitchTabView(int32_t tab, int32_t viewMode) {
  THistoryTreeProxy* tree = nullptr;
  THistoryListProxy* list = nullptr;
  IHistoryProxy** reference = nullptr;
  if (tab == tabContents) {
    tree = fContentsTree.get();
    list = fContentsList.get();
    reference = &fContentsRef;
  } else if (tab == tabNavTrail) {
    tree = fTrailTree.get();
    list = fTrailList.get();
    reference = &fTrailRef;
  }
  // Other tabs leave the reference null and return here, as does a tab whose adapters are not
  // made.
  if (!reference || !tree || !list) return;
  IHistoryProxy* taking = nullptr;
  if (viewMode == vmByCategory || viewMode == vmBySite || viewMode == vmByDate)
    taking = tree;
  else if (viewMode == vmByVisit)
    taking = list;
  if (!taking) return;
  // The settings travel with the switch, so tree and list look alike.
  if (*reference && *reference != taking) taking->AssignSettings(*reference);
  // Going from site to date stays on the same tree: no settings are copied and only the grouping
  // changes. The list has a single mode and needs no call.
  if (taking == static_cast<IHistoryProxy*>(tree)) tree->SetViewMode(viewMode);
  *reference = taking;
}

void THistoryForm::SetHistoryView(int32_t viewMode, int32_t tabIndex) {
  if (TraceOn) DSA("THistoryForm.SetHistoryView(aView=%d, aTabIndex=%d)", viewMode, tabIndex);
  if (!fCurrent || viewMode == fCurrent->GetViewMode()) return;
  ClearItemInfo();
  // Only the Contents and Trail tabs hold a tree and a list to switch between.
  if (tabIndex == tabContents || tabIndex == tabNavTrail) SwitchTabView(tabIndex, viewMode);
  // An index outside the tabs keeps the current view. For a valid one the view is looked up again,
  // because SwitchTabView may just have changed the reference.
  if (tabIndex >= 0 && tabIndex < kTabCount) fCurrent = ViewOfTab(tabIndex);
  FillCurrent();
  ShowViewPanels(fCurrent);
  UpdateNavigation();
  fCommands->ViewChanged();
}

void THistoryForm::SetContentsRatingMode(int32_t mode) {
  if (mode == fContentsRating) return;
  fContentsRating = mode;
  // Only the view in use is told. SwitchTabView hands its settings on when the other view takes
  // over.
  if (fContentsRef) fContentsRef->SetRatingMode(mode);
}

void THistoryForm::SetUrlRatingMode(int32_t mode) {
  if (mode == fUrlRating) return;
  fUrlRating = mode;
  if (fTrailRef) fTrailRef->SetRatingMode(mode);
}

// ---- navigation

void THistoryForm::GoNext() {
  // The arrows can be used before the window was ever shown, when the current adapter may still be
  // empty, so the fill comes first.
  LoadViews();
  btnArrowDnClick();
}

void THistoryForm::GoPrevious() {
  LoadViews();
  btnArrowUpClick();
}

void THistoryForm::GetNextHint(std::string& text) {
  LoadViews();
  // With no current view the caller's text is left unchanged.
  if (fCurrent) fCurrent->GetNextHint(text);
}

void THistoryForm::GetPreviousHint(std::string& text) {
  LoadViews();
  if (fCurrent) fCurrent->GetPreviousHint(text);
}

void THistoryForm::btnArrowUpClick() {
  if (TraceOn) DS("THistoryForm.btnArrowUpClick");
  if (fCurrent) fCurrent->GoPrevious();
}

void THistoryForm::btnArrowDnClick() {
  if (TraceOn) DS("THistoryForm.btnArrowDnClick");
  if (fCurrent) fCurrent->GoNext();
}

// "All" shows every browser tab; "1" to "10" the tab of that number.
void THistoryForm::cboTabChange(int index) {
  if (fHistoryList) fHistoryList->SetTabFilter(index > 0 ? index : -1);
}

// ---- progress of long fills

void THistoryForm::ShowProgress(const void* view, int32_t stage, const std::string& text, int32_t value) {
  switch (stage) {
    case kProgressStart:
      // Only the first of overlapping fills sets the cursor and saves the status text. If A
      // starts, then B, B is just added; A's end leaves B in the set, and B's end restores both.
      if (fFilling.empty()) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        fSavedStatus = StatusText(0);
      }
      fFilling.insert(view);
      SetStatusText(0, text);
      // Lays the bar over the status bar to the right of its first panel. A 600 pixel bar with a
      // 200 pixel panel leaves 400, and a panel wider than the bar still leaves 1.
      pbFolderLoad->setGeometry(statusBarHistory->PanelWidth(0), 0,
                                std::max(1, statusBarHistory->width() - statusBarHistory->PanelWidth(0)),
                                statusBarHistory->contentsRect().height());
      pbFolderLoad->setValue(0);
      pbFolderLoad->show();
      pbFolderLoad->raise();
      break;
    case kProgressStep:
      // Lists report every few rows: only a step the bar shows repaints.
      if (std::clamp(value, 0, 100) == pbFolderLoad->value()) break;
      pbFolderLoad->setValue(std::clamp(value, 0, 100));
      // Only the status bar shows the step (the views wait in their update
      // bracket): the whole window repainted at every step would cost more
      // than the fill. A large fill gives the loop a turn between its
      // slices, where the bar is painted; painting it here would lengthen
      // the slice.
      if (isVisible()) statusBarHistory->update();
      break;
    case kProgressEnd:
      // Ends without a start (a stop of a view that was not filling) change nothing.
      if (fFilling.erase(view) == 0) break;
      if (!fFilling.empty()) break;
      // Qt stacks override cursors, so this single restore must pair with the single set made by
      // the first start.
      QApplication::restoreOverrideCursor();
      SetStatusText(0, fSavedStatus);
      pbFolderLoad->hide();
      break;
    default:
      break;
  }
}
