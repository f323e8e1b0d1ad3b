// The two history lists of client A on the live replicas of a project,
// while client B (another user) browses and bookmarks in it: the server in
// this process on a free loopback port, both clients over loopback. A's
// lists follow every step without a reload, and A's user filter hides and
// shows B's items.
#include <gtest/gtest.h>

#include <QListView>
#include <memory>
#include <string>
#include <vector>

#include "core/OCmdLine.h"
#include "core/records/Permissions.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/UrlVLBProxy.h"

namespace {

using testsupport::Pump;
using testsupport::TLiveClient;

std::string PackedListIds(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF));
  return out;
}

std::vector<std::string> ListCaptions(const QListView& view) {
  std::vector<std::string> out;
  for (int row = 0; view.model() && row < view.model()->rowCount(); ++row)
    out.push_back(view.model()->index(row, 0).data().toString().toStdString());
  return out;
}

std::vector<int> ListOverlays(const QListView& view) {
  std::vector<int> out;
  for (int row = 0; view.model() && row < view.model()->rowCount(); ++row)
    out.push_back(view.model()->index(row, 0).data(THistoryListModel::StateImageRole).toInt());
  return out;
}

class HistoryListsLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testsupport::NewTempFolder("history-lists-live");
    ASSERT_TRUE(!folder.empty() && testsupport::UseDataFolder(folder));
    fPort = testsupport::ListenOnFreeLoopbackPort();
    fServer = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*fServer)) << LastErr().Text;
  }
  static void TearDownTestSuite() {
    delete fServer;
    fServer = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(fPort); }

  static TBrowserServer* fServer;
  static int fPort;
};

TBrowserServer* HistoryListsLive::fServer = nullptr;
int HistoryListsLive::fPort = 0;

