// The main window's calls that concern the first page's panes: the tours
// submenu of the Project menu and of the page menu, the comments that
// follow the pane showing, the panes a project limit question leads to,
// a category's first resource, and the find helper of the pane showing.
//
// GUI thread only; each does nothing while there is no session or frame.
#pragma once

#include <cstdint>

class QMenu;
class TBrowserForm;
class TRVFindHelper;

// The open project's tours and "New Tour...": a tour gets the current
// browser tab's page (the project bookmark of exactly its URL, else
// nothing), or, on the first page, the selection of the pane showing.
void FillWindowToursMenu(TBrowserForm& window, QMenu& menu);
// The first page became current or changed its caption: the comments show
// what the pane showing (its section) has current.
void RefreshPaneComments(TBrowserForm& window, int section);
// Yes to a project limit question: 2202 the navigation history's "Delete
// old URLs...", 2257 the link summary's "Delete old entries...".
void ShowDeleteOldEntries(TBrowserForm& window, int32_t code);
// The resources section shows with the category's first resource current.
void SelectResourceCategory(TBrowserForm& window, int32_t categoryId);
// The find helper of the pane showing; the research section's only on its
// link summary page; null without one.
TRVFindHelper* PaneFindHelper(TBrowserForm& window);
