/*
 * Builds the history window and ties its parts together: a tab strip, one panel per tab with a
 * tree, a list or both, an information area and a status bar. The constructor makes the widgets,
 * then the command and tour helpers that work on them, and connects signals and hub events last;
 * the destructor stops the events first and then frees helpers and adapters. A tab change ends in
 * tabHistoryChange, whether it comes from the user or from SelectTab. Tour operations are passed
 * on to the tours helper.
 */
#include "workspace/FHistory.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryStatusBar.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryTours.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"
#include "workspace/UrlVLBProxy.h"

// Without a hub of its own the window listens on the main hub. The same pointer serves Subscribe
// and Unsubscribe, so it must stay valid until the destructor has run.
THistoryForm::THistoryForm(TBrowserClient& client, IHistoryWindowPort* port, QWidget* owner, THooks* hub)
    : TBaseForm(owner), fClient(client), fPort(port), fHub(hub ? hub : MainHub()) {
  setWindowTitle("Project Roamrecorder");
  SetHelpContext(kHistoryFormHelp);
  SetSizeable(true);
  // setWindowFlags replaces the whole set of flags, so each button and hint that is wanted has to
  // be listed.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(160, 31);
  // A first size that shows the four tabs whole; stored settings replace it.
  resize(400, 420);
  BuildComponents();
  // The helpers get a reference to this window, so its widgets must exist by now. WireTours needs
  // both helpers.
  fCommands = std::make_unique<THistoryCommands>(*this);
  fTours = std::make_unique<THistoryTours>(*this);
  fCommands->WireTours(*fTours);
  // Connected only now because QTabBar already emits currentChanged when its first tab is added;
  // tabHistoryChange would otherwise run before the panels and helpers exist.
  Connect();
  Subscribe();
}

THistoryForm::~THistoryForm() {
  // The hub holds pointers to this window's handlers, so they are withdrawn before anything they
  // could use is freed.
  Unsubscribe();
  TTurnQueue::Gui().Cancel(&fWaiting);
  // The references go before the adapters they point at; the helpers
  // (which may hold the adapters' menus and timers) before the adapters.
  fCurrent = fContentsRef = fTrailRef = nullptr;
  fTours.reset();
  fCommands.reset();
  // The trees and lists are still alive here: as child widgets they are deleted by the base class
  // destructor, after this body. Leaving the adapters to that later point would let them outlast
  // the rest of the window's state.
  fContentsTree.reset();
  fContentsList.reset();
  fTrailTree.reset();
  fTrailList.reset();
  fHistoryList.reset();
  fToursTree.reset();
}

void THistoryForm::BuildComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The order of adding fixes the indexes that TabIndex and SelectTab work with: 0 Contents, 1
  // Nav. History, 2 Nav. Trail, 3 Tours.
  tabHistory = new THistoryTabBar(this);
  // The stored captions leave room for the icon; the tabs draw their own.
  for (const char* caption : {"    Contents", "    Nav. History", "    Nav. Trail", "    Tours"})
    tabHistory->addTab(caption);
  layout->addWidget(tabHistory);
  BuildViewPanels(layout);
  BuildInfoArea();
  // BuildInfoArea has to run first, as it creates pnlBase. The panel's fixed height leaves the
  // spare space to the view panels above it.
  layout->addWidget(pnlBase);
  statusBarHistory = new THistoryStatusBar(this);
  layout->addWidget(statusBarHistory);
  pbFolderLoad = new QProgressBar(statusBarHistory);
  pbFolderLoad->setTextVisible(false);
  pbFolderLoad->hide();
}

