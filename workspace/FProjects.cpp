// The projects window: its making, layout, menus and teardown. What it
// does with selections, clicks and hub events is in FProjectsView.cpp.
#include "workspace/FProjects.h"

#include <QAction>
#include <QActionGroup>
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
#include <algorithm>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/CWebBrowser2.h"

namespace projects_form {

// Width in pixels of the tree and of the collapsed preview below it, so the left columns of both
// panes line up.
constexpr int kTreeColumnWidth = 193;
// Height in pixels of the upper pane, used for the first split in BuildComponents and for the
// measured one in PlaceSplitter.
constexpr int kSplitterPosition = 205;

// The parent owns the button. Without a hint the button has no tooltip.
QPushButton* NewButton(const char* caption, QWidget* parent, const char* name, const char* hint = nullptr) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // The window's smallest width holds every button, narrower than its text would like.
  button->setMinimumWidth(40);
  if (hint) button->setToolTip(hint);
  return button;
}

// A path label in the active caption's colour, shortening long paths.
TEllipsisLabel* NewPathLabel(QWidget* parent, const char* name) {
  auto* label = new TEllipsisLabel(parent);
  label->setObjectName(name);
  // With the Ignored policy the text's own width does not count in the layout, so a long path is
  // cut short instead of pushing the window wider.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
  label->setPalette(palette);
  return label;
}

// The menu owns the action. The caller keeps the pointer to connect it or change its state.
QAction* NewItem(QMenu* menu, const char* caption, const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

}  // namespace projects_form


TProjectsForm::TProjectsForm(const TProjectsFormDeps& deps)
    : TBaseForm(deps.Owner), fClient(deps.Client), fEngine(deps.Engine), fSmtpServer(deps.SmtpServer), fHub(deps.Hub ? deps.Hub : MainHub()) {
  setObjectName("frmProjects");
  setWindowTitle("Project Manager");
  SetHelpContext(kProjectsFormHelp);
  // Designed with a dialog border, made sizeable here.
  SetSizeable(true);
  // This replaces the whole set of window flags, so a button or menu not named here, such as
  // minimize, is not asked for.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(600, 375);
  fTimers = std::make_unique<TWindowTimers>([this](uintptr_t id) { StatusTimerTick(id); }, deps.Clock);
  // Only kShowPageMessage is acted on; other messages to this target are ignored.
  fMessages = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t, intptr_t) {
        if (msg == kShowPageMessage) WriteWaitingPage();
      },
      "TProjectsForm");
  BuildComponents();
  BuildMenus();
  InitCommands();
  Connect();
  Subscribe();
  // The lists and the tree, then the user's scrapbook selected.
  fNodeList = std::make_unique<TProjectSearchRVProxy>(rvProjects, &fClient->Users, fHub);
  fOpenList = std::make_unique<TProjectSearchRVProxy>(rvOpenProject, &fClient->Users, fHub);
  fTreeProxy = std::make_unique<TFolderTVProxy>(tvProjects, fClient);
  // The filter is set before SetData hands over the folders, so AccessFilter is already in place
  // when the tree gets its nodes.
  fTreeProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { state = AccessFilter(node); });
  fTreeProxy->SetData(&fClient->Folders);
  SelectScrapbook();
  btnSearchStop->hide();
  // The two hook handlers are called by hand, with no data and an empty text, so the window starts
  // in the state that a hub event would otherwise bring about.
  ProjectChangedHook(hkProjectChanged, 0, {});
  FontSizeHook(chUserGUI, 0, {});
  // The height matches the first split in BuildComponents: 205 for the upper pane and 218 for the
  // lower make 423.
  resize(600, 423);
}

// Sets the split from the splitter's real height. It works once only; later calls return at the
// flag, so a position the user has dragged to is kept.
void TProjectsForm::PlaceSplitter() {
  if (fSplitterPlaced) return;
  fSplitterPlaced = true;
  // The layout is brought up to date first, since otherwise height() could still give the size
  // from before the layout ran.
  layout()->activate();
  // The lower pane gets what remains: a splitter 400 high leaves 400 - 5 - 205 = 190. In a very
  // low one the result could be zero or negative, so the next line raises it to at least 1.
  const int rest = PTSplitter1->height() - PTSplitter1->handleWidth() - projects_form::kSplitterPosition;
  PTSplitter1->setSizes({projects_form::kSplitterPosition, std::max(rest, 1)});
}

