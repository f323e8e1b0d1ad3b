// The history window's four popups: building them, wiring them to the
// views, and their enabling at each popup; the view, sort, size, user
// filter, status area and "close on double-click" items.
#include <fmt/format.h>

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QMenu>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "rpc/BrowserClient.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/forms/FindDialog.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryWindowPort.h"

namespace {

// The user flag that marks an account from another server.
constexpr uint16_t kExternalUser = 0x04;
// The user option that closes the window when a link was double-clicked.
constexpr uint16_t kCloseOnDoubleClick = 0x1000;
// A link to the snippet page: its site type carries this bit.
constexpr uint8_t kSnippetCategoryLink = 0x20;
// Transfers between projects need a server of this protocol or later.
constexpr int kTransferProtocol = 13;

// These tags share the item data slot with real user ids, so a user id must not equal either. A
// click with -1 turns the filter off in miViewUserClick; -2 marks the separator, which has no
// handler.
constexpr int32_t kAllUsersTag = -1;
constexpr int32_t kUsersSeparatorTag = -2;

// The menu owns the new item, so callers keep plain pointers. The data starts as 0, and
// TaggedRadio overwrites it with a tag that the click handlers and check loops read back. Without
// a hint the item gets no status tip of its own.
QAction* Item(QMenu* menu, const char* name, const char* caption, const char* hint = nullptr) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setObjectName(name);
  if (hint) item->setStatusTip(QString::fromUtf8(hint));
  item->setData(0);
  return item;
}

// The tag is the value the click handler passes on, and the group keeps at most one of its items
// checked. The popup handlers that check by position need the items added in tag order, starting
// from 0.
QAction* TaggedRadio(QMenu* menu, QActionGroup* group, const char* name, const char* caption, int tag) {
  QAction* item = Item(menu, name, caption);
  item->setCheckable(true);
  item->setData(tag);
  group->addAction(item);
  return item;
}

// Shown in the menu, taken by the window's own keys (the views' Del).
void ShowShortcut(QAction* item, const QKeySequence& keys) {
  item->setShortcut(keys);
  item->setShortcutContext(Qt::WidgetShortcut);
}

// Qt takes a single ampersand in a menu caption as the mark of a shortcut letter, so each one is
// doubled: "R&D" becomes "R&&D" and shows as "R&D". Apply it to names from data, not to the fixed
// captions, whose ampersands are meant as marks.
std::string CaptionText(const std::string& name) {
  std::string out;
  for (char c : name) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

}  // namespace

// Each popup gets its own submenu and its own exclusive group, so a choice made in one doesn't
// move the check in another. CheckFontItems brings them in line with the view's size when a popup
// opens.
QMenu* THistoryCommands::AddFontsMenu(QMenu* menu, const char* name) {
  QMenu* fonts = menu->addMenu("T&ext Size");
  fonts->setObjectName(name);
  // The entry visible in the parent menu is the submenu's menuAction, a separate object from the
  // submenu, so it needs the name and the tip itself.
  fonts->menuAction()->setObjectName(name);
  fonts->menuAction()->setStatusTip("Choose the font size for this list");
  auto* group = new QActionGroup(fonts);
  // The numbers are the TFontSize values (fsLarge 2, fsMedium 1, fsSmall 0), so the tag goes to
  // SetFontSize unchanged and compares directly with GetFontSize.
  for (auto [caption, size] : {std::pair{"&Large", 2}, std::pair{"&Medium", 1}, std::pair{"&Small", 0}}) {
    const int tag = size;  // clang 14 cannot capture a structured binding
    QAction* item = TaggedRadio(fonts, group, tag == 2 ? "Large" : tag == 1 ? "Medium" : "Small", caption, tag);
    connect(item, &QAction::triggered, this, [this, tag] {
      // The view is looked up at the click, not when the menu is built, so one menu serves
      // whichever view is current then. With no current view the click does nothing.
      if (IHistoryProxy* view = fForm.CurrentView()) view->SetFontSize(tag);
    });
  }
  return fonts;
}

