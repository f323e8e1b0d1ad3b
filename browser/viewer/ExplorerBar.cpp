/*
 * Builds a panel with three trees, one per tab: the computer's folders, the project's records and
 * the scrapbook's. The constructor makes empty widgets; Show then asks the ports for the record
 * lists and gives each branch an adapter that fills it. Double clicks, menus, keys and drops go
 * out through the ports, which may be unset and are tested before use, while selections in the
 * project tree go to the sheet. Adapters, drag sources and drop targets hang on the trees, so they
 * must be freed before the panel that owns the trees.
 */
#include "browser/viewer/ExplorerBar.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <utility>

#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerTreeDelegate.h"
#include "core/debug.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/ProjectCategories.h"
#include "ui/controls/CPanelBar.h"
#include "ui/controls/HoverRect.h"
#include "ui/controls/ShellTreeModel.h"
#include "ui/forms/HelpContexts.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/BookmarkTVProxy.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemTree.h"
#include "workspace/ItemTreeProxies.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/TreeDropAdapters.h"
#include "workspace/UrlTVProxy.h"

namespace explorerbar {

constexpr int32_t kUnknownCategory = 1;
// The bar fills its trees beside a page the user may be reading: in short
// turns, so that showing it never holds the window. The bookmark and the
// history branch attach in the turn that shows the bar: their first slices
// come in turns of their own.
constexpr TFillSlicing kBarSlicing{100, 4, true};
constexpr uint8_t kBookmarkShownFlag = 0x01, kBookmarkHiddenFlag = 0x40;

// A category folder: its name, else "Unknown" (category 1).
void CategoryFolder(const TProjectCategories* categories, int32_t categoryId, std::string& name, int32_t& key) {
  // Records whose category is missing share one folder, whatever their ids: with no category list,
  // ids 5 and 9 both come out as "Unknown" with key 1.
  const TProjectCategoryRec* category = categories ? categories->FindById(categoryId) : nullptr;
  if (category) {
    name = category->Name;
    key = categoryId;
  } else {
    name = "Unknown";
    key = kUnknownCategory;
  }
}

// Compares instead of subtracting, because a difference turned into an integer loses fractions:
// 0.2 against 0.5 gives -1 here, where the truncated difference would be 0.
int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

// A tree of records: read-only, single selection, drawn by the bar's delegate, hidden until its tab shows.
void ConfigureTree(QTreeWidget& tree) {
  tree.setObjectName(QString::asprintf("TVShell%p", static_cast<void*>(&tree)));
  tree.setHeaderHidden(true);
  tree.setRootIsDecorated(true);
  tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree.setItemsExpandable(true);
  // A double click opens the record (see TreeDblClick), so it must not fold or unfold the node as
  // well.
  tree.setExpandsOnDoubleClick(false);
  tree.setSelectionMode(QAbstractItemView::SingleSelection);
  tree.setFrameShape(QFrame::NoFrame);
  // The view does not take ownership of its delegate; as a child of the tree it is freed with it.
  tree.setItemDelegate(new TExplorerTreeDelegate(&tree));
  tree.hide();
}

}  // namespace explorerbar

