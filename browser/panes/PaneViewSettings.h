// What the user's GUI record keeps of the panes: each pane's column layout
// in a text slot (0 project bookmarks, 1 resources, 2 navigation, 3 link
// summary, 4 Scrapbook, 10 new items, 13 snippets) and ten view flags: 0-3
// the rating modes of project bookmarks, navigation, link summary and
// Scrapbook; 4-6 the user modes and 7-9 the keyword modes of project
// bookmarks, link summary and Scrapbook.
//
// GUI thread only.
#pragma once

#include "browser/panes/PaneKinds.h"

class TProjectPanes;
class TReportAdapter;
class TUserGUI;

// The pane's adapter; null for a kind without one (the statistics).
TReportAdapter* PaneAdapter(TProjectPanes& panes, TPaneKind pane);
// The text slot of the pane's columns; -1 for none.
int PaneColumnsText(TPaneKind pane);
// The pane whose columns a text slot holds; 0 for none.
TPaneKind PaneOfColumnsText(int text);

// The stored layout of the slot applied to its pane; false when it could
// not be read (the pane keeps its columns).
bool LoadPaneColumns(TProjectPanes& panes, const TUserGUI& gui, int text);
// The pane's columns stored in its slot (record type 65).
void StorePaneColumns(TProjectPanes& panes, TPaneKind pane, TUserGUI& gui);

void StorePaneViewFlags(TProjectPanes& panes, TUserGUI& gui);
void ApplyPaneViewFlag(TProjectPanes& panes, const TUserGUI& gui, int flag);
