// The principals list of an object when many entries come in one bulk
// change: their rows go in together on the next turn, in the order placing
// them one by one gives; a principal renamed or gone meanwhile shows as it
// is then, and the selected row stays selected.
#include "collab/PermissionUsersLBProxy.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/PrincipalOrder.h"

namespace {

class PermissionListBulk : public adaptertest::TAdapterFixture {
 protected:
  static constexpr int32_t kProject = 500;
  static constexpr int kUsers = 300;

  PermissionListBulk() {
    // Names with equal twins and case differences, so the order has ties.
    for (int id = 2; id < 2 + kUsers; ++id)
      AddUser(id, "u" + std::to_string(id), (id % 3 ? "user " : "User ") + std::to_string(id % 97));
    for (const char* name : {"Lab", "optics", "Beam"})
      Groups.push_back(Client.Groups.GetItem(Client.Groups.Merge({0, name, 0, ""}))->Id);
  }
  void Grant(const std::vector<int32_t>& principals) {
    std::vector<TPermissionRec> entries;
    for (int32_t p : principals) entries.push_back({p, kProject, pcProjectAccess, prView});
    TMemoryStream out;
    TPermissions::SaveEntryList(out, entries);
    TMemoryStream in(out.TakeData());
    Client.Permissions.MergeFromStream(in);
  }
  static std::vector<std::string> Names(const QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
    return out;
  }
  // The order placing each principal in turn gives: before the first row
  // it does not follow.
  std::vector<std::string> OneByOne(const std::vector<int32_t>& principals) {
    std::vector<std::pair<int32_t, QString>> rows;
    for (int32_t p : principals) {
      const QString name = QString::fromStdString(IsWorkgroupId(p) ? Client.Groups.FindGroup(p)->Name
                                                                   : Client.Users.FindById(p)->FullName);
      auto at = rows.begin();
      while (at != rows.end() && PrincipalBefore(at->first, at->second, p, name)) ++at;
      rows.insert(at, {p, name});
    }
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.second.toStdString());
    return out;
  }

  std::vector<int32_t> Groups;
  QListWidget List;
  QCheckBox Browser, Focus, Share;
};

TEST_F(PermissionListBulk, ManyEntriesComeTogetherInOrderAndTheSelectionStays) {
  TPermissionUsersLBProxy principals(&List, &Browser, &Focus, &Share, Client);
  principals.SetObject(kProject, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  std::vector<int32_t> granted = {Groups[0], 10, 11};
  Grant(granted);
  ASSERT_EQ(List.count(), 3);
  List.setCurrentRow(2);
  const int32_t selected = principals.GetSelected()->Principal;

  std::vector<int32_t> bulk = {Groups[1], Groups[2]};
  for (int id = 2 + kUsers - 1; id >= 12; --id) bulk.push_back(id);
  Grant(bulk);
  // Renamed, and gone, while the rows wait for their turn.
  AddUser(40, "u40", "aaa first");
  const int32_t gone[] = {41};
  Client.Users.DeleteIds(gone);
  for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();

  granted.insert(granted.end(), bulk.begin(), bulk.end());
  std::erase(granted, 41);
  EXPECT_EQ(Names(List), OneByOne(granted));
  ASSERT_NE(principals.GetSelected(), nullptr);
  EXPECT_EQ(principals.GetSelected()->Principal, selected);
}

}  // namespace