TExplorerBar::TExplorerBar(TDocumentsSheet& sheet, TExplorerBarPorts& ports, THooks& hub)
    : fSheet(sheet), fPorts(ports), fHub(hub) {
  // The panel bar: hidden until shown, at the left of the pages.
  fBar = new TPanelBar(&sheet);
  fBar->hide();
  fBar->setObjectName(QString::asprintf("TPanelBar%p", static_cast<void*>(fBar)));
  fBar->SetAlign(TPanelBar::alLeft);
  SetWidgetHelpContext(*fBar, kHelpExplorerBar);
  fBar->resize(220, sheet.height());
  fBar->SetTabs({"Explorer", "Project", "My Scrapbook"});
  fBar->setStatusTip(QString::fromUtf8(TDocumentsSheet::kStatusText));
  fBar->OnTabChange = [this](TPanelBar&) { TabChanged(); };
  // Closing the bar frees it, with this: after the click's handling.
  fBar->OnClose = [this](TPanelBar&) {
    // The call is queued on the sheet and captures the sheet, not this bar: the bar may be gone by
    // the time it runs, and Qt drops the call if the sheet is destroyed first.
    QMetaObject::invokeMethod(&fSheet, [sheet = &fSheet] { sheet->SetShellTree(false); }, Qt::QueuedConnection);
  };
  fBar->installEventFilter(this);

  // The Explorer tree: the places of this computer, listed lazily.
  fShellModel = std::make_unique<TShellTreeModel>(ports.FavoritesFolder ? ports.FavoritesFolder() : std::string());
  fShellTree = new QTreeView(fBar);
  fShellTree->setObjectName(QString::asprintf("TVShell%p", static_cast<void*>(fShellTree)));
  fShellTree->setHeaderHidden(true);
  fShellTree->setRootIsDecorated(true);
  fShellTree->setExpandsOnDoubleClick(false);
  fShellTree->setFrameShape(QFrame::NoFrame);
  // The view does not own the model. The bar holds it, and the destructor takes it off the view
  // before freeing it.
  fShellTree->setModel(fShellModel.get());
  fShellTree->hide();
  connect(fShellTree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { ShellDblClick(index); });
  // A drag resting over a folder of the Explorer tree opens it; nothing is dropped there.
  fShellHover = std::make_unique<THoverRect>();
  fShellHover->OnHover = [this](THoverRect&, QPoint point) {
    const QModelIndex index = fShellTree->indexAt(point);
    if (index.isValid()) fShellTree->expand(index);
  };
  // Without this Qt would deliver no drag events to the viewport, and the filter could not follow
  // the drag.
  fShellTree->viewport()->setAcceptDrops(true);
  fShellViewport = fShellTree->viewport();
  fShellViewport->installEventFilter(this);

  // The project and scrapbook trees.
  fProjectTree = new QTreeWidget(fBar);
  explorerbar::ConfigureTree(*fProjectTree);
  fScrapbookTree = new QTreeWidget(fBar);
  explorerbar::ConfigureTree(*fScrapbookTree);
  fProjectViewport = fProjectTree->viewport();
  fScrapbookViewport = fScrapbookTree->viewport();
  // Both objects are watched because they receive different events: the viewport gets mouse
  // presses and tip requests, the tree itself gets the keys.
  for (QTreeWidget* tree : {fProjectTree, fScrapbookTree}) {
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this, tree](QTreeWidgetItem* node, int) { TreeDblClick(*tree, node); });
  }
  // The scrapbook tree has no such connection: its selection is not announced, but can be asked
  // for through SelectedScrapbookBookmark.
  connect(fProjectTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ProjectChange(current); });
}

TExplorerBar::~TExplorerBar() {
  // Adapters first (they detach from their lists and leave the trees),
  // then what serves the trees, then the bar with the trees.
  fScrapbookBookmarks.reset();
  fScrapbookSnippets.reset();
  fScrapbookResources.reset();
  fProjectBookmarks.reset();
  fNavHistory.reset();
  fProjectResources.reset();
  fTours.reset();
  fProjectSnippets.reset();
  fProjectSource.reset();
  fScrapbookSource.reset();
  fProjectTarget.reset();
  fScrapbookTarget.reset();
  // Comes after the scrapbook's adapters are gone, as they were fed from the lists being released.
  // A project id of 0 means there is no scrapbook to give back.
  if (fScrapbook.ProjectId != 0 && fPorts.ReleaseScrapbook) fPorts.ReleaseScrapbook();
  fShellHover.reset();
  fShellTree->setModel(nullptr);
  // Deletes the three trees too, being children of the panel. The shell model goes afterwards,
  // when no view can ask it for anything.
  delete fBar;
  fShellModel.reset();
}

// Runs once for a bar: the build methods append branches and do not clear earlier ones. The
// project and scrapbook trees are filled here, while the Explorer tree waits until its tab is
// first chosen.
void TExplorerBar::Show() {
  fBar->show();
  if (TBrowserTabSheet* tab = fSheet.GetBrowserTab()) tab->update();
  fShellFilled = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fBar->SetActiveTabIndex(tabProject);
  BuildProjectTree();
  BuildScrapbookTree();
  QApplication::restoreOverrideCursor();
  Arrange();
}

