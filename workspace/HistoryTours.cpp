/*
 * Builds the two tours menus, sets the states of the tours popup from the selected tree node, and
 * turns each choice into a dialog, a hook or a client request. Commands first pick an adapter
 * through ProxyOr and read its selected node through SelectedRecord, which tells a tour folder
 * from an entry. Opening goes out to the adapter and comes back through its OnOpen callback, where
 * OpenTourSite acts by item kind. The adapter and its list are shared state set by
 * ToursAdapterChanged, which has to run whenever the window swaps or drops its adapter, while the
 * old one still exists.
 */
#include "workspace/HistoryTours.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <QWidget>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/AccessWeek.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/FHistory.h"
#include "workspace/FTourProps.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ItemTree.h"
#include "workspace/ToursMenu.h"
#include "workspace/ToursTVProxy.h"

namespace {

// Compared with a tour entry's ItemKind. The value also decides which type the untyped pointer
// from GetSiteItem is cast to, so it must agree with what the tours list stores.
enum TTourItemKind : uint8_t { tiBookmark = 1, tiResource = 2, tiSnippet = 3 };
// The user's "close on double-click" option.
constexpr uint16_t kTourCloseOnDoubleClick = 0x1000;
// The snippet box's open request.
constexpr int32_t kTourOpenSnippet = 0x80 << 8 | hkSnippetBox;

constexpr const char* kTourSelectFirst = "Select a tour or tour entry first";
// Filled in order with the item type, the access wanted and the project name, as in "Resource
// [view] privilege required for project 'Maps'".
constexpr const char* kTourRightRequired =
    "%s [%s] privilege required for project '%s'\r\n\r\nIf required, contact your Administrator with above details.";

// Carries the mode through the adapter's untyped parameter: mode 2 becomes a pointer with the
// value 2. It is a number, not an address, so it must not be dereferenced; OpenTourSite casts it
// back to an integer.
void* TourOpenMode(int mode) { return reinterpret_cast<void*>(static_cast<intptr_t>(mode)); }

// The menu owns the action it creates, so the returned pointer is good for as long as the menu
// lives.
QAction* AddTourMenuItem(QMenu* menu, const char* caption, const char* hint) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setStatusTip(QString::fromUtf8(hint));
  item->setToolTip(QString::fromUtf8(hint));
  return item;
}

}  // namespace

// The menus are built before the tree is wired, because the shortcut loop below hands three of
// their actions to the tree. Without a tours tree the menus still exist, but nothing is hooked up
// to it.
THistoryTours::THistoryTours(THistoryForm& form) : fForm(form) {
  SetCycleClock(nullptr);
  BuildToursMenu();
  BuildMoveCopyMenu();
  if (QTreeWidget* tree = form.tvTours) {
    // Held as a QPointer, so it turns null if the tree is destroyed first; later uses test it
    // before casting back to QTreeWidget.
    fTree = tree;
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { TreeContextMenu(pos); });
    // Only an entry opens on a double click; the tree itself folds a tour.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
      if (TItemTree::RecordOf(node).TourSite()) OpenSelected(0);
    });
    // An item view gets its mouse and drop events on its viewport, not on the tree widget itself,
    // so both the filter and the drop flag belong there.
    tree->viewport()->installEventFilter(this);
    tree->viewport()->setAcceptDrops(true);
    // The keys of the items that act on the tree (Delete comes through the adapter).
    for (QAction* item : {miToursShiftUp, miToursShiftDown, miToursSearch}) {
      // A widget-scoped shortcut counts only for widgets the action was added to, hence the
      // addAction below. Ctrl+U, Ctrl+D and Ctrl+F stay free for other controls while the tree
      // lacks the focus.
      item->setShortcutContext(Qt::WidgetShortcut);
      tree->addAction(item);
    }
  }
}

// The adapter is let go before the timers, since ToursAdapterChanged still uses fTimers to stop a
// running cycle. Letting go also clears the callbacks that captured this object, which would
// otherwise point at freed memory.
THistoryTours::~THistoryTours() {
  ListenForCopies(false);
  if (fTree) static_cast<QTreeWidget*>(fTree.data())->viewport()->removeEventFilter(this);
  ToursAdapterChanged(nullptr);
  fTimers.reset();  // the cycle ends with the window
}

// ---- menus -------------------------------------------------------------------

