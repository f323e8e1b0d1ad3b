/*
 * Builds and runs the modal window in which an administrator manages users, workgroups, access
 * rights, access times, user reports and the deletion log. ShowAdministration makes the form on
 * its stack. The constructor builds two of the five pages at once and leaves the other three as
 * empty tabs, which are filled in turns after the window shows or when first needed. Each page
 * pairs plain Qt controls with adapters that read the shared client's lists. CloseAll takes the
 * adapters down in a fixed order and can be reached from the session watch or the destructor.
 */
#include "collab/FAdmin.h"

#include <QAction>
#include <QBackingStore>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/mman.h>
#include <unistd.h>

#include "analysis/StatsProxies.h"
#include "collab/AdminAccessTimes.h"
#include "collab/FAdminListSort.h"
#include "collab/GroupLVProxy.h"
#include "collab/PermissionUsersLBProxy.h"
#include "collab/ProjectAccessProxy.h"
#include "collab/UserLVProxy.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "rpc/ClientSessionWatch.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectDeleteLogRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/controls/CTipBox.h"

namespace {

constexpr THelpContext kAdministrationHelp = kHelpAdministration;

// Each page's tip: what the page is for, in three steps.
TTipBox* PageTip(QWidget* page, const char* lines) {
  auto* tip = new TTipBox(page);
  tip->SetTitle("Use this page to...");
  tip->SetText(lines);
  tip->setMinimumHeight(80);
  return tip;
}

// A page of the window: its body above the tip of what it is for.
void LayOutPage(QWidget* page, QLayout* body, const char* tipLines) {
  // Making the layout with the page as parent installs it, so this runs once for a page and the
  // page must have no layout yet. The stretch of 1 gives spare height to the body; the tip gets
  // none of it.
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(body, 1);
  layout->addWidget(PageTip(page, tipLines));
}

// Wraps a single widget for LayOutPage, which takes a layout. The margins are zero because the
// page's own layout already has some. The result has no parent, so the caller must add it to
// another layout, which then owns it.
QLayout* Holding(QWidget* body) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body);
  return layout;
}

// A tree widget used as a flat list with columns. The widths are applied by index from the left; a
// column beyond the end of `widths` keeps Qt's default width.
QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& columns, const QList<int>& widths) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setColumnCount(columns.size());
  list->setHeaderLabels(columns);
  for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
  // The rows have no children to open, so the space for the expanding arrows is dropped.
  list->setRootIsDecorated(false);
  // Lets the view measure one row and use its height for the rest. It holds as long as no row is
  // given a taller font, icon or widget.
  list->setUniformRowHeights(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

QCheckBox* Box(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setToolTip(hint);
  return box;
}

// An empty `shortcut`, the default, leaves the item without a key text in the menu.
QAction* MenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {}) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  // Shown in the menu; the control's key handler runs the item.
  if (!shortcut.isEmpty()) {
    item->setShortcut(shortcut);
    // Limits the shortcut to the menu widget itself. Several menus here show the Delete key; with
    // Qt's default window-wide context they would compete for it, and the key could fire whichever
    // control had the focus.
    item->setShortcutContext(Qt::WidgetShortcut);
  }
  return item;
}

// Runs `closeUp` on a click in the picker's calendar. The calendar is made
// when the picker first takes a press or a key (each popup starts with one),
// not with the window: two calendars made up front cost its opening several
// milliseconds.
void OnCalendarClick(QDateEdit* picker, TAdministrationForm* form, void (TAdministrationForm::*closeUp)()) {
  // An event filter that waits for the first press or key and then retires. The picker is its
  // parent, so it is freed with the picker if that moment never comes.
  class TFirstUse : public QObject {
   public:
    TFirstUse(QDateEdit* picker, TAdministrationForm* form, void (TAdministrationForm::*closeUp)())
        : QObject(picker), fPicker(picker), fForm(form), fCloseUp(closeUp) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        // Queued: the picker takes the clicked date first.
        QObject::connect(fPicker->calendarWidget(), &QCalendarWidget::clicked, fForm, fCloseUp, Qt::QueuedConnection);
        // One connection is enough for the picker's life; staying installed would add another at
        // each press and run `closeUp` several times for one click. The object is inside its own
        // eventFilter here, so it is freed through deleteLater rather than at once.
        fPicker->removeEventFilter(this);
        deleteLater();
      }
      // The press is only observed. Returning true would swallow it and the popup would not open.
      return false;
    }

   private:
    QDateEdit* fPicker;
    TAdministrationForm* fForm;
    void (TAdministrationForm::*fCloseUp)();
  };
  picker->installEventFilter(new TFirstUse(picker, form, closeUp));
}