// Timers and messages stop first, so neither calls back into a half-dismantled window. The proxies
// go last, in the reverse order of their making, but still before the controls they work on, which
// Qt deletes as children in the base destructor.
TProjectsForm::~TProjectsForm() {
  fTimers->KillAll();
  fMessages->Close();
  if (fOpenList) {
    // The open project's list lets go of its four collections before ReleaseContents runs, so it
    // does not refer to them past that point.
    fOpenList->SetCategories(nullptr);
    fOpenList->SetBookmarks(nullptr);
    fOpenList->SetSnippets(nullptr);
    fOpenList->SetResources(nullptr);
  }
  ReleaseContents();
  Unsubscribe();
  CancelSearchQuietly();
  fTreeProxy.reset();
  fOpenList.reset();
  fNodeList.reset();
}

void TProjectsForm::BuildComponents() {
  // Giving the form as parent installs this as the form's layout, the one PlaceSplitter later
  // activates through layout().
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PTSplitter1 = new QSplitter(Qt::Vertical, this);
  PTSplitter1->setObjectName("PTSplitter1");
  PTSplitter1->setHandleWidth(5);
  // Dragging the handle cannot close a pane completely.
  PTSplitter1->setChildrenCollapsible(false);
  layout->addWidget(PTSplitter1, 1);
  // Each pane is made with the splitter as its parent, which inserts it at once. The upper pane
  // must therefore be built first: the stretch factors and sizes below count on it being index 0.
  BuildUpperPane();
  BuildLowerPane();
  // The upper pane keeps its height when the window grows.
  PTSplitter1->setStretchFactor(0, 0);
  PTSplitter1->setStretchFactor(1, 1);
  // A provisional split that leaves the handle's width out of account; PlaceSplitter sets the
  // measured one.
  PTSplitter1->setSizes({projects_form::kSplitterPosition, 423 - projects_form::kSplitterPosition});
  statusBar = new QStatusBar(this);
  statusBar->setObjectName("statusBar");
  statusBar->setSizeGripEnabled(true);
  layout->addWidget(statusBar);
}

