// The users list of a long user list fills in slices: the rows come
// together once made, and a user renamed, deleted or added, or a
// membership changed, while they are made shows as it is now.
#include "collab/UserLVProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "core/Streams.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "ui/adapters/AdapterFixture.h"
#include "collab/UserRowsInSlices.h"

namespace {

// Checks that a long user list, filled by its proxy in slices while events are processed, ends up
// matching the client's records. The constructor merges the users and their memberships first, so
// a proxy made by a test starts filling at once. The tests then run the event loop, change the
// client's collections in mid-fill, and compare the view's rows with the ones RowOf returns.
class UserListFill : public adaptertest::TAdapterFixture {
 protected:
  // Five times the limit, so that the proxy is still filling when its constructor returns.
  static constexpr int kUsers = static_cast<int>(TTreeRowsInSlices::kAtOnce) * 5;

  UserListFill() {
    Lab = Client.Groups.GetItem(Client.Groups.Merge({0, "Lab", 0, ""}))->Id;
    Optics = Client.Groups.GetItem(Client.Groups.Merge({0, "Optics", 0, ""}))->Id;
    for (int id = 1; id <= kUsers; ++id) {
      AddUser(id, "u" + std::to_string(id), "User " + std::to_string(id));
      Member(id, Lab);
    }
  }
  // Holds a single group, and merging a user again replaces the earlier one: user 9 ends up in
  // Optics alone.
  void Member(int32_t user, int32_t group) {
    TMemoryStream s;
    WriteI32(s, group);
    Client.Memberships.Merge({user, s.TakeData()});
  }
  // Gives up after 30 seconds and reports the condition as it then stands, so a stuck fill fails
  // instead of hanging.
  static bool PumpFill(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000) QCoreApplication::processEvents();
    return done();
  }
  // Every listed user's row is in the view, once.
  static void ExpectRowsMatchTheView(TUserLVProxy& users, QTreeWidget& view) {
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = view.topLevelItem(i);
      bool found = false;
      // Runs one past kUsers to include the late comer. RowOf gives one row per id, so a duplicate
      // or a deleted user's row has no owner.
      for (int32_t id = 1; id <= kUsers + 1 && !found; ++id) found = users.RowOf(id) == row;
      EXPECT_TRUE(found) << "a row no user owns: " << row->text(0).toStdString();
    }
  }

  int32_t Lab = 0, Optics = 0;
};

TEST_F(UserListFill, ChangesWhileTheRowsAreMadeShowOnceTheyAreIn) {
  QTreeWidget view;
  TUserLVProxy users(&view, Client);
  ASSERT_TRUE(users.Filling());
  EXPECT_EQ(view.topLevelItemCount(), 0);
  QCoreApplication::processEvents();  // a slice made

  AddUser(3, "u3", "Renamed Three");
  const int32_t gone[] = {7};
  Client.Users.DeleteIds(gone);
  AddUser(kUsers + 1, "late", "Late Comer");
  Member(9, Optics);
  ASSERT_TRUE(PumpFill([&] { return !users.Filling(); }));

  // One user deleted and one added leave the count unchanged.
  EXPECT_EQ(view.topLevelItemCount(), kUsers);
  ASSERT_NE(users.RowOf(3), nullptr);
  EXPECT_EQ(users.RowOf(3)->text(0).toStdString(), "Renamed Three");
  EXPECT_EQ(users.RowOf(7), nullptr);
  ASSERT_NE(users.RowOf(kUsers + 1), nullptr);
  EXPECT_EQ(users.RowOf(kUsers + 1)->text(1).toStdString(), "");
  ASSERT_NE(users.RowOf(9), nullptr);
  EXPECT_EQ(users.RowOf(9)->text(1).toStdString(), "Optics");
  EXPECT_EQ(users.RowOf(10)->text(1).toStdString(), "Lab");
  // RowOf alone does not prove that a row is in the view; the index would be -1 for one that is
  // not.
  for (int32_t id : {1, 3, 9, kUsers, kUsers + 1}) EXPECT_GE(view.indexOfTopLevelItem(users.RowOf(id)), 0) << id;
  ExpectRowsMatchTheView(users, view);

  // After the fill, a change is placed at once again.
  AddUser(4, "u4", "Four Again");
  // Read without processing events in between, so the change must have been placed directly.
  EXPECT_EQ(users.RowOf(4)->text(0).toStdString(), "Four Again");
  EXPECT_EQ(view.topLevelItemCount(), kUsers);
}

TEST_F(UserListFill, AListClearedWhileTheRowsAreMadeStaysEmpty) {
  QTreeWidget view;
  TUserLVProxy users(&view, Client);
  ASSERT_TRUE(users.Filling());
  QCoreApplication::processEvents();
  Client.Users.Clear();
  EXPECT_FALSE(users.Filling());
  // Gives a slice still queued from before the clearing the chance to run and wrongly add rows.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(view.topLevelItemCount(), 0);
  EXPECT_EQ(users.RowOf(1), nullptr);
}

}  // namespace
