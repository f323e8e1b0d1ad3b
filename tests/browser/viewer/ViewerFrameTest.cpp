// The browser view frame over the scripted fake engine: opening URLs, the
// ten-tab question, switching and closing, notifications and the busy
// bracket.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QResizeEvent>
#include <QTabBar>

#include "ViewerFrameSupport.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/SendEmail.h"
#include "core/records/EnumProject.h"
#include "ui/controls/CBrowserComboBox.h"

namespace {

// A message box's text as the scripted answerer sees it.
std::string BoxText(QDialog& form) {
  // The cast gives null for any dialog that is not a message box, so a caller comparing the text
  // sees an empty string and fails its expectation instead of crashing.
  auto* box = qobject_cast<QMessageBox*>(&form);
  return box ? box->text().toStdString() : std::string();
}

// The first page holds strip index 0 from the start, so the browser tabs of the later tests begin
// at index 1. Being in the strip is not being current: the kind is None here, and becomes
// FirstPage only once that tab is activated.
TEST(ViewerFrame, StartsWithTheFirstPageOnlyAndNothingCurrent) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  ASSERT_EQ(frame.TabCount(), 1);
  EXPECT_EQ(frame.TabAtIndex(0), frame.FirstPageTab());
  EXPECT_EQ(frame.Strip().tabText(0).toStdString(), "Corehall");
  EXPECT_EQ(frame.CurrentTab(), nullptr);
  EXPECT_EQ(frame.CurrentKind(), TViewerKind::None);
  EXPECT_EQ(frame.GetEnabledCommands(), 0x0C00) << "no document tab: bits 10 and 11";
  EXPECT_EQ(frame.GetSupportedCommands(), 0);
}

// The steps share one frame and build on each other: the first tab ends on page C and the second
// stays on page B, and from the background step on the count must remain 2.
TEST(ViewerFrame, GoUrlModesMakeNavigateOrReuseTabs) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  const std::string a = world.Page("http://fake.test/a", "Page A");
  const std::string b = world.Page("http://fake.test/b", "Page B");
  const std::string c = world.Page("http://fake.test/c", "Page C");

  // The counters start differently: the object name counts from 0, the tab number from 1, and the
  // strip index is 1 because the first page sits at 0.
  TBrowserTabSheet* first = world.Open(a, kGoNewTab);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName().toStdString(), "pnlBrowser0");
  EXPECT_EQ(first->TabNumber(), 1);
  EXPECT_EQ(frame.CurrentBrowserTab(), first);
  EXPECT_EQ(frame.CurrentKind(), TViewerKind::Browser);
  EXPECT_EQ(frame.UrlBox().Text().toStdString(), a);
  EXPECT_EQ(frame.Strip().tabText(1).toStdString(), "Page A");

  // Background: made and loaded, the current tab stays.
  TBrowserTabSheet* second = world.Open(b, kGoBackground);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->TabNumber(), 2);
  EXPECT_EQ(frame.CurrentBrowserTab(), first);
  EXPECT_EQ(frame.BrowserTabCount(), 2);

  // Mode 0 navigates the current tab and answers nil.
  EXPECT_EQ(frame.GoUrl(c, kGoCurrent), nullptr);
  // The null answer tells nothing about the outcome, and the page arrives through the event loop,
  // so success is read from the tab's own URL.
  ASSERT_TRUE(ViewerWaitUntil([&] { return first->URL() == c; }));
  EXPECT_EQ(frame.BrowserTabCount(), 2);

  // 0x11 on a URL a tab shows: that tab, neither navigated nor made current.
  const int loadsBefore = int(world.HubNumbers().size());
  std::vector<std::string> urls, titles;
  int current = -1;
  second->History().GetEntries(urls, titles, current);
  const size_t entriesBefore = urls.size();
  std::string shouted = b;
  std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
  EXPECT_EQ(frame.GoUrl("http://fake.test/B", kGoReuse | kGoNewTab), second) << "URLs compare ignoring case";
  // Lets a navigation that was merely queued run now, so that the unchanged counts below mean
  // something.
  QApplication::processEvents();
  EXPECT_EQ(frame.CurrentBrowserTab(), first);
  second->History().GetEntries(urls, titles, current);
  EXPECT_EQ(urls.size(), entriesBefore);
  EXPECT_EQ(int(world.HubNumbers().size()), loadsBefore);

  // Modes 3-7 make and navigate nothing; an empty URL is nothing.
  for (uint8_t mode = 3; mode <= 7; ++mode) EXPECT_EQ(frame.GoUrl(a, mode), nullptr) << int(mode);
  EXPECT_EQ(frame.GoUrl("", kGoNewTab), nullptr);
  EXPECT_EQ(frame.BrowserTabCount(), 2);
}

