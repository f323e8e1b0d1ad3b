/*
 * Lets the administrator pick a backup from a list and either restore or delete it. The rows come
 * through fProxy from the client's Backups, which is made active when the dialog is shown. Both
 * commands start from the proxy's selection and ask before acting, but they end differently: a
 * delete is sent from here and leaves the dialog open, while a restore only stores the id and
 * accepts, so the opener has to send it.
 */
#include "collab/frestorebackup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "collab/ServerBackupsLVProxy.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CTipBox.h"
#include "ui/forms/HtmlHelp.h"

TRestoreBackupForm::TRestoreBackupForm(TBrowserClient& client, QWidget* owner, THooks* hub)
    : TBaseForm(owner), fClient(client) {
  setObjectName("RestoreBackupForm");
  setWindowTitle("Restore Server Backup");
  setToolTip("Select a compressed backup file to restore the project database");
  SetHelpContext(kHelpContext);
  resize(463, 261);

  auto* label = new QLabel("Server Project Database Backups", this);
  lvBackups = new QTreeWidget(this);
  lvBackups->setObjectName("lvBackups");
  auto* tip = new TTipBox(this);
  tip->SetTitle("Important");
  tip->SetText(
      "When restoring a backup, all users will be disconnected.\\n\\nNote that Server communications may be "
      "disabled for some minutes. \\n\\nTo check status, refer to the Status tab.\\n");
  tip->setMinimumWidth(150);
  btnRestore = new QPushButton("&Restore...", this);
  btnRestore->setObjectName("btnRestore");
  btnRestore->setToolTip("Click to restore a selected backup");
  btnDelete = new QPushButton("Delete...", this);
  btnDelete->setObjectName("btnDelete");
  btnDelete->setToolTip("Click to delete a selected backup from the list");
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");

  auto* left = new QVBoxLayout;
  left->addWidget(label);
  left->addWidget(lvBackups, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addWidget(tip);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);

  fProxy = std::make_unique<TServerBackupsLVProxy>(lvBackups, &client, hub);
  fProxy->SetData(&client.Backups);
  connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
  // A double click takes the same path as the button, question included.
  connect(lvBackups, &QTreeWidget::itemDoubleClicked, this, [this] { btnRestoreClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  BindHelpButton(btnHelp);
}

// Releases the proxy while lvBackups still exists; the child widgets are deleted later, by the
// base class. The destructor has to stand here, where TServerBackupsLVProxy is a complete type for
// the unique_ptr.
TRestoreBackupForm::~TRestoreBackupForm() { fProxy.reset(); }

void TRestoreBackupForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  fClient.Backups.SetActive(true);
}

void TRestoreBackupForm::btnRestoreClick() {
  const TServerBackup* backup = fProxy->GetSelected();
  if (!backup) {
    MessageDlg("Select a backup to restore", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  // The id is copied before the question is asked: the message box runs its own event loop, in
  // which the backup list may change and leave the pointer stale.
  const int32_t id = backup->Id;
  if (MessageDlg("Restoring this backup will disconnect all current users, and may take some minutes to complete.  "
                 "Start restoration ?",
                 TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // Set before accept, because the opener reads BackupId once the dialog has closed. A refused
  // question leaves the id as it was, 0 at first.
  fBackupId = id;
  accept();
}

void TRestoreBackupForm::btnDeleteClick() {
  const TServerBackup* backup = fProxy->GetSelected();
  if (!backup) {
    MessageDlg("Select a backup to delete", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  // Copied first for the same reason as in btnRestoreClick.
  const int32_t id = backup->Id;
  if (MessageDlg("Delete this backup from the server ?", TMsgDlgType::Confirmation,
                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
    fClient.BackupDelete(id);
}
