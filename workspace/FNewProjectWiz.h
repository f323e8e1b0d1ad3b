// TNewProjectWizForm: the modal "Getting Started" and new-project wizard.
// From its start page (6) the user reopens a recent project, opens any
// project (7), opens the Scrapbook, asks for the project import or walks
// through a new project: kind and template (1), topic folder, title and the
// other details (2), a keyword search over the server's projects and the
// user's drives whose hits are copied in (3), a review of the items (4) and
// the categories (5). Finish sends one creation request with everything
// collected. The wizard opens no project itself: it asks the main window
// through the hub (0x820E, 0x840E) or by message (0x0807, import).
//
// The files: FNewProjectWiz.cpp (life, hub, navigation), ...Pages.cpp (the
// controls), ...Checks.cpp (leaving a page), ...Search.cpp (page 3),
// ...Items.cpp (template, counters, review, categories), ...Finish.cpp.
// GUI thread only; the client and the hub outlive the wizard.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "ui/forms/FBase.h"
#include "workspace/FCreateFolder.h"
#include "workspace/NewProjectWizRules.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class IDriveSearch;
class TBrowserClient;
class TEnumBookmarks2;
class TEnumFolder;
class TEnumResources2;
class TEnumSnippets2;
class TFolderCBProxy;
class TFolderLBProxy;
class TFolderTVProxy;
class TGroupCLBProxy;
class THooks;
class TProjectCategories;
class TProjectCategories2;
class TProjectCategoryLBProxy;
class TProjectSearchRVProxy;
class TReportView;
class TSearchOutlineProxy;
class TSearchTextHistory;

constexpr THelpContext kNewProjectWizardHelp = kHelpNewProject;
// The main window's message that opens the project import dialog.
constexpr uint32_t kWizardImportMessage = 0x0807;
// The prompts the wizard's fields show while empty.
constexpr const char* kWizardTitlePrompt = "< type a project name >";
constexpr const char* kWizardDescriptionPrompt = "< describe the project purpose >";
constexpr const char* kWizardFolioPrompt = "< optional - folio reference >";
constexpr const char* kWizardBillingPrompt = "< optional - billing reference >";
constexpr const char* kWizardNoTopicFolder = "< select a topic folder >";

class TNewProjectWizForm : public TBaseForm {
  Q_OBJECT

 public:
  TNewProjectWizForm(TBrowserClient& client, THooks& hub, QWidget* owner = nullptr);
  ~TNewProjectWizForm() override;

  // Where the main window's messages go (0x0807); set by the window.
  std::function<void(uint32_t message)> PostToMainWindow;

  // ---- the entry points
  void Prepare() {}
  void StartInFolder(int32_t folderId);
  void GoToPage(int page);

  int Page() const { return fPage; }
  void GoNext();
  void GoBack();

  // ---- what tests and the main window read
  TEnumBookmarks2& NewBookmarks() const { return *fNewBookmarks; }
  TEnumSnippets2& NewSnippets() const { return *fNewSnippets; }
  TEnumResources2& NewResources() const { return *fNewResources; }
  TProjectCategories& NewCategories() const;
  TProjectCategories& FoundCategories() const;
  TEnumBookmarks2& FoundBookmarks() const { return *fFoundBookmarks; }
  TEnumSnippets2& FoundSnippets() const { return *fFoundSnippets; }
  TEnumResources2& FoundResources() const { return *fFoundResources; }
  TProjectCategories* UserCategories() const;
  TFolderCBProxy* TopicFolders() const { return fTopicProxy.get(); }
  TFolderTVProxy& TemplateTree() const { return *fTemplateProxy; }
  TFolderTVProxy& ProjectsTree() const { return *fProjectsProxy; }
  TFolderLBProxy& RecentList() const { return *fRecentProxy; }
  TProjectSearchRVProxy& FoundView() const { return *fFoundView; }
  TProjectSearchRVProxy& NewView() const { return *fNewView; }
  int32_t TemplateId() const { return fTemplateId; }
  uint32_t SearchRequestId() const { return fSearchRequestId; }
  bool Searching() const;
  const IDriveSearch* DriveSearch() const { return fDriveSearch.get(); }
  // The hint of the recent list's row at a point of its viewport ("" off a row).
  std::string RecentHint(const QPoint& at) const;

