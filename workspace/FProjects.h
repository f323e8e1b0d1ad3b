// TProjectsForm: the project manager window ("Project Manager"). It shows
// the folder and project tree of the server as far as the user may see it,
// the contents of the node selected in the tree (the node list), the
// contents of the project open in the main window (the open-project list)
// and a preview page with the details of what was clicked last.
//
// The window never opens a project itself: it fires hub event 14 (0x82)
// and the main window does the rest. Its search and commands live in
// ProjectsCommands.cpp; its making and layout in FProjects.cpp; the tree,
// lists, preview and hub traffic in FProjectsView.cpp.
//
// GUI thread only. The client, the hub and the engine outlive the window.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"
#include "workspace/ProjectsDialogs.h"
#include "ui/forms/HelpContexts.h"

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class IBrowserEngine;
class TBrowserClient;
class TEllipsisLabel;
class TEnumBookmarks2;
class TEnumFolder;
class TEnumResources2;
class TEnumSnippets2;
class THooks;
class TManualTimerClock;
class TMsgTarget;
class TProjectCategories2;
class TProjectSearchRVProxy;
class TFolderTVProxy;
class TReportView;
class TWebBrowser2;
class TWindowTimers;

constexpr THelpContext kProjectsFormHelp = kHelpProjectManager;

// What the window is built with. Tests give their own hub, engine and clock.
struct TProjectsFormDeps {
  TBrowserClient* Client = nullptr;  // required
  // The engine the preview's HTML control runs on (null: pages are kept, not shown).
  IBrowserEngine* Engine = nullptr;
  THooks* Hub = nullptr;                 // null: the main hub
  QWidget* Owner = nullptr;              // the main window
  TManualTimerClock* Clock = nullptr;    // null: real timers
  // The user's outgoing mail server, which an e-mail export needs (null: none).
  std::function<std::string()> SmtpServer;
};

class TProjectsForm : public TBaseForm {
  Q_OBJECT

 public:
  // The node types of the folder tree as the window treats them.
  enum TNodeType : int32_t {
    ntWorkRoot = 0,
    ntUsersRoot = 1,
    ntBriefcase = 2,
    ntProject = 3,
    ntHome = 5,
    ntSearchResults = 6,
    ntScrapbook = 7,
    ntPersonal = 8,
    ntCommunity = 9,
    ntTopic = 16
  };
  // The status-request timer's id; the posted page message.
  static constexpr uintptr_t kStatusTimer = 1;
  static constexpr int kStatusDelayMs = 2000;
  static constexpr uint32_t kShowPageMessage = 0x080D;

  explicit TProjectsForm(const TProjectsFormDeps& deps);
  ~TProjectsForm() override;

  // ---- what the main window calls
  // Selects the tree node of a folder id.
  void SelectFolder(int32_t folderId);
  // Empties the node list and its path, releases the node's four replicas.
  void ReleaseContents();
  // The folder in which the user asked for a new project (0: none); the
  // main window reads it when the window closes.
  int32_t NewProjectFolder = 0;

  // ---- state the commands use
  TBrowserClient& Client() const { return *fClient; }
  THooks& Hub() const { return *fHub; }
  int32_t SelectedId() const { return fSelectedId; }
  int32_t SelectedType() const { return fSelectedType; }
  uint32_t StatusRequestId() const { return fStatusRequestId; }
  // The request of the last new topic folder (0: none yet).
  uint32_t NewFolderRequestId() const;
  TFolderTVProxy* TreeProxy() const { return fTreeProxy.get(); }
  TProjectSearchRVProxy* NodeList() const { return fNodeList.get(); }
  TProjectSearchRVProxy* OpenProjectList() const { return fOpenList.get(); }
  // The node's replicas (null: none held).
  TProjectCategories2* NodeCategories() const { return fNodeCategories; }
  TEnumBookmarks2* NodeBookmarks() const { return fNodeBookmarks; }
  TEnumSnippets2* NodeSnippets() const { return fNodeSnippets; }
  TEnumResources2* NodeResources() const { return fNodeResources; }
  // The access state the tree gives a node (1 selectable, 2 grey, 0 shown
  // only with a shown child, 3 hidden).
  int32_t AccessFilter(const TEnumFolder& folder) const;

