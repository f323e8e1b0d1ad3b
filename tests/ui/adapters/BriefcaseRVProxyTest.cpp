// The briefcase rows: only this user's project copies, grouped by source
// server under the user's briefcase folder name, and following the list.
#include "ui/adapters/BriefcaseRVProxy.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "rpc/CollectionDisplay.h"
#include "core/records/BriefcaseList.h"

namespace {

TGuid Server(uint8_t n) {
  TGuid g;
  g.D1 = n;
  g.D4[7] = n;
  return g;
}

TBriefcaseItem Item(int32_t id, int32_t owner, uint8_t server, int32_t sourceProject, const std::string& name,
                    const std::string& serverName = "server", double saved = 0, int32_t size = 0) {
  TBriefcaseItem item;
  item.Id = id;
  item.OwnerUserId = owner;
  item.SourceServerGUID = Server(server);
  item.SourceProjectId = sourceProject;
  item.SourceProjectName = name;
  item.SourceServerName = serverName;
  item.LastJournalExport = saved;
  item.SourceExportTime = 46000.5;
  item.Size = size;
  return item;
}

struct BriefcaseRVProxyTest : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TReportView view{"rvBriefcases"};
  TBriefcaseList list;
  std::unique_ptr<TBriefcaseRVProxy> adapter;

  void SetUp() override {
    SetMainHub(&hub);
    list.HookId = hidBriefcase;
    const TBriefcaseItem items[] = {
        Item(10, 7, 1, 0, "My Alpha Folder"),           // user 7's folder for server 1: names the group
        Item(11, 7, 1, 501, "lens", "alpha.example", 46100.25, 2048),
        Item(12, 7, 1, 502, "Atlas", "alpha.example"),
        Item(13, 7, 2, 601, "Delta", "Bravo Server"),  // no folder entry of user 7: the server's name
        Item(14, 8, 2, 0, "Someone's Bravo Folder"),   // another user's folder never names a group of user 7
        Item(15, 8, 1, 503, "Not Mine", "alpha.example"),
    };
    for (const TBriefcaseItem& item : items) list.Merge(item);
    adapter = std::make_unique<TBriefcaseRVProxy>(&view);
    adapter->SetUser(7);
    adapter->SetList(&list);
  }
  void TearDown() override {
    adapter.reset();
    SetMainHub(nullptr);
  }

  // Group captions and, under each, the project names in display order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    const TReportModel& m = adapter->Model();
    for (int g = 0; g < m.rowCount(); ++g) {
      const QModelIndex group = m.index(g, 0);
      out.push_back("[" + group.data().toString().toStdString() + "]");
      for (int r = 0; r < m.rowCount(group); ++r)
        out.push_back(adapter->FieldText(m.RecordAt(m.index(r, 0, group)), 2));
    }
    return out;
  }
};

TEST_F(BriefcaseRVProxyTest, ShowsTheUsersCopiesGroupedByServerWithTheirTexts) {
  EXPECT_EQ(Shown(), (std::vector<std::string>{"[Bravo Server]", "Delta", "[My Alpha Folder]", "Atlas", "lens"}))
      << "groups by caption, without regard to case; folder entries and other users' items never show";

  const TBriefcaseItem* lens = list.ItemById(11);
  const TBriefcaseItem* atlas = list.ItemById(12);
  EXPECT_EQ(adapter->FieldText(lens, 1), GuidToBytes(Server(1))) << "the group key is the GUID's 16 bytes";
  EXPECT_EQ(adapter->FieldText(lens, 3), FormatByteSize(2048));
  EXPECT_EQ(adapter->FieldText(lens, 4), FormatLocalDateTime("ddMMMyyyy hh:nn", 46100.25));
  EXPECT_EQ(adapter->FieldText(atlas, 4), "Never") << "changes never saved";
  EXPECT_EQ(adapter->FieldText(atlas, 5), FormatLocalDateTime("ddMMMyyyy hh:nn", 46000.5));

  // Columns: the icon, Project Name, Project Changes Saved, Exported from Server; Size hidden.
  const TReportModel& m = adapter->Model();
  std::vector<std::string> headers;
  for (int c = 0; c < m.columnCount(); ++c) headers.push_back(m.headerData(c, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(headers, (std::vector<std::string>{"", "Project Name", "Project Changes Saved", "Exported from Server"}));

  // The row picture.
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    adapter->DrawField(p, QRect(0, 0, 20, 20), lens, 0);
  }
  bool painted = false;
  for (int y = 0; y < 20 && !painted; ++y)
    for (int x = 0; x < 20 && !painted; ++x) painted = qAlpha(image.pixel(x, y)) != 0;
  EXPECT_TRUE(painted);
}

TEST_F(BriefcaseRVProxyTest, SortsNamesWithoutCaseAndChangesNewestFirst) {
  list.Merge(Item(16, 7, 1, 504, "beta", "alpha.example", 46200.0));
  TReportModel& m = adapter->Model();
  m.sort(1, Qt::AscendingOrder);  // Project Name
  EXPECT_EQ(Shown(), (std::vector<std::string>{"[Bravo Server]", "Delta", "[My Alpha Folder]", "Atlas", "beta", "lens"}));
  m.sort(2, Qt::AscendingOrder);  // Project Changes Saved: newest first, never saved last
  EXPECT_EQ(Shown(), (std::vector<std::string>{"[Bravo Server]", "Delta", "[My Alpha Folder]", "beta", "lens", "Atlas"}));
}

TEST_F(BriefcaseRVProxyTest, FollowsTheListsChanges) {
  // A copy of user 7 arrives; one of another user does not show.
  list.Merge(Item(20, 7, 2, 602, "Echo", "Bravo Server"));
  list.Merge(Item(21, 9, 2, 603, "Foxtrot", "Bravo Server"));
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"[Bravo Server]", "Delta", "Echo", "[My Alpha Folder]", "Atlas", "lens"}));

  // User 7's folder for server 2 arrives later, then the alpha folder is renamed: the captions and
  // the order of the groups follow.
  list.Merge(Item(22, 7, 2, 0, "Zulu Folder"));
  TBriefcaseItem renamed = Item(10, 7, 1, 0, "Aardvark Folder");
  list.Merge(renamed);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"[Aardvark Folder]", "Atlas", "lens", "[Zulu Folder]", "Delta", "Echo"}));

  const int32_t gone[] = {12};
  list.DeleteIds(gone);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"[Aardvark Folder]", "lens", "[Zulu Folder]", "Delta", "Echo"}));

  // Another user sees only their own copies.
  adapter->SetUser(9);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"[Bravo Server]", "Foxtrot"}));

  list.Clear();
  EXPECT_EQ(adapter->Model().rowCount(), 0);
}

}  // namespace
