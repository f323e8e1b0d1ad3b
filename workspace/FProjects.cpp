#include "workspace/FProjects.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/viewer/tab/CWebBrowser2.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/WindowTimers.h"

TProjectsForm::TProjectsForm(const TProjectsFormDeps& deps)
    : TBaseForm(deps.Owner), fClient(deps.Client), fEngine(deps.Engine), fHub(deps.Hub ? deps.Hub : MainHub()) {
  setWindowTitle("Project Manager");
  SetHelpContext(kProjectsFormHelp);
  SetSizeable(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(600, 423);
  setMinimumSize(600, 375);
  fTimers = std::make_unique<TWindowTimers>([this](uintptr_t id) { StatusTimerTick(id); }, deps.Clock);
  BuildComponents();
  BuildMenus();
  InitCommands();
}

TProjectsForm::~TProjectsForm() = default;

void TProjectsForm::BuildComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PTSplitter1 = new QSplitter(Qt::Vertical, this);
  layout->addWidget(PTSplitter1, 1);
  pnlUpper = new QWidget(PTSplitter1);
  pnlLower = new QWidget(PTSplitter1);
  lblProject = new QLabel("Treeview Project:", pnlUpper);
  txtProject = new TEllipsisLabel(pnlUpper);
  tvProjects = new QTreeWidget(pnlUpper);
  rvProjects = new TReportView("rvProjects", pnlUpper);
  btnOpen = new QPushButton("&Open", pnlUpper);
  btnSend = new QPushButton("&Export...", pnlUpper);
  btnSearch = new QPushButton("&Search...", pnlUpper);
  btnSearchStop = new QPushButton("&Stop", pnlUpper);
  lblOpenProject = new QLabel("Open Project:", pnlLower);
  txtOpenProject = new TEllipsisLabel(pnlLower);
  WebBrowser1 = new TWebBrowser2(*fEngine, pnlLower);
  rvOpenProject = new TReportView("rvOpenProject", pnlLower);
  btnAdd = new QPushButton("&Add...", pnlLower);
  btnDelete = new QPushButton("&Delete...", pnlLower);
  btnVerify = new QPushButton("Check &URL(s)", pnlLower);
  btnBrowserExpand = new QToolButton(pnlLower);
  btnBrowserCollapse = new QToolButton(pnlLower);
  btnClose = new QPushButton("Close", pnlLower);
  btnHelp = new QPushButton("&Help", pnlLower);
  statusBar = new QStatusBar(this);
  layout->addWidget(statusBar);
}

void TProjectsForm::BuildMenus() {
  menuProjects = new QMenu(this);
  menuOpenProjects = new QMenu(this);
  menuProjectTreeview = new QMenu(this);
}

void TProjectsForm::SelectFolder(int32_t) {}
void TProjectsForm::ReleaseContents() {}
int32_t TProjectsForm::AccessFilter(const TEnumFolder&) const { return 0; }
void TProjectsForm::LoadContents() {}
void TProjectsForm::ShowPage(const std::string&) {}
void TProjectsForm::SetStatusText(const std::string&) {}
void TProjectsForm::btnCloseClick() { close(); }
void TProjectsForm::tvProjectsChange() {}
void TProjectsForm::btnOpenClick() {}
void TProjectsForm::rvProjectsClick() {}
void TProjectsForm::rvOpenProjectClick() {}
void TProjectsForm::menuProjectsPopup() {}
void TProjectsForm::menuOpenProjectsPopup() {}
void TProjectsForm::btnBrowserExpandClick() {}
void TProjectsForm::ChooseColumns(bool) {}
void TProjectsForm::FolderStatusHook(int32_t, intptr_t, const std::string&) {}
void TProjectsForm::FontSizeHook(int32_t, intptr_t, const std::string&) {}
void TProjectsForm::ItemsHook(void*, int32_t, intptr_t, const std::string&) {}
void TProjectsForm::ProjectChangedHook(int32_t, intptr_t, const std::string&) {}
void TProjectsForm::FolderTreeHook(void*, int32_t, intptr_t, const std::string&) {}
void TProjectsForm::ProjectsHook(int32_t, intptr_t, const std::string&) {}
void TProjectsForm::AppMinimizeHook(int32_t, intptr_t, const std::string&) {}
void TProjectsForm::BriefcaseHook(void*, int32_t, intptr_t, const std::string&) {}
void TProjectsForm::showEvent(QShowEvent* event) { TBaseForm::showEvent(event); }
void TProjectsForm::closeEvent(QCloseEvent* event) { TBaseForm::closeEvent(event); }
bool TProjectsForm::event(QEvent* event) { return TBaseForm::event(event); }
bool TProjectsForm::eventFilter(QObject* watched, QEvent* event) { return TBaseForm::eventFilter(watched, event); }
void TProjectsForm::StatusTimerTick(uintptr_t) {}
void TProjectsForm::RequestStatus() {}
void TProjectsForm::WriteWaitingPage() {}
void TProjectsForm::ItemClick(TProjectSearchRVProxy&, bool) {}
void TProjectsForm::SelectScrapbook() {}
std::string TProjectsForm::NodePath(int32_t) const { return {}; }