void THistoryTours::BuildToursMenu() {
  // The menu is a child of the form, not of this object. The connections below name this object as
  // their context, so Qt drops them when it is destroyed, even if the menu lives on.
  menuTours = new QMenu(&fForm);
  QMenu* m = menuTours;
  miToursOpen = AddTourMenuItem(m, "Open", "Open the currently selected tour item");
  m->setDefaultAction(miToursOpen);
  miToursOpeninNewWindow =
      AddTourMenuItem(m, "Open in &New Window", "Open this item in a new window and switch to that window");
  miToursSendtoNewWindow =
      AddTourMenuItem(m, "&Send to New Window", "Send this item to a new window and remain at the current window");
  miToursNew = AddTourMenuItem(m, "Add Tour...", "Create a new tour folder");
  miToursDelete = AddTourMenuItem(m, "Delete...", "Delete currently selected tour folder or item");
  miToursDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  miToursSep1 = m->addSeparator();
  miToursShiftUp = AddTourMenuItem(m, "Shift &Up", "Move the selected tour item up");
  miToursShiftUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  miToursShiftDown = AddTourMenuItem(m, "Shift &Down", "Move the selected tour item down");
  miToursShiftDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  miToursSep2 = m->addSeparator();
  miToursSearch = AddTourMenuItem(m, "&Find...", "Search the list for specified text");
  miToursSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  miToursCopyLink = AddTourMenuItem(m, "Copy &Link", "Copy this URL to the Windows clipboard");
  miToursSep3 = m->addSeparator();
  QMenu* sizes = m->addMenu(QStringLiteral("T&ext Size"));
  miToursTextSize = sizes->menuAction();
  miToursTextSize->setStatusTip(QStringLiteral("Choose the font size for this list"));
  auto* sizeGroup = new QActionGroup(sizes);
  // Pairs the address of each member pointer with its caption and size, so the loop can fill the
  // members that UpdateToursMenu later reads.
  const std::pair<QAction**, std::pair<const char*, int32_t>> sizeItems[] = {
      {&miToursTextLarge, {"&Large", fsLarge}}, {&miToursTextMedium, {"&Medium", fsMedium}},
      {&miToursTextSmall, {"&Small", fsSmall}}};
  for (const auto& [item, size] : sizeItems) {
    *item = sizes->addAction(QString::fromUtf8(size.first));
    (*item)->setCheckable(true);
    (*item)->setData(size.second);
    // A QActionGroup is exclusive by default, so checking one size clears the other two.
    sizeGroup->addAction(*item);
    // A plain copy for the lambda, which runs long after the local table is gone. The same number
    // is kept as the action's data, where UpdateToursMenu compares it with the view's size.
    const int32_t fontSize = size.second;
    connect(*item, &QAction::triggered, this, [this, fontSize] { SetTextSize(fontSize); });
  }
  miToursHideStatus = AddTourMenuItem(m, "Hide &Status", "Show or hide the status window");
  miToursDlbClickClose = AddTourMenuItem(m, "Close on Double-Click",
                                 "Check to have Roamrecorder auto-close when a link has been double clicked");
  miToursDlbClickClose->setCheckable(true);
  miToursAutoCycle = AddTourMenuItem(
      m, "Auto &Cycle",
      "Start/stop automatic ordered opening of items in the selected tour (10 second delay)");
  miToursAutoCycle->setCheckable(true);
  miToursSep4 = m->addSeparator();
  miToursProps = AddTourMenuItem(m, "Properties...", "Review or edit the properties of the selected tour folder or item");

  // Item states are worked out each time the menu opens, not whenever the selection changes.
  connect(m, &QMenu::aboutToShow, this, [this] { UpdateToursMenu(); });
  // Modes: 0 opens in place, 1 opens in a new window and switches to it, 2 sends to a new window
  // and stays here.
  connect(miToursOpen, &QAction::triggered, this, [this] { OpenSelected(0); });
  connect(miToursOpeninNewWindow, &QAction::triggered, this, [this] { OpenSelected(1); });
  connect(miToursSendtoNewWindow, &QAction::triggered, this, [this] { OpenSelected(2); });
  connect(miToursNew, &QAction::triggered, this, [this] { NewTour(); });
  connect(miToursDelete, &QAction::triggered, this, [this] { DeleteTourItem(nullptr); });
  connect(miToursShiftUp, &QAction::triggered, this, [this] { ShiftSelected(-1); });
  connect(miToursShiftDown, &QAction::triggered, this, [this] { ShiftSelected(+1); });
  connect(miToursSearch, &QAction::triggered, this, [this] {
    // Calling an empty std::function throws, so the callback is tested first even though the item
    // is greyed on opening while it is unset.
    if (OnFind) OnFind();
  });
  connect(miToursCopyLink, &QAction::triggered, this, [this] { CopyLink(); });
  connect(miToursHideStatus, &QAction::triggered, this,
          [this] { fForm.SetStatusAreaVisible(!fForm.StatusAreaVisible()); });
  connect(miToursDlbClickClose, &QAction::triggered, this, [this] {
    if (OnToggleCloseOnDoubleClick) OnToggleCloseOnDoubleClick();
  });
  // The check mark follows the timer, never the click itself.
  connect(miToursAutoCycle, &QAction::triggered, this, [this] { SetToursAutoCycle(!IsToursAutoCycle(), nullptr); });
  connect(miToursProps, &QAction::triggered, this, [this] { EditTourItemProperties(nullptr); });
}

