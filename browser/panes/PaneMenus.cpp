/*
 * Builds the panes' context menus from the shared table and keeps them in step with the panes. The
 * actions are made once; each view is then wired for right click, double click and key presses.
 * When a menu opens, or a key matches a shortcut, a fresh snapshot of the pane is taken and the
 * menu rules are applied, so an item is judged by the present selection. Chosen items run through
 * the command object, and the category and tour submenus are filled on demand.
 */
#include "browser/panes/PaneMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTextEdit>
#include <variant>

#include "browser/chrome/CategoryMenu.h"
#include "browser/panes/PaneCopyLink.h"
#include "browser/panes/PaneOperations.h"
#include "browser/panes/PaneTours.h"
#include "browser/panes/PaneUnbuiltItems.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/MenuModelFill.h"

namespace {

template <class TList>
bool NoRecords(const TList* list) {
  // A missing list counts as an empty one.
  return !list || list->Count() == 0;
}

}  // namespace

TPaneMenus::TPaneMenus(TPaneMenuDeps deps) : fDeps(std::move(deps)) {
  Build();
  TProjectPanes& panes = *fDeps.Panes;
  for (TPaneKind pane : {pkResearch, pkBookmarks, pkNavigation, pkResources, pkSnippets, pkScrapbook, pkWhatsNew})
    AttachTo(pane, PaneAdapter(panes, pane)->View());
  // The statistics summary is a text widget, not a report view, so it gets the menu and the keys
  // but no double click.
  if (fDeps.Stats) AttachTo(pkStats, fDeps.Stats);
}

TPaneMenus::~TPaneMenus() {
  for (const auto& [watched, pane] : fWatched) watched->removeEventFilter(this);
}

void TPaneMenus::Build() {
  std::map<std::string, QMenu*> submenus;
  std::map<QMenu*, QActionGroup*> groups;
  for (const TPaneMenuItem& row : PaneMenuTable()) {
    std::unique_ptr<QMenu>& top = fMenus[row.Pane];
    if (!top) top = std::make_unique<QMenu>();
    // at() throws for an unknown name, so the table must list a submenu before its children.
    QMenu* parent = row.Parent ? submenus.at(row.Parent) : top.get();
    QAction* action = nullptr;
    const bool opensSubmenu = row.Command == TPaneCommand::None || row.Command == TPaneCommand::TransferToCategory ||
                              row.Command == TPaneCommand::AddToTour;
    if (std::string(row.Caption) == "-") {
      // Separators are named and stored like other items, which lets the menu rules hide them with
      // their group.
      action = parent->addSeparator();
    } else if (opensSubmenu) {
      QMenu* submenu = parent->addMenu(QString::fromUtf8(row.Caption));
      submenus[row.Name] = submenu;
      action = submenu->menuAction();
      const TPaneKind pane = row.Pane;
      if (row.Command == TPaneCommand::TransferToCategory)
        connect(submenu, &QMenu::aboutToShow, this, [this, pane, submenu] { FillCategories(pane, *submenu); });
    } else {
      action = parent->addAction(QString::fromUtf8(row.Caption));
      if (row.Shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(row.Shortcut)));
      action->setShortcutContext(Qt::WidgetShortcut);  // the pane's own key handling runs it
      const bool mode = row.Command == TPaneCommand::RatingMode || row.Command == TPaneCommand::KeywordMode ||
                        row.Command == TPaneCommand::UserMode;
      action->setCheckable(mode);
      // A mode's options exclude each other: choosing one unticks the one chosen before.
      if (mode) {
        // Groups are keyed by the menu that holds the items, so mode items in one submenu exclude
        // each other and leave the ticks of another submenu alone.
        QActionGroup*& group = groups[parent];
        if (!group) group = new QActionGroup(parent);
        group->addAction(action);
      }
      // The handler keeps the row's address for as long as the menu lives, so the table's vector
      // must not be changed or rebuilt after this.
      const TPaneMenuItem* item = &row;
      connect(action, &QAction::triggered, this, [this, item] { fCommands.Run(*item); });
    }
    action->setObjectName(QString::fromUtf8(row.Name));
    if (row.Command == TPaneCommand::ExpandAll)
      action->setStatusTip(QStringLiteral("Click to expand/collapse category views"));
    // Names must be unique across all panes: a repeated one would replace the earlier action here,
    // and lookups would no longer reach it.
    fItems[row.Name] = action;
  }
  for (auto& [pane, menu] : fMenus) {
    menu->setObjectName(QString::fromUtf8(PaneMenuPrefix(pane)) + QStringLiteral("Menu"));
    const TPaneKind kind = pane;
    connect(menu.get(), &QMenu::aboutToShow, this, [this, kind] { PrepareMenu(kind); });
  }
  HoldGreyedPaneItems([this](const std::string& name) { return Item(name); });
}