// Has the kernel map the window's new drawing buffer now, in one call. Its
// first paint would otherwise take a page fault on every page it touches,
// which costs several milliseconds in a virtual machine; mapping them here
// costs a fraction of that. The buffer's contents stay as they are.
void MapDrawingBuffer(QWidget* window) {
  // Gives up quietly wherever a step does not apply: this only saves time, and the window paints
  // the same without it.
  QBackingStore* store = window->backingStore();
  // A widget has no backing store before its window is created, hence the call from showEvent
  // after the base class has run. An empty window has no pixels to map.
  if (!store || window->size().isEmpty()) return;
  // The buffer the first paint would make, made now: the paint finds it the right size.
  if (store->size() != window->size()) store->resize(window->size());
  QPaintDevice* device = store->paintDevice();
  // Only a raster store paints into a QImage in ordinary memory. The check must come before the
  // cast below, which is not verified at run time.
  if (!device || device->devType() != QInternal::Image) return;
  auto* image = static_cast<QImage*>(device);
  // The page size is asked for rather than assumed, since it differs between machines.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise takes only a page-aligned start, so the address is rounded down: with pages of 0x1000
  // bytes, 0x12345 becomes 0x12000. constBits is used because bits() could detach the image and
  // give the address of a fresh copy.
  const auto start = reinterpret_cast<uintptr_t>(image->constBits()) & ~(page - 1);
  // The end needs no rounding, as the kernel rounds the length up to whole pages. For a window of
  // 760 by 560 at 4 bytes a pixel this is 1,702,400 bytes, about 416 pages of 4096 bytes.
  const auto end = reinterpret_cast<uintptr_t>(image->constBits()) + static_cast<uintptr_t>(image->sizeInBytes());
  // Older kernels refuse the advice: the paint then maps the pages as before.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace

TAdministrationForm::TAdministrationForm(QWidget* owner, TBrowserClient& client, THooks& hub)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("AdministrationForm");
  setWindowTitle("Administration Module");
  SetHelpContext(kAdministrationHelp);
  setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint) & ~Qt::WindowContextHelpButtonHint);
  pcSections = new QTabWidget(this);
  pcSections->setObjectName("pcSections");

  // The two nodes that stand for the default rights.
  fWorkgroupDefaults.Id = kWorkgroupDefaultsNode;
  fWorkgroupDefaults.Kind = fkTop1;
  fWorkgroupDefaults.Name = "Workgroup Defaults";
  fUserDefaults.Id = kUserDefaultsNode;
  fUserDefaults.Kind = fkUserHome;
  fUserDefaults.Name = "User Defaults";

  // The order of these five calls is the order of the tabs. BuildUsersPage must also precede any
  // building of the reports page, which connects to the header of lvUsers.
  BuildUsersPage();
  fAccessPage = PageOnUse("tsProjectAccess", "Access Rights", &TAdministrationForm::BuildAccessPage);
  BuildTimesPage();
  fReportsPage = PageOnUse("tsProjectUserStats", "User Reports", &TAdministrationForm::BuildReportsPage);
  fDeleteLogPage = PageOnUse("tsProjectDeleteLog", "Deletion Log", &TAdministrationForm::BuildDeleteLogPage);
  pcSections->setCurrentIndex(0);

  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  // accept leads to done, so the Close button sends pending access times by the same path as the
  // Escape key or the window's close box.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  BindHelpButton(btnHelp);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcSections, 1);
  layout->addLayout(buttons);
  resize(760, 560);
  // Set up last, when everything its callback touches exists. The callback runs CloseAll before
  // reject, so the adapters are gone by the time the modal loop ends and the caller goes on.
  fSessionWatch = std::make_unique<TClientSessionWatch>(fClient, &fHub, [this] {
    CloseAll();
    reject();
  });
}

// The work is done here, while the form is still whole: the child widgets are deleted later by the
// base class, when the members the handlers use are already gone. After a session's end the call
// returns at once.
TAdministrationForm::~TAdministrationForm() { CloseAll(); }

// The order matters: first what could still start new work (queued page builds, the running
// report, the hook), then the controls' connections, then the adapters. Pages that were never made
// have null adapters, which reset accepts.
void TAdministrationForm::CloseAll() {
  // Set before the rest runs, so a second call does nothing. MakePagesInTurns reads it too and
  // queues no more pages on a closed window.
  if (fClosed) return;
  fClosed = true;
  // A build still waiting its turn would otherwise make new adapters on a window that has just let
  // go of its own.
  for (TPageOnUse* page : {fAccessPage, fReportsPage, fDeleteLogPage}) TTurnQueue::Gui().Cancel(page);
  // Pending access-time edits are sent before anything goes.
  if (accessTimes) accessTimes->Close();
  // Cancelled before the reset below, while its controls and the directory it was given still
  // exist. Null when the reports page was never made.
  if (fUserStats) fUserStats->Cancel();
  fHub.RemoveHook2(this, &TAdministrationForm::ServerConfigHook);
  // The controls' handlers go first: emptying a list or tree while the
  // adapters go would run them on what is already freed.
  for (QWidget* control : findChildren<QWidget*>()) QObject::disconnect(control, nullptr, this, nullptr);
  fDeleteLog.reset();
  fDeleteLogTree.reset();
  fUserStats.reset();
  fStatsUsers.reset();
  fUsers.reset();
  fGroups.reset();
  // Goes before fAccessRightsList, because its OnRefresh handler calls into that list.
  fPrincipals.reset();
  fAccessRightsList.reset();
  fAccessTree.reset();
  fAccessNodeId = -1;
}