void THistoryTours::BuildMoveCopyMenu() {
  menuTourMoveCopy = new QMenu(&fForm);
  miDragSiteMove = AddTourMenuItem(menuTourMoveCopy, "Move", "Move selected site(s) to tour");
  menuTourMoveCopy->setDefaultAction(miDragSiteMove);
  miDragSiteCopy = AddTourMenuItem(menuTourMoveCopy, "Copy", "Copy selected site(s) to tour");
  menuTourMoveCopy->addSeparator();
  miDragSiteCancel = AddTourMenuItem(menuTourMoveCopy, "Cancel", "");
  connect(miDragSiteMove, &QAction::triggered, this, [this] { DragMoveClick(); });
  connect(miDragSiteCopy, &QAction::triggered, this, [this] { DragCopyClick(); });
  connect(miDragSiteCancel, &QAction::triggered, this, [this] {
    // Marks the choice as made, so the check queued when the menu hid does not reset the drag a
    // second time.
    fDragChosen = true;
    ResetDrag();
  });
  // Closed without a choice: the drag is over too. The menu hides before its
  // item fires, so the choice is looked at once both are done.
  connect(menuTourMoveCopy, &QMenu::aboutToShow, this, [this] { fDragChosen = false; });
  connect(menuTourMoveCopy, &QMenu::aboutToHide, this, [this] {
    // On a click the order is: hide, queue this check, fire the item, run the check. On Escape no
    // item fires, fDragChosen is still false and the drag is reset. Checking directly in
    // aboutToHide would reset the drag before Move or Copy could use it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!fDragChosen) ResetDrag();
        },
        Qt::QueuedConnection);
  });
}

// Reads the selection of the window's own adapter. Commands that suit only entries or only
// bookmarks are hidden, while those that suit both tours and entries are greyed when nothing is
// selected.
void THistoryTours::UpdateToursMenu() {
  TToursTVProxy* proxy = ProxyOr(nullptr);
  int32_t kind = kSelectedNone;
  const TProxyRecord record = SelectedRecord(proxy, kind);
  const TTourSiteRef* entry = record.TourSite();
  const bool selected = kind != kSelectedNone;
  for (QAction* item : {miToursSep1, miToursShiftUp, miToursShiftDown}) item->setVisible(entry != nullptr);
  for (QAction* item : {miToursDelete, miToursProps, miToursOpen}) item->setEnabled(selected);
  const bool bookmarkEntry = entry && entry->Site && entry->Site->ItemKind == tiBookmark;
  for (QAction* item : {miToursOpeninNewWindow, miToursSendtoNewWindow, miToursCopyLink})
    item->setVisible(bookmarkEntry);
  miToursSearch->setEnabled(OnFind && proxy && proxy->GetCount() > 0);
  if (entry && proxy) {
    // With three entries, index 0 allows only down (0 < 2), index 1 allows both and index 2 only
    // up. An index of -1, for an entry that is not found, greys both, and a missing tour gives
    // count 0, which greys down.
    const int index = proxy->EntryIndex(entry->Site);
    const int count = entry->Tour ? static_cast<int>(entry->Tour->Sites.size()) : 0;
    miToursShiftUp->setEnabled(index > 0);
    miToursShiftDown->setEnabled(index >= 0 && index < count - 1);
  }
  IHistoryProxy* view = fForm.CurrentView() ? fForm.CurrentView() : proxy;
  const int32_t size = view ? view->GetFontSize() : fsSmall;
  // A size that is neither large nor medium counts as small, so one of the three items is checked
  // whatever the view reports.
  for (QAction* item : {miToursTextLarge, miToursTextMedium, miToursTextSmall})
    item->setChecked(item->data().toInt() == (size == fsLarge || size == fsMedium ? size : fsSmall));
  miToursHideStatus->setText(fForm.StatusAreaVisible() ? QStringLiteral("Hide &Status")
                                                       : QStringLiteral("Show &Status"));
  miToursDlbClickClose->setEnabled(static_cast<bool>(OnToggleCloseOnDoubleClick));
  // Read afresh from the user's flags, so the mark shows the stored option and not what the last
  // click did to the checkable item.
  miToursDlbClickClose->setChecked((fForm.Client().User.Flags & kTourCloseOnDoubleClick) != 0);
  miToursAutoCycle->setChecked(IsToursAutoCycle());
}