// ---- building the trees --------------------------------------------------------

QTreeWidgetItem* TExplorerBar::AddBranch(QTreeWidget& tree, const char* caption, int kind) {
  // The new root goes to the end of the tree, so the order of these calls is the order of the
  // branches. The root is also noted with its kind, which is how BranchOf and MenuKind later tell
  // the branches apart.
  auto* root = new QTreeWidgetItem(&tree, {QString::fromUtf8(caption)});
  (&tree == fProjectTree ? fProjectBranches : fScrapbookBranches).push_back({root, kind});
  return root;
}

void TExplorerBar::WireDropTarget(TExplorerTVTarget& target) {
  // The callbacks hold this bar, and one of them the target itself, so a target must not outlive
  // the bar or move. The bar keeps each one by unique_ptr, which gives it a fixed address.
  target.OnDropUrl = [this](TExplorerTVTarget&, const std::string& url, const std::string& title, int32_t project,
                            int32_t key) {
    if (fPorts.AddBookmark) fPorts.AddBookmark(url, title, project, key);
  };
  target.OnDropFiles = [this](TExplorerTVTarget&, const std::vector<std::string>& files, int32_t project,
                              int32_t key) {
    if (fPorts.UploadFiles) fPorts.UploadFiles(files, project, key);
  };
  target.OnDropResourceUrl = [this](TExplorerTVTarget&, const std::string& url, int32_t project, int32_t key) {
    // The port takes the key before the project, the reverse of the order in which they arrive.
    // Both are int32_t, so the compiler would not notice a swap; the mail drop below does the
    // same, while AddBookmark and UploadFiles take the project first.
    if (fPorts.DropUrl) fPorts.DropUrl(url, key, project);
  };
  target.OnDropMail = [this](TExplorerTVTarget&, const std::string& name, std::istream& message, int32_t project,
                             int32_t key) {
    if (fPorts.DropStream) fPorts.DropStream(name, key, project, message);
  };
  target.OnDropClip = [this](TExplorerTVTarget&, const TDropClip& clip) {
    if (fPorts.SnippetDrop) fPorts.SnippetDrop(clip);
  };
  // What is dragged off the program's snippet page is not taken here.
  target.IsSnippetPageDrag = [this, &target] {
    // Both conditions must hold: a drag from another program is taken even while the snippet page
    // shows, and so is a drag from this program while another page shows.
    return target.DragFromThisProgram() && fPorts.ShowsSnippetPage && fPorts.ShowsSnippetPage(fSheet.GetBrowserTab());
  };
}

std::unique_ptr<TExplorerTVSource> TExplorerBar::NewDragSource(QTreeWidget& tree, int32_t projectId) {
  auto source = std::make_unique<TExplorerTVSource>(&tree);
  // The id is fixed when the source is made, so the lists that carry it must have been fetched
  // before.
  source->Project = projectId;
  source->LocalCopyPath = [this](int32_t project, const TEnumResource& resource) {
    return fPorts.LocalCopyPath ? fPorts.LocalCopyPath(project, resource) : std::string();
  };
  source->DownloadResource = [this](int32_t project, const TEnumResource& resource) {
    if (fPorts.DownloadResource) fPorts.DownloadResource(project, resource);
  };
  return source;
}

// ---- the branches, alike in both trees ----------------------------------------------

std::unique_ptr<TBookmarkTVProxy> TExplorerBar::BookmarkBranch(QTreeWidget& tree, const TExplorerLists& lists) {
  // Kind, slicing, filter and folder handler are set before the list is handed over, so that they
  // are in force when the adapter starts to file records. The handler keeps the plain category
  // pointer, so the categories must live as long as the adapter.
  auto proxy = std::make_unique<TBookmarkTVProxy>(&tree, AddBranch(tree, "Bookmarks", pkBookmarkTree), &fHub);
  proxy->SetKind(pkBookmarkTree);
  proxy->Slicing = explorerbar::kBarSlicing;
  // Bookmarks proper, not those marked for deletion.
  proxy->OnFilter = [](const TEnumBookmark& bookmark, bool& accept) {
    // Status 0x01 is listed; 0x41 has both bits and is left out, and so is 0x00.
    accept = (bookmark.Status & explorerbar::kBookmarkShownFlag) && !(bookmark.Status & explorerbar::kBookmarkHiddenFlag);
  };
  const TProjectCategories* categories = lists.Categories;
  proxy->OnGetFolder = [categories](const TEnumBookmark& bookmark, std::string& name, int32_t&, int32_t& key) {
    explorerbar::CategoryFolder(categories, bookmark.CategoryId, name, key);
  };
  proxy->SetBookmarks(lists.Bookmarks, categories);
  return proxy;
}