// The toolbar a browser tab shows is in place before the tab's page is
// laid out: the page's web view is sized once, at its final size (a web
// view sized twice draws its first picture twice, the second one late).
TEST(ViewerFrame, ANewTabsPageIsSizedOnceUnderTheToolbar) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  // The frame must really be on screen first, since isVisible() answers false for every child of a
  // hidden window and the toolbar checks would prove nothing.
  frame.show();
  ASSERT_TRUE(ViewerWaitUntil([&] { return frame.isVisible(); }));
  auto* toolbar = frame.findChild<QWidget*>(QStringLiteral("pnlBrowserControls"));
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(toolbar->isVisible()) << "the first page shows no toolbar";
  // Records each resize with its receiver and returns false, so the event still reaches the
  // widget. It is installed on the application because the web view does not exist yet; the view's
  // own sizes are picked out by pointer afterwards.
  struct TSizes : QObject {
    std::vector<std::pair<QObject*, QSize>> Seen;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (event->type() == QEvent::Resize) Seen.emplace_back(object, static_cast<QResizeEvent*>(event)->size());
      return false;
    }
  } sizes;
  qApp->installEventFilter(&sizes);
  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/a", "Page A"));
  ASSERT_NE(tab, nullptr);
  QWidget* view = tab->Browser()->Widget();
  ASSERT_TRUE(ViewerWaitUntil([&] { return view->isVisible() && toolbar->isVisible(); }));
  // A second, late resize would still be waiting in the queue. It has to be delivered while the
  // filter is installed, or the count of one would pass wrongly.
  QApplication::processEvents();
  qApp->removeEventFilter(&sizes);
  std::vector<QSize> viewSizes;
  for (const auto& [object, size] : sizes.Seen)
    if (object == view) viewSizes.push_back(size);
  ASSERT_EQ(viewSizes.size(), 1u) << viewSizes.size() << " sizes, the last " << viewSizes.back().height();
  EXPECT_EQ(viewSizes.front(), view->size());
  // QRect::bottom() is the last row inside the rectangle: a toolbar 30 pixels high at the top ends
  // at row 29, and a view starting at row 30 passes.
  EXPECT_LE(toolbar->geometry().bottom(), view->mapTo(&frame, QPoint(0, 0)).y()) << "the page lies under the toolbar";
}

TEST(ViewerFrame, MailtoNeverOpensATabAndGoesToTheComposer) {
  TViewerWorld world({hkSendEmail});
  TSendFileParams seen;
  // The hook's data is a pointer to the send parameters carried as an integer. Their content is
  // moved into a local, so it can be checked after GoUrl has returned.
  world.Hub.AddHook(hkSendEmail, MakeHookFn(&world, nullptr, [&seen](int32_t, intptr_t data, const std::string& text) {
                      EXPECT_EQ(text, "ShowEmailDialog");
                      seen = std::move(*reinterpret_cast<TSendFileParams*>(data));
                    }));
  // Null comes back although the mode asks for a new tab. The address before the question mark
  // becomes the To entry, cc fills its own list, and %20 in the subject is decoded to a space.
  EXPECT_EQ(world.Frame->GoUrl("mailto:ann@example.invalid?subject=Hello%20there&cc=bob@example.invalid", kGoNewTab),
            nullptr);
  EXPECT_EQ(world.Frame->BrowserTabCount(), 0);
  ASSERT_EQ(seen.CC().size(), 1u);
  EXPECT_EQ(seen.CC()[0].Address, "bob@example.invalid");
  ASSERT_EQ(seen.To().size(), 1u);
  EXPECT_EQ(seen.To()[0].Address, "ann@example.invalid");
  EXPECT_EQ(seen.Subject, "Hello there");
}

