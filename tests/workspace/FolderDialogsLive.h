// What the tests of the dialogs on the folder tree share: the project
// server in the test process (historylive::THistoryLiveServer), a client
// logged on as the main window has it (folder tree, memberships and rights
// loaded, its hub the main hub), topic folders made through the client API,
// nodes of a user's home branch, clicks on a tree's nodes and the message
// boxes' texts.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HistoryLiveServer.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/forms/FBase.h"

namespace folderdialogs {

using testsupport::Pump;
using testsupport::TLiveClient;

constexpr int32_t kWork = testsupport::kWorkFolder;
constexpr int32_t kUsers = 2;
constexpr int32_t kNotHere = -1;  // no item in the tree

// A topic folder made through the client API; its id from the server's reply.
inline int32_t NewTopicFolder(TLiveClient& client, int32_t parent, const std::string& name) {
  static uint32_t request = 0x700;
  const uint32_t id = ++request;
  TEnumFolder folder;
  folder.ParentId = parent;
  folder.Name = name;
  folder.Kind = fkFolder;
  const size_t before = client.Api.Messages.size();
  client.Api.FolderUpdate(RecordText(folder), 0, id);
  int32_t made = 0;
  Pump([&] {
    for (size_t i = before; i < client.Api.Messages.size(); ++i) {
      const testsupport::TLiveMsg& m = client.Api.Messages[i];
      if (m.Code == 0x8028 && static_cast<uint32_t>(m.Value) == id && m.Text.size() == 4)
        made = static_cast<int32_t>(uint8_t(m.Text[0]) | uint8_t(m.Text[1]) << 8 | uint8_t(m.Text[2]) << 16 |
                                    uint32_t(uint8_t(m.Text[3])) << 24);
    }
    return made != 0 || client.Closed;
  });
  return made;
}

// The first node of the kind in the user's home branch.
inline int32_t HomeNode(const TBrowserClient& api, int32_t user, uint8_t kind, const std::string& name = {}) {
  for (const auto& node : api.Folders.Items())
    if (node->Kind == kind && api.Folders.GetHomeUserId(node->Id) == user && (name.empty() || node->Name == name))
      return node->Id;
  return 0;
}

// A message box as the user saw it.
struct TBox {
  std::string Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  friend bool operator==(const TBox&, const TBox&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const TBox& box) {
  return out << "[" << box.Icon << "] " << box.Text;
}

class TFolderDialogLive : public historylive::THistoryLiveServer {
 protected:
  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    LogOff();
  }

  // Logs the user on with the folder tree (up to the suite's last node,
  // LastMade) and the rights loaded, as the main window has them; the
  // client is the test's fClient.
  bool LogOn(const std::string& user = "admin", const std::string& password = "secret") {
    LogOff();
    // A client connects once: each logon has one of its own.
    fClient = std::make_unique<TLiveClient>();
    TLiveClient& A = *fClient;
    if (!A.ConnectAndLogon(Address(), user, password)) return false;
    A.Api.User.Id = A.UserId;
    SetMainHub(&A.Hub());
    A.Api.Folders.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    return Pump([&] {
      return A.Api.Folders.FindById(LastMade) &&
             A.Api.Permissions.CanAdd(A.UserId, HomeNode(A.Api, A.UserId, fkPersonal), pcProjectAccess);
    }) && A.Sync();
  }
  void LogOff() {
    if (fClient) fClient->Disconnect();
    fClient.reset();
    SetMainHub(nullptr);
  }

  // The node's parent as the server holds it (0: no such node).
  static int32_t ServerParent(int32_t id) {
    std::lock_guard guard(fServer->ServerLock());
    TEnumFolder* folder = nullptr;
    if (!fServer->GetFolder(id, folder)) return 0;
    const int32_t parent = folder->ParentId;
    fServer->ReleaseFolder(folder);
    return parent;
  }
  // The server's record of a node (an empty record when there is none).
  static TEnumFolder ServerFolder(int32_t id) {
    std::lock_guard guard(fServer->ServerLock());
    TEnumFolder copy;
    TEnumFolder* folder = nullptr;
    if (!fServer->GetFolder(id, folder)) return copy;
    copy.Assign(*folder);
    fServer->ReleaseFolder(folder);
    return copy;
  }

  // A click on the node's line in the tree (the tree is shown).
  static void ClickTreeNode(QTreeWidget* tree, const TFolderTVProxy& proxy, int32_t id) {
    QTreeWidgetItem* item = proxy.FindNode(id);
    ASSERT_NE(item, nullptr) << "node " << id << " is in the tree";
    tree->expandAll();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(proxy.GetSelectedId(), id);
  }

  // Answers the next box with OK, keeping its text.
  static void KeepBox(std::vector<std::string>& boxes) {
    AnswerNextModal([&boxes](QDialog& box) {
      boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return int(QMessageBox::Ok);
    });
  }
  // Answers the next box with `answer`, keeping its text and icon.
  static void KeepBox(std::vector<TBox>& boxes, int answer = QMessageBox::Ok) {
    AnswerNextModal([&boxes, answer](QDialog& box) {
      auto& shown = static_cast<QMessageBox&>(box);
      boxes.push_back({shown.text().toStdString(), shown.icon()});
      return answer;
    });
  }

  static inline int32_t LastMade = kWork;  // the last node the suite made
  std::unique_ptr<TLiveClient> fClient;
};

}  // namespace folderdialogs
