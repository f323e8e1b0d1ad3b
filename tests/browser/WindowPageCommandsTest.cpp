// The window runs the page and pane commands by their menu handler names
// on its own view frame (over the scripted engine) and hub.
#include <gtest/gtest.h>

#include "FakeBrowserEngine.h"
#include "WindowTestSupport.h"
#include "browser/FHtmlViewer.h"
#include "browser/OBrowserTab.h"
#include "core/HookIds.h"
#include "core/ohooks.h"

TEST(WindowPageCommands, RunTheMailAndExplorerBarCommandsOnTheViewFrame) {
  TFakeEngine engine;
  // The options carry only the engine's address, so the engine is declared before the window and
  // is destroyed after it.
  TBrowserForm::TOptions options;
  options.Engine = &engine;
  TTestBrowserWindow window(false, std::move(options));
  ASSERT_TRUE(window.Start());
  ASSERT_NE(window.Form->Viewer(), nullptr);
  std::vector<std::string> mails;
  window.Form->Hooks().AddHook(hkSendEmail, MakeHookFn(&mails, nullptr, [&mails](int32_t, intptr_t, const std::string& kind) {
                                 mails.push_back(kind);
                               }));
  std::vector<std::string> reached;
  // The recorder holds a reference to `reached`, so it is installed for this one command and taken
  // off straight after. The name filter keeps other placeholders out of the count checked below.
  seam::SetSeamRecorder([&reached](const std::string& name) {
    if (name == "ToggleExplorerBar") reached.push_back(name);
  });
  EXPECT_TRUE(window.Form->PageCommand("miViewExplorerBarClick"));
  seam::SetSeamRecorder(nullptr);
  EXPECT_EQ(reached.size(), 1u);
  ASSERT_NE(window.Form->Viewer()->CurrentBrowserTab(), nullptr) << "the bar belongs to a browser tab";
  TFakeFrame page;
  page.Title = "Mailed";
  engine.AddPage("http://fake.test/mailed", page);
  window.Form->Viewer()->GoUrl("http://fake.test/mailed", kGoCurrent);
  // The new address is awaited before the mail commands run, so they act on a loaded page.
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return window.Form->Viewer()->CurrentBrowserTab()->URL() == "http://fake.test/mailed"; }, 5000));
  EXPECT_TRUE(window.Form->PageCommand("miProjectEmailLinkClick"));
  EXPECT_TRUE(window.Form->PageCommand("miProjectEmailPageClick"));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return mails.size() == 2; }, 5000));
  EXPECT_EQ(mails, (std::vector<std::string>{"emaillink", "emailpage"}));
  // Without an open project the panes' Copy Link finds no row.
  EXPECT_TRUE(window.Form->PageCommand("miProjectSnippetsCopyLinkClick"));
  // A hook is found again by its key, made from the owner and the tag. The same `&mails` and null
  // tag therefore match the hook added above, and the callback can be null. It has to go before
  // `mails` does, which is destroyed ahead of the window.
  window.Form->Hooks().RemoveHook(MakeHookFn(&mails, nullptr, nullptr).Key);
}