std::unique_ptr<TSnippetTVProxy> TExplorerBar::SnippetBranch(QTreeWidget& tree, const TExplorerLists& lists) {
  auto proxy = std::make_unique<TSnippetTVProxy>(&tree, AddBranch(tree, "Snippets", pkSnippetTree), &fHub);
  proxy->SetKind(pkSnippetTree);
  proxy->OnCompare = [](const TEnumSnippet& placed, const TEnumSnippet& existing, int32_t& result) {
    // Oldest first, ties by descending id: a negative answer places after.
    const int byTime = explorerbar::Sign(existing.Created, placed.Created);
    // Never 0, so the order does not depend on the order of arrival. A snippet created at 10
    // against one at 5 gives -1 and goes after it; at equal times id 3 against id 7 also gives -1,
    // which puts 7 first.
    result = byTime != 0 ? byTime : (placed.Id < existing.Id ? -1 : 1);
  };
  const TProjectCategories* categories = lists.Categories;
  proxy->SetOnGetFolder([categories](const TEnumSnippet& snippet, std::string& name, int32_t& key) {
    explorerbar::CategoryFolder(categories, snippet.CategoryId, name, key);
  });
  proxy->SetSnippets(lists.Snippets, categories);
  return proxy;
}

// Appended after the branches already there.
std::unique_ptr<TResourceTVProxy> TExplorerBar::ResourceBranch(QTreeWidget& tree, const TExplorerLists& lists) {
  auto proxy = std::make_unique<TResourceTVProxy>(&tree, AddBranch(tree, "Resource Files", pkResourceTree), &fHub);
  proxy->SetKind(pkResourceTree);
  proxy->Editor = fPorts.ResourceEditor ? fPorts.ResourceEditor() : nullptr;
  proxy->OnCompare = [](const TEnumResource& placed, const TEnumResource& existing, int32_t& result) {
    // Newest first, ties by ascending id.
    const int byTime = explorerbar::Sign(placed.Modified, existing.Modified);
    // The operands are the other way round than for snippets: modified at 20 against 10 gives 1
    // and goes before. At equal times id 7 against id 3 gives -1 and goes after.
    result = byTime != 0 ? byTime : (placed.Id > existing.Id ? -1 : 1);
  };
  const TProjectCategories* categories = lists.Categories;
  proxy->SetOnGetFolder([categories](const TEnumResource& resource, std::string& name, int32_t& key) {
    explorerbar::CategoryFolder(categories, resource.CategoryId, name, key);
  });
  proxy->SetResources(lists.Resources, categories);
  return proxy;
}

std::unique_ptr<TUrlTVProxy> TExplorerBar::NavigationBranch(QTreeWidget& tree, const TExplorerLists& lists) {
  auto proxy = std::make_unique<TUrlTVProxy>(&tree, AddBranch(tree, "Nav. History", pkUrlTree), &fHub);
  proxy->SetKind(pkUrlTree);
  proxy->Slicing = explorerbar::kBarSlicing;
  TUrlTVProxy* nav = proxy.get();
  // This handler receives the existing entry first, unlike those of the snippets and resources.
  // The sort mode is read at each comparison, so a changed mode needs no new handler; the plain
  // pointer is good because the adapter owns the handler.
  proxy->OnCompare = [nav](const TEnumUrl& existing, const TEnumUrl& placed, int32_t& result) {
    switch (nav->GetSortMode()) {
      // Dates swap the operands: a placed entry of time 20 against an existing one of 10 gives 1,
      // whereas a larger placed title or rating gives a negative number.
      case smDate: result = explorerbar::Sign(placed.Time, existing.Time); break;
      case smName:
        result = QString::fromStdString(existing.Title).compare(QString::fromStdString(placed.Title), Qt::CaseInsensitive);
        break;
      case smRating: {
        const int32_t mode = nav->GetRatingMode();
        result = explorerbar::Sign(UrlRating(existing, mode), UrlRating(placed, mode));
        break;
      }
      default: result = 0; break;
    }
  };
  proxy->SetOnGetFolder([](const TEnumUrl& entry, std::string& name, int32_t& key) { WeekFolderName(entry.Time, key, name); });
  proxy->SetUrls(lists.Urls);
  return proxy;
}