void THistoryForm::BuildViewPanels(QVBoxLayout* layout) {
  // Takes the member pointer by reference and fills it in. All panels get the same stretch and
  // start hidden; the layout gives hidden widgets no room, so the panel that is shown fills the
  // place.
  auto panel = [this, layout](QWidget*& p, const char* name) {
    p = new QWidget(this);
    p->setObjectName(name);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    layout->addWidget(p, 1);
    p->hide();
  };
  // Like the list maker below, this adds to the parent's own layout, so the parent must have come
  // from panel() before.
  auto tree = [](QWidget* parent, const char* name) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    parent->layout()->addWidget(t);
    return t;
  };
  auto list = [](QWidget* parent, const char* name) {
    auto* l = new QListView(parent);
    l->setObjectName(name);
    parent->layout()->addWidget(l);
    return l;
  };
  panel(panelBookmarks, "panelBookmarks");
  tvBookmarks = tree(panelBookmarks, "tvBookmarks");
  tvBookmarks->setCursor(Qt::PointingHandCursor);
  // Tree and list share the panel as two forms of the same tab; the list is hidden below, so the
  // tree is the one that shows at first.
  vlbBookmarks = list(panelBookmarks, "vlbBookmarks");
  panel(panelNavHistory, "panelNavHistory");
  vlbNavHistory = list(panelNavHistory, "vlbNavHistory");
  panel(panelNavTrail, "panelNavTrail");
  tvNavTrail = tree(panelNavTrail, "tvNavTrail");
  vlbNavTrail = list(panelNavTrail, "vlbNavTrail");
  panel(pnlTours, "pnlTours");
  tvTours = tree(pnlTours, "tvTours");
  tvTours->setDragEnabled(true);
  // Until a view is chosen the Contents panel holds the place.
  panelBookmarks->show();
  vlbBookmarks->hide();
  vlbNavTrail->hide();
}

