/*
 * Checks which view the banner area picks and what it asks of its window while that view shows. A
 * fake port plays the window: it answers the area's questions from plain fields and keeps the last
 * mode, the live timers and a list of calls. The tests drive the area through its public methods
 * and then read the port, with no real window or clock, so a timer fires only when a test calls
 * TimerTick. Each fixture test enables the project commands first, because without them the mode
 * is the plain banner whatever else is set.
 */
#include "browser/chrome/BannerArea.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "TraceCapture.h"
#include "core/records/EnumBookmarks.h"

namespace {

// Records what the area asked of the window; bookmarks by (project, URL).
class BannerPortFake : public IBannerAreaPort {
 public:
  // Project 7 is open and 9 is the scrapbook; the tests use 5 for a project that is neither.
  int32_t open = 7, scrapbook = 9;
  std::optional<std::string> currentUrl;
  // Map entries keep their address when others are added, so the pointers from FindBookmark and
  // the references from Add stay valid throughout a test.
  std::map<std::pair<int32_t, std::string>, TEnumBookmark> bookmarks;
  // Holds the ids now running. Setting a timer twice leaves one entry, and comparing the whole set
  // also proves that no other timer runs.
  std::set<uintptr_t> timers;
  std::vector<std::string> calls;
  TBannerMode shown = TBannerMode::Banner;
  bool rotating = false;
  int graphsDrawn = 0;
  int32_t commentsBookmarkId = 0;
  std::string keywords;

  int32_t OpenProjectId() const override { return open; }
  int32_t ScrapbookProjectId() const override { return scrapbook; }
  TCommentsLookup FindBookmark(int32_t projectId, const std::string& url) override {
    // An unknown pair gives a null bookmark, not an error.
    auto it = bookmarks.find({projectId, url});
    return {it == bookmarks.end() ? nullptr : &it->second, false};
  }
  std::optional<std::string> CurrentBrowserUrl() const override { return currentUrl; }
  void ShowBannerArea(TBannerMode mode, bool, bool) override { shown = mode; }
  void DrawResearchStatus() override { ++graphsDrawn; }
  void SetBannerRotation(bool rotate) override { rotating = rotate; }
  void SetTimer(uintptr_t id, int) override { timers.insert(id); }
  void KillTimer(uintptr_t id) override { timers.erase(id); }
  void SavePendingComment() override { calls.push_back("SavePendingComment"); }
  void CommentsSetBookmark(int32_t, const TEnumBookmark& bookmark, bool) override {
    commentsBookmarkId = bookmark.Id;
    calls.push_back("SetBookmark");
  }
  void CommentsSetKeywords(const std::string& text) override { keywords = text; }
  void CommentsSetExpanded(bool expanded) override { calls.push_back(expanded ? "Expand" : "Collapse"); }
  void ShowSnippetPage(intptr_t snippet) override { calls.push_back(snippet ? "ShowSnippet" : "HideSnippet"); }

  // Adding the same project and URL again overwrites that record. The returned reference is the
  // stored record itself, so a test can change it later and the area's next lookup sees the
  // change.
  TEnumBookmark& Add(int32_t project, int32_t id, const std::string& url, uint8_t status = kBookmarked) {
    TEnumBookmark& b = bookmarks[{project, url}];
    b.Id = id;
    b.Url = url;
    b.Status = status;
    b.Keywords = "k1";
    b.AutoKeywords = "a1";
    return b;
  }
};

class BannerAreaTest : public testing::Test {
 protected:
  // Declared before the area, which is built on it and must be destroyed first.
  BannerPortFake port;
  TBannerArea area{port};

  // The address is set before the call, since the area is told only that the page changed and has
  // to ask the port for the URL.
  void Navigate(const std::string& url) {
    port.currentUrl = url;
    area.CurrentPageChanged();
  }
};

}  // namespace