void TExplorerBar::BuildProjectTree() {
  QTreeWidget& tree = *fProjectTree;
  // Painting is held back while the branches are added, and must be switched on again at the end
  // or the tree stays blank.
  tree.setUpdatesEnabled(false);
  fProjectTarget = std::make_unique<TExplorerTVTarget>(&tree);
  WireDropTarget(*fProjectTarget);
  // Kept in a member, since the resource branch may be built from it much later and opening a
  // resource needs its project id.
  fProject = fPorts.ProjectLists ? fPorts.ProjectLists() : TExplorerLists{};
  fProjectSource = NewDragSource(tree, fProject.ProjectId);
  fProjectBookmarks = BookmarkBranch(tree, fProject);
  fNavHistory = NavigationBranch(tree, fProject);
  // The place of this branch depends on when it is made: here it falls between the history and the
  // snippets, but when FeaturesChanged adds it later it comes after the tours.
  if (fPorts.HasVisibleResources && fPorts.HasVisibleResources()) AddProjectResources();
  fProjectSnippets = SnippetBranch(tree, fProject);
  fTours = std::make_unique<TToursTVProxy>(&tree, AddBranch(tree, "Tours", pkToursTree), &fHub);
  fTours->SetKind(pkToursTree);
  fTours->Editor = fPorts.ResourceEditor ? fPorts.ResourceEditor() : nullptr;
  fTours->Categories = fProject.Categories;
  fTours->SetTours(fProject.Tours);
  tree.setUpdatesEnabled(true);
}

void TExplorerBar::AddProjectResources() {
  // The test lets this be called at each feature change without adding a second branch.
  if (!fProjectResources) fProjectResources = ResourceBranch(*fProjectTree, fProject);
}

void TExplorerBar::BuildScrapbookTree() {
  QTreeWidget& tree = *fScrapbookTree;
  tree.setUpdatesEnabled(false);
  fScrapbookTarget = std::make_unique<TExplorerTVTarget>(&tree);
  WireDropTarget(*fScrapbookTarget);
  // What is fetched here is given back through ReleaseScrapbook in the destructor.
  fScrapbook = fPorts.ScrapbookLists ? fPorts.ScrapbookLists() : TExplorerLists{};
  fScrapbookSource = NewDragSource(tree, fScrapbook.ProjectId);
  fScrapbookBookmarks = BookmarkBranch(tree, fScrapbook);
  fScrapbookSnippets = SnippetBranch(tree, fScrapbook);
  if (fPorts.HasVisibleResources && fPorts.HasVisibleResources()) AddScrapbookResources();
  tree.setUpdatesEnabled(true);
}

void TExplorerBar::AddScrapbookResources() {
  if (!fScrapbookResources) fScrapbookResources = ResourceBranch(*fScrapbookTree, fScrapbook);
}

void TExplorerBar::FeaturesChanged() {
  // Features going away remove nothing: branches already made stay, and SetResourcesVisible is
  // what hides them.
  if (!(fPorts.HasVisibleResources && fPorts.HasVisibleResources())) return;
  AddProjectResources();
  AddScrapbookResources();
}

void TExplorerBar::SetResourcesVisible(bool visible) {
  // Makes missing branches before the loop sets their visibility. If the port still reports no
  // visible resources none are made, and the loop just shows those that exist.
  if (visible) FeaturesChanged();
  for (const auto* branches : {&fProjectBranches, &fScrapbookBranches})
    for (const TBranch& branch : *branches)
      if (branch.Kind == pkResourceTree) branch.Root->setHidden(!visible);
}

