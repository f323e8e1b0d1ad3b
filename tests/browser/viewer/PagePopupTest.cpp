// The page context menu's rules as a table of clicks: browser tab or not,
// project commands, the snippets tab, the element under the mouse, a
// selection, the background, the commented bookmark and a mailto page.
#include <gtest/gtest.h>

#include "browser/viewer/PagePopup.h"

namespace {

// Gives PagePopupState one set of facts for each kind of click and compares the state it returns
// with a row of expected flags. PopupFacts builds the usual facts for a current browser tab, and
// the test changes single fields of copies for the special cases. No menu or window is involved,
// so each row shows the rule alone.
struct TPopupCase {
  const char* Name;
  TPagePopupFacts Facts;
  bool Applies, Link, Snippets, Background, EditBookmark, NonMailto;
};

TPagePopupFacts PopupFacts(bool commands, bool snippetsTab, const char* element, bool snippetPage, bool selection) {
  TPagePopupFacts f;
  f.BrowserTabCurrent = true;
  f.ProjectCommandsEnabled = commands;
  f.SnippetsTab = snippetsTab;
  f.ElementUrl = element;
  f.ElementIsSnippetPage = snippetPage;
  f.HasSelection = selection;
  f.PageUrl = "http://127.0.0.1/page";
  return f;
}

}  // namespace

TEST(PagePopup, TheItemsFollowTheClick) {
  // Project commands and a selection are on, so all flags staying false shows that the missing tab
  // overrides them.
  TPagePopupFacts noTab;
  noTab.ProjectCommandsEnabled = true;
  noTab.HasSelection = true;
  TPagePopupFacts background = PopupFacts(true, false, "", false, false);
  background.BackgroundUrl = "http://127.0.0.1/bg.gif";
  TPagePopupFacts commented = PopupFacts(true, false, "", false, false);
  commented.FrameOffersEditBookmark = true;
  commented.PageHasCommentedBookmark = true;
  // This copy and the next each switch off one of two facts; the edit item needs both.
  TPagePopupFacts notOffered = commented;
  notOffered.FrameOffersEditBookmark = false;
  TPagePopupFacts uncommented = commented;
  uncommented.PageHasCommentedBookmark = false;
  TPagePopupFacts mailto = PopupFacts(true, false, "", false, false);
  // Upper case on purpose: the scheme must be recognised whatever its case.
  mailto.PageUrl = "MAILTO:ann@127.0.0.1";

  // After the facts the flags are Applies, Link, Snippets, Background, EditBookmark, NonMailto.
  // Saving snippets follows the selection even with project commands off, but not on the snippets
  // tab. The link items need project commands, and on the snippets tab also an element that is not
  // a snippet page.
  const TPopupCase cases[] = {
      {"no browser tab", noTab, false, false, false, false, false, false},
      {"plain page", PopupFacts(true, false, "", false, false), true, true, false, false, false, true},
      {"project commands off", PopupFacts(false, false, "http://127.0.0.1/a", false, true), true, false, true, false,
       false, true},
      {"snippets tab, nothing under the mouse", PopupFacts(true, true, "", false, true), true, false, false, false,
       false, true},
      {"snippets tab, a snippet page", PopupFacts(true, true, "file:///s/frame.htm", true, false), true, false, false,
       false, false, true},
      {"snippets tab, a link", PopupFacts(true, true, "http://127.0.0.1/a", false, true), true, true, false, false,
       false, true},
      {"snippets tab without project commands", PopupFacts(false, true, "http://127.0.0.1/a", false, false), true,
       false, false, false, false, true},
      {"a selection", PopupFacts(true, false, "", false, true), true, true, true, false, false, true},
      {"a background", background, true, true, false, true, false, true},
      {"a commented bookmark", commented, true, true, false, false, true, true},
      {"the frame offers no bookmark item", notOffered, true, true, false, false, false, true},
      {"a bookmark without comments", uncommented, true, true, false, false, false, true},
      {"a mailto page", mailto, true, true, false, false, false, false},
  };
  for (const TPopupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPagePopupState state = PagePopupState(c.Facts);
    EXPECT_EQ(state.Applies, c.Applies);
    EXPECT_EQ(state.LinkItems, c.Link);
    EXPECT_EQ(state.SaveSnippets, c.Snippets);
    EXPECT_EQ(state.SaveBackgroundVisible, c.Background);
    EXPECT_EQ(state.EditBookmarkVisible, c.EditBookmark);
    // The URL is filled in only together with the edit item and stays empty otherwise.
    EXPECT_EQ(state.PageBookmarkUrl, c.EditBookmark ? c.Facts.PageUrl : std::string());
    EXPECT_EQ(state.NonMailtoLinkItem, c.NonMailto);
  }
}
