/*
 * Makes the context menus of the Explorer bar's trees by copying the pane menus and giving the
 * copies commands that act on the tree's selection. Menu builds a copy on first request and keeps
 * it; Prepare then sets its items for the current selection, on each request and again as the menu
 * opens. A pane item's name leads to the original, and the original's position leads to the copy,
 * so unwanted items are hidden rather than removed. Commands read the selection when they run and
 * pass it on to the pane operations, the window or the client.
 */
#include "browser/ports/ExplorerTreeMenus.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <vector>

#include "browser/chrome/CategoryMenu.h"
#include "browser/panes/PaneCopyLink.h"
#include "browser/panes/PaneKinds.h"
#include "browser/panes/PaneMenuRules.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneOperations.h"
#include "browser/panes/PaneTours.h"
#include "browser/panes/PaneUnbuiltItems.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/ports/ExplorerToursMenu.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/services/MainWindow.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/MenuModelFill.h"
#include "ui/adapters/ReportAdapter.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTours.h"

namespace {

// The pane each kind copies (kind 3 copies the history window's tours
// menu instead: TExplorerToursMenu).
constexpr int kToursKind = 3;
// Indexed by kind. The entry at 3 only keeps the later ones in place, since Menu turns to
// ToursMenu before this table is read for that kind.
constexpr TPaneKind kTreeMenuSource[] = {pkBookmarks, pkSnippets, pkResources, pkBookmarks, pkNavigation, pkScrapbook};
// The snippet box's own popup items, appended to the snippet menu.
constexpr const char* kSnippetBoxItems[] = {"&View Snippets", "&Add Note...", "&Snippets Options..."};

// A resource's flag that keeps its target from being saved elsewhere.
constexpr uint8_t kResourceNoSave = 0x40;
// A navigation entry that is the snippets page, not a web page.
constexpr uint8_t kUrlSnippetsPage = 0x20;

// The index path of an item within a menu and its submenus.
bool TreeMenuPathTo(const QMenu& menu, const QAction* item, std::vector<int>& path) {
  // Searches depth first, pushing an index on the way down and popping it when that branch fails.
  // The second entry of the submenu at position 3 gives {3, 1}; an item that is not found leaves
  // the path as it was passed in.
  const QList<QAction*> actions = menu.actions();
  for (int i = 0; i < actions.size(); ++i) {
    path.push_back(i);
    if (actions[i] == item) return true;
    if (actions[i]->menu() && TreeMenuPathTo(*actions[i]->menu(), item, path)) return true;
    path.pop_back();
  }
  return false;
}

// Follows such a path in another menu: {3, 1} takes its fourth action, then the second one of that
// action's submenu. Null comes back when an index is past the end, a submenu is missing on the way
// or the path is empty.
QAction* TreeMenuItemAt(const QMenu& menu, const std::vector<int>& path) {
  const QMenu* level = &menu;
  QAction* item = nullptr;
  for (int index : path) {
    if (!level) return nullptr;
    const QList<QAction*> actions = level->actions();
    if (index >= actions.size()) return nullptr;
    item = actions[index];
    level = item->menu();
  }
  return item;
}

// The pane operations work on lists, while the tree has at most one selected record. No selection
// gives an empty list, not a list holding a null.
template <class T>
std::vector<const T*> TreeMenuList(const T* selected) {
  if (!selected) return {};
  return {selected};
}

}  // namespace

// The match is by position alone, so source and copy must have the same order along the path. An
// item inserted ahead in just one of them would make this return a neighbour; one added at the end
// does no harm.
QAction* CopiedMenuItem(const QMenu& source, const QMenu& copy, const QAction* original) {
  std::vector<int> path;
  if (!original || !TreeMenuPathTo(source, original, path)) return nullptr;
  return TreeMenuItemAt(copy, path);
}

TExplorerTreeMenus::TExplorerTreeMenus(IMainWindow& window, THtmlViewerFrame& frame)
    : fWindow(window), fFrame(frame) {}

TExplorerTreeMenus::~TExplorerTreeMenus() = default;