// For a scroll area Qt reports this position in viewport coordinates, so the viewport does the
// mapping; mapping from the tree would shift the menu by the frame and header.
void THistoryTours::TreeContextMenu(const QPoint& pos) {
  if (fTree) PopupToursMenu(static_cast<QTreeWidget*>(fTree.data())->viewport()->mapToGlobal(pos));
}

// Returns at once, without waiting for a choice; showing the menu triggers UpdateToursMenu through
// aboutToShow.
void THistoryTours::PopupToursMenu(const QPoint& globalPos) { menuTours->popup(globalPos); }

// ---- the adapter ---------------------------------------------------------------

void THistoryTours::ToursAdapterChanged(TToursTVProxy* proxy, const TEnumTours2* tours) {
  // Set ahead of the early return, so a call with the same adapter but another list still takes
  // effect. Dropping the adapter drops its list too.
  fOwnTours = proxy ? tours : nullptr;
  if (fOwnProxy == proxy) return;
  // The old adapter's callbacks hold this object and are cleared before the pointer is replaced.
  // The adapter must therefore still be alive at this call.
  if (fOwnProxy) {
    fOwnProxy->OnOpen = nullptr;
    fOwnProxy->OnSelect = nullptr;
    fOwnProxy->OnFolderSelect = nullptr;
    fOwnProxy->OnDeleteKey = nullptr;
    fOwnProxy->AutoCycle = false;
  }
  fOwnProxy = proxy;
  if (!proxy) {
    // With no adapter left the cycle has nothing to step through, so it stops. setChecked does not
    // emit triggered, so clearing the mark does not run the toggle handler.
    if (fTimers) fTimers->KillAll();
    if (miToursAutoCycle) miToursAutoCycle->setChecked(false);
    return;
  }
  // Replacing one adapter directly with another leaves the timer running, so the new one has to be
  // told the present state.
  proxy->AutoCycle = IsToursAutoCycle();
  proxy->OnOpen = [this](const TProxySender& s, const TProxyRecord& r, void* p) { OpenTourSite(s, r, p); };
  proxy->OnSelect = [this](const TProxySender& s, const TProxyRecord& r, void*) { SelectTourSite(s, r); };
  proxy->OnFolderSelect = [this](const TProxySender& s, int32_t count) { ShowTourInfo(s, count); };
  proxy->OnDeleteKey = [this](const TProxySender& s, const TProxyRecord& r) { DeleteKey(s, r); };
}

// Falls back to the form's tours tree while no adapter has been announced through
// ToursAdapterChanged. The result can still be null, so callers test it or rely on SelectedRecord
// to do so.
TToursTVProxy* THistoryTours::ProxyOr(TToursTVProxy* proxy) const {
  if (proxy) return proxy;
  return fOwnProxy ? fOwnProxy : fForm.ToursTree();
}

// The window's list wins over the one that came with the adapter. The last choice is the address
// of the client's own list, so the result is not null.
const TEnumTours2* THistoryTours::ToursList() const {
  if (fForm.ToursList()) return fForm.ToursList();
  return fOwnTours ? fOwnTours : &fForm.Client().Tours;
}

// Sets kind on every path, also without an adapter. Any kind other than kSelectedNone thus proves
// that proxy is not null, which DeleteTourItem relies on.
TProxyRecord THistoryTours::SelectedRecord(TToursTVProxy* proxy, int32_t& kind) const {
  kind = kSelectedNone;
  if (!proxy) return {};
  const TProxyRecord record = TItemTree::RecordOf(proxy->Nodes().Selected());
  kind = record.Empty() ? kSelectedNone : record.Folder() ? kSelectedFolder : kSelectedItem;
  return record;
}

