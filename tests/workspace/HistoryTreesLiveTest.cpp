// The history trees of client A on the live replicas of a project while
// client B (another user) spends an afternoon in it: the server in this
// process on a free loopback port, both clients over loopback. B visits
// pages, bookmarks two of them in two categories, keeps a snippet, makes a
// tour of the bookmarks, renames a category, marks a bookmark deleted,
// moves a tour entry and deletes the snippet; A's trees follow each step
// without a reload.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HistoryLiveServer.h"
#include "HistoryTreeDump.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "workspace/BookmarkTVProxy.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemTreeProxies.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"

namespace {

using historytest::DumpTree;
using testsupport::Pump;
using testsupport::TLiveClient;

class HistoryTreesLive : public historylive::THistoryLiveServer {};

TEST_F(HistoryTreesLive, TreesFollowAnotherUsersAfternoon) {
  TLiveClient a, b;
  const int32_t project = AdminAndGuest(a, b, "Research",
                                        {pcProjectAccess, pcProjectProperties, pcBookmarks, pcSnippets});
  ASSERT_GT(project, 0);

  // A follows the project's lists as its windows would.
  historylive::TProjectReplicas replicas(a, project);
  TEnumURLS2& urls = replicas.Urls;
  TEnumBookmarks2& bookmarks = replicas.Bookmarks;
  TEnumSnippets2& snippets = replicas.Snippets;
  TProjectCategories2& categories = replicas.Categories;
  TEnumTours2& tours = replicas.Tours;
  ASSERT_TRUE(Pump([&] { return replicas.Complete(); }));

  auto byCategory = [&](int32_t id, std::string& name, int32_t& key) {
    name = categories.NameOf(id);
    key = id;
  };
  QTreeWidget bookmarkView, urlView, contentsView, tourView, explorer;
  TBookmarkTVProxy bookmarkTree(&bookmarkView, nullptr);
  // The window shows real bookmarks only (a visit adds unbookmarked links
  // too), and with its user filter on only those of the users it names.
  bookmarkTree.OnFilter = [&bookmarkTree](const TEnumBookmark& bm, bool& accept) {
    const std::vector<std::string>& users = bookmarkTree.GetUserFilter();
    accept = (bm.Status & kBookmarked) != 0 &&
             (!bookmarkTree.GetUserFilterOn() ||
              std::find(users.begin(), users.end(), std::to_string(bm.CreatorId)) != users.end());
  };
  bookmarkTree.OnGetFolder = [&](const TEnumBookmark& bm, std::string& name, int32_t&, int32_t& key) {
    byCategory(bm.CategoryId, name, key);
  };
  bookmarkTree.SetBookmarks(&bookmarks, &categories);
  TUrlTVProxy urlTree(&urlView, nullptr);
  urlTree.SetViewMode(vmBySite);
  urlTree.OnCompare = [](const TEnumUrl& existing, const TEnumUrl& placed, int32_t& result) {
    result = CompareTimes(existing.Time, placed.Time);
  };
  urlTree.SetOnGetFolder([](const TEnumUrl& e, std::string& name, int32_t&) {
    name = QUrl(QString::fromStdString(e.Url)).host().toStdString();
  });
  urlTree.SetUrls(&urls);
  auto* snippetRoot = new QTreeWidgetItem(QStringList{"Snippets"});
  explorer.addTopLevelItem(snippetRoot);
  TSnippetTVProxy snippetTree(&explorer, snippetRoot);
  snippetTree.SetOnGetFolder([&](const TEnumSnippet& s, std::string& name, int32_t& key) { byCategory(s.CategoryId, name, key); });
  snippetTree.SetSnippets(&snippets, &categories);
  TItemsTVProxy contents(&contentsView, nullptr);
  // The window hides unbookmarked links and snippets marked deleted.
  contents.OnFilter = [](const TProxyRecord& r, bool& accept) {
    if (const TEnumBookmark* bm = r.Bookmark()) accept = (bm->Status & kBookmarked) != 0;
    if (const TEnumSnippet* s = r.Snippet()) accept = (s->Flags & 0x80) == 0;
  };
  contents.OnGetFolder = [&](const TProxyRecord& r, std::string& name, int32_t&, int32_t& key) {
    if (const TEnumBookmark* bm = r.Bookmark()) byCategory(bm->CategoryId, name, key);
    if (const TEnumSnippet* s = r.Snippet()) byCategory(s->CategoryId, name, key);
  };
  contents.OnCompare = [](const TProxyRecord& existing, const TProxyRecord& placed, int32_t& result) {
    auto caption = [](const TProxyRecord& r) { return r.Bookmark() ? r.Bookmark()->Description : r.Snippet()->Caption; };
    result = caption(existing).compare(caption(placed));
  };
  contents.SetData(&bookmarks, &snippets, &categories, nullptr);
  TToursTVProxy tourTree(&tourView, nullptr);
  tourTree.SetTours(&tours);
  EXPECT_EQ(bookmarkTree.GetSourceKey(), project);
  EXPECT_EQ(contents.GetSourceKey(), project);

  // B visits three pages on two sites.
  historylive::TResearcher researcher{b, project};
  ASSERT_TRUE(researcher.VisitsThreePages());
  ASSERT_TRUE(Pump([&] { return urlTree.GetCount() == 3; })) << urlTree.GetCount();
  EXPECT_EQ(DumpTree(urlView),
            "127.0.0.1 [0] key=0\n"
            "  Lasers [8]\n"
            "  Pulsed lasers [8]\n"
            "localhost [0] key=0\n"
            "  Optics [8]\n");

  // B bookmarks two pages, in "Lasers" and "Optics".
  ASSERT_TRUE(researcher.BookmarksTwoPages());
  ASSERT_TRUE(Pump([&] { return bookmarkTree.GetCount() == 2 && categories.Count() >= 4; }))
      << bookmarkTree.GetCount() << " " << categories.Count() << "\n" << DumpTree(bookmarkView);
  ASSERT_TRUE(Pump([&] { return DumpTree(bookmarkView).find("Optics [0]") != std::string::npos; }))
      << DumpTree(bookmarkView);
  EXPECT_EQ(DumpTree(bookmarkView),
            "Lasers [0] key=2\n"
            "  Laser patents [8]\n"
            "Optics [0] key=3\n"
            "  Optics overview [8]\n");
  EXPECT_TRUE(bookmarkTree.HasUser(b.UserId));
  const int32_t laserId = replicas.BookmarkId("Laser patents"), opticsId = replicas.BookmarkId("Optics overview");
  ASSERT_TRUE(laserId && opticsId);

  // B keeps a snippet in "Optics".
  ASSERT_TRUE(researcher.KeepsASnippet());
  ASSERT_TRUE(Pump([&] { return contents.GetCount() == 3; })) << contents.GetCount();
  EXPECT_EQ(DumpTree(explorer), "Snippets [0] key=0\n  Optics [0] key=3\n    Quote [36]\n");
  EXPECT_EQ(DumpTree(contentsView),
            "Lasers [0] key=2\n"
            "  Laser patents [49]\n"
            "Optics [0] key=3\n"
            "  Optics overview [49]\n"
            "  Quote [36]\n");

  // B makes the tour "Patents" of both bookmarks.
  ASSERT_TRUE(researcher.MakesATour(laserId, opticsId));
  ASSERT_TRUE(Pump([&] { return tourTree.GetCount() == 2; })) << tourTree.GetCount();
  EXPECT_EQ(DumpTree(tourView), "Tour : Patents [0] key=1\n  Laser patents [8]\n  Optics overview [8]\n");

  // B renames "Optics" to "Photonics": the folders follow without a rebuild.
  ASSERT_TRUE(researcher.RenamesCategory(3, "Photonics"));
  ASSERT_TRUE(Pump([&] { return bookmarkView.topLevelItemCount() == 2 && bookmarkView.topLevelItem(1)->text(0) == "Photonics"; }))
      << DumpTree(bookmarkView);
  EXPECT_EQ(DumpTree(contentsView),
            "Lasers [0] key=2\n"
            "  Laser patents [49]\n"
            "Photonics [0] key=3\n"
            "  Optics overview [49]\n"
            "  Quote [36]\n");
  EXPECT_EQ(DumpTree(explorer), "Snippets [0] key=0\n  Photonics [0] key=3\n    Quote [36]\n");

  // B marks the optics bookmark deleted: its state picture shows.
  ASSERT_TRUE(researcher.MarksBookmarkDeleted(opticsId));
  ASSERT_TRUE(Pump([&] { return DumpTree(bookmarkView).find("Optics overview [8/24]") != std::string::npos; }))
      << DumpTree(bookmarkView);

  // B moves the tour's second entry to the front: the same node, moved.
  const int32_t tourId = tours.Count() ? tours.GetItem(0)->Id : 0;
  QTreeWidgetItem* second = tourView.topLevelItem(0)->child(1);
  ASSERT_TRUE(researcher.MovesSecondEntryFirst(tourId));
  ASSERT_TRUE(Pump([&] { return tourView.topLevelItem(0)->child(0) == second; })) << DumpTree(tourView);
  EXPECT_EQ(DumpTree(tourView), "Tour : Patents [0] key=1\n  Optics overview [8]\n  Laser patents [8]\n");

  // B deletes the snippet (a user who is not an administrator marks it):
  // its node goes, and in the snippet tree its emptied folder too.
  const int32_t snippetId = snippets.Count() ? snippets.GetItem(0)->Id : 0;
  ASSERT_TRUE(researcher.DeletesSnippet(snippetId));
  ASSERT_TRUE(Pump([&] { return contents.GetCount() == 2; }, 8000)) << DumpTree(contentsView);
  EXPECT_EQ(DumpTree(explorer), "Snippets [0] key=0\n");
  EXPECT_EQ(DumpTree(contentsView),
            "Lasers [0] key=2\n"
            "  Laser patents [49]\n"
            "Photonics [0] key=3\n"
            "  Optics overview [49]\n");  // the contents tree draws no state pictures

  // B's items count among the users A's window can filter by; A's user
  // filter hides them and shows them again.
  EXPECT_TRUE(contents.HasUser(b.UserId));
  bookmarkTree.SetUserFilterOn(true);
  bookmarkTree.SetUserFilter({std::to_string(a.UserId)});
  EXPECT_EQ(DumpTree(bookmarkView), "");
  EXPECT_TRUE(bookmarkTree.HasUser(b.UserId)) << "a hidden user still counts";
  bookmarkTree.SetUserFilter({std::to_string(b.UserId)});
  EXPECT_EQ(bookmarkTree.GetCount(), 2);

  tourTree.SetTours(nullptr);
  contents.SetData(nullptr, nullptr, nullptr, nullptr);
  snippetTree.SetSnippets(nullptr, nullptr);
  urlTree.SetUrls(nullptr);
  bookmarkTree.SetBookmarks(nullptr, nullptr);
}

}  // namespace
