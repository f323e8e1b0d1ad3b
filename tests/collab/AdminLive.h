// The administration dialogs and lists on the project server in the test
// process: A is an administrator client whose user, workgroup, membership
// and permission lists are live (their events on the main hub); C is a
// second administrator changing things meanwhile; "bob" a plain user.
// The dialogs run modally, answered through AnswerNextModal with real keys
// and clicks; the boxes they show are recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/OCmdLine.h"
#include "core/Streams.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/forms/FBase.h"

namespace admintest {

using testsupport::Pump;
using testsupport::TLiveClient;

class TAdminLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::UseDataFolder(testsupport::NewTempFolder("admin-dialogs"))) return;
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    Server = new TBrowserServer;
    if (!testsupport::StartServer(*Server)) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Address, "admin", "secret")) return;
    if (!admin.NewAccount("bob", "bobpw") || !admin.NewAccount("cecil", "cecilpw")) return;
    Ready = true;
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
    CmdLine().UseProcessArguments();
  }

  void SetUp() override {
    if (!Ready) GTEST_SKIP() << "no server";
    ASSERT_TRUE(A.ConnectAndLogon(Address, "admin", "secret"));
    A.Api.User.Id = A.UserId;
    A.Api.ServerInfo.FormatVersion = 120;
    SetMainHub(&A.Hub());
    A.Api.Users.SetActive(true);
    A.Api.Groups.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    ASSERT_TRUE(Pump([&] { return A.Api.Users.FindByName("bob") && A.Api.Groups.FindGroup(kAdministrationGroup); }));
    ASSERT_TRUE(A.Sync());
    Bob = A.Api.Users.FindByName("bob")->Id;
    Cecil = A.Api.Users.FindByName("cecil")->Id;
  }
  void TearDown() override {
    ClearModalAnswers();
    A.Disconnect();
    SetMainHub(nullptr);
  }

  // C, a second administrator logged on beside A.
  std::unique_ptr<TLiveClient> SecondAdministrator() {
    if (!A.Api.Users.FindByName("cecil") || !A.Api.Memberships.IsMember(Cecil, kAdministrationGroup)) {
      TMemoryStream ids;
      WriteI32(ids, kAdministrationGroup);
      A.Api.UserGroupsUpdate(1, PermUserGroupRecToStr({Cecil, ids.TakeData()}));
      if (!A.Sync()) return nullptr;
    }
    auto c = std::make_unique<TLiveClient>();
    if (!c->ConnectAndLogon(Address, "cecil", "cecilpw")) return nullptr;
    return c;
  }

  // A workgroup made through A's client; its id once A's list has it.
  int32_t NewGroup(const std::string& name) {
    A.Api.GroupsUpdate(1, GroupRecToStr({0, name, 0, ""}));
    Pump([&] { return A.Api.Groups.IndexOfName(name) >= 0; });
    const int index = A.Api.Groups.IndexOfName(name);
    return index < 0 ? 0 : A.Api.Groups.GetItem(index)->Id;
  }
  // Settles: every request A sent is handled and its news arrived.
  bool Settle() { return A.Sync() && A.Sync(); }

  // Queues an answer that records the text of the box it closes.
  void RecordNextBox(int result = QMessageBox::Ok) {
    AnswerNextModal([this, result](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(not a box: " + dialog.windowTitle().toStdString() + ")");
      return result;
    });
  }
  static void ClickOk(QDialog& dialog) {
    auto* ok = dialog.findChild<QPushButton*>("btnOk");
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
  }
  // Types into an edit as the user would: select what is there, then the keys.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // Clicks the item's row, then ticks or unticks it with the space bar.
  static void Toggle(QListWidget* list, const std::string& text) {
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      if (item->text().toStdString() != text || item->isHidden()) continue;
      list->scrollToItem(item);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
      QTest::keyClick(list, Qt::Key_Space);
      return;
    }
    ADD_FAILURE() << "no item " << text;
  }
  static std::vector<std::string> VisibleTexts(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  static bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The id of A's workgroup of that name (any case); 0 when none.
  int32_t GroupOf(const std::string& name) const {
    const int index = A.Api.Groups.IndexOfName(name);
    return index < 0 ? 0 : A.Api.Groups.GetItem(index)->Id;
  }

  static inline TBrowserServer* Server = nullptr;
  static inline std::string Address;
  static inline bool Ready = false;

  TLiveClient A;
  int32_t Bob = 0, Cecil = 0;
  std::vector<std::string> Boxes;
};

}  // namespace admintest