// The popup menus must exist before the Build methods run, since these only fill them. Items whose
// state depends on the view are set later, in menuHistoryTabPopup, each time the menu is about to
// show.
void THistoryCommands::BuildHistoryTabMenu() {
  menuHistoryTab->setObjectName("menuHistoryTab");
  miHistoryView = menuHistoryTab->addMenu("&View");
  miHistoryView->setObjectName("miHistoryView");
  auto* views = new QActionGroup(miHistoryView);
  // The tags are the TViewMode values 0 to 3 and also the items' positions in the submenu.
  // menuHistoryTabPopup checks by position, so a new or moved item must keep the two equal.
  miHistoryViewByCategory = TaggedRadio(miHistoryView, views, "miHistoryViewByCategory", "By &Category", 0);
  miHistoryViewBySite = TaggedRadio(miHistoryView, views, "miHistoryViewBySite", "By &Site", 1);
  miHistoryViewByVisit = TaggedRadio(miHistoryView, views, "miHistoryViewByVisit", "By &Visit", 2);
  miHistoryViewByDate = TaggedRadio(miHistoryView, views, "miHistoryViewByDate", "By &Date", 3);
  // Both the mode and the tab are read when the item is clicked, so the change goes to the tab
  // open at that moment.
  for (QAction* item : views->actions())
    connect(item, &QAction::triggered, this,
            [this, item] { fForm.SetHistoryView(item->data().toInt(), fForm.TabIndex()); });

  miHistorySortBy = menuHistoryTab->addMenu("&Sort by");
  miHistorySortBy->setObjectName("miHistorySortBy");
  auto* sorts = new QActionGroup(miHistorySortBy);
  // These tags count from 0 while TSortMode counts from 1, so the click handler adds one and
  // menuHistoryTabPopup subtracts it again. "Name" has tag 1 and sends 2, which is smName.
  miHistorySortByDateTime = TaggedRadio(miHistorySortBy, sorts, "miHistorySortByDateTime", "&Date", 0);
  miHistorySortByDesc = TaggedRadio(miHistorySortBy, sorts, "miHistorySortByDesc", "&Name", 1);
  miHistorySortByRating = TaggedRadio(miHistorySortBy, sorts, "miHistorySortByRating", "&Rating", 2);
  miHistorySortByPopularity = TaggedRadio(miHistorySortBy, sorts, "miHistorySortByPopularity", "&Popularity", 3);
  // A hidden item still holds its place in the submenu's action list, so position 3 goes on
  // matching smPopularity (4) in the check loop.
  miHistorySortByPopularity->setVisible(false);
  for (QAction* item : sorts->actions())
    connect(item, &QAction::triggered, this, [this, item] {
      if (IHistoryProxy* view = fForm.CurrentView()) view->SetSortMode(item->data().toInt() + 1);
    });

  miHistoryViewUsers = menuHistoryTab->addMenu("View &Users");
  miHistoryViewUsers->setObjectName("miHistoryViewUsers");
  miHistoryViewUsers->menuAction()->setStatusTip("Show items added to project by ticked users");
  miHistoryViewSearch = Item(menuHistoryTab, "miHistoryViewSearch", "&Find...", "Search the list for specified text");
  ShowShortcut(miHistoryViewSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(miHistoryViewSearch, &QAction::triggered, this, [this] { OpenFindDialog(); });
  miHistoryFonts = AddFontsMenu(menuHistoryTab, "miHistoryFonts");
  connect(menuHistoryTab, &QMenu::aboutToShow, this, [this] { menuHistoryTabPopup(); });
}

// The three open items both item menus start with: modes 0, 1 and 2.
void THistoryCommands::AddOpenItems(QMenu* menu, const std::array<QAction**, 3>& items,
                                    const std::array<const char*, 3>& names, const char* openHint) {
  // The index is the open mode given to OpenSelected, so captions, hints, names and item slots
  // must all stay in the same order. The created items are written through the slots into the
  // caller's own members.
  const char* const captions[3] = {"&Open", "Open in &New Window", "&Send to New Window"};
  const char* const hints[3] = {openHint, "Open this link in a new browser window and switch to that window",
                                "Send this link to a new browser window and remain at the current window"};
  for (int mode = 0; mode < 3; ++mode) {
    QAction* item = *items[mode] = Item(menu, names[mode], captions[mode], hints[mode]);
    connect(item, &QAction::triggered, this, [this, mode] { OpenSelected(mode); });
  }
  // The first item is drawn as the default one. It opens with mode 0, the same mode DoDblClick
  // uses.
  menu->setDefaultAction(*items[0]);
}

void THistoryCommands::BuildBookmarksMenu() {
  QMenu* m = menuBookmarks;
  m->setObjectName("menuBookmarks");
  // The addresses of the item members are passed because the items don't exist yet; AddOpenItems
  // creates them and fills the members in.
  AddOpenItems(m, {&miBookmarkGoTo, &miBookmarkOpenNewWin, &miBookmarkSendToWin},
               {"miBookmarkGoTo", "miBookmarkOpenNewWin", "miBookmarkSendToWin"}, "Open selected item");
  m->addSeparator();
  miBookmarksTransfer =
      Item(m, "miBookmarksTransfer", "Transfer to Project...", "Move/copy the selected item to another project");
  miBookmarksAddToTour = Item(m, "miBookmarksAddToTour", "Add to &Tour...", "Add selected item to a tour");
  // The submenu starts empty and is refilled through OnBuildAddToTour at every popup, so its
  // entries follow the current selection and must not be kept by pointer from one popup to the
  // next.
  miBookmarksAddToTour->setMenu(new QMenu(m));
  miBookmarkDelete = Item(m, "miBookmarkDelete", "&Delete...", "Delete selected item");
  ShowShortcut(miBookmarkDelete, QKeySequence(Qt::Key_Delete));
  miBookmarkSaveURLAsProjectResource = Item(m, "miBookmarkSaveURLAsProjectResource", "Save URL as Project Resource...",
                                            "Save selected URL as a project resource");
  m->addSeparator();
  miBookmarkCopyLink = Item(m, "miBookmarkCopyLink", "Copy Lin&k", "Copy this URL to the Windows clipboard");
  miBookmarkSearch = Item(m, "miBookmarkSearch", "&Find...", "Search the list for specified text");
  ShowShortcut(miBookmarkSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
  m->addSeparator();
  miBookmarkFonts = AddFontsMenu(m, "miBookmarkFonts");
  miBookmarkHideStatus = Item(m, "miBookmarkHideStatus", "Hide &Status", "Show or hide the status window");
  miBookmarkDlbClickClose = Item(m, "miBookmarkDlbClickClose", "Close on Double-Click",
                                 "Check to have Roamrecorder auto-close when a link has been double clicked");
  miBookmarkDlbClickClose->setCheckable(true);
  m->addSeparator();
  miBookmarkProperties = Item(m, "miBookmarkProperties", "&Properties...", "Edit selected item properties");

  connect(miBookmarksTransfer, &QAction::triggered, this, [this] { miBookmarksTransferClick(); });
  connect(miBookmarkDelete, &QAction::triggered, this, [this] { miBookmarkDeleteClick(); });
  connect(miBookmarkSaveURLAsProjectResource, &QAction::triggered, this, [this] { SaveItemAsResource(); });
  connect(miBookmarkCopyLink, &QAction::triggered, this, [this] { CopyLinkClick(); });
  connect(miBookmarkSearch, &QAction::triggered, this, [this] { OpenFindDialog(); });
  connect(miBookmarkHideStatus, &QAction::triggered, this, [this] { miHistoryHideStatusClick(); });
  connect(miBookmarkDlbClickClose, &QAction::triggered, this, [this] { miDlbClickCloseClick(); });
  connect(miBookmarkProperties, &QAction::triggered, this, [this] { miBookmarkPropertiesClick(); });
  connect(m, &QMenu::aboutToShow, this, [this] { menuBookmarksPopup(); });
}

void THistoryCommands::BuildUrlsMenu() {
  QMenu* m = menuUrls;
  m->setObjectName("menuUrls");
  AddOpenItems(m, {&miUrlsGoTo, &miUrlsOpenNewWin, &miUrlsSendToNewWin},
               {"miUrlsGoTo", "miUrlsOpenNewWin", "miUrlsSendToNewWin"},
               "Open this link in the current browser window");
  // The separator is kept in a member because menuUrlsPopup hides it together with the group below
  // it; otherwise two separators would meet with nothing between them.
  miUrlsSep1 = m->addSeparator();
  miUrlsAddToProjectBookmarks = Item(m, "miUrlsAddToProjectBookmarks", "Add to &Project Bookmarks...",
                                     "Add a bookmark for this page to the Project Bookmarks");
  miUrlsAddToTemporaryOtherBookmarks =
      Item(m, "miUrlsAddToTemporaryOtherBookmarks", "Add bookmark to &Scrapbook/Other Project...",
           "Add a bookmark for this page to your Scrapbook project or other project for later review");
  // The member holds the submenu's entry in the parent menu, not the submenu, so that
  // menuUrlsPopup can show, hide and enable the whole branch like a single item.
  QMenu* todo = m->addMenu("Add To-&Do Item");
  miUrlsAddToDoItem = todo->menuAction();
  miUrlsAddToDoItem->setObjectName("miUrlsAddToDoItem");
  miUrlsAddTaskCurrentProject = Item(todo, "miUrlsAddTaskCurrentProject", "&Current Project...",
                                     "Assign a task to To-Do list of the current project");
  miUrlsAddTaskAnyUserWorkgrp =
      Item(todo, "miUrlsAddTaskAnyUserWorkgrp", "&Any User/Workgroup...", "Assign a task to any user or workgroup");
  miUrlsAddToTour = Item(m, "miUrlsAddToTour", "Add to Tour...", "Add currently selected item to a tour");
  miUrlsAddToTour->setMenu(new QMenu(m));
  miUrlsBlockURL =
      Item(m, "miUrlsBlockURL", "&Block this URL...", "Do not access content at sites starting with this URL");
  miUrlsSaveAsResource =
      Item(m, "miUrlsSaveAsResource", "Save Page as Project Resource...", "Save selected URL as a project resource");
  m->addSeparator();
  miUrlsCopyLink = Item(m, "miUrlsCopyLink", "Copy Lin&k", "Copy this URL to the Windows clipboard");
  miUrlsSearch = Item(m, "miUrlsSearch", "&Find...", "Search the list for specified text");
  ShowShortcut(miUrlsSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
  m->addSeparator();
  miUrlsFonts = AddFontsMenu(m, "miUrlsFonts");
  miUrlsHideStatus = Item(m, "miUrlsHideStatus", "Hide &Status Window", "Show or hide the status window");
  miUrlsDlbClickClose = Item(m, "miUrlsDlbClickClose", "Close on Double-Click",
                             "Check to have Roamrecorder auto-close when a link has been double clicked");
  miUrlsDlbClickClose->setCheckable(true);

  // Each pair of items shares one handler, and the flag picks the target: false for the current
  // project, true for the choice of another project, user or workgroup.
  connect(miUrlsAddToProjectBookmarks, &QAction::triggered, this, [this] { AddToBookmarks(false); });
  connect(miUrlsAddToTemporaryOtherBookmarks, &QAction::triggered, this, [this] { AddToBookmarks(true); });
  connect(miUrlsAddTaskCurrentProject, &QAction::triggered, this, [this] { AddToDoTask(false); });
  connect(miUrlsAddTaskAnyUserWorkgrp, &QAction::triggered, this, [this] { AddToDoTask(true); });
  connect(miUrlsBlockURL, &QAction::triggered, this, [this] { BlockUrlClick(); });
  connect(miUrlsSaveAsResource, &QAction::triggered, this, [this] { SaveEntryAsResource(); });
  connect(miUrlsCopyLink, &QAction::triggered, this, [this] { CopyLinkClick(); });
  connect(miUrlsSearch, &QAction::triggered, this, [this] { OpenFindDialog(); });
  connect(miUrlsHideStatus, &QAction::triggered, this, [this] { miHistoryHideStatusClick(); });
  connect(miUrlsDlbClickClose, &QAction::triggered, this, [this] { miDlbClickCloseClick(); });
  connect(m, &QMenu::aboutToShow, this, [this] { menuUrlsPopup(); });
}

void THistoryCommands::BuildHistoryMenu() {
  menuHistory->setObjectName("menuHistory");
  miHistoryFind = Item(menuHistory, "miHistoryFind", "&Find...");
  // The window's own key: Ctrl+F finds wherever the window has the focus.
  miHistoryFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  // The Find items of the other popups show the same key but have widget context. Giving a second
  // action in this window the window context with Ctrl+F would make the key ambiguous, and Qt
  // would then trigger neither in the normal way.
  miHistoryFind->setShortcutContext(Qt::WindowShortcut);
  // Qt activates a shortcut through the widgets its action belongs to. This popup hangs in no menu
  // bar, so the action also joins the form, or Ctrl+F would not reach it.
  fForm.addAction(miHistoryFind);
  miHistoryHideStatus = Item(menuHistory, "miHistoryHideStatus", "Hide &Status Window");
  connect(miHistoryFind, &QAction::triggered, this, [this] { OpenFindDialog(); });
  connect(miHistoryHideStatus, &QAction::triggered, this, [this] { miHistoryHideStatusClick(); });
  connect(menuHistory, &QMenu::aboutToShow, this, [this] { menuHistoryPopup(); });
}

// Right clicks on the views pop their menus, on the rest of the window its
// own; double clicks on the views open the item.
void THistoryCommands::WireControls() {
  // The menu pointer is copied into the handler here, so the menus must already be created when
  // this runs. Qt reports the position for a scroll area in viewport coordinates, hence the
  // viewport, not the view, is handed on for the mapping to the screen.
  auto popupOn = [this](QAbstractScrollArea* view, QMenu* menu) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view, menu](const QPoint& pos) { PopupAt(menu, view->viewport(), pos); });
  };
  // Bookmark views share one menu and URL views another. The menu handlers ask the form for the
  // current view instead of the control that was clicked, so the clicked control has to belong to
  // that view.
  popupOn(fForm.tvBookmarks, menuBookmarks);
  popupOn(fForm.vlbBookmarks, menuBookmarks);
  popupOn(fForm.vlbNavHistory, menuUrls);
  popupOn(fForm.tvNavTrail, menuUrls);
  popupOn(fForm.vlbNavTrail, menuUrls);
  fForm.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&fForm, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupAt(menuHistory, &fForm, pos); });

  for (QTreeWidget* tree : {fForm.tvBookmarks, fForm.tvNavTrail})
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { DoDblClick(); });
  for (QListView* list : {fForm.vlbBookmarks, fForm.vlbNavHistory, fForm.vlbNavTrail})
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { DoDblClick(); });
}

