// The view frame's questions and reports: the link prompt, visited URLs,
// blocked URLs and the notifications 193 to 201.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QLabel>

#include "MenuTestFakes.h"
#include "browser/window/FrameCallbacks.h"
#include "core/records/BannedUrls.h"
#include "ui/forms/FBase.h"
#include "web/tab/OURLFrame.h"

namespace {

struct TScriptedCallbackPort : IFrameCallbackPort {
  // The default has one of the two bits that let the link prompt appear, so a test that sets no
  // options still gets the menu.
  uint32_t Options = 0x10;
  std::vector<std::string> Bookmarks;
  std::string Choice;
  int MenusShown = 0;
  std::vector<std::string> Pending;
  int Flushes = 0;
  // Handed back for whatever URL is asked about; null means no entry matches. The port does not
  // own it, so the entry must outlive the bench.
  const TBannedURL* Blocked = nullptr;
  bool Messages = false;

  uint32_t UserOptionFlags() const override { return Options; }
  bool IsProjectBookmark(const std::string& url) const override {
    return std::find(Bookmarks.begin(), Bookmarks.end(), url) != Bookmarks.end();
  }
  // Returns the name of the chosen menu item; an empty string is a menu closed without a choice.
  std::string ShowLinkMenu() override {
    ++MenusShown;
    return Choice;
  }
  void AddPendingUrl(const TNavigationEntry& entry) override { Pending.push_back(entry.URL); }
  void FlushPendingUrls() override { ++Flushes; }
  const TBannedURL* FindBlockedUrl(const std::string&) const override { return Blocked; }
  bool ShowsBlockedMessages() const override { return Messages; }
};

// Port is declared before Callbacks because members are built in declaration order and Callbacks
// takes Port in its constructor.
struct TCallbackBench : TMenuBench {
  TScriptedCallbackPort Port;
  TFrameCallbacks Callbacks{Menu, Commands, Frame, Host, Port};
};

// Frames are not copied (they own their host's bookkeeping): each is made on the heap.
std::unique_ptr<TURLFrame> FrameAt(const std::string& url, uint8_t flags = 0) {
  auto frame = std::make_unique<TURLFrame>(1, 0);
  frame->Entry().URL = url;
  frame->Entry().Flags = flags;
  return frame;
}

}  // namespace

