// TSelectUsersInGroupForm ("Users in Workgroup"): the active users, ticked
// where they belong to one workgroup. OK sends the membership records of the
// users whose tick was changed (ticked and unticked again counts as no
// change) in one UserGroupsUpdate, sent also when nothing changed. The
// dialog closes, with a notice, when the workgroup is deleted meanwhile.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/adapters/HubAdapter.h"
#include "ui/forms/FBase.h"

class TBrowserClient;
class TUsersCLBProxy;

class TSelectUsersInGroupForm : public TBaseForm {
  Q_OBJECT

 public:
  TSelectUsersInGroupForm(QWidget* owner, TBrowserClient& client, int32_t groupId);
  ~TSelectUsersInGroupForm() override;

  QListWidget* clbUsrs = nullptr;
  QPushButton* btnOk = nullptr;

  // The users whose tick was changed an odd number of times, ascending.
  const std::vector<int32_t>& Toggled() const { return fToggled; }

  int ShowModal() { return RunModal(this); }

 protected:
  void accept() override;

 private:
  void Toggle(int32_t userId);
  void GroupsEvent(void* sender, int32_t code, intptr_t data);

  TBrowserClient& fClient;
  int32_t fGroup;
  std::unique_ptr<TUsersCLBProxy> fList;
  THubAdapter fGroupFollower;
  std::vector<int32_t> fToggled;
  bool fClosing = false;
};