void THistoryCommands::PopupAt(QMenu* menu, QWidget* control, const QPoint& pos) {
  // popup returns at once, unlike exec, so nothing after this call may count on the user having
  // chosen an item.
  menu->popup(control->mapToGlobal(pos));
}

void THistoryCommands::PopupHistoryTabMenu(const QPoint& globalPos) {
  // Without a current view menuHistoryTabPopup returns early and would leave the checks and tips
  // of an earlier view, so the menu isn't opened at all.
  if (fForm.CurrentView()) menuHistoryTab->popup(globalPos);
}

// ---- enabling at popup

void THistoryCommands::FillUsersMenu(IHistoryProxy* view) {
  // Clearing deletes the old items and, with them, their connections. The list is built anew at
  // every popup because the users and the view's records can change in between.
  miHistoryViewUsers->clear();
  auto add = [this](const std::string& caption, int32_t tag) {
    QAction* item = miHistoryViewUsers->addAction(QString::fromStdString(caption));
    item->setCheckable(true);
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, tag] { miViewUserClick(tag); });
    return item;
  };
  // "All" has to be added first: the last step of this method finds it as the first action.
  add("All", kAllUsersTag);
  miHistoryViewUsers->addSeparator()->setData(kUsersSeparatorTag);
  std::vector<std::pair<std::string, int32_t>> names;
  const TEnumUsers& users = fForm.Client().Users;
  for (int i = 0; i < users.Count(); ++i) {
    const TEnumUser* user = users.GetItem(i);
    // Users are listed when the view says it has them, so the menu doesn't offer a filter for a
    // user without records there.
    if (!user || !view->HasUser(user->Id)) continue;
    std::string name = user->FullName;
    // The suffix is added before sorting and so takes part in it: of two users with the same name,
    // the external one comes after the plain one.
    if (user->Flags & kExternalUser) name = fmt::format("{} [external user]", name);
    names.emplace_back(std::move(name), user->Id);
  }
  // The comparison goes by bytes, so "Zoe" sorts before "adam". Users with equal names keep the
  // order of the client's list.
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const bool filterOn = view->GetUserFilterOn();
  const std::vector<std::string>& filter = view->GetUserFilter();
  for (const auto& [name, id] : names) {
    QAction* item = add(CaptionText(name), id);
    // The filter holds ids as decimal texts, so the number is converted before the search: user 12
    // is ticked when the filter is on and holds "12". With the filter off no user is ticked, and
    // "All" is.
    item->setChecked(filterOn && std::find(filter.begin(), filter.end(), std::to_string(id)) != filter.end());
  }
  miHistoryViewUsers->actions().first()->setChecked(!filterOn);
}

