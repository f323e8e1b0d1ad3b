// The view frame as its pages' services: page analysis on its own indexer,
// what bookmarking reads of the current tab's frames, the security manager
// and namespaces over the engine, the open tabs kept and reopened, and a
// drag hovering over the tab strip. Real tabs on the scripted fake engine.
#include <gtest/gtest.h>

#include <QMimeData>

#include "ViewerFrameSupport.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/OpenTabsRecord.h"
#include "browser/viewer/UrlNamespaces.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumURLs.h"
#include "web/tab/PageIndexer.h"

namespace {

// Publishes a page and its children (each child at url + "/child<n>").
std::string PublishPagesFrame(TFakeEngine& engine, TFakeFrame page, const std::string& url) {
  for (size_t i = 0; i < page.Children.size(); ++i)
    if (page.Children[i].URL.empty())
      page.Children[i].URL = PublishPagesFrame(engine, page.Children[i], url + "/child" + std::to_string(i));
  engine.AddPage(url, page);
  return url;
}

class ViewerPages : public testing::Test {
 protected:
  void SetUp() override {
    Project.Keywords = "patent, laser";
    World.Frame->OpenProject = [this]() -> const TEnumProject* { return WithProject ? &Project : nullptr; };
  }
  TBrowserTabSheet* OpenPage(const TFakeFrame& page, const std::string& url, uint8_t mode = kGoNewTab) {
    return World.Open(PublishPagesFrame(World.Engine, page, url), mode);
  }

  TViewerWorld World;
  TEnumProject Project;
  bool WithProject = true;
};

TEST_F(ViewerPages, PagesAreRatedOnTheFramesIndexerAgainstTheOpenProject) {
  ASSERT_NE(World.Frame->Indexer(), nullptr);
  EXPECT_TRUE(World.Frame->Indexer()->Running());
  TFakeFrame page;
  page.Title = "Optics notes";
  page.Text = "A patent on a laser, a patent pending, one more patent here";
  TBrowserTabSheet* tab = OpenPage(page, "http://fake.test/rated");
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(ViewerWaitUntil([&] { return !tab->AutoKeywords().empty(); }, 10000)) << tab->KeywordSummary();
  EXPECT_EQ(tab->KeywordSummary(), "Auto-detected Project Keywords: 2\rlaser (1), patent (3)");
  // The tab's findings reach the strip's side (131) and the keyword button.
  EXPECT_FALSE(World.NotesOf(kNotifyStatistics).empty());
  ASSERT_TRUE(ViewerWaitUntil([&] { return World.Frame->KeywordButtonState() == 4; }));

  // New project keywords rate every open page again, on the frame's own analysis.
  World.Frame->ReindexTabs("optics");
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->KeywordSummary() == "Auto-detected Project Keywords: 1\rOptics (1)"; },
                              10000))
      << tab->KeywordSummary();

  // Without a project nothing is rated.
  WithProject = false;
  TBrowserTabSheet* other = OpenPage(page, "http://fake.test/unrated");
  ASSERT_NE(other, nullptr);
  ViewerWaitUntil([] { return false; }, 200);
  EXPECT_TRUE(other->AutoKeywords().empty());

  // The tabs go before the indexer stops; after the frame's end none runs.
  World.Frame->DoneFrame();
  EXPECT_EQ(World.Frame->Indexer(), nullptr);
  EXPECT_EQ(World.Frame->BrowserTabCount(), 0);
}