int TAdministrationForm::ShowModal() { return RunModal(this); }

void TAdministrationForm::showEvent(QShowEvent* event) {
  // The base class runs first; the steps below expect a window that is being shown.
  TBaseForm::showEvent(event);
  MapDrawingBuffer(this);
  // Only a page made before this show needs a refresh. BuildAccessPage and BuildReportsPage end
  // with these same calls, so a page made later brings itself up to date.
  if (fAccessPage->Made()) UpdateAccessPage();
  if (fReportsPage->Made()) chkDateRangeClick();
  // Comes last, so the pages still to be made do not hold up the window's opening.
  MakePagesInTurns();
}

// Adds the tab at once, with its final name and caption, but leaves the page empty. `build` later
// receives that same page as its parent widget, so the tab's position and the page pointer kept by
// the caller stay valid.
TPageOnUse* TAdministrationForm::PageOnUse(const char* name, const char* caption,
                                           void (TAdministrationForm::*build)(TPageOnUse&)) {
  auto* page = new TPageOnUse(pcSections, name, [this, build](TPageOnUse& made) { (this->*build)(made); });
  pcSections->addTab(page, caption);
  return page;
}

void TAdministrationForm::MakePagesInTurns() {
  if (fClosed) return;
  // Each page is a request of its own, keyed by the page pointer. CloseAll passes the same
  // pointers to Cancel, so the two lists of pages must stay the same.
  for (TPageOnUse* page : {fAccessPage, fReportsPage, fDeleteLogPage})
    if (!page->Made()) TTurnQueue::Gui().Request(page, [page = QPointer<TPageOnUse>(page)] {
        // The request may run after the page was deleted, so it holds a QPointer, which reads as
        // null by then.
        if (page) page->Make();
      });
}

void TAdministrationForm::done(int result) {
  // The access times go out when the window closes, not when it is freed.
  if (accessTimes) accessTimes->Close();
  // This hides the dialog and ends its modal loop, so the edits have to be sent above it. CloseAll
  // calls accessTimes->Close() again later: that method must bear being called twice.
  TBaseForm::done(result);
}

// `popup` prepares the items each time the menu is about to show. eventFilter calls the same
// method before it runs a key, so an item's enabled state needs to be decided in one place only.
QMenu* TAdministrationForm::MenuFor(QWidget* control, void (TAdministrationForm::*popup)()) {
  auto* menu = new QMenu(control);
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu's shortcuts work while its control has the focus.
  connect(menu, &QMenu::aboutToShow, this, popup);
  connect(control, &QWidget::customContextMenuRequested, this, [control, menu](const QPoint& at) {
    QWidget* area = control;
    // A scroll area reports the point in its viewport's coordinates, not its own. In a list with a
    // header 25 pixels high, a click at y = 5 lies 30 pixels below the list's top; mapping it
    // through the list would open the menu 25 pixels too high.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(control)) area = view->viewport();
    menu->popup(area->mapToGlobal(at));
  });
  return menu;
}