void THistoryCommands::CheckFontItems(QMenu* fonts, IHistoryProxy* view) {
  // Without a view every size is unchecked. setChecked emits toggled but not triggered, so this
  // refresh doesn't call the handlers that set the font size.
  for (QAction* item : fonts->actions()) item->setChecked(view && item->data().toInt() == view->GetFontSize());
}

void THistoryCommands::StatusItemText(QAction* item) {
  item->setText(fForm.StatusAreaVisible() ? "Hide Status" : "Show Status");
}

void THistoryCommands::menuHistoryTabPopup() {
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  FillUsersMenu(view);
  const int32_t sort = view->GetSortMode() - 1;
  const QList<QAction*> sorts = miHistorySortBy->actions();
  // A sort mode of 2 gives position 1, "Name". A mode outside 1 to 4 matches no position and
  // leaves all the sort items unchecked.
  for (int i = 0; i < sorts.size(); ++i) sorts[i]->setChecked(i == sort);
  const int32_t mode = view->GetViewMode();
  const QList<QAction*> views = miHistoryView->actions();
  // A view mode outside 0 to 3 is shown as 0, so exactly one item of the submenu is checked.
  for (int i = 0; i < views.size(); ++i) views[i]->setChecked(i == (mode >= 0 && mode <= 3 ? mode : 0));
  const int32_t tab = fForm.TabIndex();
  miHistoryViewByCategory->setVisible(tab == THistoryForm::tabContents);
  // An empty list has nothing to search, so Find is disabled when the count is 0.
  miHistoryViewSearch->setEnabled(view->GetCount() != 0);
  CheckFontItems(miHistoryFonts, view);
  if (tab == THistoryForm::tabContents) {
    miHistorySortByPopularity->setStatusTip("Sort items by total visits (highest to lowest)");
    miHistorySortByDateTime->setStatusTip("Sort items by date added (most recent to oldest)");
    miHistorySortByDesc->setStatusTip("Sort items alphabetically by name");
    miHistorySortByRating->setStatusTip("Sort items by current rating mode");
    miHistoryViewByCategory->setStatusTip("View items in category folders");
    miHistoryViewBySite->setStatusTip("View items in URL site folders");
    miHistoryViewByDate->setStatusTip("View items in week folders (week added to project)");
    miHistoryViewByVisit->setStatusTip("View items by visit");
  } else {
    // The category item gets no tip here because it is visible on the contents tab alone.
    miHistorySortByDateTime->setStatusTip("Sort URLs by time of last visit (chronological order)");
    miHistorySortByDesc->setStatusTip("Sort URLs alphabetically by title");
    miHistorySortByRating->setStatusTip("Sort URLs by current rating mode (highest rating to lowest rating)");
    miHistoryViewBySite->setStatusTip("View URLs in order of site domain");
    miHistoryViewByDate->setStatusTip("View URLs organized by date of last visit (chronological order)");
    miHistoryViewByVisit->setStatusTip("View URLs by date of first visit (chronological order)");
  }
  // Visit order and rating sort are offered on the navigation trail tab alone. The two items are
  // shared by all tabs, so visibility is set both ways at each popup.
  miHistoryViewByVisit->setVisible(tab == THistoryForm::tabNavTrail);
  miHistorySortByRating->setVisible(tab == THistoryForm::tabNavTrail);
}

