// The window's "Add bookmark" commands reach the page commands only once the
// view frame has handed over its page port, and open the bookmark dialog as
// the window's own.
#include <gtest/gtest.h>

#include <memory>

#include "browser/ScriptedPagePort.h"
#include "browser/services/WindowLogic.h"
#include "browser/viewer/PageBookmarks.h"
#include "browser/window/FBrowser.h"
#include "platform/Messages.h"
#include "ui/forms/FBase.h"

TEST(WindowPageBookmarks, TheCommandsWaitForThePagePortThenOpenTheWindowsDialog) {
  TBrowserForm::TOptions options;
  options.StartServer = false;
  options.Logic = std::make_unique<TWindowLogic>();
  auto window = std::make_unique<TBrowserForm>(std::move(options));
  window->AddBookmarkForPage(true);
  EXPECT_EQ(window->PageBookmarks(), nullptr);

  // The client and the view frame's own port come with the deferred
  // start-up, the port in a later turn than the client, with the
  // connection; with no browser tab open the commands do nothing.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window->Client() != nullptr; }, 10000));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window->Connection() != nullptr; }, 10000));
  window->AddBookmarkForPage(true);
  ASSERT_NE(window->PageBookmarks(), nullptr);
  EXPECT_FALSE(window->PageBookmarks()->CancelNavigation());

  pagetest::TScriptedPage page;
  page.Current.Url = "http://127.0.0.1/page";
  page.Current.Title = "Page";
  page.Frames = {{page.Current, false, {}}};
  window->SetPageBookmarkPort(&page);
  std::string caption;
  QWidget* owner = nullptr;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    owner = dialog.parentWidget();
    return int(QDialog::Rejected);
  });
  window->AddBookmarkForPage(true);
  EXPECT_EQ(caption, "Add bookmark to Current Project");
  EXPECT_EQ(owner, window.get());
  ASSERT_NE(window->PageBookmarks(), nullptr);
  EXPECT_TRUE(window->PageBookmarks()->CancelNavigation());
  window->SetPageBookmarkPort(nullptr);
  window.reset();
  ProcessMessages();
}
