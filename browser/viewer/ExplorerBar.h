// The Explorer bar of the view frame while it exists: a panel bar at the
// left of the browser tabs with three tabs, "Explorer" (the places of this
// computer, TShellTreeModel, listed when the tab is first chosen),
// "Project" (the open project's bookmarks, navigation history, resource
// files when any are visible, snippets and tours) and "My Scrapbook" (the
// user's scrapbook bookmarks, snippets and resource files). The project
// and scrapbook trees are filled and kept current by the workspace's tree
// adapters, take drops (TExplorerTVTarget) and are drag sources.
//
// Double click opens a node's record; the right button pops up the branch's
// menu, asked of the window (ports), whose shortcuts also work in the tree;
// selecting announces bookmarks and snippets (hub 216 and 225, through the
// sheet); tips come from the branch's adapter.
//
// TDocumentsSheet (DocTabSheet.h) builds and frees it. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QRect;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class THooks;
class TPanelBar;
class TShellTreeModel;
class TDocumentsSheet;
class TBrowserTabSheet;
class TEditResources;
class TEnumBookmark;
class TEnumBookmarks;
class TEnumTours2;
class TEnumURLs;
class TEnumResources;
class TEnumSnippets;
class TProjectCategories;
class TBookmarkTVProxy;
class TUrlTVProxy;
class TResourceTVProxy;
class TSnippetTVProxy;
class TToursTVProxy;
class TExplorerTVTarget;
class TExplorerTVSource;
class THoverRect;
struct TDropClip;
struct TEnumResource;
struct TEnumSnippet;
struct TEnumUrl;

// The lists one tree shows (null: none).
struct TExplorerLists {
  int32_t ProjectId = 0;
  const TEnumBookmarks* Bookmarks = nullptr;
  const TProjectCategories* Categories = nullptr;
  const TEnumURLs* Urls = nullptr;
  const TEnumResources* Resources = nullptr;
  const TEnumSnippets* Snippets = nullptr;
  const TEnumTours2* Tours = nullptr;
};

// The menu kinds the trees ask for.
enum TExplorerMenuKind : int {
  emkProjectBookmarks = 0,
  emkProjectSnippets = 1,
  emkProjectResources = 2,
  emkTours = 3,
  emkNavigation = 4,
  emkScrapbookBookmarks = 5,
};

// What the bar needs of the view frame and the main window (each optional).
struct TExplorerBarPorts {
  // The open project's lists and the scrapbook's; the scrapbook's are held
  // from the first ask until ReleaseScrapbook.
  std::function<TExplorerLists()> ProjectLists;
  std::function<TExplorerLists()> ScrapbookLists;
  std::function<void()> ReleaseScrapbook;
  std::function<bool()> HasVisibleResources;
  // The folder the Explorer tree's "Favorites" shows.
  std::function<std::string()> FavoritesFolder;
  std::function<const TEditResources*()> ResourceEditor;
  // The popup menu of a tree branch (null: none).
  std::function<QMenu*(int kind)> GetMenu;
  // Shows a menu at a global point (unset: QMenu::popup).
  std::function<void(QMenu& menu, const QPoint& globalPos)> PopupMenu;
  std::function<void(const std::string& text)> OpenUrl;
  std::function<void(const TEnumSnippet& snippet)> ShowSnippet;
  std::function<void(int32_t projectId, const TEnumResource& resource)> ViewResource;
  // Dragging a resource out: the full path of its local copy in the project
  // (empty: none), and the download of one the user agreed to.
  std::function<std::string(int32_t projectId, const TEnumResource& resource)> LocalCopyPath;
  std::function<void(int32_t projectId, const TEnumResource& resource)> DownloadResource;
  // Whether the browser tab shows the program's snippet page (a drag
  // started there is not taken by the trees of the bar beside it).
  std::function<bool(const TBrowserTabSheet* tab)> ShowsSnippetPage;
  // Drops on the trees, with the ids of the node dropped on.
  std::function<void(const std::string& url, const std::string& title, int32_t projectId, int32_t categoryId)>
      AddBookmark;
  std::function<void(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId)> UploadFiles;
  std::function<void(const std::string& url, int32_t categoryId, int32_t projectId)> DropUrl;
  std::function<void(const std::string& name, int32_t categoryId, int32_t projectId, std::istream& stream)>
      DropStream;
  std::function<void(const TDropClip& clip)> SnippetDrop;
  // The bar was built or torn down (the frame's notification 184).
  std::function<void()> BarChanged;
};

class TExplorerBar : public QObject {
 public:
  enum TTab { tabExplorer = 0, tabProject = 1, tabScrapbook = 2 };

  // Builds the bar hidden under the sheet; Show makes it visible and fills the trees.
  TExplorerBar(TDocumentsSheet& sheet, TExplorerBarPorts& ports, THooks& hub);
  ~TExplorerBar() override;

