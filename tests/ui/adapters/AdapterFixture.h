// What the view-adapter tests share: a hub installed as the main hub (the
// one the collections announce on and the adapters listen to) and a client
// without a connection whose lists (users, permissions, folders, server
// information) the tests fill by hand.
#pragma once

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"

namespace adaptertest {

class TAdapterFixture : public testing::Test {
 protected:
  TAdapterFixture() { SetMainHub(&Hub); }
  ~TAdapterFixture() override { SetMainHub(nullptr); }

  // A user of the client's user list.
  void AddUser(int32_t id, const std::string& login, const std::string& fullName) {
    auto user = std::make_unique<TEnumUser>();
    user->Id = id;
    user->UserName = login;
    user->FullName = fullName;
    user->LastModified = ++fModified;
    Client.Users.Merge(std::move(user));
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TBrowserClient Client;

 private:
  double fModified = 0;
};

// The captions of a tree item's children, in order.
inline std::vector<std::string> ChildTexts(const QTreeWidgetItem* item) {
  std::vector<std::string> out;
  for (int i = 0; item && i < item->childCount(); ++i) out.push_back(item->child(i)->text(0).toStdString());
  return out;
}

}  // namespace adaptertest
