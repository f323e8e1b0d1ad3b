/*
 * Works out one click's menu state from its facts alone, keeping nothing between calls;
 * ApplyPagePopupState then puts the result on the menu.
 */
#include "browser/viewer/PagePopup.h"

#include "core/UrlUtils.h"

TPagePopupState PagePopupState(const TPagePopupFacts& facts) {
  TPagePopupState state;
  if (!facts.BrowserTabCurrent) return state;
  state.Applies = true;
  state.LinkItems = facts.ProjectCommandsEnabled;
  if (state.LinkItems && facts.SnippetsTab) state.LinkItems = !facts.ElementUrl.empty() && !facts.ElementIsSnippetPage;
  state.SaveSnippets = !facts.SnippetsTab && facts.HasSelection;
  state.SaveBackgroundVisible = !facts.BackgroundUrl.empty();
  // Visibility follows from this address, so a page with an empty URL hides the item even when
  // both facts hold.
  if (facts.FrameOffersEditBookmark && facts.PageHasCommentedBookmark) state.PageBookmarkUrl = facts.PageUrl;
  state.EditBookmarkVisible = !state.PageBookmarkUrl.empty();
  state.NonMailtoLinkItem = URLSchemeOf(facts.PageUrl) != usMailto;
  return state;
}
