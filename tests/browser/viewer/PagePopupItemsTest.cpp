// The page context menu's rules put on the window's real menu: which items
// each state enables or shows, and a state that does not apply (no browser
// tab) leaving the menu as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "WindowTestSupport.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/PagePopupItems.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowViewer.h"

namespace {

QAction* PopupItemNamed(QMenu& menu, const char* name) {
  for (QAction* item : menu.actions())
    if (item->objectName() == QLatin1String(name)) return item;
  return nullptr;
}

}  // namespace

TEST(PagePopupItems, TheWindowsPageMenuFollowsTheRules) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  ASSERT_NE(window.Form->Viewer(), nullptr);
  QMenu& menu = window.Form->Viewer()->ContextMenuWidget();
  const char* const linkItems[] = {"miOpenNewWindow", "miSendNewWindow", "miCopyLink",
                                   "miAddBookmark",   "miAddScrapbook",  "miBlockUrl"};
  for (const char* name : linkItems) ASSERT_NE(PopupItemNamed(menu, name), nullptr) << name;
  QAction* properties = PopupItemNamed(menu, "miBookmarkProperties");
  QAction* targetResource = PopupItemNamed(menu, "miSaveTargetResource");
  ASSERT_NE(properties, nullptr);
  ASSERT_NE(targetResource, nullptr);

  struct {
    const char* Name;
    bool Link, EditBookmark, NonMailto;
  } const cases[] = {
      {"a link with project commands", true, false, true},
      {"no project commands", false, false, true},
      {"a commented bookmark of the page", true, true, true},
      {"a mailto page", true, false, false},
  };
  for (const auto& c : cases) {
    TPagePopupState state;
    state.Applies = true;
    state.LinkItems = c.Link;
    state.EditBookmarkVisible = c.EditBookmark;
    state.NonMailtoLinkItem = c.NonMailto;
    // Every item starts the other way round, so each one set shows.
    for (const char* name : linkItems) PopupItemNamed(menu, name)->setEnabled(!c.Link);
    properties->setVisible(!c.EditBookmark);
    targetResource->setEnabled(!c.NonMailto);
    ApplyPagePopupState(menu, state);
    for (const char* name : linkItems) EXPECT_EQ(PopupItemNamed(menu, name)->isEnabled(), c.Link) << c.Name << ": " << name;
    EXPECT_EQ(properties->isVisible(), c.EditBookmark) << c.Name;
    EXPECT_EQ(targetResource->isEnabled(), c.NonMailto) << c.Name;
  }

  // Without a browser tab the window's popup step leaves every item alone.
  ASSERT_EQ(window.Form->Viewer()->CurrentBrowserTab(), nullptr);
  ASSERT_TRUE(window.Form->Viewer()->OnContextMenu);
  for (const char* name : linkItems) PopupItemNamed(menu, name)->setEnabled(true);
  properties->setVisible(true);
  window.Form->Viewer()->OnContextMenu(nullptr);
  for (const char* name : linkItems) EXPECT_TRUE(PopupItemNamed(menu, name)->isEnabled()) << name;
  EXPECT_TRUE(properties->isVisible());
}
