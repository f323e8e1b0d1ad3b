// What the page context menu offers for one right click: the link items
// follow whether project commands may run (in the snippets tab only over a
// link that is not one of the snippet pages), "Save Snippets" needs a
// selection outside the snippets tab, the background item a background
// image, the bookmark item a commented bookmark of the page, and the
// frame's mail-unsafe link item a page that is not a mailto address.
#pragma once

#include <string>

// The facts of the click the rules read.
struct TPagePopupFacts {
  bool BrowserTabCurrent = false;
  bool ProjectCommandsEnabled = false;
  bool SnippetsTab = false;        // the current tab shows the snippet pages
  std::string ElementUrl;          // the address under the mouse; empty: none
  bool ElementIsSnippetPage = false;
  bool HasSelection = false;       // selected text, image or link
  std::string BackgroundUrl;       // the page's background image; empty: none
  bool FrameOffersEditBookmark = false;
  std::string PageUrl;
  bool PageHasCommentedBookmark = false;  // in the open project, not marked for deletion
};

struct TPagePopupState {
  bool Applies = false;  // false: no browser tab, the menu is left as it is
  // Open in New Window, Send To New Window, Copy Link, Add to Project
  // Bookmarks, Add to Scrapbook, Block URL, Add to Tour, Add To-Do Task.
  bool LinkItems = false;
  bool SaveSnippets = false;
  bool SaveBackgroundVisible = false;
  bool EditBookmarkVisible = false;
  std::string PageBookmarkUrl;  // the bookmark the edit item opens
  bool NonMailtoLinkItem = false;
};

TPagePopupState PagePopupState(const TPagePopupFacts& facts);