// The grid has two columns: the tree above its buttons on the left, the path above the project's
// list on the right. Column 1 and row 1 take up the growth, as the tree's width is fixed.
void TProjectsForm::BuildUpperPane() {
  pnlUpper = new QWidget(PTSplitter1);
  pnlUpper->setObjectName("pnlUpper");
  auto* grid = new QGridLayout(pnlUpper);
  grid->setContentsMargins(4, 4, 4, 2);
  grid->setColumnStretch(1, 1);
  tvProjects = new QTreeWidget(pnlUpper);
  tvProjects->setObjectName("tvProjects");
  tvProjects->setHeaderHidden(true);
  tvProjects->setFixedWidth(projects_form::kTreeColumnWidth);
  tvProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A closed branch opens after the pointer has rested on it for 500 ms during a drag.
  tvProjects->setAutoExpandDelay(500);
  tvProjects->setToolTip(
      "This project treeview lists all projects for which you have authorization access - double-click to open a "
      "project");
  // The tree spans rows 0 and 1, beside the path label and the upper part of the list.
  grid->addWidget(tvProjects, 0, 0, 2, 1);
  auto* head = new QHBoxLayout;
  lblProject = new QLabel("Treeview Project:", pnlUpper);
  lblProject->setObjectName("lblProject");
  txtProject = projects_form::NewPathLabel(pnlUpper, "txtProject");
  head->addWidget(lblProject);
  head->addWidget(txtProject, 1);
  grid->addLayout(head, 0, 1);
  rvProjects = new TReportView("rvProjects", pnlUpper);
  rvProjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list spans rows 1 and 2, so it reaches down beside the buttons to the bottom of the pane.
  grid->addWidget(rvProjects, 1, 1, 2, 1);
  auto* buttons = new QHBoxLayout;
  btnOpen = projects_form::NewButton("&Open", pnlUpper, "btnOpen",
                      "Open a project selected above (your current project will be automatically saved)");
  btnSend = projects_form::NewButton("&Export...", pnlUpper, "btnSend");
  btnSearch = projects_form::NewButton("&Search...", pnlUpper, "btnSearch");
  btnSearchStop = projects_form::NewButton("&Stop", pnlUpper, "btnSearchStop");
  // The buttons share the tree's width.
  for (QPushButton* b : {btnOpen, btnSend, btnSearch, btnSearchStop}) {
    // Ignoring the captions' widths leaves only the minimum of 40 each: four buttons need 160 of
    // the tree's 193, plus spacing. A hidden button takes no room, and the others share its part.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, 2, 0);
  grid->setRowStretch(1, 1);
}

// The grid is kept in a member because PlacePreview moves the preview about in it after the pane
// is built.
void TProjectsForm::BuildLowerPane() {
  pnlLower = new QWidget(PTSplitter1);
  pnlLower->setObjectName("pnlLower");
  fLowerGrid = new QGridLayout(pnlLower);
  fLowerGrid->setContentsMargins(4, 2, 4, 4);
  fLowerGrid->setColumnStretch(1, 1);
  fLowerGrid->setRowStretch(1, 1);
  auto* previewHead = new QHBoxLayout;
  btnBrowserExpand = new QToolButton(pnlLower);
  btnBrowserExpand->setObjectName("btnBrowserExpand");
  btnBrowserExpand->setArrowType(Qt::RightArrow);
  btnBrowserExpand->setToolTip("Click to expand browser status window to full width");
  btnBrowserCollapse = new QToolButton(pnlLower);
  btnBrowserCollapse->setObjectName("btnBrowserCollapse");
  btnBrowserCollapse->setArrowType(Qt::LeftArrow);
  btnBrowserCollapse->setToolTip("Click to collapse browser status window to normal width");
  // Only the expand arrow shows at first.
  btnBrowserCollapse->hide();
  // The stretch pushes the arrows to the right edge of the preview's column.
  previewHead->addStretch(1);
  previewHead->addWidget(btnBrowserExpand);
  previewHead->addWidget(btnBrowserCollapse);
  fLowerGrid->addLayout(previewHead, 0, 0);
  auto* head = new QHBoxLayout;
  lblOpenProject = new QLabel("Open Project:", pnlLower);
  lblOpenProject->setObjectName("lblOpenProject");
  txtOpenProject = projects_form::NewPathLabel(pnlLower, "txtOpenProject");
  head->addWidget(lblOpenProject);
  head->addWidget(txtOpenProject, 1);
  fLowerGrid->addLayout(head, 0, 1);
  // Without an engine (a program built without one) the pages are kept, not shown.
  fPreviewPlace = fEngine ? static_cast<QWidget*>(WebBrowser1 = new TWebBrowser2(*fEngine, pnlLower))
                          : new QWidget(pnlLower);
  // Layout, name, tooltip and tab order go through fPreviewPlace, which is set in both cases.
  // WebBrowser1 is assigned only when there is an engine, so code that shows pages cannot count on
  // it.
  fPreviewPlace->setObjectName("WebBrowser1");
  fPreviewPlace->setToolTip("Lists details about the currently highlighted project or project item");
  rvOpenProject = new TReportView("rvOpenProject", pnlLower);
  rvOpenProject->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fLowerGrid->addWidget(rvOpenProject, 1, 1);
  auto* buttons = new QHBoxLayout;
  btnAdd = projects_form::NewButton("&Add...", pnlLower, "btnAdd");
  btnDelete = projects_form::NewButton("&Delete...", pnlLower, "btnDelete");
  btnVerify = projects_form::NewButton(
      "Check &URL(s)", pnlLower, "btnVerify",
      "Check the selected current project bookmark(s) for link integrity and/or content changes");
  btnClose = projects_form::NewButton("Close", pnlLower, "btnClose", "Close this dialog");
  btnHelp = projects_form::NewButton("&Help", pnlLower, "btnHelp", "Display help information for this dialog");
  for (QPushButton* b : {btnAdd, btnDelete, btnVerify}) buttons->addWidget(b);
  // The stretch keeps Close and Help at the right edge, apart from the buttons that act on the
  // project's items.
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  fLowerGrid->addLayout(buttons, 2, 1);
  // The first placing of the preview; it needs both the grid and fPreviewPlace, so it cannot move
  // further up.
  PlacePreview();
  // Tab order: the preview sits between the tree's buttons and the open project's list.
  setTabOrder(btnSearchStop, fPreviewPlace);
  setTabOrder(fPreviewPlace, rvOpenProject);
}

// Puts the preview where fPreviewExpanded says. Whoever changes that flag must call this for the
// change to show.
void TProjectsForm::PlacePreview() {
  // The widget is taken out of its old cells before it is added again, so the grid holds it once.
  // On the first call it is not in the grid yet, and the removal does nothing.
  fLowerGrid->removeWidget(fPreviewPlace);
  if (fPreviewExpanded) {
    // setFixedWidth in the other branch sets both the minimum and the maximum, so both must be
    // undone here; otherwise the preview would stay 193 wide.
    fPreviewPlace->setMinimumWidth(0);
    fPreviewPlace->setMaximumWidth(QWIDGETSIZE_MAX);
    // Expanded, it takes both columns of row 1, including the list's cell, and leaves the button
    // row below free. The list's visibility is not handled here.
    fLowerGrid->addWidget(fPreviewPlace, 1, 0, 1, 2);
  } else {
    fPreviewPlace->setFixedWidth(projects_form::kTreeColumnWidth);
    // Collapsed, it spans rows 1 and 2 of the left column, down beside the list and its buttons.
    fLowerGrid->addWidget(fPreviewPlace, 1, 0, 2, 1);
  }
}

// Builds the same submenu for either list's context menu. openProjectList decides which set of
// member actions is filled and which proxy the choices act on.
QMenu* TProjectsForm::BuildDisplayModes(QMenu* menu, bool openProjectList) {
  QMenu* modes = menu->addMenu("&Display Modes");
  QMenu* keyword = modes->addMenu("&Keyword Mode");
  QMenu* user = modes->addMenu("&User Mode");
  auto radio = [this, openProjectList](QMenu* sub, QActionGroup* group, const char* caption, int tag, bool keywordMode) {
    QAction* action = sub->addAction(caption);
    action->setCheckable(true);
    // The mode's number also goes into the action's data, where it can be read back from the
    // action.
    action->setData(tag);
    group->addAction(action);
    // Everything is captured by value, because the parameters are gone by the time the user
    // clicks.
    connect(action, &QAction::triggered, this, [this, openProjectList, tag, keywordMode] {
      // The proxy is looked up at the click, not now: the menus are built before the constructor
      // makes the proxies, so a pointer taken here would be stale.
      TProjectSearchRVProxy* list = openProjectList ? fOpenList.get() : fNodeList.get();
      if (!list) return;
      if (keywordMode)
        list->SetKeywordMode(static_cast<uint8_t>(tag));
      else
        list->SetUserMode(static_cast<uint8_t>(tag));
    });
    return action;
  };
  // An action group is exclusive by default, so keyword and user modes each need their own:
  // picking one unchecks only its neighbours in the same submenu.
  auto* keywordGroup = new QActionGroup(modes);
  auto* userGroup = new QActionGroup(modes);
  // References to the member pointers, so the single set of assignments below fills the right
  // members. With openProjectList false, page stands for miProjectsKeywordPage.
  QAction*& page = openProjectList ? miOpenProjectsKeywordPage : miProjectsKeywordPage;
  QAction*& autoRank = openProjectList ? miOpenProjectsKeywordAutoRank : miProjectsKeywordAutoRank;
  QAction*& both = openProjectList ? miOpenProjectsKeywordBoth : miProjectsKeywordBoth;
  QAction*& pioneer = openProjectList ? miOpenProjectsUserPioneer : miProjectsUserPioneer;
  QAction*& last = openProjectList ? miOpenProjectsUserLast : miProjectsUserLast;
  // The tags are the values passed to SetKeywordMode and do not follow the menu's order: Page is
  // 1, AutoRank 0, both together 2. Items may be moved, but must keep their tags. None is checked
  // here.
  page = radio(keyword, keywordGroup, "&Page", 1, true);
  autoRank = radio(keyword, keywordGroup, "&AutoRank", 0, true);
  both = radio(keyword, keywordGroup, "Pa&ge + AutoRank", 2, true);
  pioneer = radio(user, userGroup, "&Pioneer", 0, false);
  last = radio(user, userGroup, "&Last User", 1, false);
  // This goes into the context menu itself, below the Display Modes submenu rather than inside it.
  QAction* columns = menu->addAction("&Choose Columns...");
  connect(columns, &QAction::triggered, this, [this, openProjectList] { ChooseColumns(openProjectList); });
  (openProjectList ? miOpenProjectsChooseColumns : miProjectsChooseColumns) = columns;
  return modes;
}

void TProjectsForm::BuildMenus() {
  menuProjects = new QMenu(this);
  menuProjects->setObjectName("menuProjects");
  miProjectsOpen = projects_form::NewItem(menuProjects, "Open", "miProjectsOpen");
  miProjectsOpenNewWindow = projects_form::NewItem(menuProjects, "Open in New Window", "miProjectsOpenNewWindow");
  miProjectsOpenSnippetSource = projects_form::NewItem(menuProjects, "Open Snippet Source URL", "miProjectsOpenSnippetSource");
  miOpenSourceProject = projects_form::NewItem(menuProjects, "Open Source Project...", "miOpenSourceProject");
  // Made at its place in the menu but hidden, so showing it later does not disturb the order.
  miOpenSourceProject->setVisible(false);
  menuProjects->addSeparator();
  miProjectsAddToOpenProject = projects_form::NewItem(menuProjects, "&Add to Open Project...", "miProjectsAddToOpenProject");
  menuProjects->addSeparator();
  miProjectsCopy = projects_form::NewItem(menuProjects, "&Copy", "miProjectsCopy");
  miProjectsSelectAll = projects_form::NewItem(menuProjects, "Select &All", "miProjectsSelectAll");
  menuProjects->addSeparator();
  miProjectsDisplayModes = BuildDisplayModes(menuProjects, false);
  // The default action is only set apart in the menu's display; a double-click on the list has to
  // be handled separately.
  menuProjects->setDefaultAction(miProjectsOpen);

  menuOpenProjects = new QMenu(this);
  menuOpenProjects->setObjectName("menuOpenProjects");
  miOpenProjectsOpen = projects_form::NewItem(menuOpenProjects, "Open", "miOpenProjectsOpen");
  miOpenProjectsOpenNewWindow = projects_form::NewItem(menuOpenProjects, "Open in New Window", "miOpenProjectsOpenNewWindow");
  miOpenProjectsSaveAs = projects_form::NewItem(menuOpenProjects, "Save As...", "miOpenProjectsSaveAs");
  menuOpenProjects->addSeparator();
  miOpenProjectsCopy = projects_form::NewItem(menuOpenProjects, "&Copy", "miOpenProjectsCopy");
  miOpenProjectsSelectAll = projects_form::NewItem(menuOpenProjects, "Select &All", "miOpenProjectsSelectAll");
  menuOpenProjects->addSeparator();
  miOpenProjectsDisplayModes = BuildDisplayModes(menuOpenProjects, true);
  menuOpenProjects->setDefaultAction(miOpenProjectsOpen);

  menuProjectTreeview = new QMenu(this);
  menuProjectTreeview->setObjectName("menuProjectTreeview");
  miProjectOpen = projects_form::NewItem(menuProjectTreeview, "&Open", "miProjectOpen");
  // A submenu rather than an action, so it is named by hand instead of through NewItem.
  miProjectNew = menuProjectTreeview->addMenu("&New");
  miProjectNew->setObjectName("miProjectNew");
  miProjectNewFolder = projects_form::NewItem(miProjectNew, "&Folder...", "miProjectNewFolder");
  miProjectNewProject = projects_form::NewItem(miProjectNew, "&Project...", "miProjectNewProject");
  miProjectMove = projects_form::NewItem(menuProjectTreeview, "Move...", "miProjectMove");
  miProjectDelete = projects_form::NewItem(menuProjectTreeview, "&Delete...", "miProjectDelete");
  miProjectProperties = projects_form::NewItem(menuProjectTreeview, "P&roperties...", "miProjectProperties");
  menuProjectTreeview->setDefaultAction(miProjectOpen);

  // The shortcuts work while their control has the focus.
  auto shortcut = [](QAction* action, QWidget* control, const QKeySequence& keys) {
    action->setShortcut(keys);
    // Both lists use Ctrl+C and Ctrl+A. With the usual window-wide context the two actions would
    // be ambiguous and neither would fire.
    action->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut needs its action on the widget that has the focus; being in the menu alone
    // is not enough. The menu and the control share one action, so disabling it turns off both.
    control->addAction(action);
  };
  shortcut(miProjectsCopy, rvProjects, QKeySequence(Qt::CTRL | Qt::Key_C));
  shortcut(miProjectsSelectAll, rvProjects, QKeySequence(Qt::CTRL | Qt::Key_A));
  shortcut(miOpenProjectsCopy, rvOpenProject, QKeySequence(Qt::CTRL | Qt::Key_C));
  shortcut(miOpenProjectsSelectAll, rvOpenProject, QKeySequence(Qt::CTRL | Qt::Key_A));
  // Delete is tied to the tree only, so pressing it in one of the lists does not set off this
  // action.
  shortcut(miProjectDelete, tvProjects, QKeySequence(Qt::Key_Delete));
}