void THistoryCommands::menuBookmarksPopup() {
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  const TProxyRecord record = THistoryForm::SelectedRecord(view);
  const bool row = !record.Empty();
  // Without the right to open or edit an item the user learns why: the
  // items stay enabled for every row.
  miBookmarkGoTo->setEnabled(row);
  miBookmarkDelete->setEnabled(row);
  miBookmarksAddToTour->setEnabled(row);
  miBookmarkProperties->setEnabled(row);
  // These two need a real bookmark: Bookmark() answers null for any other kind, so a selected
  // folder keeps Open and Delete but can't be sent to a new window.
  miBookmarkOpenNewWin->setEnabled(record.Bookmark() != nullptr);
  miBookmarkSendToWin->setEnabled(record.Bookmark() != nullptr);
  // The row is tested first, so the view isn't asked for an address when nothing is selected.
  const bool url = row && !view->GetSelectedUrl().empty();
  miBookmarkSaveURLAsProjectResource->setEnabled(url);
  miBookmarkCopyLink->setEnabled(url);
  miBookmarksTransfer->setEnabled(row && static_cast<int>(fForm.Client().ServerInfo.Build) >= kTransferProtocol);
  // The old entries go even when the item is disabled, so no entry built for an earlier selection
  // remains. OnBuildAddToTour may be unset; the submenu then stays empty.
  miBookmarksAddToTour->menu()->clear();
  if (miBookmarksAddToTour->isEnabled() && OnBuildAddToTour) OnBuildAddToTour(*miBookmarksAddToTour->menu());
  CheckFontItems(miBookmarkFonts, view);
  CheckFontItems(miHistoryFonts, view);
  StatusItemText(miBookmarkHideStatus);
  miBookmarkDlbClickClose->setChecked(CloseOnDoubleClick());
}

