// The tab page over the scripted fake host: its state, its documents and
// their identity, and what it answers about the current page.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include "TabTestSupport.h"
#include "core/UrlUtils.h"

namespace {

// A test destroys the tab before the view frame it was given, because members go in reverse order
// of declaration. The tab starts without a browser, so a test that loads a page calls
// CreateBrowser first.
class TabPage : public testing::Test {
 protected:
  TRecordingViewer Viewer;
  // Held by pointer so that a test can close the tab with reset and then look at what Viewer
  // recorded.
  std::unique_ptr<TBrowserTabSheet> Tab = std::make_unique<TBrowserTabSheet>(nullptr, Viewer);

  // A page published under a URL of its own; children get URLs too.
  std::string Publish(TFakeFrame page, const std::string& url) { return PublishInFake(Viewer.FakeEngine, page, url); }
  // Goes through Tab->Browser(), which is null until CreateBrowser has run. False means that the
  // load had not ended within TabWaitUntil's 3000 ms.
  bool Load(const std::string& url) { return LoadInTab(Viewer, *Tab, url); }
};

// An HTTP Last-Modified header for a moment `seconds` before now.
std::string HeaderSecondsAgo(qint64 seconds) {
  // The C locale keeps the day and month names English on every machine, and the quotes make GMT
  // literal text, which is true because the time is taken in UTC. The sign is turned round, so a
  // negative argument gives a moment in the future: -3 * 86400 adds three days.
  return QLocale::c()
      .toString(QDateTime::currentDateTimeUtc().addSecs(-seconds), "ddd, dd MMM yyyy hh:mm:ss 'GMT'")
      .toStdString();
}

TEST_F(TabPage, NewTabIsEmptyWithHomeAndStartPageOnly) {
  EXPECT_EQ(Tab->GetCaption(), "(Empty)");
  EXPECT_EQ(Tab->windowTitle().toStdString(), "(Empty)");
  // Compared whole, not masked: neither the busy nor the idle bit may be set while there is no
  // browser.
  EXPECT_EQ(Tab->CommandState(), kCmdHome);
  EXPECT_EQ(Tab->Browser(), nullptr);
  EXPECT_LE(std::llabs(Tab->LastViewed().secsTo(QDateTime::currentDateTime())), 5);
  // Without a browser every question has the empty answer.
  EXPECT_EQ(Tab->GetPageAge(), "");
  EXPECT_EQ(Tab->GetSelectedText(), "");
  EXPECT_EQ(Tab->GetActiveFrame(), nullptr);
  // The lists and the index start with wrong values, so the checks show that GetEntries resets its
  // outputs even when it returns false.
  std::vector<std::string> urls{"stale"}, titles{"stale"};
  int current = 5;
  EXPECT_FALSE(Tab->History().GetEntries(urls, titles, current));
  EXPECT_TRUE(urls.empty() && titles.empty());
  EXPECT_EQ(current, -1);
  // Both flags start opposite to what is expected, so the callback has to set each of them. It
  // must run before SaveDocuments returns, as nothing here processes events.
  bool called = false, saved = true;
  Tab->SaveDocuments([&](bool ok, const IBrowserHost::TSavedDocuments&) { called = true, saved = ok; });
  EXPECT_TRUE(called);
  EXPECT_FALSE(saved);

  // A browser that has not been sent anywhere changes neither the caption nor the empty history.
  Tab->CreateBrowser();
  EXPECT_EQ(Tab->GetCaption(), "(Empty)");
  EXPECT_FALSE(Tab->History().GetEntries(urls, titles, current));
}

TEST_F(TabPage, BusyBitsSwapWhenTheLoadEnds) {
  TFakeFrame slow;
  // Keeps the load running, so the busy bit can be seen without a race against the end of the
  // page.
  slow.NeverEnds = true;
  slow.Title = "Slow";
  const std::string url = Publish(slow, "http://fake.test/slow");
  Tab->CreateBrowser();
  // Navigates directly because Load waits for the end of the page, which never comes here, and
  // would fail after its timeout.
  Tab->Browser()->Host().Navigate({url});
  ASSERT_TRUE(TabWaitUntil([&] { return (Tab->CommandState() & kCmdBusy) != 0; }));
  EXPECT_EQ(Tab->CommandState() & kCmdIdle, 0);
  EXPECT_FALSE(Viewer.NotesOf(kNotifyCommandState).empty());
  // The view frame recomputes after a download ends; the host is idle then.
  Tab->Browser()->Host().Stop();
  Tab->UpdateCommandState();
  // Masking both bits and comparing with one proves two things at once: idle is set and busy is
  // cleared.
  EXPECT_EQ(Tab->CommandState() & (kCmdBusy | kCmdIdle), kCmdIdle);
  EXPECT_EQ(Tab->GetPageAge(), "");
}

TEST_F(TabPage, TopDocumentGivesTheTabItsUrlTitleAndCaption) {
  TFakeFrame page;
  page.Title = "First page";
  const std::string url = Publish(page, "http://fake.test/first");
  // Subscribed before the load, since the recorder keeps only firings that come after it was made.
  THubRecorder captions(Viewer.Hooks, hkTabCaption);
  // Set before the load, so the entry made for the document can be checked for the number further
  // down.
  Tab->SetTabNumber(7);
  Tab->CreateBrowser();
  // The lower limit for the visit time is put one second early, so a time stored without its
  // fraction still passes.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  ASSERT_TRUE(Load(url));

  EXPECT_EQ(Tab->URL(), NormaliseURL(url));
  EXPECT_EQ(Tab->Title(), "First page");
  EXPECT_EQ(Tab->GetCaption(), "First page");
  EXPECT_EQ(Tab->windowTitle().toStdString(), "First page");
  ASSERT_FALSE(Viewer.NotesOf(kNotifyCaption).empty());
  // Only the last notification counts; others may have come while the page was still loading.
  EXPECT_EQ(Viewer.NotesOf(kNotifyCaption).back(), "First page");
  ASSERT_FALSE(captions.Seen.empty());
  // The hub event carries the tab's address as its integer data, so it is compared as a number.
  EXPECT_EQ(captions.Seen.back().second, reinterpret_cast<intptr_t>(Tab.get()));
  EXPECT_FALSE(Tab->Secure());

  ASSERT_EQ(Tab->Frames().size(), 1u);
  const TURLFrame& top = *Tab->Frames().front();
  EXPECT_TRUE(top.IsTop());
  // The tab's frame and the host's frame share one id, which is what links an entry to the
  // engine's own frame.
  EXPECT_EQ(top.FrameId(), Tab->Browser()->Host().Frames().front().Id);
  EXPECT_EQ(top.Entry().URL, NormaliseURL(url));
  EXPECT_EQ(top.Entry().Title, "First page");
  EXPECT_EQ(top.Entry().Depth, 0);
  EXPECT_EQ(top.Entry().TabNumber, 7);
  EXPECT_EQ(top.Entry().Flags & kEntryHasSubFrames, 0);
  EXPECT_EQ(top.Entry().VisitTime.timeSpec(), Qt::UTC);
  EXPECT_GE(top.Entry().VisitTime, before);
  // The view frame hears every event of the connected tab.
  EXPECT_EQ(Viewer.Events.LastTitle, "First page");
  EXPECT_EQ(Viewer.Events.Created.size(), 1u);
}

TEST_F(TabPage, UntitledPageTakesItsUrlAsTitleAndHttpsIsSecure) {
  // A default fake frame has no title, so the entry falls back to the normalised URL.
  const std::string url = Publish(TFakeFrame{}, "https://fake.test/untitled");
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(url));
  EXPECT_EQ(Tab->Frames().front()->Entry().Title, NormaliseURL(url));
  EXPECT_TRUE(Tab->Secure());
}

