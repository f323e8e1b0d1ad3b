// "Restore Server Backup": the server's backups, of which the administrator
// restores one (the dialog closes with OK and its id) or deletes one (sent at
// once; the row goes when the list reports it). Showing the dialog starts
// the client's backup list.
#pragma once

#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class TBrowserClient;
class THooks;
class TServerBackupsLVProxy;

class TRestoreBackupForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpRestoreBackup;

  TRestoreBackupForm(TBrowserClient& client, QWidget* owner = nullptr, THooks* hub = nullptr);
  ~TRestoreBackupForm() override;

  // The backup chosen for restoring (after OK).
  int32_t BackupId() const { return fBackupId; }
  TServerBackupsLVProxy& Proxy() const { return *fProxy; }

  QTreeWidget* lvBackups;
  QPushButton* btnRestore;
  QPushButton* btnDelete;
  QPushButton* btnClose;
  QPushButton* btnHelp;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void btnRestoreClick();
  void btnDeleteClick();

  TBrowserClient& fClient;
  std::unique_ptr<TServerBackupsLVProxy> fProxy;
  int32_t fBackupId = 0;
};
