// TSelectUserOrGroupForm ("User/Workgroup Access"): offers the workgroups
// and active users that hold no permission entry on one project or folder;
// OK gives every ticked one access in a single permission update (each
// principal's entries of the new-project template, else every right in
// every category). The Administration workgroup is never offered.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <memory>

#include "ui/forms/FBase.h"

class TBrowserClient;
class TGroupsUsersCLBProxy;

class TSelectUserOrGroupForm : public TBaseForm {
  Q_OBJECT

 public:
  TSelectUserOrGroupForm(QWidget* owner, TBrowserClient& client, int32_t object);
  ~TSelectUserOrGroupForm() override;

  QListWidget* clbGrpsUsrs = nullptr;
  QPushButton* btnOk = nullptr;

  int ShowModal() { return RunModal(this); }

 protected:
  void accept() override;

 private:
  void UpdateOk();

  TBrowserClient& fClient;
  int32_t fObject;
  std::unique_ptr<TGroupsUsersCLBProxy> fList;
};