TEST_F(TabPage, FramesetFramesKnowTheirParentAndDepth) {
  TFakeFrame left, right, page;
  left.Title = "Left";
  right.Title = "Right";
  right.Selected = "  picked words  ";
  page.Title = "Frames";
  page.Frameset = true;
  // The children are copied here, so their titles and selection must be set before this line.
  // PublishInFake then names them by position: left becomes /child0 and right /child1.
  page.Children = {left, right};
  const std::string url = Publish(page, "http://fake.test/Frames");
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(url));
  // The end of the load does not promise that both child frames have their entries yet, so the
  // test waits for all three.
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->Frames().size() == 3; }));

  const TURLFrame& top = *Tab->Frames().front();
  EXPECT_TRUE(top.HasSubFrames());
  EXPECT_EQ(Tab->TopPageFlags() & kEntryHasSubFrames, kEntryHasSubFrames);
  // Starts at 1 because the top document stands at index 0.
  for (size_t i = 1; i < 3; ++i) {
    const TURLFrame& child = *Tab->Frames()[i];
    EXPECT_EQ(child.ParentId(), top.FrameId());
    EXPECT_EQ(child.Entry().Depth, 1);
    EXPECT_FALSE(child.HasSubFrames());
  }
  // Exact text, case counts.
  const std::string childUrl = NormaliseURL(url + "/child1");
  ASSERT_NE(Tab->FindFrameByUrl(childUrl), nullptr);
  EXPECT_EQ(Tab->FindFrameByUrl(childUrl)->Entry().Title, "Right");
  EXPECT_EQ(Tab->FindFrameByUrl(NormaliseURL(url + "/CHILD1")), nullptr);
  EXPECT_EQ(Tab->FindFrameByUrl(childUrl + " "), nullptr);
  // No frame has the focus: the first document without frames of its own.
  ASSERT_NE(Tab->GetActiveFrame(), nullptr);
  EXPECT_EQ(Tab->GetActiveFrame()->Entry().Title, "Left");
  // The selection of a frame comes trimmed.
  ASSERT_TRUE(TabWaitUntil([&] { return !Tab->GetSelectedText().empty(); }));
  // Only the right frame has a selection, while the active frame is the left one, so the search is
  // not limited to the active frame.
  EXPECT_EQ(Tab->GetSelectedText(), "picked words");
}