void THistoryCommands::menuUrlsPopup() {
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  const TProxyRecord record = THistoryForm::SelectedRecord(view);
  const bool row = !record.Empty();
  for (QAction* item :
       {miUrlsGoTo, miUrlsOpenNewWin, miUrlsSendToNewWin, miUrlsCopyLink, miUrlsAddToTour, miUrlsSaveAsResource})
    item->setEnabled(row);
  miUrlsSaveAsResource->setVisible(true);
  miUrlsAddToTour->menu()->clear();
  if (row && OnBuildAddToTour) OnBuildAddToTour(*miUrlsAddToTour->menu());

  bool snippetLink = false;
  if (const TEnumBookmark* bookmark = record.Bookmark())
    snippetLink = (bookmark->PageFlags & kSnippetCategoryLink) != 0;
  // Navigation entries carry no site type: the snippet page mark stands for it.
  if (const TEnumUrl* entry = record.Url()) snippetLink = (entry->Flags & kEntrySnippetPage) != 0;
  for (QAction* item :
       {miUrlsSep1, miUrlsAddToProjectBookmarks, miUrlsAddToTemporaryOtherBookmarks, miUrlsAddToDoItem, miUrlsBlockURL})
    item->setVisible(!snippetLink);
  for (QAction* item : {miUrlsAddToProjectBookmarks, miUrlsAddToTemporaryOtherBookmarks, miUrlsAddToDoItem, miUrlsBlockURL})
    item->setEnabled(row);
  CheckFontItems(miUrlsFonts, view);
  CheckFontItems(miHistoryFonts, view);
  StatusItemText(miUrlsHideStatus);
  miUrlsDlbClickClose->setChecked(CloseOnDoubleClick());
}