// A true result means the link must not load in place. That covers a dismissed menu and a cancel,
// and also the two new-tab choices, where the address has already been opened elsewhere through
// GoUrl.
TEST(FrameCallbacks, LinkPromptShowsOnlyWhenTightFocusApplies) {
  struct TCase {
    const char* what;
    uint32_t options;
    uint8_t flags;
    bool bookmark;
    const char* choice;
    bool menu, cancelled;
    std::vector<std::string> frameCalls;
  };
  // Either bit, 0x10 or 0x01, is enough for the menu, and both together (0x11) still show it once.
  // A snippet page or a project bookmark passes without a menu even though a bit is set.
  const TCase cases[] = {
      {"neither option bit", 0x02, 0, false, "", false, false, {}},
      {"snippet page", 0x10, kEntrySnippetPage, false, "", false, false, {}},
      {"project bookmark", 0x01, 0, true, "", false, false, {}},
      {"dismissed", 0x01, 0, false, "", true, true, {}},
      {"continue", 0x10, 0, false, "miBrowserContinueNavClick", true, false, {}},
      {"cancel", 0x10, 0, false, "miBrowserCancelClick", true, true, {}},
      {"new tab", 0x10, 0, false, "miBrowserOpenInNewWindowClick", true, true, {"GoUrl http://127.0.0.1/a 1 0"}},
      {"background tab", 0x11, 0, false, "miBrowserSendToNewWindowClick", true, true,
       {"GoUrl http://127.0.0.1/a 2 0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCallbackBench bench;
    bench.Port.Options = c.options;
    if (c.bookmark) bench.Port.Bookmarks = {"http://127.0.0.1/a"};
    bench.Port.Choice = c.choice;
    EXPECT_EQ(bench.Callbacks.LinkNavigationPrompt(*FrameAt("http://127.0.0.1/a", c.flags)), c.cancelled);
    EXPECT_EQ(bench.Port.MenusShown, c.menu ? 1 : 0);
    EXPECT_EQ(bench.Frame.Calls, c.frameCalls);
  }
}

// Both prompts share one bench on purpose: a cancel left over from the first would make the second
// return true, although saving a bookmark lets the navigation go on.
TEST(FrameCallbacks, ACancelIsForgottenByTheNextPrompt) {
  TCallbackBench bench;
  bench.Port.Choice = "miBrowserCancelClick";
  EXPECT_TRUE(bench.Callbacks.LinkNavigationPrompt(*FrameAt("http://127.0.0.1/a")));
  bench.Port.Choice = "miBrowserSaveToProjectBookmarksClick";
  bench.Frame.State.TabKind = TFrameTabKind::Browser;
  EXPECT_FALSE(bench.Callbacks.LinkNavigationPrompt(*FrameAt("http://127.0.0.1/a")));
  EXPECT_EQ(bench.Host.Calls, std::vector<std::string>{"AddBookmarkForPage project"});
  // Runs a command directly with its own URL, with no prompt before it. The clipboard belongs to
  // the whole application, so this replaces its content.
  bench.Callbacks.RunContextCommand("miBrowserCopyLinkClick", "http://127.0.0.1/copied", 0);
  EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1/copied");
}

// The frame with an empty URL is dropped without disturbing the order of the others, and the flush
// comes once per batch, not once per page.
TEST(FrameCallbacks, VisitedUrlsAreKeptInOrderAndFlushedOnce) {
  TCallbackBench bench;
  const auto a = FrameAt("http://127.0.0.1/a"), empty = FrameAt(""), b = FrameAt("http://127.0.0.1/b");
  bench.Callbacks.AddVisitedUrls({a.get(), empty.get(), b.get()});
  EXPECT_EQ(bench.Port.Pending, (std::vector<std::string>{"http://127.0.0.1/a", "http://127.0.0.1/b"}));
  EXPECT_EQ(bench.Port.Flushes, 1);
}

// An entry with a content pattern is reported with the full URL, one without it by its URL
// pattern. A null message in a row means that no box may appear.
TEST(FrameCallbacks, BlockedUrlsAreRefusedAndToldOnlyWhenAsked) {
  TBannedURL byPattern;
  byPattern.UrlPattern = "ads";
  TBannedURL byContent;
  byContent.UrlPattern = "127.0.0.1";
  byContent.ContentPattern = "*.swf";
  struct TCase {
    const char* what;
    bool snippetsTab;
    const TBannedURL* entry;
    bool messages;
    bool allowed;
    const char* message;
  };
  const TCase cases[] = {
      {"no entry", false, nullptr, true, true, nullptr},
      {"silent", false, &byPattern, false, false, nullptr},
      {"pattern told", false, &byPattern, true, false, "The URLs containing \"ads\" are blocked"},
      {"content told", false, &byContent, true, false, "The content for this URL \"http://127.0.0.1/ads/x.swf\" is blocked"},
      {"never in the snippets tab", true, &byPattern, true, true, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCallbackBench bench;
    bench.Port.Blocked = c.entry;
    bench.Port.Messages = c.messages;
    std::string shown;
    // The answer must be armed before the call, since a modal box would hold the call until it is
    // closed.
    AnswerNextModal([&](QDialog& form) {
      for (QLabel* label : form.findChildren<QLabel*>())
        if (!label->text().isEmpty()) shown = label->text().toStdString();
      return QMessageBox::Ok;
    });
    EXPECT_EQ(bench.Callbacks.CheckBlockedUrl(c.snippetsTab, "http://127.0.0.1/ads/x.swf"), c.allowed);
    // One answer left over proves that no box was shown. Clearing it also keeps it from reaching
    // the next row, where its reference to this row's text would dangle.
    const bool unused = ClearModalAnswers() == 1;
    EXPECT_EQ(unused, c.message == nullptr);
    if (c.message) EXPECT_EQ(shown, c.message);
  }
}

// A browser tab needs a second one beside it before the close items are enabled, while a document
// tab enables them even with no browser tabs.
TEST(FrameCallbacks, CloseItemsFollowTheTabKindOnTabListChanges) {
  struct TCase {
    TFrameTabKind kind;
    int browserTabs;
    int code;
    bool before, after;
  };
  // Where a change is expected, the items start in the opposite state. With no tab kind they keep
  // their state, so that case runs from both enabled and disabled. Code 713 counts as a tab-list
  // change too.
  const TCase cases[] = {
      {TFrameTabKind::Browser, 2, 193, false, true},   {TFrameTabKind::Browser, 1, 713, true, false},
      {TFrameTabKind::FirstPage, 3, 201, true, false}, {TFrameTabKind::Document, 0, 193, false, true},
      {TFrameTabKind::None, 0, 201, true, true},       {TFrameTabKind::None, 0, 201, false, false},
      {TFrameTabKind::Browser, 2, 199, false, false},  // not a tab-list code
  };
  for (const TCase& c : cases) {
    TCallbackBench bench;
    bench.Frame.State.TabKind = c.kind;
    bench.Frame.State.BrowserTabCount = c.browserTabs;
    bench.Frame.State.CurrentTab = 5;
    bench.Item("miClose")->setEnabled(c.before);
    bench.Item("miProjectCloseWindow")->setEnabled(c.before);
    bench.Callbacks.ViewFrameNotify(c.code, 5, "");
    EXPECT_EQ(bench.Item("miClose")->isEnabled(), c.after) << c.code;
    EXPECT_EQ(bench.Item("miProjectCloseWindow")->isEnabled(), c.after) << c.code;
  }
}

// The hub is told last, after the buttons, status text and comments already match the new tab.
TEST(FrameCallbacks, ActiveBrowserTabRunsTheStepsInOrder) {
  TCallbackBench bench;
  bench.Frame.State.TabKind = TFrameTabKind::Browser;
  bench.Frame.State.CurrentTab = 5;
  bench.Frame.State.BrowserTabCount = 2;
  bench.Frame.State.NavFlags = navflag::kBack | navflag::kHome;
  bench.Frame.State.StatusText = "Done";
  bench.Frame.State.Url = "http://127.0.0.1/page";
  bench.Callbacks.ViewFrameNotify(193, 5, "");
  EXPECT_EQ(bench.Frame.Calls, std::vector<std::string>{"SetNavButtons 10"});
  EXPECT_EQ(bench.Host.Calls, (std::vector<std::string>{"TempHide off", "KeywordWindowNotify 193", "StatusText 'Done'",
                                                        "RepaintStatusBar",
                                                        "ShowCommentsFor 'http://127.0.0.1/page' project",
                                                        "FireHub 193 5 "}));
  EXPECT_TRUE(bench.Item("miGoBack")->isEnabled());
  EXPECT_FALSE(bench.Item("miGoForward")->isEnabled());
  EXPECT_FALSE(bench.Item("miViewStop")->isEnabled());
  EXPECT_FALSE(bench.Item("miViewRefresh")->isEnabled());
  EXPECT_TRUE(bench.Item("miGoHome")->isEnabled());
  EXPECT_TRUE(bench.Item("miGoStartPage")->isEnabled());
  EXPECT_TRUE(bench.Item("miGo2Home")->isEnabled());
  // The flags are replaced, not added to: with only forward set, the start page item must go off
  // again, which shows that 198 recomputes the items from the current state.
  bench.Frame.State.NavFlags = navflag::kForward;
  bench.Callbacks.ViewFrameNotify(198, 5, "");
  EXPECT_FALSE(bench.Item("miGo2StartPage")->isEnabled());
  EXPECT_TRUE(bench.Item("miGoForward")->isEnabled());
  EXPECT_TRUE(bench.Item("miProjectEmailLink")->isEnabled());
}

TEST(FrameCallbacks, OtherCodesAndPages) {
  struct TCase {
    const char* what;
    TFrameTabKind kind;
    int code;
    intptr_t tab;
    std::vector<std::string> frame, window;
  };
  // Tab 6 is never the current one, so its caption change reaches only the hub, whereas its status
  // text still repaints the bar.
  const TCase cases[] = {
      {"no tab: frame re-laid out, pane refreshed", TFrameTabKind::FirstPage, 193, 0,
       {"FrameResize", "SetNavButtons 0"},
       {"TempHide on", "KeywordWindowNotify 193", "StatusText ''", "RepaintStatusBar", "RefreshPane", "FireHub 193 0 x"}},
      {"document tab", TFrameTabKind::Document, 193, 5, {"FrameResize", "SetNavButtons 0"},
       {"TempHide on", "KeywordWindowNotify 193", "RepaintStatusBar", "ShowCommentsFor ''", "FireHub 193 5 x"}},
      {"caption of the current browser tab", TFrameTabKind::Browser, 199, 5, {},
       {"ShowCommentsFor '' project", "ArbitrateBannerArea clear", "FireHub 199 5 x"}},
      {"caption of another tab", TFrameTabKind::Browser, 199, 6, {}, {"FireHub 199 6 x"}},
      {"status text of another tab", TFrameTabKind::Browser, 196, 6, {}, {"RepaintStatusBar", "FireHub 196 6 x"}},
      {"progress of the current tab", TFrameTabKind::Browser, 197, 5, {}, {"RepaintStatusBar", "FireHub 197 5 x"}},
      {"command state", TFrameTabKind::Browser, 198, 5, {"SetNavButtons 0"}, {"FireHub 198 5 x"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCallbackBench bench;
    bench.Frame.State.TabKind = c.kind;
    // The first page row reports tab 0 and has 0 as its current tab; the other rows use 5, so that
    // 5 and 6 tell the current tab from another.
    bench.Frame.State.CurrentTab = c.kind == TFrameTabKind::FirstPage ? 0 : 5;
    bench.Callbacks.ViewFrameNotify(c.code, c.tab, "x");
    EXPECT_EQ(bench.Frame.Calls, c.frame);
    EXPECT_EQ(bench.Host.Calls, c.window);
    // The e-mail link item follows the kind of the current tab whatever the code, even when the
    // notification is about another tab.
    EXPECT_EQ(bench.Item("miProjectEmailLink")->isEnabled(), c.kind == TFrameTabKind::Browser);
  }
}