void TAdministrationForm::BuildUsersPage() {
  auto* page = new QWidget(pcSections);
  page->setObjectName("tsUsersAndGroups");
  lvUsers = ReportList(page, "lvUsers", {"Users", "Workgroup membership"}, {150, 235});
  lvGroups = ReportList(page, "lvGroups", {"Workgroups", "Description"}, {150, 235});
  auto* splitter = new QSplitter(Qt::Vertical, page);
  splitter->addWidget(lvUsers);
  splitter->addWidget(lvGroups);
  LayOutPage(page, Holding(splitter),
             "1. Add new users, edit properties of existing users, or delete users\n"
             "2. Create new Corehall Workgroups and assign their members\n"
             "3. Add or remove users from membership of the Administration Workgroup");
  pcSections->addTab(page, "Users/Workgroups");

  fGroups = std::make_unique<TGroupLVProxy>(lvGroups, fClient);
  fUsers = std::make_unique<TUserLVProxy>(lvUsers, fClient);
  // The sorter of the reports page is given the same fUsersAscending, so the two lists of users
  // share one direction.
  fUsersSort = std::make_unique<TAdminListSort>(lvUsers, fUsersAscending, true);
  fGroupsSort = std::make_unique<TAdminListSort>(lvGroups, fGroupsAscending, true);

  menuUsers = MenuFor(lvUsers, &TAdministrationForm::menuUsersPopup);
  miUsersAdd = MenuItem(menuUsers, "miUsersAdd", "&Add...");
  // The Delete key runs this item through eventFilter, although the menu shows no shortcut for it,
  // unlike the item of the groups.
  miUsersDelete = MenuItem(menuUsers, "miUsersDelete", "&Disable");
  menuUsers->addSeparator();
  miUsersProperties = MenuItem(menuUsers, "miUsersProperties", "&Properties...");
  // Shown in bold, which tells the user what a double click does. Keep it in step with the
  // itemDoubleClicked connection.
  menuUsers->setDefaultAction(miUsersProperties);
  connect(miUsersAdd, &QAction::triggered, this, &TAdministrationForm::miUsersAddClick);
  connect(miUsersDelete, &QAction::triggered, this, &TAdministrationForm::miUsersDeleteClick);
  connect(miUsersProperties, &QAction::triggered, this, &TAdministrationForm::miUsersPropertiesClick);
  // A double click goes straight to the slot. menuUsersPopup does not run first, so the slot can't
  // count on the item's enabled state.
  connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, &TAdministrationForm::miUsersPropertiesClick);

  menuGroups = MenuFor(lvGroups, &TAdministrationForm::menuGroupsPopup);
  miGroupsAdd = MenuItem(menuGroups, "miGroupsAdd", "&Add...");
  miGroupsDelete = MenuItem(menuGroups, "miGroupsDelete", "&Delete", QKeySequence(Qt::Key_Delete));
  menuGroups->addSeparator();
  miGroupsUsersInGroup = MenuItem(menuGroups, "miGroupsUsersInGroup", "&Users in workgroup...");
  menuGroups->addSeparator();
  miGroupsProperties = MenuItem(menuGroups, "miGroupsProperties", "&Properties...");
  menuGroups->setDefaultAction(miGroupsProperties);
  connect(miGroupsAdd, &QAction::triggered, this, &TAdministrationForm::miGroupsAddClick);
  connect(miGroupsDelete, &QAction::triggered, this, &TAdministrationForm::miGroupsDeleteClick);
  connect(miGroupsUsersInGroup, &QAction::triggered, this, &TAdministrationForm::miGroupsUsersInGroupClick);
  connect(miGroupsProperties, &QAction::triggered, this, &TAdministrationForm::miGroupsPropertiesClick);
  connect(lvGroups, &QTreeWidget::itemDoubleClicked, this, &TAdministrationForm::miGroupsPropertiesClick);

  // Installed after the menus' items exist: eventFilter uses the item of a matching row without a
  // null check.
  lvUsers->installEventFilter(this);
  lvGroups->installEventFilter(this);
}