  // Fills the node list for the selected node (releasing what it held).
  void LoadContents();
  // Queues a page for the preview; ignored while one is waiting.
  void ShowPage(const std::string& html);
  // The page waiting for the posted show ("" none) and the last page shown.
  const std::string& WaitingPage() const { return fWaitingPage; }
  const std::string& ShownPage() const { return fShownPage; }
  void SetStatusText(const std::string& text);
  // Whether the preview spans both columns.
  bool PreviewExpanded() const { return fPreviewExpanded; }
  TWindowTimers& Timers() const { return *fTimers; }
  // The zoom step last given to the preview.
  int ZoomLevel() const { return fZoomLevel; }

  // ---- event handlers
  void btnCloseClick();
  void tvProjectsChange();
  void btnOpenClick();
  void rvProjectsClick();
  void rvOpenProjectClick();
  void menuProjectsPopup();
  void menuOpenProjectsPopup();
  void btnBrowserExpandClick();
  void ChooseColumns(bool openProjectList);

  // ---- the commands (ProjectsCommands.cpp)
  void btnSearchClick();
  void btnSearchStopClick();
  void btnSendClick();
  void btnAddClick();
  void btnDeleteClick();
  void btnVerifyClick();
  void ShowCheckCaption();
  void rvOpenProjectKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void menuProjectTreeviewPopup();
  void miProjectDeleteClick();
  void miProjectNewFolderClick();
  void miProjectNewProjectClick();
  void miProjectMoveClick();
  void miProjectPropertiesClick();
  void miProjectsOpenClick();
  void miProjectsOpenNewWindowClick();
  void miProjectsOpenSnippetSourceClick();
  void miOpenSourceProjectClick();
  void miOpenProjectsOpenClick();
  void miOpenProjectsOpenNewWindowClick();
  void miOpenProjectsSaveAsClick();
  // The end of a search (empty text) or a status line.
  void SetSearchStatus(const std::string& text = {});
  // Cancels a running search without messages (the window closes).
  void CancelSearchQuietly();
  void ProjectSearchHook(int32_t code, intptr_t data, const std::string& text);
  void NetworkSearchHook(void* sender, int32_t code, intptr_t data, const std::string& text);
  void NewFolderHook(void* sender, int32_t code, intptr_t data, const std::string& text);

