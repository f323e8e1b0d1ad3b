#include "workspace/FHistory.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryStatusBar.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryTours.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"
#include "workspace/UrlVLBProxy.h"

THistoryForm::THistoryForm(TBrowserClient& client, IHistoryWindowPort* port, QWidget* owner, THooks* hub)
    : TBaseForm(owner), fClient(client), fPort(port), fHub(hub ? hub : MainHub()) {
  setWindowTitle("Project Roamrecorder");
  SetHelpContext(kHistoryFormHelp);
  SetSizeable(true);
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(160, 31);
  BuildComponents();
  fCommands = std::make_unique<THistoryCommands>(*this);
  fTours = std::make_unique<THistoryTours>(*this);
}

THistoryForm::~THistoryForm() {
  fTours.reset();
  fCommands.reset();
}

void THistoryForm::BuildComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabHistory = new THistoryTabBar(this);
  for (const char* caption : {"    Contents", "    Nav. History", "    Nav. Trail", "    Tours"})
    tabHistory->addTab(caption);
  layout->addWidget(tabHistory);

  auto panel = [this, layout](QWidget*& p) {
    p = new QWidget(this);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(p, 1);
    p->hide();
  };
  panel(panelBookmarks);
  tvBookmarks = new QTreeWidget(panelBookmarks);
  vlbBookmarks = new QListView(panelBookmarks);
  panelBookmarks->layout()->addWidget(tvBookmarks);
  panelBookmarks->layout()->addWidget(vlbBookmarks);
  panel(panelNavHistory);
  vlbNavHistory = new QListView(panelNavHistory);
  panelNavHistory->layout()->addWidget(vlbNavHistory);
  panel(panelNavTrail);
  tvNavTrail = new QTreeWidget(panelNavTrail);
  vlbNavTrail = new QListView(panelNavTrail);
  panelNavTrail->layout()->addWidget(tvNavTrail);
  panelNavTrail->layout()->addWidget(vlbNavTrail);
  panel(pnlTours);
  tvTours = new QTreeWidget(pnlTours);
  pnlTours->layout()->addWidget(tvTours);

  BuildInfoArea();
  layout->addWidget(pnlBase);
  statusBarHistory = new THistoryStatusBar(this);
  layout->addWidget(statusBarHistory);
  pbFolderLoad = new QProgressBar(statusBarHistory);
  pbFolderLoad->hide();
}

