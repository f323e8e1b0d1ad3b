// The access-times page on a server program over loopback: A is the
// administrator whose client the page uses, C a second administrator whose
// client reads and stores records behind A's back.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "collab/AdminAccessTimes.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/ReplicatedCollection.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ServerProcess.h"
#include "ui/controls/CAccessTimes.h"
#include "ui/forms/FBase.h"

namespace accesstimeslive {

using namespace testsupport;

inline std::string AccessTimesAdminGroups() {
  std::string ids(4, '\0');
  const uint32_t id = kAdministrationGroup;
  for (int i = 0; i < 4; ++i) ids[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  return ids;
}

// A week map with the half-hours [from, to) of a day allowed.
inline TWeekMap AccessDaySpan(int day, int from, int to) {
  TWeekMap map{};
  for (int slot = from; slot < to; ++slot) WeekMapSet(map, day, slot, true);
  return map;
}

inline int AllowedSlots(const TWeekMap& map) {
  int n = 0;
  for (int day = 0; day < 7; ++day)
    for (int slot = 0; slot < 48; ++slot) n += WeekMapAllows(map, day, slot);
  return n;
}

// The records of access times the client received under the request id.
inline std::vector<TUserAccessTimes> AccessTimesAnswers(const TLiveClient& client, uint32_t id, size_t from = 0) {
  std::vector<TUserAccessTimes> out;
  for (size_t i = from; i < client.Api.Messages.size(); ++i) {
    const TLiveMsg& m = client.Api.Messages[i];
    TUserAccessTimes record;
    if ((m.Code & 0xFF) == chAccessTimes && static_cast<uint32_t>(m.Value) == id && LoadRecordText(m.Text, record))
      out.push_back(record);
  }
  return out;
}

// A principal's record as the server holds it, read once through the client.
inline TUserAccessTimes StoredAccessTimes(TLiveClient& reader, int32_t principal) {
  const uint32_t id = NextRequestId();
  const size_t from = reader.Api.Messages.size();
  reader.Api.UserGetAccessTimes(principal, 0, id, 0);
  EXPECT_TRUE(Pump([&] { return !AccessTimesAnswers(reader, id, from).empty(); }));
  const std::vector<TUserAccessTimes> answers = AccessTimesAnswers(reader, id, from);
  return answers.empty() ? TUserAccessTimes{} : answers.front();
}

// The client stores a principal's masks over the rest of his record.
inline bool StoreAccessTimes(TLiveClient& by, int32_t principal, const TWeekMap& work, const TWeekMap& personal) {
  TUserAccessTimes record = StoredAccessTimes(by, principal);
  record.UserId = principal;
  record.WorkTimes = work;
  record.PersonalTimes = personal;
  by.Api.UserAccessTimes(principal, 0, RecordText(record));
  return by.Sync();
}

class AdminAccessTimesLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each suite (the live one, the on-display one) gets a server of its own.
    static int runs = 0;
    Ready = false;
    Server = new TServerProcess(JoinPath(DataDir(), "admin-access-times-server-" + std::to_string(++runs)));
    if (!Server->Start()) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Server->Address(), "admin", "secret")) return;
    admin.NewAccount("bob", "bobpw");
    admin.NewAccount("carol", "carolpw");
    TEnumUser chris;
    chris.UserName = chris.FullName = "chris";
    admin.Api.UserUpdate(RecordText(chris), "chrispw", AccessTimesAdminGroups());
    Ready = admin.Sync();
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Ready) GTEST_SKIP() << "no live server";
    ASSERT_TRUE(A.ConnectAndLogon(Server->Address(), "admin", "secret"));
    ASSERT_TRUE(C.ConnectAndLogon(Server->Address(), "chris", "chrispw"));
    A.Api.User.Id = A.UserId;
    SetMainHub(&A.Hub());
    A.Api.Users.SetActive(true);
    A.Api.Groups.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    ASSERT_TRUE(Pump([&] { return A.Api.Users.FindByName("bob") && A.Api.Users.FindByName("carol"); }));
    ASSERT_TRUE(A.Sync());
    Bob = A.Api.Users.FindByName("bob")->Id;
    Carol = A.Api.Users.FindByName("carol")->Id;
  }
  void TearDown() override {
    Page.reset();
    ClearModalAnswers();
    C.Disconnect();
    A.Disconnect();
    SetMainHub(nullptr);
  }

  void OpenPage() {
    Page = std::make_unique<TAdminAccessTimes>(A.Api, A.Hub());
    Page->resize(700, 560);
    Page->show();
    ASSERT_TRUE(Pump([&] { return Page->DefaultsLoaded() && Page->cboTimeZones->count() > 0; }));
  }
  // Selects a row with a click, as the administrator does.
  void ClickRow(int32_t principal) {
    QTreeWidgetItem* row = Page->RowOf(principal);
    ASSERT_NE(row, nullptr);
    QTreeWidget* list = Page->lvAccessTimesUsers;
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
  }
  void SelectAndWait(int32_t principal) {
    ClickRow(principal);
    ASSERT_TRUE(Pump([&] { return Page->WorkingRecord().UserId == principal; }));
  }
  void ClickCell(int column, int row, Qt::KeyboardModifiers mods = {}) {
    TAccessTimes* grid = Page->userAccessTimes;
    QTest::mouseClick(grid, Qt::LeftButton, mods, grid->CellRect(column, row, false).center());
  }
  // A principal's record as the server holds it, read by C.
  TUserAccessTimes Stored(int32_t principal) { return StoredAccessTimes(C, principal); }
  // C stores a principal's masks.
  void StoreByC(int32_t principal, const TWeekMap& work, const TWeekMap& personal) {
    ASSERT_TRUE(StoreAccessTimes(C, principal, work, personal));
  }
  int AccessTimesMessagesOfA() const {
    int n = 0;
    for (const TLiveMsg& m : A.Api.Messages) n += (m.Code & 0xFF) == chAccessTimes;
    return n;
  }

  static inline TServerProcess* Server = nullptr;
  static inline bool Ready = false;
  TLiveClient A, C;
  int32_t Bob = 0, Carol = 0;
  std::unique_ptr<TAdminAccessTimes> Page;
};

}  // namespace accesstimeslive