QMenu* TExplorerTreeMenus::Menu(int kind) {
  if (kind < 0 || kind >= static_cast<int>(fMenus.size())) return nullptr;
  if (kind == kToursKind) return ToursMenu();
  // A build that finds no pane menu leaves the slot empty, so the next request tries again. The
  // slot keeps ownership of what is returned.
  if (!fMenus[kind]) fMenus[kind].reset(Build(kind));
  if (fMenus[kind]) Prepare(kind, false);
  return fMenus[kind].get();
}

// As the menu opens (fill: its data submenus rebuilt too), and each time
// it is asked for: the tree's keys reach its shortcuts, and a double click
// its first item, for what is selected now, though the menu may last have
// opened over another node.
void TExplorerTreeMenus::Prepare(int kind, bool fill) {
  switch (kind) {
    case 0:
    case 5: PrepareBookmarks(kind, fill); break;
    case 1: PrepareSnippets(fill); break;
    case 2: PrepareResources(fill); break;
    case 4: PrepareNavigation(fill); break;
    default: break;
  }
}

// Copied from the history window that exists when first asked for (none
// while no project is open: asked again later). Each ask brings its items
// in line with the tree, as a double click runs its first item and the
// tree's keys reach its shortcuts without the menu opening.
QMenu* TExplorerTreeMenus::ToursMenu() {
  if (!fTours) {
    THistoryTours* history = HistoryTours();
    if (!history || !history->menuTours) return nullptr;
    TExplorerToursPorts ports;
    ports.History = [this] { return HistoryTours(); };
    THtmlViewerFrame* frame = &fFrame;
    ports.BarTours = [frame]() -> TToursTVProxy* {
      TExplorerBar* bar = frame->Documents() ? frame->Documents()->Bar() : nullptr;
      return bar ? bar->Tours() : nullptr;
    };
    ports.Active = [this] { return BrowserTabCurrent(); };
    fTours = std::make_unique<TExplorerToursMenu>(*history, std::move(ports));
  }
  // With no browser tab current this changes nothing, and the menu is returned with its items as
  // last set.
  fTours->Update();
  return &fTours->Menu();
}

// The address is that of a part of the history window and is valid only while the window exists;
// callers look it up again instead of keeping it.
THistoryTours* TExplorerTreeMenus::HistoryTours() const {
  THistoryForm* form = fWindow.HistoryForm();
  return form ? &form->Tours() : nullptr;
}

// Copies the pane menu, wires the copy and hands it to the caller as a raw pointer to own. Null
// when there is no pane menu to copy.
QMenu* TExplorerTreeMenus::Build(int kind) {
  TPaneMenus* panes = PaneMenus();
  const QMenu* source = panes ? panes->Menu(kTreeMenuSource[kind]) : nullptr;
  if (!source) return nullptr;
  // Only the snippet menu keeps the pane's handlers: elsewhere an item acts
  // only where it is given a command here.
  const int handlers = kind == 1 ? cmfHandler : 0;
  auto* menu = new QMenu();
  ClonePopupMenu(nullptr, source, menu,
                 cmfFillTarget | cmfTag | cmfEnabled | cmfChecked | cmfImage | cmfDefault | cmfName | handlers);
  menu->setObjectName(QStringLiteral("ExplorerTreeMenu%1").arg(kind));
  fMenus[kind].reset(menu);  // Item() finds the copies through it while they are wired
  switch (kind) {
    case 0:
    case 5: BuildBookmarks(*menu, kind); break;
    case 1: BuildSnippets(*menu); break;
    case 2: BuildResources(*menu); break;
    case 4: BuildNavigation(*menu); break;
    default: break;
  }
  HoldGreyedPaneItems([this, kind](const std::string& name) { return Item(kind, name); });
  // The slot gives the menu up because Menu stores the returned pointer in the same slot; had the
  // slot still held it, reset would delete the menu just built.
  return fMenus[kind].release();
}

// ---- finding and wiring the copies ------------------------------------------------

QAction* TExplorerTreeMenus::Item(int kind, const std::string& name) const {
  // The name is resolved in the pane menus first, so a name belonging to another pane's menu
  // yields null: its original is not found in this kind's source. Null too before the copy is
  // built.
  TPaneMenus* panes = PaneMenus();
  const QMenu* source = panes ? panes->Menu(kTreeMenuSource[kind]) : nullptr;
  const QAction* original = panes ? panes->Item(name) : nullptr;
  if (!source || !fMenus[kind]) return nullptr;
  return CopiedMenuItem(*source, *fMenus[kind], original);
}