void THistoryForm::BuildInfoArea() {
  pnlBase = new QWidget(this);
  pnlBase->setObjectName("pnlBase");
  pnlBase->setFixedHeight(80);
  auto* base = new QHBoxLayout(pnlBase);
  base->setContentsMargins(2, 2, 2, 2);
  // Makes one row of caption and value and hands both back through the reference parameters, which
  // are the window's members.
  auto field = [](QWidget* parent, QGridLayout* grid, int row, const char* text, QLabel*& label,
                  TEllipsisLabel*& value) {
    label = new QLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    value = new TEllipsisLabel(parent);
    // A long value shortens itself instead of pushing the captions aside.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value->SetShowEndEllipsis(true);
    // A value can be a URL or a free name, where "&" is an ordinary character and must show as it
    // is.
    value->ShowAccelChar = false;
    // The values stand out in the active caption's colour.
    QPalette palette = value->palette();
    // The colour is copied from the palette as it is now; a later change of the system colours
    // does not reach it through this code.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    value->setPalette(palette);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
  };

  // An information panel: captions on the left, values taking the rest.
  auto infoPanel = [this](const char* name, QWidget*& panel) {
    panel = new QWidget(pnlBase);
    panel->setObjectName(name);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    return grid;
  };

  QGridLayout* site = infoPanel("pnlSiteInfo", pnlSiteInfo);
  field(pnlSiteInfo, site, 0, "URL:", lblURLField, lblURL);
  field(pnlSiteInfo, site, 1, "Keywords:", lblKeywordsField, lblKeywords);
  field(pnlSiteInfo, site, 2, "Created:", lblDateField, lblDate);
  lblTab = new QLabel("Tab", pnlSiteInfo);
  cboTab = new QComboBox(pnlSiteInfo);
  cboTab->addItem("All");
  // "All" takes index 0, so the index that cboTabChange receives equals the tab number: 3 for the
  // item "3".
  for (int i = 1; i <= 10; ++i) cboTab->addItem(QString::number(i));
  cboTab->setCurrentIndex(0);
  // Columns 2 and 3 of the last row put the tab choice to the right of the creation date. Only the
  // other column, holding the values, stretches.
  site->addWidget(lblTab, 2, 2);
  site->addWidget(cboTab, 2, 3);
  lblTab->hide();
  cboTab->hide();

  QGridLayout* tour = infoPanel("pnlTourInfo", pnlTourInfo);
  field(pnlTourInfo, tour, 0, "Name:", lblTournameField, lblTourname);
  field(pnlTourInfo, tour, 1, "Created:", lblTourCreatedField, lblTourCreated);
  field(pnlTourInfo, tour, 2, "Description:", lblTourDescField, lblTourDesc);
  // The site and tour panels stand side by side in one layout with equal stretch, so showing one
  // means hiding the other if it is to have the full width.
  pnlTourInfo->hide();

  pnlGoToButtons = new QWidget(pnlBase);
  auto* buttons = new QVBoxLayout(pnlGoToButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  btnArrowUp = new QToolButton(pnlGoToButtons);
  btnArrowUp->setArrowType(Qt::UpArrow);
  btnArrowUp->setToolTip("Go to previous URL");
  btnArrowDn = new QToolButton(pnlGoToButtons);
  btnArrowDn->setArrowType(Qt::DownArrow);
  btnArrowDn->setToolTip("Go to next URL");
  buttons->addWidget(btnArrowUp);
  buttons->addWidget(btnArrowDn);

  base->addWidget(pnlSiteInfo, 1);
  base->addWidget(pnlTourInfo, 1);
  base->addWidget(pnlGoToButtons);
}

// Handlers are tied to this object, so Qt drops the connections when the window goes. For the
// trees and lists the event filter sits on the viewport, because that is the widget that gets the
// mouse and tooltip events of an item view.
void THistoryForm::Connect() {
  connect(tabHistory, &QTabBar::currentChanged, this, [this](int) { tabHistoryChange(); });
  tabHistory->OnPress = [this](const QPoint& pos) { TabPressed(pos); };
  connect(btnArrowUp, &QToolButton::clicked, this, [this] { btnArrowUpClick(); });
  connect(btnArrowDn, &QToolButton::clicked, this, [this] { btnArrowDnClick(); });
  connect(cboTab, &QComboBox::currentIndexChanged, this, [this](int index) { cboTabChange(index); });
  // QDialog emits finished for OK and Cancel alike, and the result is ignored. OnClose is looked
  // up at that moment, so it may be set or replaced after construction.
  connect(this, &QDialog::finished, this, [this](int) {
    if (OnClose) OnClose();
  });
  // Hints: the tab strip and the trees answer through the window.
  for (QWidget* w : {static_cast<QWidget*>(tabHistory), tvBookmarks->viewport(), tvNavTrail->viewport(),
                     tvTours->viewport(), vlbBookmarks->viewport(), vlbNavTrail->viewport(), vlbNavHistory->viewport()})
    w->installEventFilter(this);
}

// Each hook added here needs its removal in Unsubscribe; one left behind would call into a freed
// window.
void THistoryForm::Subscribe() {
  fHub->AddHook(chUserGUI, this, &THistoryForm::UserGUIEvent);
  fHub->AddHook(hkAppMinimize, this, &THistoryForm::AppMinimizeEvent);
  fHub->AddHook(hkShowHistory, this, &THistoryForm::ShowHistoryEvent);
}

void THistoryForm::Unsubscribe() {
  fHub->RemoveHook(this, &THistoryForm::UserGUIEvent);
  fHub->RemoveHook(this, &THistoryForm::AppMinimizeEvent);
  fHub->RemoveHook(this, &THistoryForm::ShowHistoryEvent);
}

// Gives -1 for a null view and for one that does not offer IProxyInfo, so callers can compare the
// result without testing the view first. The cast relies on QueryInterface having stored an
// IProxyInfo pointer in info.
int32_t THistoryForm::KindOf(IHistoryProxy* view) {
  void* info = nullptr;
  if (!view || view->QueryInterface(IID_IProxyInfo, &info) != kS_OK || !info) return -1;
  return static_cast<IProxyInfo*>(info)->GetKind();
}

// 0 stands for no URL collection at hand.
int32_t THistoryForm::UrlsProjectId() const { return fUrls ? static_cast<int32_t>(fUrls->ProjectId) : 0; }

int32_t THistoryForm::TabIndex() const { return tabHistory->currentIndex(); }

void THistoryForm::SelectTab(int32_t index) {
  if (index < 0 || index >= kTabCount) return;
  // setCurrentIndex emits nothing when the index stays the same, so choosing the current tab again
  // has to call the handler directly. Calling it in both cases would run it twice on a real
  // change.
  if (index == TabIndex())
    tabHistoryChange();
  else
    tabHistory->setCurrentIndex(index);  // chooses the view on its own
}

void THistoryForm::SetFindDialog(TFindDialog* dialog, QWidget* widget) {
  dlgFind = dialog;
  fFindWidget = widget;
}

// ---- tour operations: the tours helper does them
bool THistoryForm::SetToursAutoCycle(bool on, TToursTVProxy* proxy) { return fTours->SetToursAutoCycle(on, proxy); }
// fTours lives from the constructor to the destructor, so these calls pass straight through
// without a null test.
bool THistoryForm::IsToursAutoCycle() const { return fTours->IsToursAutoCycle(); }
void THistoryForm::SelectTour(const TEnumTour& tour, TToursTVProxy* proxy) { fTours->SelectTour(tour, proxy); }
const TEnumTour* THistoryForm::GetSelectedTour(TToursTVProxy* proxy) { return fTours->GetSelectedTour(proxy); }
void THistoryForm::EditTourItemProperties(TToursTVProxy* proxy) { fTours->EditTourItemProperties(proxy); }
void THistoryForm::DeleteTourItem(TToursTVProxy* proxy) { fTours->DeleteTourItem(proxy); }
void THistoryForm::NewTour() { fTours->NewTour(); }
