// The Domainsift window: its controls, what the main window calls, the view
// switch, the search, the announcements and the details order.
#include "workspace/FSiteItems.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolTip>
#include <algorithm>

#include "core/HookIds.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"
#include "workspace/ItemTips.h"

namespace {

// Only the address of this constant is used: together with the form's address it makes up the
// hook's key, so the destructor can rebuild the same key without keeping the handler.
const char kProjectChangedTag = 0;

}  // namespace

// The controls come first because both adapters and the drag source take the tree widgets when
// they are made. The site map button is checked before ShowView, which reads the buttons to decide
// which view to show.
TSiteItemsForm::TSiteItemsForm(TBrowserClient& client, THooks* hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("SiteItemsForm");
  setWindowFlag(Qt::Tool);
  SetSizeable(true);
  setWindowTitle("Domainsift (http://127.0.0.1/)");
  BuildControls();
  BuildMenu();
  fList = std::make_unique<TSiteItemsLBProxy>(lvItems, hub);
  fList->Users = &client.Users;
  fList->OnActivate = [this] { ItemActivated(*fList); };
  fList->SortRows = [this] { SortRows(); };
  fTree = std::make_unique<TSiteItemsTVProxy>(tvItems, hub);
  fTree->Users = &client.Users;
  fList->Editor = fTree->Editor = &client.EditResources;
  // Only the site map reports the start and end of a fill. The blank panel covers the area
  // meanwhile, whichever view is selected, and ShowView then brings back the view the buttons
  // name.
  fTree->OnBeginFill = [this] { ShowBlank(); };
  fTree->OnEndFill = [this] { ShowView(); };
  fTree->OnActivate = [this] { ItemActivated(*fTree); };
  fDrag = std::make_unique<TDomainsiftSource>();
  fDrag->AttachTree(tvItems);
  fDrag->AttachList(lvItems);
  rdoSiteMapView->setChecked(true);
  ShowView();
  // Without a hub the form still works: each use of fHub is guarded, and only the events to and
  // from other windows are missing.
  if (fHub)
    fHub->AddHook(hkProjectChanged, MakeHookFn(this, &kProjectChangedTag, [this](int32_t, intptr_t, const std::string&) {
                    fDrag->SetProject(fClient.CurrentProjectId);
                  }));
  resize(420, 480);
}

TSiteItemsForm::~TSiteItemsForm() {
  // The hook goes first, because its handler uses fDrag. The key is made from the same owner and
  // tag as in the constructor; the function plays no part in it, so null will do. The three
  // objects are then released by hand while the tree widgets and members such as fOnChange, which
  // would otherwise be destroyed before them, still exist.
  if (fHub) fHub->RemoveHook(MakeHookFn(this, &kProjectChangedTag, nullptr).Key);
  fDrag.reset();
  fList.reset();
  fTree.reset();
}