void TExplorerTreeMenus::Command(int kind, const std::string& name, std::function<void()> run) {
  QAction* item = Item(kind, name);
  if (!item) return;
  // Drops whatever the copy carried over, above all the snippet menu's pane handlers; otherwise
  // one click would run both the pane's action and this one.
  QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
  // The menu is the context object, so the connection ends with it. The tab is checked at the
  // click, not now, because the current tab can change while the menu is kept.
  QObject::connect(item, &QAction::triggered, fMenus[kind].get(), [this, run = std::move(run)] {
    if (BrowserTabCurrent()) run();
  });
}

void TExplorerTreeMenus::Hide(int kind, std::initializer_list<std::string> names) {
  for (const std::string& name : names)
    if (QAction* item = Item(kind, name)) item->setVisible(false);
}

void TExplorerTreeMenus::CopyItem(int kind, int32_t id) {
  TPaneMenus* panes = PaneMenus();
  TProjectPanes* organizer = panes ? panes->Deps().Panes : nullptr;
  // The text is the pane's own rendering of the record, found by id through the adapter of the
  // pane this menu was copied from. No pane, no adapter or no text leaves the clipboard as it is.
  const TReportAdapter* adapter = organizer ? PaneAdapter(*organizer, kTreeMenuSource[kind]) : nullptr;
  const std::string text = adapter ? adapter->GetRecordText(id) : std::string();
  if (!text.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

bool TExplorerTreeMenus::BrowserTabCurrent() const { return fFrame.CurrentBrowserTab() != nullptr; }

TPaneMenus* TExplorerTreeMenus::PaneMenus() const {
  return fWindow.PaneMenus();
}

IPaneOperations* TExplorerTreeMenus::Ops() const {
  return fWindow.PaneOperations();
}

TBrowserClient* TExplorerTreeMenus::Client() const { return fWindow.Client(); }

bool TExplorerTreeMenus::Shift() const {
  // ShiftHeld, when set, replaces the keyboard. Otherwise the present key state is queried, as the
  // state of the last event may be out of date.
  if (ShiftHeld) return ShiftHeld();
  return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void TExplorerTreeMenus::FillTours(QMenu& menu, int kind) {
  TPaneTours context;
  context.Client = Client();
  context.ProjectId = Client() ? Client()->CurrentProjectId : 0;
  context.Tours = Client() ? &Client()->Tours : nullptr;
  context.DialogOwner = DialogOwner();
  THtmlViewerFrame* frame = &fFrame;
  TPaneMenus* panes = PaneMenus();
  auto bookmarks = panes ? panes->Deps().ProjectBookmarks : nullptr;
  // Whenever it is called, this reads the selection of that time and checks the tab again. It
  // captures the frame and plain values, not the context, which ends with FillTours.
  context.Sites = [frame, kind, bookmarks]() -> std::vector<TEnumTourSite> {
    TDocumentsSheet* sheet = frame->Documents();
    if (!sheet || !frame->CurrentBrowserTab()) return {};
    TEnumTourSite site;
    if (kind == 0 && sheet->SelectedProjectBookmark()) {
      site.ItemKind = kTourSiteBookmark;
      site.ItemId = static_cast<uint32_t>(sheet->SelectedProjectBookmark()->Id);
    } else if (kind == 1 && sheet->SelectedSnippet()) {
      site.ItemKind = kTourSiteSnippet;
      site.ItemId = static_cast<uint32_t>(sheet->SelectedSnippet()->Id);
    } else if (kind == 2 && sheet->SelectedResource()) {
      site.ItemKind = kTourSiteResource;
      site.ItemId = static_cast<uint32_t>(sheet->SelectedResource()->Id);
    } else if (kind == 4 && sheet->SelectedUrl()) {
      // A history entry is described by its URL, with the project's bookmarks passed along where
      // they can be had, so PageSites decides which sites come of it; the other kinds give exactly
      // one site by id.
      return PageSites(sheet->SelectedUrl()->Url, bookmarks ? bookmarks() : nullptr);
    } else {
      return {};
    }
    return {site};
  };
  FillPaneToursMenu(menu, context);
}

// ---- bookmarks (the project's and the scrapbook's) ---------------------------------

void TExplorerTreeMenus::BuildBookmarks(QMenu& menu, int kind) {
  // One routine serves two trees; the prefix picks the item names. With "Copy" added, kind 0 gives
  // miProjectBookmarksCopy and kind 5 gives miTempBookmarksCopy.
  const bool scrapbook = kind == 5;
  const std::string p = scrapbook ? "miTempBookmarks" : "miProjectBookmarks";
  THtmlViewerFrame* frame = &fFrame;
  // The three lookups from here on run at the click, so a command sees the selection, project and
  // session of that moment and not those of the build.
  auto selected = [frame, scrapbook]() -> const TEnumBookmark* {
    TDocumentsSheet* sheet = frame->Documents();
    if (!sheet) return nullptr;
    return scrapbook ? sheet->SelectedScrapbookBookmark() : sheet->SelectedProjectBookmark();
  };
  auto project = [this, scrapbook]() -> const TEnumProject* {
    IPaneOperations* ops = Ops();
    return !ops ? nullptr : scrapbook ? ops->ScrapbookProject() : ops->CurrentProject();
  };
  auto projectId = [this, scrapbook]() -> int32_t {
    TBrowserClient* client = Client();
    return !client ? 0 : scrapbook ? client->User.ScrapbookFolderId : client->CurrentProjectId;
  };
  // The position is the mode handed on: "SendToNewWindow" stands at 2, so its command calls
  // OpenBookmark with 2.
  const char* const opens[] = {"Open", "OpenNewWindow", "SendToNewWindow"};
  for (int mode = 0; mode < 3; ++mode)
    Command(kind, p + opens[mode], [this, mode, selected] {
      if (IPaneOperations* ops = Ops()) ops->OpenBookmark(mode, selected());
    });
  Command(kind, p + "Copy", [this, kind, selected] {
    if (const TEnumBookmark* bookmark = selected()) CopyItem(kind, bookmark->Id);
  });
  Command(kind, p + "Delete", [this, selected, project] {
    if (IPaneOperations* ops = Ops()) ops->DeleteBookmarks(project(), TreeMenuList(selected()));
  });
  if (!scrapbook)
    Command(kind, p + "DeleteOld", [this] {
      if (IPaneOperations* ops = Ops()) ops->DeleteOldBookmarks();
    });
  Command(kind, p + "TransfertoProject", [this, selected, project] {
    if (IPaneOperations* ops = Ops()) ops->TransferBookmarksToProject(project(), TreeMenuList(selected()));
  });
  Command(kind, p + "TaskCurrentProject", [this, selected, projectId] {
    if (IPaneOperations* ops = Ops()) ops->AddBookmarkTask(projectId(), selected());
  });
  Command(kind, p + "TaskAnyUserWorkgrp", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->AddBookmarkTask(ops->CommunityProjectId(), selected());
  });
  const std::string caption = scrapbook ? "Scrapbook Project" : "Current Project";
  Command(kind, p + "Properties", [this, selected, projectId, caption] {
    int32_t id = projectId();
    if (IPaneOperations* ops = Ops()) ops->EditBookmarkProperties(id, caption, selected());
  });
  Hide(kind, {p + "Sep4", p + "DisplayModes", p + "SelectAll"});
  if (!scrapbook) Hide(kind, {p + "ExpandAll", p + "CollapseAll"});
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this, kind] { PrepareBookmarks(kind, true); });
}