void THistoryCommands::menuHistoryPopup() { StatusItemText(miHistoryHideStatus); }

// ---- the items of no particular item

void THistoryCommands::miViewUserClick(int32_t tag) {
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  if (tag == kAllUsersTag) {
    view->SetUserFilterOn(false);
  } else {
    view->SetUserFilterOn(true);
    // This is a copy, so the view's own list stays as it is until SetUserFilter gets the finished
    // one.
    std::vector<std::string> list = view->GetUserFilter();
    // The order is that of texts, not numbers ("10" before "9"). Sorting first is needed twice:
    // unique drops only neighbouring duplicates, and upper_bound needs a sorted list to find the
    // place for a new id.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    const std::string id = std::to_string(tag);
    // A click flips the user's membership. With "3" and "7" in the list, clicking user 7 leaves
    // "3", and clicking user 5 instead gives "3", "5", "7".
    if (auto at = std::find(list.begin(), list.end(), id); at != list.end())
      list.erase(at);
    else
      list.insert(std::upper_bound(list.begin(), list.end(), id), id);
    view->SetUserFilter(list);
    // Taking out the last user turns the filter off, and the next FillUsersMenu then shows "All"
    // as ticked.
    if (list.empty()) view->SetUserFilterOn(false);
  }
  // The count is read after the filter was applied, so the status text gives the rows now shown.
  // The item details are cleared because the filter may have removed the item they describe.
  const int32_t count = view->GetCount();
  fForm.SetStatusText(0, count < 1 ? std::string("No URLs found") : fmt::format("URLs found: {}", count));
  fForm.ClearItemInfo();
  fForm.UpdateNavigation();
}