void TSiteItemsForm::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlView = new QWidget(this);
  auto* stack = new QStackedLayout(pnlView);
  // In StackAll mode the layout does not hide the pages that are not current, so ShowBlank and
  // ShowView set visibility and stacking order themselves. A page added here needs handling in
  // both.
  stack->setStackingMode(QStackedLayout::StackAll);
  lvItems = new QTreeWidget(pnlView);
  lvItems->setObjectName("lvItems");
  tvItems = new QTreeWidget(pnlView);
  tvItems->setObjectName("tvItems");
  pnlBlank = new QWidget(pnlView);
  pnlBlank->setAutoFillBackground(true);
  pnlBlank->setBackgroundRole(QPalette::Base);
  for (QWidget* w : {static_cast<QWidget*>(lvItems), static_cast<QWidget*>(tvItems), pnlBlank}) stack->addWidget(w);
  for (QTreeWidget* view : {lvItems, tvItems}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both filters are needed: tooltip events arrive at the viewport, key presses at the view
    // itself. eventFilter tells them apart by the watched object.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    // The position is in viewport coordinates, hence itemAt and the viewport's mapToGlobal. A
    // right click on empty space keeps the present selection, and the menu then acts on that.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      // A right click selects what it is on first.
      if (QTreeWidgetItem* item = view->itemAt(at)) view->setCurrentItem(item);
      MenuPopup();
      menuItems->popup(view->viewport()->mapToGlobal(at));
    });
    connect(view, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  }
  // A header reports sectionClicked only when its sections are clickable. The widget's own sorting
  // is not switched on here; SortRows orders the rows.
  lvItems->header()->setSectionsClickable(true);
  connect(lvItems->header(), &QHeaderView::sectionClicked, this, [this](int column) { ColumnClicked(column); });
  layout->addWidget(pnlView, 1);

  pnlViewSelection = new QWidget(this);
  auto* bar = new QHBoxLayout(pnlViewSelection);
  bar->setContentsMargins(2, 2, 1, 2);
  bar->setSpacing(2);
  rdoSiteMapView = new QRadioButton("Site Map View", pnlViewSelection);
  rdoSiteMapView->setToolTip("Click to show site map of visited project pages");
  rdoFieldView = new QRadioButton("Details View", pnlViewSelection);
  rdoFieldView->setToolTip("Click to show detailed view (keywords, rating) of visited project pages");
  chkbFilter = new QCheckBox("Search URLs", pnlViewSelection);
  chkbFilter->setToolTip("Tick to enable navigation filtering");
  edtFilter = new QLineEdit(pnlViewSelection);
  edtFilter->setToolTip("Show all navigation history matching this URL filter");
  edtFilter->setEnabled(false);
  edtFilter->installEventFilter(this);
  auto* views = new QVBoxLayout;
  views->addWidget(rdoSiteMapView);
  views->addWidget(rdoFieldView);
  bar->addLayout(views);
  bar->addWidget(chkbFilter);
  bar->addWidget(edtFilter, 1);
  layout->addWidget(pnlViewSelection);
  // The clicked signal comes from the user's clicks and not from setChecked, so checking a button
  // or clearing the box in code does not run these handlers.
  connect(rdoSiteMapView, &QRadioButton::clicked, this, [this] { ViewSelected(true); });
  connect(rdoFieldView, &QRadioButton::clicked, this, [this] { ViewSelected(false); });
  connect(chkbFilter, &QCheckBox::clicked, this, [this] { FilterClicked(); });
}