void TExplorerTreeMenus::PrepareBookmarks(int kind, bool fill) {
  // On a page that is no browser tab the items keep their last state; the commands check the same
  // condition and do nothing there.
  if (!BrowserTabCurrent()) return;
  const bool scrapbook = kind == 5;
  const std::string p = scrapbook ? "miTempBookmarks" : "miProjectBookmarks";
  TDocumentsSheet* sheet = fFrame.Documents();
  const TEnumBookmark* selected =
      !sheet ? nullptr : scrapbook ? sheet->SelectedScrapbookBookmark() : sheet->SelectedProjectBookmark();
  // The category submenu is rebuilt only on opening. It is emptied before the categories are asked
  // for, so old entries do not remain when there are none.
  if (QAction* transfer = Item(kind, p + "Transfer"); fill && transfer && transfer->menu()) {
    QMenu& submenu = *transfer->menu();
    ClearMenu(&submenu);
    IPaneOperations* ops = Ops();
    const TProjectCategories* categories = !ops        ? nullptr
                                           : scrapbook ? (ScrapbookCategories ? ScrapbookCategories() : nullptr)
                                                       : ops->CurrentCategories();
    if (categories) {
      const int32_t projectId = !Client() ? 0 : scrapbook ? Client()->User.ScrapbookFolderId : Client()->CurrentProjectId;
      TMenuModelItem model;
      // The entry's Tag is the target category's id. The selection and the category list are those
      // of the opening, held as plain pointers, so both must live until an entry is chosen.
      BuildCategoryMenu(model, *categories, [this, selected, projectId, categories](const TMenuModelItem& item) {
        if (!BrowserTabCurrent()) return;
        if (IPaneOperations* ops = Ops())
          ops->TransferBookmarksToCategory(static_cast<int32_t>(item.Tag), projectId, TreeMenuList(selected),
                                           categories);
      });
      FillMenuFromModel(&submenu, model);
      if (selected) GreyCategoryOfSelection(submenu, {selected->CategoryId});
    }
  }
  for (const char* name : {"Copy", "Delete"})
    if (QAction* item = Item(kind, p + name)) item->setEnabled(selected != nullptr);
  // The scrapbook is left out: FillTours has no site for kind 5, so its lookup would come back
  // empty.
  if (!scrapbook)
    if (QAction* tours = Item(kind, p + "AddToTour")) {
      tours->setEnabled(selected != nullptr);
      if (fill && selected && tours->menu()) FillTours(*tours->menu(), kind);
    }
}

