// TNewUsersGroupForm: creates a workgroup or edits one ("New Workgroup" /
// "Workgroup Properties"). OK sends the record to the server (GroupsUpdate)
// and changes nothing locally: the workgroup list follows the server.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdint>

#include "ui/forms/FBase.h"

class TBrowserClient;

class TNewUsersGroupForm : public TBaseForm {
  Q_OBJECT

 public:
  TNewUsersGroupForm(QWidget* owner, TBrowserClient& client);

  // The edited workgroup; 0 makes a new one. Set before showing.
  int32_t GroupId = 0;

  QLineEdit* edtName = nullptr;
  QPlainTextEdit* memoDesc = nullptr;
  QPushButton* btnOk = nullptr;

  // Fills the edits from the workgroup and runs the dialog.
  int ShowModal();

 protected:
  void accept() override;

 private:
  // The first local refusal's text; empty when the entries may be sent.
  std::string Refusal() const;

  TBrowserClient& fClient;
};

// Shows the workgroup dialog for a new workgroup (0) or an existing one.
int ShowWorkgroupDialog(QWidget* owner, TBrowserClient& client, int32_t groupId);