  void Show();
  TPanelBar& Panel() const { return *fBar; }
  QTreeView& ShellTree() const { return *fShellTree; }
  QTreeWidget& ProjectTree() const { return *fProjectTree; }
  QTreeWidget& ScrapbookTree() const { return *fScrapbookTree; }
  // The drag source on the project tree (null until the bar was first shown).
  TExplorerTVSource* ProjectDragSource() const { return fProjectSource.get(); }
  TShellTreeModel& ShellModel() const { return *fShellModel; }
  bool ShellFilled() const { return fShellFilled; }
  // The rest timer over the Explorer tree (a drag resting there opens folders).
  THoverRect& ShellHover() const { return *fShellHover; }
  TExplorerTVTarget& ProjectDropTarget() const { return *fProjectTarget; }
  TExplorerTVTarget& ScrapbookDropTarget() const { return *fScrapbookTarget; }

  // Hub 165: the missing "Resource Files" branches once resources are visible.
  void FeaturesChanged();
  // The "Resource Files" branches shown or hidden (added first when missing
  // and resources are visible).
  void SetResourcesVisible(bool visible);
  // The branch roots of a tree, in order.
  std::vector<QTreeWidgetItem*> Branches(const QTreeWidget& tree) const;

  // The selected record of that branch; null elsewhere or on a folder.
  const TEnumBookmark* SelectedProjectBookmark() const;
  const TEnumUrl* SelectedUrl() const;
  const TEnumResource* SelectedResource() const;
  const TEnumSnippet* SelectedSnippet() const;
  const TEnumBookmark* SelectedScrapbookBookmark() const;
  // The "Tours" branch's adapter (the window's tours menu acts on it).
  TToursTVProxy* Tours() const { return fTours.get(); }

  // The tip of the node at a viewport point of a tree; false without one.
  bool ItemTip(const QTreeWidget& tree, const QPoint& point, QRect& rect, std::string& text) const;
  // The menu kind of the branch the tree's selection lies in; -1 for none.
  int MenuKind(const QTreeWidget& tree) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TBranch {
    QTreeWidgetItem* Root = nullptr;
    int Kind = -1;  // the adapter kind
  };

  void BuildProjectTree();
  void BuildScrapbookTree();
  void AddProjectResources();
  void AddScrapbookResources();
  QTreeWidgetItem* AddBranch(QTreeWidget& tree, const char* caption, int kind);
  std::unique_ptr<TBookmarkTVProxy> BookmarkBranch(QTreeWidget& tree, const TExplorerLists& lists);
  std::unique_ptr<TUrlTVProxy> NavigationBranch(QTreeWidget& tree, const TExplorerLists& lists);
  std::unique_ptr<TSnippetTVProxy> SnippetBranch(QTreeWidget& tree, const TExplorerLists& lists);
  std::unique_ptr<TResourceTVProxy> ResourceBranch(QTreeWidget& tree, const TExplorerLists& lists);
  void WireDropTarget(TExplorerTVTarget& target);
  // A drag source on the tree whose resources are those of the project.
  std::unique_ptr<TExplorerTVSource> NewDragSource(QTreeWidget& tree, int32_t projectId);
  void TabChanged();
  void FillShellTree();
  void Arrange();
  void ProjectChange(QTreeWidgetItem* node);
  void TreeDblClick(QTreeWidget& tree, QTreeWidgetItem* node);
  void ShellDblClick(const QModelIndex& index);
  void OpenTourSite();
  void PopupBranchMenu(QTreeWidget& tree, const QPoint& viewportPoint);
  bool OfferKeyToMenu(QTreeWidget& tree, int key, Qt::KeyboardModifiers modifiers);
  const TBranch* BranchOf(const QTreeWidget& tree, const QTreeWidgetItem* node) const;
  const TBranch* SelectedBranch(const QTreeWidget& tree) const;

  TDocumentsSheet& fSheet;
  TExplorerBarPorts& fPorts;
  THooks& fHub;
  TPanelBar* fBar = nullptr;  // a child of the sheet; it owns the trees
  QTreeView* fShellTree = nullptr;
  QWidget* fShellViewport = nullptr;  // the tree's viewport, which the bar filters
  QTreeWidget* fProjectTree = nullptr;
  QTreeWidget* fScrapbookTree = nullptr;
  QWidget* fProjectViewport = nullptr;  // their viewports, kept like the Explorer tree's
  QWidget* fScrapbookViewport = nullptr;
  std::unique_ptr<TShellTreeModel> fShellModel;
  std::unique_ptr<THoverRect> fShellHover;
  bool fShellFilled = false;
  TExplorerLists fProject, fScrapbook;
  std::vector<TBranch> fProjectBranches, fScrapbookBranches;
  std::unique_ptr<TExplorerTVTarget> fProjectTarget, fScrapbookTarget;
  std::unique_ptr<TExplorerTVSource> fProjectSource, fScrapbookSource;
  std::unique_ptr<TUrlTVProxy> fNavHistory;
  std::unique_ptr<TBookmarkTVProxy> fProjectBookmarks, fScrapbookBookmarks;
  std::unique_ptr<TResourceTVProxy> fProjectResources, fScrapbookResources;
  std::unique_ptr<TToursTVProxy> fTours;
  std::unique_ptr<TSnippetTVProxy> fProjectSnippets, fScrapbookSnippets;
};
