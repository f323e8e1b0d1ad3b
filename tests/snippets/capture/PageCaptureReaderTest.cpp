// A capture reading its page through the browser host, on the scripted fake
// of the web engine.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "FakeBrowserEngine.h"
#include "snippets/PageCaptureReader.h"
#include "snippets/SnippetCapture.h"
#include "testsupport/LiveClient.h"

namespace {

// Each test keeps the host from Show in a local variable, so the host is destroyed before the
// Window, Engine and Listener it was created with.
class PageCaptureReader : public testing::Test {
 protected:
  void SetUp() override {
    Window.resize(800, 600);
    Window.show();
  }
  // Shows the page (children published first) and waits for every frame.
  std::unique_ptr<IBrowserHost> Show(TFakeFrame page, size_t frames) {
    // The loop works on references, so the addresses given to the children are already in `page`
    // when it is published itself. Numbers are handed out in order: two children get 1 and 2, and
    // the top page gets 3.
    for (TFakeFrame& child : page.Children) {
      child.URL = "http://fake.test/" + std::to_string(++Pages);
      Engine.AddPage(child.URL, child);
    }
    TopUrl = "http://fake.test/" + std::to_string(++Pages);
    Engine.AddPage(TopUrl, page);
    auto host = Engine.CreateHost(&Window, &Listener, TDisplayMode::Tab);
    host->Navigate(TNavigateRequest{TopUrl, {}, {}});
    // The frame count is compared first, since a frameset whose children are not there yet could
    // otherwise pass as complete.
    const bool shown = testsupport::Pump([&] {
      const auto all = host->Frames();
      if (all.size() != frames) return false;
      for (const TFrameSnapshot& f : all)
        if (!f.Complete) return false;
      return true;
    });
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(shown);
    return host;
  }

  QWidget Window;
  TFakeEngine Engine;
  IBrowserHostListener Listener;
  std::string TopUrl;
  int Pages = 0;
};

// A page with round facts for the tests: 980 characters of text, 17 of them as the selection,
// whose "&" and "<" show whether the HTML form is escaped.
TFakeFrame FakeOpticsPage() {
  TFakeFrame page;
  page.Title = "Optics";
  page.Text = std::string(980, 'w');
  page.Selected = "Lasers & <optics>";
  page.Meta = {{"description", "About lasers"}, {"keywords", "optics, beams"}, {"Author", "Ann"}};
  page.LastModified = "Fri, 13 Dec 2024 09:05:00 GMT";
  return page;
}

}  // namespace

TEST_F(PageCaptureReader, SelectionComesWithItsPageFactsAndMakesTheSnippet) {
  auto host = Show(FakeOpticsPage(), 1);
  // `read` ends the wait and `ok` holds the answer, so a refusal is told apart from a callback
  // that never came.
  bool read = false, ok = false;
  TPageSelection selection;
  ReadPageSelection(*host, [&](bool answered, const TPageSelection& got) {
    read = true;
    ok = answered;
    selection = got;
  });
  ASSERT_TRUE(testsupport::Pump([&] { return read; }));
  ASSERT_TRUE(ok);
  EXPECT_EQ(selection.Html, "Lasers &amp; &lt;optics&gt;");
  EXPECT_EQ(selection.Text, "Lasers & <optics>");
  EXPECT_EQ(selection.Page.Url, TopUrl);
  EXPECT_EQ(selection.Page.Title, "Optics");
  EXPECT_EQ(selection.Page.BodyTextLength, 980);

  std::vector<TSnippetToAdd> added;
  TCapturePorts ports;
  ports.CanAdd = [](const TCaptureProject&) { return true; };
  ports.AddSnippet = [&](const TSnippetToAdd& add) { added.push_back(add); };
  TSnippetCapture capture(ports);
  capture.BindProject({7, "Lasers"});
  TSnippetConfig config;
  // 17 of 980 is about 1.7 %, stored as 2. A threshold of 100 keeps the share question away, which
  // this test needs because it sets no Confirm port.
  config.WarningSize = 100;
  capture.SetSettings(config, "Author");
  capture.AddSelection(3, selection.Html, selection.Text, selection.Page);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Share, 2);  // 17 of 980 characters
  EXPECT_EQ(added[0].Note,
            "Page Date: 13Dec2024 09:05<BR>Description: About lasers<BR>Keywords: optics, beams<BR>Author: Ann");
  EXPECT_EQ(added[0].Content, "Lasers &amp; &lt;optics&gt;");
}

// `ok` starts as true, so the false expected at the end can only have come from the callback.
TEST_F(PageCaptureReader, NothingSelectedReadsAsNoSelection) {
  TFakeFrame page = FakeOpticsPage();
  page.Selected.clear();
  auto host = Show(page, 1);
  bool read = false, ok = true;
  ReadPageSelection(*host, [&](bool answered, const TPageSelection&) {
    read = true;
    ok = answered;
  });
  ASSERT_TRUE(testsupport::Pump([&] { return read; }));
  EXPECT_FALSE(ok);
}

TEST_F(PageCaptureReader, PageFactsAreFoundInTheFramesOneLevelDown) {
  TFakeFrame list, contents, top;
  list.Title = "List";
  list.Text = "abc";
  contents = FakeOpticsPage();
  top.Title = "Top";
  top.Frameset = true;
  top.Children = {list, contents};
  auto host = Show(top, 3);
  // Relies on the numbering in Show: `contents` is the second child. The first row adds "#part" to
  // this address and must still find the frame.
  const std::string contentsUrl = "http://fake.test/2";
  struct TCase {
    std::string Url;
    bool Found;
    int Length;
    std::string Title;
  } cases[] = {
      {contentsUrl + "#part", true, 980, "Optics"},
      {"http://fake.test/1", true, 3, "List"},
      {TopUrl, false, -1, ""},  // a frameset's own page has no text to measure
      {"http://elsewhere.test/", false, -1, ""},
  };
  for (const TCase& c : cases) {
    bool read = false, found = false;
    // Fresh for each row, so the -1 expected on a miss can't be left over from an earlier page.
    TCapturePageFacts page;
    ReadPageFacts(*host, c.Url, [&](bool got, const TCapturePageFacts& facts) {
      read = true;
      found = got;
      page = facts;
    });
    ASSERT_TRUE(testsupport::Pump([&] { return read; })) << c.Url;
    EXPECT_EQ(found, c.Found) << c.Url;
    EXPECT_EQ(page.BodyTextLength, c.Length) << c.Url;
    if (c.Found) EXPECT_EQ(page.Title, c.Title) << c.Url;
  }
}
