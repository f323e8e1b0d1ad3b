#include "analysis/OBannerManager.h"
#include "browser/startup/StartupInfoEvents.h"

#include <gtest/gtest.h>

#include "FakeBrowserEngine.h"
#include "WindowTestSupport.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/OSettings.h"
#include "web/tab/OBrowserTab.h"

TEST(StartupInfoBoxes, FlagsPickTypeButtonsAndAnswer) {
  struct Case {
    int Flags;
    TMsgDlgType Type;
    QMessageBox::StandardButtons Buttons;
  } cases[] = {
      {0x8000 | 0x4000 | kCheckYes | kCheckNo, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No},
      {0x4000, TMsgDlgType::Information, QMessageBox::Ok},  // low byte 0: OK alone
      {0x2000 | kCheckAbort | kCheckRetry | kCheckIgnore, TMsgDlgType::Error,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore},
      {0x1000 | kCheckOk | kCheckCancel, TMsgDlgType::Warning, QMessageBox::Ok | QMessageBox::Cancel},
      {kCheckAll, TMsgDlgType::Confirmation, QMessageBox::YesToAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    EXPECT_EQ(StartupCheckBoxType(c.Flags), c.Type);
    EXPECT_EQ(StartupCheckButtons(c.Flags), c.Buttons);
  }
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Retry);
  EXPECT_EQ(StartupCheckMessageBox("Try again?", 0x2000 | kCheckRetry | kCheckCancel), kCheckRetry);
  AnswerWindowBox(asked, QMessageBox::No);
  EXPECT_EQ(StartupCheckMessageBox("Sure?", kCheckYes | kCheckNo), kCheckNo);
  AnswerWindowBox(asked, 0);  // closed without a button
  EXPECT_EQ(StartupCheckMessageBox("Hello", 0), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"Try again?", "Sure?", "Hello"}));
}

TEST(StartupInfoBoxes, TheWindowKeepsOnlyWebAddressesASiteSendsAndRunsNothing) {
  TFakeEngine engine;  // the tabs' pages; it outlives the window
  TBrowserForm::TOptions options;
  options.Engine = &engine;
  TTestBrowserWindow window(false, std::move(options));
  ASSERT_TRUE(window.Start());
  TSeamLog seams;
  TSettings& settings = window.Form->Settings();
  const std::string home = settings.WebHomeUrl, status = settings.WebStatusURL;
  TStartupInfoEvents events = window.Form->StartupInfoHandlers();
  // The maker's site moved: both addresses kept, the home's site the frame's home.
  events.HomePageChanged("http://elsewhere.example/home/");
  events.StatusAddress("https://elsewhere.example/status");
  EXPECT_EQ(settings.WebHomeUrl, "http://elsewhere.example/home/");
  EXPECT_EQ(settings.WebStatusURL, "https://elsewhere.example/status");
  {
    TSettings stored;
    stored.Load();
    EXPECT_EQ(stored.WebStatusURL, "https://elsewhere.example/status") << "saved for the next start";
  }
  // Anything but a web address is refused.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://elsewhere.example/", "not an address"}) {
    events.HomePageChanged(url);
    events.StatusAddress(url);
  }
  EXPECT_EQ(settings.WebHomeUrl, "http://elsewhere.example/home/");
  EXPECT_EQ(settings.WebStatusURL, "https://elsewhere.example/status");
  EXPECT_TRUE(window.Calls.empty());  // nothing fed to the connection
  settings.WebHomeUrl = home;  // the process's later tests find the defaults
  settings.WebStatusURL = status;
  ASSERT_TRUE(settings.Save());

  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Yes);
  events.NewerVersion("7.2", "7.1", "http://download.example/");
  AnswerWindowBox(asked, QMessageBox::No);
  events.NewerVersion("7.3", "7.1", "http://download.example/");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Latest website version is 7.2 (your current version is 7.1).  Download now?");
  events.OpenNewsPage("http://news.example/", 45000.5);
  EXPECT_EQ(settings.NewsLastRead, 45000.5);
  events.BannerFeed("feed text");
  EXPECT_EQ(window.Form->BannerFeed(), "feed text");
  seams.Names.clear();  // the pages opened above reached the tab events' placeholders
  // The banner events reach the banner manager (the list address refuses
  // the connection: the cache stays as it was).
  ASSERT_NE(window.Form->Banners(), nullptr);
  events.BannerList("http://127.0.0.1:1/list");
  window.Form->Banners()->EnableRotation(false);
  events.BannerEnable(1);
  EXPECT_TRUE(window.Form->Banners()->RotationOn());
  events.BannerEnable(0);
  EXPECT_FALSE(window.Form->Banners()->RotationOn());
  // Pages that open ask the site-items window for their URL too.
  std::erase(seams.Names, "FindSiteItems");
  EXPECT_TRUE(seams.Names.empty()) << ::testing::PrintToString(seams.Names);
  // The accepted download page replaced the start page in the current tab;
  // the news page opened in a tab of its own.
  THtmlViewerFrame& frame = *window.Form->Viewer();
  auto urlAt = [&frame](int index) {
    auto* tab = dynamic_cast<TBrowserTabSheet*>(frame.TabAtIndex(index));
    return tab ? tab->URL() : std::string();
  };
  EXPECT_TRUE(ProcessMessagesUntil([&] { return urlAt(1) == "http://download.example/" && urlAt(2) == "http://news.example/"; },
                                   5000))
      << urlAt(1) << " " << urlAt(2);
  EXPECT_EQ(frame.BrowserTabCount(), 2);
}
