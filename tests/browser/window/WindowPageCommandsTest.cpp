// The window runs the page and pane commands by their menu handler names
// on its own view frame (over the scripted engine) and hub.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>

#include "FakeBrowserEngine.h"
#include "WindowTestSupport.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/SnippetPreview.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumSnippets.h"
#include "web/tab/OBrowserTab.h"

namespace {

// A started window without a server over the scripted engine.
class WindowPageCommands : public testing::Test {
 protected:
  void SetUp() override {
    TBrowserForm::TOptions options;
    options.Engine = &engine;
    Window = std::make_unique<TTestBrowserWindow>(false, std::move(options));
    ASSERT_TRUE(Window->Start());
  }
  TFakeEngine engine;  // outlives the window
  std::unique_ptr<TTestBrowserWindow> Window;
};

}  // namespace

TEST_F(WindowPageCommands, RunTheMailAndExplorerBarCommandsOnTheViewFrame) {
  TTestBrowserWindow& window = *Window;
  ASSERT_NE(window.Form->Viewer(), nullptr);
  std::vector<std::string> mails;
  window.Form->Hooks().AddHook(hkSendEmail, MakeHookFn(&mails, nullptr, [&mails](int32_t, intptr_t, const std::string& kind) {
                                 mails.push_back(kind);
                               }));
  EXPECT_TRUE(window.Form->PageCommand("miViewExplorerBarClick"));
  ASSERT_NE(window.Form->Viewer()->CurrentBrowserTab(), nullptr) << "the bar belongs to a browser tab";
  EXPECT_TRUE(window.Form->Viewer()->ExplorerBarVisible());
  EXPECT_TRUE(window.Form->PageCommand("miViewExplorerBarClick"));
  EXPECT_FALSE(window.Form->Viewer()->ExplorerBarVisible());
  TFakeFrame page;
  page.Title = "Mailed";
  engine.AddPage("http://fake.test/mailed", page);
  window.Form->Viewer()->GoUrl("http://fake.test/mailed", kGoCurrent);
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return window.Form->Viewer()->CurrentBrowserTab()->URL() == "http://fake.test/mailed"; }, 5000));
  EXPECT_TRUE(window.Form->PageCommand("miProjectEmailLinkClick"));
  EXPECT_TRUE(window.Form->PageCommand("miProjectEmailPageClick"));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return mails.size() == 2; }, 5000));
  EXPECT_EQ(mails, (std::vector<std::string>{"emaillink", "emailpage"}));
  // Without an open project the panes' Copy Link finds no row.
  EXPECT_TRUE(window.Form->PageCommand("miProjectSnippetsCopyLinkClick"));
  window.Form->Hooks().RemoveHook(MakeHookFn(&mails, nullptr, nullptr).Key);
}

// A snippet chosen in its pane (hub 225, the row as data) takes the banner
// area while a project is open; each way of leaving it clears the panel and
// gives the area back to the banner, and the "Hide" switch sees it as shown.
TEST_F(WindowPageCommands, TheSnippetPreviewTakesTheBannerAreaUntilSomethingElseIsShown) {
  TTestBrowserWindow& window = *Window;
  TBrowserForm& form = *window.Form;
  TWindowChrome& chrome = *form.Chrome();
  chrome.EnableProjectCommands(true);  // as an opened project does
  TEnumSnippet snippet;
  snippet.Id = 31;
  snippet.Caption = std::string(60, 'x');
  snippet.SourceUrl = "http://127.0.0.1/lens";
  snippet.Content = "<b>lens</b>";
  auto select = [&](const TEnumSnippet* row) { form.Hooks().Fire(hkSnippetSelected, reinterpret_cast<intptr_t>(row)); };
  QStackedWidget& area = *chrome.ControlBar().BannerArea();

  // Nothing is made for a window that never showed a snippet.
  select(nullptr);
  EXPECT_EQ(chrome.SnippetPreview(), nullptr);

  struct Leave {
    const char* Way;
    std::function<void()> Run;
  };
  const std::vector<Leave> leaves = {
      {"no snippet selected", [&] { select(nullptr); }},
      {"comments shown for a URL", [&] { chrome.Banner().ShowCommentsFor("http://127.0.0.1/other", 0); }},
      {"Hide without a bookmark shown", [&] { form.SetHideMode(true); }},
  };
  for (const Leave& leave : leaves) {
    SCOPED_TRACE(leave.Way);
    select(&snippet);
    TSnippetPreview* preview = chrome.SnippetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(area.currentWidget(), preview);
    EXPECT_EQ(preview->SnippetId(), 31);
    EXPECT_EQ(preview->SnippetUrl(), "http://127.0.0.1/lens");
    EXPECT_EQ(preview->TitleLabel().text().toStdString(), std::string(50, 'x') + " ...");
    EXPECT_TRUE(chrome.SnippetPreviewVisible());

    leave.Run();
    EXPECT_EQ(preview->SnippetId(), 0);
    EXPECT_EQ(preview->TitleLabel().text(), "");
    EXPECT_FALSE(chrome.SnippetPreviewVisible());
    EXPECT_EQ(area.currentWidget(), chrome.ControlBar().BannerImage());
    form.SetHideMode(false);
  }

  // Without an open project the banner keeps the area.
  chrome.EnableProjectCommands(false);
  select(&snippet);
  EXPECT_FALSE(chrome.SnippetPreviewVisible());
  EXPECT_EQ(area.currentWidget(), chrome.ControlBar().BannerImage());
}