std::vector<QTreeWidgetItem*> TExplorerBar::Branches(const QTreeWidget& tree) const {
  std::vector<QTreeWidgetItem*> roots;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) roots.push_back(tree.topLevelItem(i));
  return roots;
}

// ---- tabs ------------------------------------------------------------------------------

void TExplorerBar::TabChanged() {
  Arrange();
  if (fBar->ActiveTabIndex() == tabExplorer && !fShellFilled) FillShellTree();
}

void TExplorerBar::FillShellTree() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Set before the roots are added, so that a tab change arriving during the fill cannot add them
  // twice.
  fShellFilled = true;
  DS("Filling with local drives");
  fShellModel->AddRoot(TShellTreeModel::TRoot::Computer);
  DS("Filling with network drives");
  fShellModel->AddRoot(TShellTreeModel::TRoot::Network);
  DS("Filling with favourites");
  fShellModel->AddRoot(TShellTreeModel::TRoot::Favorites);
  QApplication::restoreOverrideCursor();
}

// The active tab's tree fills the bar's client area; the others hide.
void TExplorerBar::Arrange() {
  const QRect client = fBar->Layout().client;
  const int active = fBar->ActiveTabIndex();
  const std::pair<QWidget*, int> trees[] = {{fShellTree, tabExplorer}, {fProjectTree, tabProject}, {fScrapbookTree, tabScrapbook}};
  for (const auto& [tree, tab] : trees) {
    // Hidden trees are sized too, so a tab switch shows them at the right size at once.
    tree->setGeometry(client);
    tree->setVisible(tab == active);
  }
}

// ---- selection ---------------------------------------------------------------------

void TExplorerBar::ProjectChange(QTreeWidgetItem* node) {
  const TProxyRecord record = TItemTree::RecordOf(node);
  // Both selections are passed on each time. Moving from a bookmark to a snippet thus clears the
  // bookmark first and then announces the snippet; a folder, holding neither, clears both.
  fSheet.SelectBookmark(record.Bookmark());
  fSheet.SelectSnippet(record.Snippet());
  // The focus is taken after the announcements, so the keyboard ends up in the tree even if a
  // listener moved it.
  if (fProjectTree->isVisible() && fProjectTree->focusPolicy() != Qt::NoFocus) fProjectTree->setFocus();
}

const TExplorerBar::TBranch* TExplorerBar::BranchOf(const QTreeWidget& tree, const QTreeWidgetItem* node) const {
  while (node && node->parent()) node = node->parent();
  // By now the node is a top-level one. A null node, as when nothing is selected, matches no root
  // and gives nullptr.
  for (const TBranch& branch : &tree == fProjectTree ? fProjectBranches : fScrapbookBranches)
    if (branch.Root == node) return &branch;
  return nullptr;
}

const TExplorerBar::TBranch* TExplorerBar::SelectedBranch(const QTreeWidget& tree) const {
  return BranchOf(tree, tree.currentItem());
}

int TExplorerBar::MenuKind(const QTreeWidget& tree) const {
  const TBranch* branch = SelectedBranch(tree);
  if (!branch) return -1;
  // Of the scrapbook's branches only the bookmarks have a menu; -1 tells the callers, which test
  // for 0 or more, that there is none.
  if (&tree == fScrapbookTree) return branch->Kind == pkBookmarkTree ? emkScrapbookBookmarks : -1;
  switch (branch->Kind) {
    case pkBookmarkTree: return emkProjectBookmarks;
    case pkSnippetTree: return emkProjectSnippets;
    case pkResourceTree: return emkProjectResources;
    case pkToursTree: return emkTours;
    case pkUrlTree: return emkNavigation;
    default: return -1;
  }
}