void TSiteItemsForm::BuildMenu() {
  menuItems = new QMenu(this);
  auto add = [this](const char* caption, const char* hint) {
    QAction* action = menuItems->addAction(caption);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    return action;
  };
  miItemsOpen = add("&Open", "Open the currently selected site item");
  miItemsOpeninNewWindow = add("&Open in New Window", "Open this item in a new window and switch to that window");
  miItemsSendtoNewWindow = add("Send to &New Window", "Send this item to a new window and remain at the current window");
  menuItems->addSeparator();
  miItemsDelete = add("&Delete...", "Delete currently selected item");
  miItemsProperties = add("&Properties...", "Review or edit the properties of the selected item");
  miItemsCopyLink = add("&Copy Link", "Copy this URL to the clipboard");
  menuItems->addSeparator();
  miExpandAll = add("E&xpand All", "");
  miCollapseAll = add("C&ollapse All", "");
  connect(menuItems, &QMenu::aboutToShow, this, [this] { MenuPopup(); });
  // A folder of the site map is opened here by its path, since OpenSelected handles bookmarks,
  // snippets and resources only. The message appears when neither a record nor a folder is
  // selected.
  connect(miItemsOpen, &QAction::triggered, this, [this] {
    const TProxyRecord record = CurrentAdapter().GetSelected();
    const TSiteMapFolder* folder = CurrentAdapter().SelectedFolder();
    if (record.Empty() && !folder) {
      MessageDlg("An item must be selected first", TMsgDlgType::Information, QMessageBox::Ok);
    } else if (folder) {
      if (fHub) fHub->Fire(hkOpenURL, 0, folder->Path);
    } else {
      OpenSelected();
    }
  });
  connect(miItemsOpeninNewWindow, &QAction::triggered, this, [this] { OpenInWindow(1); });
  connect(miItemsSendtoNewWindow, &QAction::triggered, this, [this] { OpenInWindow(2); });
  connect(miItemsDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(miItemsProperties, &QAction::triggered, this, [this] { Properties(); });
  connect(miItemsCopyLink, &QAction::triggered, this, [this] { CopyLink(); });
  connect(miExpandAll, &QAction::triggered, this, [this] {
    tvItems->expandAll();
    if (tvItems->topLevelItemCount()) tvItems->topLevelItem(0)->setExpanded(true);
  });
  connect(miCollapseAll, &QAction::triggered, this, [this] {
    tvItems->collapseAll();
    // Collapsing everything would leave just the top node in view, so the first one is opened
    // again to show its direct children.
    if (tvItems->topLevelItemCount()) tvItems->topLevelItem(0)->setExpanded(true);
  });
}

// Commands go through this choice, so they act on the selection of the view the user sees. The two
// buttons share a parent and exclude each other; anything but the site map means the list.
TSiteItemsProxy& TSiteItemsForm::CurrentAdapter() const {
  return rdoSiteMapView->isChecked() ? static_cast<TSiteItemsProxy&>(*fTree) : *fList;
}

// ---- what the main window calls ----------------------------------------------------

void TSiteItemsForm::SetItems(int32_t projectId, const TEnumBookmarks* bookmarks, const TEnumSnippets* snippets,
                              const TEnumResources* resources) {
  // The id is cleared before the collections change and set again only when there is a snippet
  // collection. SetItems(7, ...) with null snippets thus leaves fProjectId at 0, gives the drag
  // source 0 as well, and DeleteSelected looks up project 0.
  fProjectId = 0;
  fList->SetData(bookmarks, snippets, resources);
  fTree->SetData(bookmarks, snippets, resources);
  if (snippets) fProjectId = projectId;
  fDrag->SetProject(fProjectId);
  UpdateCaption();
}

void TSiteItemsForm::SetPageUrl(const std::string& url) {
  fPageUrl = url;
  TURLParts parts;
  if (CrackURL(url, parts)) fPageSite = UrlSiteName(parts);
  // Outside search mode the box follows the page's site, so ticking "Search URLs" starts with that
  // site as the search text. In search mode the text is the user's own and is left alone.
  if (!chkbFilter->isChecked()) edtFilter->setText(QString::fromStdString(fPageSite));
  // Both adapters learn the page even while hidden, so that HasItems can answer for it. The mark
  // is assigned, not added to: a call on a visible window also clears a refill left over from
  // before.
  const bool shown = isVisible();
  fList->SetSite(url, shown);
  fTree->SetSite(url, shown);
  fNeedsRefill = !shown;
  UpdateCaption();
}

bool TSiteItemsForm::HasItems() const { return CurrentAdapter().HasItems(); }

// The handler is kept in three places: the form calls it on showing and hiding, the adapters for
// changes of their own. Replace it through this method, or the three will differ.
void TSiteItemsForm::SetOnChange(std::function<void()> handler) {
  fOnChange = handler;
  fList->OnChange = handler;
  fTree->OnChange = handler;
}

std::string TSiteItemsForm::ProjectName() const { return fClient.Folders.GetName(fClient.CurrentProjectId); }

// With the site name example.org and a project Atlas the caption is "Domainsift (example.org) -
// 'Atlas' Project"; when searching for docs it is "Domainsift (filtering 'docs') - 'Atlas'". The
// search text is read from the box at the time of the call, so typing alone does not change the
// caption.
void TSiteItemsForm::UpdateCaption() {
  const std::string project = ProjectName();
  std::string caption;
  if (chkbFilter->isChecked()) {
    caption = "Domainsift (filtering '" + edtFilter->text().toStdString() + "') - '" + project + "'";
  } else {
    TURLParts parts;
    const std::string site = CrackURL(fPageUrl, parts) ? UrlSiteName(parts) : std::string();
    caption = "Domainsift (" + site + ") - '" + project + "' Project";
  }
  setWindowTitle(QString::fromStdString(caption));
}

// ---- showing and hiding -------------------------------------------------------------

void TSiteItemsForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // The views were left empty while hidden, or emptied of a search by hideEvent. They are filled
  // before fOnChange runs, so a handler that asks HasItems sees the filled state.
  if (fNeedsRefill) {
    fNeedsRefill = false;
    fList->SetSite(fPageUrl, true);
    fTree->SetSite(fPageUrl, true);
  }
  if (fOnChange) fOnChange();
}

void TSiteItemsForm::hideEvent(QHideEvent* event) {
  TBaseForm::hideEvent(event);
  // Empty records withdraw whatever bookmark or snippet was announced, so listeners do not go on
  // showing a selection from a hidden window. Nothing is sent if nothing was announced.
  AnnounceBookmark({});
  AnnounceSnippet({});
  fList->SetFilter({});
  fTree->SetFilter({});
  {
    const QSignalBlocker quiet(chkbFilter);
    chkbFilter->setChecked(false);
  }
  edtFilter->setEnabled(false);
  // Out of search mode the views stand for the page again the next time.
  fNeedsRefill = true;
  if (fOnChange) fOnChange();
}