// The first flag stands for the project commands; the others follow in order of precedence. Each
// row clears the highest flag still set, so the next one must win: with snippet and analyzer off,
// the search bar beats comments and graph.
TEST(BannerAreaMode, PrecedenceIsSnippetAnalyzerSearchCommentsGraphBanner) {
  struct Case {
    TBannerFlags flags;
    TBannerMode mode;
  };
  const Case cases[] = {
      {{true, true, true, true, true, true}, TBannerMode::Snippet},
      {{true, false, true, true, true, true}, TBannerMode::Analyzer},
      {{true, false, false, true, true, true}, TBannerMode::SearchBar},
      {{true, false, false, false, true, true}, TBannerMode::Comments},
      {{true, false, false, false, false, true}, TBannerMode::ResearchGraph},
      {{true, false, false, false, false, false}, TBannerMode::Banner},
      {{false, true, true, true, true, true}, TBannerMode::Banner},  // no project: always the banner
  };
  for (const Case& c : cases) EXPECT_EQ(BannerAreaMode(c.flags), c.mode) << static_cast<int>(c.mode);
}

TEST_F(BannerAreaTest, TimersRunOnlyInTheirModesAndBannersRotateOnlyInTheBannerMode) {
  area.SetProjectCommandsEnabled(true);
  EXPECT_TRUE(port.rotating);
  area.SetStatusGraphShown(true);
  EXPECT_EQ(port.shown, TBannerMode::ResearchGraph);
  EXPECT_EQ(port.timers, std::set<uintptr_t>{TBannerArea::kStatusTimer});
  EXPECT_EQ(port.graphsDrawn, 1) << "drawn at once";
  EXPECT_FALSE(port.rotating);
  area.ResearchStatsChanged();
  EXPECT_EQ(port.graphsDrawn, 2);

  // The graph stays switched on underneath. The analyzer outranks it, so the status timer gives
  // way to the hint timer, and the hint timer's tick uncovers the graph again.
  area.ShowKeywordAnalyzer();
  EXPECT_EQ(port.shown, TBannerMode::Analyzer);
  EXPECT_EQ(port.timers, std::set<uintptr_t>{TBannerArea::kHintTimer});
  area.ResearchStatsChanged();
  EXPECT_EQ(port.graphsDrawn, 2) << "no graph while the analyzer shows";
  area.TimerTick(TBannerArea::kHintTimer);
  EXPECT_EQ(port.shown, TBannerMode::ResearchGraph) << "the analyzer hides itself";

  // Hiding the control bar stops the timers and the rotation even though the graph is still
  // switched on.
  area.SetControlBarVisible(false);
  EXPECT_TRUE(port.timers.empty());
  EXPECT_FALSE(port.rotating);
  area.SetControlBarVisible(true);
  area.SetProjectCommandsEnabled(false);
  EXPECT_EQ(port.shown, TBannerMode::Banner);
  EXPECT_TRUE(port.timers.empty());
}

TEST_F(BannerAreaTest, CommentsFollowThePageUnlessABookmarkPinsThem) {
  port.Add(7, 1, "http://127.0.0.1/a");
  port.Add(7, 2, "http://127.0.0.1/pinned");
  area.SetProjectCommandsEnabled(true);
  Navigate("http://127.0.0.1/a");
  EXPECT_EQ(port.shown, TBannerMode::Comments);
  EXPECT_EQ(port.commentsBookmarkId, 1);
  // Add gives each bookmark the keywords "k1" and the automatic keywords "a1"; the area joins them
  // with a plus sign.
  EXPECT_EQ(port.keywords, "k1+a1");

  // Selecting a bookmark pins its URL, so the comments stay on bookmark 2 although the browser's
  // page is /a.
  area.BookmarkSelected(&port.bookmarks[{7, "http://127.0.0.1/pinned"}]);
  EXPECT_EQ(port.commentsBookmarkId, 2);
  EXPECT_EQ(port.calls.back(), "Expand");
  Navigate("http://127.0.0.1/a");
  EXPECT_EQ(area.CommentsUrl(), "http://127.0.0.1/pinned") << "the pin survives navigation";

  // The refresh drops the pin and looks up the browser's current page, which is /a with bookmark
  // 1.
  area.RefreshComments();  // 0x0822: the address box took the focus
  EXPECT_EQ(area.CommentsUrl(), "http://127.0.0.1/a");
  EXPECT_EQ(port.commentsBookmarkId, 1);
  EXPECT_TRUE(area.PinnedUrl().empty());
  area.RefreshComments();
  EXPECT_EQ(port.calls.back(), "SetBookmark") << "a second 0x0822 without a request does nothing";
}

