// TAdministrationForm ("Administration Module"): the administrator's console.
// Its pages manage the user accounts and workgroups, who may reach which
// project or topic folder and with which rights (and the rights new projects
// give), each user's access times, the deleted projects and items, and a
// report per user.
//
// Every change goes to the server through the client API; the lists follow
// the server's news through their adapters, and the window never changes a
// client collection itself (a renamed folder too keeps its old name until
// the server's change arrives).
//
// Made for one modal showing by the main window's Tools command. GUI thread
// only; the client and the hub outlive the form.
#pragma once

#include <QDate>
#include <cstdint>
#include <memory>

#include "core/records/EnumFolders.h"
#include "ui/forms/FBase.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TAdminAccessTimes;
class TAdminListSort;
class TBrowserClient;
class TFolderTVProxy;
class TNewFolderRequests;
class TGroupLVProxy;
class THooks;
class TPermissionUsersLBProxy;
class TProjectAccessProxy;
class TProjectDeleteLogRVProxy;
class TReportView;
class TUserLVProxy;
class TUserStatsProxy;
struct TStatsDirectory;

// The Access Rights tree's two nodes of this window only: the default rights
// of workgroups and of users, both on the new-project template.
constexpr int32_t kWorkgroupDefaultsNode = 0x20000002;
constexpr int32_t kUserDefaultsNode = 0x20000003;
constexpr int32_t kNewProjectTemplate = 0x20000004;

class TClientSessionWatch;

class TAdministrationForm : public TBaseForm {
  Q_OBJECT

 public:
  TAdministrationForm(QWidget* owner, TBrowserClient& client, THooks& hub);
  ~TAdministrationForm() override;

  int ShowModal();

  // Users/Workgroups.
  QTabWidget* pcSections = nullptr;
  QTreeWidget* lvUsers = nullptr;
  QTreeWidget* lvGroups = nullptr;
  QMenu* menuUsers = nullptr;
  QAction *miUsersAdd = nullptr, *miUsersDelete = nullptr, *miUsersProperties = nullptr;
  QMenu* menuGroups = nullptr;
  QAction *miGroupsAdd = nullptr, *miGroupsDelete = nullptr, *miGroupsUsersInGroup = nullptr,
          *miGroupsProperties = nullptr;
  // Access Rights.
  QTreeWidget* tvProjects = nullptr;
  QListWidget* lbUsersAndGroups = nullptr;
  QLabel* lblUsersAndGroups = nullptr;
  QPushButton *btnAdd = nullptr, *btnDelete = nullptr;
  QListWidget* lbAccessRights = nullptr;
  QCheckBox *chkView = nullptr, *chkAdd = nullptr, *chkDelete = nullptr, *chkModify = nullptr;
  QCheckBox *chkDefaultBrowser = nullptr, *chkTightFocus = nullptr, *chkShareAccess = nullptr;
  QMenu* menuFolders = nullptr;
  QAction *miFoldersNewFolder = nullptr, *miFoldersDelete = nullptr, *miFoldersProperties = nullptr;
  // Access Times.
  TAdminAccessTimes* accessTimes = nullptr;
  // User Reports.
  QTreeWidget* lvStatsUsers = nullptr;
  QTextEdit* richUserStats = nullptr;
  QCheckBox* chkDateRange = nullptr;
  QDateEdit *datePickStart = nullptr, *datePickEnd = nullptr;
  QPushButton* btnPrintReport = nullptr;
  QMenu* menuUserStats = nullptr;
  QAction *miUserStatsRefresh = nullptr, *miUserStatsSelectAll = nullptr, *miUserStatsCopy = nullptr;
  // Deletion Log.
  QTreeWidget* tvProjectsDeleteLog = nullptr;
  TReportView* rvProjectsDeletLog = nullptr;
  QPushButton* btnUndeleteItem = nullptr;
  QMenu* menuDeletedItems = nullptr;
  QAction *miDeletedItemsUndelete = nullptr, *miDeletedItemsPermDelete = nullptr, *miDeletedItemsChooseColumns = nullptr,
          *miDeletedItemsSelectAll = nullptr, *miDeletedItemsCopy = nullptr;
  QMenu* menuDeleteFromTree = nullptr;
  QAction *miTVUndelete = nullptr, *miTVPermanentlyDelete = nullptr;
  QPushButton *btnClose = nullptr, *btnHelp = nullptr;