void THistoryForm::BuildInfoArea() {
  pnlBase = new QWidget(this);
  pnlBase->setFixedHeight(80);
  auto* base = new QHBoxLayout(pnlBase);
  base->setContentsMargins(2, 2, 2, 2);
  auto label = [](QWidget* parent, const char* text) { return new QLabel(text, parent); };
  auto value = [](QWidget* parent) { return new TEllipsisLabel(parent); };

  pnlSiteInfo = new QWidget(pnlBase);
  lblURLField = label(pnlSiteInfo, "URL:");
  lblURL = value(pnlSiteInfo);
  lblKeywordsField = label(pnlSiteInfo, "Keywords:");
  lblKeywords = value(pnlSiteInfo);
  lblDateField = label(pnlSiteInfo, "Created:");
  lblDate = value(pnlSiteInfo);
  lblTab = label(pnlSiteInfo, "Tab");
  cboTab = new QComboBox(pnlSiteInfo);
  cboTab->addItem("All");
  for (int i = 1; i <= 10; ++i) cboTab->addItem(QString::number(i));

  pnlTourInfo = new QWidget(pnlBase);
  lblTournameField = label(pnlTourInfo, "Name:");
  lblTourname = value(pnlTourInfo);
  lblTourCreatedField = label(pnlTourInfo, "Created:");
  lblTourCreated = value(pnlTourInfo);
  lblTourDescField = label(pnlTourInfo, "Description:");
  lblTourDesc = value(pnlTourInfo);
  pnlTourInfo->hide();

  pnlGoToButtons = new QWidget(pnlBase);
  auto* buttons = new QVBoxLayout(pnlGoToButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  btnArrowUp = new QToolButton(pnlGoToButtons);
  btnArrowUp->setToolTip("Go to previous URL");
  btnArrowDn = new QToolButton(pnlGoToButtons);
  btnArrowDn->setToolTip("Go to next URL");
  buttons->addWidget(btnArrowUp);
  buttons->addWidget(btnArrowDn);

  base->addWidget(pnlSiteInfo, 1);
  base->addWidget(pnlTourInfo, 1);
  base->addWidget(pnlGoToButtons);
}

// ---- stubs filled in by the following steps
void THistoryForm::SetContents(const TEnumBookmarks2*, const TEnumSnippets2*, const TProjectCategories2*,
                               const TEnumResources2*) {}
void THistoryForm::SetUrls(const TEnumURLS2*) {}
void THistoryForm::SetTours(const TEnumTours2*) {}
void THistoryForm::SetContentsRatingMode(int32_t) {}
void THistoryForm::SetUrlRatingMode(int32_t) {}
void THistoryForm::GoNext() {}
void THistoryForm::GoPrevious() {}
void THistoryForm::GetNextHint(std::string&) {}
void THistoryForm::GetPreviousHint(std::string&) {}
void THistoryForm::GetConfig(THistoryConfig&) {}
void THistoryForm::SetConfig(const THistoryConfig&) {}
void THistoryForm::SetHistoryView(int32_t, int32_t) {}
void THistoryForm::SetToursAutoCycle(bool on, TToursTVProxy* proxy) { fTours->SetToursAutoCycle(on, proxy); }
bool THistoryForm::IsToursAutoCycle() const { return fTours->IsToursAutoCycle(); }
void THistoryForm::SelectTour(const TEnumTour& tour, TToursTVProxy* proxy) { fTours->SelectTour(tour, proxy); }
const TEnumTour* THistoryForm::GetSelectedTour(TToursTVProxy* proxy) { return fTours->GetSelectedTour(proxy); }
void THistoryForm::EditTourItemProperties(TToursTVProxy* proxy) { fTours->EditTourItemProperties(proxy); }
void THistoryForm::DeleteTourItem(TToursTVProxy* proxy) { fTours->DeleteTourItem(proxy); }
void THistoryForm::NewTour() { fTours->NewTour(); }
int32_t THistoryForm::KindOf(IHistoryProxy*) { return -1; }
int32_t THistoryForm::UrlsProjectId() const { return 0; }
int32_t THistoryForm::TabIndex() const { return tabHistory->currentIndex(); }
void THistoryForm::SelectTab(int32_t) {}
void THistoryForm::tabHistoryChange() {}
void THistoryForm::UpdateNavigation() {}
void THistoryForm::ShowUserTrail() {}
void THistoryForm::ShowItemInfo(const TProxyRecord&) {}
void THistoryForm::ShowFolderInfo(int32_t) {}
void THistoryForm::ClearItemInfo() {}
void THistoryForm::AnnounceNoSelection() {}
void THistoryForm::SetStatusAreaVisible(bool) {}
bool THistoryForm::StatusAreaVisible() const { return true; }
void THistoryForm::SetStatusText(int panel, const std::string& text) { statusBarHistory->SetPanelText(panel, text); }
std::string THistoryForm::StatusText(int panel) const { return statusBarHistory->PanelText(panel); }
void THistoryForm::SetFindDialog(TFindDialog* dialog, QWidget* widget) {
  dlgFind = dialog;
  fFindWidget = widget;
}
void THistoryForm::showEvent(QShowEvent* event) { TBaseForm::showEvent(event); }
void THistoryForm::hideEvent(QHideEvent* event) { TBaseForm::hideEvent(event); }
void THistoryForm::resizeEvent(QResizeEvent* event) { TBaseForm::resizeEvent(event); }
bool THistoryForm::eventFilter(QObject* watched, QEvent* event) { return TBaseForm::eventFilter(watched, event); }
