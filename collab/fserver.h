// The server console: the administrator's window onto the connected project
// server, entirely through the client API and the client's copies of the
// server's lists. Four pages: Status (the server's status log), Connections
// (the sessions, with "Disconnect User"), Configuration and Backup (each
// read-only until "&Edit", validated and sent by "&Apply").
//
// The console is a top-level window of its own (no owner); minimising or
// "&Hide" hides it, closing always agrees. It follows the server's status
// log from its first showing, and shows the Backup page only to
// administrators of servers above protocol 11. Every ten seconds the
// elapsed times and the caption are refreshed.
//
// The console checks no rights itself: the server refuses what the user may
// not do, and its errors reach the user as every server error does.
//
// GUI thread only. The client and the hub outlive the console.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <memory>
#include <string>

#include "core/records/ServerBackups.h"
#include "core/records/ServerConfig.h"
#include "ui/forms/HelpContexts.h"

class TBrowserClient;
class THooks;
class TStatusProxy;
class TConnectionProxy;

class TServerForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpServerConsole;
  static constexpr int kTimerMs = 10000;

  // hub: where the client's configuration events and the lists announce;
  // null takes the main hub.
  explicit TServerForm(TBrowserClient& client, THooks* hub = nullptr);
  ~TServerForm() override;

  // "%s - started %s (%d days ago)": the alias, the server's start in local
  // time, whole days since (not below 0).
  void UpdateConsoleCaption();
  void ShowConfig();
  void ShowBackupConfig();
  void SetConfigEditing(bool on);
  void SetBackupEditing(bool on);
  bool ConfigEditing() const { return fConfigEditing; }
  bool BackupEditing() const { return fBackupEditing; }
  // Checks the page's fields into the copy; on the first failure the page is
  // made current and kept in editing, the error box shown and its field
  // focused, and false returned.
  bool ValidateConfig(TServerConfig& copy);
  bool ValidateBackupConfig(TServerBackupConfig& copy);

  TStatusProxy& StatusProxy() const { return *fStatusProxy; }
  TConnectionProxy& ConnectionProxy() const { return *fConnectionProxy; }
  // Drops the views' ties to the client's lists (the main window's close,
  // before the lists go).
  void DetachViews();

  QFrame* ppBanner;
  QTabWidget* pcServer;
  QWidget* tsStatus;
  QListWidget* lbHistory;
  QMenu* statusPopup;
  QAction* miStatusSelectAll;
  QAction* miStatusCopy;
  QAction* miStatusClear;
  QWidget* tsConnections;
  QTreeWidget* lvConnections;
  QMenu* connectionsPopup;
  QAction* miConnectionsDisconnect;

  QWidget* tsConfig;
  QPushButton* btnEditConfig;
  QPushButton* btnApplyConfig;
  QPushButton* btnCancelConfig;
  QLineEdit* edtServerName;
  QLineEdit* edtServerPort;
  QLineEdit* editSID;
  QCheckBox* chkAllowGuestLogins;
  QLineEdit* edtExtranetPort;
  QCheckBox* chkExtranetHTTPS;
  QLineEdit* edtSMTPServer;
  QComboBox* cboEncodeType;
  QComboBox* cboCharSet;
  QLineEdit* edtNavHistoryLimit;
  QLineEdit* edtSnippetsLimit;
  QLineEdit* edtResourcesLimit;
  QLineEdit* editBillingUnitTime;
  QLineEdit* editCurrencySymbol;
  QComboBox* cbDigitsAfterDec;

  QWidget* tsBackup;
  QLineEdit* editBackupTime;
  std::array<QCheckBox*, 7> chkDays{};  // chkMonday .. chkSunday
  QLineEdit* editDelBackups;
  QPushButton* btnBackNow;
  QPushButton* btnRestoreBackup;
  QPushButton* btnBackupEdit;
  QPushButton* btnBackupApply;
  QPushButton* btnBackupCancel;

  QAction* miFileHide;
  QAction* miFileTimeSync;
  QAction* miFileClose;
  QAction* miHelpTopics;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenu();
  void BuildStatusPage();
  void BuildConnectionsPage();
  void BuildConfigPage();
  void BuildBackupPage();
  void ServerConfigEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void BackupConfigEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  // Shows the page, switches its editing on, shows the message and focuses
  // the field; always false.
  bool Refuse(QWidget* page, QWidget* field, const std::string& message);

  void btnApplyConfigClick();
  void btnBackupApplyClick();
  void btnBackNowClick();
  void btnRestoreBackupClick();
  void miConnectionsDisconnectClick();
  void miStatusCopyClick();
  void miFileTimeSyncClick();
  void miFileCloseClick();

  TBrowserClient& fClient;
  THooks* fHub;
  std::unique_ptr<TStatusProxy> fStatusProxy;
  std::unique_ptr<TConnectionProxy> fConnectionProxy;
  QTimer fTimer;
  bool fConfigEditing = false;
  bool fBackupEditing = false;
};

// The GUID typed without its braces ("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX",
// hexadecimal in either case); false for any other text.
bool ParseServerId(const std::string& text, TGuid& guid);
// A whole number in decimal (blanks around it allowed); false otherwise.
bool ParseWholeNumber(const std::string& text, int64_t& value);
// "h:nn" or "hh:nn" (seconds allowed) as a time of day below 24 hours.
bool ParseTimeOfDay(const std::string& text, double& time);
