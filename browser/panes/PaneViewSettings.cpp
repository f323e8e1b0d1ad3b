/*
 * Moves pane settings between the live adapters and the user's GUI record: column layouts through
 * text slots, and rating, user and keyword modes through view flags. Two constant tables tie the
 * record's numbers to panes, and both directions read the same tables, so storing and loading
 * agree. The functions work on the record passed in; saving or fetching that record is left to the
 * caller.
 */
#include "browser/panes/PaneViewSettings.h"

#include <array>

#include "browser/panes/ProjectPanes.h"
#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"
#include "core/records/UserGUI.h"

namespace {

struct TColumnsSlot {
  TPaneKind Pane;
  int Text;
};
// The numbers are keys in stored records, so changing one would leave layouts already stored under
// the old number unread. The statistics pane has no entry and gets -1 from PaneColumnsText.
constexpr std::array<TColumnsSlot, 7> kColumnsSlots{{{pkBookmarks, 0},
                                                     {pkResources, 1},
                                                     {pkNavigation, 2},
                                                     {pkResearch, 3},
                                                     {pkScrapbook, 4},
                                                     {pkWhatsNew, 10},
                                                     {pkSnippets, 13}}};

// Which mode of which pane a view flag holds.
enum class TFlagMode { Rating, User, Keyword };
struct TViewFlag {
  TPaneKind Pane;
  TFlagMode Mode;
};
// The position in this array is the stored flag number, so rows must not be reordered. Flag 5, for
// example, is the user mode of pkResearch. Navigation has a rating row and no others.
constexpr std::array<TViewFlag, 10> kViewFlags{{{pkBookmarks, TFlagMode::Rating},
                                                {pkNavigation, TFlagMode::Rating},
                                                {pkResearch, TFlagMode::Rating},
                                                {pkScrapbook, TFlagMode::Rating},
                                                {pkBookmarks, TFlagMode::User},
                                                {pkResearch, TFlagMode::User},
                                                {pkScrapbook, TFlagMode::User},
                                                {pkBookmarks, TFlagMode::Keyword},
                                                {pkResearch, TFlagMode::Keyword},
                                                {pkScrapbook, TFlagMode::Keyword}}};

// Null for panes without the three bookmark modes. Navigation is among them, which is why the
// callers handle its rating mode before coming here.
TBookmarkRVProxy* BookmarkPane(TProjectPanes& panes, TPaneKind pane) {
  switch (pane) {
    case pkBookmarks: return &panes.Bookmarks();
    case pkResearch: return &panes.LinkSummary();
    case pkScrapbook: return &panes.Scrapbook();
    default: return nullptr;
  }
}

}  // namespace

TReportAdapter* PaneAdapter(TProjectPanes& panes, TPaneKind pane) {
  switch (pane) {
    case pkResearch: return &panes.LinkSummary();
    case pkBookmarks: return &panes.Bookmarks();
    case pkNavigation: return &panes.Navigation();
    case pkResources: return &panes.Resources();
    case pkSnippets: return &panes.Snippets();
    case pkScrapbook: return &panes.Scrapbook();
    case pkWhatsNew: return &panes.WhatsNew();
    case pkStats: break;
  }
  return nullptr;
}

int PaneColumnsText(TPaneKind pane) {
  for (const TColumnsSlot& slot : kColumnsSlots)
    if (slot.Pane == pane) return slot.Text;
  return -1;
}

TPaneKind PaneOfColumnsText(int text) {
  for (const TColumnsSlot& slot : kColumnsSlots)
    if (slot.Text == text) return slot.Pane;
  // A number missing from the table, such as 5, ends here. LoadPaneColumns relies on PaneAdapter
  // giving null for this value.
  return TPaneKind{};
}

bool LoadPaneColumns(TProjectPanes& panes, const TUserGUI& gui, int text) {
  TReportAdapter* adapter = PaneAdapter(panes, PaneOfColumnsText(text));
  return adapter && LoadColumnProps(gui.GetText(text), adapter->Columns);
}

void StorePaneColumns(TProjectPanes& panes, TPaneKind pane, TUserGUI& gui) {
  TReportAdapter* adapter = PaneAdapter(panes, pane);
  const int text = PaneColumnsText(pane);
  if (!adapter || text < 0) return;
  std::string block;
  // The block carries the record version and type tag, and the columns are written in the version
  // handed to the lambda, so the layout inside matches its header.
  SaveBlockToStr(kRecordVersion, rtColumnListProps,
                 [adapter](TStream& s, uint16_t version) { adapter->Columns.SaveToStream(s, version); }, block);
  gui.SetText(text, block);
}

void StorePaneViewFlags(TProjectPanes& panes, TUserGUI& gui) {
  for (int flag = 0; flag < static_cast<int>(kViewFlags.size()); ++flag) {
    const TViewFlag& f = kViewFlags[flag];
    uint8_t value = 0;
    if (f.Pane == pkNavigation) {
      value = panes.Navigation().RatingMode();
    } else if (const TBookmarkRVProxy* pane = BookmarkPane(panes, f.Pane)) {
      // The mode picks one of three getters; ApplyPaneViewFlag has the matching setters, and a new
      // mode needs a branch in both.
      value = f.Mode == TFlagMode::Rating ? pane->RatingMode()
              : f.Mode == TFlagMode::User ? pane->UserMode()
                                          : pane->KeywordMode();
    }
    gui.SetViewFlag(flag, value);
  }
}

void ApplyPaneViewFlag(TProjectPanes& panes, const TUserGUI& gui, int flag) {
  // The flag indexes the array directly, so numbers outside 0 to 9 are dropped here.
  if (flag < 0 || flag >= static_cast<int>(kViewFlags.size())) return;
  const TViewFlag& f = kViewFlags[flag];
  const uint8_t value = gui.GetViewFlag(flag);
  if (f.Pane == pkNavigation) {
    panes.Navigation().SetRatingMode(value);
    return;
  }
  TBookmarkRVProxy* pane = BookmarkPane(panes, f.Pane);
  if (!pane) return;
  switch (f.Mode) {
    case TFlagMode::Rating: pane->SetRatingMode(value); break;
    case TFlagMode::User: pane->SetUserMode(value); break;
    case TFlagMode::Keyword: pane->SetKeywordMode(value); break;
  }
}