  // ---- the controls, named as the wizard names them
  QStackedWidget* pages = nullptr;
  QPushButton *btnPrevious = nullptr, *btnNext = nullptr, *btnFinish = nullptr, *btnCancel = nullptr,
              *btnHelp = nullptr;
  // page 6
  QRadioButton *rdo6OpenRecent = nullptr, *rdo6CreateNew = nullptr, *rdo6Import = nullptr;
  QListWidget* lb6RecentProjects = nullptr;
  QPushButton *btnMoreProjects = nullptr, *btnOpenScrapbook = nullptr;
  // page 7
  QTreeWidget* tv7Projects = nullptr;
  // page 1
  QRadioButton *rdo1New = nullptr, *rdo1NewTemplate = nullptr, *rdo1User = nullptr;
  QTreeWidget* tv1Projects = nullptr;
  // page 2
  QComboBox* cb2ProjectFolder = nullptr;
  QPushButton* btnNewFolder = nullptr;
  QLineEdit *edit2ProjectName = nullptr, *edit2Description = nullptr;
  QPlainTextEdit* memo2Keywords = nullptr;
  QComboBox *cb2FolioRef = nullptr, *cb2BillingRef = nullptr;
  QLabel* lbl2Groups = nullptr;
  QListWidget* lb2Groups = nullptr;
  // page 3
  QComboBox* cbo3Keywords = nullptr;
  QTreeWidget* ol3Options = nullptr;
  QCheckBox* cbx3SearchAll = nullptr;
  QRadioButton *rdoAnyWord = nullptr, *rdoAllWords = nullptr, *rdoExactPhrase = nullptr;
  QPushButton *btn3SearchStart = nullptr, *btn3SearchStop = nullptr, *btn3Add = nullptr;
  QLabel* txt3SearchProgress = nullptr;
  TReportView* rv3Search = nullptr;
  // page 4
  TReportView* rv4Bookmarks = nullptr;
  QPushButton* btn4Delete = nullptr;
  QProgressBar* pbTemplateItems = nullptr;
  QLabel* lblDownloadingContent = nullptr;
  // page 5
  QListWidget *lbUserCategories = nullptr, *lbProjectCategories = nullptr;
  QPushButton *btnUserCategoryAdd = nullptr, *btnUserCategoriesEdit = nullptr, *btnProjectCategoryDelete = nullptr;
  // the report views' menus
  QMenu *menuBookmarksFound = nullptr, *menuNewProjectBookmark = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // FNewProjectWizPages.cpp
  void BuildControls();
  QWidget* BuildPage(int page, const char* title, const char* help);
  void BuildPage1(QWidget* page);
  void BuildPage2(QWidget* page);
  void BuildPage3(QWidget* page);
  void BuildPage4(QWidget* page);
  void BuildPage5(QWidget* page);
  void BuildPage6(QWidget* page);
  void BuildPage7(QWidget* page);
  QMenu* BuildViewMenu(TReportView* view, const char* name);
  void ClearPrompt(QWidget* control, const char* prompt);
  void ShowPage6Buttons();

  // FNewProjectWiz.cpp
  void SetPage(int page);
  void EnterPage(bool forwards, int page);
  void EnterPage1Forwards();
  void EnterPage2(bool forwards);
  void ResetNewProject();
  // Selects the user's most recent project when its row is listed.
  void SelectLatestRecentProject();
  void EnsureTopicCombo();
  TWizardFolderFacts FolderFacts() const;
  void Subscribe();
  void Unsubscribe();

  // FNewProjectWizChecks.cpp
  int LeavePage(bool forwards, int page);
  int LeavePage6();
  int LeavePage1();
  int LeavePage2();
  int LeavePage4();
  bool ItemsOrTemplate() const;
  void Fail(const std::string& text, QWidget* focus, bool information = false);

  // FNewProjectWizSearch.cpp
  void SearchStartClicked();
  void SearchStopClicked();
  void SearchAllClicked();
  void ServerSearchEvent(int32_t code, intptr_t data, const std::string& text);
  void DriveSearchEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ShowSearchProgress(const std::string& text);
  void SearchEnded();
  void CancelServerSearch();
  void ResetFoundCategories();
  void GroupFound(TProjectCategories& categories, void* list, int32_t code, intptr_t data);
  void AddClicked();

  // FNewProjectWizItems.cpp
  void TemplateEvent(int32_t code, intptr_t data, const std::string& text);
  void ReadTemplate(const std::string& text);
  void UpdateTemplateProgress();
  void ItemsEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void Count(int kind, int32_t category, int delta);
  void DeleteClicked();
  void DefaultCategoriesEvent(int32_t code, intptr_t data, const std::string& text);
  void UserCategoryAddClicked();
  void UserCategoriesEditClicked();
  void ProjectCategoryDeleteClicked();
  void NewFolderClicked();
  void FolderEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void SelectMadeFolder(int triesLeft);
  bool MayViewTemplate(int category) const;

  // FNewProjectWizFinish.cpp
  void FinishClicked();
  void FinishNewProject();
  void FinishRecent();
  void FinishAllProjects();
  void OpenProject(int32_t folderId);
  void OpenScrapbookClicked();

  TBrowserClient& fClient;
  THooks& fHub;
  int fPage = 0;
  int32_t fStartFolder = 0;
  bool fShowAllProjects = false;
  bool fDefaultsAsked = false;
  TWizardFilter fTopicFilter = TWizardFilter::WorkTopic;

  // the search's results and the new project's items
  std::unique_ptr<TEnumBookmarks2> fFoundBookmarks, fNewBookmarks;
  std::unique_ptr<TEnumResources2> fFoundResources, fNewResources;
  std::unique_ptr<TEnumSnippets2> fFoundSnippets, fNewSnippets;
  std::unique_ptr<TProjectCategories2> fFoundCategories, fNewCategories, fUserCategories;
  // the views
  std::unique_ptr<TFolderTVProxy> fTemplateProxy, fProjectsProxy;
  std::unique_ptr<TFolderCBProxy> fTopicProxy;
  std::unique_ptr<TFolderLBProxy> fRecentProxy;
  std::unique_ptr<TGroupCLBProxy> fGroupsProxy;
  std::unique_ptr<TSearchOutlineProxy> fOutline;
  std::unique_ptr<TProjectSearchRVProxy> fFoundView, fNewView;
  std::unique_ptr<TProjectCategoryLBProxy> fNewCategoriesView, fUserCategoriesView;

  // the running searches
  uint32_t fSearchRequestId = 0;
  std::unique_ptr<IDriveSearch> fDriveSearch;
  std::unique_ptr<TSearchTextHistory> fSearchHistory;

  // the template
  uint32_t fTemplateRequestId = 0;
  int32_t fTemplateId = 0;
  int32_t fTemplateAuthor = 0;
  uint8_t fTemplateFlags = 0;

  // the records before an update announced by the new-project lists
  TEnumBookmark fSavedBookmark;
  TEnumSnippet fSavedSnippet;
  TEnumResource fSavedResource;

  TNewFolderRequests fFolderRequests;
  int32_t fFolderToSelect = 0;
};