void TPaneMenus::AttachTo(TPaneKind pane, QWidget* widget) {
  // With this policy Qt emits the signal connected below instead of letting the widget show its
  // own menu, which a QTextEdit would otherwise do.
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(widget, &QWidget::customContextMenuRequested, this,
          [this, pane, widget](const QPoint& pos) { Popup(pane, widget->mapToGlobal(pos)); });
  if (auto* view = qobject_cast<TReportView*>(widget)) {
    // A double click on a row opens it; on a group line it only opens or closes the group.
    connect(view, &QAbstractItemView::doubleClicked, this, [this, pane] {
      const TReportAdapter* adapter = PaneAdapter(*fDeps.Panes, pane);
      if (!adapter || !adapter->GetSelectedRecord()) return;
      // Only a pane whose menu has an Open item reacts. The row passed on is made up here with tag
      // 0, the mode for the current tab.
      const std::string open = std::string(PaneMenuPrefix(pane)) + "Open";
      if (fItems.count(open)) fCommands.Run({pane, "", nullptr, "", nullptr, 0, TPaneCommand::Open});
    });
  }
  widget->installEventFilter(this);
  fWatched[widget] = pane;
}

QMenu* TPaneMenus::Menu(TPaneKind pane) const {
  auto it = fMenus.find(pane);
  return it == fMenus.end() ? nullptr : it->second.get();
}

QAction* TPaneMenus::Item(const std::string& name) const {
  auto it = fItems.find(name);
  return it == fItems.end() ? nullptr : it->second;
}