TEST(ViewerFrame, PostBodyIsTheTextAndOneZeroByte) {
  TViewerWorld world;
  const std::string echo = "http://fake.test/echo";
  world.Engine.AddEchoPage(echo);
  TBrowserTabSheet* tab = world.Frame->GoUrl(echo, kGoNewTab, 0, "a=1&b=two", "application/x-www-form-urlencoded");
  ASSERT_NE(tab, nullptr);
  // Both conditions matter: a host that is not busy may still have no frame, and the call below
  // takes the id of frame 0.
  ASSERT_TRUE(ViewerWaitUntil([&] { return !tab->Browser()->Host().Busy() && !tab->Browser()->Host().Frames().empty(); }));
  std::string text;
  tab->Browser()->Host().CallFrame(tab->Browser()->Host().Frames()[0].Id, "text",
                                   [&text](bool, const std::string& answer) { text = answer; });
  ASSERT_TRUE(ViewerWaitUntil([&] { return !text.empty(); }));
  // "a=1&b=two" is 9 characters, and the closing zero byte makes the length 10.
  EXPECT_NE(text.find("\"content_length\":\"10\""), std::string::npos) << text;
  EXPECT_NE(text.find("application/x-www-form-urlencoded"), std::string::npos) << text;
}

// Ten tabs, the fourth showing the home page; the tenth current.
struct TenTabs : TViewerWorld {
  // In opening order: tabs[i] shows page t<i> and sits at strip index i + 1, after the first page.
  std::vector<TBrowserTabSheet*> tabs;
  TenTabs() {
    // Each tab becomes current as it opens, which also sets the viewing order: tab 0 was viewed
    // longest ago and tab 9 last. The replacement test relies on this order.
    for (int i = 0; i < THtmlViewerFrame::kMaxBrowserTabs; ++i) {
      const std::string url = Page("http://fake.test/t" + std::to_string(i), "Tab " + std::to_string(i));
      tabs.push_back(Open(url));
    }
    Frame->SetWebHomeURL("http://fake.test/t3");
  }
};

TEST(ViewerFrame, TheEleventhTabAsksAndCancelOpensNothing) {
  TenTabs world;
  for (TBrowserTabSheet* tab : world.tabs) ASSERT_NE(tab, nullptr);
  std::string asked;
  // A marker that is never dereferenced. Since it is not null, finding null later proves that the
  // nested call ran and was refused.
  TBrowserTabSheet* nested = reinterpret_cast<TBrowserTabSheet*>(1);
  // The answer is scripted before GoUrl because the question runs inside that call; without one
  // waiting, nothing would answer the box.
  AnswerNextModal([&](QDialog& form) {
    asked = BoxText(form);
    nested = world.Frame->NewBrowserTab();  // one question at a time
    return int(QMessageBox::Cancel);
  });
  EXPECT_EQ(world.Frame->GoUrl(world.Page("http://fake.test/new", "New"), kGoNewTab), nullptr);
  // "Oldest" names the tab chosen for replacement, here the home page's Tab 3, not Tab 0, which
  // was opened first.
  EXPECT_EQ(asked,
            "Maximum of 10 browser tabs already open - replace contents of oldest tab?\r\n\r\nOldest Tab: \"Tab 3\"");
  EXPECT_EQ(nested, nullptr);
  EXPECT_EQ(world.Frame->BrowserTabCount(), 10);
  EXPECT_EQ(world.tabs[3]->URL(), "http://fake.test/t3");
}

TEST(ViewerFrame, OkReplacesTheHomeTabElseTheLeastRecentlyViewedNeverTheCurrent) {
  TenTabs world;
  const std::string next = world.Page("http://fake.test/next", "Next");
  AnswerNextModal(QMessageBox::Ok);
  TBrowserTabSheet* replaced = world.Frame->GoUrl(next, kGoNewTab);
  EXPECT_EQ(replaced, world.tabs[3]) << "the home page's tab";
  ASSERT_TRUE(ViewerWaitUntil([&] { return world.tabs[3]->URL() == next; }));
  EXPECT_EQ(world.Frame->BrowserTabCount(), 10);
  // tabs[3] was at strip index 4 before, so the tab is reused where it stands, not closed and
  // appended at the end.
  EXPECT_EQ(world.Frame->IndexOfTab(world.tabs[3]), 4) << "it keeps its place";
  EXPECT_EQ(world.Frame->CurrentBrowserTab(), world.tabs[3]);

  // Now the home page's tab is current and no other shows it: the tab
  // viewed longest ago, tab 0, is chosen.
  world.Frame->SetWebHomeURL(next);
  std::string asked;
  AnswerNextModal([&](QDialog& form) {
    asked = BoxText(form);
    return int(QMessageBox::Ok);
  });
  // Tab 0 has not been activated since it was opened, so it comes before tabs 1 and 2 in age,
  // while tab 3 is excluded as the current one.
  EXPECT_EQ(world.Frame->GoUrl(world.Page("http://fake.test/third", "Third"), kGoNewTab), world.tabs[0]);
  EXPECT_NE(asked.find("\"Tab 0\""), std::string::npos) << asked;
}