// ---- snippets ----------------------------------------------------------------------

void TExplorerTreeMenus::BuildSnippets(QMenu& menu) {
  constexpr int kind = 1;
  const std::string p = "miProjectSnippets";
  THtmlViewerFrame* frame = &fFrame;
  auto selected = [frame]() -> const TEnumSnippet* {
    return frame->Documents() ? frame->Documents()->SelectedSnippet() : nullptr;
  };
  auto projectId = [this]() -> int32_t { return Client() ? Client()->CurrentProjectId : 0; };
  // Opens in the snippet box through the window, so it works without pane operations; with nothing
  // selected the user is told.
  Command(kind, p + "Open", [this, selected] {
    if (const TEnumSnippet* snippet = selected())
      fWindow.ShowSnippetInBox(*snippet);
    else
      MessageDlg("A snippet must be selected first", TMsgDlgType::Error, QMessageBox::Ok);
  });
  Command(kind, p + "Copy", [this, selected] {
    if (const TEnumSnippet* snippet = selected()) CopyItem(kind, snippet->Id);
  });
  Command(kind, p + "CopyLink", [selected] { CopySnippetLink(selected()); });
  Command(kind, p + "Move", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->TransferSnippetsToProject(ops->CurrentProject(), TreeMenuList(selected()));
  });
  Command(kind, p + "Delete", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->DeleteSnippets(ops->CurrentProject(), TreeMenuList(selected()));
  });
  Command(kind, p + "TaskCurrentProject", [this, selected, projectId] {
    if (IPaneOperations* ops = Ops()) ops->AddSnippetTask(projectId(), selected());
  });
  Command(kind, p + "TaskAnyUserWorkgrp", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->AddSnippetTask(ops->CommunityProjectId(), selected());
  });
  Command(kind, p + "Properties", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->EditSnippetProperties(ops->CurrentProject(), selected());
  });
  Hide(kind, {p + "Print", p + "SelectAll", p + "DisplayModes", p + "AddNote", p + "ExpandAll", p + "CollapseAll"});
  // The snippet box's items: its pages, a typed note, its options.
  menu.addSeparator();
  // Matched by index with kSnippetBoxItems, so both lists must keep the same order. These items
  // are connected directly instead of through Command: they have no original in the pane menu, and
  // they act without a current browser tab too.
  const std::function<void()> boxCommands[] = {[this] { fWindow.ShowSnippetsPage(); },
                                               [this] { fWindow.AddNoteSnippet(); },
                                               [this] { fWindow.EditSnippetOptions(); }};
  for (int index = 0; index < 3; ++index) {
    QAction* item = menu.addAction(QString::fromUtf8(kSnippetBoxItems[index]));
    QObject::connect(item, &QAction::triggered, &menu, boxCommands[index]);
  }
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] { PrepareSnippets(true); });
}