TEST_F(ViewerPages, LeavingAPageAndItsFramesClosingReachTheWindowOnlyWhileEventsAreOn) {
  std::vector<std::string> left, closed;
  World.Frame->OnLeavePage = [&](TBrowserTabSheet&, const TNavigationEntry& entry, bool& cancel) {
    left.push_back(entry.URL);
    cancel = entry.URL == "http://fake.test/kept";
  };
  World.Frame->OnFramesClosed = [&](TBrowserTabSheet&, const std::vector<const TURLFrame*>& frames) {
    for (const TURLFrame* frame : frames) closed.push_back(frame->Entry().URL);
  };
  TFakeFrame page;
  page.Title = "A";
  TBrowserTabSheet* tab = OpenPage(page, "http://fake.test/first");
  ASSERT_NE(tab, nullptr);
  World.Frame->GoUrl(PublishPagesFrame(World.Engine, page, "http://fake.test/second"), kGoCurrent);
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->URL() == "http://fake.test/second"; }));
  EXPECT_TRUE(left.empty());  // no project named: the window hears nothing

  World.Frame->SetProjectName("Optics");
  World.Frame->GoUrl(PublishPagesFrame(World.Engine, page, "http://fake.test/kept"), kGoCurrent);
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->URL() == "http://fake.test/kept"; }));
  EXPECT_EQ(left, std::vector<std::string>{"http://fake.test/second"});
  EXPECT_EQ(closed, std::vector<std::string>{"http://fake.test/second"});
  // The window keeps the page: the navigation does not happen.
  World.Frame->GoUrl(PublishPagesFrame(World.Engine, page, "http://fake.test/gone"), kGoCurrent);
  ViewerWaitUntil([] { return false; }, 200);
  EXPECT_EQ(tab->URL(), "http://fake.test/kept");
  EXPECT_EQ(left.back(), "http://fake.test/kept");
  // The frame's end closes the tab: its page goes to the window too.
  World.Frame->DoneFrame();
  EXPECT_EQ(closed.back(), "http://fake.test/kept");
  World.Frame->OnLeavePage = nullptr;
  World.Frame->OnFramesClosed = nullptr;
}

TEST_F(ViewerPages, BookmarkingReadsTheCurrentTabsFrames) {
  EXPECT_FALSE(World.Frame->HasCurrentTab());
  EXPECT_EQ(World.Frame->CurrentFrame(), -1);
  EXPECT_TRUE(World.Frame->FrameEntry(0).Url.empty());

  TFakeFrame left, right, frameset;
  left.Title = "Left";
  left.Text = "a patent";
  left.Selected = "chosen words";
  left.Meta = {{"Description", "Left\r\nside"}, {"keywords", "lens"}, {"KEYWORDS", "optics"}};
  right.Title = "Right";
  frameset.Title = "Both";
  frameset.Frameset = true;
  frameset.Children = {left, right};
  TBrowserTabSheet* tab = OpenPage(frameset, "http://fake.test/both");
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(ViewerWaitUntil([&] { return World.Frame->FrameCount() == 3; }));
  EXPECT_TRUE(World.Frame->HasCurrentTab());
  EXPECT_EQ(World.Frame->SelectedText(), "chosen words");

  const struct {
    int Frame;
    std::string Url;
    bool HasSubFrames;
  } frames[] = {{0, "http://fake.test/both", true},
                {1, "http://fake.test/both/child0", false},
                {2, "http://fake.test/both/child1", false}};
  for (const auto& f : frames) {
    EXPECT_EQ(World.Frame->FrameEntry(f.Frame).Url, f.Url) << f.Frame;
    EXPECT_EQ(World.Frame->FrameHasSubFrames(f.Frame), f.HasSubFrames) << f.Frame;
    EXPECT_EQ((World.Frame->FrameEntry(f.Frame).Flags & kEntryHasSubFrames) != 0, f.HasSubFrames) << f.Frame;
  }
  EXPECT_EQ(World.Frame->MetaText(1, "keywords"), "lens, optics");
  EXPECT_EQ(World.Frame->MetaText(1, "description"), "Left side");
  EXPECT_EQ(World.Frame->MetaText(2, "keywords"), "");
  EXPECT_EQ(World.Frame->FrameEntry(7).Url, "");

  // The current entry is the active frame's, with its rating once it has one.
  const int current = World.Frame->CurrentFrame();
  ASSERT_GE(current, 1);
  EXPECT_EQ(World.Frame->CurrentEntry().Url, World.Frame->FrameEntry(current).Url);
  if (current == 1) {
    ASSERT_TRUE(ViewerWaitUntil([&] { return !World.Frame->CurrentEntry().AutoKeywords.empty(); }, 10000));
    EXPECT_NE(World.Frame->CurrentEntry().Measures[0], -1);
  }
  EXPECT_EQ(World.Frame->CurrentEntry().Spare, tab->TabNumber());
}