TEST_F(HistoryListsLive, ListsFollowAnotherUsersAfternoon) {
  TLiveClient a;
  ASSERT_TRUE(a.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
  const int32_t project = a.NewProject("Patents");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(a.NewAccount("bob", "bobpw"));
  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "bob", "bobpw"));
  for (uint8_t category : {uint8_t{pcProjectAccess}, uint8_t{pcBookmarks}})
    ASSERT_TRUE(a.Grant(b.UserId, project, category, prAll));

  // A follows the project as its history window would.
  a.Api.User.Id = a.UserId;
  SetMainHub(&a.Hub());
  a.Api.Users.SetActive(true);
  TEnumURLS2 urls(a.Api.ReplicaContext());
  urls.HookId = hidURLs;
  urls.SetProject(project, {});
  TEnumBookmarks2 bookmarks(a.Api.ReplicaContext());
  bookmarks.HookId = hidBookmarks;
  bookmarks.SetProject(project, {});
  ASSERT_TRUE(Pump([&] { return urls.IsComplete() && bookmarks.IsComplete(); }));
  QListView urlView, bookmarkView;
  TUrlVLBProxy urlList(&urlView);
  urlList.SetUsers(&a.Api.Users);
  urlList.SetUrls(&urls);
  TBookmarkVLBProxy bookmarkList(&bookmarkView);
  // The window lists real bookmarks only (a visit adds unbookmarked links too).
  bookmarkList.OnFilter = [](const TEnumBookmark& bm, bool& accept) { accept = (bm.Status & kBookmarked) != 0; };
  bookmarkList.SetBookmarks(&bookmarks);
  EXPECT_EQ(urlList.GetSourceKey(), project);
  EXPECT_EQ(bookmarkList.GetSourceKey(), project);
  EXPECT_EQ(urlList.GetCount(), 0);

  // B visits three pages on two sites.
  b.Api.OpenProject(project, 0x02);
  TEnumURLs visited;
  const struct {
    const char* Url;
    const char* Title;
    double Time;
  } pages[] = {{"http://127.0.0.1/lasers", "Lasers", 46000.1},
               {"http://127.0.0.1/lasers/pulsed", "Pulsed lasers", 46000.2},
               {"http://localhost/optics", "Optics", 46000.3}};
  for (const auto& page : pages) {
    TEnumUrl* entry = visited.AddNew();
    entry->Url = page.Url;
    entry->Title = page.Title;
    entry->Time = page.Time;
    entry->Seconds = 5;
  }
  b.Api.AddUrls(project, testsupport::ListText(visited));
  ASSERT_TRUE(b.Sync());
  ASSERT_TRUE(Pump([&] { return urlList.GetCount() == 3; })) << urlList.GetCount();
  EXPECT_EQ(ListCaptions(urlView), (std::vector<std::string>{"Lasers", "Pulsed lasers", "Optics"}));
  EXPECT_TRUE(urlList.HasUser(b.UserId));
  EXPECT_TRUE(urlView.model()->index(1, 0).data(THistoryListModel::SameSiteRole).toBool());
  EXPECT_FALSE(urlView.model()->index(2, 0).data(THistoryListModel::SameSiteRole).toBool());

  // B bookmarks two pages.
  std::vector<TEnumBookmark> marks(2);
  marks[0].Url = "http://127.0.0.1/lasers";
  marks[0].Description = "Laser patents";
  marks[0].Status = kBookmarked;
  marks[0].CategoryId = 1;
  marks[1].Url = "http://localhost/optics";
  marks[1].Description = "Optics overview";
  marks[1].Status = kBookmarked;
  marks[1].CategoryId = 1;
  ASSERT_TRUE(b.AddBookmarks(project, marks));
  ASSERT_TRUE(Pump([&] { return bookmarkList.GetCount() == 2; })) << bookmarkList.GetCount();
  bookmarkList.SetSortMode(smName);
  EXPECT_EQ(ListCaptions(bookmarkView), (std::vector<std::string>{"Laser patents", "Optics overview"}));
  EXPECT_TRUE(bookmarkList.HasUser(b.UserId));

  // A selects the second, B marks it deleted: the row stays, selected, with
  // the deleted overlay.
  const TEnumBookmark* optics = bookmarks.Items().back().get();
  for (const auto& bm : bookmarks.Items())
    if (bm->Description == "Optics overview") optics = bm.get();
  const int32_t opticsId = optics->Id;
  bookmarkList.SetSelection({opticsId, 0, optics->LastModified});
  EXPECT_EQ(bookmarkList.SelectedIndex(), 1);
  b.Api.BookmarkDeletePend(project, PackedListIds({opticsId}), 1);
  ASSERT_TRUE(b.Sync());
  ASSERT_TRUE(Pump([&] { return ListOverlays(bookmarkView) == std::vector<int>{-1, 24}; }))
      << ListOverlays(bookmarkView)[0];
  EXPECT_EQ(bookmarkList.SelectedIndex(), 1);

  // A's user filter: the administrator alone hides all of B's items; B shows them again.
  urlList.SetUserFilter({std::to_string(a.UserId)});
  urlList.SetUserFilterOn(true);
  bookmarkList.AssignSettings(&urlList);
  EXPECT_EQ(urlList.GetCount(), 0);
  EXPECT_EQ(bookmarkList.GetCount(), 0);
  EXPECT_TRUE(urlList.HasUser(b.UserId)) << "hidden users still count";
  urlList.SetUserFilter({std::to_string(b.UserId)});
  bookmarkList.SetUserFilter({std::to_string(b.UserId)});
  EXPECT_EQ(urlList.GetCount(), 3);
  EXPECT_EQ(bookmarkList.GetCount(), 2);

  // The administrator removes it for good: the row goes.
  a.Api.BookmarkDeletePend(project, PackedListIds({opticsId}), 2);
  ASSERT_TRUE(a.Sync());
  ASSERT_TRUE(Pump([&] { return bookmarkList.GetCount() == 1; }));
  EXPECT_EQ(ListCaptions(bookmarkView), std::vector<std::string>{"Laser patents"});

  urlList.SetUrls(static_cast<const TEnumURLs*>(nullptr));
  bookmarkList.SetBookmarks(static_cast<const TEnumBookmarks*>(nullptr));
  urls.SetProject(0, {});
  bookmarks.SetProject(0, {});
  SetMainHub(nullptr);
}

}  // namespace