void TSiteItemsForm::resizeEvent(QResizeEvent* event) { TBaseForm::resizeEvent(event); }

// ---- views ----------------------------------------------------------------------------

void TSiteItemsForm::ShowBlank() {
  pnlBlank->show();
  pnlBlank->raise();
  tvItems->hide();
  lvItems->hide();
}

void TSiteItemsForm::ShowView() {
  pnlBlank->hide();
  tvItems->setVisible(rdoSiteMapView->isChecked());
  lvItems->setVisible(rdoFieldView->isChecked());
  (rdoSiteMapView->isChecked() ? static_cast<QWidget*>(tvItems) : lvItems)->raise();
}

// The selection is carried from the view being left to the one being entered. The button has
// already changed when this runs, so CurrentAdapter would give the new view; the adapters are
// therefore named directly.
void TSiteItemsForm::ViewSelected(bool siteMap) {
  if (siteMap)
    fTree->Select(fList->GetSelected());
  else
    fList->Select(fTree->GetSelected());
  ShowView();
}

// Ticking the box searches at once for the text already in it. Unticking passes an empty filter
// and then gives the adapters the page again through SetPageUrl, which also puts the site back
// into the box.
void TSiteItemsForm::FilterClicked() {
  const bool on = chkbFilter->isChecked();
  const std::string filter = on ? Trim(edtFilter->text().toStdString()) : std::string();
  edtFilter->setEnabled(on);
  fList->SetFilter(filter);
  fTree->SetFilter(filter);
  if (!on) SetPageUrl(fPageUrl);
  UpdateCaption();
}

// ---- announcements ---------------------------------------------------------------------

void TSiteItemsForm::ItemActivated(TSiteItemsProxy& adapter) {
  const TProxyRecord record = adapter.GetSelected();
  AnnounceBookmark(record);
  AnnounceSnippet(record);
  // A click takes the focus; a selection the views lose as they empty (the
  // page changed, an item went) must not take it from the page.
  const bool clicked = tvItems->viewport()->underMouse() || lvItems->viewport()->underMouse();
  if (clicked && isVisible() && isEnabled() && !isActiveWindow()) activateWindow();
}

// A visited page without the kBookmarked status counts as no bookmark. Listeners receive a pointer
// to the record itself, not a copy. The stored id makes the withdrawal go out once: after bookmark
// 12, the first empty record fires 0 and clears the id, the second fires nothing.
void TSiteItemsForm::AnnounceBookmark(const TProxyRecord& record) {
  const TEnumBookmark* bookmark = record.Bookmark();
  if (bookmark && (bookmark->Status & kBookmarked) != 0) {
    fAnnouncedBookmark = bookmark->Id;
    if (fHub) fHub->Fire(hkBookmarkSelected, reinterpret_cast<intptr_t>(bookmark), {});
  } else if (fAnnouncedBookmark > 0) {
    fAnnouncedBookmark = 0;
    if (fHub) fHub->Fire(hkBookmarkSelected, 0, {});
  }
}

void TSiteItemsForm::AnnounceSnippet(const TProxyRecord& record) {
  if (const TEnumSnippet* snippet = record.Snippet()) {
    fAnnouncedSnippet = snippet->Id;
    if (fHub) fHub->Fire(hkSnippetSelected, reinterpret_cast<intptr_t>(snippet), {});
  } else if (fAnnouncedSnippet > 0) {
    fAnnouncedSnippet = 0;
    if (fHub) fHub->Fire(hkSnippetSelected, 0, {});
  }
}

// ---- keys, hints -------------------------------------------------------------------------

bool TSiteItemsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric keypad carries KeypadModifier, which is masked out so that both Enter
    // keys work. With Shift, Ctrl or Alt held the key passes on to normal handling.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && (watched == lvItems || watched == tvItems)) {
      OpenSelected();
      return true;
    }
    // The search runs on Enter, not on each letter. The box is enabled only in search mode, so the
    // check box need not be tested again here.
    if (enter && watched == edtFilter) {
      const std::string filter = Trim(edtFilter->text().toStdString());
      fList->SetFilter(filter);
      fTree->SetFilter(filter);
      UpdateCaption();
      return true;
    }
  }
  if (event->type() == QEvent::ToolTip && (watched == lvItems->viewport() || watched == tvItems->viewport())) {
    auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidget* view = watched == lvItems->viewport() ? lvItems : tvItems;
    const std::string text = HintAt(view, help->pos());
    if (text.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), view->viewport());
    // The event is consumed even without a text, so the view does not show a tooltip of its own in
    // place of HintAt's.
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