void THistoryCommands::miHistoryHideStatusClick() { fForm.SetStatusAreaVisible(!fForm.StatusAreaVisible()); }

uint16_t THistoryCommands::UserFlags() const {
  const TBrowserClient& client = fForm.Client();
  // The user list holds the server's echo of the last change.
  if (const TEnumUser* user = client.Users.FindById(client.GetUserId())) return user->Flags;
  return client.User.Flags;
}

bool THistoryCommands::CloseOnDoubleClick() const { return (UserFlags() & kCloseOnDoubleClick) != 0; }

// The option lives in the user's record on the server: the menus show it
// once the server's change came back.
void THistoryCommands::miDlbClickCloseClick() {
  TBrowserClient& client = fForm.Client();
  TEnumUser user = client.User;
  // The flags come from UserFlags, so the toggle starts from the state the menus show, while the
  // other fields come from the client's record. Only the one bit flips: 0x1004 becomes 0x0004, and
  // a second toggle brings back 0x1004. The client's own record is not changed here.
  user.Flags = UserFlags() ^ kCloseOnDoubleClick;
  SendUserRecord(client, user);
}

void THistoryCommands::DoDblClick() {
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  // The option is looked at only after OpenSelected reports success, so a double click that opens
  // nothing leaves the window in place. The close is queued so that the view finishes its
  // double-click handling first; with the form as context, Qt drops the call if the form is
  // destroyed before then.
  if (view->OpenSelected(OpenModeParam(0)) && CloseOnDoubleClick())
    QMetaObject::invokeMethod(
        &fForm, [form = &fForm] { form->close(); }, Qt::QueuedConnection);
}