TEST_F(BannerAreaTest, ASnippetHidesTheCommentsAndClearingItBringsThemBack) {
  port.Add(7, 1, "http://127.0.0.1/a");
  area.SetProjectCommandsEnabled(true);
  Navigate("http://127.0.0.1/a");
  // Any nonzero value selects a snippet and 0 clears it. The comments remain set below the
  // snippet, so no new navigation is needed to bring them back.
  area.SnippetSelected(42);
  EXPECT_EQ(port.shown, TBannerMode::Snippet);
  area.SnippetSelected(0);
  EXPECT_EQ(port.shown, TBannerMode::Comments);
}

TEST_F(BannerAreaTest, OnlyRealUnmarkedBookmarksOfKnownProjectsShowComments) {
  area.SetProjectCommandsEnabled(true);
  // The first record has the marked bit, the second lacks the bookmarked bit; either is enough to
  // keep the comments away.
  port.Add(7, 1, "http://127.0.0.1/marked", kBookmarked | kBookmarkMarked);
  port.Add(7, 2, "http://127.0.0.1/visited", 0);
  port.Add(5, 3, "http://127.0.0.1/elsewhere");
  port.Add(9, 4, "http://127.0.0.1/scrap");
  for (const char* url : {"http://127.0.0.1/marked", "http://127.0.0.1/visited"}) {
    Navigate(url);
    EXPECT_EQ(area.CommentsBookmark(), nullptr) << url;
    EXPECT_EQ(port.shown, TBannerMode::Banner) << url;
  }
  // The port does hold this bookmark under project 5, so the refusal comes from the area's check
  // of the project and not from a failed lookup.
  area.ShowCommentsFor("http://127.0.0.1/elsewhere", 5);
  EXPECT_EQ(area.CommentsBookmark(), nullptr) << "a project neither open nor the scrapbook";
  area.ShowCommentsFor("http://127.0.0.1/scrap", 9);
  EXPECT_EQ(port.commentsBookmarkId, 4) << "the scrapbook's own bookmarks";
}

TEST_F(BannerAreaTest, OnlyChangesOfTheShownBookmarkRedisplay) {
  TEnumBookmark& shown = port.Add(7, 1, "http://127.0.0.1/a");
  TEnumBookmark& other = port.Add(7, 2, "http://127.0.0.1/b");
  area.SetProjectCommandsEnabled(true);
  Navigate("http://127.0.0.1/a");
  // Navigation itself notes calls, so they are cleared to leave only what the changes cause.
  port.calls.clear();
  // Each of these three calls differs in one point from the one that counts: another bookmark, a
  // false first argument, or code 0x0600 in place of 0x0100.
  area.BookmarksChanged(true, 0x0100, &other);
  area.BookmarksChanged(false, 0x0100, &shown);
  area.BookmarksChanged(true, 0x0600, &shown);
  EXPECT_TRUE(port.calls.empty());
  // `shown` refers to the port's own record, so the bit is in place before the area is told. The
  // bookmark then no longer qualifies, and with nothing else set the mode falls back to the
  // banner.
  shown.Status |= kBookmarkMarked;
  area.BookmarksChanged(true, 0x0100, &shown);
  EXPECT_EQ(area.CommentsBookmark(), nullptr);
  EXPECT_EQ(port.shown, TBannerMode::Banner);
}

TEST_F(BannerAreaTest, NewPagesAndShownCommentsAreTraced) {
  port.Add(7, 12, "http://127.0.0.1/t").Comments.push_back({1, "note", 0, 0, 0});
  area.SetProjectCommandsEnabled(true);
  // Capturing starts before the navigation, as both lines are written while the page change is
  // handled.
  TTraceCapture trace;
  Navigate("http://127.0.0.1/t");
  const std::string all = trace.Text();
  EXPECT_NE(all.find("New bookmark url=\"http://127.0.0.1/t\""), std::string::npos) << all;
  // The search text ends with a space after the comment, so further fields may follow on the
  // traced line without failing the test.
  EXPECT_NE(all.find("Displaying bookmark comment id=12 url=\"http://127.0.0.1/t\" comment=\"note\" "),
            std::string::npos)
      << all;
}
