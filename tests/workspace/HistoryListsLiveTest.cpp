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

#include "HistoryLiveServer.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/UrlVLBProxy.h"

namespace {

using historylive::PackedIds;
using testsupport::Pump;
using testsupport::TLiveClient;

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

class HistoryListsLive : public historylive::THistoryLiveServer {};

TEST_F(HistoryListsLive, ListsFollowAnotherUsersAfternoon) {
  TLiveClient a, b;
  const int32_t project = AdminAndGuest(a, b, "Patents", {pcProjectAccess, pcBookmarks});
  ASSERT_GT(project, 0);

  // A follows the project as its history window would.
  historylive::TProjectReplicas replicas(a, project);
  TEnumURLS2& urls = replicas.Urls;
  TEnumBookmarks2& bookmarks = replicas.Bookmarks;
  ASSERT_TRUE(Pump([&] { return replicas.Complete(); }));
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
  b.Api.BookmarkDeletePend(project, PackedIds({opticsId}), 1);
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
  a.Api.BookmarkDeletePend(project, PackedIds({opticsId}), 2);
  ASSERT_TRUE(a.Sync());
  ASSERT_TRUE(Pump([&] { return bookmarkList.GetCount() == 1; }));
  EXPECT_EQ(ListCaptions(bookmarkView), std::vector<std::string>{"Laser patents"});

  urlList.SetUrls(static_cast<const TEnumURLs*>(nullptr));
  bookmarkList.SetBookmarks(static_cast<const TEnumBookmarks*>(nullptr));
}

}  // namespace