void TExplorerTreeMenus::PrepareSnippets(bool fill) {
  if (!BrowserTabCurrent()) return;
  constexpr int kind = 1;
  const std::string p = "miProjectSnippets";
  const TEnumSnippet* selected = fFrame.Documents() ? fFrame.Documents()->SelectedSnippet() : nullptr;
  IPaneOperations* ops = Ops();
  if (QAction* transfer = Item(kind, p + "Transfer"); fill && transfer && transfer->menu()) {
    ClearMenu(transfer->menu());
    if (const TProjectCategories* categories = ops ? ops->CurrentCategories() : nullptr) {
      const int32_t projectId = Client() ? Client()->CurrentProjectId : 0;
      TMenuModelItem model;
      BuildCategoryMenu(model, *categories, [this, selected, projectId, categories](const TMenuModelItem& item) {
        if (!BrowserTabCurrent()) return;
        if (IPaneOperations* ops = Ops())
          ops->TransferSnippetsToCategory(static_cast<int32_t>(item.Tag), projectId, TreeMenuList(selected),
                                          categories);
      });
      FillMenuFromModel(transfer->menu(), model);
      if (selected) GreyCategoryOfSelection(*transfer->menu(), {selected->CategoryId});
    }
  }
  for (const char* name : {"Copy", "Delete"})
    if (QAction* item = Item(kind, p + name)) item->setEnabled(selected != nullptr);
  // A link exists only for a snippet that recorded its source URL; others get a grey item.
  if (QAction* link = Item(kind, p + "CopyLink")) link->setEnabled(selected && !selected->SourceUrl.empty());
  // A snippet's caption and note, or without a snippet the categories.
  if (QAction* properties = Item(kind, p + "Properties")) properties->setEnabled(true);
  if (QAction* tours = Item(kind, p + "AddToTour")) {
    tours->setEnabled(selected != nullptr);
    if (fill && selected && tours->menu()) FillTours(*tours->menu(), kind);
  }
}

// ---- resources ----------------------------------------------------------------------

void TExplorerTreeMenus::BuildResources(QMenu& menu) {
  constexpr int kind = 2;
  const std::string p = "miProjectResources";
  THtmlViewerFrame* frame = &fFrame;
  auto selected = [frame]() -> const TEnumResource* {
    return frame->Documents() ? frame->Documents()->SelectedResource() : nullptr;
  };
  using TResourceCall = void (IPaneOperations::*)(const TEnumResource*);
  // Commands that differ only in the operation called. Each pairs a name suffix with a member
  // function, so "Lock" becomes miProjectResourcesLock and calls LockResource. A null selection is
  // passed on as it is.
  const std::pair<const char*, TResourceCall> singles[] = {
      {"View", &IPaneOperations::ViewResource},     {"Edit", &IPaneOperations::EditResource},
      {"OpenWith", &IPaneOperations::OpenResourceWith},
      {"SaveAs", &IPaneOperations::SaveResourceAs}, {"Email", &IPaneOperations::EmailResource},
      {"Lock", &IPaneOperations::LockResource},     {"Unlock", &IPaneOperations::UnlockResource},
      {"Properties", &IPaneOperations::EditResourceProperties},
  };
  for (const auto& single : singles) {
    // Copied into the closure, because the table is a local and is gone by the time an item is
    // clicked.
    const TResourceCall call = single.second;
    Command(kind, p + single.first, [this, selected, call] {
      if (IPaneOperations* ops = Ops()) (ops->*call)(selected());
    });
  }
  Command(kind, p + "Copy", [this, selected] {
    if (const TEnumResource* resource = selected()) CopyItem(kind, resource->Id);
  });
  Command(kind, p + "CopyLink", [selected] { CopyResourceLink(selected()); });
  // The selection is checked first, so an empty one brings a message whatever the state of the
  // pane operations.
  Command(kind, p + "Delete", [this, selected] {
    const TEnumResource* resource = selected();
    if (!resource) {
      MessageDlg("A resource must be selected first", TMsgDlgType::Information, QMessageBox::Ok);
      return;
    }
    if (IPaneOperations* ops = Ops()) ops->DeleteResources(TreeMenuList(resource));
  });
  Command(kind, p + "TransfertoProject", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->TransferResourcesToProject(ops->CurrentProject(), TreeMenuList(selected()));
  });
  Hide(kind, {p + "DisplayModes", p + "SelectAll", p + "ExpandAll", p + "CollapseAll"});
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] { PrepareResources(true); });
}