TEST_F(TabPage, SelectedImageGivesNoText) {
  TFakeFrame child, page;
  child.SelectImage = true;
  page.Children = {child};
  const std::string url = Publish(page, "http://fake.test/image");
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(url));
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->Frames().size() == 2; }));
  // There is no condition to wait for when nothing should appear. One more round of events gives a
  // late selection the chance to show up and fail the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(Tab->GetSelectedText(), "");
}

TEST_F(TabPage, FrameNavigatingElsewhereGetsANewEntryInTheSamePlace) {
  TFakeFrame next, child;
  next.Title = "Next";
  child.Title = "Before";
  const std::string url = PublishMovingFrame(Viewer.FakeEngine, child, next);
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(url));
  // The frame first loads /child0 and moves on afterwards, so Load can return before the second
  // document is there.
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->FindFrameByUrl(NormaliseURL("http://fake.test/next")) != nullptr; }));
  const TURLFrame* moved = Tab->FindFrameByUrl(NormaliseURL("http://fake.test/next"));
  EXPECT_EQ(moved->Entry().Title, "Next");
  EXPECT_EQ(moved->ParentId(), Tab->Frames().front()->FrameId());
  EXPECT_EQ(Tab->FindFrameByUrl(NormaliseURL(url + "/child0")), nullptr);
  // Still the top page and one frame: the new document took the place of the old one and was not
  // added as a third.
  EXPECT_EQ(Tab->Frames().size(), 2u);
  // The top page stays the tab's.
  EXPECT_EQ(Tab->URL(), NormaliseURL(url));
}

// Three days and 600 seconds are 259800 seconds, about 3.007 days, so the spare ten minutes do not
// change the answer. Five hours and a moment in the future both count as less than a day. A
// missing header and an unreadable one both give an empty text.
TEST_F(TabPage, PageAgeFromLastModified) {
  struct TCase {
    const char* Name;
    std::string Header;
    std::string Age;
  } cases[] = {
      {"three days", HeaderSecondsAgo(3 * 86400 + 600), "3 day(s) old"},
      {"two and a half days: halves to even", HeaderSecondsAgo(2 * 86400 + 43200), "2 day(s) old"},
      {"hours ago", HeaderSecondsAgo(5 * 3600), "< 1 day old"},
      {"in the future", HeaderSecondsAgo(-3 * 86400), "< 1 day old"},
      {"no header: the load time", "", ""},
      {"unreadable header", "yesterday-ish", ""},
  };
  Tab->CreateBrowser();
  int n = 0;
  for (const TCase& c : cases) {
    TFakeFrame page;
    page.LastModified = c.Header;
    // Each case gets a URL of its own, age1 to age6, so no case loads a page that an earlier one
    // has published.
    const std::string url = Publish(page, "http://fake.test/age" + std::to_string(++n));
    ASSERT_TRUE(Load(url)) << c.Name;
    EXPECT_EQ(Tab->GetPageAge(), c.Age) << c.Name;
    // Asked a second time without a new load; the answer must not change.
    EXPECT_EQ(Tab->GetPageAge(), c.Age) << c.Name << " (cached)";
  }
}

