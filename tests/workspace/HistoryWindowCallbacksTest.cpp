// How the history window groups, orders and filters its Contents and Trail
// trees, as tables: the callbacks the adapters call, over the project's
// live category list and records made here.
#include "HistoryWindowFixture.h"
#include "core/TextUtils.h"
#include "core/records/EnumSnippets.h"
#include "workspace/ItemTips.h"
#include "workspace/UrlTVProxy.h"

namespace historywindow {
namespace {

// Checks the decisions behind the history window's two trees by calling the form's callbacks
// directly with handmade records and comparing what they write to their output arguments. The
// view, sort and rating modes and the user filters are held by the adapters, not passed in, so a
// test sets them there before the call. Output variables mostly start with values that differ from
// the expected ones, so a callback that writes nothing is noticed. The last test runs the same
// callbacks through the shown window and its real trees.
class HistoryWindowCallbacks : public THistoryWindowLive {
 protected:
  // The record is bookmarked by default, so the Contents filter refuses it only after a test
  // changes its status or filters by user. Creation time comes before description in the
  // arguments.
  static TEnumBookmark Bookmark(int32_t id, const std::string& url, int32_t category = 0, double created = 0,
                                const std::string& description = "b", int32_t creator = 0) {
    TEnumBookmark bm;
    bm.Id = id;
    bm.Url = url;
    bm.Status = kBookmarked;
    bm.CategoryId = category;
    bm.CreatedTime = created;
    bm.Description = description;
    bm.CreatorId = creator;
    return bm;
  }
  static TEnumUrl Entry(const std::string& url, double time = 0, const std::string& title = {}, uint16_t user = 0) {
    TEnumUrl e;
    e.Url = url;
    e.Time = time;
    e.Title = title;
    e.UserId = user;
    return e;
  }
};

TEST_F(HistoryWindowCallbacks, ContentsFoldersByViewMode) {
  // The result is used without a null check, so the fixture must already have made this bookmark
  // and its copy must have arrived in Lists.
  const int32_t lasers = Lists->Bookmarks.FindById(laserId)->CategoryId;
  // The project may or may not have categories 0 and 1, so the expected rows adapt: the category's
  // name and id if it exists, otherwise "Unknown" and -1. The weight is 1 in both cases.
  const TProjectCategoryRec* zero = Lists->Categories.FindById(0);
  const TProjectCategoryRec* one = Lists->Categories.FindById(1);
  const double created = 46000.25;
  int32_t weekKey = 0;
  std::string weekCaption;
  // The expected week comes from the shared helper, so the date row checks that the window agrees
  // with it, not how a week is worded.
  WeekFolderName(created, weekKey, weekCaption);
  struct Case {
    int32_t Mode;
    TEnumBookmark Item;
    std::string Caption;
    int32_t Key, Weight;
  } cases[] = {
      {vmByCategory, Bookmark(1, "http://a/", lasers), "Lasers", lasers, 0},
      {vmByCategory, Bookmark(1, "http://a/", 999), "Unknown", -1, 0},
      {vmByCategory, Bookmark(1, "http://a/", 0), zero ? zero->Name : "Unknown", zero ? 0 : -1, 1},
      {vmByCategory, Bookmark(1, "http://a/", 1), one ? one->Name : "Unknown", one ? 1 : -1, 1},
      {vmBySite, Bookmark(1, "http://www.example.com/page"), "example.com", -2031917351, 0},
      {vmBySite, Bookmark(1, "http://WWW.Example.com/"), "Example.com", StrHash("WWW.Example.com"), 0},
      {vmBySite, Bookmark(1, "http://example.com/"), "example.com", StrHash("example.com"), 0},
      {vmBySite, Bookmark(1, "http://wwwx.org/"), "wwwx.org", StrHash("wwwx.org"), 0},
      {vmBySite, Bookmark(1, ""), "Unknown", StrHash("Unknown"), 0},
      {vmByDate, Bookmark(1, "http://a/", 0, created), weekCaption, weekKey, 0},
      {vmByVisit, Bookmark(1, "http://a/"), "Unknown", 0, 0},
      {7, Bookmark(1, "http://a/"), "Unknown", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " " << c.Item.Url << " category " << c.Item.CategoryId);
    Form->ContentsTree()->SetViewMode(c.Mode);
    // The caption and key start with values no row expects, so the callback must overwrite both
    // even when the answer is "Unknown".
    std::string caption = "stale";
    int32_t weight = 0, key = 12345;
    Form->ContentsGroupCaption(&c.Item, caption, weight, key);
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(key, c.Key);
    EXPECT_EQ(weight, c.Weight);
  }
  // A resource goes by its own source (its file name here) and a snippet by its page.
  Form->ContentsTree()->SetViewMode(vmBySite);
  TEnumSnippet snippet;
  snippet.SourceUrl = "http://www.quotes.net/q";
  std::string caption;
  int32_t weight = 0, key = 0;
  Form->ContentsGroupCaption(&snippet, caption, weight, key);
  EXPECT_EQ(caption, "quotes.net");
  EXPECT_EQ(key, StrHash("www.quotes.net"));
}

TEST_F(HistoryWindowCallbacks, TrailFoldersByViewMode) {
  const double visited = 46001.5;
  int32_t weekKey = 0;
  std::string weekCaption;
  WeekFolderName(visited, weekKey, weekCaption);
  // Modes without a trail folder must clear the caption to "", where the Contents callback answers
  // "Unknown". An entry without a URL is still "Unknown" by site.
  struct Case {
    int32_t Mode;
    std::string Url;
    std::string Caption;
  } cases[] = {
      {vmBySite, "http://www.Site.org/p", "Site.org"},
      {vmBySite, "http://127.0.0.1/lasers", "127.0.0.1"},
      {vmBySite, "", "Unknown"},
      {vmByDate, "http://a/", weekCaption},
      {vmByCategory, "http://a/", ""},
      {vmByVisit, "http://a/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " " << c.Url);
    Form->TrailTree()->SetViewMode(c.Mode);
    std::string caption = "stale";
    int32_t key = 0;
    Form->TrailGroupCaption(Entry(c.Url, visited), caption, key);
    EXPECT_EQ(caption, c.Caption);
    // The key is compared in date mode alone; the other rows settle just the caption.
    if (c.Mode == vmByDate) EXPECT_EQ(key, weekKey);
  }
}

TEST_F(HistoryWindowCallbacks, ContentsOrderBySortMode) {
  // Date mode compares creation time, then description, then id; name mode compares description,
  // then id. In the rating row the first bookmark is older and its name comes earlier, so the
  // expected 1 can come only from id 5 against 4. The popularity row has equal ids and gives 0
  // although dates and names differ.
  struct Case {
    int32_t Sort;
    TEnumBookmark A, B;
    int32_t Result;
  } cases[] = {
      {smDate, Bookmark(1, "u", 0, 10.0, "z"), Bookmark(2, "u", 0, 11.0, "a"), -1},
      {smDate, Bookmark(1, "u", 0, 12.0, "a"), Bookmark(2, "u", 0, 11.0, "z"), 1},
      {smDate, Bookmark(1, "u", 0, 10.0, "b"), Bookmark(2, "u", 0, 10.0, "a"), 1},
      {smDate, Bookmark(1, "u", 0, 10.0, "B"), Bookmark(2, "u", 0, 10.0, "a"), -1},  // letter case counts
      {smDate, Bookmark(3, "u", 0, 10.0, "a"), Bookmark(2, "u", 0, 10.0, "a"), 1},   // the ids decide
      {smName, Bookmark(1, "u", 0, 99.0, "b"), Bookmark(2, "u", 0, 1.0, "a"), 1},
      {smName, Bookmark(1, "u", 0, 99.0, "a"), Bookmark(2, "u", 0, 1.0, "a"), -1},
      {smRating, Bookmark(5, "u", 0, 1.0, "a"), Bookmark(4, "u", 0, 2.0, "b"), 1},
      {smPopularity, Bookmark(4, "u", 0, 1.0, "b"), Bookmark(4, "u", 0, 2.0, "a"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sort " << c.Sort << " " << c.A.Description << "/" << c.B.Description);
    Form->ContentsTree()->SetSortMode(c.Sort);
    // No row expects 99, so a callback that leaves the result alone fails even where 0 is right.
    int32_t result = 99;
    Form->ContentsCompare(&c.A, &c.B, result);
    EXPECT_EQ(result, c.Result);
  }
}

TEST_F(HistoryWindowCallbacks, TrailOrderBySortMode) {
  // Time and title would both put rated first. The expected 1 can therefore come only from the
  // measures, 9 against 4.
  TEnumUrl rated = Entry("u", 1, "x"), other = Entry("u", 2, "y");
  rated.Measures[2] = 9;
  other.Measures[2] = 4;
  // Unlike the Contents order, ties here are not broken further: equal times, or titles differing
  // just in letter case, give 0. "abc" before "ABD" also rules out comparing character codes,
  // which would put the capitals first.
  struct Case {
    int32_t Sort;
    TEnumUrl A, B;
    int32_t Result;
  } cases[] = {
      {smDate, Entry("u", 1.0), Entry("u", 2.0), -1},
      {smDate, Entry("u", 2.0), Entry("u", 2.0), 0},
      {smName, Entry("u", 0, "abc"), Entry("u", 0, "ABD"), -1},  // letter case ignored
      {smName, Entry("u", 0, "ABC"), Entry("u", 0, "abc"), 0},
      {smRating, rated, other, 1},  // the measure of rating mode 2, lower first
      {smPopularity, Entry("u", 1.0), Entry("u", 2.0), 0},
  };
  // The rating mode picks which element of Measures is compared. It is set once and holds for all
  // the rows.
  Form->TrailTree()->SetRatingMode(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sort " << c.Sort);
    Form->TrailTree()->SetSortMode(c.Sort);
    int32_t result = 99;
    Form->TrailCompare(c.A, c.B, result);
    EXPECT_EQ(result, c.Result);
  }
}

TEST_F(HistoryWindowCallbacks, ContentsFilterByKindStateAndCreator) {
  TEnumBookmark live = Bookmark(1, "u", 0, 0, "b", 5), deleted = live, page = live, otherUser = live;
  // The mark is added to the bookmarked bit, not put in its place, so the refusal can come only
  // from the mark.
  deleted.Status |= kBookmarkMarked;
  page.Status = 0;  // a visited page, never bookmarked
  otherUser.CreatorId = 6;
  TEnumSnippet snippet, deletedSnippet;
  snippet.CreatorId = deletedSnippet.CreatorId = 5;
  deletedSnippet.Flags = sfDeletedPending;
  TEnumResource resource, hidden, deletedResource;
  resource.CreatorId = hidden.CreatorId = deletedResource.CreatorId = 5;
  // This resource and the next carry one bit each, which shows that either is enough to hide a
  // resource.
  hidden.Flags = 0x80;
  deletedResource.Flags = 0x02;
  // The records hold the addresses of the locals above, so those must be declared first and stay
  // alive through the loops. The last row passes an empty record, which must be refused with the
  // user filter on or off.
  struct Case {
    const char* Name;
    TProxyRecord Record;
    bool Listed, ListedForUser5;
  } cases[] = {
      {"bookmark", &live, true, true},
      {"deleted bookmark", &deleted, false, false},
      {"unbookmarked page", &page, false, false},
      {"another user's bookmark", &otherUser, true, false},
      {"snippet", &snippet, true, true},
      {"deleted snippet", &deletedSnippet, false, false},
      {"resource", &resource, true, true},
      {"resource with 0x80", &hidden, false, false},
      {"deleted resource", &deletedResource, false, false},
      {"a navigation entry", TProxyRecord(), false, false},
  };
  for (bool filtered : {false, true}) {
    // The names are set in both passes. The first pass has the switch off and still lists user 6's
    // bookmark, so names alone must filter nothing.
    Form->ContentsView()->SetUserFilter({"5"});
    Form->ContentsView()->SetUserFilterOn(filtered);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << (filtered ? ", user 5 only" : ""));
      bool accept = true;
      Form->ContentsFilter(c.Record, accept);
      EXPECT_EQ(accept, filtered ? c.ListedForUser5 : c.Listed);
    }
  }
}

TEST_F(HistoryWindowCallbacks, TrailFilterByVisitor) {
  // User 0 is treated like any other id: with the filter on and 0 not named, the entry is hidden.
  struct Case {
    bool FilterOn;
    uint16_t User;
    bool Listed;
  } cases[] = {{false, 6, true}, {true, 5, true}, {true, 6, false}, {true, 0, false}};
  Form->TrailView()->SetUserFilter({"5", "9"});
  for (const Case& c : cases) {
    Form->TrailView()->SetUserFilterOn(c.FilterOn);
    // Starting from the opposite answer makes the callback write accept in both directions,
    // whether it lists the entry or hides it.
    bool accept = !c.Listed;
    Form->TrailFilter(Entry("u", 0, "", c.User), accept);
    EXPECT_EQ(accept, c.Listed) << c.FilterOn << " " << c.User;
  }
}

// The window's callbacks at work in the real trees: the Contents by site
// and the trail filtered to one visitor.
TEST_F(HistoryWindowCallbacks, TreesFollowTheCallbacks) {
  Show(*Form);
  // The records arrive through the server, so the test waits for all four contents items and three
  // trail entries before it changes any view.
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4 && Form->TrailTree()->GetCount() == 3; }));
  ClickTab(*Form, 0);
  Form->SetHistoryView(vmBySite, 0);
  QStringList folders;
  for (int i = 0; i < Form->tvBookmarks->topLevelItemCount(); ++i) folders << Form->tvBookmarks->topLevelItem(i)->text(0);
  // Sorting takes the tree's own folder order out of the check. Capitals sort before small
  // letters, hence "Unknown" ahead of "localhost".
  folders.sort();
  EXPECT_EQ(folders.join(","), "127.0.0.1,Unknown,localhost");  // the resource has no site
  ClickTab(*Form, 2);
  Form->TrailView()->SetUserFilter({std::to_string(a.UserId)});
  Form->TrailView()->SetUserFilterOn(true);
  EXPECT_TRUE(Pump([&] { return Form->TrailTree()->GetCount() == 0; }));  // bob visited, not admin
  // The filter is still on, so changing the names alone must bring the three entries back.
  Form->TrailView()->SetUserFilter({std::to_string(b.UserId)});
  EXPECT_TRUE(Pump([&] { return Form->TrailTree()->GetCount() == 3; }));
}

}  // namespace
}  // namespace historywindow