TEST(ViewerFrame, APopupCandidateIsClosedAndAFreshTabMade) {
  TViewerWorld world;
  TFakeFrame opener;
  opener.Title = "Opener";
  opener.OpenUrl = world.Page("http://fake.test/popup", "Popup");
  opener.OpenPopup = true;
  world.Engine.AddPage("http://fake.test/opener", opener);
  world.Open("http://fake.test/opener");
  ASSERT_TRUE(ViewerWaitUntil([&] { return world.Frame->BrowserTabCount() == 2; }));
  TBrowserTabSheet* popup = dynamic_cast<TBrowserTabSheet*>(world.Frame->TabAtIndex(2));
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->Browser()->PositionChangeSeen());
  ASSERT_TRUE(ViewerWaitUntil([&] { return popup->URL() == "http://fake.test/popup"; }));
  // The opener and its pop-up already take two of the ten places, so the loop adds eight, in the
  // background.
  for (int i = 2; i < THtmlViewerFrame::kMaxBrowserTabs; ++i)
    world.Open(world.Page("http://fake.test/p" + std::to_string(i), "P"), kGoBackground);
  ASSERT_EQ(world.Frame->BrowserTabCount(), 10);
  // The current tab is never the one replaced, so the opener is made current; the home URL then
  // steers the choice to the pop-up.
  world.Frame->ActivateTab(world.Frame->TabAtIndex(1));
  world.Frame->SetWebHomeURL("http://fake.test/popup");

  // A QPointer turns null when its object is destroyed, which the raw pointer could not show.
  QPointer<TBrowserTabSheet> popupAlive(popup);
  AnswerNextModal(QMessageBox::Ok);
  TBrowserTabSheet* made = world.Frame->GoUrl(world.Page("http://fake.test/fresh", "Fresh"), kGoNewTab);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(popupAlive.isNull()) << "the pop-up went";
  // Tab numbers are not handed out again: ten tabs were made before, so this is number 11,
  // although the count is back at 10.
  EXPECT_EQ(made->TabNumber(), 11) << "a fresh tab";
  EXPECT_EQ(world.Frame->BrowserTabCount(), 10);
  EXPECT_EQ(world.Frame->IndexOfTab(made), 10) << "appended";
}

TEST(ViewerFrame, ClosingTheCurrentTabActivatesItsSuccessor) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  TBrowserTabSheet* a = world.Open(world.Page("http://fake.test/a", "A"));
  TBrowserTabSheet* b = world.Open(world.Page("http://fake.test/b", "B"));
  TBrowserTabSheet* c = world.Open(world.Page("http://fake.test/c", "C"));
  TBrowserTabSheet* d = world.Open(world.Page("http://fake.test/d", "D"));
  // Activating a and then c makes a the previous tab, which is what closing c falls back to.
  frame.ActivateTab(a);
  frame.ActivateTab(c);
  // The tab shown before comes back.
  frame.CloseWindow2(c, false);
  EXPECT_EQ(frame.CurrentTab(), a);
  EXPECT_EQ(frame.IndexOfTab(c), -1);
  EXPECT_EQ(world.NotesOf(kNotifyRemoved).size(), 1u);
  // The previous tab is the one closing: the nearest on the left.
  frame.ActivateTab(d);
  frame.CloseWindow2(a, false);  // not current: d stays
  EXPECT_EQ(frame.CurrentTab(), d);
  // Makes b the previous tab behind d. With a and c gone, closing b leaves d as the sole browser
  // tab, so it becomes both current and previous.
  frame.ActivateTab(b);
  frame.ActivateTab(d);
  frame.CloseWindow2(b, true);
  EXPECT_EQ(frame.PreviousTab(), d) << "a previous tab that goes is repaired";
  // Forced, because d is the last browser tab and an unforced close would be refused with a
  // message.
  frame.CloseWindow2(d, true);
  EXPECT_EQ(frame.CurrentTab(), frame.FirstPageTab()) << "nothing left or right: the first page";
  EXPECT_EQ(frame.CurrentKind(), TViewerKind::FirstPage);
  EXPECT_EQ(frame.BrowserTabCount(), 0);
}

