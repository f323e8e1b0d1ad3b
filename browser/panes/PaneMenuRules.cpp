/*
 * Maps a snapshot of a pane's state to the enabled, visible and checked flags of its menu items.
 * Items are found by name, the pane's prefix plus a short suffix, through a lookup the caller
 * supplies. Check marks are set first, from the table's mode rows; then the pane's own case sets
 * the rest. Nothing is remembered between calls, and an item that no rule names keeps the flags it
 * had.
 */
#include "browser/panes/PaneMenuRules.h"

#include <QAction>

#include "browser/panes/PaneMenuTable.h"

namespace {

// Sets what the pane has of the item; an item the pane lacks is passed over.
class TRuleItems {
 public:
  TRuleItems(TPaneKind pane, const std::function<QAction*(const std::string&)>& item)
      : fPrefix(PaneMenuPrefix(pane)), fItem(item) {}
  void Enable(const char* name, bool on) const {
    if (QAction* a = fItem(fPrefix + name)) a->setEnabled(on);
  }
  void Show(const char* name, bool on) const {
    if (QAction* a = fItem(fPrefix + name)) a->setVisible(on);
  }

 private:
  std::string fPrefix;
  // Held by reference: the caller's lookup must live as long as this object.
  const std::function<QAction*(const std::string&)>& fItem;
};

// The group of add, task and block items of the link summary and the
// navigation: gone on a snippet page's line, else usable with a current line.
void LineGroup(const TRuleItems& items, const TPaneMenuState& state, const char* separator,
               std::initializer_list<const char*> group) {
  // Only this one bit counts: flags 0x21 hide the group, flags 0x01 show it.
  const bool shown = !(state.CurrentFlags & kSnippetLinkFlag);
  // The separator goes with its group, so the menu keeps no stray line.
  items.Show(separator, shown);
  for (const char* name : group) {
    items.Show(name, shown);
    if (shown) items.Enable(name, state.HasCurrent);
  }
}

void CheckModes(TPaneKind pane, const TPaneMenuState& state,
                const std::function<QAction*(const std::string&)>& item) {
  for (const TPaneMenuItem& row : PaneMenuTable()) {
    if (row.Pane != pane) continue;
    // -1 marks a row that is not a mode item, whose check mark must stay untouched. The modes are
    // uint8_t values, 0 to 255, so none can be mistaken for it.
    int mode = -1;
    if (row.Command == TPaneCommand::RatingMode) mode = state.RatingMode;
    if (row.Command == TPaneCommand::KeywordMode) mode = state.KeywordMode;
    if (row.Command == TPaneCommand::UserMode) mode = state.UserMode;
    if (mode < 0) continue;
    // With a rating mode of 255 the rating row tagged 255 is ticked and the other rating rows are
    // cleared.
    if (QAction* a = item(row.Name)) a->setChecked(row.Tag == mode);
  }
}

}  // namespace

// These strings must match the item names in the table, because the rules, the double click and
// the shortcuts all search by them. A value outside the enum gives an empty string, not null, so
// it can still be joined to a suffix.
const char* PaneMenuPrefix(TPaneKind pane) {
  switch (pane) {
    case pkResearch: return "miResearch";
    case pkBookmarks: return "miProjectBookmarks";
    case pkNavigation: return "miNavHist";
    case pkResources: return "miProjectResources";
    case pkSnippets: return "miProjectSnippets";
    case pkScrapbook: return "miTempBookmarks";
    case pkWhatsNew: return "miWhatsNew";
    case pkStats: return "miResearchStats";
  }
  return "";
}

void ApplyPaneMenuRules(TPaneKind pane, const TPaneMenuState& state,
                        const std::function<QAction*(const std::string& name)>& item) {
  const TRuleItems items(pane, item);
  const bool selection = state.Selected > 0;
  CheckModes(pane, state, item);
  switch (pane) {
    case pkBookmarks:
      items.Enable("Copy", selection);
      items.Enable("Delete", selection);
      items.Enable("AddToTour", selection);
      items.Enable("SelectAll", !state.ListEmpty);
      // Strictly above 12: protocol 12 greys the item, 13 enables it, whatever the selection.
      items.Enable("TransfertoProject", state.Protocol > 12);
      items.Show("DeleteOld", state.Protocol >= 20);
      break;
    case pkScrapbook:
      items.Enable("Copy", selection);
      items.Enable("SelectAll", !state.ListEmpty);
      items.Enable("Delete", !state.ListEmpty);
      items.Enable("TransfertoProject", state.Protocol > 12);
      break;
    case pkResearch:
      items.Enable("Copy", selection);
      items.Enable("AddToTour", selection);
      items.Enable("SelectAll", !state.ListEmpty);
      items.Show("DeleteOld", state.Protocol >= 20);
      LineGroup(items, state, "Sep1",
                {"AddToProjectBookmarks", "AddToTemporaryOtherBookmarks", "AddToDoItem", "BlockthisURL"});
      break;
    case pkNavigation:
      // Shift swaps the two delete items. At protocol 20 the menu shows DeleteUrls without Shift
      // and DeleteSelectedUrls with it; at protocol 12 holding Shift hides both.
      items.Show("DeleteUrls", state.Protocol >= 9 && !state.Shift);
      items.Show("DeleteSelectedUrls", state.Shift && state.Protocol > 16);
      items.Enable("Copy", selection);
      items.Enable("AddToTour", selection);
      items.Show("SaveAsResource", true);
      items.Enable("SaveAsResource", selection);
      items.Enable("SelectAll", !state.ListEmpty);
      items.Show("CopyLink", false);
      LineGroup(items, state, "Sep2",
                {"AddToProjectBookmarks", "AddToTemporaryOtherBookmarks", "AddToDoItem", "BlockthisURL"});
      break;
    case pkResources: {
      const bool one = state.Selected == 1;
      items.Enable("AddToTour", selection);
      items.Enable("Copy", selection);
      // The lock bit is known for a single row only. One row with flags 0x20 enables Unlock alone,
      // one with flags 0 enables Lock alone; two or more rows enable both, and no row greys both.
      items.Enable("Lock", state.Selected > 1 || (one && !(state.OneFlags & kResourceLocked)));
      items.Enable("Unlock", state.Selected > 1 || (one && (state.OneFlags & kResourceLocked)));
      // A lone row with flags 0x20 can be saved; with 0x60 the 0x40 bit is set and the item is
      // greyed.
      items.Enable("SaveAs", one && !(state.OneFlags & kResourceWithoutFile));
      items.Enable("OpenWith", one && !(state.OneFlags & kResourceWithoutFile));
      items.Enable("CopyLink", one && state.OneHasLink);
      items.Enable("TransfertoProject", state.Protocol > 12);
      break;
    }
    case pkSnippets:
      items.Enable("AddToTour", selection);
      items.Enable("Copy", selection);
      items.Enable("Delete", selection);
      items.Enable("Move", state.Protocol > 12);
      items.Enable("CopyLink", state.Selected == 1 && state.OneHasLink);
      break;
    case pkWhatsNew:
      items.Enable("OpenInNewWin", state.CurrentIsBookmark);
      items.Enable("SendtoNewWindow", state.CurrentIsBookmark);
      break;
    case pkStats:
      items.Enable("Copy", state.TextSelected);
      items.Show("Recalc", state.Shift);
      break;
  }
}
