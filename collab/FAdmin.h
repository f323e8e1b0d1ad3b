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
#include "ui/forms/PageOnUse.h"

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
  // The other pages' controls are made when their page is first shown or
  // read (ui/forms/PageOnUse.h), or in the turns after the window shows.
  // Access Rights.
  TOnUse<QTreeWidget> tvProjects{fAccessPage};
  TOnUse<QListWidget> lbUsersAndGroups{fAccessPage};
  TOnUse<QLabel> lblUsersAndGroups{fAccessPage};
  TOnUse<QPushButton> btnAdd{fAccessPage}, btnDelete{fAccessPage};
  TOnUse<QListWidget> lbAccessRights{fAccessPage};
  TOnUse<QCheckBox> chkView{fAccessPage}, chkAdd{fAccessPage}, chkDelete{fAccessPage}, chkModify{fAccessPage};
  TOnUse<QCheckBox> chkDefaultBrowser{fAccessPage}, chkTightFocus{fAccessPage}, chkShareAccess{fAccessPage};
  TOnUse<QMenu> menuFolders{fAccessPage};
  TOnUse<QAction> miFoldersNewFolder{fAccessPage}, miFoldersDelete{fAccessPage}, miFoldersProperties{fAccessPage};
  // Access Times, made with the window: its requests go to the server
  // while the window opens, as the administrator's rights stand then.
  TAdminAccessTimes* accessTimes = nullptr;
  // User Reports.
  TOnUse<QTreeWidget> lvStatsUsers{fReportsPage};
  TOnUse<QTextEdit> richUserStats{fReportsPage};
  TOnUse<QCheckBox> chkDateRange{fReportsPage};
  TOnUse<QDateEdit> datePickStart{fReportsPage}, datePickEnd{fReportsPage};
  TOnUse<QPushButton> btnPrintReport{fReportsPage};
  TOnUse<QMenu> menuUserStats{fReportsPage};
  TOnUse<QAction> miUserStatsRefresh{fReportsPage}, miUserStatsSelectAll{fReportsPage}, miUserStatsCopy{fReportsPage};
  // Deletion Log.
  TOnUse<QTreeWidget> tvProjectsDeleteLog{fDeleteLogPage};
  TOnUse<TReportView> rvProjectsDeletLog{fDeleteLogPage};
  TOnUse<QPushButton> btnUndeleteItem{fDeleteLogPage};
  TOnUse<QMenu> menuDeletedItems{fDeleteLogPage};
  TOnUse<QAction> miDeletedItemsUndelete{fDeleteLogPage}, miDeletedItemsPermDelete{fDeleteLogPage},
      miDeletedItemsChooseColumns{fDeleteLogPage}, miDeletedItemsSelectAll{fDeleteLogPage},
      miDeletedItemsCopy{fDeleteLogPage};
  TOnUse<QMenu> menuDeleteFromTree{fDeleteLogPage};
  TOnUse<QAction> miTVUndelete{fDeleteLogPage}, miTVPermanentlyDelete{fDeleteLogPage};
  QPushButton *btnClose = nullptr, *btnHelp = nullptr;

  // The selected Access Rights node: a folder of the client's tree or one of
  // the two nodes of this window; null when none.
  const TEnumFolder* AccessNode() const;
  // The adapters of a page made on use make their page first.
  TFolderTVProxy& AccessTree() const { return OnPage(fAccessPage, fAccessTree); }
  TFolderTVProxy& DeleteLogTree() const { return OnPage(fDeleteLogPage, fDeleteLogTree); }
  TUserLVProxy& Users() const { return *fUsers; }
  TGroupLVProxy& Groups() const { return *fGroups; }
  TPermissionUsersLBProxy& Principals() const { return OnPage(fAccessPage, fPrincipals); }
  TProjectDeleteLogRVProxy& DeleteLog() const { return OnPage(fDeleteLogPage, fDeleteLog); }
  TUserStatsProxy& UserStats() const { return OnPage(fReportsPage, fUserStats); }

  // Members of Administration who are not disabled.
  int CountAdministrators() const;
  bool IsAdministrationMember(int32_t user) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  template <class T>
  static T& OnPage(TPageOnUse* page, const std::unique_ptr<T>& adapter) {
    page->Make();
    return *adapter;
  }
  // A tab whose page `build` makes on first use.
  TPageOnUse* PageOnUse(const char* name, const char* caption, void (TAdministrationForm::*build)(TPageOnUse&));
  void BuildUsersPage();
  void BuildAccessPage(TPageOnUse& page);
  void BuildTimesPage();
  void BuildReportsPage(TPageOnUse& page);
  void BuildDeleteLogPage(TPageOnUse& page);
  // The pages not shown are made one a turn once the window shows: a
  // page switch then finds its lists filled, as when all were made at once.
  void MakePagesInTurns();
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
  TPageOnUse* fAccessPage = nullptr;
  TPageOnUse* fReportsPage = nullptr;
  TPageOnUse* fDeleteLogPage = nullptr;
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
