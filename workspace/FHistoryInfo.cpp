// The history window's information area and status bar: the selected
// item's details, folder counts, the user trail, the arrows' state, the
// selection announcements and the status area's visibility.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/ResourceFields.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryStatusBar.h"

namespace {

constexpr const char* kNoneDetected = "[none detected]";
constexpr const char* kInfoDateFormat = "ddMMMyyyy hh:nn:ss";

// What the information area shows of an item.
struct TItemInfo {
  // The defaults are the captions for a bookmark; InfoOf replaces those that differ for other
  // kinds.
  const char* UrlField = "URL:";
  std::string Url;
  const char* KeywordsField = "Keywords:";
  std::string Keywords;
  const char* DateField = "Created:";
  // 0 means no time known; ShowItemInfo writes the date line for times above 0.
  double Time = 0;
  int32_t UserId = 0;
};

// The first kind that matches fills the details. An empty record returns the defaults with empty
// values.
TItemInfo InfoOf(const TProxyRecord& record) {
  TItemInfo info;
  if (const TEnumUrl* entry = record.Url()) {
    info.Url = entry->Url;
    info.Keywords = entry->AutoKeywords;
    info.DateField = "Date:";
    info.Time = entry->Time;
    info.UserId = entry->UserId;
  } else if (const TEnumBookmark* bookmark = record.Bookmark()) {
    info.Url = bookmark->Url;
    info.Keywords = bookmark->AutoKeywords;
    info.Time = bookmark->CreatedTime;
    info.UserId = bookmark->CreatorId;
  } else if (const TEnumResource* resource = record.Resource()) {
    info.UrlField = "Filename:";
    info.Url = ResourceFileName(*resource);
    info.KeywordsField = "Description:";
    info.Keywords = resource->Description;
    info.Time = resource->Modified;
    info.UserId = resource->CreatorId;
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    info.Url = snippet->SourceUrl;
    info.KeywordsField = "Title:";
    info.Keywords = snippet->Caption;
    info.Time = snippet->Created;
    info.UserId = snippet->CreatorId;
  }
  return info;
}

// Null for a mode without a name; ShowUserTrail then writes nothing.
const char* ViewModeName(int32_t mode) {
  switch (mode) {
    case vmByCategory:
      return "by category";
    case vmBySite:
      return "by site";
    case vmByVisit:
      return "by visit";
    case vmByDate:
      return "by date";
    default:
      return nullptr;
  }
}

// A filter line names a user by the decimal id; anything else names nobody.
bool FilterLineId(const std::string& line, int32_t& id) {
  // Ten digits at most keep the value far below the int64_t limit, so one range check after the
  // loop is enough: "2147483647" is accepted, "2147483648" is not. On failure id is left alone.
  if (line.empty() || line.size() > 10) return false;
  int64_t value = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  id = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// Empties the values but leaves the field captions and the choice of panel. It also clears status
// panel 0, so a caller that wants text there must set it afterwards.
void THistoryForm::ClearItemInfo() {
  lblURL->SetCaption({});
  lblKeywords->SetCaption({});
  lblDate->SetCaption({});
  SetStatusText(0, {});
}

void THistoryForm::ShowItemInfo(const TProxyRecord& record) {
  pnlTourInfo->hide();
  pnlSiteInfo->show();
  // Runs for an empty record too, which withdraws an earlier announced bookmark or snippet.
  Announce(record);
  FocusWhenVisible();
  if (record.Empty()) {
    ClearItemInfo();
  } else {
    const TItemInfo info = InfoOf(record);
    lblURLField->setText(info.UrlField);
    lblURL->SetCaption(QString::fromStdString(info.Url));
    lblKeywordsField->setText(info.KeywordsField);
    lblKeywords->SetCaption(QString::fromStdString(info.Keywords.empty() ? kNoneDetected : info.Keywords));
    lblDateField->setText(info.DateField);
    // The captions' widths changed: the values move at once, not at the next layout pass.
    pnlSiteInfo->layout()->activate();
    if (info.Time > 0)
      lblDate->SetCaption(QString::fromStdString(fmt::format("{}, {}", FormatLocalDateTime(kInfoDateFormat, info.Time),
                                                             fClient.Users.FullNameOf(info.UserId))));
    SetStatusText(0, {});
  }
  // Comes last because it rewrites both status panels from the current view. Without a current
  // view it returns at once, and panel 0 stays as set above.
  UpdateNavigation();
}

void THistoryForm::ShowFolderInfo(int32_t count) { ShowFolderCount(count, true); }

// Selecting a folder ends any item selection, hence the announcement first. The count is written
// after ClearItemInfo, which would otherwise wipe it. This must not call UpdateNavigation, since
// UpdateStatus calls it in turn and the two would recurse.
void THistoryForm::ShowFolderCount(int32_t count, bool focus) {
  AnnounceNoSelection();
  if (focus) FocusWhenVisible();
  ClearItemInfo();
  SetStatusText(0, fmt::sprintf("URLs: %d", count));
}

void THistoryForm::FocusWhenVisible() {
  // The selection can also move while the window is hidden, as when the main window steps the
  // view; the focus then stays where it is.
  if (isVisible() && isEnabled()) activateWindow();
}

void THistoryForm::UpdateNavigation() {
  // Without a current view the status and the arrows keep their last state.
  if (!fCurrent) return;
  UpdateStatus();
  const bool any = fCurrent->GetCount() != 0;
  btnArrowUp->setEnabled(any);
  btnArrowDn->setEnabled(any);
}

void THistoryForm::UpdateStatus() {
  // Both panels are emptied before the early return, so the Tours tab or a missing view leaves no
  // text of the previous view behind.
  SetStatusText(0, {});
  SetStatusText(1, {});
  if (!fCurrent || TabIndex() == tabTours) return;
  ShowUserTrail();
  // By visit the total of the view is shown and a selected folder is not looked at.
  if (fCurrent->GetViewMode() == vmByVisit) {
    SetStatusText(0, fmt::sprintf("URLs found: %d", fCurrent->GetCount()));
    return;
  }
  int32_t kind = kSelectedNone;
  // The kind tells what the untyped pointer is, so it must be checked before the cast to
  // TNodeFolder. The count is of direct children: a folder holding 12 gives "URLs: 12".
  const void* item = fCurrent->GetSelectedItem(kind);
  // A change arriving while a folder is selected updates its count without
  // taking the focus from the window the user is in.
  if (kind == kSelectedFolder && item)
    ShowFolderCount(static_cast<int32_t>(static_cast<const TNodeFolder*>(item)->Children.size()), false);
}

void THistoryForm::ShowUserTrail() {
  if (!fCurrent) return;
  const char* mode = ViewModeName(fCurrent->GetViewMode());
  if (!mode) return;
  std::string users = "All";
  if (fCurrent->GetUserFilterOn()) {
    users.clear();
    for (const std::string& line : fCurrent->GetUserFilter()) {
      int32_t id = 0;
      if (!users.empty()) users += ", ";
      users += FilterLineId(line, id) ? fClient.Users.FullNameOf(id) : std::string("??");
    }
  }
  SetStatusText(1, fmt::sprintf("User trail: %s (%s)", users, mode));
}

// ---- announcements

// A view raises its selection again when the selected row is clicked: the
// same item once more is no news.
void THistoryForm::Announce(const TProxyRecord& record) {
  // Bookmark and snippet are tracked apart, and each record settles both. Going from bookmark 12
  // to snippet 5 first fires hkBookmarkSelected with 0, then hkSnippetSelected with the snippet. A
  // page or resource withdraws whichever was announced.
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    if (bookmark->Id != fAnnouncedBookmark) {
      // Stored before firing, so a subscriber that leads back here with the same item raises no
      // second event. What subscribers get is the address of the view's record, not a copy.
      fAnnouncedBookmark = bookmark->Id;
      fHub->Fire(hkBookmarkSelected, reinterpret_cast<intptr_t>(bookmark));
    }
  } else if (fAnnouncedBookmark != 0) {
    fAnnouncedBookmark = 0;
    fHub->Fire(hkBookmarkSelected, 0);
  }
  if (const TEnumSnippet* snippet = record.Snippet()) {
    if (snippet->Id != fAnnouncedSnippet) {
      fAnnouncedSnippet = snippet->Id;
      fHub->Fire(hkSnippetSelected, reinterpret_cast<intptr_t>(snippet));
    }
  } else if (fAnnouncedSnippet != 0) {
    fAnnouncedSnippet = 0;
    fHub->Fire(hkSnippetSelected, 0);
  }
}

// An empty record is neither bookmark nor snippet, so each one still announced is withdrawn once;
// a repeated call fires nothing.
void THistoryForm::AnnounceNoSelection() { Announce(TProxyRecord()); }

// ---- status area

void THistoryForm::SetStatusAreaVisible(bool visible) { pnlBase->setVisible(visible); }

// Asks isHidden rather than isVisible, since a panel inside a hidden window is not visible even
// when the user left it switched on.
bool THistoryForm::StatusAreaVisible() const { return !pnlBase->isHidden(); }

void THistoryForm::SetStatusText(int panel, const std::string& text) { statusBarHistory->SetPanelText(panel, text); }

std::string THistoryForm::StatusText(int panel) const { return statusBarHistory->PanelText(panel); }