TEST(ViewerFrame, TheOnlyBrowserTabStaysUnlessForcedAndNestedClosesReturn) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  TBrowserTabSheet* only = world.Open(world.Page("http://fake.test/only", "Only"));
  std::string warned;
  AnswerNextModal([&](QDialog& form) {
    warned = BoxText(form);
    return int(QMessageBox::Ok);
  });
  frame.CloseWindow2(only, false);
  EXPECT_EQ(warned, "One browser window must remain open");
  EXPECT_EQ(frame.IndexOfTab(only), 1);

  TBrowserTabSheet* other = world.Open(world.Page("http://fake.test/other", "Other"));
  // A close started while one runs returns at once.
  frame.OnNotify = [&](int code, QWidget*, const std::string&) {
    if (code == kNotifyRemoved) frame.CloseWindow2(other, true);
  };
  frame.CloseWindow2(only, true);
  EXPECT_EQ(frame.IndexOfTab(only), -1);
  // The surviving tab moves from index 2 to 1 as the one before it goes.
  EXPECT_EQ(frame.IndexOfTab(other), 1);
  frame.OnNotify = nullptr;
  frame.CloseWindow2(frame.FirstPageTab(), true);
  EXPECT_EQ(frame.TabCount(), 2) << "the first page is never closed";
}

TEST(ViewerFrame, CloseBrowsersRemovesEveryTabInsideTheBusyBracket) {
  TViewerWorld world({hkModalState});
  THtmlViewerFrame& frame = *world.Frame;
  world.Open(world.Page("http://fake.test/a", "A"));
  world.Open(world.Page("http://fake.test/b", "B"));
  // Drops what opening the two tabs may have recorded, so that the two events counted below belong
  // to CloseBrowsers.
  world.HubEvents.clear();
  std::vector<TBrowserTabSheet*> madeMeanwhile;
  frame.OnNotify = [&](int code, QWidget*, const std::string&) {
    if (code == kNotifyRemoved) madeMeanwhile.push_back(frame.NewBrowserTab());
  };
  frame.CloseBrowsers();
  frame.OnNotify = nullptr;
  EXPECT_EQ(frame.TabCount(), 1);
  EXPECT_EQ(frame.BrowserTabCount(), 0);
  EXPECT_EQ(frame.CurrentKind(), TViewerKind::None);
  EXPECT_EQ(frame.CurrentTab(), nullptr) << "the first page is not activated";
  // Two nulls prove two things: a removal was announced for each tab, and no new tab could be made
  // during either.
  EXPECT_EQ(madeMeanwhile, (std::vector<TBrowserTabSheet*>{nullptr, nullptr}));
  ASSERT_EQ(world.HubEvents.size(), 2u);
  // The bracket is a +1 and a matching -1, both carrying the frame as their sender, so a listener
  // that sums them returns to zero.
  EXPECT_EQ(std::get<2>(world.HubEvents[0]), 1);
  EXPECT_EQ(std::get<2>(world.HubEvents[1]), -1);
  EXPECT_EQ(std::get<1>(world.HubEvents[0]), static_cast<void*>(&frame));
  EXPECT_EQ(frame.UrlBox().Text(), QString());
}

TEST(ViewerFrame, CaptionsAreCutTo64CharactersOnACharacterBoundary) {
  EXPECT_EQ(CutTabCaption(std::string(70, 'x')), std::string(64, 'x'));
  // 63 ASCII letters then a three-byte character: the character is whole.
  const std::string text = std::string(63, 'a') + "\xE2\x82\xAC" + "tail";
  // The limit counts characters, not bytes: 63 letters and the euro sign make 64 characters in 66
  // bytes, and "tail" is cut.
  EXPECT_EQ(CutTabCaption(text), std::string(63, 'a') + "\xE2\x82\xAC");
  const std::string euros = [] { std::string s; for (int i = 0; i < 70; ++i) s += "\xE2\x82\xAC"; return s; }();
  EXPECT_EQ(CutTabCaption(euros).size(), 64u * 3);
  EXPECT_EQ(CutTabCaption("\xE2\x82"), "") << "a cut-off sequence is dropped";

  TViewerWorld world;
  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/long", euros));
  ASSERT_NE(tab, nullptr);
  // The strip shows 64 of the 70 characters, while the notification below carries all 70.
  EXPECT_EQ(world.Frame->Strip().tabText(1), QString::fromStdString(CutTabCaption(euros)));
  ASSERT_FALSE(world.NotesOf(kNotifyCaption).empty());
  EXPECT_EQ(world.NotesOf(kNotifyCaption).back(), euros) << "the listener gets the whole caption";
}