const TEnumBookmark* TExplorerBar::SelectedProjectBookmark() const {
  return fProjectBookmarks ? fProjectBookmarks->GetSelectedBookmark() : nullptr;
}
const TEnumUrl* TExplorerBar::SelectedUrl() const {
  return fNavHistory ? fNavHistory->GetSelectedUrlEntry() : nullptr;
}
const TEnumResource* TExplorerBar::SelectedResource() const {
  return fProjectResources ? fProjectResources->GetSelectedResource() : nullptr;
}
const TEnumSnippet* TExplorerBar::SelectedSnippet() const {
  return fProjectSnippets ? fProjectSnippets->GetSelectedSnippet() : nullptr;
}
const TEnumBookmark* TExplorerBar::SelectedScrapbookBookmark() const {
  return fScrapbookBookmarks ? fScrapbookBookmarks->GetSelectedBookmark() : nullptr;
}

// ---- opening ------------------------------------------------------------------------

void TExplorerBar::TreeDblClick(QTreeWidget& tree, QTreeWidgetItem* node) {
  // A click that did not leave its node current opens nothing, because the menu command used for
  // tour entries works on the selection and not on the node clicked.
  if (!node || node != tree.currentItem()) return;
  const TProxyRecord record = TItemTree::RecordOf(node);
  std::string text;
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    text = bookmark->Url;
  } else if (const TEnumUrl* entry = record.Url()) {
    // Bookmarks and history entries open alike in both trees; snippets, resources and tour entries
    // open from the project tree alone.
    text = entry->Url;
  } else if (&tree == fProjectTree) {
    if (const TEnumSnippet* snippet = record.Snippet()) {
      if (fPorts.ShowSnippet) fPorts.ShowSnippet(*snippet);
    } else if (const TEnumResource* resource = record.Resource()) {
      if (fPorts.ViewResource) fPorts.ViewResource(fProject.ProjectId, *resource);
    } else if (record.TourSite()) {
      OpenTourSite();
    }
  }
  if (!text.empty() && fPorts.OpenUrl) fPorts.OpenUrl(text);
}

void TExplorerBar::ShellDblClick(const QModelIndex& index) {
  const std::string path = fShellModel->PathOf(index);
  if (!path.empty() && fPorts.OpenUrl) fPorts.OpenUrl(path);
}

// The tours menu's first item opens the selected entry.
void TExplorerBar::OpenTourSite() {
  QMenu* menu = fPorts.GetMenu ? fPorts.GetMenu(emkTours) : nullptr;
  if (!menu) return;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) {
      action->trigger();
      // Returns at once, so only the first command runs and the menu is not touched again after a
      // command that may have changed it.
      return;
    }
}

// ---- menus, keys, tips ------------------------------------------------------------------

void TExplorerBar::PopupBranchMenu(QTreeWidget& tree, const QPoint& viewportPoint) {
  // The menu belongs to the selected item's branch, not to the point clicked. The caller therefore
  // selects the node first; a click on empty space offers the menu of the earlier selection.
  const int kind = MenuKind(tree);
  QMenu* menu = kind >= 0 && fPorts.GetMenu ? fPorts.GetMenu(kind) : nullptr;
  if (!menu) return;
  const QPoint global = tree.viewport()->mapToGlobal(viewportPoint);
  if (fPorts.PopupMenu) fPorts.PopupMenu(*menu, global);
  else menu->popup(global);
}

// The branch menu's shortcut for the key acts as if chosen from the menu.
bool TExplorerBar::OfferKeyToMenu(QTreeWidget& tree, int key, Qt::KeyboardModifiers modifiers) {
  const int kind = MenuKind(tree);
  QMenu* menu = kind >= 0 && fPorts.GetMenu ? fPorts.GetMenu(kind) : nullptr;
  if (!menu) return false;
  const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key)));
  std::vector<QMenu*> menus{menu};
  // Submenus are appended while the list is walked, so it goes by index: growing the vector would
  // invalidate iterators. The search runs level by level, and the first enabled action with the
  // very same shortcut wins, so an entry of the main menu comes before one in a submenu.
  for (size_t i = 0; i < menus.size(); ++i)
    for (QAction* action : menus[i]->actions()) {
      if (action->menu()) menus.push_back(action->menu());
      if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
        action->trigger();
        return true;
      }
    }
  return false;
}

