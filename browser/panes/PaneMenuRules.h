// What a pane menu shows when it opens: which items are enabled, shown and
// checked, from the state of the pane (its selection, current line, list),
// the server's protocol version and whether Shift is held. Nothing here
// runs a command or rebuilds a submenu.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "browser/panes/PaneKinds.h"

class QAction;

struct TPaneMenuState {
  int Protocol = 0;
  bool Shift = false;
  size_t Selected = 0;
  bool ListEmpty = true;
  bool HasCurrent = false;
  // The current line's site type (link summary) or flags (navigation).
  uint8_t CurrentFlags = 0;
  // The one selected resource or snippet: its link, and a resource's flags.
  bool OneHasLink = false;
  uint32_t OneFlags = 0;
  // The new items' current line is a bookmark.
  bool CurrentIsBookmark = false;
  // The statistics summary has selected text.
  bool TextSelected = false;
  uint8_t RatingMode = 0, KeywordMode = 0, UserMode = 0;
};

// The line links to a snippet category: the add, task and block items go.
constexpr uint8_t kSnippetLinkFlag = 0x20;
constexpr uint32_t kResourceLocked = 0x20;
constexpr uint32_t kResourceWithoutFile = 0x40;

// The name prefix of the pane's items ("miProjectBookmarks"...).
const char* PaneMenuPrefix(TPaneKind pane);

// `item` gives the pane's item of a name (null: none).
void ApplyPaneMenuRules(TPaneKind pane, const TPaneMenuState& state,
                        const std::function<QAction*(const std::string& name)>& item);