int32_t THistoryTours::ProjectId() const { return fForm.Client().CurrentProjectId; }

// Ids of zero or below mean that no project is open.
bool THistoryTours::ProjectOpen() const { return ProjectId() > 0; }

// Only an explicit Yes counts; any other answer is taken as a refusal.
bool THistoryTours::AskYes(const std::string& text) const {
  return MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void THistoryTours::Inform(const std::string& text) const {
  MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
}

// ---- what the adapter calls back -----------------------------------------------------

void THistoryTours::OpenTourSite(const TProxySender&, const TProxyRecord& record, void* param) {
  TBrowserClient& client = fForm.Client();
  if (client.User.Flags & kTourCloseOnDoubleClick) {
    // Every entry opened closes the window, however it was opened.
    QPointer<THistoryForm> form(&fForm);
    // Queued, so the entry is opened by the code below before the window goes. The QPointer covers
    // a form destroyed before the call runs.
    QMetaObject::invokeMethod(
        &fForm,
        [form] {
          if (form) form->close();
        },
        Qt::QueuedConnection);
  }
  const TTourSiteRef* ref = record.TourSite();
  const TEnumTours2* tours = ToursList();
  if (!ProjectOpen() || !ref || !ref->Site || !tours) return;
  std::string caption;
  // The pointer is untyped; ItemKind alone says whether it is a bookmark, a resource or a snippet.
  // Null ends the open here.
  const void* item = tours->GetSiteItem(*ref->Site, caption);
  if (!item) return;
  const int32_t project = ProjectId();
  const TEnumFolder* folder = client.Folders.FindById(project);
  const std::string projectName = folder ? folder->Name : std::string();
  switch (ref->Site->ItemKind) {
    case tiBookmark: {
      const auto* bookmark = static_cast<const TEnumBookmark*>(item);
      // The page flags are placed above the low 16 bits of the hook code: flags of 3 add 3 << 16 =
      // 196608 to hkOpenURL. The open mode travels beside it as an integer, and a bookmark without
      // a URL fires nothing.
      if (!bookmark->Url.empty())
        fForm.Hub().Fire(hkOpenURL + (static_cast<int32_t>(bookmark->PageFlags) << 16),
                         reinterpret_cast<intptr_t>(param), bookmark->Url);
      break;
    }
    case tiResource:
      // The view right is looked up for this user, project and item type before the download
      // starts; without it the user gets an error naming the project.
      if (client.Permissions.CanView(client.GetUserId(), project, pcResources)) {
        if (IHistoryWindowPort* port = fForm.Port()) port->DownloadAndView(ProjectId(), *static_cast<const TEnumResource*>(item));
      } else {
        DoError(6015, 0, fmt::sprintf(kTourRightRequired, "Resource", "view", projectName));
      }
      break;
    case tiSnippet:
      if (client.Permissions.CanView(client.GetUserId(), project, pcSnippets)) {
        fForm.Hub().Fire(kTourOpenSnippet, static_cast<const TEnumSnippet*>(item)->Id);
      } else {
        DoError(6016, 0, fmt::sprintf(kTourRightRequired, "Snippet", "view", projectName));
      }
      break;
    default:
      break;
  }
}

// Counterpart of ShowTourInfo: the two swap the site and tour panels, so only one of them shows.
void THistoryTours::SelectTourSite(const TProxySender&, const TProxyRecord& record) {
  fForm.pnlTourInfo->hide();
  fForm.pnlSiteInfo->show();
  const TTourSiteRef* ref = record.TourSite();
  const TEnumTours2* tours = ToursList();
  std::string caption;
  // The item is non-null only if ref, its Site and the list were all present, which is why the
  // switch below can use ref->Site untested.
  const void* item = ref && ref->Site && tours ? tours->GetSiteItem(*ref->Site, caption) : nullptr;
  if (!item) {
    fForm.ClearItemInfo();
    return;
  }
  switch (ref->Site->ItemKind) {
    case tiBookmark:
      fForm.ShowItemInfo(TProxyRecord(static_cast<const TEnumBookmark*>(item)));
      break;
    case tiResource:
      fForm.ShowItemInfo(TProxyRecord(static_cast<const TEnumResource*>(item)));
      break;
    default:
      fForm.ShowItemInfo(TProxyRecord(static_cast<const TEnumSnippet*>(item)));
      break;
  }
}

// The creation and description captions are blanked first, so a tour that is not found does not
// show those of the one before.
void THistoryTours::ShowTourInfo(const TProxySender&, int32_t count) {
  fForm.ClearItemInfo();
  fForm.pnlTourInfo->show();
  fForm.pnlSiteInfo->hide();
  fForm.lblTourCreated->SetCaption({});
  fForm.lblTourDesc->SetCaption({});
  // The tree's current node: the selection event comes before the node is marked selected.
  const TEnumTours2* tours = ToursList();
  QTreeWidget* tree = fForm.tvTours;
  const int32_t tourId = tree ? TourIdOfNode(tree->currentItem()) : 0;
  // Reads as (tours && tourId) ? lookup : nullptr, so an id of 0, meaning no tour node, skips the
  // lookup.
  if (const TEnumTour* tour = tours && tourId ? tours->ItemById(tourId) : nullptr) {
    const std::string created = FormatLocalDateTime("ddMMMyyyy hh:nn:ss", tour->Created);
    const std::string creator = fForm.Client().Users.FullNameOf(tour->CreatorId);
    fForm.lblTourCreated->SetCaption(QString::fromStdString(fmt::sprintf("%s by %s", created, creator)));
    fForm.lblTourDesc->SetCaption(QString::fromStdString(tour->Description));
    fForm.lblTourname->SetCaption(QString::fromStdString(tour->Name));
  }
  fForm.SetStatusText(0, fmt::sprintf("Tour entries: %d", count));
}

// The record passed in is not used; the delete acts on whatever is selected in the window's own
// adapter.
void THistoryTours::DeleteKey(const TProxySender&, const TProxyRecord&) { DeleteTourItem(nullptr); }

// ---- commands ------------------------------------------------------------------

void THistoryTours::OpenSelected(int mode) {
  if (TToursTVProxy* proxy = ProxyOr(nullptr)) proxy->OpenSelected(TourOpenMode(mode));
}

// Like SetTextSize, works on the window's current view, whichever that is, and uses the tours
// adapter only when there is none.
void THistoryTours::CopyLink() {
  IHistoryProxy* view = fForm.CurrentView() ? fForm.CurrentView() : ProxyOr(nullptr);
  const std::string url = view ? view->GetSelectedUrl() : std::string();
  // Replaces whatever the clipboard held, also with an empty link.
  QApplication::clipboard()->clear();
  QApplication::clipboard()->setText(QString::fromStdString(url));
}

void THistoryTours::SetTextSize(int32_t size) {
  if (IHistoryProxy* view = fForm.CurrentView() ? fForm.CurrentView() : ProxyOr(nullptr)) view->SetFontSize(size);
}

// Moves the selected entry by one place: step is -1 for up and +1 for down.
void THistoryTours::ShiftSelected(int step) {
  TToursTVProxy* proxy = ProxyOr(nullptr);
  int32_t kind = kSelectedNone;
  const TTourSiteRef* entry = SelectedRecord(proxy, kind).TourSite();
  const TEnumTour* tour = proxy ? proxy->GetSelectedTour() : nullptr;
  if (!entry || !entry->Site || !tour || !ProjectOpen()) return;
  const int index = proxy->EntryIndex(entry->Site);
  // In a tour of three entries, index 2 with step -1 gives target 1 and is sent, while index 2
  // with step +1 gives 3 and is dropped below.
  const int target = index + step;
  // The keys reach here also where the menu greys the item: the ends stay put.
  if (index < 0 || target < 0 || target >= static_cast<int>(tour->Sites.size())) return;
  // The client takes packed lists of site ids and their present indexes, here with one element
  // each, followed by the new index.
  fForm.Client().ToursMoveSite(ProjectId(), tour->Id, PackInt32s({entry->Site->SiteId}), PackInt32s({index}),
                               target);
}

void THistoryTours::SelectTour(const TEnumTour& tour, TToursTVProxy* proxy) {
  if (TToursTVProxy* target = ProxyOr(proxy)) target->SelectTour(tour);
}

const TEnumTour* THistoryTours::GetSelectedTour(TToursTVProxy* proxy) {
  TToursTVProxy* target = ProxyOr(proxy);
  return target ? target->GetSelectedTour() : nullptr;
}

// Nothing is sent when the dialog is cancelled or no project is open.
void THistoryTours::NewTour() {
  const TEnumTours2* tours = ToursList();
  if (!tours || !ProjectOpen()) return;
  TTourPropsForm dialog(*tours, fForm.Client().Folders, &fForm);
  dialog.SetProject(ProjectId());
  if (!dialog.Execute()) return;
  // Id 0: the server gives the tour its id, creator and creation time.
  fForm.Client().ToursUpdate(ProjectId(), TourHeaderRecord(dialog.Tour()), {});
}

// A tour folder opens the tour dialog; an entry goes to the window's commands for the item behind
// it.
void THistoryTours::EditTourItemProperties(TToursTVProxy* proxy) {
  proxy = ProxyOr(proxy);
  int32_t kind = kSelectedNone;
  const TProxyRecord record = SelectedRecord(proxy, kind);
  if (kind == kSelectedNone) return;
  if (const TNodeFolder* folder = record.Folder()) {
    // A folder's key is its tour id, and 0 marks a folder that stands for no tour.
    if (folder->Key == 0) {
      Inform(kTourSelectFirst);
      return;
    }
    const TEnumTours2* tours = ToursList();
    const TEnumTour* tour = tours ? tours->ItemById(folder->Key) : nullptr;
    if (!tour) {
      Inform("Tour properties are not available");
      return;
    }
    TTourPropsForm dialog(*tours, fForm.Client().Folders, &fForm);
    dialog.SetProject(ProjectId());
    dialog.SetTour(*tour);
    // Only the tour's header record is sent; the last argument, left empty, carries no entries.
    if (dialog.Execute()) fForm.Client().ToursUpdate(ProjectId(), TourHeaderRecord(dialog.Tour()), {});
    return;
  }
  // An entry: its item's own properties, by the item's id, as the item
  // commands give them everywhere else in the window.
  const TTourSiteRef* ref = record.TourSite();
  if (!ref || !ref->Site || !ProjectOpen()) return;
  THistoryCommands& commands = fForm.Commands();
  switch (ref->Site->ItemKind) {
    case tiBookmark:
      commands.EditBookmarkProperties(static_cast<int32_t>(ref->Site->ItemId));
      break;
    case tiResource:
      commands.EditResourceProperties(static_cast<int32_t>(ref->Site->ItemId));
      break;
    case tiSnippet:
      commands.EditSnippetProperties(static_cast<int32_t>(ref->Site->ItemId));
      break;
    default:
      break;
  }
}

// On a folder this deletes the whole tour, on an entry only that entry; either way the user is
// asked first.
void THistoryTours::DeleteTourItem(TToursTVProxy* proxy) {
  proxy = ProxyOr(proxy);
  int32_t kind = kSelectedNone;
  const TProxyRecord record = SelectedRecord(proxy, kind);
  if (kind == kSelectedNone) return;
  const TEnumTour* tour = proxy->GetSelectedTour();
  if (!tour) {
    Inform(kTourSelectFirst);
    return;
  }
  // Id and name are copied because the tour object may be replaced while the question is open; the
  // requests below use only the copies.
  const int32_t tourId = tour->Id;
  const std::string name = tour->Name;
  TBrowserClient& client = fForm.Client();
  if (record.Folder()) {
    const TEnumProject* project = client.Projects.FindProject(ProjectId());
    // Permanent for an administrator anywhere and for other users in a personal project. A project
    // that is not found counts as not personal. The choice sets both the wording of the question
    // and the last argument, 2 for permanent and 1 otherwise.
    const bool permanent = client.IsAdministrator() || (project && IsPersonalProject(*project));
    if (!AskYes(fmt::sprintf(permanent ? "Permanently delete tour '%s'" : "Delete tour '%s'", name))) return;
    client.ToursDelete(ProjectId(), PackInt32s({tourId}), permanent ? 2 : 1);
    return;
  }
  const TTourSiteRef* ref = record.TourSite();
  if (!ref || !ref->Site) return;
  // Taken before the question: the entry may go while the box is open.
  const uint16_t siteId = ref->Site->SiteId;
  const int index = proxy->EntryIndex(ref->Site);
  if (!AskYes(fmt::sprintf("Delete selected entry from tour '%s'", name))) return;
  client.ToursDeleteSite(ProjectId(), tourId, PackInt32s({siteId}), PackInt32s({index}));
}