bool TAdministrationForm::eventFilter(QObject* watched, QEvent* event) {
  // Anything not handled here goes to the base class, so filters the form inherits keep working.
  if (event->type() != QEvent::KeyPress) return TBaseForm::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Only the bare key counts. Shift+Delete or Ctrl+F5, for example, stay with the control.
  if (key->modifiers() != Qt::NoModifier) return TBaseForm::eventFilter(watched, event);
  // The lists' keys run their menus' items as the menus would offer them.
  struct TKey {
    // One row ties a control and a key to the menu method that updates the item and to the item
    // itself. A new key needs a row here as well as the shortcut in MenuItem, which is only for
    // show.
    QObject* control;
    int key;
    void (TAdministrationForm::*popup)();
    QAction* item;
  };
  // A key reaches only a made page's controls: reading them makes none.
  const TKey keys[] = {
      {lvUsers, Qt::Key_Delete, &TAdministrationForm::menuUsersPopup, miUsersDelete},
      {lvGroups, Qt::Key_Delete, &TAdministrationForm::menuGroupsPopup, miGroupsDelete},
      {tvProjects.IfMade(), Qt::Key_Delete, &TAdministrationForm::menuFoldersPopup, miFoldersDelete.IfMade()},
      {tvProjectsDeleteLog.IfMade(), Qt::Key_Delete, &TAdministrationForm::menuDeleteFromTreePopup,
       miTVPermanentlyDelete.IfMade()},
      {rvProjectsDeletLog.IfMade(), Qt::Key_Delete, &TAdministrationForm::menuDeletedItemsPopup,
       miDeletedItemsPermDelete.IfMade()},
      {richUserStats.IfMade(), Qt::Key_F5, &TAdministrationForm::menuUserStatsPopup, miUserStatsRefresh.IfMade()}};
  for (const TKey& k : keys) {
    // A null control means its page is not made yet. Where the control is set its item is too,
    // because each page installs the filter after making its menu.
    if (!k.control || watched != k.control || key->key() != k.key) continue;
    (this->*k.popup)();
    // The popup method has just set the enabled state from the current selection; without that
    // call the state would be left over from the last time the menu was open.
    if (k.item->isEnabled()) k.item->trigger();
    // The key is used up even when the item is disabled, so the control does not act on it in its
    // own way.
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

void TAdministrationForm::BuildAccessPage(TPageOnUse& made) {
  QWidget* page = &made;
  tvProjects = new QTreeWidget(page);
  tvProjects->setObjectName("tvProjects");
  lblUsersAndGroups = new QLabel("Users && Workgroups", page);
  lblUsersAndGroups->setObjectName("lblUsersAndGroups");
  lblUsersAndGroups->setTextFormat(Qt::PlainText);
  lbUsersAndGroups = new QListWidget(page);
  lbUsersAndGroups->setObjectName("lbUsersAndGroups");
  // The buddy makes a single & in the label's text mark a mnemonic, which is why the caption
  // writes && to show one.
  lblUsersAndGroups->setBuddy(lbUsersAndGroups);
  btnAdd = new QPushButton("Add...", page);
  btnAdd->setObjectName("btnAdd");
  btnDelete = new QPushButton("Delete", page);
  btnDelete->setObjectName("btnDelete");
  lbAccessRights = new QListWidget(page);
  lbAccessRights->setObjectName("lbAccessRights");
  lbAccessRights->setToolTip(
      "Lists access rights for the selected treeview item and user or workgroup above (Personal projects have full "
      "access rights)");
  chkView = Box(page, "chkView", "View", "If ticked, the selected user/workgroup can view the project");
  chkAdd = Box(page, "chkAdd", "Add", "If ticked, the selected user/workgroup can add to project");
  chkDelete = Box(page, "chkDelete", "Delete", "If ticked, the selected user/workgroup can remove items from project");
  chkModify = Box(page, "chkModify", "Modify", "If ticked, the selected user/workgroup can modify items in project");
  chkDefaultBrowser = Box(page, "chkDefaultBrowser", "Enforce Default Browser mode",
                          "Tick to redirect HTML files/Internet shortcuts to this browser, for the selected user(s)");
  chkTightFocus = Box(page, "chkTightFocus", "Enforce project Tight Focus mode",
                      "Tick to prevent the selected user(s) from disabling project tight focus mode");
  chkShareAccess = Box(page, "chkShareAccess", "Allow server share folder access",
                       "Tick to allow selected user access to server share folder");

  auto* principals = new QVBoxLayout;
  principals->addWidget(lblUsersAndGroups);
  principals->addWidget(lbUsersAndGroups, 1);
  auto* principalButtons = new QHBoxLayout;
  principalButtons->addWidget(btnAdd);
  principalButtons->addWidget(btnDelete);
  principalButtons->addStretch();
  principals->addLayout(principalButtons);
  for (QCheckBox* box : std::initializer_list<QCheckBox*>{chkDefaultBrowser, chkTightFocus, chkShareAccess})
    principals->addWidget(box);
  auto* rights = new QVBoxLayout;
  rights->addWidget(new QLabel("Access Rights (for Work projects only)", page));
  rights->addWidget(lbAccessRights, 1);
  auto* rightBoxes = new QHBoxLayout;
  for (QCheckBox* box : std::initializer_list<QCheckBox*>{chkView, chkAdd, chkDelete, chkModify})
    rightBoxes->addWidget(box);
  rights->addLayout(rightBoxes);
  auto* columns = new QHBoxLayout;
  columns->addWidget(tvProjects, 1);
  columns->addLayout(principals, 1);
  columns->addLayout(rights, 1);
  LayOutPage(page, columns,
             "1. Specify which users and workgroups can access selected projects and folders\n"
             "2. Configure access rights for selected users/workgroups, and add folders\n"
             "3. Set default access rights for each user/workgroup when creating new projects");

  fAccessTree = std::make_unique<TFolderTVProxy>(tvProjects, &fClient);
  fAccessTree->SetShowPersonalName(true);
  // The name option and the filter are set before SetData, so the first fill already goes through
  // them.
  fAccessTree->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { AccessFolderFilter(node, state); });
  fAccessTree->SetData(&fClient.Folders);
  PlaceDefaultsNodes();
  // chkShareAccess is handed to both this adapter and the next, while the other boxes belong to
  // just one of them. A change to how either treats that box has to be checked against the other.
  fAccessRightsList =
      std::make_unique<TProjectAccessProxy>(lbAccessRights, chkView, chkAdd, chkDelete, chkModify, chkShareAccess);
  fPrincipals = std::make_unique<TPermissionUsersLBProxy>(lbUsersAndGroups, chkDefaultBrowser, chkTightFocus,
                                                          chkShareAccess, fClient);
  // fAccessRightsList is made first, so it exists whenever this runs. The rights shown follow from
  // the principals, hence the refresh in this direction.
  fPrincipals->OnRefresh = [this] { fAccessRightsList->Refresh(*fPrincipals); };
  // Connected after the tree is filled, so tvProjectsChange does not run while its adapters are
  // still being made. The UpdateAccessPage call at the end brings the page up to date once.
  connect(tvProjects, &QTreeWidget::currentItemChanged, this, &TAdministrationForm::tvProjectsChange);
  connect(btnAdd, &QPushButton::clicked, this, &TAdministrationForm::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TAdministrationForm::btnDeleteClick);

  menuFolders = MenuFor(tvProjects, &TAdministrationForm::menuFoldersPopup);
  miFoldersNewFolder = MenuItem(menuFolders, "miFoldersNewFolder", "&New Folder...");
  miFoldersDelete = MenuItem(menuFolders, "miFoldersDelete", "&Delete...", QKeySequence(Qt::Key_Delete));
  miFoldersProperties = MenuItem(menuFolders, "miFoldersProperties", "&Properties...");
  tvProjects->installEventFilter(this);
  connect(miFoldersNewFolder, &QAction::triggered, this, &TAdministrationForm::miFoldersNewFolderClick);
  connect(miFoldersDelete, &QAction::triggered, this, &TAdministrationForm::miFoldersDeleteClick);
  connect(miFoldersProperties, &QAction::triggered, this, &TAdministrationForm::miFoldersPropertiesClick);
  UpdateAccessPage();
}

void TAdministrationForm::BuildTimesPage() {
  auto* page = new QWidget(pcSections);
  // Owned by the page as its child widget, not by a smart pointer. That is why CloseAll only
  // closes it and does not free it.
  accessTimes = new TAdminAccessTimes(fClient, fHub, page);
  accessTimes->setObjectName("tsAccessTimes");
  pcSections->addTab(page, "Access Times");
  LayOutPage(page, Holding(accessTimes),
             "1. Set time zone and server access time ranges for individual users\n"
             "2. Set default time zone and server access time range for new users\n"
             "3. Disable access to personal projects");
  fAccessTimesSort = std::make_unique<TAdminListSort>(accessTimes->lvAccessTimesUsers, fAccessTimesAscending, true);
}

void TAdministrationForm::BuildReportsPage(TPageOnUse& made) {
  QWidget* page = &made;
  lvStatsUsers = ReportList(page, "lvStatsUsers", {"Users", "Workgroup membership"}, {150, 235});
  richUserStats = new QTextEdit(page);
  richUserStats->setObjectName("richUserStats");
  chkDateRange = Box(page, "chkDateRange", "Specify report date range", "Tick to limit the report to a range of dates");
  datePickStart = new QDateEdit(page);
  datePickStart->setObjectName("datePickStart");
  datePickEnd = new QDateEdit(page);
  datePickEnd->setObjectName("datePickEnd");
  for (QDateEdit* picker : std::initializer_list<QDateEdit*>{datePickStart, datePickEnd}) {
    // Must be on before the picker is first used: OnCalendarClick asks for calendarWidget(), which
    // Qt provides only with the popup enabled.
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  }
  btnPrintReport = new QPushButton("Print Report...", page);
  btnPrintReport->setObjectName("btnPrintReport");
  auto* range = new QHBoxLayout;
  range->addWidget(chkDateRange);
  range->addWidget(datePickStart);
  range->addWidget(datePickEnd);
  range->addStretch();
  range->addWidget(btnPrintReport);
  auto* columns = new QHBoxLayout;
  columns->addWidget(lvStatsUsers, 1);
  columns->addWidget(richUserStats, 2);
  auto* body = new QVBoxLayout;
  body->addLayout(columns, 1);
  body->addLayout(range);
  LayOutPage(page, body,
             "1. Specify a start and end date/time range for report calculations\n"
             "2. Highlight single or multiple user names for report analysis\n"
             "3. View productivity statistics across all projects for selected users");

  fStatsUsers = std::make_unique<TUserLVProxy>(lvStatsUsers, fClient);
  // Several users can be chosen with Ctrl or Shift for one report.
  lvStatsUsers->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The report's list follows the users list's direction and never turns it.
  fStatsUsersSort = std::make_unique<TAdminListSort>(lvStatsUsers, fUsersAscending, false);
  // The click comes from the list on the users page, since both lists show one direction. Only
  // column 0 matters here; a click on the membership column leaves the report's list as it is.
  connect(lvUsers->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column == 0) fStatsUsersSort->Sort();
  });

  // The report asks for names and records through these functions at the time it needs them, so it
  // sees the client's current lists and nothing is copied in advance. It is made before
  // fUserStats, which takes a reference to it below.
  fDirectory = std::make_unique<TStatsDirectory>();
  // The lambdas copy this pointer and stay in use after this method returns. They need the client
  // only, not the form.
  TBrowserClient* c = &fClient;
  fDirectory->User = [c](int32_t id) -> const TEnumUser* { return c->Users.FindById(id); };
  fDirectory->Project = [c](int32_t id) -> const TEnumProject* { return c->Projects.FindProject(id); };
  fDirectory->FolderName = [c](int32_t id) -> std::string {
    const TEnumFolder* folder = c->Folders.FindById(id);
    // An unknown folder gives an empty name rather than an error; GroupName does the same for a
    // group that is no longer in the list.
    return folder ? folder->Name : std::string();
  };
  fDirectory->Accessing = [c](int32_t user, int32_t project) {
    return c->Connections.FindByUserAndProject(project, user) != nullptr;
  };
  // A user without a membership record gives an empty list, which reads the same as one who is in
  // no group.
  fDirectory->GroupsOf = [c](int32_t user) {
    std::vector<int32_t> groups;
    if (const TPermUserGroupRec* memberships = c->Memberships.FindUser(user))
      for (int i = 0; i < memberships->GroupCount(); ++i) groups.push_back(memberships->GroupAt(i));
    return groups;
  };
  fDirectory->GroupName = [c](int32_t group) {
    const TGroupRec* record = c->Groups.FindGroup(group);
    return record ? record->Name : std::string();
  };
  fDirectory->NowLocal = [] { return UTCToLocal(NowUTC()); };
  fDirectory->ToLocal = [](double utc) { return UTCToLocal(utc); };
  // Read once here, before the first report; the hook below only brings changes made after this
  // point.
  TakeBillingSettings();
  // Another administrator may change them while the window is open.
  fHub.AddHook2(hkServerConfigChanged, this, &TAdministrationForm::ServerConfigHook);
  THooks* hub = &fHub;
  fUserStats = std::make_unique<TUserStatsProxy>(richUserStats, fClient, [hub] { return hub; }, *fDirectory);
  fUserStats->LocalOffset = [] {
    // The moment is read once and used in both terms. Two calls to NowUTC would add the time
    // between them to the offset. It is worked out on each call, so a change to or from summer
    // time while the window is open is seen.
    const double now = NowUTC();
    return UTCToLocal(now) - now;
  };
  fUserStats->Stats.LoggedOnUser = [c] { return c->GetUserId(); };
  fUserStats->Stats.OnError = [](const TDoErrorRec& error) { ::ReportError(error); };

  connect(lvStatsUsers, &QTreeWidget::itemSelectionChanged, this, &TAdministrationForm::lvStatsUsersSelectItem);
  connect(chkDateRange, &QCheckBox::clicked, this, &TAdministrationForm::chkDateRangeClick);
  // Two ways lead to each slot: a click in the calendar, and editingFinished for a typed date on
  // Enter or when the focus leaves. One change can therefore run the slot twice.
  OnCalendarClick(datePickStart, this, &TAdministrationForm::datePickStartOnCloseUp);
  connect(datePickStart, &QDateEdit::editingFinished, this, &TAdministrationForm::datePickStartOnCloseUp);
  OnCalendarClick(datePickEnd, this, &TAdministrationForm::datePickEndOnCloseUp);
  connect(datePickEnd, &QDateEdit::editingFinished, this, &TAdministrationForm::datePickEndOnCloseUp);
  connect(btnPrintReport, &QPushButton::clicked, this, &TAdministrationForm::btnPrintReportClick);

  menuUserStats = MenuFor(richUserStats, &TAdministrationForm::menuUserStatsPopup);
  miUserStatsRefresh = MenuItem(menuUserStats, "miUserStatsRefresh", "Refresh", QKeySequence(Qt::Key_F5));
  menuUserStats->addSeparator();
  miUserStatsSelectAll = MenuItem(menuUserStats, "miUserStatsSelectAll", "Select All", QKeySequence::SelectAll);
  miUserStatsCopy = MenuItem(menuUserStats, "miUserStatsCopy", "Copy");
  richUserStats->installEventFilter(this);
  connect(miUserStatsRefresh, &QAction::triggered, this, [this] { fUserStats->Refresh(); });
  connect(miUserStatsSelectAll, &QAction::triggered, richUserStats, &QTextEdit::selectAll);
  connect(miUserStatsCopy, &QAction::triggered, richUserStats, &QTextEdit::copy);

  // A week up to today, the pickers' dates given to the report.
  btnPrintReport->setEnabled(false);
  // On 10 March, for example, the range runs from 3 March to 10 March.
  datePickEnd->setDate(QDate::currentDate());
  datePickStart->setDate(QDate::currentDate().addDays(-7));
  // setDate does not emit editingFinished, so the dates set above would not reach the report
  // without this call.
  chkDateRangeClick();
}