// Empty space gives the general hint. Rows without a bookmark or snippet, such as folders and
// resources, fall back to the view's own tooltip.
std::string TSiteItemsForm::HintAt(QTreeWidget* view, const QPoint& point) const {
  QTreeWidgetItem* item = view->itemAt(point);
  if (!item) return kViewHint;
  const TProxyRecord record = TSiteItemsProxy::NodeRecord(item);
  if (const TEnumBookmark* bookmark = record.Bookmark()) return bookmark->Url;
  if (const TEnumSnippet* snippet = record.Snippet()) return snippet->SourceUrl;
  return view->toolTip().toStdString();
}

// ---- details order --------------------------------------------------------------------------

double TSiteItemsForm::SortNumber(const QTreeWidgetItem& row) const {
  const TProxyRecord record = TSiteItemsProxy::NodeRecord(&row);
  const TEnumBookmark* bookmark = record.Bookmark();
  switch (fSortColumn) {
    case 2:
      return TSiteItemsProxy::RatingOf(record);
    case 3:
      if (bookmark) return bookmark->CreatedTime;
      if (const TEnumSnippet* snippet = record.Snippet()) return snippet->Created;
      if (const TEnumResource* resource = record.Resource()) return resource->Created;
      return 0;
    case 4:
      return bookmark ? bookmark->Visits : 0;
    case 5:
      return bookmark ? bookmark->Seconds : 0;
    default:
      return 0;
  }
}

void TSiteItemsForm::SortRows() {
  QTreeWidgetItem* current = lvItems->currentItem();
  // Taking the rows out changes the current item. With the widget's signals held back, a mere
  // reordering is not reported as a selection change.
  const QSignalBlocker quiet(lvItems);
  // takeChildren detaches the rows without deleting them. Until addTopLevelItems nothing owns
  // them, so a return in between would lose them.
  QList<QTreeWidgetItem*> rows = lvItems->invisibleRootItem()->takeChildren();
  // Each row's key is worked out once: thousands of rows sort in one go.
  struct TKeyed {
    std::string Text;
    double Number = 0;
    QTreeWidgetItem* Row = nullptr;
  };
  std::vector<TKeyed> keyed;
  keyed.reserve(rows.size());
  // This test and the cases in SortNumber must agree: a new numeric column has to be left out here
  // and added there, or its rows will all compare as equal.
  const bool byText = fSortColumn == 0 || fSortColumn == 1 || fSortColumn > 5;
  for (QTreeWidgetItem* row : rows) {
    TKeyed key;
    key.Row = row;
    if (byText)
      key.Text = UpperCase(row->text(fSortColumn).toStdString());
    else
      key.Number = SortNumber(*row);
    keyed.push_back(std::move(key));
  }
  // Equal keys give 0 in either direction, which keeps the comparison strict and lets the stable
  // sort preserve the earlier order: rows sorted by title and then by rating stay in title order
  // within one rating. For 3 and 5 the result is -1, so 3 comes first ascending; descending turns
  // it into 1 and 5 comes first.
  std::stable_sort(keyed.begin(), keyed.end(), [this, byText](const TKeyed& a, const TKeyed& b) {
    const int result = byText ? a.Text.compare(b.Text) : (a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0);
    return (fSortAscending ? result : -result) < 0;
  });
  for (int i = 0; i < static_cast<int>(keyed.size()); ++i) rows[i] = keyed[i].Row;
  lvItems->addTopLevelItems(rows);
  // The row objects are the same ones, so the remembered pointer is still good and the user's
  // place is kept.
  if (current) lvItems->setCurrentItem(current);
}

// Every click reverses the direction, on whichever column it lands. The direction starts as
// descending, so the first click sorts ascending and the second descending.
void TSiteItemsForm::ColumnClicked(int column) {
  fSortAscending = !fSortAscending;
  fSortColumn = column;
  SortRows();
}