void TExplorerTreeMenus::PrepareResources(bool fill) {
  if (!BrowserTabCurrent()) return;
  constexpr int kind = 2;
  const std::string p = "miProjectResources";
  const TEnumResource* selected = fFrame.Documents() ? fFrame.Documents()->SelectedResource() : nullptr;
  IPaneOperations* ops = Ops();
  if (QAction* transfer = Item(kind, p + "Transfer"); fill && transfer && transfer->menu()) {
    ClearMenu(transfer->menu());
    if (const TProjectCategories* categories = ops ? ops->CurrentCategories() : nullptr) {
      TMenuModelItem model;
      // Unlike the bookmark and snippet calls, the resource transfer takes no project id and no
      // category list, so only the selection is held from the opening on.
      BuildCategoryMenu(model, *categories, [this, selected](const TMenuModelItem& item) {
        if (!BrowserTabCurrent()) return;
        if (IPaneOperations* ops = Ops())
          ops->TransferResourcesToCategory(static_cast<int32_t>(item.Tag), TreeMenuList(selected));
      });
      FillMenuFromModel(transfer->menu(), model);
      if (selected) GreyCategoryOfSelection(*transfer->menu(), {selected->CategoryId});
    }
  }
  // False also without a selection. So nothing selected greys both Lock and Unlock, an unlocked
  // resource enables Lock alone and a locked one Unlock alone.
  const bool locked = selected && (selected->Flags & rfLocked);
  // Name suffixes, each with whether its item is enabled. For SaveAs, Flags of 0x41 give 0x41 &
  // 0x40 = 0x40, so it is greyed; Flags of 0x01 leave it enabled.
  const std::pair<const char*, bool> states[] = {
      {"AddToTour", selected != nullptr},
      {"CopyLink", selected && !ResourceSourceUrl(*selected).empty()},
      {"Copy", selected != nullptr},
      {"Lock", selected && !locked},
      {"Unlock", locked},
      {"SaveAs", selected && !(selected->Flags & kResourceNoSave)},
  };
  for (const auto& state : states)
    if (QAction* item = Item(kind, p + state.first)) item->setEnabled(state.second);
  if (QAction* tours = Item(kind, p + "AddToTour"); fill && selected && tours && tours->menu())
    FillTours(*tours->menu(), kind);
}

// ---- navigation history ---------------------------------------------------------------