  // The selected Access Rights node: a folder of the client's tree or one of
  // the two nodes of this window; null when none.
  const TEnumFolder* AccessNode() const;
  TFolderTVProxy& AccessTree() const { return *fAccessTree; }
  TFolderTVProxy& DeleteLogTree() const { return *fDeleteLogTree; }
  TUserLVProxy& Users() const { return *fUsers; }
  TGroupLVProxy& Groups() const { return *fGroups; }
  TPermissionUsersLBProxy& Principals() const { return *fPrincipals; }
  TProjectDeleteLogRVProxy& DeleteLog() const { return *fDeleteLog; }
  TUserStatsProxy& UserStats() const { return *fUserStats; }

  // Members of Administration who are not disabled.
  int CountAdministrators() const;
  bool IsAdministrationMember(int32_t user) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildUsersPage();
  void BuildAccessPage();
  void BuildReportsPage();
  void BuildDeleteLogPage();
  QMenu* MenuFor(QWidget* control, void (TAdministrationForm::*popup)());
  // The form's Access Times page is closed before the adapters go.
  void CloseAll();

  // Users/Workgroups.
  void miUsersAddClick();
  void miUsersDeleteClick();
  void miUsersPropertiesClick();
  void menuUsersPopup();
  void miGroupsAddClick();
  void miGroupsDeleteClick();
  void miGroupsUsersInGroupClick();
  void miGroupsPropertiesClick();
  void menuGroupsPopup();
  // Access Rights.
  void AccessFolderFilter(const TEnumFolder& node, int32_t& state);
  void PlaceDefaultsNodes();
  void tvProjectsChange();
  void UpdateAccessPage();
  void btnAddClick();
  void btnDeleteClick();
  void menuFoldersPopup();
  void miFoldersNewFolderClick();
  void miFoldersDeleteClick();
  void miFoldersPropertiesClick();
  // User Reports.
  void TakeBillingSettings();
  void ServerConfigHook(void* sender, int32_t code, intptr_t data, const std::string& text);
  void lvStatsUsersSelectItem();
  void chkDateRangeClick();
  void datePickStartOnCloseUp();
  void datePickEndOnCloseUp();
  void btnPrintReportClick();
  void menuUserStatsPopup();
  // Deletion Log.
  void DeleteLogFolderFilter(const TEnumFolder& node, int32_t& state);
  void tvProjectsDeleteLogChange();
  void rvProjectsDeletLogClick();
  void btnUndeleteItemClick();
  void miDeletedItemsPermDeleteClick();
  void miDeleteItemsChooseColumnsClick();
  void menuDeletedItemsPopup();
  void menuDeleteFromTreePopup();
  void miTVUndeleteClick();
  void miTVPermanentlyDeleteClick();
  const TEnumFolder* DeleteLogNode() const;

  TBrowserClient& fClient;
  THooks& fHub;
  bool fClosed = false;
  TEnumFolder fWorkgroupDefaults;
  TEnumFolder fUserDefaults;
  // The selected Access Rights node's id (-1: none); looked up at each use,
  // the server may take the node away meanwhile.
  int32_t fAccessNodeId = -1;
  std::unique_ptr<TNewFolderRequests> fNewFolders;
  // The administrator's rights on the selected node: always every right.
  uint8_t fAccessRights = 0;
  // Sort directions: workgroups, users (and the report's users), access times.
  bool fGroupsAscending = true, fUsersAscending = true, fAccessTimesAscending = true;

  std::unique_ptr<TStatsDirectory> fDirectory;
  std::unique_ptr<TFolderTVProxy> fAccessTree;
  std::unique_ptr<TProjectAccessProxy> fAccessRightsList;
  std::unique_ptr<TPermissionUsersLBProxy> fPrincipals;
  std::unique_ptr<TGroupLVProxy> fGroups;
  std::unique_ptr<TUserLVProxy> fUsers;
  std::unique_ptr<TUserLVProxy> fStatsUsers;
  std::unique_ptr<TUserStatsProxy> fUserStats;
  std::unique_ptr<TFolderTVProxy> fDeleteLogTree;
  std::unique_ptr<TProjectDeleteLogRVProxy> fDeleteLog;
  std::unique_ptr<TAdminListSort> fUsersSort, fGroupsSort, fStatsUsersSort, fAccessTimesSort;
  // The session's end closes the window: its lists and logs go with it.
  std::unique_ptr<TClientSessionWatch> fSessionWatch;
};

// Runs the window for an administrator of the client; false (nothing shown)
// for anyone else.
bool ShowAdministration(QWidget* owner, TBrowserClient& client, THooks& hub);