TEST_F(ViewerPages, SecurityAndNamespacesFollowTheFramesLife) {
  // The share namespace serves from InitFrame; the decrypting ones come at logon.
  EXPECT_TRUE(World.Engine.Admits("qdlshare://server/file"));
  EXPECT_FALSE(World.Engine.Admits("qdlhttp://page"));
  World.Frame->Namespaces()->UpdateDecryptProtocols(5.0);
  EXPECT_TRUE(World.Engine.Admits("qdlhttp://page"));
  EXPECT_TRUE(World.Engine.Admits("qdlfile://page"));

  // Pop-ups are refused only under the program's own settings.
  const struct {
    uint8_t UseEngine, Block;
    bool Refused;
  } cases[] = {{1, 1, false}, {0, 1, true}, {0, 0, false}};
  for (const auto& c : cases) {
    World.Frame->Security().Settings().UseIESettings = c.UseEngine;
    World.Frame->Security().Settings().BlockPopups = c.Block;
    EXPECT_EQ(World.Frame->BlockPopups(), c.Refused) << int(c.UseEngine) << int(c.Block);
  }

  World.Frame->DoneFrame();
  for (const char* url : {"qdlshare://server/file", "qdlhttp://page", "qdlfile://page"})
    EXPECT_FALSE(World.Engine.Admits(url)) << url;
}

TEST_F(ViewerPages, OpenTabsAreKeptAndReopenedThroughTheFrame) {
  WithProject = false;
  TFakeFrame page;
  page.Title = "P";
  for (const char* url : {"http://fake.test/one", "http://fake.test/two", "http://fake.test/three"})
    ASSERT_NE(OpenPage(page, url), nullptr) << url;
  // A document-less first page and three browser tabs: the first page is not kept.
  const std::string record = World.Frame->OpenTabs().SaveAutoResumeUrls();
  std::vector<TOpenTabEntry> kept;
  ASSERT_TRUE(ReadOpenTabs(record, kept));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].URL, "http://fake.test/two");

  World.Frame->CloseBrowsers();
  ASSERT_EQ(World.Frame->BrowserTabCount(), 0);
  // Each next page goes through the frame's own message.
  World.Frame->OpenTabs().SetPacing([this](int) { World.Frame->PostLoadNextUrl(); }, [] {});
  World.Frame->OpenTabs().RestoreAutoResumeUrls(record);
  ASSERT_TRUE(ViewerWaitUntil([&] { return !World.Frame->OpenTabs().Loading(); }));
  ASSERT_EQ(World.Frame->BrowserTabCount(), 3);
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(ViewerWaitUntil([&] {
      return static_cast<TBrowserTabSheet*>(World.Frame->TabAtIndex(i))->URL() == kept[size_t(i - 1)].URL;
    })) << i;
  // Background tabs: none of them became current.
  EXPECT_EQ(World.Frame->CurrentBrowserTab(), nullptr);
}

// A URL dragged over the strip: the tab under it (neither current nor the
// last hovered) starts the window's hover timer, remembered until taken.
TEST_F(ViewerPages, ADragOverAnotherTabStartsTheHoverTimerForIt) {
  std::vector<int> started;
  World.Frame->StartHoverTimer = [&](int ms) { started.push_back(ms); };
  WithProject = false;
  TFakeFrame page;
  page.Title = "P";
  ASSERT_NE(OpenPage(page, "http://fake.test/one"), nullptr);
  ASSERT_NE(OpenPage(page, "http://fake.test/two"), nullptr);
  World.Frame->show();
  THtmlTabStrip& strip = World.Frame->Strip();
  QMimeData link, words;
  link.setUrls({QUrl("http://fake.test/dropped")});
  words.setText("no address here");
  auto drag = [&](const QMimeData& data, int index) { return DragOverStripTab(strip, data, index); };
  EXPECT_FALSE(drag(words, 1));  // not a URL
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(drag(link, 2));  // the current tab takes the drop but is not hovered
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(drag(link, 1));
  EXPECT_EQ(started, std::vector<int>{kHoverTabMs});
  EXPECT_EQ(World.Frame->TakeHoverTab(), World.Frame->TabAtIndex(1));
  EXPECT_EQ(World.Frame->TakeHoverTab(), nullptr);
  // The organizer's tab takes no drop, but hovering it still counts.
  EXPECT_FALSE(drag(link, 0));
  EXPECT_EQ(World.Frame->TakeHoverTab(), World.Frame->FirstPageTab());

  // From the first page no tab is hovered: only a browser tab takes drags.
  World.Frame->ActivateTab(World.Frame->FirstPageTab());
  started.clear();
  EXPECT_FALSE(drag(link, 1));
  EXPECT_TRUE(started.empty());
}

}  // namespace