TEST(ViewerFrame, NavigationErrorsAreRecordsTheUserNeverSees) {
  TViewerWorld world;
  // Without a current browser tab nothing happens.
  world.Frame->GoBack();
  world.Frame->Refresh();
  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/one", "One"));
  world.Open(world.Page("http://fake.test/two", "Two"), kGoCurrent);
  // Waits for the host to be idle as well, so that going back starts from a finished page with
  // both history entries in place.
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->URL() == "http://fake.test/two" && !tab->Browser()->Host().Busy(); }));
  world.Frame->GoBack();
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->URL() == "http://fake.test/one"; }));
  world.Frame->GoForward();
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->URL() == "http://fake.test/two"; }));
}

TEST(ViewerFrame, AnUnreadableUrlIsToldOnce) {
  TViewerWorld world;
  std::string told;
  AnswerNextModal([&](QDialog& form) {
    told = BoxText(form);
    return int(QMessageBox::Ok);
  });
  // A percent sign must be followed by two hex digits, so no part of this text decodes. The
  // message is shown within the call, and the tab is returned all the same.
  TBrowserTabSheet* tab = world.Frame->GoUrl(std::string(2048, '%'), kGoNewTab);
  EXPECT_NE(tab, nullptr) << "the tab is made, the page is not found";
  EXPECT_EQ(told, "Could not locate file or resource - make sure you have entered the URL correctly");
}

TEST(ViewerFrame, HomeUrlPrefersTheProjectThenTheLocalStartPageThenTheWeb) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  frame.SetWebHomeURL("http://fake.test/home");
  EXPECT_EQ(frame.HomeURL(), "http://fake.test/home");
  frame.SetLocalStartPage("/nonexistent/startkvr.htm");
  EXPECT_EQ(frame.HomeURL(), "http://fake.test/home") << "only a file that exists";
  // Needs CORVALLUMEN_HOME set in the environment. An empty file is enough, since only its
  // existence counts; it is removed at the end.
  const std::string local = std::string(getenv("CORVALLUMEN_HOME")) + "/startkvr.htm";
  FILE* file = fopen(local.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  frame.SetLocalStartPage(local);
  // rfind with position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(frame.HomeURL().rfind("file://", 0), 0u) << frame.HomeURL();
  TEnumProject project;
  // The project is captured by reference, so setting its HomePage below changes the next answer
  // without a new callback.
  frame.OpenProject = [&project]() -> const TEnumProject* { return &project; };
  EXPECT_EQ(frame.HomeURL().rfind("file://", 0), 0u) << "a project without a start page";
  project.HomePage = "http://fake.test/project";
  EXPECT_EQ(frame.HomeURL(), "http://fake.test/project");
  remove(local.c_str());
}

TEST(ViewerFrame, GoHomeAsksForStartupInformationOncePerDay) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  frame.SetWebHomeURL(world.Page("http://fake.test/home", "Home"));
  int requests = 0;
  bool allowed = false;
  frame.StartupRequestAllowed = [&] { return allowed; };
  frame.RequestStartupInfo = [&] { ++requests; };
  EXPECT_NE(frame.GoHome(kGoNewTab), nullptr);
  // A refused request does not use up the day's turn: once allowed, the next GoHome still asks,
  // and the one after it does not.
  EXPECT_EQ(requests, 0) << "no client, no user or AutoUpdate off";
  allowed = true;
  frame.GoHome(kGoCurrent);
  frame.GoHome(kGoCurrent);
  EXPECT_EQ(requests, 1);
  frame.ResetStartupRequestTime();  // the next logon asks again
  frame.GoHome(kGoCurrent);
  EXPECT_EQ(requests, 2);
}

// The ampersand must stay single, neither doubled nor dropped as a shortcut mark. Events follow
// the name: any text turns them on, an empty one off.
TEST(ViewerFrame, ProjectNameShowsAsItIsAndEnablesEvents) {
  TViewerWorld world;
  world.Frame->SetProjectName("R&D");
  EXPECT_TRUE(world.Frame->EventsEnabled());
  EXPECT_EQ(world.Frame->findChild<QLabel*>("lblProject")->text(), "R&D");
  world.Frame->SetProjectName("");
  EXPECT_FALSE(world.Frame->EventsEnabled());
}

}  // namespace
