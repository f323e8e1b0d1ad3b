// The menus of the Explorer bar's tree branches. They are not designed
// anew: each is copied once from the matching pane menu of the first page
// (items kept in place, those that make no sense in a tree hidden) and its
// items get commands that act on the tree's selected record instead of the
// pane's selection. Kinds (TExplorerMenuKind): 0 project bookmarks,
// 1 project snippets, 2 project resources, 3 tours, 4 navigation history,
// 5 scrapbook bookmarks; no menu for any other kind. The tours menu is
// copied from the history window's (TExplorerToursMenu).
//
// The Explorer bar shows only beside a browser tab: while another page is
// current no command acts and opening a menu changes nothing in it.
//
// GUI thread only; the window and its view frame outlive it.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class QAction;
class QMenu;
class IPaneOperations;
class TBrowserClient;
class IMainWindow;
class THtmlViewerFrame;
class TPaneMenus;
class TProjectCategories;
class THistoryTours;
class TExplorerToursMenu;

// The copy of `original` (an item of `source`, at any depth) in `copy`,
// a menu cloned from `source`: found by its place, as no item is ever
// removed from a copy. Null when the item is not in `source`.
QAction* CopiedMenuItem(const QMenu& source, const QMenu& copy, const QAction* original);

class TExplorerTreeMenus {
 public:
  TExplorerTreeMenus(IMainWindow& window, THtmlViewerFrame& frame);
  ~TExplorerTreeMenus();
  TExplorerTreeMenus(const TExplorerTreeMenus&) = delete;
  TExplorerTreeMenus& operator=(const TExplorerTreeMenus&) = delete;

  // The menu of the kind, built on the first ask and kept; null: none.
  QMenu* Menu(int kind);

  // The scrapbook's categories (its "Transfer to Category"); null: none.
  std::function<const TProjectCategories*()> ScrapbookCategories;
  // Shift held as a menu opens (null: the keyboard's state).
  std::function<bool()> ShiftHeld;

 private:
  QMenu* Build(int kind);
  QMenu* ToursMenu();
  THistoryTours* HistoryTours() const;
  void BuildBookmarks(QMenu& menu, int kind);
  void BuildSnippets(QMenu& menu);
  void BuildResources(QMenu& menu);
  void BuildNavigation(QMenu& menu);
  // The items' states for the tree's selection; fill: the category and
  // tour submenus rebuilt as well.
  void Prepare(int kind, bool fill);
  void PrepareBookmarks(int kind, bool fill);
  void PrepareSnippets(bool fill);
  void PrepareResources(bool fill);
  void PrepareNavigation(bool fill);
  void FillTours(QMenu& menu, int kind);
  void DeleteSelectedUrl();
  // Copy: the line of the item with the id as its Organizer pane shows it.
  void CopyItem(int kind, int32_t id);

  // The copy of the pane item named so (null: none).
  QAction* Item(int kind, const std::string& name) const;
  // Runs the command only while a browser tab is current.
  // A copied handler (kind 1) gives way to the command.
  void Command(int kind, const std::string& name, std::function<void()> run);
  void Hide(int kind, std::initializer_list<std::string> names);
  bool BrowserTabCurrent() const;
  IPaneOperations* Ops() const;
  TPaneMenus* PaneMenus() const;
  TBrowserClient* Client() const;
  bool Shift() const;

  IMainWindow& fWindow;
  THtmlViewerFrame& fFrame;
  std::array<std::unique_ptr<QMenu>, 6> fMenus;  // kind 3 stays empty: fTours
  std::unique_ptr<TExplorerToursMenu> fTours;
};