void TExplorerTreeMenus::BuildNavigation(QMenu& menu) {
  constexpr int kind = 4;
  const std::string p = "miNavHist";
  THtmlViewerFrame* frame = &fFrame;
  auto selected = [frame]() -> const TEnumUrl* {
    return frame->Documents() ? frame->Documents()->SelectedUrl() : nullptr;
  };
  // The same three modes as for bookmarks, but this pane names its second item "OpenInNewWindow"
  // where bookmarks have "OpenNewWindow", so the lists cannot be shared.
  const char* const opens[] = {"Open", "OpenInNewWindow", "SendToNewWindow"};
  for (int mode = 0; mode < 3; ++mode)
    Command(kind, p + opens[mode], [this, mode, selected] {
      if (IPaneOperations* ops = Ops()) ops->OpenNavigationEntry(mode, selected());
    });
  Command(kind, p + "AddToProjectBookmarks", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->BookmarkUrlToProject(selected());
  });
  Command(kind, p + "AddToTemporaryOtherBookmarks", [this, selected] {
    if (IPaneOperations* ops = Ops()) ops->BookmarkUrlToOtherProject(selected());
  });
  // From here on a missing selection is stopped in the command; the open and bookmark commands
  // above hand the null on.
  Command(kind, p + "TaskCurrentProject", [this, selected] {
    IPaneOperations* ops = Ops();
    if (ops && selected() && Client()) ops->AddNavigationTask(Client()->CurrentProjectId, selected());
  });
  Command(kind, p + "TaskAnyUserWorkgrp", [this, selected] {
    IPaneOperations* ops = Ops();
    if (ops && selected()) ops->AddNavigationTask(ops->CommunityProjectId(), selected());
  });
  Command(kind, p + "BlockthisURL", [this, selected] {
    IPaneOperations* ops = Ops();
    if (ops && selected()) ops->BlockNavigationUrl(selected());
  });
  Command(kind, p + "SaveAsResource", [this, selected] {
    IPaneOperations* ops = Ops();
    if (ops && selected()) ops->SavePageAsResource(selected());
  });
  Command(kind, p + "DeleteUrls", [this] {
    if (IPaneOperations* ops = Ops()) ops->DeleteOldUrls();
  });
  Command(kind, p + "DeleteSelectedUrls", [this] { DeleteSelectedUrl(); });
  Command(kind, p + "Copy", [this, selected] {
    if (const TEnumUrl* entry = selected()) CopyItem(kind, entry->Id);
  });
  Hide(kind, {p + "DisplayModes", p + "Sep5", p + "SelectAll", p + "CopyLink"});
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] { PrepareNavigation(true); });
}

void TExplorerTreeMenus::DeleteSelectedUrl() {
  const TEnumUrl* entry = fFrame.Documents() ? fFrame.Documents()->SelectedUrl() : nullptr;
  if (!entry) {
    MessageDlg("Select a URL first", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // Kept before the question is shown: while the dialog is open the list may change and the entry
  // may go, so the pointer is not used afterwards. The client is fetched after the answer for the
  // same reason.
  const int32_t id = entry->Id;
  if (MessageDlg("Delete selected URL?", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  TBrowserClient* client = Client();
  if (!client) return;
  std::string ids;
  AppendPackedId(ids, id);
  client->DeleteUrls(client->CurrentProjectId, 0, 0, ids);
}

void TExplorerTreeMenus::PrepareNavigation(bool fill) {
  if (!BrowserTabCurrent()) return;
  constexpr int kind = 4;
  const std::string p = "miNavHist";
  const TEnumUrl* selected = fFrame.Documents() ? fFrame.Documents()->SelectedUrl() : nullptr;
  // Taken from the server's build, 0 without a client. The two delete items at the end depend on
  // it and on Shift: build 17 shows DeleteUrls alone, and DeleteSelectedUrls instead with Shift
  // held; builds 9 to 16 show DeleteUrls without Shift and neither with it; below 9 neither
  // appears.
  const int protocol = Client() ? static_cast<int>(Client()->ServerInfo.Build) : 0;
  // Read once, so both delete items are decided by the same key state and never show together.
  const bool shift = Shift();
  const bool snippetsPage = selected && (selected->Flags & kUrlSnippetsPage);
  auto set = [this](const std::string& name, bool visible, bool enabled) {
    if (QAction* item = Item(kind, name)) {
      item->setVisible(visible);
      item->setEnabled(enabled);
    }
  };
  if (QAction* copy = Item(kind, p + "Copy")) copy->setEnabled(selected != nullptr);
  if (QAction* tours = Item(kind, p + "AddToTour")) {
    tours->setEnabled(selected != nullptr);
    if (fill && selected && tours->menu()) FillTours(*tours->menu(), kind);
  }
  set(p + "SaveAsResource", selected != nullptr, selected != nullptr);
  if (QAction* separator = Item(kind, p + "Sep2")) separator->setVisible(!snippetsPage);
  // For the snippets page these vanish with the separator above. With nothing selected
  // snippetsPage is false, so they stay visible but greyed.
  for (const char* name : {"AddToProjectBookmarks", "AddToTemporaryOtherBookmarks", "AddToDoItem", "BlockthisURL"})
    set(p + name, !snippetsPage, selected != nullptr);
  set(p + "DeleteUrls", protocol >= 9 && !shift, true);
  set(p + "DeleteSelectedUrls", shift && protocol > 16, true);
}