  // ---- hub handlers of the window
  void FolderStatusHook(int32_t code, intptr_t data, const std::string& text);
  void FontSizeHook(int32_t code, intptr_t data, const std::string& text);
  void ItemsHook(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ProjectChangedHook(int32_t code, intptr_t data, const std::string& text);
  void FolderTreeHook(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ProjectsHook(int32_t code, intptr_t data, const std::string& text);
  void AppMinimizeHook(int32_t code, intptr_t data, const std::string& text);
  void BriefcaseHook(void* sender, int32_t code, intptr_t data, const std::string& text);

  // ---- the components
  QSplitter* PTSplitter1 = nullptr;
  QWidget* pnlUpper = nullptr;
  QWidget* pnlLower = nullptr;
  QLabel* lblProject = nullptr;
  TEllipsisLabel* txtProject = nullptr;
  QTreeWidget* tvProjects = nullptr;
  TReportView* rvProjects = nullptr;
  QPushButton* btnOpen = nullptr;
  QPushButton* btnSend = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnSearchStop = nullptr;
  QLabel* lblOpenProject = nullptr;
  TEllipsisLabel* txtOpenProject = nullptr;
  TWebBrowser2* WebBrowser1 = nullptr;  // null without an engine
  TReportView* rvOpenProject = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnVerify = nullptr;
  QToolButton* btnBrowserExpand = nullptr;
  QToolButton* btnBrowserCollapse = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnHelp = nullptr;
  QStatusBar* statusBar = nullptr;

  // The node list's menu.
  QMenu* menuProjects = nullptr;
  QAction* miProjectsOpen = nullptr;
  QAction* miProjectsOpenNewWindow = nullptr;
  QAction* miProjectsOpenSnippetSource = nullptr;
  QAction* miOpenSourceProject = nullptr;
  QAction* miProjectsAddToOpenProject = nullptr;
  QAction* miProjectsCopy = nullptr;
  QAction* miProjectsSelectAll = nullptr;
  QMenu* miProjectsDisplayModes = nullptr;
  QAction* miProjectsKeywordPage = nullptr;
  QAction* miProjectsKeywordAutoRank = nullptr;
  QAction* miProjectsKeywordBoth = nullptr;
  QAction* miProjectsUserPioneer = nullptr;
  QAction* miProjectsUserLast = nullptr;
  QAction* miProjectsChooseColumns = nullptr;
  // The open-project list's menu.
  QMenu* menuOpenProjects = nullptr;
  QAction* miOpenProjectsOpen = nullptr;
  QAction* miOpenProjectsOpenNewWindow = nullptr;
  QAction* miOpenProjectsSaveAs = nullptr;
  QAction* miOpenProjectsCopy = nullptr;
  QAction* miOpenProjectsSelectAll = nullptr;
  QMenu* miOpenProjectsDisplayModes = nullptr;
  QAction* miOpenProjectsKeywordPage = nullptr;
  QAction* miOpenProjectsKeywordAutoRank = nullptr;
  QAction* miOpenProjectsKeywordBoth = nullptr;
  QAction* miOpenProjectsUserPioneer = nullptr;
  QAction* miOpenProjectsUserLast = nullptr;
  QAction* miOpenProjectsChooseColumns = nullptr;
  // The tree's menu.
  QMenu* menuProjectTreeview = nullptr;
  QAction* miProjectOpen = nullptr;
  QMenu* miProjectNew = nullptr;
  QAction* miProjectNewFolder = nullptr;
  QAction* miProjectNewProject = nullptr;
  QAction* miProjectMove = nullptr;
  QAction* miProjectDelete = nullptr;
  QAction* miProjectProperties = nullptr;

  // ---- the commands' state: the search, the dialogs they open, the
  // new-folder request (ProjectsCommands.cpp)
  struct TCommandsState;
  TCommandsState& CommandsState() const { return *fCommands; }
  // The dialogs the commands open (tests may replace them).
  TProjectsDialogs& Dialogs();
  // A search of the server or of the drives runs.
  bool SearchRunning() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the commands' state and greys the commands whose services are
  // not there (ProjectsCommands.cpp).
  void InitCommands();
  void BuildComponents();
  void BuildMenus();
  void Connect();
  void Subscribe();
  void Unsubscribe();
  void StatusTimerTick(uintptr_t id);
  void RequestStatus();
  void WriteWaitingPage();
  void ItemClick(TProjectSearchRVProxy& list, const TProjectCategories2* categories, bool byUser);
  void SelectScrapbook();
  // The node's path with every "&" doubled (the labels show accelerators).
  std::string NodePath(int32_t id) const;
  void BuildUpperPane();
  void BuildLowerPane();
  QMenu* BuildDisplayModes(QMenu* menu, bool openProjectList);
  void PopupAt(QMenu* menu, QWidget* control, const QPoint& pos);
  void RequestStatusNow();
  bool IsSelected(intptr_t data) const;
  void PlacePreview();
  // The first show puts the splitter bar at its designed height.
  void PlaceSplitter();
  const TProjectCategories2* OpenCategories() const;

  TBrowserClient* fClient;
  IBrowserEngine* fEngine;
  std::function<std::string()> fSmtpServer;
  THooks* fHub;
  std::unique_ptr<TWindowTimers> fTimers;
  std::unique_ptr<TCommandsState, void (*)(TCommandsState*)> fCommands{nullptr, nullptr};
  std::unique_ptr<TMsgTarget> fMessages;  // the posted page show
  QGridLayout* fLowerGrid = nullptr;
  QWidget* fPreviewPlace = nullptr;  // the preview, or its empty place without an engine
  std::unique_ptr<TFolderTVProxy> fTreeProxy;
  std::unique_ptr<TProjectSearchRVProxy> fNodeList;
  std::unique_ptr<TProjectSearchRVProxy> fOpenList;

  int32_t fSelectedId = 0;
  int32_t fSelectedType = -1;
  TProjectCategories2* fNodeCategories = nullptr;
  TEnumBookmarks2* fNodeBookmarks = nullptr;
  TEnumSnippets2* fNodeSnippets = nullptr;
  TEnumResources2* fNodeResources = nullptr;

  uint32_t fStatusRequestId = 0;
  std::string fWaitingPage;
  std::string fShownPage;
  // The record whose page the preview shows (null: a project or folder).
  const void* fRemembered = nullptr;
  bool fPreviewExpanded = false;
  bool fVisibleAtMinimize = false;
  int fZoomLevel = -1;
  bool fSplitterPlaced = false;
};