void TAdministrationForm::BuildDeleteLogPage(TPageOnUse& made) {
  QWidget* page = &made;
  tvProjectsDeleteLog = new QTreeWidget(page);
  tvProjectsDeleteLog->setObjectName("tvProjectsDeleteLog");
  rvProjectsDeletLog = new TReportView("rvProjectsDeletLog", page);
  btnUndeleteItem = new QPushButton("&Undelete...", page);
  btnUndeleteItem->setObjectName("btnUndeleteItem");
  // Nothing is selected in the log yet.
  btnUndeleteItem->setEnabled(false);
  auto* right = new QVBoxLayout;
  right->addWidget(rvProjectsDeletLog, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnUndeleteItem);
  right->addLayout(buttons);
  auto* columns = new QHBoxLayout;
  columns->addWidget(tvProjectsDeleteLog, 1);
  columns->addLayout(right, 2);
  LayOutPage(page, columns,
             "1. Select projects and view any associated deleted items\n"
             "2. Restore deleted project items (i.e. resources, bookmarks, snippets, etc.)\n"
             "3. Restore deleted projects");

  fDeleteLogTree = std::make_unique<TFolderTVProxy>(tvProjectsDeleteLog, &fClient);
  // As on the access page, the options come before SetData. Both trees read the same
  // client.Folders; this one has its own filter and also shows what was deleted.
  fDeleteLogTree->SetFolderFilter(
      [this](const TEnumFolder& node, int32_t& state) { DeleteLogFolderFilter(node, state); });
  fDeleteLogTree->SetShowDeleted(true);
  fDeleteLogTree->SetData(&fClient.Folders);
  fDeleteLog = std::make_unique<TProjectDeleteLogRVProxy>(rvProjectsDeletLog, fClient, &fHub);
  rvProjectsDeletLog->setSelectionMode(QAbstractItemView::ExtendedSelection);

  // Connected once both the tree and fDeleteLog exist, so filling the tree does not call the slot
  // too early.
  connect(tvProjectsDeleteLog, &QTreeWidget::currentItemChanged, this, &TAdministrationForm::tvProjectsDeleteLogChange);
  connect(rvProjectsDeletLog, &QAbstractItemView::clicked, this, &TAdministrationForm::rvProjectsDeletLogClick);
  connect(btnUndeleteItem, &QPushButton::clicked, this, &TAdministrationForm::btnUndeleteItemClick);

  menuDeletedItems = MenuFor(rvProjectsDeletLog, &TAdministrationForm::menuDeletedItemsPopup);
  miDeletedItemsUndelete = MenuItem(menuDeletedItems, "miDeletedItemsUndelete", "&Undelete...");
  miDeletedItemsPermDelete =
      MenuItem(menuDeletedItems, "miDeletedItemsPermDelete", "Permanently &Delete...", QKeySequence(Qt::Key_Delete));
  menuDeletedItems->addSeparator();
  miDeletedItemsChooseColumns = MenuItem(menuDeletedItems, "miDeletedItemsChooseColumns", "Choose &Columns...");
  miDeletedItemsSelectAll =
      MenuItem(menuDeletedItems, "miDeletedItemsSelectAll", "Select &All", QKeySequence::SelectAll);
  miDeletedItemsCopy = MenuItem(menuDeletedItems, "miDeletedItemsCopy", "&Copy", QKeySequence::Copy);
  rvProjectsDeletLog->installEventFilter(this);
  // The menu item and the button share one slot, so both undelete in the same way.
  connect(miDeletedItemsUndelete, &QAction::triggered, this, &TAdministrationForm::btnUndeleteItemClick);
  connect(miDeletedItemsPermDelete, &QAction::triggered, this, &TAdministrationForm::miDeletedItemsPermDeleteClick);
  connect(miDeletedItemsChooseColumns, &QAction::triggered, this,
          &TAdministrationForm::miDeleteItemsChooseColumnsClick);
  connect(miDeletedItemsSelectAll, &QAction::triggered, this, [this] { fDeleteLog->SelectAll(); });
  // Copying rows is left to a later choice: the item stays, doing nothing of its own.
  miDeletedItemsCopy->setEnabled(false);

  menuDeleteFromTree = MenuFor(tvProjectsDeleteLog, &TAdministrationForm::menuDeleteFromTreePopup);
  miTVUndelete = MenuItem(menuDeleteFromTree, "miTVUndelete", "&Undelete...");
  miTVPermanentlyDelete =
      MenuItem(menuDeleteFromTree, "miTVPermanentlyDelete", "Permanently &Delete...", QKeySequence(Qt::Key_Delete));
  tvProjectsDeleteLog->installEventFilter(this);
  connect(miTVUndelete, &QAction::triggered, this, &TAdministrationForm::miTVUndeleteClick);
  connect(miTVPermanentlyDelete, &QAction::triggered, this, &TAdministrationForm::miTVPermanentlyDeleteClick);
}

// Counts from the client's lists at each call, so the result follows changes made while the window
// is open. With three members of the administration group, one of them disabled, it gives 2.
int TAdministrationForm::CountAdministrators() const {
  int count = 0;
  for (int i = 0; i < fClient.Users.Count(); ++i) {
    const TEnumUser* user = fClient.Users.GetItem(i);
    if (!(user->Flags & ufDisabled) && fClient.Memberships.IsMember(user->Id, kAdministrationGroup)) ++count;
  }
  return count;
}

// Unlike CountAdministrators this does not look at ufDisabled: a disabled member still gives true
// here but is not counted there.
bool TAdministrationForm::IsAdministrationMember(int32_t user) const {
  return fClient.Memberships.IsMember(user, kAdministrationGroup);
}

// Returns only after the window has closed. True means that it was shown, whatever the user did in
// it; false means that the client's user is no administrator and nothing was opened.
bool ShowAdministration(QWidget* owner, TBrowserClient& client, THooks& hub) {
  if (!client.IsAdministrator()) return false;
  // On the stack, so its destructor has run CloseAll before the caller gets control back with its
  // client and hub.
  TAdministrationForm form(owner, client, hub);
  form.ShowModal();
  return true;
}