TEST_F(TabPage, TravelLogListsEntriesAndTravels) {
  TFakeFrame one, two;
  one.Title = "One";
  two.Title = "Two";
  const std::string first = Publish(one, "http://fake.test/one");
  const std::string second = Publish(two, "http://fake.test/two");
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(first));
  ASSERT_TRUE(Load(second));
  std::vector<std::string> urls, titles;
  int current = -1;
  ASSERT_TRUE(Tab->History().GetEntries(urls, titles, current));
  EXPECT_EQ(urls, (std::vector<std::string>{first, second}));
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(current, 1);
  // The second of two entries is current, so there is nothing ahead to travel to.
  EXPECT_FALSE(Tab->History().TravelTo(1));
  // The argument is an offset from the current entry: index 1 with -1 leads to index 0. True only
  // says that the travel has begun, hence the wait for the title.
  ASSERT_TRUE(Tab->History().TravelTo(-1));
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->Title() == "One"; }));
  EXPECT_EQ(Tab->URL(), NormaliseURL(first));
  ASSERT_TRUE(Tab->History().GetEntries(urls, titles, current));
  EXPECT_EQ(current, 0);
}

TEST_F(TabPage, SaveDocumentsAnswersLaterTopPageFirst) {
  TFakeFrame child, page;
  child.Text = "inner words";
  page.Text = "outer words";
  page.Children = {child};
  const std::string url = Publish(page, "http://fake.test/save");
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(url));
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->Frames().size() == 2; }));
  int calls = 0;
  bool saved = false;
  IBrowserHost::TSavedDocuments documents;
  Tab->SaveDocuments([&](bool ok, const IBrowserHost::TSavedDocuments& got) {
    ++calls;
    saved = ok;
    // Copied out of the callback's argument, because the checks run after the callback has
    // returned.
    documents = got;
  });
  // With a browser the answer must not come from inside the call, unlike the tab without one,
  // which answers at once.
  EXPECT_EQ(calls, 0);
  // The callback writes to locals of this test, so the test has to wait for it before it ends.
  ASSERT_TRUE(TabWaitUntil([&] { return calls > 0; }));
  EXPECT_TRUE(saved);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0].first, url);
  EXPECT_NE(documents[0].second.find("outer words"), std::string::npos);
  EXPECT_NE(documents[1].second.find("inner words"), std::string::npos);
  // Another round of events would deliver a second answer, if there were one, before the count is
  // checked again.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
}

TEST_F(TabPage, ResourceJobNamesTheTabAndGoesBackOnTheHubWhenItCloses) {
  THubRecorder jobs(Viewer.Hooks, hkResourceJob);
  Tab->SetResourceJob({77, "Project notes"});
  EXPECT_EQ(Tab->GetCaption(), "Project notes");
  Tab->CreateBrowser();
  ASSERT_TRUE(Load(Publish(TFakeFrame{}, "http://fake.test/resource")));
  // The load has already reported documents, so the number so far is the base for the comparison
  // after the tab is gone.
  const size_t heard = Viewer.Events.Created.size();
  // Closes the tab while Viewer and the recorder live on, so whatever its destructor fires can
  // still be seen.
  Tab.reset();
  ASSERT_EQ(jobs.Seen.size(), 1u);
  EXPECT_EQ(jobs.Seen[0].second, 77) << "the job's id, its name on the hub";
  // Unwired first: the view frame hears nothing of the tab going.
  EXPECT_EQ(Viewer.Events.Created.size(), heard);
  EXPECT_TRUE(Viewer.Events.Removed.empty());
}

}  // namespace