bool TPaneMenus::ShiftHeld() const {
  // The injected callback wins. Otherwise Qt asks the window system for the keys held now, not
  // those of the last event it delivered.
  if (fDeps.ShiftHeld) return fDeps.ShiftHeld();
  return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

TPaneMenuState TPaneMenus::StateOf(TPaneKind pane) const {
  TProjectPanes& panes = *fDeps.Panes;
  TPaneMenuState state;
  // Without a client the protocol is 0, which greys or hides the items that need a minimum
  // version.
  state.Protocol = fDeps.Client ? static_cast<int>(fDeps.Client->ServerInfo.Build) : 0;
  state.Shift = ShiftHeld();
  // Common values come from the adapter first; the cases below replace those that the pane
  // measures differently.
  if (const TReportAdapter* adapter = PaneAdapter(panes, pane)) {
    state.Selected = adapter->GetSelectedRecords().size();
    state.HasCurrent = adapter->GetSelectedRecord() != nullptr;
    state.ListEmpty = adapter->Model().ItemCount() == 0;
  }
  switch (pane) {
    case pkResearch:
    case pkBookmarks:
    case pkScrapbook: {
      const TBookmarkRVProxy& list = pane == pkResearch    ? panes.LinkSummary()
                                     : pane == pkBookmarks ? panes.Bookmarks()
                                                           : panes.Scrapbook();
      // Replaces the adapter's answer: what counts is the records in the data, not the items in
      // the model.
      state.ListEmpty = NoRecords(list.Data());
      if (const TEnumBookmark* line = list.GetSelected()) state.CurrentFlags = line->PageFlags;
      state.RatingMode = list.RatingMode();
      state.KeywordMode = list.KeywordMode();
      state.UserMode = list.UserMode();
      break;
    }
    case pkNavigation:
      state.ListEmpty = NoRecords(panes.Navigation().Data());
      if (const TEnumUrl* entry = panes.Navigation().GetSelected()) state.CurrentFlags = entry->Flags;
      state.RatingMode = panes.Navigation().RatingMode();
      break;
    case pkResources: {
      const auto selected = panes.Resources().GetSelectedList();
      // With several rows selected the flags stay 0; the rules read them only when exactly one row
      // is selected.
      if (selected.size() == 1 && selected.front()) state.OneFlags = selected.front()->Flags;
      // The copy command uses the same function, so the item is enabled exactly when there is a
      // link to copy.
      state.OneHasLink = !ResourceLinkToCopy(panes.Resources()).empty();
      state.UserMode = panes.Resources().UserMode();
      break;
    }
    case pkSnippets:
      state.OneHasLink = !SnippetLinkToCopy(panes.Snippets()).empty();
      state.RatingMode = panes.Snippets().RatingMode();
      state.UserMode = panes.Snippets().UserMode();
      break;
    case pkWhatsNew:
      state.CurrentIsBookmark = std::holds_alternative<const TEnumBookmark*>(panes.WhatsNew().GetSelected());
      state.UserMode = panes.WhatsNew().UserMode();
      state.Selected = panes.WhatsNew().GetSelectedList().size();
      break;
    case pkStats: state.TextSelected = fDeps.Stats && fDeps.Stats->textCursor().hasSelection(); break;
  }
  return state;
}

// Runs when the menu is about to show and also when a shortcut is matched without any menu. The
// rules must come first, because the tours step reads the enabled state they have just set.
void TPaneMenus::PrepareMenu(TPaneKind pane) {
  const TPaneMenuState state = StateOf(pane);
  ApplyPaneMenuRules(pane, state, [this](const std::string& name) { return Item(name); });
  // The category submenu is rebuilt each time, the tours one only when it can be used.
  const std::string prefix = PaneMenuPrefix(pane);
  if (QAction* transfer = Item(prefix + "Transfer"); transfer && transfer->menu())
    FillCategories(pane, *transfer->menu());
  if (QAction* tours = Item(prefix + "AddToTour"); tours && tours->menu() && tours->isEnabled())
    FillTours(pane, *tours->menu());
}

void TPaneMenus::FillCategories(TPaneKind pane, QMenu& menu) {
  // Cleared before the early return below, so no entries of an earlier opening remain when there
  // are no categories.
  ClearMenu(&menu);
  const TProjectCategories* categories = nullptr;
  if (pane == pkScrapbook)
    categories = fDeps.ScrapbookCategories ? fDeps.ScrapbookCategories() : nullptr;
  else if (fDeps.Ops)
    categories = fDeps.Ops->CurrentCategories();
  // Fallback for every pane, the Scrapbook included: the categories the bookmarks pane holds.
  if (!categories) categories = fDeps.Panes->Bookmarks().Categories();
  if (!categories) return;
  TMenuModelItem model;
  BuildCategoryMenu(model, *categories, [this, pane](const TMenuModelItem& item) {
    fCommands.TransferToCategory(pane, static_cast<int32_t>(item.Tag));
  });
  FillMenuFromModel(&menu, model);
  // Must follow the fill, since it works on the entries just created.
  GreyCategoryOfSelection(menu, SelectionCategories(pane));
}

// Gives one category id for each selected row, repeats included: rows in categories 4, 4 and 7
// give 4, 4, 7. Panes not listed here give an empty result.
std::vector<int32_t> TPaneMenus::SelectionCategories(TPaneKind pane) const {
  std::vector<int32_t> ids;
  // A generic lambda, because each pane's list holds another record type; all it needs is a
  // CategoryId. The pointers are used without a null test.
  auto add = [&ids](const auto& selected) {
    for (const auto* item : selected) ids.push_back(item->CategoryId);
  };
  TProjectPanes& panes = *fDeps.Panes;
  switch (pane) {
    case pkBookmarks: add(panes.Bookmarks().GetSelectedList()); break;
    case pkScrapbook: add(panes.Scrapbook().GetSelectedList()); break;
    case pkResources: add(panes.Resources().GetSelectedList()); break;
    case pkSnippets: add(panes.Snippets().GetSelectedList()); break;
    default: break;
  }
  return ids;
}

void TPaneMenus::FillTours(TPaneKind pane, QMenu& menu) {
  TPaneTours context;
  context.Client = fDeps.Client;
  // Project and tours are read now, while the submenu is being filled; the selected sites are read
  // later, when the callback below is called.
  context.ProjectId = fDeps.OpenProject ? fDeps.OpenProject() : 0;
  context.Tours = fDeps.Tours ? fDeps.Tours() : nullptr;
  context.DialogOwner = fDeps.DialogOwner ? fDeps.DialogOwner() : nullptr;
  TProjectPanes* panes = fDeps.Panes;
  const auto bookmarks = fDeps.ProjectBookmarks;
  // Captures the panes pointer and a copy of the bookmarks callback, not the local variables by
  // reference, so it can be called after this function has returned, as long as the panes live.
  context.Sites = [panes, pane, bookmarks] { return PaneSelectionSites(*panes, pane, bookmarks ? bookmarks() : nullptr); };
  FillPaneToursMenu(menu, context);
}

void TPaneMenus::Popup(TPaneKind pane, const QPoint& globalPos) {
  // popup() makes the menu emit aboutToShow, which runs PrepareMenu, so no state is set here.
  if (QMenu* menu = Menu(pane)) menu->popup(globalPos);
}

// Finds the pane's item for a pressed key and returns it only if it may run now. The state is
// refreshed after a match and not before, so ordinary typing does not cost a snapshot and a
// refilled submenu.
QAction* TPaneMenus::KeyItem(TPaneKind pane, const QKeyCombination& key) {
  const QKeySequence pressed(key);
  const std::string prefix = PaneMenuPrefix(pane);
  QAction* match = nullptr;
  // The prefix alone is not enough: "miResearch" also begins the names of the "miResearchStats"
  // items, so the action must be in this pane's own menu too. Only that menu's direct items are
  // searched, so a shortcut inside a submenu does not match.
  for (const auto& [name, action] : fItems)
    if (name.rfind(prefix, 0) == 0 && !action->shortcut().isEmpty() && action->shortcut() == pressed &&
        Menu(pane)->actions().contains(action))
      match = action;
  if (!match) return nullptr;
  PrepareMenu(pane);
  return match->isEnabled() && match->isVisible() ? match : nullptr;
}

// Qt offers a key first as a ShortcutOverride and then as a key press. Both go through the same
// lookup, but only the press triggers the item. When no item matches, or the match is greyed or
// hidden, the event goes on to the widget as usual.
bool TPaneMenus::eventFilter(QObject* watched, QEvent* event) {
  const auto it = fWatched.find(watched);
  if (it == fWatched.end()) return QObject::eventFilter(watched, event);
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QAction* item = KeyItem(it->second, key->keyCombination());
  if (!item) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    // The key comes to the pane as a key press, not to a window shortcut.
    event->accept();
    return true;
  }
  item->trigger();
  return true;
}