bool TExplorerBar::ItemTip(const QTreeWidget& tree, const QPoint& point, QRect& rect, std::string& text) const {
  text.clear();
  QTreeWidgetItem* node = tree.itemAt(point);
  if (!node) return false;
  // The folder of the node (itself or its parent) names the adapter.
  const TNodeFolder* folder = TItemTree::FolderOf(node);
  if (!folder) folder = TItemTree::FolderOf(node->parent());
  if (!folder || !folder->ProxyInfo) return false;
  const int kind = folder->ProxyInfo->GetKind();
  const bool scrapbook = &tree == fScrapbookTree;
  if (scrapbook && kind != pkBookmarkTree) return false;
  QPoint at = point;
  switch (kind) {
    case pkBookmarkTree:
      if (THistoryTreeProxy* proxy = scrapbook ? fScrapbookBookmarks.get() : fProjectBookmarks.get())
        proxy->GetItemTip(at, rect, text);
      break;
    case pkUrlTree: if (fNavHistory) fNavHistory->GetItemTip(at, rect, text); break;
    case pkToursTree: if (fTours) fTours->GetItemTip(at, rect, text); break;
    case pkResourceTree: if (fProjectResources) fProjectResources->GetItemTip(at, rect, text); break;
    case pkSnippetTree: if (fProjectSnippets) fProjectSnippets->GetItemTip(at, rect, text); break;
    default: break;
  }
  // The text decides: an adapter that leaves it empty has no tip for this point, and the rectangle
  // then means nothing.
  return !text.empty();
}

bool TExplorerBar::eventFilter(QObject* watched, QEvent* event) {
  // Drags over the Explorer tree: only the rest timer listens.
  // Compared with the viewport kept: the filter also sees the events of a
  // tree that is being destroyed, whose viewport() may no longer be asked.
  if (fShellTree && watched == fShellViewport) {
    switch (event->type()) {
      case QEvent::DragEnter:
        // Set anew at each entry, as the viewport may have been resized since the last drag.
        fShellHover->SetRect(fShellTree->viewport()->rect());
        fShellHover->StartTracking();
        // The entry has to be accepted or Qt sends no moves. Each move is then ignored, so the
        // cursor shows that nothing can be dropped while the hover timer still gets its points.
        static_cast<QDragEnterEvent*>(event)->accept();
        return true;
      case QEvent::DragMove:
        fShellHover->TrackPoint(static_cast<QDragMoveEvent*>(event)->position().toPoint());
        static_cast<QDragMoveEvent*>(event)->ignore();
        return true;
      case QEvent::DragLeave:
      case QEvent::Drop:
        fShellHover->StopTracking();
        event->ignore();
        return true;
      default: return false;
    }
  }
  if (watched == fBar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    Arrange();
    // Passed on, because the panel must still handle its own resize and layout events.
    return false;
  }
  const std::pair<QTreeWidget*, QWidget*> filtered[] = {{fProjectTree, fProjectViewport},
                                                        {fScrapbookTree, fScrapbookViewport}};
  for (const auto& [tree, viewport] : filtered) {
    if (!tree) continue;
    if (watched == viewport) {
      if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        QTreeWidgetItem* node = tree->itemAt(point);
        if (mouse->button() == Qt::RightButton) {
          // The right button selects first, then asks for the branch's menu.
          if (node) tree->setCurrentItem(node);
          PopupBranchMenu(*tree, point);
          return true;
        }
        // Pressing the node that is already current raises no currentItemChanged, so its selection
        // is announced again here. The press itself goes on to the tree.
        if (mouse->button() == Qt::LeftButton && node && tree == fProjectTree && node == tree->currentItem())
          ProjectChange(node);
      } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QRect rect;
        std::string text;
        if (ItemTip(*tree, help->pos(), rect, text))
          QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport, rect);
        else
          QToolTip::hideText();
        // Handled even without a tip, so that the view does not put up one of its own.
        return true;
      }
    } else if (watched == tree && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // A key that matches no menu shortcut falls through to the tree, which keeps its own
      // navigation.
      if (OfferKeyToMenu(*tree, key->key(), key->modifiers())) return true;
    }
  }
  return false;
}
